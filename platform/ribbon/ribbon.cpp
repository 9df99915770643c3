/*
 * Builds and runs the ribbon: a bar holds pages, a page holds groups, and a group lays out its
 * controls in a row. A tab click reaches setCurrentPage, which shows one page and places it under
 * the tab strip. Showing or hiding a page goes from the page to the bar, which updates the tab.
 * Reducing a group swaps it for a button and moves the group into that button's pop-up, after
 * which the page must rebuild its children. Positions are mostly computed by hand here, so a
 * change to a list or a size has to be followed by the matching place or layout method.
 */
#include "ribbon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace Qtitan {

namespace {

// The system button and the quick-access bar are two pixels lower than this, and the page on
// display starts right below it.
const int kTabHeight = 26;
// Used both for the layout's bottom margin and for painting the title, so controls never cover the
// text.
const int kTitleHeight = 18;
const int kEntryHeight = 32;
const int kEntryWidth = 150;

} // namespace

QIcon paintedIcon(QChar letter, const QColor &colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(130));
    // The one-pixel inset keeps the antialiased outline inside the pixmap. At size 32 the square
    // is 30 by 30 with corners of about 5.3, and the letter is 16 pixels high.
    painter.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size / 2);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(letter));
    return QIcon(pixmap);
}

RibbonGroupPopupMenu::RibbonGroupPopupMenu(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
}

// The option button and the reduced button are children but stay out of the row layout. The first
// is placed by resizeEvent; the second stays hidden until setReducedState hands it to the page.
RibbonGroup::RibbonGroup(const QString &title, RibbonPage *page)
    : QWidget(page), m_title(title), m_row(new QHBoxLayout(this)), m_optionAction(new QAction(title, this)),
      m_optionButton(new QToolButton(this)), m_reducedButton(new QToolButton(this)), m_popup(nullptr)
{
    m_row->setContentsMargins(4, 4, 4, kTitleHeight + 2);
    m_row->setSpacing(2);
    m_optionButton->setDefaultAction(m_optionAction);
    m_optionButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_optionAction->setIcon(paintedIcon(QLatin1Char('+'), QColor(0x70, 0x70, 0x70), 12));
    m_optionButton->setAutoRaise(true);
    m_optionButton->setFixedSize(14, 14);
    m_optionButton->hide();
    m_reducedButton->setText(title);
    m_reducedButton->setIcon(paintedIcon(title.isEmpty() ? QLatin1Char('?') : title.at(0), QColor(0x5a, 0x7d, 0xa8)));
    m_reducedButton->setIconSize(QSize(32, 32));
    m_reducedButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_reducedButton->setAutoRaise(true);
    m_reducedButton->hide();
    connect(m_reducedButton, &QToolButton::clicked, this, [this] {
        if (!m_popup)
            return;
        // The pop-up is a window of its own, so it needs global coordinates; this puts it directly
        // under the button.
        m_popup->move(m_reducedButton->mapToGlobal(QPoint(0, m_reducedButton->height())));
        m_popup->show();
    });
}

// The pop-up is the reduced button's child, so whichever of page or group holds the button
// deletes the rest.
RibbonGroup::~RibbonGroup() = default;

// The action is neither reparented nor copied: the caller keeps it alive. A menu is attached to
// the action rather than to the button, so other widgets showing the same action get it too.
QToolButton *RibbonGroup::addAction(QAction *action, Qt::ToolButtonStyle style, QMenu *menu,
                                    QToolButton::ToolButtonPopupMode mode)
{
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setToolButtonStyle(style);
    button->setAutoRaise(true);
    button->setIconSize(style == Qt::ToolButtonTextUnderIcon ? QSize(32, 32) : QSize(16, 16));
    if (style == Qt::ToolButtonTextUnderIcon)
        button->setMinimumHeight(70);
    if (menu) {
        action->setMenu(menu);
        button->setPopupMode(mode);
    }
    m_actions << action;
    m_row->addWidget(button);
    // A layout shows a new child of a shown group only from the event loop.
    button->show();
    return button;
}

QAction *RibbonGroup::addWidget(QWidget *widget, const QString &text)
{
    // This action takes the widget's place in m_actions, keeping that list in step with the
    // controls. For a button, a combo box and a button, index 1 is the combo box's action.
    auto *action = new QAction(text, this);
    m_actions << action;
    m_row->addWidget(widget);
    widget->show();
    return action;
}

void RibbonGroup::setOptionButtonVisible(bool on)
{
    // The wish is stored separately because a widget's own isVisible is false whenever a parent is
    // hidden.
    m_optionVisible = on;
    m_optionButton->setVisible(on);
}

