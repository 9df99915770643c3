/*
 * Builds a frameless dialog with a content area above a button row, and on top of it a message box
 * with icon, main text and assist text. Spacing, fonts and colours come from the theme's ini file.
 * A click on the button box is recorded, sent on as buttonClicked(), and makes the message box
 * close; exec() then turns the recorded button into the result. Closing without a click is
 * governed by applyClosingRule(), whose outcome closeEvent(), eventFilter() and exec() all read.
 * The button list kept beside the box supplies the index used by buttonText() and setButtonText().
 */
#include "korvanmessagebox.h"

#include "korvanbasicwidgets.h"
#include "kvnkitfiles.h"
#include "styles/kvncustomwidgetstyle.h"
#include "themeengine/kvnthemeengine.h"
#include "kvncommon/kvncommonfuncs.h"
#include "modal/kmodal.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// Sizes beyond these come from a broken theme file.
constexpr int kMaxSize = 4000;
// Limit for gaps, line spacing, font sizes and the icon; kMaxSize is for the window and text
// widths.
constexpr int kMaxSmall = 200;

// These are source texts for translation in the "QObject" context, so changing one also breaks its
// lookup in the translations. A null result, as for NoButton, tells the caller to leave the
// button's text alone.
const char *standardLabel(QDialogButtonBox::StandardButton which)
{
    switch (which) {
    case QDialogButtonBox::Ok: return "Ok";
    case QDialogButtonBox::Save: return "Save";
    case QDialogButtonBox::SaveAll: return "SaveAll";
    case QDialogButtonBox::Open: return "Open";
    case QDialogButtonBox::Yes: return "Yes";
    case QDialogButtonBox::YesToAll: return "YesToAll";
    case QDialogButtonBox::No: return "No";
    case QDialogButtonBox::NoToAll: return "NoToAll";
    case QDialogButtonBox::Abort: return "Abort";
    case QDialogButtonBox::Retry: return "Retry";
    case QDialogButtonBox::Ignore: return "Ignore";
    case QDialogButtonBox::Close: return "Close";
    case QDialogButtonBox::Cancel: return "Cancel";
    case QDialogButtonBox::Discard: return "Discard";
    case QDialogButtonBox::Help: return "Help";
    case QDialogButtonBox::Apply: return "Apply";
    case QDialogButtonBox::Reset: return "Reset";
    case QDialogButtonBox::RestoreDefaults: return "RestoreDefaults";
    default: return nullptr;
    }
}

// The result becomes part of the resource path that setIcon() builds. Question uses the image
// named messageBoxConfirmations, while Confirmation uses messageBoxConcealConfirmation; null means
// no icon is shown.
const char *iconName(KorvanMessageBox::Type type)
{
    switch (type) {
    case KorvanMessageBox::Critical: return "messageBoxError";
    case KorvanMessageBox::Warning: return "messageBoxWarning";
    case KorvanMessageBox::Question: return "messageBoxConfirmations";
    case KorvanMessageBox::Confirmation: return "messageBoxConcealConfirmation";
    case KorvanMessageBox::Information: return "messageBoxInformation";
    default: return nullptr;
    }
}

const QString kSeparatorLine = QStringLiteral("---------------------------\n");

} // namespace

class KorvanStandardDialogPrivate {
public:
    // Needed because d_ptr deletes a KorvanMessageBoxPrivate through this base type.
    virtual ~KorvanStandardDialogPrivate() = default;

    KorvanStandardDialog *owner = nullptr;
    QWidget *content = nullptr;
    KorvanDialogButtonBox *box = nullptr;
    // Index order for buttonText(), setButtonText() and the copied text. It is kept apart from the
    // box's own list, which is grouped by role, so adding or removing a button has to update both.
    QList<QAbstractButton *> buttons;
    QPointer<QPushButton> defaultButton;
    QPointer<QAbstractButton> clicked;
    QHBoxLayout *row = nullptr;
    int buttonToButton = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    QPointer<QStyle> style;

