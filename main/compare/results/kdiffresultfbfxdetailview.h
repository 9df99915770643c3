/*
 * Declares a page with a body table and a one-row header table, each fed by its own model. The
 * header model derives from the body model to share the project list and the column count, and
 * replaces what differs. A caller sets the source, the trade code and the row, then calls
 * reloadTabs.
 */
#pragma once
// The detail of one bill item: one tab per bill item of the trade, the selected item's child
// elements with each project's cost per square metre, and a way back to the bill-item page.
#include <QAbstractTableModel>
#include <QWidget>

#include <vector>

class KCompareMultiTabView;
class KDiffDataSource;
class KFrozenTableSetting;
class KMultiHeaderSetting;
class QPushButton;
class QTableView;

// Body model with one row per child element and one value column per project after the name
// column.
class FBFXDetailData : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FBFXDetailData(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Virtual because the header model reloads only the projects.
    virtual void loadData(QString code, KDiffDataSource *source);

    const std::vector<std::vector<QString>> &projects() const { return m_projects; }
    const std::vector<std::vector<QString>> &rows() const { return m_rows; }

protected:
    QVariant cellLook(int role, int column) const;

    // One entry per project: the identifier used for lookups at 0, the name shown in the header at
    // 1.
    std::vector<std::vector<QString>> m_projects;
    // Indexed by row, then by project, parallel to m_rows and m_projects.
    std::vector<std::vector<double>> m_values;
    std::vector<std::vector<QString>> m_rows;
};

class FBFXDetailHeaderData : public FBFXDetailData {
    Q_OBJECT
public:
    explicit FBFXDetailHeaderData(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void loadData(QString code, KDiffDataSource *source) override;
};

class KDiffResultFBFXDetailView : public QWidget {
    Q_OBJECT
public:
    explicit KDiffResultFBFXDetailView(QWidget *parent = nullptr);
    ~KDiffResultFBFXDetailView() override;

    void setDataSource(KDiffDataSource *source) { m_source = source; }
    // Takes effect at the next reloadTabs, as does setCurrentRow.
    void setTradeCode(const QString &code) { m_tradeCode = code; }
    QString tradeCode() const { return m_tradeCode; }
    void setCurrentRow(int row) { m_currentRow = row; }
    int currentRow() const { return m_currentRow; }
    void reloadTabs();
    void adjustColumnWidths();
    bool eventFilter(QObject *object, QEvent *event) override;

    FBFXDetailData *tableModel() const { return m_model; }
    FBFXDetailHeaderData *headerModel() const { return m_headerModel; }
    KCompareMultiTabView *tabView() const { return m_tabs; }
    QTableView *tableView() const { return m_table; }
    QTableView *headerView() const { return m_header; }
    QPushButton *returnButton() const { return m_return; }
    const std::vector<std::vector<QString>> &tabItems() const { return m_items; }

Q_SIGNALS:
    // Asks the receiver to switch pages; the return button sends key 0.
    void sig_tabChange(int key);

public Q_SLOTS:
    void slot_onReturn();
    void slot_onItemClicked(int nIndex);

private:
    void setupForm();

    QWidget *m_tabLayoutHost = nullptr;
    QWidget *m_widgetTable = nullptr;
    QTableView *m_header = nullptr;
    QTableView *m_table = nullptr;
    QPushButton *m_return = nullptr;
    KCompareMultiTabView *m_tabs = nullptr;
    QString m_tradeCode;
    // Tab to open on reloadTabs. Clicking another tab does not change it.
    int m_currentRow = 0;
    KDiffDataSource *m_source = nullptr;
    FBFXDetailHeaderData *m_headerModel = nullptr;
    FBFXDetailData *m_model = nullptr;
    // Items behind the tabs, in tab order: name at 0, code at 1.
    std::vector<std::vector<QString>> m_items;
    // The three helpers have no parent and are deleted in the destructor, before the models.
    KMultiHeaderSetting *m_multiHeader = nullptr;
    KFrozenTableSetting *m_tableFrozen = nullptr;
    KFrozenTableSetting *m_headerFrozen = nullptr;
};
