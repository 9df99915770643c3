/*
 * The function classes share one shape: each tells the host its name, description and result type,
 * checks a call's parameters in CheckParams and computes in DoExecute. Most hold no data of their
 * own. The exceptions are the degree conversion, which keeps a plain pointer to the function
 * centre, and the quantity detail function, which keeps a model between calls together with a
 * mutex, a busy flag and a build counter. The free functions at the end give the same results
 * without parameter nodes.
 */
#pragma once
// Small general functions: a rounded sum of products over value lists, degrees to radians,
// integer sets over comma-separated texts, number formatting and rounding, the MD5 text of a
// text, the total of a quantity detail evaluated in a cached scratch model, and whether a mixed
// material shows its detail lines.
#include "framework/kce4basecustomfunctions.h"
#include "ktbmodelinterfaces.h"
#include "model/kce4scratchengine.h"

#include <mutex>

struct IKXPFunctionCenter;
struct IKTBModel;
struct IKTBRecord;

class TKCE4SumProductFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4SumProductFunc"); }
    QString GetName() override { return QStringLiteral("KCE4SumProduct"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Hands the call to the host's "DegToRad" where the centre has one for these arguments.
class TKCE4dtorFunc : public TKCE4CustomFunc {
public:
    // The centre is not referenced: it holds this function, and a reference back would keep both.
    explicit TKCE4dtorFunc(IKXPFunctionCenter *center) : m_center(center) {}
    QString ClassName() const override { return QStringLiteral("TKCE4dtorFunc"); }
    QString GetName() override { return QStringLiteral("dtor"); }
    QString GetDescription() override { return QStringLiteral("DegToRad"); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    // Overridden besides DoExecute, unlike in the other classes here, because the whole call with
    // its raw parameter nodes can be handed on to another function.
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

private:
    // The result is a counted reference owned by the caller. The class has no field for it, so
    // nothing of the host function is kept between calls.
    TIntf<IKXPFunction> HostFunction(int32_t count, IKXPNodeList *params);
    // Not counted, so it is valid only while the centre lives. This object must not be executed
    // after the centre is gone.
    IKXPFunctionCenter *m_center;
};

// The resulting set travels as text, since the result type is a string and not a list.
class TKCE4UniqueIntArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4UniqueIntArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4UniqueIntArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4InIntArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4InIntArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4InIntArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtBoolean; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4FormatFloatFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4FormatFloatFunc"); }
    QString GetName() override { return QStringLiteral("KCE4FormatFloat"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4QuantityDetailValueFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4QuantityDetailValueFunc"); }
    QString GetName() override { return QStringLiteral("KCE4QuantityDetailValue"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    // The total of the record's quantity detail.
    double QuantityDetailValue(IKTBRecord *record, const void *site);
    // Models built since the object was made.
    int BuiltModels();

private:
    // A std::mutex is not recursive: a thread that already holds it and enters this object again,
    // for instance through an evaluation that calls the same function, must not lock it a second
    // time.
    std::mutex m_lock;
    // The counted reference keeps the scratch model alive from one call to the next, until it is
    // replaced or this object goes.
    TIntf<IKTBModel> m_model;
    QString m_hashKey;
    bool m_busy = false;
    int m_built = 0;
    TKCE4OnceLog m_log;
};

class TKCE4MD5HashStrFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4MD5HashStrFunc"); }
    QString GetName() override { return QStringLiteral("KCE4MD5HashStr"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The result is a number and not a text, so a value rounded to 0.1 is still the nearest binary
// double. Where exact decimal digits matter, the text from KCE4FormatFloat is the one to use.
class TKCE4FRoundFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4FRoundFunc"); }
    QString GetName() override { return QStringLiteral("KCE4FRound"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4NeedListDetailFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NeedListDetailFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ProjectNeedListDetail"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtBoolean; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
    // Static, so code that has a record can ask without a function object or parameter nodes.
    static bool NeedListDetail(IKTBRecord *record);
};

// Only the two names differ. Parameter check, description, result type and execution are
// inherited, so formulas using either name get the same answer, and a change in the parent reaches
// both.
class TKCE4NeedListDetailFuncOld : public TKCE4NeedListDetailFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4NeedListDetailFuncOld"); }
    QString GetName() override { return QStringLiteral("KCE4NeedListDetail"); }
};

// The texts the functions above compute, for their tests and the benchmark.
QString KCE4FormatFloatText(int digits, double value);
// Value first and digits second, the reverse of KCE4FormatFloatText. Int and double convert into
// each other silently, so swapped arguments still compile.
double KCE4FRoundValue(double value, int digits);
// MD5 works on bytes, so the encoding chosen for the text is part of the result: another encoding
// can give another hash for the same characters.
QString KCE4MD5HashText(const QString &text);
