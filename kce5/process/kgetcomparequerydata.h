#pragma once
// The query-data step of the comparison controller: reads every bid node's model of a data
// source's pricing file into the data source's query container, reporting through its progress
// delegate. It runs on the controller's work thread, started by name (getData).
#include "kdokce5file_global.h"
#include "process/kpricingtablereader.h"

#include <QObject>

class KTBModel;
class KCompareDataSource;
class KCompareProgressDelegate;
class KQueryKCEData;

class KDOKCE5FILE_EXPORT KGetCompareQueryData : public QObject {
    Q_OBJECT
public:
    explicit KGetCompareQueryData(KCompareDataSource *dataSource = nullptr);
    ~KGetCompareQueryData() override;

    void setDataSource(KCompareDataSource *dataSource) { m_dataSource = dataSource; }
    // 0 after a good run; 20 when getData found no data source, else the fault of the first unit
    // that cannot be read (kfilefaults.h: 20 damaged, 21 without a table or field it needs, its
    // detail in the data source; 11 and the readers' own codes). Every getData starts again from 0.
    int error() const { return m_error; }
    KCompareProgressDelegate *progressDelegate() const { return m_progress; }

    // Reads every bid node that has a model file; always ends with sig_finished.
    Q_INVOKABLE void getData();

Q_SIGNALS:
    void sig_finished();

private:
    int readUnit(KTBModel &model, int scale, const QString &key);

    int m_error = 0;
    // The table whose absence made readUnit give -2.
    QString m_missingTable;
    KCompareDataSource *m_dataSource = nullptr;
    kce5::KPricingTableReader m_reader;
    KCompareProgressDelegate *m_progress;
};
