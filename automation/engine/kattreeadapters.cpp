#include "kattreeadapters.h"

#include "katexceptions.h"
#include "katinput.h"
#include "katsupport.h"

#include <QApplication>
#include <QCursor>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Role that some models carry instead of Qt::CheckStateRole: 1 checked, 0 unchecked, 2 partly.
constexpr int kAltCheckRole = Qt::UserRole + 25;
// Trees deeper than this are taken as a model that loops.
constexpr int kMaxDepth = 4096;

QString displayText(const QModelIndex &index) { return index.data(Qt::DisplayRole).toString(); }

} // namespace

namespace kat {

QStringList splitTreePath(const QString &path)
{
    QString copy = path;
    copy.replace(QStringLiteral("\\/"), QStringLiteral("\\"));
    QStringList parts = copy.split(QLatin1Char('/'));
    for (QString &part : parts)
        part.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return parts;
}

} // namespace kat

QTreeView *KATQTreeViewAdapter::view()
{
    auto *tree = qobject_cast<QTreeView *>(object());
    if (!tree)
        throwAdapterException(QStringLiteral("Control not support this method"));
    return tree;
}

bool KATQTreeViewAdapter::flatGuard(const QModelIndex &parent, int column)
{
    QAbstractItemModel *model = view()->model();
    const QModelIndex first = model->index(0, 0);
    return model->index(0, column, parent).data(Qt::DisplayRole) == first.data(Qt::DisplayRole) &&
           !displayText(model->index(0, 1)).isEmpty();
}

void KATQTreeViewAdapter::collectChildNodes(const QModelIndex &parent, const QString &text, int column,
                                           QModelIndexList &out, int depth)
{
    QTreeView *tree = view();
    QAbstractItemModel *model = tree->model();
    if (depth > kMaxDepth || flatGuard(parent, column))
        return;
    const int topColumns = model->columnCount();
    for (int r = 0;; ++r) {
        const QModelIndex child = model->index(r, column, parent);
        if (!child.isValid())
            break;
        if (model->index(r, column, child) == child)
            break;
        if (tree->isRowHidden(r, parent))
            continue;
        if (text.isEmpty() || displayText(child).contains(text))
            out.append(child);
        if (!text.isEmpty()) {
            for (int c = column; c < topColumns; ++c) {
                const QModelIndex cell = model->index(r, c, parent);
                // The child's own cell is listed once: a duplicate would make a unique node ambiguous.
                if (cell != child && displayText(cell) == text)
                    out.append(cell);
            }
        }
        collectChildNodes(child, text, column, out, depth + 1);
    }
}

QModelIndexList KATQTreeViewAdapter::collectNodes(const QString &text)
{
    QModelIndexList out;
    QTreeView *tree = view();
    QAbstractItemModel *model = tree->model();
    if (!model)
        return out;
    const QModelIndex root = tree->rootIndex();
    if (root.isValid()) {
        if (text.isEmpty() || displayText(root) == text)
            out.append(root);
        collectChildNodes(root, text, 0, out, 0);
        return out;
    }
    int column = 0;
    const int columns = model->columnCount();
    if (columns >= 2 && displayText(model->index(0, 0)).isEmpty()) {
        for (int c = 0; c < columns; ++c) {
            if (!displayText(model->index(0, c)).isEmpty()) {
                column = c;
                break;
            }
        }
    }
    for (int r = 0;; ++r) {
        const QModelIndex index = model->index(r, column);
        if (!index.isValid())
            break;
        if (text.isEmpty() || displayText(index) == text)
            out.append(index);
        collectChildNodes(index, text, column, out, 0);
    }
    return out;
}

QString KATQTreeViewAdapter::nodePath(const QModelIndex &index)
{
    QStringList texts;
    for (QModelIndex i = index; i.isValid() && texts.size() <= kMaxDepth; i = i.parent())
        texts.prepend(displayText(i));
    return texts.join(QLatin1Char('/'));
}

