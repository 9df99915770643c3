/*
 * Provides the input fields for project facts: a line edit that shows its hint as real text, a
 * widget that swaps it with a label, a line edit that judges its entry on losing focus, and a
 * frame that puts a status text and icon beside that edit. In the frame, gaining focus hides the
 * status. Losing it makes the edit keep, format, blank or refuse the entry and signal the outcome,
 * from which the frame rebuilds the status and stores the name. Hints and elided names sit in the
 * edits as ordinary text, so values must be read through inputText or valueText, not text().
 */
#include "kmxfacteditors.h"

#include "kareatext.h"
#include "kmxclicklabel.h"
#include "kvncommon/kvnfiguretext.h"

#include <QDebug>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

// Display text and marker in one: a field whose text contains this counts as not filled in, so an
// entered value must not contain it.
const QString kFillHint = QStringLiteral("点击填写");
const QString kBlankName = QStringLiteral("未填写工程名称");
// Also a switch: a frame built with this as its tip starts in the missing state.
const QString kMissing = QStringLiteral("信息缺失");
// This name and the next select behaviour in lineEditFrame by comparison, so callers must pass
// exactly these texts.
const QString kNameField = QStringLiteral("工程名称");
const QString kAreaField = QStringLiteral("建筑面积");
// The least width of the name editor beside the status, and the width from which a name is
// shortened.
constexpr int kNameWidth = 390;

// Text (102,102,102) at 14 pixels, 2 px padding, 10 px left and right.
const QString kItemNormal = QStringLiteral(
    "QLineEdit{color: rgb(102,102,102);font: 14px \"Arial\";border: 1px solid rgb(204,204,204);padding: 2px 10px 2px 10px;}");
const QString kItemFocused = QStringLiteral(
    "QLineEdit{color: rgb(102,102,102);font: 14px \"Arial\";border: 1px solid rgb(60,157,246);padding: 2px 10px 2px 10px;}");
const QString kItemHint = QStringLiteral(
    "QLineEdit{color: rgb(181,181,181);font: 14px \"Arial\";border: 1px solid rgb(204,204,204);padding: 2px 10px 2px 10px;}");
const QString kItemWrong = QStringLiteral(
    "QLineEdit{color: rgb(255,51,51);font: 14px \"Arial\";border: 1px solid rgb(255,51,51);padding: 2px 10px 2px 10px;}");
const QString kInfoEdit = QStringLiteral("color: rgb(102,102,102);font: 14px \"Arial\";padding: 2px 10px 2px 10px;");
const QString kLabelNormal = QStringLiteral(
    "QLabel#m_pShowLabel{padding: 2px 10px 2px 10px;color: rgb(102,102,102);font: 14px \"Arial\";}");
const QString kLabelWrong = QStringLiteral(
    "QLabel#m_pShowLabel{padding: 2px 2px 2px 7px;color: rgb(255,51,51);font: 14px \"Arial\";}");

const QString kProGrey = QStringLiteral("QLineEdit{border: 0px;color: rgb(181,181,181);font: 10pt ;font-family:微软雅黑;}");
const QString kProBlue = QStringLiteral("QLineEdit{border: 0px;color: rgb(60,157,246);font: 10pt ;font-family:微软雅黑;}");
// A number left in the field that it refuses: red, so it reads as no figure.
const QString kProRefused = QStringLiteral("QLineEdit{border: 0px;color: rgb(255,51,51);font: 10pt ;font-family:微软雅黑;}");
const QString kProBlueBordered = QStringLiteral(
    "QLineEdit{border: 0px;border-color: rgb(191,191,191);color: rgb(60,157,246);font: 10pt ;font-family:微软雅黑;}");
const QString kProDisplay = QStringLiteral(
    "QLineEdit{background-color: rgb(247,247,247);border: 0px;color: rgb(181,181,181);font: 10pt ;font-family:微软雅黑;}");

const QString kFrameEditable = QStringLiteral(
    "QFrame#mainFrame{background-color: rgb(255,255,255);border: 1px solid rgb(191,191,191);}"
    "QFrame#mainFrame:hover{border: 1px solid rgb(60,157,246);}");
const QString kFrameDisplay = QStringLiteral(
    "QFrame#displayFrame{background-color: rgb(247,247,247);border: 1px solid rgb(191,191,191);}");
