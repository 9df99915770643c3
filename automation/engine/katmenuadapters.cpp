#include "katmenuadapters.h"
#include "katinput.h"
#include "katregistry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidgetAction>

#include <memory>

namespace {

// Appends the object's find adapter; the adapter when the list took it.
IFindAdapter *addFound(ILocator *list, QObject *object)
{
    IFindAdapter *adapter = kat::createFindAdapter(object);
    if (adapter && list->add(adapter) < 0) {
        delete adapter;
        return nullptr;
    }
    return adapter;
}

void addPopupItem(ILocator *list, QAction *action, bool byName)
{
    IFindAdapter *item = byName ? kat::createFindAdapterByName(action, QStringLiteral("KATQPopupMenuItemFindAdapter"))
                                : kat::newFindAdapter(KATQPopupMenuItemFindAdapter::staticMetaObject, action);
    if (item && list->add(item) < 0)
        delete item;
}

bool popupOpen()
{
    return !kat::openPopups().isEmpty();
}

QWidget *currentPopup()
{
    const QList<QWidget *> popups = kat::openPopups();
    return popups.isEmpty() ? nullptr : popups.last();
}

} // namespace

int KATQMenuBarFindAdapter::children(ILocator *list)
{
    QObject *bar = object();
    if (!bar)
        return list->count();
    for (QObject *child : bar->children()) {
        if (child->isWidgetType()) {
            IFindAdapter *added = addFound(list, child);
            if ((added && added->className() == QLatin1String("QMenuBar")) || child->inherits("QMenuBar")) {
                std::unique_ptr<IFindAdapter> inner(kat::createFindAdapter(child));
                if (inner)
                    inner->children(list);
            }
        } else if (qobject_cast<QAction *>(child)) {
            addFound(list, child);
        }
    }
    return list->count();
}

int KATQMenuFindAdapter::children(ILocator *list)
{
    auto *menu = qobject_cast<QMenu *>(object());
    if (!menu)
        return list->count();
    const QList<QAction *> actions = menu->actions();
    if (!popupOpen()) {
        for (QAction *action : actions)
            if (action->isVisible())
                addFound(list, action);
        return list->count();
    }
    for (QAction *action : actions)
        if (action->isVisible())
            addPopupItem(list, action, true);
    for (QObject *child : menu->children()) {
        if (!child->isWidgetType() || !static_cast<QWidget *>(child)->testAttribute(Qt::WA_WState_Visible))
            continue;
        if (IFindAdapter *added = addFound(list, child))
            added->children(list);
    }
    return list->count();
}

bool KATQActionFindAdapter::isVisible()
{
    auto *action = qobject_cast<QAction *>(object());
    return action && action->isVisible();
}

bool KATQActionFindAdapter::isEnabled()
{
    auto *action = qobject_cast<QAction *>(object());
    return action && action->isEnabled();
}

int KATQActionFindAdapter::children(ILocator *list)
{
    auto *action = qobject_cast<QAction *>(object());
    if (!action || !action->menu())
        return list->count();
    for (QAction *inner : action->menu()->actions())
        if (inner->isVisible())
            addFound(list, inner);
    return list->count();
}

int KATQWidgetActionFindAdapter::children(ILocator *list)
{
    auto *action = qobject_cast<QWidgetAction *>(object());
    QWidget *widget = action ? action->defaultWidget() : nullptr;
    if (!widget)
        return list->count();
    std::unique_ptr<IFindAdapter> inner(kat::createFindAdapter(widget));
    if (inner)
        inner->children(list);
    return list->count();
}

int KATQPopupMenuItemFindAdapter::children(ILocator *list)
{
    auto *action = qobject_cast<QAction *>(object());
    if (!action || !action->menu())
        return list->count();
    for (QAction *inner : action->menu()->actions())
        addPopupItem(list, inner, false);
    return list->count();
}

int KATQPopupMenuFindAdapter::children(ILocator *list)
{
    auto *menu = qobject_cast<QWidget *>(object());
    if (!menu || !popupOpen())
        return list->count();
    for (QAction *action : menu->actions())
        addPopupItem(list, action, true);
    return list->count();
}

// ---- commands

namespace {

// Triggers the action when no open pop-up shows it (hiding the pop-up that is open); else the
// centre of its item in the current pop-up, in screen coordinates.
bool triggeredOutsidePopup(QAction *action, QMenu *&popup, QPoint &centre)
{
    QWidget *current = currentPopup();
    if (!current) {
        action->activate(QAction::Trigger);
        return true;
    }
    popup = qobject_cast<QMenu *>(current);
    if (!current->actions().contains(action) || !popup) {
        action->activate(QAction::Trigger);
        current->hide();
        return true;
    }
    const QRect r = popup->actionGeometry(action);
    centre = popup->mapToGlobal(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2));
    return false;
}

} // namespace

void KATQActionAdapter::click(bool)
{
    auto *action = qobject_cast<QAction *>(object());
    if (!action)
        return;
    QMenu *popup = nullptr;
    QPoint centre;
    if (!triggeredOutsidePopup(action, popup, centre))
        kat::systemClick(popup, centre, QStringLiteral("l"));
}

void KATQActionAdapter::rightClick()
{
    auto *action = qobject_cast<QAction *>(object());
    if (!action)
        return;
    QMenu *popup = nullptr;
    QPoint centre;
    if (!triggeredOutsidePopup(action, popup, centre))
        kat::simulateMouseClick(popup, centre, QStringLiteral("r"));
}

bool KATQActionAdapter::checked()
{
    auto *action = qobject_cast<QAction *>(object());
    return action && action->isCheckable() && action->isChecked();
}

void KATQActionAdapter::close()
{
    if (QWidget *popup = currentPopup()) {
        kat::sendKeys(popup, QStringLiteral("esc"));
        return;
    }
    // The keys go to a window; an action held by anything else has nothing to send them to.
    QObject *parent = object() ? object()->parent() : nullptr;
    if (!parent || !parent->isWidgetType())
        throwAdapterException(QStringLiteral("This control dose not have this method"));
    kat::sendKeys(parent, QStringLiteral("esc"));
}

void KATQMenuAdapter::click(bool)
{
    auto *menu = qobject_cast<QMenu *>(object());
    if (menu && menu->menuAction())
        menu->menuAction()->activate(QAction::Trigger);
}

void KATQMenuAdapter::close()
{
    QWidget *popup = currentPopup();
    if (!popup)
        throwAdapterException(QStringLiteral("This method applies only to PopupMenu"));
    kat::sendKeys(popup, QStringLiteral("esc"));
}
