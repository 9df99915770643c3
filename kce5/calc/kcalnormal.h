#pragma once
// The index calculation of a norm-priced file in a comparison: the results of the norm
// calculator's kinds, with steps of its own, progress as step 2 through the message centre.
#include "kdokce5file_global.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class KThreadData;
class KMatchResult;
class KPbElementRecord;

class KDOKCE5FILE_EXPORT KCalNormal : public QObject {
    Q_OBJECT
public:
    // Finds its job data in g_pMapThreadData when calculate starts.
    explicit KCalNormal(const QString &uuid, QObject *parent = nullptr);
    // Works on the given job data (a comparison job, which g_pMapThreadData does not hold).
    KCalNormal(const QString &uuid, KThreadData *threadData, QObject *parent = nullptr);
    ~KCalNormal() override;

    // 0 on success, 6 without job data, else the first positive step result. Progress 23, 36,
    // 40, 49, 58 and 62 after the first six steps.
    int calculate();

    int calcKind6Indices();
    int calcKind5Indices();
    int calcLabourIndices();
    int calcKind7Indices();
    int calcKind8Indices();
    int calcCostIndices();
    int fillProjectSummary();

    QString unitText(const QString &unit) const;

Q_SIGNALS:
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);

private:
    using Values = QHash<QString, double>;
    using Elements = QHash<QString, KPbElementRecord *>;
    QStringList nodeList(int kind, const QString &modelId) const;
    void addResult(KPbElementRecord *e, Values *map, double value, int type);
    void addParentResult(const Elements &elements, Values &map, const QString &parent, int type);
    void addZeroParentResult(const Elements &elements, Values &map, const QString &parent);
    void addZeroAncestors(Values &map, const Elements &elements, const QString &code);
    void computeCodePercents(const Values &map, int type);
    void computeDayPercents(const Values &days);

    KThreadData *m_threadData = nullptr;
    KThreadData *m_givenThreadData = nullptr;
    KMatchResult *m_matchResult = nullptr;
    QString m_uuid;
    QString m_denominatorUnit;
    QString m_denominator;
};