    // Without a usable file the distances stay as they are: 0 on the first run, the previous
    // values on a later one.
    void readDistances(QObject *dialog)
    {
        const QString path = getIniFilePath(dialog);
        if (!kvnkit::iniFileUsable(path)) {
            qDebug("Configuration file does not exist!");
            return;
        }
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("KorvanStandardDialog"));
        auto read = [&](const char *key) { return kvnkit::boundedInt(ini, QLatin1String(key), 0, 0, kMaxSmall); };
        buttonToButton = read("buttonToButtonDistance");
        left = read("buttonToLeftDistance");
        top = read("buttonToTopDistance");
        right = read("buttonToRightDistance");
        bottom = read("buttonToBottomDistance");
    }
};

// KorvanMessageBox::m() casts d_ptr to this type without a check, so every constructor of the
// message box has to pass one in.
class KorvanMessageBoxPrivate : public KorvanStandardDialogPrivate {
public:
    QLabel *mainLabel = nullptr, *assistLabel = nullptr, *separatorLabel = nullptr, *iconLabel = nullptr;
    KorvanMessageBox::Type type = KorvanMessageBox::NoIcon;
    QString separatorPath;
    QString text, assistText;
    // Result of exec() when the box is closed without a click; used only while closable is true.
    KVNStandardButton escapeResult = Cancel;
    bool closable = false;
    int separatorHeight = 0, mainToAssist = 0;
    int windowWidth = 0, textWidth = 0, iconSize = 0, iconToText = 0;
    int mainSpacing = 0, mainSize = 0, assistSpacing = 0, assistSize = 0;
    QString mainFamily, assistFamily;
    QColor mainColour = QColor(0, 0, 0, 255), assistColour = QColor(0, 0, 0, 255);
    Qt::TextFormat format = Qt::PlainText;
};

// ---------------------------------------------------------------------------------------------

KorvanStandardDialog::KorvanStandardDialog(QWidget *parent, const QString &title, KVNStandardButtons buttons,
                                           KVNStandardButton defaultButton)
    : KorvanStandardDialog(new KorvanStandardDialogPrivate, parent, title, buttons, defaultButton)
{
}

// Takes ownership of dd, so a derived class can supply a larger private object that exists before
// initDiag() uses it.
KorvanStandardDialog::KorvanStandardDialog(KorvanStandardDialogPrivate *dd, QWidget *parent, const QString &title,
                                           KVNStandardButtons buttons, KVNStandardButton defaultButton)
    : QDialog(parent, Qt::FramelessWindowHint)
    , d_ptr(dd)
{
    d_ptr->owner = this;
    initDiag(title, buttons, defaultButton);
}

KorvanStandardDialog::~KorvanStandardDialog() = default;

// Runs inside the base constructor, so calls from here reach the KorvanStandardDialog versions
// even where a derived class has its own. KorvanMessageBox therefore applies its closing rule
// itself in setUp().
void KorvanStandardDialog::initDiag(const QString &title, KVNStandardButtons buttons, KVNStandardButton defaultButton)
{
    auto *d = d_ptr.get();
    d->readDistances(this);
    d->content = new QWidget(this);
    d->content->setContentsMargins(0, 0, 0, 0);
    d->box = new KorvanDialogButtonBox(QDialogButtonBox::NoButton, this);
    if (d->box->layout())
        d->box->layout()->setSpacing(d->buttonToButton);
    d->row = new QHBoxLayout;
    d->row->setContentsMargins(d->left, d->top, d->right, d->bottom);
    d->row->addWidget(d->box);
    auto *outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(d->content);
    outer->addLayout(d->row);
    // Qualified because KorvanStandardDialog::setLayout() would put the layout on the content
    // widget instead of the dialog.
    QDialog::setLayout(outer);
    setProperty("mainWindow", true);
    d->style = getStyle(FramelessWindowStyle, this);
    if (d->style)
        QDialog::setStyle(d->style);
    setWindowTitle(title);
    setStandardButtons(buttons);
    setDefaultButton(defaultButton);
    connect(d->box, &QDialogButtonBox::clicked, this, &KorvanStandardDialog::buttonClickedSlot);
}

