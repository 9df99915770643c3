/*
 * Lists what a ribbon shows and clicks what was found there. The children methods walk from the
 * bar through its pages and groups to buttons, gallery items and backstage entries, adding a find
 * adapter to the locator's list for each part. The control adapters work on one such part: they
 * cast object() to the expected type, do nothing or give a neutral value when most casts fail, and
 * send clicks to a point in screen coordinates. The page control methods translate between
 * positions, which count shown pages, and the bar's own page indexes through the m_hidden flags,
 * so those flags must be current before a position is used.
 */
#include "katribbonadapters.h"

#include "katexceptions.h"
#include "katinput.h"
#include "katkitsupport.h"
#include "katproxyinterfaces.h"
#include "katregistry.h"

#include "ribbon/ribbon.h"

#include <QCursor>
#include <QLayout>
#include <QRadioButton>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// The height of a text-under-icon button's text half.
constexpr int kTextHalf = 35;

// A virtual control's find adapter, added when it reports itself visible.
void addRibbonPartWhenVisible(ILocator *list, IFindAdapter *adapter)
{
    // The adapter either goes into the list or is deleted here, so a caller must not touch it
    // after this call.
    if (adapter->isVisible())
        kat::addFindAdapter(list, adapter);
    else
        delete adapter;
}

void addRibbonDropdown(ILocator *list, QToolButton *button)
{
    // The virtual control is created for this one entry; whether the drop-down part is listed
    // depends on its own visibility, not on the button's.
    addRibbonPartWhenVisible(list, new KATDropdownButtonFindAdapter(new KATDropdownButton(button)));
}

// Cuts a fixed 35 pixels from the top for the text half or from the bottom for the icon half. A
// button 70 pixels high at y 100 gives rows 135 to 169 for the text and 100 to 134 for the icon.
QRect ribbonButtonHalf(QWidget *button, bool textHalf)
{
    const QRect r = kat::widgetScreenRect(button);
    // A null rectangle must be caught before the adjustment, which would turn it into one with a
    // height that looks meaningful.
    if (r.isNull())
        return KATQtVirtualControl::invalidRect();
    return textHalf ? r.adjusted(0, kTextHalf, 0, 0) : r.adjusted(0, 0, 0, -kTextHalf);
}

} // namespace

KATRVirtualGalleryItem::KATRVirtualGalleryItem(Qtitan::RibbonGallery *gallery, Qtitan::RibbonGalleryItem *item)
    : m_gallery(gallery), m_item(item)
{
}

// The gallery is tested first because m_item is a plain pointer that is not cleared when the
// gallery goes away, while m_gallery becomes null.
bool KATRVirtualGalleryItem::isEnabled() { return m_gallery && m_item->isEnabled(); }

bool KATRVirtualGalleryItem::isVisible() { return m_gallery && m_item->isVisible(); }

QString KATRVirtualGalleryItem::text()
{
    if (!m_gallery)
        return QString();
    // An item without a caption is known by its tool tip, so items drawn as pictures alone can
    // still be found by text.
    return m_item->caption().isEmpty() ? m_item->toolTip() : m_item->caption();
}

KATBackstageWidgetAction::KATBackstageWidgetAction(QWidgetAction *action) : m_action(action) {}

QString KATBackstageWidgetAction::text() { return m_action ? m_action->text() : QString(); }

QRect KATTextUnderIconTextButton::rect() { return ribbonButtonHalf(widget(), true); }

QString KATTextUnderIconTextButton::text()
{
    auto *button = qobject_cast<QToolButton *>(widget());
    return button ? button->text() : QString();
}

bool KATTextUnderIconTextButton::checked() const
{
    auto *button = qobject_cast<QToolButton *>(widget());
    // A button that cannot be checked counts as unchecked.
    return button && button->isCheckable() && button->isChecked();
}