const QString kStatusFilled = QStringLiteral("QLabel{color: rgb(181,181,181);border: 0px;}");
const QString kStatusMissing = QStringLiteral("QLabel{color: rgb(255,68,0);border: 0px;}");
const QString kIconFilled = QStringLiteral("QLabel{border-image: url(:/images/Resources/yes-blue.png);}");
const QString kIconMissing = QStringLiteral("QLabel{border-image: url(:/images/Resources/infolose.png);}");

} // namespace

// ---- ItemLineEdit ----

ItemLineEdit::ItemLineEdit()
{
    setStyleSheet(kItemNormal);
    connect(this, &QLineEdit::textChanged, this, &ItemLineEdit::sot_textChanged);
}

// The hint is real text in the edit, so the flag, not the text, tells whether the user entered
// anything.
QString ItemLineEdit::inputText() const { return m_bEmpty ? QString() : text(); }

void ItemLineEdit::sot_textChanged(const QString &text)
{
    // Updated before the signal, because KMXInfoEdit asks isEmptyText() while handling it.
    m_bEmpty = text.isEmpty();
    Q_EMIT changeText(text);
}

void ItemLineEdit::setHintText(const QString &text)
{
    m_strHintText = text;
    // A field already holding input takes the new hint silently and shows it once it is empty
    // again.
    if (m_bEmpty)
        restoreHint();
}

void ItemLineEdit::setNormalStyle() { setStyleSheet(kItemNormal); }
void ItemLineEdit::setWrongStyle() { setStyleSheet(kItemWrong); }

void ItemLineEdit::restoreHint()
{
    // Putting the hint in while the user is in the field would mix it with the typing.
    if (hasFocus())
        return;
    setStyleSheet(kItemNormal);
    if (!inputText().isEmpty())
        return;
    // Showing the hint changes neither the empty flag nor reports a text change.
    disconnect(this, &QLineEdit::textChanged, this, &ItemLineEdit::sot_textChanged);
    // Just that one connection is cut. KMXInfoEdit's label listens to QLineEdit::textChanged
    // directly and still receives the hint, which is how the hint shows in label mode.
    setText(m_strHintText);
    setStyleSheet(kItemHint);
    connect(this, &QLineEdit::textChanged, this, &ItemLineEdit::sot_textChanged);
}

void ItemLineEdit::focusInEvent(QFocusEvent *event)
{
    // The flag being set means the edit shows a hint or nothing, so clearing it loses no input.
    if (m_bEmpty) {
        setStyleSheet(kItemNormal);
        clear();
    }
    setStyleSheet(kItemFocused);
    Q_EMIT fillFocus();
    QLineEdit::focusInEvent(event);
}

void ItemLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return;
    // By now hasFocus() is false, which restoreHint requires. The signal after it passes
    // inputText(), so listeners get an empty string and not the hint.
    QLineEdit::focusOutEvent(event);
    restoreHint();
    Q_EMIT killFocus(inputText());
}

// ---- KMXInfoEdit ----

KMXInfoEdit::KMXInfoEdit(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pEditor = new ItemLineEdit;
    m_pEditor->setContentsMargins(0, 0, 0, 0);
    m_pEditor->setContextMenuPolicy(Qt::NoContextMenu);
    m_pShowLabel = new QLabel;
    // The label styles select by this object name; renaming one side alone would lose the style.
    m_pShowLabel->setObjectName(QStringLiteral("m_pShowLabel"));
    m_pShowLabel->setContentsMargins(1, 0, 0, 0);
    layout->addWidget(m_pEditor);
    layout->addWidget(m_pShowLabel);
    setStyleSheet(kInfoEdit);
    m_pShowLabel->setStyleSheet(kLabelNormal);
    // Starts in label mode. Editor and label share the layout and setEditMode shows one of them at
    // a time.
    m_pShowLabel->show();
    m_pEditor->hide();
    setNormalStyle();
    // The label mirrors whatever the editor displays, hint included, while changeText on the next
    // line carries real input and drives this widget's own textChanged signal.
    connect(m_pEditor, &QLineEdit::textChanged, m_pShowLabel, &QLabel::setText);
    connect(m_pEditor, &ItemLineEdit::changeText, this, &KMXInfoEdit::slot_setText);
    connect(m_pEditor, &ItemLineEdit::killFocus, this, &KMXInfoEdit::slot_KillFocus);
    connect(m_pEditor, &ItemLineEdit::fillFocus, this, &KMXInfoEdit::slot_fillFocus);
}

