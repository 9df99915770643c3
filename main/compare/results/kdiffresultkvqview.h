#pragma once
// The main-quantity page of the comparison results: every quantity index item, numbered like an
// outline, with each project's quantity per square metre and a histogram of the selected row.
#include "comparecentre/charts/ikmxhistogramdatasource.h"

#include <QAbstractTableModel>
#include <QItemSelection>
#include <QMap>
#include <QVector>
#include <QWidget>

#include <vector>

class KDiffDataSource;
class KFrozenTableSetting;
class KMultiHeaderSetting;
class KMXHistogramView;
class QTableView;

class KVQData : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit KVQData(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    virtual void loadData(KDiffDataSource *source);

    // (code, name, unit) per row.
    const std::vector<std::vector<QString>> &rows() const { return m_rows; }
    const QVector<QString> &projectNames() const { return m_projectNames; }
    // The number of the first row of the code.
    QString outlineNumber(const QString &code) const;
    // The first row where some project has a figure of its own (not a heading); 0 when none has.
    int firstRowWithFigures() const;

protected:
    void loadProjects(QStringList *ids);
    void numberCodes();
    void loadValues();

    KDiffDataSource *m_source = nullptr;
    std::vector<std::vector<QString>> m_rows;
    std::vector<std::vector<double>> m_values;
    // Per value: the project's record is a group heading, with no figure of its own.
    std::vector<std::vector<bool>> m_headings;
    // Per row: some project has a record of it that is no heading.
    std::vector<bool> m_figures;
    QVector<QString> m_projectNames;
    // Per row: its outline number. Two rows may share a code (the bills a project lists under
    // an other-code element are numbered per project), each keeps its own number.
    std::vector<QString> m_numbers;
};

class KVQHeaderData : public KVQData {
    Q_OBJECT
public:
    explicit KVQHeaderData(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void loadData(KDiffDataSource *source) override;
};

class KVQHistogramDataSource : public IKMXHistogramDataSource {
public:
    ~KVQHistogramDataSource() override;
    int count() override;
    QString name(int i) override;
    double value(int i) override;
    QString title() override;
    QString unit() override;

    void setData(int row, KVQData *model);

private:
    QString m_title;
    QString m_unit;
    QVector<QString> m_names;
    QVector<double> m_values;
};

class KDiffResultKVQView : public QWidget {
    Q_OBJECT
public:
    explicit KDiffResultKVQView(QWidget *parent = nullptr);
    ~KDiffResultKVQView() override;

    void setDataSource(KDiffDataSource *source);
    void refresh();
    void adjustColumnWidths();
    bool eventFilter(QObject *object, QEvent *event) override;

    KVQData *tableModel() const { return m_model; }
    KVQHeaderData *headerModel() const { return m_headerModel; }
    KVQHistogramDataSource *histogramSource() const { return m_histogramSource; }
    KMXHistogramView *histogramView() const { return m_histogram; }
    QTableView *tableView() const { return m_table; }
    QTableView *headerView() const { return m_header; }
    QWidget *widgetTable() const { return m_widgetTable; }

public Q_SLOTS:
    void slot_onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void slot_onSectionResized(int logicalIndex, int oldSize, int newSize);

private:
    void setupForm();

    KVQData *m_model = nullptr;
    KVQHistogramDataSource *m_histogramSource = nullptr;
    QWidget *m_graph = nullptr;
    QWidget *m_widgetTable = nullptr;
    QTableView *m_header = nullptr;
    QTableView *m_table = nullptr;
    KMXHistogramView *m_histogram = nullptr;
    KVQHeaderData *m_headerModel = nullptr;
    KFrozenTableSetting *m_tableFrozen = nullptr;
    KFrozenTableSetting *m_headerFrozen = nullptr;
    KMultiHeaderSetting *m_multiHeader = nullptr;
};
