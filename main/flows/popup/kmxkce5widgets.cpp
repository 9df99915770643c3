/*
 * Builds the pop-up flow's small windows: a message box with its own title strip, and feedback and
 * contact dialogs that keep the base window's title bar. The message box stacks a white panel, a
 * strip and a content frame, and its subclass fills that frame with two lines of text, an optional
 * check box and one or two buttons. The buttons and the strip's close button end in one method,
 * which records the check box state and announces it through signals before the window goes. The
 * feedback and contact dialogs are shells around shared widgets and pass their slots on to them or
 * to kshell.
 */
#include "kmxkce5widgets.h"

#include "about/kmxcontactinfo.h"
#include "about/kmxiderawidget.h"
#include "about/kmxtouchwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"
#include "widgets/kmxpopupbasewidget.h"

#include <QCheckBox>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace kpopup {

// Shared by the feedback and contact dialogs, which call it from their constructors. The settings,
// minimise and maximise buttons go in both looks; colour, logo and close icon are set only in KCE
// mode, and otherwise just the height changes, to 32 instead of 34.
void applyDialogTitleBar(KYJKCE5BaseWindow *window)
{
    window->setSetButtonVisible(false);
    window->hideMinButton();
    window->setMaxButtonVisible(false);
    if (isKceMode()) {
        window->setTitleBarHeight(34);
        window->setTitleBarColor(QColor(67, 184, 228));
        window->setLogo(QStringLiteral(":/images/Resources/KCE5-logo.png"));
        window->setCloseButtonIcon(QStringLiteral(":/images/Resources/KCE5-close.png"));
        window->m_closeBtn->setFixedSize(28, 18);
    } else {
        window->setTitleBarHeight(32);
    }
}

} // namespace kpopup

KMXKCE5PopupBaseWidget::KMXKCE5PopupBaseWidget(QWidget *parent) : KYJKCE5BaseWindow(parent)
{
    kpopup::initPopupResources();
    hideTitleBar();
    setFixedSize(354, 230);

    // The strip and the content frame are children of this panel placed by coordinates, not by a
    // layout, so their positions count from its top left corner and must be changed together: the
    // content starts at y 40 because the strip is 40 high.
    auto *white = new QFrame;
    white->setFixedSize(354, 230);
    white->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    auto *whiteLayout = new QVBoxLayout;
    whiteLayout->setContentsMargins(0, 0, 0, 0);
    whiteLayout->addWidget(white);
    setCentralLayout(whiteLayout);

    m_popTitleFrame = new QFrame(white);
    m_popTitleFrame->move(0, 0);
    m_popTitleFrame->setFixedSize(342, 40);
    m_popTitleFrame->setStyleSheet(QStringLiteral("background-color: rgb(242, 242, 242);"));
    // Sends the strip's mouse events through eventFilter, which is what lets the strip drag the
    // window.
    m_popTitleFrame->installEventFilter(this);

    m_popTitleLabel = new QLabel(m_popTitleFrame);
    m_popTitleLabel->move(20, 10);
    m_popTitleLabel->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));

    // Left unconnected here; a subclass connects it to its own way of closing.
    m_popCloseBtn = new QPushButton(m_popTitleFrame);
    m_popCloseBtn->move(301, 10);
    m_popCloseBtn->setFixedSize(19, 19);
    m_popCloseBtn->setCursor(Qt::PointingHandCursor);
    m_popCloseBtn->setStyleSheet(QStringLiteral("border-image:url(:/images/Resources/popdelete.png);"));

    m_contentFrame = new QFrame(white);
    m_contentFrame->setGeometry(0, 40, 340, 202);
}

KMXKCE5PopupBaseWidget::~KMXKCE5PopupBaseWidget() = default;

// Fitting waits for the show because subclasses and callers add and move contents after this
// constructor has finished. It runs again on each show, before the base handles the event.
void KMXKCE5PopupBaseWidget::showEvent(QShowEvent *event)
{
    kshell::fitPopupContents(this, m_contentFrame);
    KYJKCE5BaseWindow::showEvent(event);
}

// The label is in no layout, so without adjustSize a longer title would be cut at the old width.
void KMXKCE5PopupBaseWidget::setTitle(const QString &text)
{
    m_popTitleLabel->setText(text);
    m_popTitleLabel->adjustSize();
}

