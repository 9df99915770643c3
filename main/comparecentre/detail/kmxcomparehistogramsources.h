#pragma once
// The histograms of a comparison's results: each project's total cost per square metre, and each
// project's value of one chosen quantity index.
#include "comparecentre/charts/ikmxhistogramdatasource.h"

#include <QString>
#include <QStringList>

class KMXHistogramCompareDataSource : public IKMXHistogramDataSource {
public:
    // The projects are collected here, once.
    explicit KMXHistogramCompareDataSource(const QString &compareWinId);

    int count() override;
    // A job that has left the job data since reads as an empty name without a value.
    QString name(int i) override;
    double value(int i) override;
    QString title() override;
    QString unit() override;

private:
    QString m_strCompareWinId;
    QStringList m_lstJobIds;
};

class KMXHistogramIndexDataSource : public IKMXHistogramDataSource {
public:
    // Empty until an index is selected.
    explicit KMXHistogramIndexDataSource(const QString &compareWinId);

    int count() override;
    QString name(int i) override;
    // -1 for a project without the selected index.
    double value(int i) override;
    QString title() override;
    QString unit() override;

    void selectIndex(const QString &name);

private:
    QString m_strCompareWinId;
    QString m_strUnit;
    QString m_strIndexName;
    // The projects by job id, looked up again at each read.
    QStringList m_lstJobIds;
};