void KMXInfoEdit::slot_setText(const QString &text)
{
    if (m_pEditor->isEmptyText()) {
        qDebug().noquote() << QStringLiteral("Empty") + text;
        Q_EMIT textChanged(QString());
        return;
    }
    qDebug().noquote() << QStringLiteral("Full") + text;
    Q_EMIT textChanged(text);
}

void KMXInfoEdit::slot_KillFocus(const QString &text) { Q_EMIT killFocus(text); }
void KMXInfoEdit::slot_fillFocus() { Q_EMIT fillFocus(); }

void KMXInfoEdit::setEditMode(bool edit)
{
    m_bEditMode = edit;
    m_pShowLabel->setVisible(!edit);
    m_pEditor->setVisible(edit);
    // The last verdict is applied again after the switch, so a value marked wrong stays red in
    // both modes.
    if (m_bValid)
        setNormalStyle();
    else
        setWarnStyle();
}

void KMXInfoEdit::setEditSize(int w, int h)
{
    setFixedSize(w, h);
    // Both get the same fixed size, so switching modes does not shift the page.
    m_pEditor->setFixedSize(w, h);
    m_pShowLabel->setFixedSize(w, h);
}

void KMXInfoEdit::setEditFocus()
{
    // A hidden widget cannot take the focus, so it goes to the one now shown.
    if (m_bEditMode)
        m_pEditor->setFocus(Qt::OtherFocusReason);
    else
        m_pShowLabel->setFocus(Qt::OtherFocusReason);
}

void KMXInfoEdit::setHintText(const QString &text) { m_pEditor->setHintText(text); }
void KMXInfoEdit::restoreHint() { m_pEditor->restoreHint(); }

void KMXInfoEdit::setNormalStyle()
{
    // With no input the editor keeps its grey hint style, and the stored verdict stays as it was.
    if (m_pEditor->isEmptyText())
        return;
    m_bValid = true;
    m_pEditor->setNormalStyle();
    m_pShowLabel->setStyleSheet(kLabelNormal);
}

void KMXInfoEdit::setWarnStyle()
{
    // An empty field cannot be marked wrong; the verdict changes only when there is a value to
    // mark.
    if (m_pEditor->isEmptyText())
        return;
    m_bValid = false;
    m_pEditor->setWrongStyle();
    m_pShowLabel->setStyleSheet(kLabelWrong);
}

// Runs through the editor's change signal, so the flag, the label and this widget's listeners all
// follow. An empty text leaves the field blank until the hint is next restored.
void KMXInfoEdit::setValueText(const QString &text) { m_pEditor->setText(text); }
QString KMXInfoEdit::valueText() const { return m_pEditor->inputText(); }
bool KMXInfoEdit::isEmpty() const { return m_pEditor->isEmptyText(); }
int KMXInfoEdit::editWidth() const { return m_pEditor->width(); }
QFont KMXInfoEdit::editFont() const { return m_pEditor->font(); }

// ---- KMXProLineEdit ----

KMXProLineEdit::KMXProLineEdit(const QString &text, const QString &iconPath, QWidget *parent)
    : QLineEdit(parent), m_bDisplay(true), m_strInitialText(text), m_strIconPath(iconPath)
{
    setTextMargins(10, 0, 25, 0);
    setFixedHeight(20);
    setFixedWidth(215);
    auto *icon = new QLabel(this);
    icon->setStyleSheet(QStringLiteral("QLabel{border-image: url(%1);}").arg(iconPath));
    // Needs the fixed width set above: 215 - 24 puts the icon at 191 to 206, inside the 25 pixels
    // the right text margin keeps free.
    icon->setGeometry(width() - 24, 3, 15, 15);
    setText(text);
    setEnabled(false);
    setStyleSheet(kProDisplay);
}

// The editable form. A text that already contains the fill hint counts as missing even when the
// caller says otherwise, so the first focus clears it.
KMXProLineEdit::KMXProLineEdit(const QString &text, bool missing, const QString &blankText, QWidget *parent)
    : QLineEdit(parent), m_strUnit(QStringLiteral("m2")), m_strInitialText(text), m_bFirstFocus(true),
      m_bMissing(missing || text.contains(kFillHint)), m_strBlankText(blankText)
{
    setTextMargins(10, 0, 0, 0);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFixedHeight(20);
    setText(text);
    setStyleSheet(m_bMissing ? kProGrey : kProBlueBordered);
    connect(this, &QLineEdit::textChanged, this, &KMXProLineEdit::slot_TextChanged);
}

