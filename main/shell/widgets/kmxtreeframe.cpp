#include "kmxtreeframe.h"

#include <QFontMetrics>

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

QTreeWidgetItem *nodeItem(const KMXTreeNode *node)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, node->strName);
    item->setText(1, node->strId);
    item->setText(2, node->strId);
    item->setCheckState(0, Qt::Checked);
    item->setSizeHint(0, QSize(550, 30));
    return item;
}

void setSubtree(QTreeWidgetItem *item, Qt::CheckState state)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        child->setCheckState(0, state);
        setSubtree(child, state);
    }
}

} // namespace

KMXTreeFrame::KMXTreeFrame(const QString &key, QWidget *parent) : QFrame(parent), m_strKey(key)
{
    setStyleSheet(QStringLiteral("border:0px;background-color: rgb(255, 255, 255);"));
}

void KMXTreeFrame::initTree(const QString &title, KMXTreeNodeMap *nodes)
{
    m_pNodeMap = nodes;
    const int n = nodes ? nodes->size() : 0;
    const int height = n == 1 ? 64 : 32 * n + 18;
    setMinimumSize(600, height);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    m_treeWidget = new QTreeWidget(this);
    m_treeWidget->setColumnCount(3);
    m_treeWidget->setFixedWidth(620);
    m_treeWidget->setFixedHeight(height);
    m_treeWidget->setObjectName(QStringLiteral("m_protreewidget"));
    m_treeWidget->header()->hide();
    // Column 0 the node's name, column 1 its id; column 2 holds the id as the key the selection
    // pass reads and is not shown, so the name gets the width.
    m_treeWidget->setColumnWidth(0, 520);
    m_treeWidget->setColumnWidth(1, 80);
    m_treeWidget->setColumnHidden(2, true);
    m_treeWidget->setCursor(Qt::PointingHandCursor);
    m_treeWidget->setWordWrap(true);
    m_treeWidget->move(5, 0);
    m_treeWidget->setStyleSheet(QStringLiteral(
        "QTreeView{outline:0px;}QTreeView::branch:has-children:!has-siblings:closed,QTreeView::branch:closed:has-children:has-siblings{border-image: none;image: url(:/images/Resources/down.png);}"
        "QTreeView::branch:open:has-children:!has-siblings,QTreeView::branch:open:has-children:has-siblings{border-image: none;image: url(:/images/Resources/up.png);}"
        "QTreeView::indicator:unchecked {image: url(:/images/Resources/checkbox.png);}"
        "QTreeView::item{color: rgb(89, 89, 89);font: 13pt; border: transparent;height:14px;}QTreeView::indicator { width: 16px; height: 16px;}"
        "QTreeView::item:hover { border: transparent solid #bfcde4;}QTreeView::item:selected {border: transparent solid #bfcde4;}"
        "QTreeView::indicator:checked {image: url(:/images/Resources/checkbox_select.png);position:absolute;top:1px;right:15px;bottom:1px;left:15px;}"));

    auto *root = new QTreeWidgetItem;
    QFont font = root->font(0);
    font.setPixelSize(13);
    root->setFont(0, font);
    // The tree is as high as its rows of one line each: a file name longer than its column is
    // shortened visibly in the middle (its end, the extension, stays), whole in the tool tip, so
    // it never pushes the last rows out of sight.
    constexpr int kTitleRoom = 520 - 60;
    const QString shown = QFontMetrics(font).elidedText(title, Qt::ElideMiddle, kTitleRoom);
    root->setText(0, shown);
    if (shown != title)
        root->setToolTip(0, title);
    root->setSizeHint(0, QSize(550, 30));
    root->setCheckState(0, Qt::Checked);

    // By sort key; among equal keys the one nearest the end of the list first.
    QList<KMXTreeNode *> remaining = nodes ? nodes->values() : QList<KMXTreeNode *>();
    QList<KMXTreeNode *> sorted;
    while (!remaining.isEmpty()) {
        int best = 0;
        for (int i = 1; i < remaining.size(); ++i) {
            if (remaining.at(i)->nSortKey <= remaining.at(best)->nSortKey)
                best = i;
        }
        sorted << remaining.takeAt(best);
    }
    for (const KMXTreeNode *node : qAsConst(sorted)) {
        if (node->nParentId != -1)
            continue;
        QTreeWidgetItem *item = nodeItem(node);
        root->addChild(item);
        QList<KMXTreeNode *> rest = sorted;
        rest.removeOne(const_cast<KMXTreeNode *>(node));
        addChildren(item, node, rest);
    }
    m_treeWidget->addTopLevelItem(root);
    root->setExpanded(true);
    m_treeWidget->expandAll();
    // At least as high as its rows as they lay out, the file's row among them: the estimate by
    // the count of nodes left the last unit cut or out of sight.
    int rows = 2 * m_treeWidget->frameWidth();
    for (QTreeWidgetItemIterator it(m_treeWidget); *it; ++it)
        rows += m_treeWidget->visualItemRect(*it).height();
    if (rows > height) {
        m_treeWidget->setFixedHeight(rows);
        setMinimumSize(600, rows);
    }

    m_logoLabel = new QLabel(this);
    m_logoLabel->setFixedSize(17, 18);
    m_logoLabel->move(3, 8);
    m_logoLabel->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);border-image: url(:/images/Resources/vallogo.png);"));
    m_coverLabel = new QLabel(this);
    m_coverLabel->setFixedSize(17, 18);
    m_coverLabel->move(25, 40);
    m_coverLabel->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    connect(m_treeWidget, &QTreeWidget::itemClicked, this, &KMXTreeFrame::updateStyles);
}

void KMXTreeFrame::addChildren(QTreeWidgetItem *parent, const KMXTreeNode *node, const QList<KMXTreeNode *> &rest)
{
    bool ok = false;
    const int id = node->strId.toInt(&ok);
    if (!ok)
        return;
    for (const KMXTreeNode *child : rest) {
        if (child->nParentId != id)
            continue;
        QTreeWidgetItem *item = nodeItem(child);
        parent->addChild(item);
        QList<KMXTreeNode *> below = rest;
        below.removeOne(const_cast<KMXTreeNode *>(child));
        addChildren(item, child, below);
    }
}

void KMXTreeFrame::updateStyles(QTreeWidgetItem *item, int column)
{
    if (!item || column != 0)
        return;
    for (QTreeWidgetItem *ancestor = item->parent(); ancestor; ancestor = ancestor->parent()) {
        int unchecked = 0;
        for (int i = 0; i < ancestor->childCount(); ++i) {
            if (ancestor->child(i)->checkState(0) == Qt::Unchecked)
                ++unchecked;
        }
        if (unchecked == 0)
            ancestor->setCheckState(0, Qt::Checked);
        else if (unchecked == ancestor->childCount())
            ancestor->setCheckState(0, Qt::Unchecked);
    }
    setSubtree(item, item->checkState(0));
}

bool KMXTreeFrame::collectSelection()
{
    // Each pass answers for the tree as it is now.
    m_bAnySelected = false;
    if (!m_treeWidget || !m_pNodeMap)
        return false;
    for (int i = 0; i < m_treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = m_treeWidget->topLevelItem(i);
        for (int c = 0; c < root->childCount(); ++c)
            collect(root->child(c));
    }
    return m_bAnySelected;
}

void KMXTreeFrame::collect(QTreeWidgetItem *item)
{
    if (KMXTreeNode *node = m_pNodeMap->value(item->text(2))) {
        const bool checked = item->checkState(0) == Qt::Checked;
        node->bSelected = checked;
        if (checked)
            m_bAnySelected = true;
    }
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i));
}
