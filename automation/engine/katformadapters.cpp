#include "katformadapters.h"
#include "katinput.h"
#include "katregistry.h"
#include "katsupport.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <memory>

namespace {

IFindAdapter *addWithChildren(ILocator *list, IFindAdapter *adapter)
{
    if (!adapter)
        return nullptr;
    if (list->add(adapter) < 0) {
        delete adapter;
        return nullptr;
    }
    adapter->children(list);
    return adapter;
}

void addPart(ILocator *list, QObject *object)
{
    addWithChildren(list, kat::createFindAdapter(object));
}

bool hasChildWidget(QObject *parent, const char *className)
{
    for (QObject *child : parent->children())
        if (child->isWidgetType() && child->inherits(className))
            return true;
    return false;
}

bool isExactlyQWidget(const QObject *object)
{
    return qstrcmp(object->metaObject()->className(), QWidget::staticMetaObject.className()) == 0;
}

} // namespace

int KATQMainWindowFindAdapter::children(ILocator *list)
{
    auto *window = qobject_cast<QMainWindow *>(object());
    if (!window)
        return KATQWidgetFindAdapter::children(list);
    // menuBar() and statusBar() create what is missing, so their children are looked for first.
    if (hasChildWidget(window, "QMenuBar") && window->menuBar()->isVisible())
        addPart(list, window->menuBar());
    QWidget *central = window->centralWidget();
    if (central && central->isVisible())
        addPart(list, central);
    for (QObject *child : window->children()) {
        if (child->inherits("QToolBar")) {
            if (static_cast<QWidget *>(child)->isVisible())
                addWithChildren(list, kat::createFindAdapter(child));
            continue;
        }
        if (child->inherits("QDockWidget")) {
            auto *dock = static_cast<QDockWidget *>(child);
            if (dock->isVisible() && !dock->isFloating())
                addWithChildren(list, kat::newFindAdapter(KATQDockWidgetFindAdapter::staticMetaObject, dock));
            continue;
        }
        if (!child->isWidgetType() || child->inherits("QMenuBar") || child->inherits("QStatusBar") ||
            child == central)
            continue;
        auto *w = static_cast<QWidget *>(child);
        if (!w->isVisible())
            continue;
        IFindAdapter *adapter = kat::createFindAdapter(w);
        if (!adapter)
            continue;
        if (kat::isPlainContainer(w)) {
            adapter->children(list);
            delete adapter;
        } else {
            addWithChildren(list, adapter);
        }
    }
    if (hasChildWidget(window, "QStatusBar") && window->statusBar()->isVisible())
        addPart(list, window->statusBar());
    return list->count();
}

int KATQDockWidgetFindAdapter::children(ILocator *list)
{
    auto *dock = qobject_cast<QDockWidget *>(object());
    QWidget *content = dock ? dock->widget() : nullptr;
    if (!content)
        return list->count();
    IFindAdapter *adapter = kat::createFindAdapter(content);
    if (!adapter)
        return list->count();
    if (isExactlyQWidget(content)) {
        adapter->children(list);
        delete adapter;
    } else {
        addWithChildren(list, adapter);
    }
    return list->count();
}

void KATQDockWidgetAdapter::close()
{
    if (QWidget *w = widget())
        w->close();
}

void KATQDockWidgetAdapter::active()
{
    if (QWidget *w = widget())
        w->raise();
}

void KATQMdiSubWindowAdapter::close()
{
    if (QWidget *w = widget())
        w->close();
}

void KATQMdiSubWindowAdapter::active()
{
    if (QWidget *w = widget())
        w->raise();
}

void KATKWBFuncImageWidgetAdapter::close()
{
    QWidget *w = widget();
    if (!w)
        notImplemented();
    const QRect r = w->rect();
    const QPoint corner = w->mapToGlobal(QPoint(r.right(), r.top()));
    kat::systemClick(w, corner + QPoint(-20, 20), QStringLiteral("L"));
}

namespace kat {

int windowDistance(QObject *object)
{
    if (!object || !object->isWidgetType() || !static_cast<QWidget *>(object)->isWindow())
        return kNoMatch;
    return metaObjectDistance(object->metaObject(), &QWidget::staticMetaObject);
}

} // namespace kat