void KMXProLineEdit::setUnit(const QString &unit)
{
    // focusInEvent takes off "m2" or "m" and nothing else, so the unit has to be one of these for
    // the number to survive a second edit.
    if (unit != m_strUnit)
        m_strUnit = unit;
}

void KMXProLineEdit::setGreyStyle() { setStyleSheet(kProGrey); }
void KMXProLineEdit::setBlueStyle() { setStyleSheet(kProBlue); }

QString KMXProLineEdit::valueText() const
{
    // A number comes back with its unit, as in "12.500m2", once the field has lost the focus. The
    // hint and a refused entry both give an empty string, so neither is taken for a value.
    if (m_bNumeric)
        return text().contains(kFillHint) || !m_lstRefusal.isEmpty() ? QString() : text();
    // The blank text is a placeholder and counts as no value.
    return text() == m_strBlankText ? QString() : text();
}

void KMXProLineEdit::showHint()
{
    setGreyStyle();
    setText(kFillHint + m_strHintSuffix);
}

void KMXProLineEdit::slot_lineEdit()
{
    selectAll();
    setFocus(Qt::OtherFocusReason);
}

void KMXProLineEdit::slot_TextChanged(const QString &) {}

void KMXProLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The first release after gaining focus selects the whole text for overtyping; later clicks
    // place the cursor as usual. focusOutEvent resets the flag.
    if (!m_bSelectedOnce) {
        selectAll();
        m_bSelectedOnce = true;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void KMXProLineEdit::focusInEvent(QFocusEvent *event)
{
    if (m_bDisplay) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // A placeholder is removed before typing. The flag drops so that text entered now is kept on
    // the next focus; leaving the field empty raises it again.
    if ((m_bFirstFocus && m_bMissing) || text() == kBlankName) {
        clear();
        setBlueStyle();
        m_bFirstFocus = false;
        Q_EMIT sig_hide();
        QLineEdit::focusInEvent(event);
        return;
    }
    if (m_bNumeric) {
        setBlueStyle();
        QString shown = text();
        // A refused entry is the user's to mend: it stays as typed.
        if (m_lstRefusal.isEmpty()) {
            // The unit is taken off for editing, "12.500m2" becoming "12.500". Text without a unit
            // is the hint, and is cleared.
            if (shown.endsWith(QLatin1String("m2")))
                shown.chop(2);
            else if (shown.endsWith(QLatin1Char('m')))
                shown.chop(1);
            else
                shown.clear();
            setText(shown);
        }
        Q_EMIT sig_hideMarkWords(true);
    }
    // Must follow sig_hideMarkWords: the frame answers that one with slot_show, which makes the
    // status visible, and this one hides it again while the user types.
    Q_EMIT sig_hide();
    QLineEdit::focusInEvent(event);
}

void KMXProLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (m_bDisplay) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    m_bSelectedOnce = false;
    // A number is taken as typed or refused with its reason, never changed: no key is dropped
    // while typing, the whole text is judged here.
    const kfigureentry::Rule rule = kfigureentry::areaRule(true);
    // A text field gets a default entry here, and every later look at it is guarded by m_bNumeric.
    const kfigureentry::Entry entry = m_bNumeric ? kfigureentry::read(text(), rule) : kfigureentry::Entry{};
    // The old refusal goes first, so listeners to the signals below read a valueText() that fits
    // the new entry.
    m_lstRefusal.clear();
    setToolTip(QString());
    // Refused numbers keep the typed text in red. The stored lines make valueText() empty and tell
    // focusInEvent to leave the text alone.
    if (m_bNumeric && entry.fault != kfigureentry::Fault::Empty && !entry.accepted()) {
        const QString what = m_strHintSuffix.isEmpty() ? QStringLiteral("面积") : m_strHintSuffix;
        m_lstRefusal = kfigureentry::faultLines(entry, what, rule, m_strUnit);
        setStyleSheet(kProRefused);
        setToolTip(refusalText());
        setCursorPosition(0);
        Q_EMIT sig_refused(kfigureentry::shortFaultText(entry));
    } else if (text().isEmpty() || (m_bNumeric && entry.fault == kfigureentry::Fault::Empty)) {
        setText(m_strBlankText);
        setGreyStyle();
        setEchoMode(QLineEdit::Normal);
        // Treats the field as untouched again, so a field built as missing clears its placeholder
        // on the next focus.
        m_bFirstFocus = true;
        if (m_bNumeric)
            showHint();
        Q_EMIT sig_show(false);
    } else if (m_bNumeric) {
        const double v = entry.value;
        // The rule accepts zero, but here it means not filled in: "0" turns back into the hint and
        // the status goes to missing.
        if (v > -0.000001 && v < 0.000001) {
            showHint();
            Q_EMIT sig_show(false);
        } else {
            // An entry of 12.5 is shown as "12.500m2".
            setText(figureText(v, 3) + m_strUnit);
            Q_EMIT sig_show(true);
        }
    } else {
        setBlueStyle();
        Q_EMIT sig_show(true);
    }
    // Comes after the signals, so the frame has already updated text and status when the base
    // class ends the focus.
    QLineEdit::focusOutEvent(event);
}

