#pragma once
// The fee-summary editor of a converted project: the unit projects of one rate type, the Summary
// lines of the chosen one, edits written into the conversion model at once and carried into the
// unit's fee file on saving.
#include "core/ygzproject.h"
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <memory>

class QLineEdit;
class QListWidget;
class QTableView;
class QTextEdit;

class KTBDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit KTBDataSource(QObject *parent = nullptr);
    void loadLines(const KTBModel &model, const QString &table, int rateType, int bidNodeId);
    bool hasChanges() const { return !m_changes.isEmpty(); }
    int changeCount() const { return m_changes.size(); }
    bool isChanged(int row, int column) const;
    // False when the fee file is missing, does not load, lacks its Summary table, a field or the
    // record of a changed line, or cannot be saved, with what the box says of it in *failure (the
    // unit, the file and what it lacks); the marks then stay and no line is carried over.
    bool applyChangesToFeeFile(QString *failure = nullptr);
    // The column of a Summary field; -1 when the table has none.
    int columnOf(const QString &field) const { return m_headers.indexOf(field); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct ChangedCell {
        int row;
        int column;
    };
    bool isEditable(int column) const;
    bool checkCostCode(const QModelIndex &index, const QVariant &value) const;
    bool checkBaseAmount(const QVariant &value) const;
    void renameCostCode(const QModelIndex &index, const QVariant &value);
    void recalcAmount(const QModelIndex &index, const QVariant &value);
    void writeCell(const QModelIndex &index);
    void markChanged(const QModelIndex &index);
    QString lineText(int line, int column) const;

    QString m_tableName;
    KTBModel m_model;
    int m_bidNodeId = -1;
    int m_columnCount = 0;
    QStringList m_headers;
    int m_rateType = 0;
    QList<QStringList> m_lines;
    QVector<ChangedCell> m_changes;
    // Columns of the fields the view edits and reads, found by name.
    int m_id = -1, m_code = -1, m_description = -1, m_base = -1, m_ratio = -1, m_amount = -1, m_feeId = -1;
};

class YGZViewKTBTable : public QWidget, public YGZProjectManagerBase {
    Q_OBJECT
public:
    explicit YGZViewKTBTable(QWidget *parent = nullptr);
    ~YGZViewKTBTable() override;
    void setProject(YGZProject *project) override { YGZProjectManagerBase::setProject(project); }
    void showTemplate(int rateType);
    void showBidNode(int rateType, int bidNodeId);
    KTBDataSource *source() const { return m_source.get(); }
    int currentBidNodeId() const { return m_bidNodeId; }

public Q_SLOTS:
    void on_clicked(const QModelIndex &index);
    void on_save();
    void on_refresh();

private:
    struct BidNodeEntry {
        QString name;
        int id;
    };
    int m_rateType = 0;
    int m_bidNodeId = -1;
    std::unique_ptr<KTBDataSource> m_source;
    QVector<BidNodeEntry> m_units;
    QListWidget *m_list;
    QTableView *m_view;
    QLineEdit *m_tradeSummary;
    QLineEdit *m_tradeSummaryId;
    QTextEdit *m_feeFile;
};