// Callers' layouts go into the content area, which keeps the button row below it intact. Qt
// refuses a second layout on a widget that already has one.
void KorvanStandardDialog::setLayout(QLayout *layout)
{
    d_ptr->content->setLayout(layout);
}

QWidget *KorvanStandardDialog::contentWidget() const { return d_ptr->content; }
QDialogButtonBox *KorvanStandardDialog::buttonBox() const { return d_ptr->box; }

// Replaces Qt's own captions with the kit's translated ones. Custom buttons map to NoButton, get a
// null label and keep the text they were given.
void KorvanStandardDialog::labelButtons()
{
    for (QAbstractButton *button : d_ptr->box->buttons()) {
        if (const char *label = standardLabel(d_ptr->box->standardButton(button)))
            button->setText(QCoreApplication::translate("QObject", label));
    }
}

// Swaps the standard buttons and leaves custom ones in place, but indexes can shift. With Ok at 0
// and a custom button at 1, setting Yes and No drops Ok, moves the custom button to 0 and appends
// the new two at 1 and 2.
void KorvanStandardDialog::setStandardButtons(KVNStandardButtons buttons)
{
    auto *d = d_ptr.get();
    // The box deletes its standard buttons; their entries go first.
    for (QAbstractButton *button : d->box->buttons()) {
        if (d->box->standardButton(button) != QDialogButtonBox::NoButton)
            d->buttons.removeAll(button);
    }
    // The casts between the two button types rely on KVNStandardButton having the same values as
    // QDialogButtonBox::StandardButton.
    d->box->setStandardButtons(QDialogButtonBox::StandardButtons(int(buttons)));
    for (QAbstractButton *button : d->box->buttons()) {
        if (!d->buttons.contains(button))
            d->buttons.append(button);
    }
    if (d->defaultButton && !d->box->buttons().contains(d->defaultButton.data()))
        d->defaultButton = nullptr;
    labelButtons();
}

KVNStandardButtons KorvanStandardDialog::standardButtons() const
{
    return KVNStandardButtons(int(d_ptr->box->standardButtons()));
}

QList<QAbstractButton *> KorvanStandardDialog::buttons() const { return d_ptr->box->buttons(); }

QPushButton *KorvanStandardDialog::button(KVNStandardButton which) const
{
    return d_ptr->box->button(QDialogButtonBox::StandardButton(which));
}

KVNButtonRole KorvanStandardDialog::buttonRole(QAbstractButton *button) const { return d_ptr->box->buttonRole(button); }

KVNStandardButton KorvanStandardDialog::standardButton(QAbstractButton *button) const
{
    return KVNStandardButton(int(d_ptr->box->standardButton(button)));
}

QPushButton *KorvanStandardDialog::addButton(KVNStandardButton which)
{
    QPushButton *button = d_ptr->box->addButton(QDialogButtonBox::StandardButton(which));
    if (button) {
        d_ptr->buttons.append(button);
        if (const char *label = standardLabel(QDialogButtonBox::StandardButton(which)))
            button->setText(QCoreApplication::translate("QObject", label));
    }
    return button;
}

// Adding a button that is already there moves it to the end of the index list under the new role.
// It also loses its default status, which the caller has to set again.
void KorvanStandardDialog::addButton(QAbstractButton *button, KVNButtonRole role)
{
    if (!button)
        return;
    auto *d = d_ptr.get();
    d->buttons.removeAll(button);
    if (d->defaultButton == button)
        d->defaultButton = nullptr;
    d->box->removeButton(button);
    d->box->addButton(button, role);
    d->buttons.append(button);
}

QPushButton *KorvanStandardDialog::addButton(const QString &text, KVNButtonRole role)
{
    auto *button = new QPushButton(text);
    addButton(button, role);
    return button;
}

