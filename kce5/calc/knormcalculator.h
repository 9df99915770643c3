#pragma once
// The index calculator of a norm-priced file: template elements matched against norm items,
// labour rows, norm titles, summaries and unit projects.
#include "calc/kcalculator.h"

class KNormalItemTitleRecord;

class KDOKCE5FILE_EXPORT KNormCalculator : public KCalculator {
    Q_OBJECT
public:
    explicit KNormCalculator(QObject *parent = nullptr);
    ~KNormCalculator() override;

    int calcKind6Indices() override;
    int calcKind5Indices() override;
    int calcLabourIndices() override;
    int calcKind7Indices() override;
    int calcCostIndices() override;
    int calcKind9Indices() override;
    int fillProjectSummary() override;

    // The norm titles in the order the title step numbers them: by unit (BidNodeID), then by
    // title id.
    static QList<KNormalItemTitleRecord *> titleOrder(const QHash<QString, KNormalItemTitleRecord *> &titles);
};