// Swaps the parent chain between group and button. Either way the one that is to stand in the page
// ends up without a parent, so the caller has to run RibbonPage::reorder afterwards, as
// setGroupReduced does.
void RibbonGroup::setReducedState(bool on)
{
    if (on == m_reduced)
        return;
    m_reduced = on;
    if (on) {
        // Created on the first reduction and kept for later ones.
        if (!m_popup)
            m_popup = new RibbonGroupPopupMenu(m_reducedButton);
        // The button starts as the group's child and the pop-up is the button's child. It must
        // leave the group first, or putting the group into the pop-up would make the group its own
        // ancestor.
        m_reducedButton->setParent(nullptr);
        setParent(m_popup);
        m_popup->layout()->addWidget(this);
        // Changing the parent hides a widget, so without this the pop-up would open empty.
        show();
    } else {
        m_popup->layout()->removeWidget(this);
        // The same cycle threatens on the way back: the group has to leave the pop-up before the
        // button becomes its child again.
        setParent(nullptr);
        m_reducedButton->hide();
        m_reducedButton->setParent(this);
    }
}

QSize RibbonGroup::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    const int titleWidth = fontMetrics().horizontalAdvance(m_title) + 24;
    // Wide enough for the title plus 12 pixels on each side, even with few controls. A 60-pixel
    // title over a 40-pixel row gives a width of 84.
    return QSize(qMax(size.width(), titleWidth), qMax(size.height(), 90));
}

void RibbonGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(0xc8, 0xc8, 0xc8));
    painter.drawLine(width() - 1, 4, width() - 1, height() - 4);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawText(QRect(0, height() - kTitleHeight, width(), kTitleHeight), Qt::AlignCenter, m_title);
}

void RibbonGroup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Leaves 3 pixels free to the right of the 14-pixel button and 2 below it, inside the title
    // strip.
    m_optionButton->move(width() - 17, height() - 16);
}

// No layout object: the page's children are exactly its groups' places.
RibbonPage::RibbonPage(const QString &title, RibbonBar *bar) : QWidget(bar), m_bar(bar), m_title(title) {}

RibbonPage::~RibbonPage() = default;

RibbonGroup *RibbonPage::addGroup(const QString &title)
{
    auto *group = new RibbonGroup(title, this);
    m_groups << group;
    reorder();
    return group;
}

RibbonGroup *RibbonPage::getGroup(int index) const { return index >= 0 && index < m_groups.size() ? m_groups.at(index) : nullptr; }

// An index out of range or an unchanged state does nothing. Otherwise reorder gives the parentless
// group or button back to the page.
void RibbonPage::setGroupReduced(int index, bool reduced)
{
    RibbonGroup *group = getGroup(index);
    if (!group || group->isReduced() == reduced)
        return;
    group->setReducedState(reduced);
    reorder();
}

void RibbonPage::reorder()
{
    // Children are re-added in group order so that child i stands for group i.
    for (RibbonGroup *group : qAsConst(m_groups)) {
        QWidget *w = group->isReduced() ? static_cast<QWidget *>(group->reducedButton()) : group;
        // setParent returns early when the parent is unchanged, so the detour through null is what
        // moves the widget to the end of the child list. With groups A, B and C and B reduced, the
        // children become A, B's button, C.
        w->setParent(nullptr);
        w->setParent(this);
        // Reparenting hid the widget, so it has to be shown again.
        w->show();
    }
    placeGroups();
}

// Sets the groups side by side at their hinted widths, with 2 pixels free above and below. Widths
// of 120 and 90 put them at x 2 and x 122. Groups are not shrunk or wrapped when the page is too
// narrow.
void RibbonPage::placeGroups()
{
    int x = 2;
    for (RibbonGroup *group : qAsConst(m_groups)) {
        QWidget *w = group->isReduced() ? static_cast<QWidget *>(group->reducedButton()) : group;
        const QSize hint = w->sizeHint();
        w->setGeometry(x, 2, hint.width(), qMax(0, height() - 4));
        x += hint.width();
    }
}

void RibbonPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeGroups();
}

void RibbonPage::setPageVisible(bool shown)
{
    if (m_shown == shown)
        return;
    // Set before the call, since the bar reads the flag back through isVisible.
    m_shown = shown;
    m_bar->pageShownChanged(this);
}

void RibbonPage::activating(bool on)
{
    if (on)
        Q_EMIT activated();
}

void RibbonPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf6, 0xf6, 0xf6));
    painter.setPen(QColor(0xc8, 0xc8, 0xc8));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

RibbonSystemPopupBar::RibbonSystemPopupBar(QWidget *parent) : QMenu(parent) {}

RibbonBackstageButton::RibbonBackstageButton(QWidget *parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    setMinimumSize(90, 70);
}

RibbonBackstageView::RibbonBackstageView(QWidget *host) : QWidget(host), m_host(host)
{
    // Without a filled background the host's other children would show through the view.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    hide();
    // A child gets no notice of its parent's resize, so the view watches the host's events to keep
    // covering it.
    if (m_host)
        m_host->installEventFilter(this);
}

RibbonBackstageView::~RibbonBackstageView() = default;

QAction *RibbonBackstageView::addCommand(const QString &text)
{
    auto *action = new QAction(text, this);
    // Connected here, before the caller can connect, so slots added later run with the view
    // already hidden.
    connect(action, &QAction::triggered, this, &QWidget::hide);
    addAction(action);
    update();
    return action;
}

QWidgetAction *RibbonBackstageView::addPage(const QString &text, QWidget *page)
{
    auto *action = new QWidgetAction(this);
    action->setText(text);
    // Not the action's default widget: that would take the page out of the view.
    page->setParent(this);
    page->hide();
    m_pages.insert(action, page);
    addAction(action);
    // The first page added becomes the chosen one, so a view that has pages never opens without
    // one.
    if (!m_current)
        m_current = action;
    layoutPages();
    return action;
}

QList<QAction *> RibbonBackstageView::entries() const { return actions(); }

// Painting and mouse handling both use this, so an entry is hit exactly where it is drawn. Entry 2
// starts at y 72 (8 + 2 * 32). An unknown action gives a null rectangle.
QRect RibbonBackstageView::actionGeometry(QAction *action) const
{
    const int i = entries().indexOf(action);
    if (i < 0)
        return QRect();
    return QRect(0, 8 + i * kEntryHeight, kEntryWidth, kEntryHeight);
}

void RibbonBackstageView::open()
{
    // The filter ignores resizes while the view is hidden, so the size has to be fetched on
    // opening.
    if (m_host)
        setGeometry(m_host->rect());
    layoutPages();
    show();
    raise();
}

void RibbonBackstageView::layoutPages()
{
    for (QAction *a : entries()) {
        auto *wa = qobject_cast<QWidgetAction *>(a);
        // Commands have no page, and the QPointer reads null for a page deleted elsewhere; both
        // are skipped.
        QWidget *page = wa ? m_pages.value(wa) : nullptr;
        if (!page)
            continue;
        // Keeps 10 pixels free on all sides of the page. A view of 800 by 600 gives a page of 630
        // by 580 at x 160.
        page->setGeometry(kEntryWidth + 10, 10, qMax(0, width() - kEntryWidth - 20), qMax(0, height() - 20));
        page->setVisible(wa == m_current);
    }
    update();
}

void RibbonBackstageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, kEntryWidth, height()), QColor(0x2b, 0x57, 0x9a));
    painter.setPen(Qt::white);
    for (QAction *a : entries()) {
        const QRect r = actionGeometry(a);
        if (a == m_current)
            painter.fillRect(r, QColor(0x3e, 0x6d, 0xb5));
        painter.drawText(r.adjusted(14, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, a->text());
    }
}

void RibbonBackstageView::mousePressEvent(QMouseEvent *event)
{
    for (QAction *a : entries()) {
        if (!actionGeometry(a).contains(event->pos()))
            continue;
        if (auto *wa = qobject_cast<QWidgetAction *>(a)) {
            m_current = wa;
            layoutPages();
        } else {
            a->trigger();
        }
        // The handler stops at the entry that was hit, as a triggered slot may have changed the
        // entries.
        return;
    }
}

void RibbonBackstageView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Sent however the view gets hidden, by a command or by a direct hide call.
    Q_EMIT closed();
}

bool RibbonBackstageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize && isVisible()) {
        setGeometry(m_host->rect());
        layoutPages();
    }
    // The base returns false, so the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

RibbonSystemButton::RibbonSystemButton(QWidget *parent) : QToolButton(parent)
{
    setText(QStringLiteral("File"));
    setFixedSize(56, kTabHeight - 2);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_backstage)
            m_backstage->open();
    });
}

void RibbonSystemButton::setBackstage(RibbonBackstageView *view)
{
    m_backstage = view;
    // InstantPopup opens the menu on press and would take the click that opens the view. With a
    // view set, DelayedPopup lets a short press through as clicked.
    setPopupMode(view ? QToolButton::DelayedPopup : QToolButton::InstantPopup);
}

void RibbonSystemButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), isDown() ? QColor(0x1e, 0x44, 0x7e) : QColor(0x2b, 0x57, 0x9a));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

RibbonQuickAccessBar::RibbonQuickAccessBar(QWidget *parent) : QToolBar(parent)
{
    setIconSize(QSize(16, 16));
    setFixedHeight(kTabHeight - 2);
}

RibbonBar::RibbonBar(QWidget *parent)
    : QWidget(parent), m_systemButton(new RibbonSystemButton(this)), m_quickAccess(new RibbonQuickAccessBar(this)),
      m_tabs(new QTabBar(this))
{
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        // m_syncing is set while the bar itself changes the tabs, so that only tab changes from
        // outside come through here.
        if (m_syncing || tab < 0)
            return;
        // Tabs of hidden pages are kept (hidden), so a tab's number is its page's index.
        setCurrentPage(tab);
    });
}

RibbonBar::~RibbonBar() = default;

RibbonPage *RibbonBar::addPage(const QString &title)
{
    auto *page = new RibbonPage(title, this);
    m_pages << page;
    // Adding the first tab makes QTabBar select it and send currentChanged; the guard leaves the
    // choice to the code below.
    m_syncing = true;
    m_tabs->addTab(title);
    m_syncing = false;
    if (m_current < 0)
        setCurrentPage(0);
    else
        page->hide();
    placeChildren();
    return page;
}

RibbonPage *RibbonBar::getPage(int index) const { return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr; }

void RibbonBar::setCurrentPage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    m_current = index;
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->QWidget::setVisible(i == index);
    m_syncing = true;
    // Would otherwise call back into this method and send currentPageChanged twice. The signal
    // goes out last, when the page is already placed.
    m_tabs->setCurrentIndex(index);
    m_syncing = false;
    placeChildren();
    Q_EMIT currentPageChanged(index);
}

// Page list and tabs are shortened together so indices keep matching, then the page is deleted
// with its groups. Removing the last page sends no currentPageChanged.
void RibbonBar::removePage(int index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    RibbonPage *page = m_pages.takeAt(index);
    m_syncing = true;
    m_tabs->removeTab(index);
    m_syncing = false;
    delete page;
    if (m_pages.isEmpty()) {
        m_current = -1;
        return;
    }
    // Keeps the same page on display if it survives. With page 2 current, removing 0 gives 1 and
    // removing 3 keeps 2. If the current page itself goes, its right neighbour follows, or the new
    // last page.
    int next = qMin(index, m_pages.size() - 1);
    if (m_current > index)
        next = m_current - 1;
    else if (m_current < index)
        next = m_current;
    m_current = -1;
    setCurrentPage(next);
}

bool RibbonBar::isBackstageVisible() const
{
    return m_systemButton->backstage() && m_systemButton->backstage()->QWidget::isVisible();
}

void RibbonBar::pageShownChanged(RibbonPage *page)
{
    const int index = m_pages.indexOf(page);
    if (index < 0)
        return;
    m_syncing = true;
    m_tabs->setTabVisible(index, page->isVisible());
    m_syncing = false;
    // When the page on display loses its tab, the first page still shown takes over.
    if (index == m_current && !page->isVisible()) {
        for (int i = 0; i < m_pages.size(); ++i)
            if (m_pages.at(i)->isVisible()) {
                setCurrentPage(i);
                break;
            }
    }
}

QSize RibbonBar::sizeHint() const { return QSize(600, kTabHeight + 100); }

void RibbonBar::placeChildren()
{
    m_systemButton->move(0, 1);
    const QSize quick = m_quickAccess->sizeHint();
    m_quickAccess->setGeometry(m_systemButton->width() + 4, 1, quick.width(), kTabHeight - 2);
    // right() is the last pixel inside the rectangle. A quick-access bar 100 wide at x 60 ends at
    // 159, so the tabs start at 167.
    const int tabsLeft = m_quickAccess->geometry().right() + 8;
    m_tabs->setGeometry(tabsLeft, 0, qMax(0, width() - tabsLeft), kTabHeight);
    if (RibbonPage *page = getPage(m_current))
        page->setGeometry(0, kTabHeight, width(), qMax(0, height() - kTabHeight));
}

void RibbonBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void RibbonBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), kTabHeight), QColor(0xe4, 0xe8, 0xee));
}

} // namespace Qtitan
