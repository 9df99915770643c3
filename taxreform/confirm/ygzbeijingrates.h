#pragma once
// The Beijing overhead and safety rates: chosen per trade from the rate tables of the conversion
// model by category, place, eaves height, span and floor area, and appended to "TempRate".
#include "ktb/ktb.h"
#include <QList>
#include <utility>

namespace ygzbeijing {

// Whether any of the categories needs the eaves height, and whether any needs the span.
std::pair<bool, bool> evaluateRowNeeds(const KTBModel &model, const QList<int> &categories);

// One "TempRate" record per trade of the group that has a "RateCondition"; the count appended.
int writeTempRates(const KTBModel &model, const QList<int> &trades, int category, int place, float eaves, float span,
                   float floorArea);

void lookupSafetyRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, int category, int place,
                      int area);
void lookupOverheadRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, int category,
                        float eaves, float span);

} // namespace ygzbeijing
