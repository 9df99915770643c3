#pragma once
// A query result as a read-only table: row 0 holds the field names, each further row one record's
// values as text in field order. Cells are read from the result table when asked, so a large
// result is not copied.
#include "ktb/ktbhandles.h"

#include <QAbstractTableModel>
#include <QStringList>

class KTBTableDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit KTBTableDataSource(QObject *parent = nullptr);

    // A null table changes nothing.
    void setTable(const KTBTable &table);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    KTBTable m_table;
    QStringList m_fieldNames;
    int m_recordCount = 0;
};
