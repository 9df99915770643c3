/*
 * Declares the steps that KCalculator::run calls for a bill-priced job. The kind-8 step, the
 * clearing of old results and the progress reports stay in the base class. The private helpers
 * pass totals and remaining items on through pointers that the calling step supplies.
 */
#pragma once
// The index calculator of a bill-priced file: template elements matched against bill items, bill
// titles, summaries, project index rows and unit projects.
#include "calc/kcalculator.h"

#include <memory>

class KBQItemTitleRecord;

class KDOKCE5FILE_EXPORT KBillCalculator : public KCalculator {
    Q_OBJECT
public:
    explicit KBillCalculator(QObject *parent = nullptr);
    ~KBillCalculator() override;

    int calcKind6Indices() override;
    int calcKind5Indices() override;
    int calcLabourIndices() override;
    int calcKind7Indices() override;
    int calcCostIndices() override;
    int calcKind9Indices() override;
    int fillProjectSummary() override;

private:
    void addOtherCodeResults(const QList<KPbElementRecord *> &elements, QHash<QString, double> *totals,
                             QHash<QString, KBQItemRecord *> *remaining);
    void addOtherItemResult(KBQItemRecord *item, const QString &code, int number);
    void addCostResult(const QString &code, double value, const QString &name, double percent);
    void addTitleCostTree(KBQItemTitleRecord *title, const QString &code, double percent,
                          const QHash<QString, QList<KBQItemTitleRecord *>> &children);
    void addTitleItemCosts(const QString &titleUuid, const QString &code, double titleAmount, const QString &bidNodeUuid);

    // Only declared here, so the destructor has to be defined where ItemGroups is complete, or the
    // unique_ptr cannot delete it.
    struct ItemGroups;
    std::unique_ptr<ItemGroups> m_groups;
};
