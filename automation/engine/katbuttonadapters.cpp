/*
 * Sends clicks as system mouse input and offers a menu tool button's arrow as a separate target.
 * The widget adapters cast the driven object, let clickableRect() refuse an empty area, map a
 * point to the screen and call kat::systemClick(); the flag passed to click() is ignored. On the
 * find side, a tool button reports a narrowed rectangle and lists its arrow as a child.
 */
#include "katbuttonadapters.h"
#include "katinput.h"
#include "katvirtual.h"

#include <QAbstractButton>
#include <QToolButton>

namespace {

// Null for an object of another class; the click() methods that use it then return without an
// error.
QAbstractButton *buttonOf(QObject *object)
{
    return qobject_cast<QAbstractButton *>(object);
}

// A widget that has no area of its own would take the click at the screen's origin, on whatever
// lies there; such a click is refused instead.
QRect clickableRect(QWidget *widget)
{
    const QRect r = widget->rect();
    if (r.isEmpty())
        IControl::notImplemented();
    return r;
}

} // namespace

void KATKorvanPushButtonAdapter::click(bool)
{
    if (QAbstractButton *button = buttonOf(object())) {
        const QRect r = clickableRect(button);
        // QRect::right() and bottom() are the last pixels inside, so an 80 by 24 button is clicked
        // at (39, 11).
        kat::systemClick(button, button->mapToGlobal(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2)),
                         QStringLiteral("l"));
    }
}

QPoint KATCImageCtrlButtonAdapter::clickPoint(const QRect &r)
{
    // For a 200 by 60 widget this gives (69, 19), where the plain centre would be (99, 29).
    return QPoint((r.left() + r.right() - 60) / 2, (r.top() + r.bottom() - 20) / 2);
}

void KATCImageCtrlButtonAdapter::click(bool)
{
    if (auto *widget = qobject_cast<QWidget *>(object()))
        kat::systemClick(widget, widget->mapToGlobal(clickPoint(clickableRect(widget))), QStringLiteral("l"));
}

void KATKYFLocalButtonAdapter::click(bool)
{
    // bottomRight() is still inside the widget: (79, 23) for 80 by 24.
    if (QAbstractButton *button = buttonOf(object()))
        kat::systemClick(button, button->mapToGlobal(clickableRect(button).bottomRight()), QStringLiteral("l"));
}

void KATKYFCloudButtonAdapter::click(bool)
{
    if (QAbstractButton *button = buttonOf(object()))
        kat::systemClick(button, button->mapToGlobal(clickableRect(button).bottomRight()), QStringLiteral("l"));
}

void KATKOLMRecentFileItemAdapter::click(bool)
{
    auto *widget = qobject_cast<QWidget *>(object());
    if (!widget)
        notImplemented();
    const QRect r = clickableRect(widget);
    kat::systemClick(widget, widget->mapToGlobal(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2)),
                     QStringLiteral("L"));
}

// ---- tool-button arrows

KATDropdownButtonAdapter::KATDropdownButtonAdapter(QObject *pControl) : IButton(pControl)
{
    // The driven object is deleted with this adapter, so it must be on the heap and have no other
    // owner.
    setOwnsObject(true);
}

void KATDropdownButtonAdapter::click(bool)
{
    if (auto *arrow = qobject_cast<KATDropdownButton *>(object()))
        arrow->clickArrow();
}

bool KATDropdownButtonAdapter::checked()
{
    throwAdapterException(QStringLiteral("This method is not supported by the current control"));
}

bool KATDropdownButtonAdapter::enabled()
{
    auto *arrow = qobject_cast<KATDropdownButton *>(object());
    return arrow && arrow->isEnabled();
}

namespace {

QToolButton *menuButton(QObject *object)
{
    // Null in the other popup modes, which have no separate arrow area to offer.
    auto *button = qobject_cast<QToolButton *>(object);
    return button && button->popupMode() == QToolButton::MenuButtonPopup ? button : nullptr;
}

} // namespace

QRect KATQToolButtonFindAdapter::rect()
{
    if (QToolButton *button = menuButton(object())) {
        QRect r = kat::controlRect(button);
        // A rectangle from x 100 to 159 is reported as 100 to 148; children() offers the arrow
        // separately.
        r.setRight(r.right() - 11);
        return r;
    }
    return KATQWidgetFindAdapter::rect();
}

int KATQToolButtonFindAdapter::children(ILocator *list)
{
    if (QToolButton *button = menuButton(object())) {
        auto *arrow = new KATDropdownButtonFindAdapter(new KATDropdownButton(button));
        // An adapter the list did not take is still owned here and must be deleted.
        if (!arrow->isVisible() || list->add(arrow) < 0)
            delete arrow;
    }
    // The list's total, including entries added before this call.
    return list->count();
}

KATDropdownButtonFindAdapter::KATDropdownButtonFindAdapter(QObject *pControl) : KATQtVirtualControlFindAdapter(pControl) {}

QString KATDropdownButtonFindAdapter::caption()
{
    auto *arrow = qobject_cast<KATQtVirtualControl *>(object());
    auto *button = arrow ? buttonOf(arrow->widget()) : nullptr;
    return button ? button->text() : QString();
}
