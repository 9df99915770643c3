#pragma once
// The 黑龙江 form of the special cost: the base's calculation, and regional special-data values
// from a map written into the unit's fee lines.
#include "ygzspecialcost.h"
#include <QMap>
#include <QObject>

namespace YGZ {

class YGZRegionCostHLJ : public QObject, public YGZSpecialCost {
    Q_OBJECT
public:
    explicit YGZRegionCostHLJ(QObject *parent = nullptr) : QObject(parent) {}
    ~YGZRegionCostHLJ() override;
    void setProject(YGZProject *project) override;
    // Always 0.
    int applySpecialData(int bidNodeID, int rateType, const QMap<QString, double> &values);
    void setSummaryValue(int bidNodeID, int rateType, const QString &costCode, double value, const QString &fieldName);
};

} // namespace YGZ
