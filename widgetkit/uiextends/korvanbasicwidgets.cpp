/*
 * Puts the theme engine's style sheets and proxy styles on Qt's stock controls. A control that
 * uses a sheet fetches it through applySheet, which also registers it with the engine, so a theme
 * change arrives in onThemeChanged and the same call fetches the new sheet. State that sheets can
 * select on is kept in dynamic properties; a setter writes the property first and sets the sheet
 * afterwards, because Qt does not re-evaluate property selectors by itself. Proxy styles go
 * through applyStyle, and on a theme change the engine replaces them, not onThemeChanged.
 */
#include "korvanbasicwidgets.h"

#include "styles/korvanspinboxstyle.h"
#include "themeengine/kvnthemeengine.h"
#include "kvncommon/kvncommonfuncs.h"

#include <QListView>
#include <QMouseEvent>

namespace {

// Also serves as a refresh: setting the same text again makes Qt match the selectors anew. When
// called from a constructor, the object's dynamic type is still the class being built, so a
// subclass's own name is not yet visible to the lookup.
void applySheet(QWidget *widget)
{
    widget->setStyleSheet(getQssString(widget));
}

// Installs the kit's proxy style of the type, when a factory gives one.
void applyStyle(QWidget *widget, StyleType type)
{
    // Null means that no factory is registered, and the widget then keeps the style it has.
    // setStyle takes no ownership; the engine tracks the styles it hands out and releases them.
    if (QStyle *style = getStyle(type, widget))
        widget->setStyle(style);
}

// The first left press since focus came selects everything; the caller keeps the flag.
void selectOnFirstPress(QLineEdit *edit, QMouseEvent *event, bool &clicked)
{
    // Callers run Qt's press handler first, since it places the cursor and would drop a selection
    // made earlier. The first press selects all, a second one places the cursor as usual, and
    // focusOutEvent clears the flag for the next round.
    if (event->button() == Qt::LeftButton && !clicked) {
        edit->selectAll();
        clicked = true;
    }
}

} // namespace

KorvanCheckBox::KorvanCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    applySheet(this);
    setProperty("IsEnabled", true);
    setProperty("checkState", QStringLiteral("Unchecked"));
    connect(this, &QCheckBox::stateChanged, this, &KorvanCheckBox::onStateChanged);
}

KorvanCheckBox::~KorvanCheckBox() = default;

void KorvanCheckBox::onThemeChanged() { applySheet(this); }

void KorvanCheckBox::onStateChanged(int state)
{
    // Indexed by Qt::CheckState, where 0 is unchecked, 1 partial and 2 checked, so state 2 stores
    // "Checked". A value outside the range leaves the old text in place.
    static const char *const names[] = {"Unchecked", "PartiallyChecked", "Checked"};
    if (state >= 0 && state <= 2)
        setProperty("checkState", QString::fromLatin1(names[state]));
    applySheet(this);
}

void KorvanCheckBox::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    // Holds the value passed in, not isEnabled(): under a disabled parent the box stays disabled
    // while this property is true.
    setProperty("IsEnabled", enabled);
    applySheet(this);
}

void KorvanCheckBox::setDisabled(bool disabled)
{
    QWidget::setDisabled(disabled);
    // QWidget::setDisabled calls QWidget's own setEnabled, not the one above, so the property has
    // to be written here as well, with the sense turned round.
    setProperty("IsEnabled", !disabled);
    applySheet(this);
}

KorvanListWidget::KorvanListWidget(QWidget *parent)
    : QListWidget(parent)
{
    applySheet(this);
    applyStyle(this, ScrollStyle);
}

KorvanListWidget::~KorvanListWidget() = default;
void KorvanListWidget::onThemeChanged() { applySheet(this); }

KorvanComboBox::KorvanComboBox(QWidget *parent, bool isInsertTableView)
    : QComboBox(parent)
{
    applyStyle(this, ScrollStyle);
    if (isInsertTableView) {
        setProperty("isInsertTableView", true);
        setEditable(false);
    }
    applySheet(this);
    // The combo box takes ownership of the view and places it in its popup, which is the window
    // that resizeContent reaches.
    setView(new QListView(this));
}

KorvanComboBox::~KorvanComboBox() = default;
void KorvanComboBox::onThemeChanged() { applySheet(this); }

void KorvanComboBox::setLineEdit(QLineEdit *edit)
{
    setProperty("isCustomLineEdit", true);
    applySheet(this);
    QComboBox::setLineEdit(edit);
}

void KorvanComboBox::resizeContent()
{
    if (QWidget *popup = view() ? view()->window() : nullptr) {
        // The popup is kept a little wider than the combo box would like to be: a size hint of 150
        // gives a minimum of 160, and the popup may grow up to 1000.
        popup->setMinimumWidth(sizeHint().width() + 10);
        popup->setMaximumWidth(1000);
    }
}

void KorvanComboBox::showPopup()
{
    // Done at each opening and before Qt shows the popup, so that the width follows the size hint
    // of that moment.
    resizeContent();
    QComboBox::showPopup();
}

KorvanGroupBox::KorvanGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    applySheet(this);
}

KorvanGroupBox::~KorvanGroupBox() = default;
void KorvanGroupBox::onThemeChanged() { applySheet(this); }

KorvanLineEdit::KorvanLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    applySheet(this);
}

KorvanLineEdit::~KorvanLineEdit() = default;
void KorvanLineEdit::onThemeChanged() { applySheet(this); }

