/*
 * Builds two clickable frames that show a building category and let the user change it. A click
 * enlarges the frame and shows the drop-down it created with its own id. The choice comes back
 * through the message centre's sig_selectProName, which reaches every frame, so each one ignores
 * ids other than its own. The matching frame stores the name and parent name, hides the drop-down
 * and shrinks again. The displayed label text is itself the stored choice, and selectedText reads
 * it back.
 */
#include "kmxprotyframes.h"

#include "flows/widgets/kmxbuildingwidget.h"

#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kflows {
// Doubles as the mark for "nothing chosen": joinedChoice compares the label text with it, so a
// label must show exactly this string to count as empty.
QString categoryPlaceholder() { return QStringLiteral("点击选择分类"); }
} // namespace kflows

namespace {

// The font name is not ASCII, which is why these constants are converted with fromUtf8.
const char kLineTextNormal[] = "background-color:rgb(255,255,255);color: rgb(102, 102, 102);font: 14px 宋体;";
const char kLineTextGrey[] = "background-color:rgb(255,255,255);color: rgb(181, 181, 181);font: 14px 宋体;";

const char kLabelFrameNormal[] = "QFrame#mainFrame{background-color: rgb(255, 255, 255);border: 1px solid rgb(191, 191,191);}"
                                 "QFrame#mainFrame:hover{border: 1px solid rgb(60, 157,246);}";
// The hover border has the same grey as the normal one, so an open frame does not turn blue under
// the mouse.
const char kLabelFrameOpen[] = "QFrame#mainFrame{background-color: rgb(255, 255, 255);border: 1px solid rgb(191, 191,191);}"
                               "QFrame#mainFrame:hover{border: 1px solid rgb(191, 191,191);}";

// Parent "A" and name "B" give "A-B"; the placeholder gives an empty string, whatever the parent
// is.
QString joinedChoice(const QString &parent, const QString &name)
{
    if (name == kflows::categoryPlaceholder())
        return QString();
    return parent + QLatin1Char('-') + name;
}

} // namespace

// ---- the line frame ----

KMXProtyLineFrame::KMXProtyLineFrame(const QString &id, const QString &text, const QString &secondText, bool greyed,
                                     QWidget *parent)
    : QFrame(parent), m_strId(id), m_strText(text), m_strSecondText(secondText), m_bGreyed(greyed)
{
    // The style sheets select by object name, so this name and the #mainFrame in them must change
    // together.
    setObjectName(QStringLiteral("mainFrame"));
    setStyleSheet(QStringLiteral("QFrame#mainFrame{background:transparent;border:0px;}"));
    setContentsMargins(0, 0, 0, 0);
    setFixedSize(240, 32);

    m_textFrame = new QFrame(this);
    m_textFrame->setObjectName(QStringLiteral("textframe"));
    m_textFrame->setGeometry(0, 0, 240, 32);
    m_textFrame->setStyleSheet(QStringLiteral(
        "QFrame#textframe{background:transparent;border: 1px solid ;border-color: rgb(60, 157, 246);}"
        "QFrame#textframe::hover{background:transparent;border: 1px solid ;border-color: rgb(60, 157, 246);}"));
    m_textFrame->setCursor(Qt::PointingHandCursor);

    m_emptyLabel = new QLabel(m_textFrame);
    m_emptyLabel->setObjectName(QStringLiteral("empityLabel"));
    // The children sit one pixel inside the 240 by 32 border. The text runs from x 11 to 221 and
    // the icon from 211 to 239, so the icon, created later, covers the last ten pixels of the text
    // label.
    m_emptyLabel->setGeometry(1, 1, 10, 30);
    m_emptyLabel->setStyleSheet(QStringLiteral("QLabel#empityLabel{background-color:rgb(255,255,255);border:0px;}"));

    m_textLabel = new QLabel(text, m_textFrame);
    m_textLabel->setGeometry(11, 1, 210, 30);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextStyle(greyed);

    m_iconLabel = new QLabel(m_textFrame);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconLabel->setGeometry(211, 1, 28, 30);
    m_iconLabel->setStyleSheet(QStringLiteral(
        "QLabel#iconLabel{border-image: url(:/images/Resources/compare-xia.png);}"
        "QLabel#iconLabel:hover{border-image: url(:/images/Resources/compare-xia-hover.png);}"));

    // The drop-down is a child of this frame and is clipped to it, so at y 31 it has no room until
    // open() makes the frame taller.
    m_dropDown = new KMXBuildClaWidget(id, this);
    m_dropDown->setListHeight(214);
    m_dropDown->move(0, 31);
    m_dropDown->hide();

    // The labels receive the mouse events, not the frame, so the frame watches them through
    // filters. Of the watched objects, only the text and icon labels open the drop-down.
    m_textFrame->installEventFilter(this);
    m_emptyLabel->installEventFilter(this);
    m_textLabel->installEventFilter(this);
    m_iconLabel->installEventFilter(this);
    installEventFilter(this);

    // Without a message centre the frame is still built, but no choice will reach it.
    if (g_pNoticeBoard)
        connect(g_pNoticeBoard, &NoticeBoard::sig_selectProName, this, &KMXProtyLineFrame::slot_selectProName);
}