// ---- lineEditFrame ----

lineEditFrame::lineEditFrame(const QString &text, QWidget *parent) : QFrame(parent), m_strText(text)
{
    // The display style selects by this name. This form has no status label or icon, so the slots
    // that update them return at once.
    setObjectName(QStringLiteral("displayFrame"));
    setFixedSize(220, 30);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    m_pEditor = new KMXProLineEdit(text, QStringLiteral(":/images/Resources/yes-gray.png"), this);
    layout->addWidget(m_pEditor);
    setStyleSheet(kFrameDisplay);
}

// The editable form. A tip equal to the missing text gives the orange status and a hint; any other
// tip is shown as the status of a filled field.
lineEditFrame::lineEditFrame(const QString &text, const QString &tip, bool missing, const QString &fieldName,
                             QWidget *parent)
    : QFrame(parent), m_strText(text), m_strTip(tip), m_strFieldName(fieldName), m_bMissing(missing)
{
    setFixedSize(560, 30);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    m_pStatusLabel = new KMXClickLabel(this);
    m_pStatusLabel->setText(tip);
    m_pStatusLabel->adjustSize();
    m_pStatusLabel->setCursor(Qt::IBeamCursor);
    m_pStatusIcon = new KMXClickLabel(this);
    m_pStatusIcon->setFixedSize(15, 15);
    m_pStatusIcon->setCursor(Qt::IBeamCursor);

    m_pEditor = new KMXProLineEdit(text, missing, kBlankName, this);
    if (tip == kMissing) {
        setStatus(false);
        if (fieldName == kAreaField) {
            m_pEditor->setText(kFillHint + kAreaField);
            m_pEditor->setGreyStyle();
        } else if (fieldName.isEmpty()) {
            m_pEditor->setText(kFillHint);
            m_pEditor->setGreyStyle();
        }
    } else {
        setStatus(true);
        if (isNameField()) {
            // Style sheet fonts are applied on polishing, so without this the name could be
            // measured in the wrong font.
            m_pEditor->ensurePolished();
            showFittedName(text, m_pEditor->fontMetrics());
            if (knameentry::tooLong(text)) {
                m_pStatusLabel->setText(QStringLiteral("名称过长"));
                setStatus(false);
            }
        }
    }
    m_pEditor->setFrame(false);
    layout->addWidget(m_pEditor);
    layout->addStretch();
    layout->addWidget(m_pStatusLabel);
    layout->addWidget(m_pStatusIcon);
    // Keeps the focus off the editor at the start, since gaining it would clear a hint and hide
    // the status.
    m_pStatusIcon->setFocus(Qt::OtherFocusReason);
    // Holds the full text, because the editor may by now show a shortened name.
    m_strSavedText = text;

    connect(m_pEditor, &KMXProLineEdit::sig_hide, this, &lineEditFrame::slot_hide);
    connect(m_pEditor, &KMXProLineEdit::sig_show, this, &lineEditFrame::slot_show);
    connect(m_pEditor, &KMXProLineEdit::sig_hideMarkWords, this, &lineEditFrame::slot_show);
    connect(m_pEditor, &KMXProLineEdit::sig_refused, this, &lineEditFrame::slot_refused);
    // A click on the status hands the focus to the editor; its release must not reach the page,
    // which takes the focus back on a release (and the keys with it).
    m_pStatusLabel->installEventFilter(this);
    m_pStatusIcon->installEventFilter(this);
    connect(m_pStatusLabel, QOverload<>::of(&KMXClickLabel::sig_clicked), m_pEditor, &KMXProLineEdit::slot_lineEdit);
    connect(m_pStatusIcon, QOverload<>::of(&KMXClickLabel::sig_clicked), m_pEditor, &KMXProLineEdit::slot_lineEdit);

    // Set before the style, whose selectors match this name.
    setObjectName(QStringLiteral("mainFrame"));
    setStyleSheet(kFrameEditable);
}

