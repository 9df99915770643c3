/*
 * Declares the parts of the page: a table model for the body, a subclass of it for the separate
 * header table, a delegate for the link cells, a data source for the chart, and the widget that
 * keeps pointers to them all. Both models are loaded with a data source and a code through the
 * same virtual loadData(). Rows are passed between the parts as plain row numbers: the delegate's
 * signal, the detail slot and the histogram's setData() each take one.
 */
#pragma once
// The bill-item page of the comparison results: one tab per trade, the trade's bill items with
// each project's cost per square metre, a link to the item's detail, and a histogram of the
// selected row.
#include "comparecentre/charts/ikmxhistogramdatasource.h"
#include "kdiffresultcommon.h"

#include <QAbstractTableModel>
#include <QItemDelegate>
#include <QItemSelection>
#include <QVector>
#include <QWidget>

#include <vector>

// Just pointers to these types appear here, so forward declarations are enough.
// IKMXHistogramDataSource is a base class below and needs its full header.
class KCompareMultiTabView;
class KDiffDataSource;
class KFrozenTableSetting;
class KMultiHeaderSetting;
class KMXHistogramView;
class QPushButton;
class QTableView;

class FBFXData : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FBFXData(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Virtual so that a header model held as an FBFXData pointer still runs its own loading.
    virtual void loadData(KDiffDataSource *source, QString code);

    // Returns a reference to the model's own vector, as rows() does, so a caller that keeps the
    // data across a reload must copy it.
    const std::vector<std::vector<QString>> &projects() const { return m_projects; }
    // (PbsElementName, PbsElementCode) per row.
    const std::vector<std::vector<QString>> &rows() const { return m_rows; }
    QString currentCode() const { return m_code; }

protected:
    QVariant cellLook(int role, int column) const;

    std::vector<std::vector<QString>> m_projects;
    std::vector<std::vector<QString>> m_rows;
    std::vector<std::vector<double>> m_values;
    QString m_code;
    KDiffDataSource *m_source = nullptr;
};

// Replaces the row count, cells, flags and loading of FBFXData but inherits columnCount(), so a
// change to the base column count reaches the header table too.
class FBFXHeaderData : public FBFXData {
    Q_OBJECT
public:
    explicit FBFXHeaderData(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void loadData(KDiffDataSource *source, QString code) override;
};

// Draws "查看明细" in the link column and reports a release anywhere in its cells.
class ButtonDelegate : public QItemDelegate {
    Q_OBJECT
public:
    ButtonDelegate(QObject *parent, QTableView *table);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;

Q_SIGNALS:
    void sig_clicked(int row);

private:
    QTableView *m_table;
};

class FBFXHistogramDataSource : public IKMXHistogramDataSource {
public:
    ~FBFXHistogramDataSource() override;
    int count() override;
    QString name(int i) override;
    double value(int i) override;
    QString title() override;
    QString unit() override;

    // The title, unit, names and values are held by value and no model pointer is stored, so a
    // later reload of the model does not show here until setData() is called again.
    virtual void setData(int row, FBFXData *model);

private:
    QString m_title;
    QString m_unit;
    QVector<QString> m_names;
    QVector<double> m_values;
};

class KDiffResultFBFXView : public QWidget {
    Q_OBJECT
public:
    explicit KDiffResultFBFXView(QWidget *parent = nullptr);
    ~KDiffResultFBFXView() override;

    // Stores the pointer and does nothing else: no model is loaded and no tab is rebuilt by this
    // call.
    void setDataSource(KDiffDataSource *source) { m_source = source; }
    void reloadTabs();
    // The view has its own code beside FBFXData::currentCode(). They are separate strings, so code
    // that changes one must keep the other in step.
    QString currentCode() const { return m_code; }
    int detailRow() const { return m_detailRow; }
    void adjustColumnWidths();
    bool eventFilter(QObject *object, QEvent *event) override;

    FBFXData *tableModel() const { return m_model; }
    FBFXHeaderData *headerModel() const { return m_headerModel; }
    FBFXHistogramDataSource *histogramSource() const { return m_histogramSource; }
    KMXHistogramView *histogramView() const { return m_histogram; }
    KCompareMultiTabView *tabView() const { return m_tabs; }
    ButtonDelegate *delegate() const { return m_delegate; }
    QTableView *tableView() const { return m_table; }
    QTableView *headerView() const { return m_header; }
    QWidget *widgetTable() const { return m_widgetTable; }
    const std::vector<std::vector<QString>> &trades() const { return m_trades; }

Q_SIGNALS:
    void sig_tabChange(int key);

public Q_SLOTS:
    void slot_onDetail(int row);
    void slot_onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void slot_onItemClicked(int nIndex);

private:
    void setupForm();

    QWidget *m_graph = nullptr;
    QWidget *m_tabLayoutHost = nullptr;
    QWidget *m_widgetTable = nullptr;
    QTableView *m_header = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_detailButton = nullptr;
    KMXHistogramView *m_histogram = nullptr;
    FBFXHistogramDataSource *m_histogramSource = nullptr;
    KCompareMultiTabView *m_tabs = nullptr;
    FBFXHeaderData *m_headerModel = nullptr;
    KMultiHeaderSetting *m_multiHeader = nullptr;
    KDiffDataSource *m_source = nullptr;
    std::vector<std::vector<QString>> m_trades;
    FBFXData *m_model = nullptr;
    ButtonDelegate *m_delegate = nullptr;
    QString m_code;
    // Starts at 0, which is also a valid row number, so the value alone does not tell whether a
    // detail was ever requested.
    int m_detailRow = 0;
    KFrozenTableSetting *m_tableFrozen = nullptr;
    KFrozenTableSetting *m_headerFrozen = nullptr;
};
