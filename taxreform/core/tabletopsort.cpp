/*
 * Orders tables in passes: each pass places the nodes with no open dependency, then strikes them
 * from the dependencies of the others. A node's id is its index in the node list, and relations
 * and the resulting order hold ids, which sortedTables() turns back into names. Relations must be
 * complete before sort(), because sorting uses them up.
 */
#include "tabletopsort.h"
#include <QDebug>

namespace YGZ {

TableTopSort::~TableTopSort() = default;

void TableTopSort::addNode(const QString &name)
{
    for (const TableNode &node : m_nodes)
        if (node.strTableName == name)
            return;
    TableNode node;
    node.nId = m_nodes.size();
    node.strTableName = name;
    m_nodes.append(node);
}

void TableTopSort::addRelation(const QString &table, const QString &master)
{
    if (!table.isEmpty())
        addNode(table);
    if (!master.isEmpty())
        addNode(master);
    // Looked up ignoring case, so the relation may land on an earlier node than the one just
    // added: after "Resource", a master "RESOURCE" gets its own node but the dependency points to
    // "Resource".
    const int a = indexOf(table);
    const int b = indexOf(master);
    if (a == -1 || b == -1)
        return;
    // Taken only after both addNode() calls, since appending may move the nodes.
    TableNode &node = m_nodes[a];
    if (!node.vecDependIds.contains(b))
        node.vecDependIds.append(b);
    node.nMark = node.vecDependIds.size();
}

int TableTopSort::indexOf(const QString &name) const
{
    for (const TableNode &node : m_nodes)
        if (node.strTableName.size() == name.size() && node.strTableName.compare(name, Qt::CaseInsensitive) == 0)
            return node.nId;
    return -1;
}

QString TableTopSort::tableName(int id) const
{
    for (const TableNode &node : m_nodes)
        if (node.nId == id)
            return node.strTableName;
    return QString();
}

QStringList TableTopSort::sortedTables() const
{
    QStringList names;
    for (int id : m_order)
        names << tableName(id);
    return names;
}

void TableTopSort::sort()
{
    m_order.clear();
    qDebug().noquote() << QString(37, QLatin1Char('+'));
    while (!isFinished()) {
        const int before = m_order.size();
        for (const TableNode &node : m_nodes) {
            qDebug().noquote() << QString(22, QLatin1Char('-'));
            qDebug().noquote() << "strTableName---" << node.strTableName;
            qDebug().noquote() << "nMark---------" << node.nMark;
            if (node.nMark < 1 && !m_order.contains(node.nId))
                m_order.append(node.nId);
        }
        // A pass that places nothing means the remaining nodes wait on each other or on
        // themselves; without this return the loop would not end.
        if (m_order.size() == before)
            return;
        // Marks fall only after the pass is complete, so a table never joins the pass of its
        // master. With T3 on T2 and T2 on T1, the passes are T1, T2, T3.
        for (int k = before; k < m_order.size(); ++k) {
            const int placed = m_order.at(k);
            qDebug().noquote() << "nId-----------" << placed;
            qDebug().noquote() << "strTableName---" << tableName(placed);
            for (TableNode &node : m_nodes) {
                qDebug().noquote() << QString(36, QLatin1Char('+'));
                qDebug().noquote() << "strTableName---" << node.strTableName;
                if (node.vecDependIds.contains(placed)) {
                    --node.nMark;
                    node.vecDependIds.removeAll(placed);
                }
            }
        }
    }
}

} // namespace YGZ