// The centre of the rectangle that rect() gives for this half, worked out in the widget's own
// coordinates and then mapped to the screen. For a height of 70, top is 0 and bottom 69, so y is
// (0 + 69 + 35) / 2 = 52, the middle of rows 35 to 69.
QPoint KATTextUnderIconTextButton::clickPoint() const
{
    const QRect r = widget()->rect();
    return widget()->mapToGlobal(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom() + kTextHalf) / 2));
}

QRect KATTextUnderIconIconButton::rect() { return ribbonButtonHalf(widget(), false); }

// The same sum with the 35 pixels taken off: for a height of 70, y is (0 + 69 - 35) / 2 = 17, the
// middle of rows 0 to 34.
QPoint KATTextUnderIconIconButton::clickPoint() const
{
    const QRect r = widget()->rect();
    return widget()->mapToGlobal(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom() - kTextHalf) / 2));
}

// ---- the bar as a page control

namespace {

Qtitan::RibbonBar *ribbonBarOf(QObject *object) { return qobject_cast<Qtitan::RibbonBar *>(object); }

} // namespace

// Counts the shown pages and, as a side effect, rebuilds the flags that every position is mapped
// through. With three pages of which the second is hidden, the flags become false, true, false and
// the result is 2.
int KATQRibbonBarAdapter::pageCount()
{
    Qtitan::RibbonBar *bar = ribbonBarOf(object());
    if (!bar)
        throwAdapterException(QStringLiteral("Control not support this method"));
    // One flag per page, however many there are: a fixed table would count later pages as shown.
    const int pages = bar->getPageCount();
    m_hidden = QVector<bool>(pages, false);
    int shown = 0;
    for (int i = 0; i < pages; ++i) {
        if (bar->getPage(i)->isVisible())
            ++shown;
        else
            m_hidden[i] = true;
    }
    return shown;
}

void KATQRibbonBarAdapter::refreshFlags()
{
    // Commands that do not count the pages first still map through current flags.
    Qtitan::RibbonBar *bar = ribbonBarOf(object());
    // The flags start out empty, so the first command on a bar with pages counts them here. Later
    // a recount happens when the number of pages has changed, for example after removePage.
    if (bar && m_hidden.size() != bar->getPageCount())
        pageCount();
}

int KATQRibbonBarAdapter::pageIndexOf(int position) const
{
    if (position < 0)
        return -1;
    // Starting at -1 makes the first shown page position 0. The hidden test comes first in the
    // condition, so hidden pages do not advance the counter: with flags false, true, false,
    // position 1 passes index 0, skips index 1 and returns index 2.
    int seen = -1;
    for (int i = 0; i < m_hidden.size(); ++i)
        if (!m_hidden.at(i) && ++seen == position)
            return i;
    return -1;
}

QString KATQRibbonBarAdapter::pageText(int position)
{
    refreshFlags();
    Qtitan::RibbonBar *bar = ribbonBarOf(object());
    Qtitan::RibbonPage *page = bar ? bar->getPage(pageIndexOf(position)) : nullptr;
    // Visibility is asked again here because the flags may be older than the page's present state;
    // a missing or hidden page gives an empty text.
    return page && page->isVisible() ? page->title() : QString();
}

// The reverse of pageIndexOf: the bar's current index less the hidden pages before it. With the
// second of three pages hidden and index 2 current, one hidden page is passed and the result is 1.
// A bar that reports no current page as -1 gives -1 unchanged.
int KATQRibbonBarAdapter::currentPage()
{
    refreshFlags();
    Qtitan::RibbonBar *bar = ribbonBarOf(object());
    if (!bar)
        return -1;
    const int current = bar->currentIndexPage();
    int before = 0;
    for (int i = 0; i < current && i < m_hidden.size(); ++i)
        if (m_hidden.at(i))
            ++before;
    return current - before;
}