void KMXProtyLineFrame::setTextStyle(bool greyed)
{
    m_textLabel->setStyleSheet(QString::fromUtf8(greyed ? kLineTextGrey : kLineTextNormal));
}

QString KMXProtyLineFrame::selectedText() const
{
    return joinedChoice(m_strParentName, m_textLabel->text());
}

void KMXProtyLineFrame::hideDropDown() { m_dropDown->hide(); }

// Changes the look only; whether a click opens the drop-down is decided by isEnabled() in
// eventFilter. A later choice sets the normal text style again.
void KMXProtyLineFrame::setNoEditStyle()
{
    setStyleSheet(QStringLiteral("QFrame#mainFrame{background:transparent;border:0px;}"));
    m_emptyLabel->setStyleSheet(QStringLiteral("QLabel#empityLabel{background-color:rgb(241,241,242);border:0px;}"));
    m_textLabel->setStyleSheet(QStringLiteral("background-color:rgb(241,241,242);color: rgb(153, 153, 153);font: 14px 宋体;"));
    m_iconLabel->setStyleSheet(QStringLiteral(
        "QLabel#iconLabel{border-image: url(:/images/Resources/compare-xia-noedit.png);}"
        "QLabel#iconLabel:hover{border-image: url(:/images/Resources/compare-xia-noedit.png);}"));
    m_textFrame->setStyleSheet(QStringLiteral(
        "QFrame#textframe{background:transparent;border: 1px solid ;border-color: rgb(204, 204,204);}"
        "QFrame#textframe::hover{background:transparent;border: 1px solid ;border-color: rgb(204, 204,204);}"));
    m_textFrame->setCursor(Qt::ArrowCursor);
}

void KMXProtyLineFrame::open()
{
    // The frame has to grow or the drop-down would be cut off. The 38 covers its offset of 31 plus
    // 7 pixels below: a drop-down 214 high makes the frame 252 high.
    setFixedSize(443, m_dropDown->height() + 38);
    m_dropDown->setFixedWidth(450);
    m_dropDown->show();
    m_dropDown->raise();
    Q_EMIT sig_frameShow();
}

bool KMXProtyLineFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == m_textLabel || watched == m_iconLabel) && isEnabled())
        open();
    // Passing the event on to the base class lets the label still handle the click itself.
    return QFrame::eventFilter(watched, event);
}

void KMXProtyLineFrame::slot_selectProName(const QString &uuid, const QString &name, const QString &parentName)
{
    if (uuid != m_strId)
        return;
    m_textLabel->setText(name);
    m_strParentName = parentName;
    m_dropDown->hide();
    setTextStyle(false);
    // Undoes the size set by open(); hiding the drop-down alone would leave the frame large.
    setFixedSize(240, 32);
    // Sent last, so a listener that calls selectedText() already gets the new name and parent.
    Q_EMIT sig_ProIsSelect(m_strId, true);
}

// ---- the label frame ----