bool KATQTreeViewAdapter::findNode(const QString &path, QModelIndex &index)
{
    QTreeView *tree = view();
    if (auto *files = qobject_cast<QFileSystemModel *>(tree->model())) {
        index = files->index(path, 0);
        return index.isValid();
    }
    const QStringList parts = kat::splitTreePath(path);
    const QModelIndexList candidates = collectNodes(parts.last());
    if (candidates.size() == 1) {
        index = candidates.first();
        return true;
    }
    QString comparison = path;
    comparison.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    for (const QModelIndex &candidate : candidates) {
        if (nodePath(candidate).endsWith(comparison)) {
            index = candidate;
            return true;
        }
    }
    return false;
}

QModelIndex KATQTreeViewAdapter::requireNode(const QString &path)
{
    QModelIndex index;
    if (!findNode(path, index))
        throwAdapterException(QStringLiteral("Can not find treenode ") + path);
    return index;
}

QModelIndex KATQTreeViewAdapter::nodeAt(int position)
{
    const QModelIndexList nodes = collectNodes(QString());
    if (position < 1 || position > nodes.size())
        throwAdapterException(QStringLiteral("Index %1 illegal").arg(position));
    return nodes.at(position - 1);
}

void KATQTreeViewAdapter::expandAncestors(const QModelIndex &index)
{
    QTreeView *tree = view();
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        tree->expand(p);
}

QPoint KATQTreeViewAdapter::nodePoint(const QModelIndex &index, bool value)
{
    QTreeView *tree = view();
    const QRect r = tree->visualRect(index);
    QPoint centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    if (value)
        centre.setX(2 * centre.x() + 1);
    // Through the viewport, so that the frame and the header are both accounted for.
    return tree->viewport()->mapToGlobal(centre);
}

QPoint KATQTreeViewAdapter::checkBoxPoint(const QModelIndex &index)
{
    QTreeView *tree = view();
    const QRect r = tree->visualRect(index);
    return tree->viewport()->mapToGlobal(QPoint(r.left() + 10, r.top() + r.height() / 2));
}

void KATQTreeViewAdapter::clickNodeCheckBox(const QModelIndex &index, bool checked)
{
    int clicks = 0;
    const QVariant alt = index.data(kAltCheckRole);
    if (alt.isValid()) {
        const int state = alt.toInt();
        if (checked)
            clicks = state == 1 ? 0 : 1;
        else
            clicks = state == 0 ? 0 : (state == 2 ? 2 : 1);
    } else {
        const int state = index.data(Qt::CheckStateRole).toInt();
        if (checked)
            clicks = state == Qt::Checked ? 0 : 1;
        else
            clicks = state == Qt::Unchecked ? 0 : (state == Qt::PartiallyChecked ? 2 : 1);
    }
    QTreeView *tree = view();
    const QPersistentModelIndex node(index);
    for (int i = 0; i < clicks && node.isValid(); ++i)
        kat::simulateMouseClick(tree, checkBoxPoint(node), QStringLiteral("l"));
}

QString KATQTreeViewAdapter::nodeValues(const QModelIndex &index)
{
    QTreeView *tree = view();
    QAbstractItemModel *model = tree->model();
    QHash<QString, QString> values;
    const int columns = model->columnCount(index.parent());
    const bool header = !tree->isHeaderHidden();
    for (int i = 0; i < columns; ++i) {
        const QString key = header ? model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
        const QModelIndex cell = index.sibling(index.row(), i);
        values.insert(key, cell.isValid() && !tree->isColumnHidden(i) ? displayText(cell) : QString::number(i + 1));
    }
    QString out = QStringLiteral("---");
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out += QStringLiteral("\r\n%1: %2").arg(it.key(), it.value());
    return out;
}

