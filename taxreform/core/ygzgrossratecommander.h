#pragma once
// For 黑龙江: rebuilds "GrossRate" of the regional special model from the unit's gross-rate
// templates, a material and a machinery risk fee per template.
#include "ygzproject.h"
#include "ktb/ktb.h"
#include <QObject>

namespace YGZ {

class YGZGrossRateCommander : public QObject, public YGZProjectManagerBase {
    Q_OBJECT
public:
    explicit YGZGrossRateCommander(QObject *parent = nullptr);
    ~YGZGrossRateCommander() override;
    void setUnitModel(KTBModel model) { m_unitModel = std::move(model); }
    void setProject(YGZProject *project) override;
    void setBidNodeID(int bidNodeID) { m_bidNodeID = bidNodeID; }
    virtual void run();

private:
    void fillGrossRates();
    double templetCostRatio(const KTBTable &detail, int grossRateTypeID) const;

    int m_bidNodeID = -1;
    KTBModel m_ygzModel;
    KTBModel m_unitModel;
};

} // namespace YGZ
