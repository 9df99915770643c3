#pragma once
// The analyst's tool that appends fee rates of one norm database to table CostRateSales of the
// configuration model and saves the model under a new name.
#include "ktb/ktb.h"
#include <QAbstractTableModel>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

class YGZRateManagerDataSource {
public:
    explicit YGZRateManagerDataSource(const KTBModel &configModel);
    virtual ~YGZRateManagerDataSource() = default;
    int recordCount() const;
    QString text(int row, int column) const;

private:
    KTBTable m_table;
};

class YGZRateManagerData : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit YGZRateManagerData(YGZRateManagerDataSource *source, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void refresh();

private:
    YGZRateManagerDataSource *m_source;
    QStringList m_headers;
};

class YGZRateManager : public QWidget {
    Q_OBJECT
public:
    explicit YGZRateManager(QWidget *parent = nullptr);
    ~YGZRateManager() override;
    KTBModel configModel() const { return m_configModel; }

    // The settings entry of the norm database opened when the window is built; empty unless the
    // user set one.
    static QString normDBFileSetting();
    static void setNormDBFileSetting(const QString &path);
    // The Beijing 2012 budget norm database's norm-item base data file below the norm databases'
    // installation folder (the application folder): the path used while the setting is empty.
    static QString defaultNormDBFile();
    // Where the window looked for the norm database and why it holds none; empty once loaded.
    QString normDBStatus() const;

public Q_SLOTS:
    void selectDBFile();
    void addYGZData();
    void saveYGZData();
    void clearData();

private:
    void buildForm();
    void init();
    void loadNormDB(const QString &path);
    void showNormDBStatus(const QString &text);
    // Why no trade of that name was found, in the box the user reads.
    QString missingTradeText(const QString &name, const KTBTable &trades) const;
    void mergeColumn(int column);

    KTBModel m_configModel;
    KTBModel m_normModel;
    YGZRateManagerData *m_data = nullptr;
    YGZRateManagerDataSource *m_source = nullptr;
    QLineEdit *m_dbFile = nullptr;
    QLineEdit *m_dbId = nullptr;
    QLineEdit *m_dbName = nullptr;
    QRadioButton *m_safeRate = nullptr;
    QRadioButton *m_overheadRate = nullptr;
    QPushButton *m_selectDB = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_save = nullptr;
    QPlainTextEdit *m_trades = nullptr;
    QPlainTextEdit *m_salesRates = nullptr;
    QPlainTextEdit *m_addedRates = nullptr;
    QLabel *m_dbStatus = nullptr;
    QTableView *m_view = nullptr;
};