// Takes a non-null layout, and works once per box: Qt refuses a second layout on a widget that
// already has one. The message box below uses up that one call in its constructor.
void KMXKCE5PopupBaseWidget::setContentLayout(QLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentFrame->setLayout(layout);
}

void KMXKCE5PopupBaseWidget::setTitleFrameStyle(const QString &style) { m_popTitleFrame->setStyleSheet(style); }

void KMXKCE5PopupBaseWidget::setTitleLabelStyle(const QString &style) { m_popTitleLabel->setStyleSheet(style); }

// The flag m_bExtraDragArea is true only from a press on the strip to its release. On a press it
// is set before the base filter runs, so the base already sees it for that same event.
bool KMXKCE5PopupBaseWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The base's title bar is hidden: the strip drags the window through the base's filter.
    if (watched == m_popTitleFrame && event->type() == QEvent::MouseButtonPress) {
        m_bExtraDragArea = true;
    } else if (watched == m_popTitleFrame && event->type() == QEvent::MouseButtonRelease) {
        // The base sees the release as the strip's, so the drag ends with it and a later press
        // elsewhere in the box cannot move the window by the old offset.
        const bool handled = KYJKCE5BaseWindow::eventFilter(watched, event);
        m_bExtraDragArea = false;
        return handled;
    }
    return KYJKCE5BaseWindow::eventFilter(watched, event);
}

KMXKCE5BrokenNetWidget::KMXKCE5BrokenNetWidget(QWidget *parent) : KMXKCE5PopupBaseWidget(parent)
{
    m_textList = QStringList{QStringLiteral("当前网络连接中断，无法继续使用"), QStringLiteral("请您检查当前的网络连接是否通畅")};
    // Set without a selector, so it reaches the child widgets too; the first line gets its black
    // text back through the rule bound to its object name.
    setStyleSheet(QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));

    m_textFrame = new QFrame(this);
    m_textFrame->setFixedSize(334, 200);
    auto *layout = new QHBoxLayout;
    layout->addWidget(m_textFrame);
    setContentLayout(layout);

    m_markLabel = new QLabel(m_textList.at(0), m_textFrame);
    m_markLabel->setObjectName(QStringLiteral("marklabel"));
    m_markLabel->setStyleSheet(QStringLiteral("QLabel#marklabel{font: 10pt; color: rgb(0, 0, 0);font-family:微软雅黑;}"));
    m_markLabel->move(m_textPos);
    m_secondLabel = new QLabel(m_textList.at(1), m_textFrame);
    m_secondLabel->move(m_textPos.x(), m_textPos.y() + 38);

    // Shares the second line's place, 38 below the first, so only one of the two may be visible.
    // It starts checked and hidden.
    m_saveCBox = new QCheckBox(QStringLiteral("下次保存成功后不再提示"), m_textFrame);
    m_saveCBox->setObjectName(QStringLiteral("m_saveCBox"));
    m_saveCBox->setChecked(true);
    m_saveCBox->setCursor(Qt::PointingHandCursor);
    m_saveCBox->move(m_textPos.x(), m_textPos.y() + 38);
    m_saveCBox->setStyleSheet(QStringLiteral("QCheckBox{color:rgb(89,89,89);}QCheckBox::indicator:unchecked {image: url(:/images/Resources/checkbox.png);}QCheckBox::indicator:checked {image: url(:/images/Resources/checkbox_select.png);}"));
    m_saveCBox->hide();

    m_firstBtn = new QPushButton(m_textFrame);
    m_firstBtn->move(m_buttonPos);
    m_firstBtn->setCursor(Qt::PointingHandCursor);
    m_firstBtn->setFixedSize(107, 35);

    connect(m_popCloseBtn, &QPushButton::clicked, this, &KMXKCE5BrokenNetWidget::Close);
    connect(m_firstBtn, &QPushButton::clicked, this, &KMXKCE5BrokenNetWidget::Close);
    // Signals are chained to the notice board's signals, so listeners there need no pointer to
    // this box. Without a board the box still works and its own signals are still emitted.
    if (g_pNoticeBoard) {
        connect(this, &KMXKCE5BrokenNetWidget::sig_closePopDialog, g_pNoticeBoard, &NoticeBoard::sig_closePopDialog);
        connect(this, &KMXKCE5BrokenNetWidget::sig_closeCheckok, g_pNoticeBoard, &NoticeBoard::sig_closeCheckok);
    }
}