// The button is not deleted: QDialogButtonBox gives it back without a parent, and the caller owns
// it from then on.
void KorvanStandardDialog::removeButton(QAbstractButton *button)
{
    auto *d = d_ptr.get();
    d->buttons.removeAll(button);
    d->box->removeButton(button);
    if (d->defaultButton == button)
        d->defaultButton = nullptr;
}

// A null button, or one outside the box, leaves the current default as it is. Otherwise the button
// takes the focus as well as the default status.
void KorvanStandardDialog::setDefaultButton(QPushButton *button)
{
    if (!button || !d_ptr->box->buttons().contains(button))
        return;
    d_ptr->defaultButton = button;
    button->setDefault(true);
    button->setFocus(Qt::OtherFocusReason);
}

void KorvanStandardDialog::setDefaultButton(KVNStandardButton which)
{
    if (which == NoButton)
        return;
    if (QPushButton *button = d_ptr->box->button(QDialogButtonBox::StandardButton(which)))
        setDefaultButton(button);
}

QPushButton *KorvanStandardDialog::defaultButton() const { return d_ptr->defaultButton; }
QAbstractButton *KorvanStandardDialog::clickedButton() const { return d_ptr->clicked; }

// The index counts d->buttons, not the list from buttons(), whose order can differ. An index out
// of range gives a null string.
QString KorvanStandardDialog::buttonText(int index) const
{
    if (index < 0 || index >= d_ptr->buttons.size() || !d_ptr->buttons.at(index))
        return QString();
    return d_ptr->buttons.at(index)->text();
}

void KorvanStandardDialog::setButtonText(int index, const QString &text)
{
    if (index < 0 || index >= d_ptr->buttons.size() || !d_ptr->buttons.at(index))
        return;
    d_ptr->buttons.at(index)->setText(text);
}

void KorvanStandardDialog::setWindowFlags(Qt::WindowFlags flags)
{
    if (auto *own = qobject_cast<KVNCustomWidgetStyle *>(d_ptr->style.data()))
        own->setWindowFlags(this, flags);
    else
        QDialog::setWindowFlags(flags);
}

void KorvanStandardDialog::setMoveResizeEnabled(bool enabled)
{
    if (auto *own = qobject_cast<KVNCustomWidgetStyle *>(d_ptr->style.data()))
        own->setMoveResizeEnabled(enabled);
}

void KorvanStandardDialog::setStyle(QStyle *style)
{
    d_ptr->style = style;
    QDialog::setStyle(style);
}

QStyle *KorvanStandardDialog::recordedStyle() const { return d_ptr->style; }

void KorvanStandardDialog::changeEvent(QEvent *event)
{
    // A theme change installs a new style; the record follows it so later calls never reach
    // the replaced (and released) one.
    if (event->type() == QEvent::StyleChange && d_ptr && style() != QApplication::style())
        d_ptr->style = style();
    QDialog::changeEvent(event);
}

void KorvanStandardDialog::onThemeChanged()
{
    auto *d = d_ptr.get();
    d->readDistances(this);
    if (d->box->layout())
        d->box->layout()->setSpacing(d->buttonToButton);
    d->row->setContentsMargins(d->left, d->top, d->right, d->bottom);
}

void KorvanStandardDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    QDialog::keyPressEvent(event);
}

// Records the button before the signal goes out, so a receiver can already ask clickedButton().
// The plain dialog stays open; closing it is left to the receivers.
void KorvanStandardDialog::buttonClickedSlot(QAbstractButton *button)
{
    d_ptr->clicked = button;
    Q_EMIT buttonClicked(button);
}

// ---------------------------------------------------------------------------------------------

KorvanMessageBox::KorvanMessageBox(QWidget *parent)
    : KorvanStandardDialog(new KorvanMessageBoxPrivate, parent, QString(), Ok, Ok)
{
    // The base constructor has already created the Ok button; Ok is passed again for the closing
    // rule only.
    setUp(NoIcon, QString(), QString(), Ok);
}

