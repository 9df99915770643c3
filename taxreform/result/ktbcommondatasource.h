#pragma once
// A ready-made table DB.<kind> of a data model shown below the header rows of another model, and
// the table JSON that the result tabs export their shown tables in.
#include "ktb/ktb.h"
#include <QAbstractTableModel>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QTableView;

class KTBCommonDataSource : public QAbstractTableModel {
public:
    KTBCommonDataSource();

    // Not owned; set before the source is loaded or shown.
    void setHeaderModel(QAbstractItemModel *header);
    // Replaces the rows by the records of DB.<kind> (the first record of "ZJBF" holds titles and
    // is left out); a missing table or a null model leaves only the header rows.
    void loadTable(KTBModel model, QString kind);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QString kind() const { return m_kind; }

private:
    int headerRows() const;
    int headerColumns() const;
    QString m_kind;
    KTBModel m_model;
    QAbstractItemModel *m_header = nullptr;
    int m_columnCount = 0;
    QVector<QStringList> m_rows;
};

// Writes the table the view shows: its size, the distinct non-empty header texts with their spans
// and every body row as display texts.
void tableViewToJson(QJsonObject &json, QTableView *view, int headerRows, const QString &tableName);

// The style of the result tabs' table views.
QString resultTableStyleSheet();
