#pragma once
// The index calculators of a pricing-file job: the base with its run, its progress and the
// shared ways of recording results, and the factory that picks the bill or the norm calculator
// by the job's valuation type.
#include "kdokce5file_global.h"
#include "global/ktemplatetable.h"
#include "kvncommon/kvnfiguretext.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

// Pairs of (days, cost) of labour gathered per key as totals, and read out as figures once
// gathered.
using KLabourTotals = QHash<QString, QPair<FigureTotal, FigureTotal>>;
inline QHash<QString, QPair<double, double>> labourFigures(const KLabourTotals &totals)
{
    QHash<QString, QPair<double, double>> figures;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        figures.insert(it.key(), qMakePair(it.value().first.value(), it.value().second.value()));
    return figures;
}

class KThreadData;
class KMatchResult;
class KPbElementRecord;
class KBQItemRecord;
class KSingleTemplateData;

// Progress of a calculation: (job uuid, step, percent).
class KDOKCE5FILE_EXPORT CalcProgressDelegate : public QObject {
    Q_OBJECT
public:
    explicit CalcProgressDelegate(QObject *parent = nullptr) : QObject(parent) {}

    QString uuid;
    int step = 2;

    void report(int percent) { Q_EMIT valueChanged(uuid, step, percent); }

Q_SIGNALS:
    void valueChanged(const QString &strProjID, int nSteep, int nValue);
};

class KDOKCE5FILE_EXPORT KCalculator : public QObject {
    Q_OBJECT
public:
    explicit KCalculator(QObject *parent = nullptr);
    ~KCalculator() override;

    // Binds the job; makes the job's match result when it has none.
    void setJob(const QString &uuid, KThreadData *threadData);
    // The steps in order with progress 20 to 90 as step 2. The match result's results and
    // relations are emptied first, so a repeated calculation does not send every index twice.
    // 0 or less: success; above 0 the error code of the step that failed (6 without job data).
    int run();

    virtual int collectModelIds();
    virtual int calcKind6Indices() = 0;
    virtual int calcKind5Indices() = 0;
    virtual int calcLabourIndices() = 0;
    virtual int calcKind7Indices() = 0;
    virtual int calcCostIndices() = 0;
    virtual int calcKind9Indices() = 0;
    virtual int fillProjectSummary();

    // Main materials (results of kind 3) from the kind-8 templates.
    int calcKind8Indices();

    KMatchResult *matchResult() const { return m_matchResult; }
    QString denominatorName() const { return m_denominator; }
    QString denominatorUnit() const { return m_denominatorUnit; }

    CalcProgressDelegate *m_progressDelegate;

    // Shared ways of recording results.
    QString unitText(const QString &unit) const;
    void addElementResult(KPbElementRecord *element, double value, int kind);
    void addLabourResult(KPbElementRecord *element, double value, double secondValue);
    void addBillRelation(KBQItemRecord *item, KPbElementRecord *element);
    void computePercents(QHash<QString, double> totals, int kind);
    void addZeroResults(const QStringList &keys, QHash<QString, KPbElementRecord *> elements);
    // labour: the template's labour results so far, (man-days, cost) by result code.
    void addLabourResults(KSingleTemplateData *templ, QHash<QString, QPair<double, double>> pairs,
                          QHash<QString, double> *output, QHash<QString, QPair<double, double>> labour);
    void addLevelResults(KSingleTemplateData *templ, QHash<QString, double> values, QHash<QString, double> *output,
                         int level, int kind);

protected:
    // The templates of an index kind; empty when the job has none.
    KTemplateTable templatesOf(int kind) const;
    bool hasTemplates(int kind) const;

    QString m_uuid;
    KThreadData *m_threadData = nullptr;
    KMatchResult *m_matchResult = nullptr;
    QString m_denominator;
    QString m_denominatorUnit;
    // Bid-node uuid to its model id of kinds 5, 6, 8 and 9.
    QHash<QString, QString> m_modelIds5;
    QHash<QString, QString> m_modelIds6;
    QHash<QString, QString> m_modelIds8;
    QHash<QString, QString> m_modelIds9;
};

// The calculator of the job in g_pMapThreadData, bound to it: the bill calculator for valuation
// type 0 (also without file data), the norm calculator for 1; null otherwise or for an unknown
// job. The caller owns it.
extern "C" KDOKCE5FILE_EXPORT KCalculator *createCalculator(const QString &uuid);

namespace kce5 {
// A code's parent: the code without its last three characters; none for three characters or
// fewer (left() of a negative length would give the code itself, and ancestor walks never end).
inline QString parentCode(const QString &code) { return code.size() <= 3 ? QString() : code.left(code.size() - 3); }
} // namespace kce5