void KATQRibbonBarAdapter::setCurrentPage(int position)
{
    refreshFlags();
    Qtitan::RibbonBar *bar = ribbonBarOf(object());
    if (!bar)
        return;
    // An open backstage view is closed before the page is switched, so that the request ends with
    // the page showing and not the backstage.
    if (bar->isBackstageVisible())
        bar->getSystemButton()->backstage()->close();
    const int index = pageIndexOf(position);
    bar->setCurrentPage(index);
    // The page is fetched again by index and told that it is being activated, after the bar has
    // already made it current.
    if (Qtitan::RibbonPage *page = bar->getPage(index))
        page->activating(true);
}

void KATQRibbonBarAdapter::removePage(int position)
{
    refreshFlags();
    // The flags are left as they were; the bar's smaller page count makes the next refreshFlags
    // rebuild them.
    if (Qtitan::RibbonBar *bar = ribbonBarOf(object()))
        bar->removePage(pageIndexOf(position));
}

// ---- buttons

void KATRibbonGalleryItemAdapter::click(bool)
{
    auto *item = qobject_cast<KATRVirtualGalleryItem *>(object());
    // The item may be read only while its gallery exists, so this test has to come before
    // getIndex.
    if (!item || !item->gallery())
        return;
    Qtitan::RibbonGallery *gallery = item->gallery();
    const int index = item->item()->getIndex();
    // Scrolling comes before the rectangle is read, since bringing the item into view can move it;
    // a point taken earlier could hit another item or lie outside the gallery.
    gallery->ensureVisible(index);
    const QPoint point = gallery->mapToGlobal(gallery->getDrawItemRect(index).center());
    kat::nativeMouseClick(gallery, point, QStringLiteral("l"));
}

bool KATRibbonGalleryItemAdapter::checked()
{
    auto *item = qobject_cast<KATRVirtualGalleryItem *>(object());
    // Checked is a property of the gallery, which keeps one checked index, so the item's own index
    // is compared with it.
    return item && item->gallery() && item->item()->getIndex() == item->gallery()->checkedIndex();
}

void KATTextUnderIconButtonAdapter::click(bool)
{
    // The cast also accepts the icon half, which derives from the text half, and clickPoint is
    // virtual, so this one method clicks whichever half the adapter was given.
    if (auto *half = qobject_cast<KATTextUnderIconTextButton *>(object()))
        kat::simulateMouseClick(half->widget(), half->clickPoint(), QStringLiteral("l"));
}

bool KATTextUnderIconButtonAdapter::checked()
{
    auto *half = qobject_cast<KATTextUnderIconTextButton *>(object());
    return half && half->checked();
}

void KATTextUnderIconTextButtonAdapter::click(bool)
{
    if (auto *half = qobject_cast<KATTextUnderIconTextButton *>(object()))
        kat::simulateMouseClick(half->widget(), half->clickPoint(), QStringLiteral("l"));
}

bool KATTextUnderIconTextButtonAdapter::checked()
{
    auto *half = qobject_cast<KATTextUnderIconTextButton *>(object());
    return half && half->checked();
}

void KATBackstageWidgetActionAdapter::click(bool)
{
    auto *entry = qobject_cast<KATBackstageWidgetAction *>(object());
    QWidgetAction *action = entry ? entry->action() : nullptr;
    // The entry has no widget to click, so the view that lays it out is needed; it is taken from
    // the action's parent. An action with another parent, or one already destroyed, is not
    // clicked.
    auto *view = action ? qobject_cast<Qtitan::RibbonBackstageView *>(action->parent()) : nullptr;
    if (!view)
        return;
    // The action's geometry is relative to the view, hence the mapping through the view and not
    // through a widget of the entry.
    kat::simulateMouseClick(view, view->mapToGlobal(view->actionGeometry(action).center()), QStringLiteral("l"));
}

void KATRibbonBackstageButtonAdapter::click(bool)
{
    auto *button = qobject_cast<QWidget *>(object());
    if (!button)
        return;
    const QPoint centre = kat::widgetScreenRect(button).center();
    // The cursor is put on the button before the click is simulated, so the pointer is already
    // over it when the press arrives.
    kat::moveCursorTo(button, centre);
    kat::simulateMouseClick(button, centre, QStringLiteral("l"));
}

