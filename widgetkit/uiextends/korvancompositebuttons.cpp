/*
 * Assembles composite controls by laying out child widgets inside a button, a combo box or a line
 * edit. Each constructor that has children creates them first, because the setters and event
 * handlers reach them through d without a null check. Object names and properties are set before
 * the sheet is applied, since selectors are matched at that moment. A theme change fetches the
 * sheet again and leaves the children in place, and a press on the multifunction button takes the
 * same route after changing a property.
 */
#include "korvancompositebuttons.h"

#include "themeengine/kvnthemeengine.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTreeView>

namespace {
const QSize kVArrowsSize(120, 26);
const QSize kMultifunctionSize(80, 26);
const QSize kSplitSize(80, 26);
// The split button's list part right of its command button.
const int kSplitArrowWidth = 20;
const QSize kLineEditButtonSize(18, 17);
} // namespace

// Holds pointers only. The children have the button as QObject parent, which deletes them, so
// destroying this object must not.
class KorvanVArrowsButtonPrivate {
public:
    QPushButton *rightButton = nullptr;
    QLabel *markLabel = nullptr;
    QLabel *textLabel = nullptr;
};

KorvanVArrowsButton::KorvanVArrowsButton(const QString &text, QWidget *parent)
    : KorvanPushButton(QString(), parent, false)
    , d(new KorvanVArrowsButtonPrivate)
{
    d->textLabel = new QLabel(this);
    d->rightButton = new QPushButton(this);
    d->rightButton->setFixedWidth(20);
    // Measured from the button's own fixed height: a parentless widget is 480 high until shown.
    d->rightButton->setFixedHeight(kVArrowsSize.height() - 4);
    d->rightButton->setObjectName(QStringLiteral("rightButton"));
    d->markLabel = new QLabel(this);
    d->markLabel->setFixedWidth(16);
    d->markLabel->setFixedHeight(kVArrowsSize.height() - 4);
    d->markLabel->setObjectName(QStringLiteral("leftMarkLabel"));
    d->textLabel->setObjectName(QStringLiteral("pTextLabel"));
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare width and pushes the rest to the right. In the 120 pixel button
    // the right button covers x 100 to 119, the 7 pixel gap starts at 93, and the text ends there
    // with the 16 pixel mark directly before it.
    layout->addStretch();
    layout->addWidget(d->markLabel);
    layout->addWidget(d->textLabel);
    layout->addSpacing(7);
    layout->addWidget(d->rightButton);
    layout->setSpacing(0);
    setLayout(layout);
    setText(text);
    setFixedSize(kVArrowsSize);
    setStyleSheet(getQssString(this));
}

KorvanVArrowsButton::~KorvanVArrowsButton() = default;
// Writes to the label only. QAbstractButton::setText is hidden, not overridden, so a call through
// a QPushButton pointer sets the button's own text and leaves the label as it was.
void KorvanVArrowsButton::setText(const QString &text) { d->textLabel->setText(text); }
QString KorvanVArrowsButton::text() const { return d->textLabel->text(); }
QPushButton *KorvanVArrowsButton::rightButton() const { return d->rightButton; }
void KorvanVArrowsButton::onThemeChanged() { setStyleSheet(getQssString(this)); }

class KorvanMultifunctionButtonPrivate {
public:
    int type = 0;
    int distance = 8;
    QLabel *markLabel = nullptr;
    QLabel *textLabel = nullptr;
    QHBoxLayout *layout = nullptr;
};

KorvanMultifunctionButton::KorvanMultifunctionButton(ButtonType type, const QString &text, QWidget *parent)
    : KorvanPushButton(QString(), parent, false)
    , d(new KorvanMultifunctionButtonPrivate)
{
    d->type = type;
    d->markLabel = new QLabel(this);
    d->textLabel = new QLabel(this);
    d->layout = new QHBoxLayout;
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->layout->addStretch();
    // The side of the mark is settled here once; later calls change the labels' contents and
    // spacing but not their order.
    if (type == ProgressiveDisclosureLeft || type == DirectionalLeft) {
        d->layout->addWidget(d->markLabel);
        d->layout->addWidget(d->textLabel);
    } else {
        d->layout->addWidget(d->textLabel);
        d->layout->addWidget(d->markLabel);
    }
    d->layout->addStretch();
    d->layout->setSpacing(d->distance);
    setLayout(d->layout);
    setText(text);
    setStyleSheet(getQssString(this));
}

KorvanMultifunctionButton::~KorvanMultifunctionButton() = default;

