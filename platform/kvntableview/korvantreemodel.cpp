#include "korvantreemodel.h"

#include <limits>

KorvanTreeModel::KorvanTreeModel(QObject *parent)
    : QAbstractProxyModel(parent)
{
}

KorvanTreeModel::~KorvanTreeModel() = default;

const KTreeDrawInfo &KorvanTreeModel::drawInfo() const { return m_info; }

void KorvanTreeModel::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    for (const QMetaObject::Connection &c : m_sourceConnections)
        disconnect(c);
    m_sourceConnections.clear();
    m_collapsed.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        // Any change of the tree's shape rebuilds the rows, between the source's two signals of
        // it; a value change maps through.
        auto begin = [this] { beginResetModel(); };
        auto end = [this] {
            rebuild();
            endResetModel();
        };
        m_sourceConnections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin)
                            << connect(source, &QAbstractItemModel::modelReset, this, end)
                            << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin)
                            << connect(source, &QAbstractItemModel::layoutChanged, this, end)
                            << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin)
                            << connect(source, &QAbstractItemModel::rowsInserted, this, end)
                            << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin)
                            << connect(source, &QAbstractItemModel::rowsRemoved, this, end)
                            << connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, begin)
                            << connect(source, &QAbstractItemModel::rowsMoved, this, end)
                            << connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, begin)
                            << connect(source, &QAbstractItemModel::columnsInserted, this, end)
                            << connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin)
                            << connect(source, &QAbstractItemModel::columnsRemoved, this, end)
                            << connect(source, &QAbstractItemModel::dataChanged, this,
                                       &KorvanTreeModel::onSourceDataChanged)
                            << connect(source, &QAbstractItemModel::headerDataChanged, this,
                                       &QAbstractItemModel::headerDataChanged);
    }
    rebuild();
    endResetModel();
}

void KorvanTreeModel::appendVisible(const QModelIndex &parent, int parentRow, quint16 level,
                                    QVector<KTreeViewItem> &out) const
{
    // Depth first without recursion, so a deep tree cannot run out of stack.
    struct Pending {
        QModelIndex parent;
        int parentRow;
        quint16 level;
        int next;
        int rows;
    };
    const QAbstractItemModel *source = sourceModel();
    QVector<Pending> stack{{parent, parentRow, level, 0, source->rowCount(parent)}};
    while (!stack.isEmpty()) {
        Pending &top = stack.last();
        if (top.next >= top.rows) {
            stack.removeLast();
            continue;
        }
        const int r = top.next++;
        const QModelIndex child = source->index(r, 0, top.parent);
        KTreeViewItem item;
        item.level = top.level;
        item.parentItem = top.parentRow;
        item.sourceIndex = child;
        item.hasChildren = source->rowCount(child) > 0;
        item.hasMoreSiblings = r + 1 < top.rows;
        item.expanded = item.hasChildren && !m_collapsed.contains(child);
        out.append(item);
        // Rows deeper than 16 bits of level stay hidden rather than wrap around.
        if (item.expanded && item.level < std::numeric_limits<quint16>::max()) {
            // The parent's row counts in out; expand only counts the rows it gets.
            const Pending deeper{child, out.size() - 1, quint16(item.level + 1), 0, source->rowCount(child)};
            stack.append(deeper);
        }
    }
}

void KorvanTreeModel::rebuild()
{
    m_info.viewItems.clear();
    m_rowOf.clear();
    if (!sourceModel())
        return;
    // Collapsed marks of rows that went away are dropped.
    for (auto it = m_collapsed.begin(); it != m_collapsed.end();) {
        if (it->isValid())
            ++it;
        else
            it = m_collapsed.erase(it);
    }
    appendVisible(QModelIndex(), -1, 0, m_info.viewItems);
    for (int r = 0; r < m_info.viewItems.size(); ++r)
        m_rowOf.insert(m_info.viewItems[r].sourceIndex, r);
}

int KorvanTreeModel::visibleDescendants(int row) const
{
    const QVector<KTreeViewItem> &items = m_info.viewItems;
    const quint16 level = items[row].level;
    int n = row + 1;
    while (n < items.size() && items[n].level > level)
        ++n;
    return n - row - 1;
}

bool KorvanTreeModel::expand(int row)
{
    if (row < 0 || row >= m_info.viewItems.size())
        return false;
    const KTreeViewItem &item = m_info.viewItems[row];
    if (!item.hasChildren || item.expanded)
        return false;
    m_collapsed.remove(item.sourceIndex);
    QVector<KTreeViewItem> shown;
    if (item.level < std::numeric_limits<quint16>::max())
        appendVisible(item.sourceIndex, row, quint16(item.level + 1), shown);
    if (shown.isEmpty()) {
        rebuild();
        return true;
    }
    beginInsertRows(QModelIndex(), row + 1, row + shown.size());
    rebuild();
    endInsertRows();
    return true;
}

bool KorvanTreeModel::collapse(int row)
{
    if (row < 0 || row >= m_info.viewItems.size())
        return false;
    const KTreeViewItem &item = m_info.viewItems[row];
    if (!item.expanded)
        return false;
    const int hidden = visibleDescendants(row);
    m_collapsed.insert(item.sourceIndex);
    if (hidden == 0) {
        rebuild();
        return true;
    }
    beginRemoveRows(QModelIndex(), row + 1, row + hidden);
    rebuild();
    endRemoveRows();
    return true;
}

bool KorvanTreeModel::isExpanded(int row) const
{
    return row >= 0 && row < m_info.viewItems.size() && m_info.viewItems[row].expanded;
}

void KorvanTreeModel::expandAll()
{
    beginResetModel();
    m_collapsed.clear();
    rebuild();
    endResetModel();
}

void KorvanTreeModel::collapseAll()
{
    beginResetModel();
    m_collapsed.clear();
    if (QAbstractItemModel *source = sourceModel()) {
        // Every row with children, at any depth.
        QVector<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeLast();
            for (int r = 0; r < source->rowCount(parent); ++r) {
                const QModelIndex child = source->index(r, 0, parent);
                if (source->rowCount(child) > 0) {
                    m_collapsed.insert(child);
                    pending.append(child);
                }
            }
        }
    }
    rebuild();
    endResetModel();
}

QModelIndex KorvanTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex KorvanTreeModel::parent(const QModelIndex &) const { return QModelIndex(); }

int KorvanTreeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_info.viewItems.size();
}

int KorvanTreeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool KorvanTreeModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_info.viewItems.isEmpty();
}

QModelIndex KorvanTreeModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= m_info.viewItems.size())
        return QModelIndex();
    const QModelIndex first = m_info.viewItems[proxyIndex.row()].sourceIndex;
    return first.isValid() ? sourceModel()->index(first.row(), proxyIndex.column(), first.parent()) : QModelIndex();
}

QModelIndex KorvanTreeModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return QModelIndex();
    const auto it = m_rowOf.constFind(sourceIndex.sibling(sourceIndex.row(), 0));
    return it == m_rowOf.constEnd() ? QModelIndex() : createIndex(it.value(), sourceIndex.column());
}

QVariant KorvanTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, orientation, role);
    return QAbstractItemModel::headerData(section, orientation, role);
}

void KorvanTreeModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                          const QVector<int> &roles)
{
    // The changed block may hold hidden rows; each visible one is told on its own.
    const QModelIndex parent = topLeft.parent();
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const QModelIndex left = mapFromSource(sourceModel()->index(r, topLeft.column(), parent));
        if (left.isValid())
            Q_EMIT dataChanged(left, index(left.row(), bottomRight.column()), roles);
    }
}
