#pragma once
// The special cost rules of a province for one unit project: the business tables the rules need
// are copied into the regional special model in reference order and preprocessed, then the stored
// scripts, special-data statements and rate tables of that model write amounts and cost ratios
// into the unit's fee lines.
#include "tabletopsort.h"
#include "ygzproject.h"
#include "ktb/ktb.h"
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace YGZ {

class YGZSpecialCost : public YGZProjectManagerBase {
public:
    YGZSpecialCost();
    ~YGZSpecialCost() override;
    YGZProject *project() const override { return YGZProjectManagerBase::project(); }
    void setProject(YGZProject *project) override;
    void setBusinessModel(const KTBModel &model) { m_businessModel = model; }
    void setBidNodeID(int bidNodeID) { m_bidNodeID = bidNodeID; }

    virtual void calc();
    virtual void calcSummaryRate();
    virtual void calcProjectRate();

    void buildFYFileMap();
    const QMap<QString, int> &fyFileRateTypes() const { return m_fyFileRateTypes; }
    void loadScript();
    void calcSpecialData();
    // Lists a line whose script failed among the unit's messages.
    void reportFailedLine(const QString &costCode, const QString &fieldName, const QString &error);
    void calcInputRate();
    // The business model's cost ratio of the gross-rate type; false (ratio 100) without one.
    bool businessGrossRatio(int grossRateTypeID, double &ratio) const;
    // Every fee line of the unit with the code, side and field; "Amount" also empties the base.
    void writeSummaryField(const QString &costCode, double value, int rateType, const QString &fieldName);
    void writeSummaryAmount(const QString &costCode, double value, int rateType);

    // ---- The copy of the business tables ----
    QStringList copyTables(QStringList tables);
    void collectScriptTables(QStringList &tables) const;
    void collectTableNames(QStringList &tables, const QString &tableName, const QString &fieldName) const;
    void buildTableGraph(const QStringList &tables);
    void copyTableSchemas(const QStringList &sorted);
    void copyTableRecords(const QStringList &sorted);
    // "OriginalCode" of the copied resources from their "code".
    static void fillOriginalCodes(const KTBTable &resources);

    void trace(const QString &text) const;

protected:
    KTBModel specialModel() const { return project() ? project()->regionalSpecialModel() : KTBModel(); }
    KTBTable summaryTable() const { return m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("Summary")); }
    // The unit's fee lines of the code and side.
    QVector<KTBRecord> unitLines(const QString &costCode, int rateType) const;

    QMap<QString, int> m_fyFileRateTypes;
    KTBModel m_ygzModel;
    KTBModel m_businessModel;
    int m_bidNodeID = -1;
    std::unique_ptr<TableTopSort> m_sorter;
};

} // namespace YGZ
