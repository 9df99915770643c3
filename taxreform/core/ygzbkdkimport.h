#pragma once
// The non-deductible input tax of one unit: the province's "Bkdk" statement runs on the business
// tables copied into the regional special model, and its rows add up per resource in
// "InputAnalysisNoDeductible" of the conversion model, over all units of the conversion.
#include "ygzproject.h"
#include "ktb/ktb.h"
#include <QString>

class YGZBkdkImport : public YGZProjectManagerBase {
public:
    YGZBkdkImport() = default;
    ~YGZBkdkImport() override;
    void setModel(const KTBModel &model) { m_model = model; }
    void exec();
    // The row of the resource, added with amounts 0 when there is none.
    KTBRecord findOrAddRow(int dbid, int dbItemID, const QString &code, const QString &description, float rate);

private:
    KTBModel m_model;
};
