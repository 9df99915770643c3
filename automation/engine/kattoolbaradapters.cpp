/*
 * Lists and names the contents of tool bars, tab widgets and tab bars for the find adapters, and
 * clicks tool bar buttons by their text. Each children() adds to the list it is given, passes that
 * list down to nested finders and returns the list's total count, not the number it added. Tabs
 * appear as containers captioned with the tab text, and only the current tab's contents are
 * walked. A finder that the list refuses is deleted by the code that offered it.
 */
#include "kattoolbaradapters.h"
#include "katregistry.h"

#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <memory>

namespace {

bool isExactWidget(const QObject *object)
{
    // Compares the exact class name, as inherits() would be true of every widget.
    return qstrcmp(object->metaObject()->className(), QWidget::staticMetaObject.className()) == 0;
}

// The widget finder's children of the object, through a finder made for the walk only.
int widgetChildren(QObject *object, ILocator *list)
{
    // The walker is destroyed on return, while the finders it adds stay in the list. Without a
    // walker the count comes back unchanged.
    std::unique_ptr<IFindAdapter> walker(kat::newFindAdapter(KATQWidgetFindAdapter::staticMetaObject, object));
    return walker ? walker->children(list) : list->count();
}

template <class Container>
Container *newContainer(QObject *object, const QString &caption)
{
    // The cast relies on newFindAdapter building the class whose meta-object it is given. The
    // caller owns the result, which may be null.
    auto *container = static_cast<Container *>(kat::newFindAdapter(Container::staticMetaObject, object));
    if (container)
        container->setContainerCaption(caption);
    return container;
}

} // namespace

QString KATQToolBarFindAdapter::caption()
{
    QObject *bar = object();
    if (!bar)
        return QString();
    QString result;
    for (QObject *child : bar->children()) {
        // Bare QWidget containers add no text of their own, and their children are not looked into
        // here, unlike in children().
        if (!child->isWidgetType() || !static_cast<QWidget *>(child)->isVisible() || isExactWidget(child))
            continue;
        std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(child));
        if (!finder)
            continue;
        QString text = finder->caption();
        if (text.isEmpty())
            text = finder->name();
        if (!text.isEmpty())
            result += QLatin1Char('|') + text;
    }
    // Drops the leading separator: "|Open|Save" becomes "Open|Save", and an empty result stays
    // empty.
    return result.mid(1);
}

int KATQToolBarFindAdapter::children(ILocator *list)
{
    QObject *bar = object();
    if (!bar)
        return list->count();
    for (QObject *child : bar->children()) {
        if (child->inherits("QToolBarSeparator"))
            continue;
        // A QWidgetAction is no widget but still gets a finder; the visibility test below
        // therefore applies to widgets only.
        if (!child->isWidgetType() && !child->inherits("QWidgetAction"))
            continue;
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isVisible())
            continue;
        IFindAdapter *finder = kat::createFindAdapter(child);
        if (!finder)
            continue;
        // A plain container is walked but not listed.
        std::unique_ptr<IFindAdapter> unlisted;
        if (isExactWidget(child)) {
            // Ownership stays here, so the finder lives until its children have been walked and is
            // freed at the end of this pass. Those children appear in the list as if they sat
            // directly on the bar.
            unlisted.reset(finder);
        } else if (list->add(finder) < 0) {
            // A refused finder is freed and its children are skipped too.
            delete finder;
            continue;
        }
        finder->children(list);
    }
    return list->count();
}

QString KATQTabWidgetFindAdapter::name()
{
    auto *tabs = qobject_cast<QTabWidget *>(object());
    if (!tabs)
        return QString();
    QStringList texts;
    // Disabled tabs are named here as well, although children() leaves them out.
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts.join(QLatin1Char('|'));
}

int KATQTabWidgetFindAdapter::children(ILocator *list)
{
    auto *tabs = qobject_cast<QTabWidget *>(object());
    if (!tabs || !tabs->currentWidget())
        return list->count();
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabEnabled(i))
            continue;
        // The finder stands for the page, which does not know its tab's text, so the caption is
        // passed in.
        auto *container = newContainer<KATQTabWidgetContainerFindAdapter>(tabs->widget(i), tabs->tabText(i));
        if (!container || list->add(container) < 0) {
            delete container;
            continue;
        }
        // With tabs A, B and C, where A is current and C disabled, the list receives A, the
        // contents of A, then B.
        if (tabs->widget(i) == tabs->currentWidget())
            container->children(list);
    }
    return list->count();
}

QString KATQTabBarFindAdapter::name()
{
    auto *bar = qobject_cast<QTabBar *>(object());
    if (!bar)
        return QString();
    QStringList texts;
    for (int i = 0; i < bar->count(); ++i)
        texts << bar->tabText(i);
    return texts.join(QLatin1Char('|'));
}

int KATQTabBarFindAdapter::children(ILocator *list)
{
    auto *bar = qobject_cast<QTabBar *>(object());
    // If the current tab has no widget on its left, or there is no current tab, nothing is listed,
    // not even the other tabs.
    QWidget *current = bar ? bar->tabButton(bar->currentIndex(), QTabBar::LeftSide) : nullptr;
    if (!current)
        return list->count();
    for (int i = 0; i < bar->count(); ++i) {
        QWidget *left = bar->tabButton(i, QTabBar::LeftSide);
        // A tab without a widget on its left has nothing to stand for.
        if (!bar->isTabEnabled(i) || !left)
            continue;
        auto *container = newContainer<KATQTabBarContainerFindAdapter>(left, bar->tabText(i));
        if (!container || list->add(container) < 0) {
            delete container;
            continue;
        }
        if (left == current)
            container->children(list);
    }
    return list->count();
}

int KATQTabWidgetContainerFindAdapter::children(ILocator *list)
{
    return widgetChildren(object(), list);
}

int KATQTabBarContainerFindAdapter::children(ILocator *list)
{
    return widgetChildren(object(), list);
}

void KATQToolBarAdapter::select(QString strANameArr)
{
    QObject *bar = object();
    if (bar) {
        for (QObject *child : bar->children()) {
            auto *button = qobject_cast<QToolButton *>(child);
            // A partial, case-sensitive match; the first fitting button in child order wins.
            if (button && button->text().contains(strANameArr)) {
                button->click();
                // Returns straight after the click, as the click may run code that changes the
                // bar's children. A missing bar and a name without a match both end in the
                // exception below.
                return;
            }
        }
    }
    throwAdapterException(QStringLiteral("Can not find this control"));
}