KMXKCE5BrokenNetWidget::~KMXKCE5BrokenNetWidget() = default;

// Shows the first two entries. A missing entry becomes an empty label instead of an out-of-range
// access: a list of one line leaves the second label blank.
void KMXKCE5BrokenNetWidget::setTextList(const QStringList &lines)
{
    m_textList = lines;
    m_markLabel->setText(lines.value(0));
    m_secondLabel->setText(lines.value(1));
    m_markLabel->adjustSize();
    m_secondLabel->adjustSize();
}

// The second line and the check box move together, so showCheckBox can swap them at any time. For
// y 20 both land at 58.
void KMXKCE5BrokenNetWidget::setTextPos(int x, int y)
{
    m_textPos = QPoint(x, y);
    m_markLabel->move(x, y);
    m_secondLabel->move(x, y + 38);
    m_saveCBox->move(x, y + 38);
}

// The first call creates the second button whatever the count; later calls only store the number,
// so its click is never connected twice. Call this before setButtonPos, which is what places the
// new button.
void KMXKCE5BrokenNetWidget::setButtonCount(int count)
{
    m_nButtonCount = count;
    if (!m_secondBtn) {
        m_secondBtn = new QPushButton(m_textFrame);
        m_secondBtn->setFixedSize(107, 37);
        m_secondBtn->setCursor(Qt::PointingHandCursor);
        connect(m_secondBtn, &QPushButton::clicked, this, &KMXKCE5BrokenNetWidget::Close);
        // A child created after its parent is already visible stays hidden until it is shown
        // explicitly.
        m_secondBtn->show();
    }
}

// The second button sits 150 to the right in KCE mode and 132 otherwise. With x 40 that is 190 or
// 172, which leaves a gap of 43 or 25 beside a first button 107 wide.
void KMXKCE5BrokenNetWidget::setButtonPos(int x, int y)
{
    m_buttonPos = QPoint(x, y);
    if (m_secondBtn)
        m_secondBtn->move(x + (kpopup::isKceMode() ? 150 : 132), y);
    m_firstBtn->move(x, y);
}

void KMXKCE5BrokenNetWidget::showCheckBox()
{
    m_saveCBox->show();
    m_secondLabel->hide();
}

// Reached from all the box's buttons, so it does not tell which one was pressed. The state is
// stored before the signals, so a directly connected handler can already read m_bChecked. A box
// that never showed its check box reports true, the initial state. Calling the lower-case close()
// on its own bypasses both signals.
void KMXKCE5BrokenNetWidget::Close()
{
    m_bChecked = m_saveCBox->isChecked();
    Q_EMIT sig_closeCheckok(m_bChecked);
    Q_EMIT sig_closePopDialog();
    close();
}

KMXKCE5ComputingWaitFrame::KMXKCE5ComputingWaitFrame(const QString &key, QWidget *parent) : KMXComputingWaitFrame(key, parent) {}

KMXKCE5ComputingWaitFrame::~KMXKCE5ComputingWaitFrame() = default;

namespace {

// Pressed uses the hover image as well. Both names go in with one arg call, which replaces the two
// %2 places together and does not rescan the inserted text.
QString hoverLook(const QString &normal, const QString &hover)
{
    return QStringLiteral("QPushButton{ border-image:url(:/images/Resources/%1);}"
                          "QPushButton:hover{border-image:url(:/images/Resources/%2)}"
                          "QPushButton:pressed{border-image:url(:/images/Resources/%2)}")
        .arg(normal, hover);
}

} // namespace