void KATRibbonBackstageButtonAdapter::dbClick()
{
    auto *button = qobject_cast<QWidget *>(object());
    if (!button)
        return;
    // The centre is taken once, so both clicks go to the same point even if the first one makes
    // the button move or hide.
    const QPoint centre = kat::widgetScreenRect(button).center();
    kat::moveCursorTo(button, centre);
    kat::simulateMouseClick(button, centre, QStringLiteral("l"));
    kat::simulateMouseClick(button, centre, QStringLiteral("l"));
}

// The cast to the click interface is done once here, and an object without it is refused with a
// message naming its class. That refusal is what lets click() use m_click without a test.
KATKWBImageRollItemAdapter::KATKWBImageRollItemAdapter(QObject *pControl)
    : KATVirtualButtonAdapter(pControl), m_click(qobject_cast<IKWBImageRollItemClick *>(pControl))
{
    if (!m_click)
        throwAdapterException(QStringLiteral("【InterfaceNotImplement】请确保%1类已经实现接口IKWBImageRollItemClick\n")
                                  .arg(QLatin1String(pControl ? pControl->metaObject()->className() : "")));
}

void KATKWBImageRollItemAdapter::click(bool) { m_click->click(); }

void KATRibbonButtonAdapter::click(bool)
{
    if (auto *button = qobject_cast<QAbstractButton *>(object()))
        kat::nativeMouseClick(button, kat::widgetScreenRect(button).center(), QStringLiteral("l"));
}

// ---- find adapters

QString KATRibbonVirtualFindAdapter::caption()
{
    // Virtual controls outside the ribbon family have no text() to ask and give an empty caption.
    auto *control = qobject_cast<KATRibbonVirtualControl *>(object());
    return control ? control->text() : QString();
}

QString KATQRibbonBarFindAdapter::name()
{
    Qtitan::RibbonBar *bar = ribbonBarOf(object());
    if (!bar)
        return KATQWidgetFindAdapter::name();
    QStringList titles;
    for (int i = 0; i < bar->getPageCount(); ++i)
        if (bar->getPage(i)->isVisible())
            titles << bar->getPage(i)->title();
    return titles.join(QLatin1Char('|'));
}

// Lists the system button with its content, then the content of the quick access bar, then loose
// tool buttons, and last the pages. Entries are appended in that order, and the result is the size
// of the whole list, not the number added here.
int KATQRibbonBarFindAdapter::children(ILocator *list)
{
    Qtitan::RibbonBar *bar = ribbonBarOf(object());
    if (!bar)
        return list->count();
    if (Qtitan::RibbonSystemButton *system = bar->getSystemButton())
        kat::addFindAdapterWithChildren(list, new KATRibbonSystemButtonFindAdapter(system));
    if (Qtitan::RibbonQuickAccessBar *quick = bar->getQuickAccessBar())
        kat::addChildrenOfObject(list, quick);
    for (QObject *child : bar->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Pages are direct children of the bar too; they are left out here because the loop
        // further down lists them with their titles.
        if (!widget || qobject_cast<Qtitan::RibbonPage *>(widget))
            continue;
        for (QObject *inner : widget->children()) {
            auto *button = qobject_cast<QToolButton *>(inner);
            if (!button || !button->isVisible())
                continue;
            kat::addFindAdapter(list, kat::tryCreateFindAdapter(button));
            // A button with a separate menu arrow has two places to click, so the arrow gets an
            // entry of its own after the button's.
            if (button->popupMode() == QToolButton::MenuButtonPopup)
                addRibbonDropdown(list, button);
        }
    }
    for (int i = 0; i < bar->getPageCount(); ++i) {
        Qtitan::RibbonPage *page = bar->getPage(i);
        if (!page->isVisible())
            continue;
        auto *adapter = new KATQRibbonPageFindAdapter(page);
        adapter->setText(page->title());
        // The content of a page is listed for the current page alone; the other shown pages appear
        // as bare entries, enough to be found and switched to.
        if (i == bar->currentIndexPage())
            kat::addFindAdapterWithChildren(list, adapter);
        else
            kat::addFindAdapter(list, adapter);
    }
    return list->count();
}

