/*
 * Builds a message box by placing two text lines, a check box and one or two buttons by hand in
 * one fixed frame. A click on the title's close button or on either button below runs Close(),
 * which stores the tick, emits it, closes the box and then emits sig_closePopDialog. The notice
 * board, if there is one, passes both signals on. Call setButtonCount() before setButtonPos(),
 * which places the second button only once it exists.
 */
#include "kmxbrokennetwidget.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

KMXBrokenNetWidget::KMXBrokenNetWidget(QWidget *parent) : KMXPopupBaseWidget(parent)
{
    m_textList = QStringList{QStringLiteral("当前网络连接中断，无法继续使用"), QStringLiteral("请您检查当前的网络连接是否通畅")};
    setStyleSheet(QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));

    m_textFrame = new QFrame(this);
    m_textFrame->setFixedSize(342, 190);
    auto *layout = new QHBoxLayout;
    layout->addWidget(m_textFrame);
    setContentLayout(layout);

    m_markLabel = new QLabel(m_textList.at(0), m_textFrame);
    m_markLabel->setObjectName(QStringLiteral("marklabel"));
    m_markLabel->setStyleSheet(QStringLiteral("QLabel#marklabel{font: 10pt; color: rgb(0, 0, 0);font-family:微软雅黑;}"));
    m_markLabel->move(m_textPos);
    m_secondLabel = new QLabel(m_textList.at(1), m_textFrame);
    m_secondLabel->move(m_textPos.x(), m_textPos.y() + 32);

    // Shares the second line's place, so it stays hidden until showCheckBox() swaps the two. It
    // starts ticked, so a box that never shows it still reports true on closing.
    m_saveCBox = new QCheckBox(QStringLiteral("下次保存成功后不再提示"), m_textFrame);
    m_saveCBox->setObjectName(QStringLiteral("m_saveCBox"));
    m_saveCBox->setChecked(true);
    m_saveCBox->setCursor(Qt::PointingHandCursor);
    m_saveCBox->move(m_textPos.x(), m_textPos.y() + 32);
    m_saveCBox->setStyleSheet(QStringLiteral("QCheckBox{color:rgb(89,89,89);}QCheckBox::indicator:unchecked {image: url(:/images/Resources/checkbox.png);}QCheckBox::indicator:checked {image: url(:/images/Resources/checkbox_select.png);}"));
    m_saveCBox->hide();

    m_firstBtn = new QPushButton(m_textFrame);
    m_firstBtn->move(m_buttonPos);
    m_firstBtn->setCursor(Qt::PointingHandCursor);
    m_firstBtn->setFixedSize(107, 35);

    connect(m_popCloseBtn, &QPushButton::clicked, this, &KMXBrokenNetWidget::Close);
    connect(m_firstBtn, &QPushButton::clicked, this, &KMXBrokenNetWidget::Close);
    if (g_pNoticeBoard) {
        connect(this, &KMXBrokenNetWidget::sig_closePopDialog, g_pNoticeBoard, &NoticeBoard::sig_closePopDialog);
        connect(this, &KMXBrokenNetWidget::sig_closeCheckok, g_pNoticeBoard, &NoticeBoard::sig_closeCheckok);
    }
}

KMXBrokenNetWidget::~KMXBrokenNetWidget() = default;

void KMXBrokenNetWidget::setTextList(const QStringList &lines)
{
    m_textList = lines;
    m_markLabel->clear();
    m_secondLabel->clear();
    // value() gives an empty text for a missing line, where at() would assert. Lines past the
    // second stay in m_textList but are not shown. No layout sizes these labels, hence
    // adjustSize().
    m_markLabel->setText(lines.value(0));
    m_secondLabel->setText(lines.value(1));
    m_markLabel->adjustSize();
    m_secondLabel->adjustSize();
}

void KMXBrokenNetWidget::setTextPos(int x, int y)
{
    m_textPos = QPoint(x, y);
    m_markLabel->move(x, y);
    m_secondLabel->move(x, y + 32);
    m_saveCBox->move(x, y + 32);
}

void KMXBrokenNetWidget::setButtonCount(int count)
{
    m_nButtonCount = count;
    // Made once whatever the count, so a repeated call does not connect Close() twice. A child
    // added to a box already on screen stays hidden without show().
    if (!m_secondBtn) {
        m_secondBtn = new QPushButton(m_textFrame);
        m_secondBtn->setFixedSize(107, 37);
        m_secondBtn->setCursor(Qt::PointingHandCursor);
        connect(m_secondBtn, &QPushButton::clicked, this, &KMXBrokenNetWidget::Close);
        m_secondBtn->show();
    }
}

void KMXBrokenNetWidget::setButtonPos(int x, int y)
{
    m_buttonPos = QPoint(x, y);
    // Leaves 25 pixels after the 107 wide first button: x = 50 puts the second at 182 to 289,
    // inside the frame's 342.
    if (m_secondBtn)
        m_secondBtn->move(x + 132, y);
    m_firstBtn->move(x, y);
}

void KMXBrokenNetWidget::showCheckBox()
{
    m_saveCBox->show();
    m_secondLabel->hide();
}

void KMXBrokenNetWidget::Close()
{
    m_bChecked = m_saveCBox->isChecked();
    Q_EMIT sig_closeCheckok(m_bChecked);
    // Delete on close: the box goes once control returns to the event loop.
    close();
    Q_EMIT sig_closePopDialog();
}
