#pragma once
// The viewer's page over the working copy of the program's model: the analysis templates as a
// tree of two levels, the stored query script of the chosen template and its result as a table.
#include "ktb/ktbhandles.h"

#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QWidget>

class IKKCEDataViewDataSource;
class KTBTableDataSource;
class QAction;
class QPushButton;
class QTableView;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

class KKCEDataView : public QWidget {
    Q_OBJECT
public:
    explicit KKCEDataView(QWidget *parent = nullptr);

    // Not owned.
    void setDataSource(IKKCEDataViewDataSource *source) { m_pDataSource = source; }
    void loadTemplateTree();
    void runScript(const QString &sql);

    QTreeWidget *m_treeWidget = nullptr;
    QTextEdit *m_scriptEdit = nullptr; // "textEdit_2"
    QTableView *m_tableView = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QTextEdit *m_cellEdit = nullptr; // "textEdit"
    QAction *m_pCopyAction = nullptr;

public Q_SLOTS:
    void onItemChanged(QTreeWidgetItem *item, int column);
    // Runs the script box's text as edited; no control of the form triggers it.
    void onRun();
    void onRefresh();
    void onCopy();
    void ondoubleClicked(QModelIndex index);

private:
    void addTitle(QTreeWidgetItem *item, const KTBRecord &record);
    void clearTable();

    QMap<QTreeWidgetItem *, int> m_mapScriptIds;
    QString m_strCurrentScript;
    IKKCEDataViewDataSource *m_pDataSource = nullptr;
    // The table view's model, owned; null while the view shows none.
    KTBTableDataSource *m_pTableSource = nullptr;
};