int KATQRibbonPageFindAdapter::children(ILocator *list)
{
    auto *page = qobject_cast<Qtitan::RibbonPage *>(object());
    if (!page)
        return list->count();
    // This copy keeps the child indexes fixed for the whole walk. The loops below rely on child i
    // belonging to group i, so the order of the page's children matters.
    const QObjectList kids = page->children();
    auto shownButtonAt = [&kids](int i) -> QToolButton * {
        auto *button = i < kids.size() ? qobject_cast<QToolButton *>(kids.at(i)) : nullptr;
        // isHidden asks whether the button itself was hidden, so a button whose parents are not on
        // screen still counts as shown.
        return button && !button->isHidden() ? button : nullptr;
    };
    for (int i = 0; i < page->groupCount(); ++i) {
        Qtitan::RibbonGroup *group = page->getGroup(i);
        if (group->isReduced()) {
            if (QToolButton *button = shownButtonAt(i))
                kat::addFindAdapter(list, new KATQToolButtonFindAdapter(button));
        }
        // The qualified call asks for the widget's own visibility, whatever the group class may
        // declare under the same name. A visible group is listed with its content, even when its
        // button was listed just above.
        if (group->QWidget::isVisible()) {
            kat::addFindAdapterWithChildren(list, new KATQRibbonGroupFindAdapter(group));
            continue;
        }
        // A reduced group's button is listed once.
        if (!group->isReduced())
            if (QToolButton *button = shownButtonAt(i))
                kat::addFindAdapter(list, new KATQToolButtonFindAdapter(button));
    }
    for (int i = 0; i < kids.size(); ++i) {
        // Indexes that have a group were handled by the loop above; with three groups, children 0
        // to 2 are skipped. For the remaining widgets their content is listed, without an entry
        // for the widget itself.
        if (page->getGroup(i))
            continue;
        auto *widget = qobject_cast<QWidget *>(kids.at(i));
        if (widget)
            kat::addChildrenOfObject(list, widget);
    }
    return list->count();
}

int KATQRibbonGroupFindAdapter::children(ILocator *list)
{
    auto *group = qobject_cast<Qtitan::RibbonGroup *>(object());
    if (!group)
        return list->count();
    if (group->isOptionButtonVisible()) {
        IFindAdapter *option = kat::tryCreateFindAdapter(group->optionButtonAction());
        // The option button takes the group's title as its name, which tells the option buttons of
        // several groups apart.
        if (option)
            option->setName(group->title());
        kat::addFindAdapter(list, option);
    }
    const QList<QAction *> actions = group->groupActions();
    QLayout *layout = group->layout();
    for (int i = 0; i < actions.size(); ++i) {
        // Action i is paired with layout item i. An index past the end of the layout gives null,
        // and the action is then handled without a widget.
        QLayoutItem *item = layout ? layout->itemAt(i) : nullptr;
        QWidget *widget = item ? item->widget() : nullptr;
        QAction *action = actions.at(i);
        auto *button = qobject_cast<QToolButton *>(widget);
        if (button && (button->popupMode() == QToolButton::MenuButtonPopup || button->popupMode() == QToolButton::InstantPopup)) {
            const Qt::ToolButtonStyle style = button->toolButtonStyle();
            if (style == Qt::ToolButtonTextUnderIcon) {
                auto *text = new KATTextUnderIconButtonFindAdapter(new KATTextUnderIconTextButton(button));
                // The text half is created first because its adapter answers the visibility
                // question for both halves. If it is not visible, its adapter is deleted and the
                // action stands in for the button, provided the action is visible.
                if (text->isVisible()) {
                    kat::addFindAdapter(list, text);
                    kat::addFindAdapter(list, new KATTextUnderIconIconFindAdapter(new KATTextUnderIconIconButton(button)));
                } else {
                    delete text;
                    if (action->isVisible())
                        kat::addFindAdapter(list, kat::tryCreateFindAdapter(action));
                }
            } else if (style == Qt::ToolButtonTextBesideIcon || style == Qt::ToolButtonIconOnly) {
                kat::addFindAdapter(list, kat::tryCreateFindAdapter(button));
                // In these styles the button is one clickable piece, so its menu part is added as
                // a second entry where it is visible.
                addRibbonDropdown(list, button);
            }
            continue;
        }
        if (button) {
            if (!button->isHidden())
                kat::addFindAdapter(list, kat::tryCreateFindAdapter(button));
            // A hidden button ends here as well, so its action is not listed in its place.
            continue;
        }
        // Radio buttons are taken before the visibility test below, so they are listed whatever
        // their action reports.
        if (qobject_cast<QRadioButton *>(widget)) {
            kat::addFindAdapterWithChildren(list, kat::tryCreateFindAdapter(widget));
            continue;
        }
        // The widget is preferred and the action is used when there is none. The cast gives both
        // branches a common pointer type, without which the conditional expression would not
        // compile.
        if (action->isVisible())
            kat::addFindAdapterWithChildren(list, kat::tryCreateFindAdapter(widget ? static_cast<QObject *>(widget) : action));
    }
    return list->count();
}

