/*
 * The window owns the report model and has KTBReportDataSource copy one table of it for the grid.
 * Edited cells come back from YGZViewReportItem through the delegate interface, which the window
 * implements itself.
 */
#pragma once
// The editor of a province's report definitions ("Report.KTB"): its tables, their cells as
// report items, rows added and removed, a cell's item edited in the item editor, and saving.
#include "core/ygzproject.h"
#include "ygzviewreportitem.h"
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QListWidget;
class QPushButton;
class QTableView;
class QTextEdit;

struct ReportTableEntry {
    QString name;
    QString displayName;
    // Position of the table in the database, and also its row in the list, which is filled in the
    // same order.
    int index = 0;
};

class KTBReportDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit KTBReportDataSource(QObject *parent = nullptr);
    static int headerRowCount() { return 1; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void setTable(const KTBModel &model, const QString &table);

private:
    QStringList m_titles;
    // Record texts without the title row, which rowCount and data add.
    QList<QStringList> m_rows;
};

class YGZViewReport : public QWidget, public YGZProjectManagerBase, public IYGZViewReportItemDelegate {
    Q_OBJECT
public:
    explicit YGZViewReport(QWidget *parent = nullptr);
    ~YGZViewReport() override;
    void setProject(YGZProject *project) override;
    // The row counts the title row, so the first record is row 1. The item stays owned by the
    // caller.
    void onItemSaved(int row, int column, ReportItemData *item) override;
    KTBModel reportModel() const { return m_reportModel; }
    // Null until a cell is first opened for editing.
    YGZViewReportItem *itemEditor() const { return m_itemEditor; }

public Q_SLOTS:
    void on_clicked(const QModelIndex &index);
    void on_addRow();
    void on_deleteRow();
    void on_doubleClicked(const QModelIndex &index);
    void on_save();

private:
    void loadReports();
    void fillReportList();
    void showReportTable(const QString &table);
    KTBTable currentTable() const;

    KTBModel m_reportModel;
    QVector<ReportTableEntry> m_tables;
    KTBReportDataSource *m_source;
    YGZViewReportItem *m_itemEditor = nullptr;
    // Index into m_tables, -1 while no table is chosen.
    int m_current = -1;
    // Table of the cell in the item editor; it can differ from the one at m_current.
    QString m_editedTable;
    // Empty until a report file has loaded, which keeps on_save from writing.
    QString m_reportPath;
    QListWidget *m_list;
    QTableView *m_view;
    QTextEdit *m_path;
    QPushButton *m_save;
};
