#pragma once
// What every built-in operator and function family shares: catalog texts, the factory template
// and registration macros, typed operand access generated from one table of type codes, the
// numeric tolerances and string comparison forms, and small matching helpers.
//
// A family member is declared as
//
//     class CKXPEqualIOperator : public CKXPEqualOperator { ... };
//     K_DECLARE_BUILTIN_FACTORY(CKXPEqualIOperator)      // header: class CKXPEqualIOperatorFactory
//     K_REGISTER_BUILTIN(CKXPEqualIOperator)             // .cpp, namespace scope
//
// and takes its place in the registration order from builtinFunctionEntries().
#include "ki18n.h"
#include "ktbenums.h"
#include "kxpdata.h"
#include "kxpfunction.h"
#include "kxpfunctioncenterinterfaces.h"
#include "kxpparserinterfaces.h"
#include "kxpregistration.h"
#include "kxptolerance.h"
#include <QString>
#include <QVariant>
#include <cmath>
#include <cstdint>
#include <new>

// Catalog source texts; answered through getKXPi18nStr.
namespace KXPCatalog {
constexpr const char *CompareOperator = "Compare operator";
constexpr const char *LogicalOperator = "Logical Operator";
constexpr const char *LogicalFunctions = "Logical Functions";
constexpr const char *MathematicalOperators = "Mathematical Operators";
constexpr const char *StringOperator = "String Operator";
constexpr const char *ListOperators = "List Operators";
constexpr const char *MathFunctions = "Math Functions";
constexpr const char *StringFunction = "String Function";
constexpr const char *DateTimeFunctions = "Date Time Functions";
constexpr const char *StatisticalFunctions = "Statistical Functions";
constexpr const char *ListOfFunctions = "List of functions";
constexpr const char *FunctionCatalogMissing = "Function catalog missing";
constexpr const char *Unclassified = "Unclassified";
} // namespace KXPCatalog

// Binding strengths of the parser (higher binds tighter).
namespace KXPPriority {
constexpr uint8_t Function = 255;
constexpr uint8_t Prefix = 80;
constexpr uint8_t Postfix = 70;
constexpr uint8_t Power = 60;
constexpr uint8_t Multiplicative = 50;
constexpr uint8_t And = 40;
constexpr uint8_t Additive = 30;
constexpr uint8_t Or = 20;
constexpr uint8_t Compare = 10;
} // namespace KXPPriority

// ---------------------------------------------------------------------------------------------
// Factories and registration

// Creates one object of T with reference count 0; null when memory runs out.
template <class T> class KXPBuiltinFactory : public IKXPFunctionBaseFactory {
public:
    CKXPFunctionBase *createFunction() override { return new (std::nothrow) T; }
};

// Declares the factory class <Class>Factory.
#define K_DECLARE_BUILTIN_FACTORY(Class)                                                           \
    class Class##Factory : public KXPBuiltinFactory<Class> {};

// Makes <Class>Factory known to the registration; place at namespace scope in one .cpp.
#define K_REGISTER_BUILTIN(Class) K_REGISTER_BUILTIN_FUNCTION_FACTORY(Class##Factory)

// Constant texts of a class. Names and second spellings are never translated; catalogs,
// descriptions and parameter texts are translated each time they are asked.
#define K_BUILTIN_NAME(Text)                                                                       \
    QString name() override { return QStringLiteral(Text); }
#define K_BUILTIN_ALIAS(Text)                                                                      \
    QString aliasName() override { return QStringLiteral(Text); }
#define K_BUILTIN_CATALOG(Text)                                                                    \
    QString catalog() override { return getKXPi18nStr(Text); }
#define K_BUILTIN_DESCRIPTION(Text)                                                                \
    QString description() override { return getKXPi18nStr(Text); }
#define K_BUILTIN_PARAMS(Text)                                                                     \
    QString paramProposal() override { return getKXPi18nStr(Text); }
