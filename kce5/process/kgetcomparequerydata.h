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
    // 0 after a good run; 20 when getData found no data source, 3 when an engine error ended the
    // reading. Every getData starts again from 0.
    int error() const { return m_error; }
    KCompareProgressDelegate *progressDelegate() const { return m_progress; }

    // Reads every bid node that has a model file; always ends with sig_finished.
    Q_INVOKABLE void getData();

Q_SIGNALS:
    void sig_finished();

private:
    int readUnit(KTBModel &model, int scale, const QString &key);

    int m_error = 0;
    KCompareDataSource *m_dataSource = nullptr;
    kce5::KPricingTableReader m_reader;
    KCompareProgressDelegate *m_progress;
};
