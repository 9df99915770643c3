#pragma once
// The tree model of the maker's table views: a source model's tree shown as a flat table of its
// visible rows (every row whose ancestors are all expanded, depth first), with what the branch
// drawing needs per row in drawInfo. Rows start expanded. Callers include
// "kvntableview/korvantreemodel.h".
#include "kvntableviewexport.h"

#include <QAbstractProxyModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <QVector>

// One visible row.
struct KVNTABLEVIEW_EXPORT KTreeViewItem {
    // Depth below the top level (0).
    quint16 level = 0;
    bool expanded = false;
    bool hasChildren = false;
    // A later sibling exists, so the branch line goes on below the row.
    bool hasMoreSiblings = false;
    // The visible row of the parent, -1 at the top level.
    int parentItem = -1;
    // Column 0 of the row in the source model.
    QPersistentModelIndex sourceIndex;
};

struct KVNTABLEVIEW_EXPORT KTreeDrawInfo {
    // One entry per visible row, in row order.
    QVector<KTreeViewItem> viewItems;
};

class KVNTABLEVIEW_EXPORT KorvanTreeModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit KorvanTreeModel(QObject *parent = nullptr);
    ~KorvanTreeModel() override;

    void setSourceModel(QAbstractItemModel *source) override;
    const KTreeDrawInfo &drawInfo() const;

    // Shows (hides) the children of the visible row; false when the row has none or nothing
    // changes.
    bool expand(int row);
    bool collapse(int row);
    bool isExpanded(int row) const;
    void expandAll();
    void collapseAll();

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuild();
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void appendVisible(const QModelIndex &parent, int parentRow, quint16 level, QVector<KTreeViewItem> &out) const;
    // The number of visible rows below the row that belong to its subtree.
    int visibleDescendants(int row) const;

    KTreeDrawInfo m_info;
    QHash<QPersistentModelIndex, int> m_rowOf;
    QSet<QPersistentModelIndex> m_collapsed;
    QVector<QMetaObject::Connection> m_sourceConnections;
};