int KATQRibbonGalleryFindAdapter::children(ILocator *list)
{
    auto *gallery = qobject_cast<Qtitan::RibbonGallery *>(object());
    if (!gallery)
        return list->count();
    // Each item gets a new virtual control; none is filtered out here, so items scrolled out of
    // view are listed too and are brought into view on a click.
    for (int i = 0; i < gallery->getItemCount(); ++i)
        kat::addFindAdapter(list, new KATQRibbonGalleryItemFindAdapter(new KATRVirtualGalleryItem(gallery, gallery->getItem(i))));
    return list->count();
}

int KATRibbonSystemButtonFindAdapter::children(ILocator *list)
{
    auto *button = qobject_cast<Qtitan::RibbonSystemButton *>(object());
    // With a backstage view the button's content is that view alone; otherwise the ordinary child
    // widgets are listed.
    if (button && button->backstage()) {
        kat::addFindAdapterWithChildren(list, new KATRibbonBackstageViewFindAdapter(button->backstage()));
        return list->count();
    }
    return KATQWidgetFindAdapter::children(list);
}

int KATRibbonSystemPopupBarFindAdapter::children(ILocator *list)
{
    if (auto *bar = qobject_cast<QWidget *>(object())) {
        // Visible actions come first, then the child widgets that the base class lists.
        for (QAction *action : bar->actions())
            if (action->isVisible())
                kat::addFindAdapterWithChildren(list, kat::tryCreateFindAdapter(action));
    }
    return KATQWidgetFindAdapter::children(list);
}

int KATRibbonBackstageViewFindAdapter::children(ILocator *list)
{
    auto *view = qobject_cast<QWidget *>(object());
    if (!view || view->isHidden())
        return list->count();
    const QObjectList kids = view->children();
    for (QObject *child : kids) {
        // Widget actions are wrapped in a virtual control, since a click on them needs the
        // geometry that the view keeps for the action.
        if (auto *action = qobject_cast<QWidgetAction *>(child))
            kat::addFindAdapterWithChildren(list, new KATBackstageWidgetActionFindAdapter(new KATBackstageWidgetAction(action)));
        else
            kat::addFindAdapterWithChildren(list, kat::tryCreateFindAdapter(child));
    }
    for (QAction *action : view->actions())
        if (!kids.contains(action))
            kat::addFindAdapter(list, kat::tryCreateFindAdapter(action));
    return list->count();
}
