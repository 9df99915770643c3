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

private:
    void addTitleResult(KNormalItemTitleRecord *title, const QString &code, QHash<QString, double> *codes);
    void numberChildTitles(const QString &parentId, const QString &bidNodeId, const QString &prefix,
                           QHash<QString, double> *codes, const QHash<QString, QList<KNormalItemTitleRecord *>> &children,
                           int depth);
    void computeTitlePercents(const QHash<QString, double> &codes, double total);
};