KorvanMessageBox::KorvanMessageBox(Type type, QWidget *parent)
    : KorvanStandardDialog(new KorvanMessageBoxPrivate, parent, QString(), Ok, Ok)
{
    setUp(type, QString(), QString(), Ok);
}

KorvanMessageBox::KorvanMessageBox(const QString &title, const QString &text, Type type, QWidget *parent,
                                   KVNStandardButtons buttons, KVNStandardButton defaultButton,
                                   const QString &assistText)
    : KorvanStandardDialog(new KorvanMessageBoxPrivate, parent, title, buttons, defaultButton)
{
    setUp(type, text, assistText, buttons);
}

KorvanMessageBox::~KorvanMessageBox()
{
    // Taken off before the base destructors run, while the object is still a whole message box.
    qApp->removeEventFilter(this);
}

KorvanMessageBoxPrivate *KorvanMessageBox::m() const { return static_cast<KorvanMessageBoxPrivate *>(d_ptr.get()); }

// Fills the private object and touches no widgets; other methods apply the values. With the
// defaults a box with an icon needs 9 + 15 + 30 + 10 + 269 + 20 + 9 = 362 px of its 394: margins,
// icon, gap, text, margins.
void KorvanMessageBox::readLookValues()
{
    auto *d = m();
    // Without the file the box takes the key defaults: with the bare initial values it would be
    // 0 px wide and could not be seen.
    const QString path = getIniFilePath(this);
    const bool usable = kvnkit::iniFileUsable(path);
    if (!usable)
        qDebug("Configuration file does not exist!");
    QSettings ini(usable ? path : QString(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("KorvanMessageBox"));
    auto size = [&](const char *key, int fallback) {
        return kvnkit::boundedInt(ini, QLatin1String(key), fallback, 0, kMaxSize);
    };
    auto small = [&](const char *key, int fallback) {
        return kvnkit::boundedInt(ini, QLatin1String(key), fallback, 0, kMaxSmall);
    };
    // A missing key and a text that is no colour both end in the same dark grey, #434343.
    auto colour = [&](const char *key) {
        const QColor parsed(ini.value(QLatin1String(key), QStringLiteral("#434343")).toString());
        return parsed.isValid() ? parsed : QColor(0x43, 0x43, 0x43);
    };
    const QString separator = ini.value(QStringLiteral("separatorIconPath")).toString();
    // The path is later appended to exePath(); one that climbsOut() reports is dropped, and no
    // separator image is loaded.
    d->separatorPath = kvnkit::climbsOut(separator) ? QString() : separator;
    d->separatorHeight = small("separatorWidth", 0);
    d->mainToAssist = small("mainToAssistDistance", 0);
    d->windowWidth = size("windowSizeWidth", 394);
    d->textWidth = size("infoLabelWidth", 269);
    d->iconSize = small("iconLabelSize", 30);
    d->iconToText = small("iconToTextDistance", 10);
    d->mainSpacing = small("lineSpacingMainMsg", 20);
    d->mainFamily = ini.value(QStringLiteral("fontFamilyMainMsg")).toString();
    d->mainSize = small("fontSizeMainMsg", 14);
    d->mainColour = colour("textColorMainMsg");
    d->assistSpacing = small("lineSpacingAssistMsg", 20);
    d->assistFamily = ini.value(QStringLiteral("fontFamilyAssistMsg")).toString();
    d->assistSize = small("fontSizeAssistMsg", 14);
    d->assistColour = colour("textColorAssistMsg");
}

void KorvanMessageBox::styleLabels()
{
    auto *d = m();
    auto style = [](QLabel *label, const QString &family, int size, const QColor &colour) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont font(family);
        // QFont accepts pixel sizes above 0 only; a configured 0 keeps the default font size.
        if (size > 0)
            font.setPixelSize(size);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::All, QPalette::WindowText, colour);
        label->setPalette(palette);
    };
    style(d->mainLabel, d->mainFamily, d->mainSize, d->mainColour);
    style(d->assistLabel, d->assistFamily, d->assistSize, d->assistColour);
    d->mainLabel->adjustSize();
    d->assistLabel->adjustSize();
    d->separatorLabel->setFixedHeight(d->separatorHeight);
    d->separatorLabel->setScaledContents(true);
    d->separatorLabel->setPixmap(d->separatorPath.isEmpty() ? QPixmap() : QPixmap(exePath() + d->separatorPath));
}

