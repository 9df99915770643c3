/*
 * Serves a result table to a Qt view. setTable takes the field names and the record count once,
 * while data() fetches each cell from the table by field name.
 */
#include "ktbtabledatasource.h"

#include "ktb/ktbexceptions.h"

KTBTableDataSource::KTBTableDataSource(QObject *parent) : QAbstractTableModel(parent) {}

void KTBTableDataSource::setTable(const KTBTable &table)
{
    if (table.isNull())
        return;
    beginResetModel();
    m_table = table;
    m_fieldNames.clear();
    const KTBFieldSchemas fields = table.schema().fieldSchemas();
    const int count = fields.count();
    for (int i = 0; i < count; ++i)
        m_fieldNames << fields.items(i).fieldName();
    // Counted once, inside the reset, so the row count a view sees changes only together with a
    // reset. Rows whose records have gone since then show empty cells.
    m_recordCount = table.recordCount();
    endResetModel();
}

int KTBTableDataSource::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_table.isNull())
        return 0;
    // One more for the row of names: 3 records give rows 0 to 3, and row 3 reads record 2.
    return m_recordCount + 1;
}

int KTBTableDataSource::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || m_table.isNull())
        return 0;
    return m_fieldNames.size();
}

QVariant KTBTableDataSource::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_fieldNames.size())
        return QVariant();
    if (row == 0)
        return m_fieldNames.at(column);
    try {
        return m_table.records(row - 1).asString(m_fieldNames.at(column));
    } catch (const KVNException &) {
        // A later script may have removed records of a table the result shares.
        return QVariant();
    }
}