#define K_BUILTIN_PRIORITY(Value)                                                                  \
    uint8_t priority() override { return (Value); }
#define K_BUILTIN_RESULT(Code)                                                                     \
    uint8_t resultDataType() override { return (Code); }
// For families that decide on null operands themselves.
#define K_BUILTIN_SEES_NULLS                                                                       \
    bool checkAnsiNulls() override { return false; }

// The optimiser computes a call whose operands are all constants once, at parse time, only when
// the function answers IKXPConstantFunction. In a class body (it leaves the section public),
// Base being the direct base class:
//   K_BUILTIN_CONSTANT(Base)  the result depends on the operands alone: such calls may be folded;
//   K_BUILTIN_VARYING(Base)   a member of a constant family whose value changes between calls
//                             with the same operands (random numbers): never folded.
inline HRESULT kxpAnswerConstant(IKXPFunction *function, bool constant, void **out)
{
    if (!constant) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    function->AddRef();
    *out = function;
    return S_OK;
}

#define K_BUILTIN_CONSTANCY(Base, Constant)                                                        \
protected:                                                                                         \
    HRESULT _QueryInterface(REFIID iid, void **out) override                                       \
    {                                                                                              \
        if (iid == IID_IKXPConstantFunction)                                                       \
            return kxpAnswerConstant(this, (Constant), out);                                       \
        return Base::_QueryInterface(iid, out);                                                    \
    }                                                                                              \
                                                                                                   \
public:
#define K_BUILTIN_CONSTANT(Base) K_BUILTIN_CONSTANCY(Base, true)
#define K_BUILTIN_VARYING(Base) K_BUILTIN_CONSTANCY(Base, false)

// ---------------------------------------------------------------------------------------------
// Typed access, one specialisation per scalar type code. Families that differ only by type are
// written once as templates over KXPType<code>.
//
//   value_type   C++ type of a value
//   listCode     type code of the list of this type (0: none)
//   letters      type letters in class names ("I", "Int64", ...)
//   read(n)      the operand read with the type's getter
//   write(d, v)  the result written with the type's setter
//   variant(v)   the value as a list item variant

template <uint8_t Code> struct KXPType;

template <> struct KXPType<edtInteger> {
    using value_type = int32_t;
    static constexpr uint8_t code = edtInteger;
    static constexpr uint8_t listCode = edtIntegerList;
    static constexpr const char *letters = "I";
    static value_type read(IKXPNode *n) { return n->asInteger(); }
    static value_type read(IKXPData *d) { return d->asInteger(); }
    static void write(IKXPData *d, value_type v) { d->setAsInteger(v); }
    static QVariant variant(value_type v) { return QVariant(v); }
};

template <> struct KXPType<edtInt64> {
    using value_type = int64_t;
    static constexpr uint8_t code = edtInt64;
    static constexpr uint8_t listCode = edtInt64List;
    static constexpr const char *letters = "Int64";
    static value_type read(IKXPNode *n) { return n->asInt64(); }
    static value_type read(IKXPData *d) { return d->asInt64(); }
    static void write(IKXPData *d, value_type v) { d->setAsInt64(v); }
    static QVariant variant(value_type v) { return QVariant(qint64(v)); }
};

template <> struct KXPType<edtUInt64> {
    using value_type = uint64_t;
    static constexpr uint8_t code = edtUInt64;
    static constexpr uint8_t listCode = edtUInt64List;
    static constexpr const char *letters = "UInt64";
    static value_type read(IKXPNode *n) { return n->asUInt64(); }
    static value_type read(IKXPData *d) { return d->asUInt64(); }
    static void write(IKXPData *d, value_type v) { d->setAsUInt64(v); }
    static QVariant variant(value_type v) { return QVariant(quint64(v)); }
};