// The order matters: look values come before the labels and layout that use them, and the icon
// before the text, since setText() looks at the type and setIcon() sets the label widths.
void KorvanMessageBox::setUp(Type type, const QString &text, const QString &assistText, KVNStandardButtons buttons)
{
    auto *d = m();
    readLookValues();
    d->mainLabel = new QLabel(this);
    d->mainLabel->setObjectName(QStringLiteral("mainTextLabel"));
    d->assistLabel = new QLabel(this);
    d->assistLabel->setObjectName(QStringLiteral("assistTextLabel"));
    d->iconLabel = new QLabel(this);
    d->iconLabel->setObjectName(QStringLiteral("iconLabel"));
    d->separatorLabel = new QLabel(this);
    d->separatorLabel->setObjectName(QStringLiteral("separatorLabel"));
    styleLabels();
    d->assistLabel->hide();

    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 7, 0, 0);
    iconColumn->addWidget(d->iconLabel);
    iconColumn->addStretch();
    auto *textColumn = new QVBoxLayout;
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->addWidget(d->mainLabel);
    textColumn->addSpacing(d->mainToAssist);
    textColumn->addWidget(d->assistLabel);
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->setContentsMargins(15, 0, 20, 16);
    middle->addLayout(iconColumn);
    middle->addSpacing(d->iconToText);
    middle->addLayout(textColumn);
    auto *outer = new QVBoxLayout;
    outer->setContentsMargins(9, 15, 9, 0);
    outer->addLayout(middle);
    outer->addWidget(d->separatorLabel);
    // Goes to the content widget through KorvanStandardDialog::setLayout(), and that moves the
    // labels there from the dialog they were created on.
    setLayout(outer);

    // Installed on the application, so Escape is seen before the focused button or another widget
    // gets it.
    qApp->installEventFilter(this);
    setMoveResizeEnabled(false);
    setFixedWidth(d->windowWidth);
    setIcon(type);
    setText(text);
    setAssietText(assistText);
    applyClosingRule(buttons);
    connect(this, &KorvanStandardDialog::buttonClicked, this, &KorvanMessageBox::clickedSlot);
}

QString KorvanMessageBox::text() const { return m()->text; }
QString KorvanMessageBox::assistText() const { return m()->assistText; }
Qt::TextFormat KorvanMessageBox::textFormat() const { return m()->format; }
// Only stores the format; setText() reads it, so set the format first and the text after it. The
// constructor's text is always handled as plain text.
void KorvanMessageBox::setTextFormat(Qt::TextFormat format) { m()->format = format; }
KorvanMessageBox::Type KorvanMessageBox::icon() const { return m()->type; }
bool KorvanMessageBox::isClosable() const { return m()->closable; }
KVNStandardButton KorvanMessageBox::escapeResult() const { return m()->escapeResult; }
QLabel *KorvanMessageBox::mainLabel() const { return m()->mainLabel; }
QLabel *KorvanMessageBox::assistLabel() const { return m()->assistLabel; }
QLabel *KorvanMessageBox::iconLabel() const { return m()->iconLabel; }
QLabel *KorvanMessageBox::separatorLabel() const { return m()->separatorLabel; }

void KorvanMessageBox::setIcon(Type type)
{
    auto *d = m();
    d->type = type;
    if (const char *name = iconName(type)) {
        d->iconLabel->setFixedSize(d->iconSize, d->iconSize);
        d->iconLabel->setScaledContents(true);
        d->iconLabel->setPixmap(QPixmap(QStringLiteral(":/Icons/") + QLatin1String(name) + QStringLiteral(".png")));
        d->iconLabel->show();
    } else {
        d->iconLabel->hide();
    }
    // Without an icon the text labels get the icon's width too. With the defaults that is 269 + 30
    // = 299 instead of 269; the 10 px gap stays in the layout, so the content is 362 px wide
    // either way.
    const int width = d->textWidth + (type == NoIcon ? d->iconSize : 0);
    d->mainLabel->setFixedWidth(width);
    d->assistLabel->setFixedWidth(width);
}