bool lineEditFrame::isNameField() const { return m_strFieldName == kNameField; }

bool lineEditFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true stops these events here, before the label handles them or passes them to its
    // parent. The press still goes through.
    if ((watched == m_pStatusLabel || watched == m_pStatusIcon) &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick))
        return true;
    return QFrame::eventFilter(watched, event);
}

void lineEditFrame::setStatus(bool filled)
{
    m_pStatusLabel->setStyleSheet(filled ? kStatusFilled : kStatusMissing);
    m_pStatusIcon->setStyleSheet(filled ? kIconFilled : kIconMissing);
}

void lineEditFrame::showFittedName(const QString &name, const QFontMetrics &metrics)
{
    // Expects the name to be in the editor already and replaces it only when it is too wide: 389
    // pixels stay whole, 390 are shortened to fit 376. The full name must be saved separately
    // beforehand.
    const int w = metrics.horizontalAdvance(name);
    m_pEditor->setFixedWidth(kNameWidth);
    if (w >= kNameWidth)
        // Within the editor's text margin (10) and its frame: the ellipsis shows whole.
        m_pEditor->setText(metrics.elidedText(name, Qt::ElideRight, kNameWidth - 14));
    fitEditorBesideStatus();
    // From its first character: the editor would keep the end of a pasted name in sight.
    m_pEditor->setCursorPosition(0);
}

void lineEditFrame::fitEditorBesideStatus()
{
    // The editor stands over the status when wider than the room left of it, and hides its start.
    const QMargins margins = layout()->contentsMargins();
    // A layout may report a negative spacing, which would add room that is not there.
    const int spacing = qMax(0, layout()->spacing());
    // The label's size hint follows a new text at once, its width only after adjustSize. With a 60
    // pixel label and spacing of 6, the frame leaves 560 - 10 - 60 - 15 - 18 = 457 for the editor;
    // below 390 the minimum holds.
    const int room = width() - margins.left() - margins.right() - m_pStatusLabel->sizeHint().width()
                     - m_pStatusIcon->width() - 3 * spacing;
    m_pEditor->setFixedWidth(qMax(kNameWidth, room));
}

void lineEditFrame::setNumberMode(bool numeric)
{
    // Number mode can be switched on here but not off: false leaves the editor as it is.
    if (!numeric)
        return;
    m_pEditor->setNumeric(true);
}

QString lineEditFrame::valueText() const
{
    // A name comes from the saved text, since the editor may show it shortened. That text is
    // updated when the editor loses focus, so typing in progress is not included.
    if (!isNameField())
        return m_pEditor->valueText();
    // A name longer than the pages' rows show is no name to send: it would stretch them.
    return knameentry::tooLong(m_strSavedText) ? QString() : m_strSavedText;
}

QStringList lineEditFrame::refusalLines() const
{
    // Uses the same length test as valueText, so a name withheld there for its length has its
    // explanation here.
    if (isNameField()) {
        if (!knameentry::tooLong(m_strSavedText))
            return {};
        return {knameentry::tooLongText(m_strSavedText, QStringLiteral("工程名称")),
                QStringLiteral("请缩短后再点击【下一步】计算")};
    }
    return m_pEditor ? m_pEditor->refusalLines() : QStringList();
}

void lineEditFrame::setFieldName(const QString &name)
{
    m_strFieldName = name;
    const QString shown = m_pEditor->text();
    // Renaming refreshes the status of a field that shows a value; an empty field or one with its
    // hint keeps the status it has.
    if (!shown.isEmpty() && !shown.startsWith(kFillHint))
        slot_show(true);
}

