#pragma once
// Provisional-rate resources: the quantities of such resources in a norm item's LMM lines (and
// in its site-mixed resources), for the item and every item below it, as a two-dimensional
// key-value text keyed "800,<resource ID>"; and the sum of quantity times a resource rate over
// the entries of one code of such a text.
#include "framework/kce4basecustomfunctions.h"
#include "ktbtableinterfaces.h"
#include "model/kce4recordaccess.h"

#include <set>

struct IKTBRecord;
struct IKTBTable;
class TKCE4StrKeyDoubleValueHash;

class TKCE4NormLMMQuantityArray : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NormLMMQuantityArray"); }
    QString GetName() override { return QStringLiteral("KCE4NormLMMQuantityArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

private:
    void AddLines(const TKCE4Records &lines, TKCE4StrKeyDoubleValueHash &hash);
    void AddMixQuantities(IKTBRecord *resource, double quantity, TKCE4StrKeyDoubleValueHash &hash);
    static void AddQuantity(IKTBRecord *resource, double quantity, TKCE4StrKeyDoubleValueHash &hash);

    // Set by each call before use; meaningful only during that call.
    TIntf<IKTBTable> m_mix;
    int m_usageDigits = 4;
    // The call sites whose failure has been logged: each is logged once.
    std::set<const void *> m_loggedSites;
};

class TKCE4ResourceAmount : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ResourceAmount"); }
    QString GetName() override { return QStringLiteral("KCE4ResourceAmount"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    // The rate a resource's quantity is priced at; regional builds read another field.
    virtual double GetResourceRate(IKTBRecord *resource, int fieldIdx);
};
