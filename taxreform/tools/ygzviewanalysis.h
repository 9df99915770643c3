#pragma once
// The analysis-query view: the analysis kinds of the regional special model in a tree, a kind's
// stored statement in an editor, the statement run on that model and its result copied as
// comma-separated lines.
#include "core/ygzproject.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <memory>

class QAction;
class QTableView;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

class KTBTableDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit KTBTableDataSource(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void loadTable(const KTBTable &table);

private:
    QList<QStringList> m_rows;
};

class YGZViewAnalysis : public QWidget, public YGZProjectManagerBase {
    Q_OBJECT
public:
    explicit YGZViewAnalysis(QWidget *parent = nullptr);
    ~YGZViewAnalysis() override;
    void setProject(YGZProject *project) override;

public Q_SLOTS:
    void onItemChanged(QTreeWidgetItem *item, int column);
    void onRun();
    void onRefresh();
    void onCopy();

private:
    void loadTree();
    void runScript(const QString &text);
    void setResult(KTBTableDataSource *source);

    QHash<QTreeWidgetItem *, int> m_scripts;
    QString m_loadedScript;
    QAction *m_copy;
    std::unique_ptr<KTBTableDataSource> m_result;
    QTreeWidget *m_tree;
    QTextEdit *m_editor;
    QTableView *m_view;
};
