#pragma once
// The data viewer: the tables of a report data store, record by record and field by field, in
// two read-only tables one above the other, each with a combo box choosing its table.
#include "krtcommonexport.h"
#include "krtwrappers.h"
#include "kvncommon/korvanabstractitemmodel.h"
#include <QWidget>

class QComboBox;
class QLabel;
class KorvanTableView;

class KRTCOMMON_EXPORT KRTViewerObserver {
public:
    virtual void onRebuild() = 0;

protected:
    ~KRTViewerObserver() = default;
};

// One table of a store as rows of text; copies share the table and the observer pointer.
class KRTCOMMON_EXPORT KRTViewerDataSource {
public:
    void attachObserver(KRTViewerObserver *observer) { m_observer = observer; }
    // Tells the observer even when the same table is given again.
    void setTable(KRTTable table);
    KRTTable table() const { return m_table; }
    // These reads need a table.
    int rowCount();
    int colCount();
    // The column comes first.
    QVariant displayData(int col, int row);
    QString titleData(int col);
    QString rowData(int row);

private:
    KRTDataSource source();

    KRTTable m_table;
    KRTViewerObserver *m_observer = nullptr;
};

class KRTCOMMON_EXPORT KRTViewerModelPrivate : public KorvanAbstractItemModelPrivate {
public:
    ~KRTViewerModelPrivate() override;
    // Not owned: the widget frees it.
    KRTViewerDataSource *source = nullptr;
};

class KRTCOMMON_EXPORT KRTViewerModel : public KorvanAbstractItemModel, public KRTViewerObserver {
    Q_OBJECT
public:
    explicit KRTViewerModel(QObject *parent = nullptr);
    ~KRTViewerModel() override;

    void setDataSource(KRTViewerDataSource *source);
    KRTViewerDataSource *dataSource() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // No cell can be selected.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void onRebuild() override;

private:
    KRTViewerModelPrivate *d() const;
};

class KRTCOMMON_EXPORT KRTViewerWidget : public QWidget {
    Q_OBJECT
public:
    explicit KRTViewerWidget(QWidget *parent = nullptr);
    ~KRTViewerWidget() override;

    // Both halves from the store: table 0 on top, table 1 (or 0) below. A store without
    // tables leaves the window as it is.
    void initData(KRTDataStore store);

    QComboBox *topComboBox() const { return m_topCombo; }
    QComboBox *downComboBox() const { return m_downCombo; }
    KorvanTableView *topTableView() const { return m_topView; }
    KorvanTableView *downTableView() const { return m_downView; }

public Q_SLOTS:
    void setTopDataTableNewDataSource(int index);
    void setDownDataTableNewDataSource(int index);

protected:
    // Escape closes the window.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initForm();
    void layOutForm();

    QLabel *m_topLabel = nullptr;
    QComboBox *m_topCombo = nullptr;
    KorvanTableView *m_topView = nullptr;
    KRTViewerDataSource *m_topSource = nullptr;
    KRTViewerModel *m_topModel = nullptr;
    QLabel *m_downLabel = nullptr;
    QComboBox *m_downCombo = nullptr;
    KorvanTableView *m_downView = nullptr;
    KRTViewerDataSource *m_downSource = nullptr;
    KRTViewerModel *m_downModel = nullptr;
    KRTDataStore m_topStore;
    KRTDataStore m_downStore;
};
