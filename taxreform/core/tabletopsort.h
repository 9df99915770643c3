#pragma once
// Table names in an order where every table follows its foreign-key masters. Tables on a cycle,
// and the tables that depend on them, are left out.
#include <QString>
#include <QStringList>
#include <QVector>

namespace YGZ {

struct TableNode {
    int nId = 0;
    QString strTableName;
    QVector<int> vecDependIds;
    int nMark = 0;
};

class TableTopSort {
public:
    TableTopSort() = default;
    virtual ~TableTopSort();
    virtual void sort();

    // Registers the name unless a node of exactly that name exists.
    void addNode(const QString &name);
    // The table depends on the master; an empty name only registers the other.
    void addRelation(const QString &table, const QString &master);
    // The first node whose name equals the name ignoring case; -1 when there is none.
    int indexOf(const QString &name) const;
    bool isFinished() const { return m_order.size() >= m_nodes.size(); }
    QString tableName(int id) const;
    QStringList sortedTables() const;

    const QVector<TableNode> &nodes() const { return m_nodes; }
    const QVector<int> &order() const { return m_order; }

private:
    QVector<TableNode> m_nodes;
    QVector<int> m_order;
};

} // namespace YGZ