bool KorvanLineEdit::isError() const { return property("iserror").toBool(); }

void KorvanLineEdit::setIsError(bool error)
{
    setProperty("iserror", error);
    applySheet(this);
}

void KorvanLineEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    selectOnFirstPress(this, event, m_clicked);
}

void KorvanLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_clicked = false;
}

// Unlike KorvanLineEdit it asks for no sheet and does not register itself; it adds only the
// select-on-first-press behaviour for the spin box.
KVNSpinBoxLineEdit::KVNSpinBoxLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

KVNSpinBoxLineEdit::~KVNSpinBoxLineEdit() = default;

void KVNSpinBoxLineEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    selectOnFirstPress(this, event, m_clicked);
}

void KVNSpinBoxLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_clicked = false;
}

KorvanLocallyPromptLabel::KorvanLocallyPromptLabel(LocallyPromptLabelType kind, QWidget *parent)
    : QLabel(parent)
{
    // Set before the first sheet so that its selectors can match at once. Any kind other than
    // WarningPromptLabel counts as an error.
    setProperty(kind == WarningPromptLabel ? "warningLabel" : "errorLabel", true);
    applySheet(this);
}

KorvanLocallyPromptLabel::~KorvanLocallyPromptLabel() = default;
void KorvanLocallyPromptLabel::onThemeChanged() { applySheet(this); }

KorvanDialogButtonBox::KorvanDialogButtonBox(StandardButtons buttons, QWidget *parent)
    : QDialogButtonBox(buttons, parent)
{
    setOrientation(Qt::Horizontal);
    applySheet(this);
}

KorvanDialogButtonBox::~KorvanDialogButtonBox() = default;
void KorvanDialogButtonBox::onThemeChanged() { applySheet(this); }

KorvanToolBar::KorvanToolBar(QWidget *parent)
    : QToolBar(parent)
{
    applySheet(this);
    setIconSize(QSize(16, 16));
}

KorvanToolBar::~KorvanToolBar() = default;
void KorvanToolBar::onThemeChanged() { applySheet(this); }

KorvanSpinBox::KorvanSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    applyStyle(this, SpinBoxStyle);
    setLineEdit(new KVNSpinBoxLineEdit(this));
}

KorvanSpinBox::~KorvanSpinBox() = default;

void KorvanSpinBox::setIsError(bool error)
{
    // The error flag lives in the style, not in a property. With another style in place the cast
    // gives null: this call changes nothing and isError() answers false. update() is needed
    // because changing the style object does not repaint the widget.
    if (auto *own = qobject_cast<KorvanSpinBoxStyle *>(style())) {
        own->setIsError(error);
        update();
    }
}

bool KorvanSpinBox::isError() const
{
    auto *own = qobject_cast<KorvanSpinBoxStyle *>(style());
    return own && own->isError();
}

KorvanPushButton::KorvanPushButton(const QString &text, QWidget *parent, bool isOtherCommandButton)
    : QPushButton(text, parent)
{
    setMinimumWidth(80);
    setProperty("isOtherCommandButton", isOtherCommandButton);
    applySheet(this);
}

KorvanPushButton::~KorvanPushButton() = default;
void KorvanPushButton::onThemeChanged() { applySheet(this); }

void KorvanPushButton::enterEvent(QEvent *event)
{
    // A widget without a cursor of its own shows its parent's, so the arrow is set here
    // explicitly.
    setCursor(Qt::ArrowCursor);
    QPushButton::enterEvent(event);
}

KorvanCommandButton::KorvanCommandButton(QWidget *parent)
    : QPushButton(parent)
{
    applySheet(this);
}

KorvanCommandButton::~KorvanCommandButton() = default;
void KorvanCommandButton::onThemeChanged() { applySheet(this); }

KWBPlainTextEdit::KWBPlainTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    applySheet(this);
}

KWBPlainTextEdit::~KWBPlainTextEdit() = default;
void KWBPlainTextEdit::onThemeChanged() { applySheet(this); }

KWBRadioButton::KWBRadioButton(QWidget *parent)
    : QRadioButton(parent)
{
    applySheet(this);
}

KWBRadioButton::KWBRadioButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent)
{
    applySheet(this);
}

KWBRadioButton::~KWBRadioButton() = default;
void KWBRadioButton::onThemeChanged() { applySheet(this); }

KorvanDateTimeEditEx::KorvanDateTimeEditEx(const QDateTime &dateTime, QWidget *parent)
    : KVNDateTimeEditEx(dateTime, parent)
{
}

KorvanDateTimeEditEx::~KorvanDateTimeEditEx() = default;

// Ignores its argument and names one fixed file of the default theme, whatever theme is current.
// KorvanCalendarEdit overrides this and asks the engine by class instead.
QString KorvanDateTimeEditEx::qssFilePath(const QString &)
{
    return exePath() + QStringLiteral("res/Theme_Default/KorvanDateTimeEditEx.qss");
}

KorvanCalendarEdit::KorvanCalendarEdit(QWidget *parent, bool popupOffset)
    : KorvanDateTimeEditEx(QDateTime::currentDateTime(), parent)
{
    if (popupOffset)
        setPopupOffset(QPoint(-2, 2));
    setCalendarPopup(true);
    // The value starts as the current date and time, but only the date part is shown.
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

KorvanCalendarEdit::~KorvanCalendarEdit() = default;

QString KorvanCalendarEdit::qssFilePath(const QString &)
{
    return getQssFileName(this);
}