namespace {

// Each arg() call fills the lowest placeholder left, so the body goes in last; a percent sequence
// in the user's text is then not replaced.
QString paragraph(int lineHeight, const QString &body)
{
    return QStringLiteral("<p style=\"line-height:%1px\">%2</p>").arg(lineHeight).arg(body);
}

} // namespace

void KorvanMessageBox::setText(const QString &text)
{
    auto *d = m();
    d->text = text;
    if (QFontMetrics(d->mainLabel->font()).horizontalAdvance(text) < d->textWidth && d->type != NoIcon
        && !text.contains(QLatin1Char('\n')))
        d->mainLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Angle brackets are escaped before newlines are turned into break tags; the other way round
    // the new tags would be escaped as well and show as text.
    QString body = text;
    if (d->format == Qt::PlainText)
        body.replace(QLatin1Char('<'), QStringLiteral("&lt;")).replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    body.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    // With the defaults the line height is 14 + 20 = 34 px.
    d->mainLabel->setText(paragraph(d->mainSize + d->mainSpacing, body));
}

void KorvanMessageBox::setAssietText(const QString &text)
{
    if (text.isEmpty())
        return;
    auto *d = m();
    d->assistText = text;
    d->assistLabel->show();
    QString body = text;
    body.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    d->assistLabel->setText(paragraph(d->assistSize + d->assistSpacing, body));
}

void KorvanMessageBox::setStandardButtons(KVNStandardButtons buttons)
{
    KorvanStandardDialog::setStandardButtons(buttons);
    applyClosingRule(buttons);
}

// Decides if the box may be closed without a click, and what that counts as. A lone button is the
// answer itself; otherwise Cancel is tried, then Close, then No or NoToAll when just one of those
// two is present. Yes and No give No; Yes, No and Cancel give Cancel; Abort, Retry and Ignore give
// no answer, so the box is not closable.
void KorvanMessageBox::applyClosingRule(KVNStandardButtons S)
{
    auto *d = m();
    const QList<QAbstractButton *> held = d->box->buttons();
    const bool cancel = S & Cancel, close = S & Close, no = S & No, noToAll = S & NoToAll;
    bool closable = true;
    KVNStandardButton escape = NoButton;
    // Counted from the box, not from S, so custom buttons matter too: Ok plus a custom button
    // makes two, and Ok is then no closing answer.
    if (held.size() == 1)
        escape = standardButton(held.first());
    else if (cancel)
        escape = Cancel;
    else if (close)
        escape = Close;
    else if (no && !noToAll)
        escape = No;
    else if (noToAll && !no)
        escape = NoToAll;
    else
        closable = false;
    d->closable = closable;
    d->escapeResult = escape;
    setWindowFlags(closable ? Qt::WindowFlags(Qt::WindowCloseButtonHint) : Qt::WindowFlags());
    update();
}

// Returning true ends the delivery of the event, so neither QDialog nor a focused child acts on
// Escape. When the box is closable the key takes its normal way and ends in close().
bool KorvanMessageBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && !m()->closable
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->ignore();
        return true;
    }
    return KorvanStandardDialog::eventFilter(watched, event);
}

// Copy puts the title, texts and button captions on the clipboard, with separator lines between
// the blocks. The assist block is left out when empty; the captions stand on one line in
// d->buttons order, each followed by three spaces.
void KorvanMessageBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        auto *d = m();
        QString text = kSeparatorLine + windowTitle() + QLatin1Char('\n') + kSeparatorLine + d->text
            + QLatin1Char('\n') + kSeparatorLine;
        if (!d->assistText.isEmpty())
            text += d->assistText + QLatin1Char('\n') + kSeparatorLine;
        for (QAbstractButton *button : d->buttons) {
            if (button)
                text += button->text() + QStringLiteral("   ");
        }
        text += QLatin1Char('\n') + kSeparatorLine;
        QGuiApplication::clipboard()->setText(text);
    }
    KorvanStandardDialog::keyPressEvent(event);
}