KMXProtypeLabelFrame::KMXProtypeLabelFrame(const QString &id, const QString &text, const QString &secondText, bool greyed,
                                           QWidget *parent)
    : QFrame(parent), m_strId(id), m_strText(text), m_strSecondText(secondText), m_bGreyed(greyed)
{
    setFixedWidth(560);
    setObjectName(QStringLiteral("mainFrame"));
    setStyleSheet(QString::fromUtf8(kLabelFrameNormal));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_headerFrame = new QFrame(this);
    // Two pixels narrower than the frame, which leaves room for its border on the left and right.
    m_headerFrame->setFixedSize(558, 30);
    m_headerFrame->setStyleSheet(QStringLiteral("border: 1px ;"));
    m_headerFrame->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(m_headerFrame);
    row->setContentsMargins(10, 0, 10, 0);
    m_titleLabel = new QLabel(text, m_headerFrame);
    m_arrowLabel = new QLabel(m_headerFrame);
    m_arrowLabel->setFixedSize(9, 7);
    m_valueLabel = new QLabel(secondText, m_headerFrame);
    m_statusIcon = new QLabel(m_headerFrame);
    m_statusIcon->setFixedSize(15, 15);
    row->addWidget(m_titleLabel);
    row->addWidget(m_arrowLabel);
    row->addStretch();
    row->addWidget(m_valueLabel);
    row->addWidget(m_statusIcon);
    setTitleStyle(greyed);
    // The second text also selects the status: exactly this string (information missing) gives the
    // red text and warning icon, and any other text, even an empty one, gives grey text and the
    // blue tick.
    if (secondText == QStringLiteral("信息缺失")) {
        m_valueLabel->setStyleSheet(QStringLiteral("color: rgb(255, 68, 0);"));
        m_statusIcon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/infolose.png);"));
    } else {
        m_valueLabel->setStyleSheet(QStringLiteral("color: rgb(181, 181, 181);"));
        m_statusIcon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/yes-blue.png);"));
    }

    m_dropDown = new tablewidget(id, this);
    m_dropDown->setFrameShape(QFrame::NoFrame);
    m_dropDown->hide();
    layout->addWidget(m_headerFrame);
    layout->addWidget(m_dropDown);
    // Closed, the frame is just the 30 pixel header; collapse() and slot_selectProName() return to
    // this height.
    setFixedHeight(30);

    if (g_pNoticeBoard)
        connect(g_pNoticeBoard, &NoticeBoard::sig_selectProName, this, &KMXProtypeLabelFrame::slot_selectProName);
}

void KMXProtypeLabelFrame::setTitleStyle(bool greyed)
{
    if (greyed) {
        m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(181, 181, 181);font: 10pt ;font-family:微软雅黑;"));
        m_arrowLabel->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/pull-gray.png);"));
    } else {
        m_titleLabel->setStyleSheet(QStringLiteral("color: rgb(60, 157, 246);font: 10pt ;font-family:微软雅黑;"));
        m_arrowLabel->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/pull-blue.png);"));
    }
}

QString KMXProtypeLabelFrame::selectedText() const
{
    return joinedChoice(m_strParentName, m_titleLabel->text());
}

void KMXProtypeLabelFrame::setDropDownHeight(int height) { m_dropDown->setListHeight(height); }

// Asks whether the drop-down would be visible if this frame were, so the answer is right even
// while the window is not on screen, when isVisible() would be false. The cast is needed because
// isVisibleTo takes a non-const pointer; nothing is changed.
bool KMXProtypeLabelFrame::isOpen() const { return m_dropDown->isVisibleTo(const_cast<KMXProtypeLabelFrame *>(this)); }

// Closes the frame without touching the choice: the title and the stored parent name stay.
void KMXProtypeLabelFrame::collapse()
{
    m_dropDown->hide();
    setFixedHeight(30);
    setStyleSheet(QString::fromUtf8(kLabelFrameNormal));
}

// Hides only the value text and the status icon; the header has a fixed size, so the frame keeps
// its height.
void KMXProtypeLabelFrame::slot_hide()
{
    m_valueLabel->hide();
    m_statusIcon->hide();
}

void KMXProtypeLabelFrame::slot_show()
{
    m_valueLabel->show();
    m_statusIcon->show();
}

// Opens the frame but does not toggle it: a click while it is open sets the same state and sends
// sig_frameShow again. It closes through collapse() or a choice.
void KMXProtypeLabelFrame::mouseReleaseEvent(QMouseEvent *event)
{
    setStyleSheet(QString::fromUtf8(kLabelFrameOpen));
    // 30 pixels for the header and 8 to spare, so a drop-down 200 high makes the frame 238 high.
    setFixedSize(560, m_dropDown->height() + 38);
    m_dropDown->setFrameShape(QFrame::NoFrame);
    m_dropDown->show();
    Q_EMIT sig_frameShow();
    QFrame::mouseReleaseEvent(event);
}

void KMXProtypeLabelFrame::slot_selectProName(const QString &uuid, const QString &name, const QString &parentName)
{
    if (uuid != m_strId)
        return;
    m_titleLabel->setText(name);
    m_strParentName = parentName;
    m_dropDown->hide();
    setStyleSheet(QString::fromUtf8(kLabelFrameNormal));
    setFixedHeight(30);
    // A choice ends both the greyed and the missing state: the title turns blue, and the warning
    // text and icon give way to a grey prompt and the tick. Unlike the line frame, this one sends
    // no signal of its own.
    setTitleStyle(false);
    m_valueLabel->setStyleSheet(QStringLiteral("color: rgb(181, 181, 181);"));
    m_valueLabel->setText(QStringLiteral("点击修改详细分类"));
    m_statusIcon->setStyleSheet(QStringLiteral("border-image: url(:/images/Resources/yes-blue.png);"));
}
