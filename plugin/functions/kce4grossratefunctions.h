#pragma once
// Gross rates split by cost type: the detail of a bill item from its gross-rate template
// (evaluated in a cached scratch model), from its norm items' or measure items' details, single
// cost types read out of a detail, sums of details, day-work gross rates and the test whether a
// template row keeps its base at 100 %.
#include "framework/kce4basecustomfunctions.h"
#include "ktbmodelinterfaces.h"
#include "model/kce4scratchengine.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;

// The template table behind a bill item: the trade summary's or the project's "Summary" in
// estimate type 2, else the nested "TempletDetail" of the item's gross-rate template; none
// when the item names no template.
TIntf<IKTBTable> GetGrossRateTemplateTable(IKTBRecord *record);
int GetGrossRateCalcPrecision(IKTBModel *model);
bool GetNeedDealPrecBeforeSum(IKTBModel *model);
bool CheckCostTypeRatio(IKTBTable *detail, int costTypeID, const QString &baseCode);
double CalcDayWorkGrossRate(IKTBTable *detail, IKTBRecord *record, int grossRateTypeID);

class TKCE4GrossRateDetailFunc : public TKCE4CustomFunc {
public:
    static constexpr int kMaxCalculators = 20;

    QString ClassName() const override { return QStringLiteral("TKCE4GrossRateDetailFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GrossRateDetail"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    // The detail of the record over the template table, through the cached model of the
    // template's name, precision and rows.
    void CalcGrossRateDetail(const QString &templateText, IKTBTable *table, QString &result, IKTBRecord *record,
                             int precision);
    // The cached model of the key built from exactly these rows, or none.
    TIntf<IKTBModel> FindCalculator(const QString &key, const QString &content);
    void AddCalculator(const QString &key, const QString &content, const TIntf<IKTBModel> &model);
    void ClearCalculators();
    int CalculatorCount();
    // Models built since the object was made: what the cache saved shows against the calls.
    int BuiltModels();

private:
    struct TGrossRateCalculator {
        QString Key;
        QString Content;
        TIntf<IKTBModel> Model;
        bool Busy = false;
    };
    using TCalculatorPtr = std::shared_ptr<TGrossRateCalculator>;
    TCalculatorPtr TakeCalculator(const QString &key, const QString &content);
    void ReturnCalculator(const TCalculatorPtr &calculator);
    TCalculatorPtr AddCalculatorLocked(const QString &key, const QString &content, const TIntf<IKTBModel> &model);

    std::mutex m_lock;
    std::vector<TCalculatorPtr> FCalculators;
    int m_built = 0;
    TKCE4OnceLog m_log;
};

class TKCE4GrossRateByNormItemRate : public TKCE4GrossRateDetailFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GrossRateByNormItemRate"); }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4GrossRateByNormItemUsage : public TKCE4GrossRateDetailFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GrossRateByNormItemUsage"); }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4GrossRateByMeasureItemRate : public TKCE4GrossRateDetailFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GrossRateByMeasureItemRate"); }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4GrossRateByTypeFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GrossRateByTypeFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GrossRateByType"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4DayWorkGrossRateFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4DayWorkGrossRateFunc"); }
    QString GetName() override { return QStringLiteral("KCE4DayworkGrossRate"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4GrossAmountSUMFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4GrossAmountSUMFunc"); }
    QString GetName() override { return QStringLiteral("KCE4GrossAmountSUM"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4CheckRateNoRatioFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4CheckRateNoRatioFunc"); }
    QString GetName() override { return QStringLiteral("KCE4CheckRateNoRatio"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtBoolean; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The type ID's base code of the check above ("RGF" for 100 ...); empty for any other ID.
QString CostTypeBaseCode(int costTypeID);
