/*
 * Shows a row of clickable tabs and, when they are wider than the bar, spreads them over pages
 * that two arrow buttons turn. setItems() only stores the titles; rebuild() makes the tabs, counts
 * the pages and lays out the first one. Which tab belongs to which page is never stored but worked
 * out from the tab widths and the bar's width each time, so a resize has to count and lay out
 * again. A click goes from a tab's labels through its index signal to the view, which moves the
 * underline and then emits its own signal.
 */
#include "kcomparemultitabview.h"

#include "kdiffresultcommon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const char *const kUnderline = "background-color: rgb(49, 129, 239);";
}

KCompareMultiTabItem::KCompareMultiTabItem(QWidget *parent, int index, QString title)
    : QWidget(parent)
    , m_index(index)
{
    setObjectName(QStringLiteral("KCompareMultiTabItem"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QStringLiteral("font: 14px \"微软雅黑\";\ncolor: rgb(51,51,51);"));
    outer->addWidget(widget);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget(widget);
    top->setObjectName(QStringLiteral("widgetTop"));
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_gapLeft = new QLabel(top);
    m_gapLeft->setObjectName(QStringLiteral("label"));
    m_gapLeft->setFixedWidth(10);
    m_text = new QLabel(top);
    m_text->setObjectName(QStringLiteral("label_Text"));
    m_text->setFixedHeight(16);
    m_text->setAlignment(Qt::AlignCenter);
    m_gapRight = new QLabel(top);
    m_gapRight->setObjectName(QStringLiteral("label_3"));
    m_gapRight->setFixedWidth(10);
    row->addWidget(m_gapLeft);
    row->addWidget(m_text);
    row->addWidget(m_gapRight);
    column->addWidget(top, 1);
    auto *bottom = new QWidget(widget);
    bottom->setObjectName(QStringLiteral("widgetBottom"));
    bottom->setFixedHeight(2);
    auto *line = new QHBoxLayout(bottom);
    line->setContentsMargins(0, 0, 0, 0);
    m_bottom = new QLabel(bottom);
    m_bottom->setObjectName(QStringLiteral("label_Bottom"));
    m_bottom->setStyleSheet(QString::fromUtf8(kUnderline));
    line->addWidget(m_bottom);
    column->addWidget(bottom);
    // The underline strip takes 2 of the 44 pixels, which leaves 42 for the text part.
    setFixedHeight(44);

    m_text->setText(title);
    m_text->adjustSize();
    // The underline style is read back as the "on" style and then removed, so a tab starts without
    // an underline. isUnderlined() depends on this: it only asks whether the label has a style
    // sheet.
    m_underlineStyle = m_bottom->styleSheet();
    m_bottom->setStyleSheet(QString());
    // The labels lie over the tab and receive the presses, so they are watched instead of the tab
    // itself.
    for (QLabel *label : {m_text, m_gapLeft, m_gapRight, m_bottom})
        label->installEventFilter(this);
    m_text->setCursor(Qt::PointingHandCursor);
}

QString KCompareMultiTabItem::title() const
{
    return m_text->text();
}

bool KCompareMultiTabItem::isUnderlined() const
{
    return !m_bottom->styleSheet().isEmpty();
}

void KCompareMultiTabItem::setUnderlined(bool on)
{
    m_bottom->setStyleSheet(on ? m_underlineStyle : QString());
}

// Emits on the press, not on the release, and then lets the event go on as usual.
bool KCompareMultiTabItem::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && (object == m_text || object == m_gapLeft || object == m_gapRight || object == m_bottom))
        Q_EMIT sig_itemClicked(m_index);
    return QWidget::eventFilter(object, event);
}

