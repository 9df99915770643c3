#pragma once
// The single-project page of the comparison results: per project the cost per square metre and
// the share of the whole project, of each element below it and of each element below 001001 (with
// a remainder "其他" the page adds), and a histogram of the selected row.
#include "comparecentre/charts/ikmxhistogramdatasource.h"
#include "kdiffresultcommon.h"
#include "kvncommon/korvanabstractitemmodel.h"

#include <QItemSelection>
#include <QVector>
#include <QWidget>

#include <vector>

class KDiffDataSource;
class KFrozenTableSetting;
class KMultiHeaderSetting;
class KMXHistogramView;
class QTableView;

class DXGCViewData : public KorvanAbstractItemModel {
    Q_OBJECT
public:
    explicit DXGCViewData(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    virtual void loadData(KDiffDataSource *source);

    // (CtrlUUID, NodeName) per project.
    const std::vector<std::vector<QString>> &projects() const { return m_projects; }
    // The code of element row r (table row r + 1).
    QString rowCode(int elementRow) const { return m_codes.value(elementRow); }
    // The code the remainder records of the last load took, empty when none.
    QString remainderCode() const { return m_remainderCode; }

    // Marks the remainder records in MatchResult, so that a reload takes them out first.
    static QString remainderMark();

protected:
    void loadProjects();
    void appendOtherRecords();
    void buildRows();
    void loadValues();
    QVariant cellLook(int role, int column) const;

    std::vector<std::vector<QString>> m_projects;
    QVector<QString> m_names;
    std::vector<std::vector<double>> m_values;
    QVector<QString> m_labels;
    KDiffDataSource *m_source = nullptr;
    QVector<QString> m_codes;
    QString m_remainderCode;
    kdiffresult::MatchValues m_matchValues;
};

class DXGCHeaderData : public DXGCViewData {
    Q_OBJECT
public:
    explicit DXGCHeaderData(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void loadData(KDiffDataSource *source) override;
};

class DXGCHistogramDataSource : public IKMXHistogramDataSource {
public:
    ~DXGCHistogramDataSource() override;
    int count() override;
    QString name(int i) override;
    double value(int i) override;
    QString title() override;
    QString unit() override;

    void setData(int row, DXGCViewData *model);

private:
    QString m_title;
    QString m_unit;
    QVector<QString> m_names;
    QVector<double> m_values;
};

class KDiffResultDXGCView : public QWidget {
    Q_OBJECT
public:
    explicit KDiffResultDXGCView(QWidget *parent = nullptr);
    ~KDiffResultDXGCView() override;

    void setDataSource(KDiffDataSource *source) { m_source = source; }
    void reload();
    void adjustColumnWidths();
    bool eventFilter(QObject *object, QEvent *event) override;
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

    DXGCViewData *tableModel() const { return m_model; }
    DXGCHeaderData *headerModel() const { return m_headerModel; }
    DXGCHistogramDataSource *histogramSource() const { return m_histogramSource; }
    KMXHistogramView *histogramView() const { return m_histogram; }
    QTableView *tableView() const { return m_table; }
    QTableView *headerView() const { return m_header; }
    QWidget *widgetTable() const { return m_widgetTable; }
    KFrozenTableSetting *tableFrozen() const { return m_tableFrozen; }
    KFrozenTableSetting *headerFrozen() const { return m_headerFrozen; }

private:
    void setupForm();

    QWidget *m_graph = nullptr;
    QWidget *m_widgetTable = nullptr;
    QTableView *m_header = nullptr;
    QTableView *m_table = nullptr;
    KMXHistogramView *m_histogram = nullptr;
    DXGCViewData *m_model = nullptr;
    DXGCHeaderData *m_headerModel = nullptr;
    KDiffDataSource *m_source = nullptr;
    DXGCHistogramDataSource *m_histogramSource = nullptr;
    KFrozenTableSetting *m_tableFrozen = nullptr;
    KFrozenTableSetting *m_headerFrozen = nullptr;
    KMultiHeaderSetting *m_multiHeader = nullptr;
};