void KorvanMultifunctionButton::setText(const QString &text)
{
    // The properties depend on the type alone, and that never changes after construction. A
    // repeated setText therefore stores the same values, and the sheet need not be applied again.
    switch (d->type) {
    case ProgressiveDisclosureRight:
        d->markLabel->setProperty("ProgressiveDisclosureButton", true);
        d->markLabel->setFixedWidth(8);
        break;
    case DirectionalRight:
        d->markLabel->setProperty("DirectionalButton", false);
        break;
    case ProgressiveDisclosureLeft:
        d->markLabel->setProperty("ProgressiveDisclosureButtonLeft", true);
        d->markLabel->setFixedWidth(8);
        break;
    default:
        d->markLabel->setProperty("DirectionalButtonLeft", true);
        break;
    }
    d->textLabel->setText(text);
    // Every call puts the size back to 80 x 26, so a caller wanting another size has to set it
    // after the text.
    setFixedSize(kMultifunctionSize);
}

QString KorvanMultifunctionButton::text() const { return d->textLabel->text(); }

void KorvanMultifunctionButton::setTextToMarkDistance(int pixels)
{
    d->distance = pixels;
    d->layout->setSpacing(pixels);
}

QLabel *KorvanMultifunctionButton::markLabel() const { return d->markLabel; }
QLabel *KorvanMultifunctionButton::textLabel() const { return d->textLabel; }
void KorvanMultifunctionButton::onThemeChanged() { setStyleSheet(getQssString(this)); }

void KorvanMultifunctionButton::setPressed(bool pressed)
{
    // Neither label has this property before the first press, so a selector for the value false
    // starts to match only after the first release.
    d->markLabel->setProperty("IsPressed", pressed);
    d->textLabel->setProperty("IsPressed", pressed);
    // Re-applying the sheet makes the labels' selectors see the new state.
    setStyleSheet(getQssString(this));
}

void KorvanMultifunctionButton::mousePressEvent(QMouseEvent *event)
{
    // Presses over the labels arrive here too, because a plain-text QLabel ignores mouse events
    // and Qt passes them on to the parent. The labels are restyled before the base class emits
    // pressed().
    setPressed(true);
    KorvanPushButton::mousePressEvent(event);
}

void KorvanMultifunctionButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Must come before the base call, which emits clicked(): a slot that opens a modal dialog
    // would otherwise keep the labels in their pressed look until the dialog closes.
    setPressed(false);
    KorvanPushButton::mouseReleaseEvent(event);
}

class KorvanCustomComboBoxPrivate {
public:
    int extraWidth = 0;
};

KorvanCustomComboBox::KorvanCustomComboBox(QWidget *parent)
    : KVNCustomComboBoxEx(parent)
    , d(new KorvanCustomComboBoxPrivate)
{
}

KorvanCustomComboBox::~KorvanCustomComboBox() = default;
void KorvanCustomComboBox::setItemLongDistance(int pixels) { d->extraWidth = pixels; }

// Takes the widest of the combo's hint, a tree view's hint and the current width, then adds the
// extra. With hints of 70 and 150, a width of 80 and an extra of 20, the popup gets a minimum of
// 150 + 20 = 170. The sum starts afresh each time, so repeated calls do not widen it further.
void KorvanCustomComboBox::resizeContent()
{
    int width = sizeHint().width();
    if (auto *tree = qobject_cast<QTreeView *>(view()))
        width = qMax(width, tree->sizeHint().width());
    width = qMax(width, this->width());
    // The view sits in the combo box's own popup window, so window() yields the popup and not the
    // dialog around the combo box.
    if (QWidget *popup = view() ? view()->window() : nullptr) {
        popup->setMinimumWidth(width + d->extraWidth);
        popup->setMaximumWidth(1000);
    }
}

class KorvanSplitButtonPrivate {
public:
    KorvanCommandButton *command = nullptr;
};

KorvanSplitButton::KorvanSplitButton(QWidget *parent)
    : KorvanCustomComboBox(parent)
    , d(new KorvanSplitButtonPrivate)
{
    // The command button covers the left part of the combo box and takes the clicks there. It is
    // 80 - 20 = 60 wide and 26 - 2 = 24 high, which with the margins leaves a one pixel frame at
    // the left, top and bottom.
    d->command = new KorvanCommandButton(this);
    d->command->setFixedSize(kSplitSize.width() - kSplitArrowWidth, kSplitSize.height() - 2);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(1, 1, 0, 1);
    layout->setSpacing(0);
    layout->addWidget(d->command);
    layout->addStretch();
    setLayout(layout);
    setFixedSize(kSplitSize);
    setHasBorder(true);
    setItemLongDistance(20);
    setStyleSheet(getQssString(this));
    connect(this, &QComboBox::currentTextChanged, this, &KorvanSplitButton::changeText);
}