KCompareMultiTabView::KCompareMultiTabView(QWidget *parent)
    : QWidget(parent)
{
    kdiffresult::initResources();
    setObjectName(QStringLiteral("KCompareMultiTabView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("widget"));
    m_frame->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    outer->addWidget(m_frame);
    auto *row = new QHBoxLayout(m_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *leftBox = new QWidget(m_frame);
    leftBox->setObjectName(QStringLiteral("widget_Left"));
    leftBox->setMinimumWidth(15);
    auto *leftLayout = new QVBoxLayout(leftBox);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_left = new QPushButton(leftBox);
    m_left->setObjectName(QStringLiteral("pushButtonLeft"));
    m_left->setFixedSize(15, 39);
    m_left->setStyleSheet(QStringLiteral("border: none; background-image: url(:/images/Resources/diff-tab-left.png);"));
    leftLayout->addWidget(m_left);

    auto *client = new QWidget(m_frame);
    client->setObjectName(QStringLiteral("widgetClient"));
    auto *clientLayout = new QVBoxLayout(client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = new QScrollArea(client);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Both scroll bars are off because the arrows turn whole pages; layoutPage() puts only the
    // current page's tabs into the area.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    clientLayout->addWidget(m_scrollArea);

    auto *rightBox = new QWidget(m_frame);
    rightBox->setObjectName(QStringLiteral("widget_Right"));
    rightBox->setMinimumWidth(15);
    auto *rightLayout = new QVBoxLayout(rightBox);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_right = new QPushButton(rightBox);
    m_right->setObjectName(QStringLiteral("pushButtonRight"));
    m_right->setFixedSize(15, 39);
    m_right->setStyleSheet(QStringLiteral("border: none; background-image: url(:/images/Resources/diff-tab-right.png);"));
    rightLayout->addWidget(m_right);

    row->addWidget(leftBox);
    row->addWidget(client, 1);
    row->addWidget(rightBox);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_contentLayout = new QHBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    // The scroll area takes ownership of the content, which was created without a parent.
    m_scrollArea->setWidget(m_content);

    m_left->hide();
    m_right->hide();
    connect(m_right, &QPushButton::clicked, this, &KCompareMultiTabView::slot_onNextPage);
    connect(m_left, &QPushButton::clicked, this, &KCompareMultiTabView::slot_onPrePage);
}

KCompareMultiTabView::~KCompareMultiTabView() = default;

// The tabs on screen stay as they are until rebuild() is called.
void KCompareMultiTabView::setItems(const QStringList &titles)
{
    m_titles = titles;
}

// With no titles it returns before anything is cleared, so the present tabs stay. Otherwise all
// tabs are replaced, the first page is shown and no tab is selected.
void KCompareMultiTabView::rebuild()
{
    if (m_titles.isEmpty())
        return;
    clearItems();
    for (int i = 0; i < m_titles.size(); ++i) {
        auto *item = new KCompareMultiTabItem(this, i, m_titles.at(i));
        item->hide();
        connect(item, &KCompareMultiTabItem::sig_itemClicked, this, &KCompareMultiTabView::slot_onItemClicked);
        // pagesOfItems() adds up these widths before any layout has sized the tabs, so each one
        // has to take its own size here.
        item->adjustSize();
        m_items.append(item);
    }
    m_left->hide();
    m_right->hide();
    m_shown.clear();
    countPages();
    layoutPage();
}

// The selection holds indexes into m_items, so it is cleared along with the tabs. They are deleted
// later, because a rebuild may be started by a click on one of them.
void KCompareMultiTabView::clearItems()
{
    m_pageCount = 0;
    m_currentPage = 0;
    m_selected.clear();
    m_shown.clear();
    while (!m_items.isEmpty()) {
        KCompareMultiTabItem *item = m_items.takeFirst();
        m_contentLayout->removeWidget(item);
        item->close();
        item->deleteLater();
    }
}

QList<int> KCompareMultiTabView::pagesOfItems() const
{
    // A tab that crosses the width opens the next page. A tab at least as wide as the bar on its
    // own gets a page of its own at once, so that no page stays empty.
    const int w = width();
    QList<int> pages;
    int page = 0;
    int sum = 0;
    bool pageEmpty = true;
    // In a bar 300 wide, tabs of 100, 120, 90 and 80 give pages 0, 0, 1, 1: the third brings the
    // sum to 310 and starts again at 90. Tabs of 100, 350 and 80 give 0, 1, 2, as the wide one
    // closes its page at once. A sum of exactly 300 already counts as too wide.
    for (KCompareMultiTabItem *item : m_items) {
        sum += item->width();
        if (sum >= w && !pageEmpty) {
            ++page;
            sum = item->width();
        }
        pages.append(page);
        pageEmpty = false;
        if (sum >= w) {
            // This tab fills its page by itself or with the tabs before it.
            if (item != m_items.last()) {
                ++page;
                sum = 0;
                pageEmpty = true;
            }
        }
    }
    return pages;
}

// The page numbers never fall from one tab to the next, so the last one plus one is the count; a
// bar without tabs counts as one page. This only ever shows the right arrow, so the callers hide
// both arrows first.
void KCompareMultiTabView::countPages()
{
    const QList<int> pages = pagesOfItems();
    m_pageCount = pages.isEmpty() ? 1 : pages.last() + 1;
    m_currentPage = 0;
    if (m_pageCount > 1)
        m_right->show();
}

void KCompareMultiTabView::layoutPage()
{
    for (KCompareMultiTabItem *item : qAsConst(m_shown)) {
        item->hide();
        m_contentLayout->removeWidget(item);
    }
    m_shown.clear();
    // Removes the stretch left by the previous call, which would otherwise pile up. After a resize
    // it also takes out the old tabs, since m_shown has been emptied by then. Deleting a layout
    // item does not delete its widget.
    while (QLayoutItem *rest = m_contentLayout->takeAt(0))
        delete rest;
    const QList<int> pages = pagesOfItems();
    for (int i = 0; i < m_items.size(); ++i) {
        if (pages.at(i) != m_currentPage)
            continue;
        KCompareMultiTabItem *item = m_items.at(i);
        item->show();
        m_contentLayout->addWidget(item);
        m_shown.append(item);
    }
    // Takes the space to the right of the tabs, so they stay at the left instead of spreading over
    // the bar.
    m_contentLayout->addStretch();
}

// Stops at the last page. With three pages, a click on page 1 leads to page 2, shows the left
// arrow and hides the right one. The signal goes out only when the page really changes, and before
// the new tabs are laid out.
void KCompareMultiTabView::slot_onNextPage()
{
    const int before = m_currentPage;
    m_currentPage = qMin(m_currentPage + 1, qMax(0, m_pageCount - 1));
    if (m_currentPage != before)
        Q_EMIT sig_pageChanged(m_currentPage);
    layoutPage();
    if (m_currentPage > 0)
        m_left->show();
    if (m_currentPage >= m_pageCount - 1)
        m_right->hide();
}

void KCompareMultiTabView::slot_onPrePage()
{
    const int before = m_currentPage;
    m_currentPage = qMax(m_currentPage - 1, 0);
    if (m_currentPage != before)
        Q_EMIT sig_pageChanged(m_currentPage);
    layoutPage();
    if (m_currentPage == 0)
        m_left->hide();
    if (m_currentPage < m_pageCount - 1)
        m_right->show();
}

// width() already gives the new size here, so the pages are counted for it. The view goes back to
// the first page, because the tabs may now be spread differently.
void KCompareMultiTabView::resizeEvent(QResizeEvent *event)
{
    m_left->hide();
    m_right->hide();
    for (KCompareMultiTabItem *item : qAsConst(m_shown))
        item->hide();
    m_shown.clear();
    countPages();
    layoutPage();
    QWidget::resizeEvent(event);
}

// Keeps one tab underlined at most. A click on the selected tab does nothing and sends no signal;
// an index out of range, such as -1, only clears the selection. The current page is left as it is,
// even if the tab is on another one.
void KCompareMultiTabView::slot_onItemClicked(int nIndex)
{
    if (m_selected.contains(nIndex))
        return;
    const QList<int> old = m_selected;
    m_selected.clear();
    for (int i : old) {
        if (i >= 0 && i < m_items.size())
            m_items.at(i)->setUnderlined(false);
    }
    if (nIndex < 0 || nIndex >= m_items.size())
        return;
    m_items.at(nIndex)->setUnderlined(true);
    m_selected.append(nIndex);
    // Sent last, when the underline and m_selected agree; no tab is touched afterwards, so a
    // receiver may rebuild the bar.
    Q_EMIT sig_itemClicked(nIndex);
}