void KATQTreeViewAdapter::editCurrent(const QString &text, int role)
{
    QTreeView *tree = view();
    const QModelIndex current = tree->currentIndex();
    if (tree->editTriggers() == QAbstractItemView::NoEditTriggers || !(current.flags() & Qt::ItemIsEditable))
        throwAdapterException(QStringLiteral("此节点不允许编辑"));
    tree->model()->setData(current, text, role);
    tree->update(current);
}

void KATQTreeViewAdapter::rightClick()
{
    QTreeView *tree = view();
    const QModelIndex current = tree->currentIndex();
    if (!current.isValid()) {
        IControl::rightClick();
        return;
    }
    kat::ensureIndexVisible(tree, current);
    kat::simulateMouseClick(tree->viewport(), nodePoint(current), QStringLiteral("r"));
}

void KATQTreeViewAdapter::active() { view()->setFocus(Qt::OtherFocusReason); }

QString KATQTreeViewAdapter::getText() { return displayText(view()->currentIndex()); }

void KATQTreeViewAdapter::setText(QString strText, bool) { editCurrent(strText, Qt::EditRole); }

QString KATQTreeViewAdapter::getText(QString strANameArr)
{
    if (strANameArr.isEmpty())
        return displayText(view()->currentIndex());
    const QModelIndex node = requireNode(strANameArr);
    return displayText(node.sibling(node.row(), node.column() + 1));
}

QString KATQTreeViewAdapter::selected()
{
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? nodePath(current) : QString();
}

void KATQTreeViewAdapter::dblClick(QString strANameArr)
{
    const QModelIndex node = requireNode(strANameArr);
    expandAncestors(node);
    kat::ensureIndexVisible(view(), node);
    kat::simulateDoubleClick(view(), nodePoint(node));
}

void KATQTreeViewAdapter::click(QString strANameArr, bool value)
{
    const QModelIndex node = requireNode(strANameArr);
    expandAncestors(node);
    kat::ensureIndexVisible(view(), node);
    kat::simulateMouseClick(view(), nodePoint(node, value), QStringLiteral("l"));
}

void KATQTreeViewAdapter::select(QString strANameArr)
{
    QTreeView *tree = view();
    const QModelIndex node = requireNode(strANameArr);
    expandAncestors(node);
    tree->setCurrentIndex(node);
    Q_EMIT tree->clicked(node);
    tree->setFocus(Qt::OtherFocusReason);
}

void KATQTreeViewAdapter::setText(QString strANameArr, QString strAValue)
{
    const QModelIndex node = requireNode(strANameArr);
    if (!(node.flags() & Qt::ItemIsEditable))
        throwAdapterException(QStringLiteral("This treenode can not be edited"));
    view()->setCurrentIndex(node);
    editCurrent(strAValue, Qt::EditRole);
}

void KATQTreeViewAdapter::setChecked(QString strANameArr, bool bAValue)
{
    const QModelIndex node = requireNode(strANameArr);
    expandAncestors(node);
    kat::ensureIndexVisible(view(), node);
    clickNodeCheckBox(node, bAValue);
}

