#pragma once
// The check-box tree of a pricing file's project nodes: the user picks the nodes to evaluate.
// Checking a node checks its subtree and settles its ancestors.
#include <QFrame>
#include <QMap>
#include <QString>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// One project node as the pricing flow keeps it; the tree writes bSelected.
struct KMXTreeNode {
    int nSortKey = 0;
    int nParentId = -1; // -1: top level
    QString strId;      // also the node's key in the map
    QString strName;
    bool bSelected = false;
};
using KMXTreeNodeMap = QMap<QString, KMXTreeNode *>;

class KMXTreeFrame : public QFrame {
    Q_OBJECT
public:
    explicit KMXTreeFrame(const QString &key, QWidget *parent = nullptr);

    // Builds the tree once; the nodes stay the caller's.
    void initTree(const QString &title, KMXTreeNodeMap *nodes);
    // Writes every node's selected flag from the tree; true when any node is checked.
    bool collectSelection();

    QTreeWidget *treeWidget() const { return m_treeWidget; }
    QString key() const { return m_strKey; }

public Q_SLOTS:
    void updateStyles(QTreeWidgetItem *item, int column);

private:
    void addChildren(QTreeWidgetItem *parent, const KMXTreeNode *node, const QList<KMXTreeNode *> &rest);
    void collect(QTreeWidgetItem *item);

    QTreeWidget *m_treeWidget = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_coverLabel = nullptr;
    QString m_strKey;
    KMXTreeNodeMap *m_pNodeMap = nullptr;
    bool m_bAnySelected = false;
};
