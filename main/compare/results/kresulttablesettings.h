#pragma once
// The two helpers of every result table pair: a header table above a data table whose own headers
// are hidden, and an overlay that keeps the first columns of a table in place while it scrolls
// sideways. Neither owns the views it is bound to.
#include <QObject>
#include <QPointer>
#include <QTableView>

class KMultiHeaderSetting : public QObject {
    Q_OBJECT
public:
    explicit KMultiHeaderSetting(QObject *parent = nullptr);

    void setTables(QTableView *table, QTableView *header);
    QTableView *table() const { return m_table; }
    QTableView *header() const { return m_header; }

public Q_SLOTS:
    void slot_onSectionResized(int logicalIndex, int oldSize, int newSize);
    void slot_onModelReset();

private:
    QPointer<QTableView> m_table;
    QPointer<QTableView> m_header;
};

class KFrozenTableSetting : public QObject {
    Q_OBJECT
public:
    explicit KFrozenTableSetting(QObject *parent = nullptr);
    ~KFrozenTableSetting() override;

    // The view must have its model already.
    void setTableView(QTableView *view, int frozenColumns);
    // After every reload of the view's model.
    void refresh();
    QTableView *frozenTableView() const { return m_frozen; }
    int frozenColumns() const { return m_columns; }

    bool eventFilter(QObject *object, QEvent *event) override;

public Q_SLOTS:
    void slot_onSectionResized(int logicalIndex, int oldSize, int newSize);
    void slot_onModelReset();
    void slot_updateSectionWidth(int logicalIndex, int oldSize, int newSize);
    void slot_updateSectionHeight(int logicalIndex, int oldSize, int newSize);

private:
    void updateFrozenTableGeometry();

    // Either view may be destroyed before the setting.
    QPointer<QTableView> m_view;
    QPointer<QTableView> m_frozen;
    int m_columns = 0;
};