template <> struct KXPType<edtFloat> {
    using value_type = double;
    static constexpr uint8_t code = edtFloat;
    static constexpr uint8_t listCode = edtFloatList;
    static constexpr const char *letters = "F";
    static value_type read(IKXPNode *n) { return n->asFloat(); }
    static value_type read(IKXPData *d) { return d->asFloat(); }
    static void write(IKXPData *d, value_type v) { d->setAsFloat(v); }
    static QVariant variant(value_type v) { return QVariant(v); }
};

// A date-time is a day number held as a double.
template <> struct KXPType<edtDateTime> {
    using value_type = double;
    static constexpr uint8_t code = edtDateTime;
    static constexpr uint8_t listCode = edtDateTimeList;
    static constexpr const char *letters = "D";
    static value_type read(IKXPNode *n) { return n->asFloat(); }
    static value_type read(IKXPData *d) { return d->asFloat(); }
    static void write(IKXPData *d, value_type v) { d->setAsFloat(v); }
    static QVariant variant(value_type v) { return QVariant(v); }
};

template <> struct KXPType<edtString> {
    using value_type = QString;
    static constexpr uint8_t code = edtString;
    static constexpr uint8_t listCode = edtStringList;
    static constexpr const char *letters = "S";
    static value_type read(IKXPNode *n) { return n->asString(); }
    static value_type read(IKXPData *d) { return d->asString(); }
    static void write(IKXPData *d, const value_type &v) { d->setAsString(v); }
    static QVariant variant(const value_type &v) { return QVariant(v); }
};

template <> struct KXPType<edtBoolean> {
    using value_type = bool;
    static constexpr uint8_t code = edtBoolean;
    static constexpr uint8_t listCode = edtBooleanList;
    static constexpr const char *letters = "B";
    static value_type read(IKXPNode *n) { return n->asBoolean(); }
    static value_type read(IKXPData *d) { return d->asBoolean(); }
    static void write(IKXPData *d, value_type v) { d->setAsBoolean(v); }
    static QVariant variant(value_type v) { return QVariant(v); }
};

// Blob values travel as byte-array variants.
template <> struct KXPType<edtBlob> {
    using value_type = QVariant;
    static constexpr uint8_t code = edtBlob;
    static constexpr uint8_t listCode = 0;
    static constexpr const char *letters = "Blob";
    static value_type read(IKXPNode *n) { return n->asVariant(); }
    static value_type read(IKXPData *d) { return d->asVariant(); }
    static void write(IKXPData *d, const value_type &v) { d->setAsVariant(v); }
    static QVariant variant(const value_type &v) { return v; }
};

// ---------------------------------------------------------------------------------------------
// Numbers and texts

// Text identity, code unit for code unit.
inline bool kxpSameStr(const QString &a, const QString &b) { return a == b; }
// Collation of the user's locale: negative, zero or positive.
int kxpCollateStr(const QString &a, const QString &b);
// Both texts upper-cased, then collated.
int kxpCollateText(const QString &a, const QString &b);

// ---------------------------------------------------------------------------------------------
// Operands and matching

// The node at index of a parameter list, without a reference for the caller (the list keeps
// one); null when index is out of range.
IKXPNode *kxpParam(IKXPNodeList *params, int32_t index);

// Static type of a node as operands are matched (a live field as its declared type); 0 for none.
inline uint8_t kxpNodeType(IKXPNode *node) { return kxpMatchType(node); }

// A pair of static types as one key for own match rules.
struct KXPTypePair {
    uint8_t left;
    uint8_t right;
};

// Own match rule on the static types, without the data-type centre: exact for the exact pair,
// convertible for any of the listed pairs, else none.
int32_t kxpMatchPairs(uint8_t left, uint8_t right, KXPTypePair exact, const KXPTypePair *convertible,
                      int convertibleCount);
template <int N>
int32_t kxpMatchPairs(uint8_t left, uint8_t right, KXPTypePair exact, const KXPTypePair (&convertible)[N])
{
    return kxpMatchPairs(left, right, exact, convertible, N);
}