void KATQTreeViewAdapter::setChecked(QString strANameArr, QString direction, bool bAValue)
{
    const QModelIndex node = requireNode(strANameArr);
    expandAncestors(node);
    kat::ensureIndexVisible(view(), node);
    if (direction != QLatin1String(">"))
        return;
    const QModelIndex right = node.sibling(node.row(), node.column() + 1);
    if (right.isValid())
        view()->model()->setData(right, bAValue ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void KATQTreeViewAdapter::setExpand(QString strANameArr)
{
    const QModelIndex node = requireNode(strANameArr);
    view()->expand(node);
    view()->viewport()->update();
}

int KATQTreeViewAdapter::countVisibleDescendants(const QModelIndex &index, int depth)
{
    QTreeView *tree = view();
    QAbstractItemModel *model = tree->model();
    if (depth > kMaxDepth || flatGuard(index, 0))
        return 0;
    int count = 0;
    for (int i = 0;; ++i) {
        const QModelIndex child = model->index(i, 0, index);
        if (!child.isValid() || model->index(i, 0, child) == child)
            break;
        if (!tree->isRowHidden(i, index))
            count += 1 + countVisibleDescendants(child, depth + 1);
    }
    return count;
}

int KATQTreeViewAdapter::getCount()
{
    QTreeView *tree = view();
    QAbstractItemModel *model = tree->model();
    if (!model)
        return 0;
    const QModelIndex root = tree->rootIndex();
    if (root.isValid())
        return 1 + countVisibleDescendants(root, 0);
    int count = 0;
    for (int r = 0;; ++r) {
        const QModelIndex index = model->index(r, 0);
        if (!index.isValid())
            break;
        if (!tree->isRowHidden(r, QModelIndex()))
            count += 1 + countVisibleDescendants(index, 0);
    }
    return count;
}

int KATQTreeViewAdapter::getLevel(QString strANameArr)
{
    int level = 0;
    for (QModelIndex i = requireNode(strANameArr); i.isValid(); i = i.parent())
        ++level;
    return level;
}

bool KATQTreeViewAdapter::getExpanded(QString strANameArr) { return view()->isExpanded(requireNode(strANameArr)); }

bool KATQTreeViewAdapter::findTreeNode(QString strANameArr)
{
    QModelIndex index;
    return findNode(strANameArr, index);
}

QString KATQTreeViewAdapter::getTextbyIndex(int nAIndex) { return displayText(nodeAt(nAIndex)); }

void KATQTreeViewAdapter::selectbyIndex(int nAIndex)
{
    const QModelIndex node = nodeAt(nAIndex);
    expandAncestors(node);
    view()->setCurrentIndex(node);
}

void KATQTreeViewAdapter::dbClickbyIndex(int nAIndex)
{
    const QModelIndex node = nodeAt(nAIndex);
    expandAncestors(node);
    kat::simulateDoubleClick(view(), nodePoint(node));
}

int KATQTreeViewAdapter::getIndexbyText(QString strANameArr)
{
    const QModelIndexList nodes = collectNodes(QString());
    for (int i = 0; i < nodes.size(); ++i)
        if (displayText(nodes.at(i)) == strANameArr)
            return i + 1;
    return -1;
}

void KATQTreeViewAdapter::setCheckedbyIndex(int nAIndex, bool bAValue) { clickNodeCheckBox(nodeAt(nAIndex), bAValue); }

bool KATQTreeViewAdapter::isLeaf(QString strANameArr)
{
    QModelIndex index;
    if (!findNode(strANameArr, index))
        return false;
    return !view()->model()->index(0, 0, index).isValid();
}

QString KATQTreeViewAdapter::getNodeValues(QString strNodeName) { return nodeValues(requireNode(strNodeName)); }

QString KATQTreeViewAdapter::getNodeValuesByIndex(int nIndex) { return nodeValues(nodeAt(nIndex)); }

void KATQTreeViewAdapter::mouseDrag(QString strNodeName)
{
    QModelIndex node;
    if (!findNode(strNodeName, node))
        throwAdapterException(QStringLiteral("Can not find ") + strNodeName + QStringLiteral("in Treeview"));
    QTreeView *tree = view();
    expandAncestors(node);
    kat::ensureIndexVisible(tree, node);
    QWidget *viewport = tree->viewport();
    const QPoint p1 = nodePoint(node);
    const QPoint p2 = tree->mapToGlobal(tree->rect().center()) + QPoint(tree->width(), 0);
    const QPoint p3 = p2 + QPoint(10, 0);
    QCursor::setPos(p1);
    QMouseEvent press(QEvent::MouseButtonPress, viewport->mapFromGlobal(p1), p1, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCursor::setPos(p2);
    QMouseEvent move1(QEvent::MouseMove, viewport->mapFromGlobal(p2), p2, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCursor::setPos(p3);
    QMouseEvent move2(QEvent::MouseMove, viewport->mapFromGlobal(p3), p3, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The press is released at the end, so that no mouse grab outlives the command.
    QMouseEvent release(QEvent::MouseButtonRelease, viewport->mapFromGlobal(p3), p3, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::processEvents();
    QPointer<QWidget> target(viewport);
    for (QMouseEvent *event : {&press, &move1, &move2, &release})
        if (target)
            QApplication::sendEvent(target, event);
}

bool KATQTreeViewAdapter::getchecked(QString strNodeName)
{
    QModelIndex node;
    if (!findNode(strNodeName, node))
        throwAdapterException(QStringLiteral("Can not find treeNode ") + strNodeName);
    const QVariant alt = node.data(kAltCheckRole);
    if (alt.isValid())
        return alt.toInt() == 1;
    const QVariant state = node.data(Qt::CheckStateRole);
    if (state.isNull())
        throwAdapterException(QStringLiteral("This TreeNode does not have checked attribute"));
    return state.toInt() == Qt::Checked;
}

bool KATQTreeViewAdapter::getchecked(QString strNodeName, QString direction)
{
    if (direction != QLatin1String(">"))
        return getchecked(strNodeName);
    QModelIndex node;
    if (!findNode(strNodeName, node))
        return false;
    const QVariant state = node.sibling(node.row(), node.column() + 1).data(Qt::CheckStateRole);
    if (state.isNull())
        throwAdapterException(QStringLiteral("This TreeNode does not have checked attribute"));
    return state.toInt() == Qt::Checked;
}

QString KATQTreeWidgetAdapter::getText()
{
    auto *tree = qobject_cast<QTreeWidget *>(view());
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    if (!item)
        throwAdapterException(QStringLiteral("the item is unchecked, please select an item"));
    QStringList texts;
    for (int c = 0; c < item->columnCount(); ++c)
        texts.append(item->text(c));
    return texts.join(QLatin1Char('|'));
}

void KATQTreeWidgetAdapter::setText(QString strANameArr, QString strAValue)
{
    QTreeView *tree = view();
    const QModelIndex node = requireNode(strANameArr);
    tree->setCurrentIndex(node);
    const QModelIndex current = tree->currentIndex();
    if (!(current.flags() & Qt::ItemIsEditable))
        throwAdapterException(QStringLiteral("This treenode can not be edited"));
    tree->model()->setData(current, strAValue, Qt::DisplayRole);
    tree->update(current);
}

QList<QTreeWidgetItem *> KATQTreeWidgetAdapter::findItemsInColumns(const QString &text, int &column)
{
    auto *tree = qobject_cast<QTreeWidget *>(view());
    if (!tree)
        return {};
    for (int c = 0; c < tree->columnCount(); ++c) {
        const QList<QTreeWidgetItem *> items = tree->findItems(text, Qt::MatchRecursive, c);
        if (!items.isEmpty()) {
            column = c;
            return items;
        }
    }
    return {};
}

bool KATQTreeWidgetAdapter::findTreeNode(QString strANameArr)
{
    int column = 0;
    return !findItemsInColumns(strANameArr, column).isEmpty();
}

void KATQTreeWidgetAdapter::setSelected(QString strANameArr, bool bAValue)
{
    int column = 0;
    const QList<QTreeWidgetItem *> items = findItemsInColumns(strANameArr, column);
    if (items.isEmpty())
        throwAdapterException(QStringLiteral("Can not find treenode ") + strANameArr);
    for (QTreeWidgetItem *item : items) {
        if (bAValue && item->checkState(column) == Qt::Unchecked)
            item->setCheckState(column, Qt::Checked);
        else if (!bAValue && item->checkState(column) == Qt::Checked)
            item->setCheckState(column, Qt::Unchecked);
    }
}

void KATQTreeWidgetAdapter::setCurNodeChecked(bool bAValue, int col)
{
    auto *tree = qobject_cast<QTreeWidget *>(view());
    QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    if (!item || col < 1)
        return;
    item->setCheckState(col - 1, bAValue ? Qt::Checked : Qt::Unchecked);
}