void lineEditFrame::slot_hide()
{
    if (!m_pStatusLabel)
        return;
    m_pStatusLabel->hide();
    m_pStatusIcon->hide();
    if (isNameField()) {
        // With the status hidden the name gets nearly the whole row, and the full text replaces a
        // shortened one so the user edits the real name.
        m_pEditor->setFixedWidth(550);
        m_pEditor->setText(m_strSavedText);
    }
}

void lineEditFrame::slot_show(bool hasValue)
{
    if (!m_pStatusLabel)
        return;
    // Removes the reason left by an earlier refusal.
    m_pStatusLabel->setToolTip(QString());
    if (hasValue) {
        m_pStatusLabel->setText(QStringLiteral("点击修改") + m_strFieldName);
        setStatus(true);
        if (m_strFieldName == kAreaField || m_strFieldName.isEmpty())
            Q_EMIT sig_noProarea(false);
        if (m_strFieldName.contains(QLatin1String("bottom"))) {
            m_pStatusLabel->setText(QStringLiteral("点击修改"));
        } else if (isNameField()) {
            // Saved before the fitting below, which may replace the editor's text with a shortened
            // one.
            m_strSavedText = m_pEditor->text();
            showFittedName(m_strSavedText, fontMetrics());
            if (knameentry::tooLong(m_strSavedText)) {
                m_pStatusLabel->setText(QStringLiteral("名称过长"));
                m_pStatusLabel->setToolTip(refusalText());
                setStatus(false);
            }
        }
    } else {
        m_pStatusLabel->setText(kMissing);
        setStatus(false);
        m_pEditor->showHint();
        Q_EMIT sig_noProarea(true);
        if (m_strFieldName.isEmpty())
            Q_EMIT sig_noProarea(true);
        // For these fields nothing entered means zero: the missing status and hint set above are
        // overwritten with a filled status and "0.000m2", so this must come after them.
        if (m_strFieldName.contains(QLatin1String("bottom"))) {
            m_pStatusLabel->setText(QStringLiteral("点击修改"));
            setStatus(true);
            m_pEditor->setText(QStringLiteral("0.000m2"));
            m_pEditor->setBlueStyle();
        }
        if (isNameField()) {
            // Without this valueText would go on returning the name the user has just deleted.
            m_strSavedText.clear();
            fitEditorBesideStatus();
        }
    }
    // The label text has changed in one of the branches above, so the label is resized before it
    // is shown.
    m_pStatusLabel->adjustSize();
    m_pStatusLabel->show();
    m_pStatusIcon->show();
}

void lineEditFrame::slot_refused(const QString &reason)
{
    if (!m_pStatusLabel)
        return;
    // Changes the status only; the refused text stays in the editor for the user to mend, with the
    // full reason in the tool tip.
    m_pStatusLabel->setText(reason);
    m_pStatusLabel->setToolTip(m_pEditor->refusalText());
    setStatus(false);
    m_pStatusLabel->adjustSize();
    m_pStatusLabel->show();
    m_pStatusIcon->show();
    // A refused area is announced like a missing one, because no value can be read from the field.
    if (m_strFieldName == kAreaField || m_strFieldName.isEmpty())
        Q_EMIT sig_noProarea(true);
}

void lineEditFrame::slot_setLineText(double value)
{
    QString shown = m_pEditor->text();
    // Takes the two characters of "m2" off. A hint is no number even after that and counts as 0,
    // so adding 2.5 to an unfilled field shows "2.5m2".
    shown.chop(2);
    bool ok = false;
    double v = shown.toDouble(&ok);
    if (!ok)
        v = 0;
    v = figureSum(v, value);
    // At most three decimals, never an exponent: 10 + 2.5 shows 12.5m2.
    m_pEditor->setText(kflows::areaText(v) + QStringLiteral("m2"));
}

namespace kflows {

QStringList incompleteFactsLines(std::initializer_list<const lineEditFrame *> fields)
{
    // Null entries are skipped and the first field with a refusal decides the text. With no
    // refusal the general message is returned even if every field is filled, so call this once
    // something is known to be missing.
    for (const lineEditFrame *field : fields) {
        // The box's two lines: what is wrong with the entry, and what the field takes.
        const QStringList lines = field ? field->refusalLines() : QStringList();
        if (!lines.isEmpty())
            return lines;
    }
    return {QStringLiteral("当前工程信息还没有完善"), QStringLiteral("请补全信息缺失项后在点击【下一步】计算")};
}

} // namespace kflows