KorvanSplitButton::~KorvanSplitButton() = default;
KorvanCommandButton *KorvanSplitButton::korvanCommandButton() const { return d->command; }
// Also runs when the first item is added to an empty box, since Qt makes that item current; the
// command button thus gets its first text without a separate call.
void KorvanSplitButton::changeText() { d->command->setText(currentText()); }

void KorvanSplitButton::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    // Disabling the child explicitly makes Qt remember it as disabled in its own right. Enabling
    // the split button through a QWidget pointer would then leave the command button disabled, so
    // a disable made here has to be undone here.
    d->command->setEnabled(enabled);
}

void KorvanSplitButton::onThemeChanged() { setStyleSheet(getQssString(this)); }

void KorvanSplitButton::paintEvent(QPaintEvent *event)
{
    // The base paints first so that the separator lies on top of it.
    KorvanCustomComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#BBCBDF")));
    // First pixel right of the command button: it starts at x 1 and is 60 wide, so the line stands
    // at 61. Taken from the button's width, the line follows a resize, while its ends at 6 and 20
    // stay fixed.
    const int x = d->command->width() + 1;
    painter.drawLine(x, 6, x, 20);
}

void KorvanSplitButton::resizeEvent(QResizeEvent *event)
{
    d->command->setFixedSize(event->size().width() - kSplitArrowWidth, event->size().height() - 2);
    KorvanCustomComboBox::resizeEvent(event);
}

class KorvanHasButtonLineEditPrivate {
public:
    int distance = 4;
    QPushButton *button = nullptr;
    QHBoxLayout *layout = nullptr;
};

KorvanHasButtonLineEdit::KorvanHasButtonLineEdit(const QString &text, QWidget *parent)
    : KorvanLineEdit(parent)
    , d(new KorvanHasButtonLineEditPrivate)
{
    d->button = new QPushButton(QString(), this);
    // A child without a cursor of its own would inherit the line edit's text cursor.
    d->button->setCursor(Qt::ArrowCursor);
    d->button->setObjectName(QStringLiteral("BrowserButton"));
    d->button->setStyleSheet(getQssString(this));
    d->button->setFixedSize(kLineEditButtonSize);
    d->layout = new QHBoxLayout;
    d->layout->setContentsMargins(0, 0, 0, 0);
    // The distance alone parts the button from the border.
    d->layout->setSpacing(0);
    d->layout->addStretch();
    d->layout->addWidget(d->button);
    d->layout->addSpacing(d->distance);
    setLayout(d->layout);
    // Typed text never runs under the button.
    setTextMargins(0, 0, d->distance + kLineEditButtonSize.width(), 0);
    setText(text);
    setStyleSheet(getQssString(this));
}

KorvanHasButtonLineEdit::~KorvanHasButtonLineEdit() = default;
QPushButton *KorvanHasButtonLineEdit::pushButtonInLineEdit() const { return d->button; }

void KorvanHasButtonLineEdit::setRightBorderToButtonDistance(int distance)
{
    d->distance = distance + 1;
    browserButtonLayout();
}

void KorvanHasButtonLineEdit::browserButtonLayout()
{
    // Drop the trailing spacer items, then put the button and the new distance at the end.
    for (int i = d->layout->count() - 1; i >= 0; --i) {
        QLayoutItem *item = d->layout->itemAt(i);
        if (item->widget() == d->button) {
            d->layout->takeAt(i);
            // Deletes the layout's wrapper only; the button itself is still a child of the line
            // edit and is added again below.
            delete item;
        } else if (item->spacerItem() && i > 0) {
            delete d->layout->takeAt(i);
        }
    }
    d->layout->addWidget(d->button);
    d->layout->addSpacing(d->distance);
    setTextMargins(0, 0, kLineEditButtonSize.width() + d->distance, 0);
}

void KorvanHasButtonLineEdit::onThemeChanged() { setStyleSheet(getQssString(this)); }

KorvanSearchBox::KorvanSearchBox(QWidget *parent)
    : KorvanHasButtonLineEdit(QString(), parent)
{
    // The new object name has to be in place before the sheet is applied again, or the selectors
    // for it would not be matched. The base constructor applied its sheet while the button still
    // had the old name.
    pushButtonInLineEdit()->setObjectName(QStringLiteral("searchBox"));
    setStyleSheet(getQssString(this));
}

KorvanSearchBox::~KorvanSearchBox() = default;
void KorvanSearchBox::onThemeChanged() { setStyleSheet(getQssString(this)); }
