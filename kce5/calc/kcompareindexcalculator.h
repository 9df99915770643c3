#pragma once
// The calculation step of the comparison controller: a compared project's indices from its data
// source, on the controller's work thread (getData is invoked by name).
#include "kdokce5file_global.h"

#include <QObject>
#include <QString>

class KCompareDataSource;
class KCompareProgressDelegate;

class KDOKCE5FILE_EXPORT KCompareIndexCalculator : public QObject {
    Q_OBJECT
public:
    explicit KCompareIndexCalculator(KCompareDataSource *dataSource = nullptr);
    ~KCompareIndexCalculator() override;

    void setDataSource(KCompareDataSource *dataSource) { m_dataSource = dataSource; }
    // The last run's result: 0, or 6 when it found no data source, query data or match result.
    int error() const { return m_result; }
    KCompareProgressDelegate *progressDelegate() const { return m_progress; }

public Q_SLOTS:
    // One run: progress 23, 38, 62, 77, 100, then sig_finished. A second run on the same data
    // source appends a second set of results.
    virtual int getData();

Q_SIGNALS:
    void sig_finished();

private:
    KCompareDataSource *m_dataSource = nullptr;
    int m_result = 0;
    int m_valuationFlag = 0;
    QString m_province;
    KCompareProgressDelegate *m_progress;
};