// A click gets through even when the box is not closable, because clickedSlot() records the button
// before it calls close(). QDialog::closeEvent() rejects the dialog, which ends the loop in
// exec().
void KorvanMessageBox::closeEvent(QCloseEvent *event)
{
    if (m()->closable || m()->clicked) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
}

// Returns the clicked standard button, or the closing answer if there was no click. A custom
// button gives NoButton; clickedButton() tells which one it was.
int KorvanMessageBox::exec()
{
    // With an answerer the box is shown and answered without a local loop.
    if (kmodal::hasModalAnswerer()) {
        show();
        kmodal::runModal(this);
    } else {
        // The return value is of no use here: a click closes the box through close(), which
        // rejects the dialog whichever button it was.
        QDialog::exec();
    }
    if (m()->clicked)
        return standardButton(m()->clicked);
    return m()->closable ? m()->escapeResult : NoButton;
}

void KorvanMessageBox::onThemeChanged()
{
    KorvanStandardDialog::onThemeChanged();
    readLookValues();
    styleLabels();
    m()->assistLabel->setVisible(!m()->assistText.isEmpty());
}

void KorvanMessageBox::clickedSlot(QAbstractButton *button)
{
    m()->clicked = button;
    close();
}

KVNStandardButton KorvanMessageBox::showMessageBox(Type type, const QString &title, const QString &text,
                                                   QWidget *parent, KVNStandardButtons buttons,
                                                   KVNStandardButton defaultButton, const QString &assistText)
{
    auto *box = new KorvanMessageBox(title, text, type, parent, buttons, defaultButton, assistText);
    const int result = box->exec();
    // The destructor removes the filter again; Qt ignores the removal of a filter that is not
    // installed.
    qApp->removeEventFilter(box);
    delete box;
    return KVNStandardButton(result);
}

// This and the next four calls differ just in the type, and so in the icon; each blocks until the
// box is done and returns its result.
KVNStandardButton KorvanMessageBox::information(QWidget *parent, const QString &title, const QString &text,
                                                KVNStandardButtons buttons, KVNStandardButton defaultButton,
                                                const QString &assistText)
{
    return showMessageBox(Information, title, text, parent, buttons, defaultButton, assistText);
}

KVNStandardButton KorvanMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                             KVNStandardButtons buttons, KVNStandardButton defaultButton,
                                             const QString &assistText)
{
    return showMessageBox(Question, title, text, parent, buttons, defaultButton, assistText);
}

KVNStandardButton KorvanMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                                            KVNStandardButtons buttons, KVNStandardButton defaultButton,
                                            const QString &assistText)
{
    return showMessageBox(Warning, title, text, parent, buttons, defaultButton, assistText);
}

KVNStandardButton KorvanMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                                             KVNStandardButtons buttons, KVNStandardButton defaultButton,
                                             const QString &assistText)
{
    return showMessageBox(Critical, title, text, parent, buttons, defaultButton, assistText);
}

KVNStandardButton KorvanMessageBox::confirmations(QWidget *parent, const QString &title, const QString &text,
                                                  KVNStandardButtons buttons, KVNStandardButton defaultButton,
                                                  const QString &assistText)
{
    return showMessageBox(Confirmation, title, text, parent, buttons, defaultButton, assistText);
}

// Offers a single Ok, which the closing rule also makes the answer for Escape, so the result
// carries no information and is dropped.
void KorvanMessageBox::about(QWidget *parent, const QString &title, const QString &text, const QString &assistText)
{
    showMessageBox(NoIcon, title, text, parent, Ok, Ok, assistText);
}