KMXKCE5IderaWidget::KMXKCE5IderaWidget(QWidget *parent) : KYJKCE5BaseWindow(parent)
{
    kpopup::initPopupResources();
    setFixedSize(483, 311);
    setStyleSheet(QStringLiteral("color: rgb(89, 89, 89);"));
    kpopup::applyDialogTitleBar(this);
    setTitle(QStringLiteral("意见反馈"));

    m_form = new KMXFeedbackForm;
    // These are aliases of the form's own widgets, not copies: they are valid only as long as the
    // form lives, and restyling them below changes the form itself.
    m_ideaWidget = m_form->m_ideaWidget;
    m_contactEdit = m_form->m_contactEdit;
    m_submitBtn = m_form->m_submitBtn;
    m_cancelBtn = m_form->m_cancelBtn;
    m_pageLayout = m_form->m_pageLayout;
    m_resultIcon = m_form->m_resultIcon;
    m_resultTitle = m_form->m_resultTitle;
    m_resultLine1 = m_form->m_resultLine1;
    m_resultLine2 = m_form->m_resultLine2;
    m_warningLabel = m_form->m_warningLabel;
    auto *layout = new QVBoxLayout;
    layout->addWidget(m_form);
    setCentralLayout(layout);

    if (kpopup::isKceMode()) {
        for (QPushButton *button : {m_submitBtn, m_cancelBtn})
            button->setFixedSize(74, 30);
        m_submitBtn->setStyleSheet(hoverLook(QStringLiteral("KCE5-submit.png"), QStringLiteral("KCE5-submit-hover.png")));
        m_cancelBtn->setStyleSheet(hoverLook(QStringLiteral("KCE5-idear-cal.png"), QStringLiteral("KCE5-idear-cal-hover.png")));
        // The result page closes through the window's close button, in the pricing program's look.
        connect(m_form, &KMXFeedbackForm::sig_resultShown, this, [this] {
            // Replaces the 28 by 18 size that applyDialogTitleBar gave the button, but only once
            // the result is shown.
            m_closeBtn->setFixedSize(22, 26);
            m_closeBtn->setStyleSheet(hoverLook(QStringLiteral("KCE5-close.png"), QStringLiteral("KCE5-close-hover.png")));
        });
    }
    // Only logs the reply and leaves the page alone. Replies with a network error or a status
    // other than 200 are skipped, and an empty body gets its own marker text.
    connect(m_form, &KMXFeedbackForm::sig_replyRead, this, [](int status, bool networkError, const QByteArray &body) {
        if (networkError || status != 200)
            return;
        if (body.isEmpty())
            writeTxtFile(g_strLogPathFileName, {QStringLiteral("ideraWidget slot_Result"), QStringLiteral("QByteArray sReply + kong")});
        else
            writeTxtFile(g_strLogPathFileName, {QStringLiteral("ideraWidget slot_Result"), QStringLiteral("QByteArray sReply") + QString::fromUtf8(body)});
    });
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_form, &KMXFeedbackForm::sig_cancel, this, &QWidget::close);
}

KMXKCE5IderaWidget::~KMXKCE5IderaWidget() = default;

// The four slots keep the dialog's slot interface while the form does the work, so behaviour is
// changed in the form, not here.
void KMXKCE5IderaWidget::slot_submit() { m_form->slot_submit(); }
void KMXKCE5IderaWidget::slot_Result() { m_form->slot_Result(); }
void KMXKCE5IderaWidget::slot_textEdit(const QString &text) { m_form->slot_textEdit(text); }
void KMXKCE5IderaWidget::slot_hideWarningTitle() { m_form->slot_hideWarningTitle(); }

KMXKCE5TouchWidget::KMXKCE5TouchWidget(QWidget *parent) : KYJKCE5BaseWindow(parent)
{
    kpopup::initPopupResources();
    setFixedSize(376, 246);
    setStyleSheet(QStringLiteral("color: rgb(89, 89, 89);"));
    kpopup::applyDialogTitleBar(this);
    setTitle(QStringLiteral("联系我们"));
    m_contact = new KMXContactFrame;
    auto *layout = new QVBoxLayout;
    layout->addWidget(m_contact);
    setCentralLayout(layout);
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    // Clicks in the contact frame come back to this dialog's slots, which hand them to kshell;
    // neither slot closes the dialog.
    connect(m_contact, &KMXContactFrame::sig_chatClicked, this, &KMXKCE5TouchWidget::slot_OpenQQ);
    connect(m_contact, &KMXContactFrame::sig_helpClicked, this, &KMXKCE5TouchWidget::slot_helpMe);
}

KMXKCE5TouchWidget::~KMXKCE5TouchWidget() = default;

void KMXKCE5TouchWidget::slot_helpMe() { kshell::openHelpCentre(); }

void KMXKCE5TouchWidget::slot_OpenQQ() { kshell::openSupportChat(); }
