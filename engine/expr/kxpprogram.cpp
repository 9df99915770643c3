/*
 * Turns an expression tree into a flat list of steps over numbered registers, so that an
 * evaluation walks an array instead of recursing through nodes. compile() drafts steps for
 * operators and for IIF and Case calls, keeps what it cannot express as leaves that the tree still
 * computes, and link() then turns register numbers and step numbers into byte offsets and
 * pointers. exec() reads the constants, runs the steps and writes the root's value object; an
 * action byte beside each register's value carries null, invalid and unassigned. run() uses the
 * program's own registers and the root's object, while runShared() works in a caller's Scratch and
 * leaves the program unchanged.
 */
#include "kxpprogram.h"
#include "ki18n.h"
#include "knumeric.h"
#include "ktbenums.h"
#include "kxpexception.h"
#include "kxpfunction.h"
#include "kxpfunctionnode.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include "kxpscalardata.h"
#include "kxptolerance.h"
#include <limits>
#include <typeinfo>

namespace {

// Deepest nesting of kernel steps; deeper operator chains stay in the tree below that level.
constexpr int kMaxProgramDepth = 200;

// The kernels use these as bits, with actValue as zero: or-ing the actions of two operands gives
// zero just when both hold plain values, and that single test selects the fast body. A new flag
// must therefore be a bit of its own.
constexpr uint8_t actValue = KXPProgram::actValue, actNull = KXPProgram::actNull, actInvalid = KXPProgram::actInvalid;
// A leaf read whose node had no value assigned: kept in the action beside actNull, so that a
// kernel tells every operand that needs a closer look from one byte.
constexpr uint8_t actUnassigned = 4;
// link() loops from rdFloat to rdBoolean and packs the read into the low three bits beside the
// value class, so these must stay consecutive, in this order at both ends, and below 8.
constexpr uint8_t rdFloat = KXPProgram::rdFloat, rdInteger = KXPProgram::rdInteger, rdInt64 = KXPProgram::rdInt64,
                  rdBoolean = KXPProgram::rdBoolean;

// What a node is checked against before it becomes a step: compileNode and compileCall refuse it
// when its operand count or value type differs from the entry of its kernel, and it then stays in
// the tree.
struct KernelInfo {
    // Zero marks an entry that is no operator (the first one, IIF and Case). compileNode refuses
    // these, so that IIF and Case kernels are reached through compileCall alone.
    uint8_t arity;
    // How the operands are fetched, which can differ from the result: a Float comparison reads
    // rdFloat and gives a Boolean, and the Integer product reads its operands as Int64 so that it
    // can be formed and checked in 64 bits.
    uint8_t read;
    uint8_t result;
    // The operator reads an unsigned operand at full width: such leaves stay in the tree.
    bool signedOnly;
};

// Indexed by kernel number, so the rows must keep KXPKernel's order. The static_asserts further
// down tie the step codes to the kernels but do not look at these rows: a row left out would shift
// the ones after it and leave a zero row at the end, without a message.
constexpr KernelInfo kKernels[kxkCount] = {
    {0, 0, 0, false},
    {2, rdFloat, edtFloat, false},     {2, rdFloat, edtFloat, false},     {2, rdFloat, edtFloat, false},
    {2, rdFloat, edtFloat, false},     {1, rdFloat, edtFloat, false},     {1, rdFloat, edtFloat, false},
    {2, rdInteger, edtInteger, false}, {2, rdInteger, edtInteger, false}, {2, rdInt64, edtInteger, false},
    {1, rdInteger, edtInteger, false}, {1, rdInteger, edtInteger, false},
    {2, rdInt64, edtInt64, false},     {2, rdInt64, edtInt64, false},     {2, rdInt64, edtInt64, false},
    {1, rdInt64, edtInt64, false},     {1, rdInt64, edtInt64, false},
    // Comparisons: Float, DateTime, Integer, Int64, Boolean.
    {2, rdFloat, edtBoolean, false},   {2, rdFloat, edtBoolean, false},   {2, rdFloat, edtBoolean, false},
    {2, rdFloat, edtBoolean, false},   {2, rdFloat, edtBoolean, false},   {2, rdFloat, edtBoolean, false},
    {2, rdFloat, edtBoolean, false},   {2, rdFloat, edtBoolean, false},   {2, rdFloat, edtBoolean, false},
    {2, rdFloat, edtBoolean, false},
    {2, rdInteger, edtBoolean, true},  {2, rdInteger, edtBoolean, true},  {2, rdInteger, edtBoolean, true},
    {2, rdInteger, edtBoolean, true},  {2, rdInteger, edtBoolean, true},  {2, rdInteger, edtBoolean, true},
    {2, rdInt64, edtBoolean, false},   {2, rdInt64, edtBoolean, false},   {2, rdInt64, edtBoolean, false},
    {2, rdInt64, edtBoolean, false},   {2, rdInt64, edtBoolean, false},   {2, rdInt64, edtBoolean, false},
    {2, rdBoolean, edtBoolean, false}, {2, rdBoolean, edtBoolean, false},
    // And, Or.
    {2, rdBoolean, edtBoolean, false}, {2, rdBoolean, edtBoolean, false},
    // IIF: the read of its values (a call, not an operator).
    {0, rdFloat, edtFloat, false},     {0, rdInteger, edtInteger, false}, {0, rdInt64, edtInt64, false},
    {0, rdBoolean, edtBoolean, false},
    // Case: the same.
    {0, rdFloat, edtFloat, false},     {0, rdInteger, edtInteger, false}, {0, rdInt64, edtInt64, false},
    {0, rdBoolean, edtBoolean, false},
};

// Step codes: leaves, jumps and conversions, then one code per kernel in KXPKernel's order.
// Kernels whose names end in Ki or Kf read a right operand that is a constant Integer or Float
// value themselves. AndTest and OrTest decide from the left operand whether the right one runs.
#define KXP_LEAF_CODES(X)                                                                          \
    X(End) X(VarFloat) X(VarInteger) X(VarInt64) X(VarVirtual) X(Bound) X(Calc) X(JumpInvalid) X(ToFloat)  \
    X(AddFKi) X(SubFKi) X(MulFKi) X(DivFKi) X(AddFKf) X(SubFKf) X(MulFKf) X(DivFKf) X(AndTest) X(OrTest)     \
    X(IifTest) X(CaseGuard) X(CaseTest)
// This list and the one above are expanded twice, into the code enumeration and into exec()'s
// label table, so the two cannot drift apart. A name added here also needs a K_STEP body in
// exec(), because the table takes the address of its label.
#define KXP_KERNEL_CODES(X)                                                                        \
    X(AddF) X(SubF) X(MulF) X(DivF) X(NegF) X(PosF) X(AddI) X(SubI) X(MulI) X(NegI) X(PosI) X(AddL) X(SubL) X(MulL)  \
    X(NegL) X(PosL) X(EqF) X(NeF) X(GtF) X(GeF) X(LtF) X(LeF) X(EqD) X(NeD) X(GeD) X(LeD) X(EqI) X(NeI) X(GtI)    \
    X(GeI) X(LtI) X(LeI) X(EqL) X(NeL) X(GtL) X(GeL) X(LtL) X(LeL) X(EqB) X(NeB) X(And) X(Or) X(IifF) X(IifI) X(IifL) X(IifB)    \
    X(CaseF) X(CaseI) X(CaseL) X(CaseB)
enum : uint8_t {
#define KXP_CODE(name) sc##name,
    KXP_LEAF_CODES(KXP_CODE) KXP_KERNEL_CODES(KXP_CODE)
#undef KXP_CODE
    scCount
};
// Distance from a kernel's number to its step code, so that a kernel becomes a step by one
// addition. 22 codes stand before scAddF; with the first kernel at 1 the distance is 21, and
// kernel 1 gives code 22.
constexpr uint8_t scKernel = scAddF - kxkAddF;
static_assert(scKernel + kxkCount == scCount, "one step code per kernel");
// The count alone would still hold if two names were swapped, so kernels at the edges of their
// groups are pinned too. A swap inside a group is not noticed here.
static_assert(scKernel + kxkMulL == scMulL && scKernel + kxkPosF == scPosF, "kernel codes follow KXPKernel");
static_assert(scKernel + kxkEqF == scEqF && scKernel + kxkLeD == scLeD && scKernel + kxkNeB == scNeB &&
                  scKernel + kxkOr == scOr && scKernel + kxkIifB == scIifB &&
                  scKernel + kxkCaseB == scCaseB,
              "kernel codes follow KXPKernel");

// The final class of a leaf's value object, which tells how it is read (Boolean values only
// as the root's: their leaves are read through the interface).
enum : uint8_t { lrIntegerData = 1, lrInt64Data, lrFloatData, lrVirtual, lrBooleanData };

// The value types whose getter for a read never raises on a valid, assigned value.
bool leafTypeReads(uint8_t type, uint8_t read)
{
    // Boolean pairs with nothing but Boolean, in both directions: a number is not accepted as a
    // condition, and the switch below gives a Boolean value no numeric read.
    if (read == rdBoolean)
        return type == edtBoolean;
    switch (type) {
    case edtInteger:
    case edtInt64:
    case edtIntegerProvider:
    case edtInt64Provider: return true;
    case edtUInt64:
    // An unsigned 64-bit value can serve a Float or an Integer read, but an Int64 read is refused,
    // and the operator above it then stays in the tree.
    case edtUInt64Provider: return read != rdInt64;
    // Float and DateTime values are accepted for Float reads alone. An Integer kernel over a Float
    // leaf is refused here, so addLeaf returns -1 and the parent takes itself back.
    case edtFloat:
    case edtDateTime:
    case edtFloatProvider:
    case edtDateTimeProvider: return read == rdFloat;
    default: return false;
    }
}

// A native operand of type from feeds a kernel reading read (a Float kernel converts first).
bool regReads(uint8_t from, uint8_t read)
{
    if (read == rdBoolean || from == edtBoolean)
        return read == rdBoolean && from == edtBoolean;
    // An Integer or Int64 register is accepted as well, because compileOperand puts a ToFloat step
    // after it before the Float kernel sees it.
    if (read == rdFloat)
        return true;
    // Both integer types live in the same 64-bit field, so no conversion step is needed between
    // them. An Integer read of an Int64 result takes its low 32 bits at run time: 4294967297 is
    // read as 1.
    return from == edtInteger || from == edtInt64;
}

// A leaf's register takes its type from the read and not from the node. An Integer variable under
// a Float kernel is thus stored as a Float at once, and no ToFloat step follows it.
uint8_t readType(uint8_t read)
{
    switch (read) {
    case rdFloat: return edtFloat;
    case rdInteger: return edtInteger;
    case rdBoolean: return edtBoolean;
    default: return edtInt64;
    }
}

// The kernel reading a constant right operand of value class kind itself, or scEnd.
uint8_t foldedCode(int32_t kernel, uint8_t kind)
{
    // scEnd serves as the answer for no such code, as no kernel folds into it. Int64 constants and
    // those read through the interface are not folded and keep their register.
    if (kind != lrIntegerData && kind != lrFloatData)
        return scEnd;
    const bool i = kind == lrIntegerData;
    switch (kernel) {
    case kxkAddF: return i ? scAddFKi : scAddFKf;
    case kxkSubF: return i ? scSubFKi : scSubFKf;
    case kxkMulF: return i ? scMulFKi : scMulFKf;
    case kxkDivF: return i ? scDivFKi : scDivFKf;
    default: return scEnd;
    }
}

// The register does not hold the name of its node, so this message names none;
// raiseVariableUnassigned below is for the place where the variable is at hand.
[[noreturn]] void raiseUnassigned() { kxpError(getKTBi18nStr("Node is not assigned a value"), -1); }
[[noreturn]] void raiseDivideByZero() { kxpError(getKXPi18nStr("Divide by Zero"), -1); }
[[noreturn]] void raiseOverflow() { kxpError(getKXPi18nStr("The results overflow"), -1); }

// The operand getters of the kernels' checked bodies; the fast bodies read the same without
// the check, as no operand is unassigned there. A Float kernel's operands are Float registers.
inline double readF(const KXPProgram::Reg &r)
{
    // The check comes after the flag tests of a kernel, and that order matters: under ANSI nulls
    // an operand that is both null and unassigned makes the result null before this is reached,
    // and so raises nothing.
    if (r.action & actUnassigned)
        raiseUnassigned();
    return r.f;
}
// Takes the low 32 bits of the register. An operand computed as Int64 may hold more, and an
// Integer kernel then works on the cut value.
inline int32_t readI(const KXPProgram::Reg &r)
{
    if (r.action & actUnassigned)
        raiseUnassigned();
    return int32_t(r.i);
}
inline int64_t readL(const KXPProgram::Reg &r)
{
    if (r.action & actUnassigned)
        raiseUnassigned();
    return r.i;
}
inline bool readB(const KXPProgram::Reg &r)
{
    if (r.action & actUnassigned)
        raiseUnassigned();
    return r.i != 0;
}
inline double plainF(const KXPProgram::Reg &r) { return r.f; }
// Float kernels choose a decimal scale from the bit pattern of their operands. A register shows
// these bits through its integer field, but a folded constant is a plain double, so its bits are
// copied out here; memcpy does this without breaking the aliasing rules.
inline quint64 bitsOf(double value)
{
    quint64 bits;
    __builtin_memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline bool plainB(const KXPProgram::Reg &r) { return r.i != 0; }

// The comparison rules of the operators: Float within its tolerance, DateTime equal within a
// millisecond (its orders are Float's).
inline bool sameF(double a, double b) { return kxpSameFloat(a, b, kKXPFloatTolerance); }
inline bool sameD(double a, double b) { return kxpSameFloat(a, b, kKXPDateTimeTolerance); }
// Strict order is kxpCompareFloat's answer of 1 here and of -1 below; another answer counts as
// neither. DateTime has no strict tests of its own: its ">=" and "<=" join these two with sameD.
inline bool greaterF(double a, double b) { return kxpCompareFloat(a, b, kKXPFloatTolerance) == 1; }
inline bool lessF(double a, double b) { return kxpCompareFloat(a, b, kKXPFloatTolerance) == -1; }
inline int32_t plainI(const KXPProgram::Reg &r) { return int32_t(r.i); }
inline int64_t plainL(const KXPProgram::Reg &r) { return r.i; }

// Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic and wraps:
// 2147483647 + 1 gives -2147483648. The four helpers after this one do the same for their width
// and operation.
inline int32_t add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int64_t add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
// An Int64 product wraps silently, in contrast to the Integer product, which asks productOverflows
// first and raises.
inline int64_t mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

// Tells by division whether a * b leaves the 64-bit range, without forming the product. For a =
// 4611686018427387904 and b = 2 the limit is maxV / a = 1, and 2 > 1 reports an overflow.
bool productOverflows(int64_t a, int64_t b)
{
    constexpr int64_t maxV = std::numeric_limits<int64_t>::max();
    constexpr int64_t minV = std::numeric_limits<int64_t>::min();
    // Zero goes first, since the tests below divide by a.
    if (a == 0 || b == 0)
        return false;
    if (a > 0)
        return b > 0 ? b > maxV / a : b < minV / a;
    // Both factors are negative, so the product is positive and is held against maxV. With a = -1
    // the limit is -maxV, and the single b below that, minV, is the one whose negation does not
    // fit.
    if (b < 0)
        return b < maxV / a;
    // Here a is negative and b positive. a = -1 is taken out before the division because minV / -1
    // itself overflows; the negation of a positive b fits in any case.
    return a != -1 && b > minV / a;
}

// A valid, assigned value as the operator reads it; a null Integer, Int64 or Float value reads 0.
template <class D> inline void readAssigned(D *d, KXPProgram::Reg &r, uint8_t read)
{
    // The caller must have ruled out invalid and unassigned already. An Integer read narrows to 32
    // bits and then widens with the sign, so an Int64 payload of 4294967295 lands in the register
    // as -1.
    const bool null = d->isNull();
    r.action = null ? actNull : actValue;
    if (read == rdFloat)
        r.f = null ? 0.0 : double(d->payload());
    else if (read == rdInteger)
        r.i = null ? 0 : int64_t(int32_t(d->payload()));
    else
        r.i = null ? 0 : int64_t(d->payload());
}

// The value object's state as the operator reads it: flags, and the getter's answer.
template <class D> inline void readScalar(D *d, KXPProgram::Reg &r, uint8_t read)
{
    // The order of the tests decides what a kernel sees: invalid wins over the rest, and its value
    // is left as it was because no kernel reads it.
    if (d->isInvalid()) {
        r.action = actInvalid;
        return;
    }
    if (!d->isAssigned()) {
        // Null is kept beside the unassigned bit, so that a kernel can still settle the result by
        // the null rule and raises only if it really has to read the operand. The value is set to
        // 0, so the register holds nothing from an earlier run.
        r.action = uint8_t((d->isNull() ? actNull : actValue) | actUnassigned);
        r.i = 0;
        return;
    }
    readAssigned(d, r, read);
}

// The same states as readScalar, asked through the interface, for providers, Booleans and classes
// the program has no direct access to. Unlike there, a null value is still put to its getter, and
// the register takes whatever the getter answers.
void readVirtual(IKXPData *d, KXPProgram::Reg &r, uint8_t read)
{
    if (d->isInvalid()) {
        r.action = actInvalid;
        return;
    }
    r.action = d->isNull() ? actNull : actValue;
    if (!d->isAssigned()) {
        r.action |= actUnassigned;
        r.i = 0;
        return;
    }
    if (read == rdFloat)
        r.f = d->asFloat();
    else if (read == rdInteger)
        r.i = int64_t(d->asInteger());
    else if (read == rdBoolean)
        r.i = d->asBoolean() ? 1 : 0;
    else
        r.i = d->asInt64();
}

// The casts trust the class that addLeaf found with typeid when the program was compiled. The node
// must therefore keep a value object of that class for as long as the program is used.
void readData(CKXPCustomData *data, uint8_t kind, KXPProgram::Reg &r, uint8_t read)
{
    switch (kind) {
    case lrIntegerData: readScalar(static_cast<CKXPIntegerData *>(data), r, read); break;
    case lrInt64Data: readScalar(static_cast<CKXPInt64Data *>(data), r, read); break;
    case lrFloatData: readScalar(static_cast<CKXPFloatData *>(data), r, read); break;
    default: readVirtual(data, r, read); break;
    }
}

// Kept out of line because calcVariable is inlined into several steps, and each copy would
// otherwise carry the message building with it.
[[noreturn]] Q_NEVER_INLINE void raiseVariableUnassigned(CKXPVarNode *node)
{
    kxpErrorFmt(getKTBi18nStr("Variable [%s] is not assigned a value"), node->name(), -1);
}

// What CKXPVarNode::calc does, with the value's final class known: the flag calls are direct.
// Inlined into the steps that read variables, which run once per variable and evaluation.
template <class D> Q_ALWAYS_INLINE void calcVariable(CKXPVarNode *node, D *value)
{
    // The flags end as the tree's four calls leave them; for these final classes clearing null
    // clears invalid too, so that call is left out.
    value->clearData();
    value->setIsNull(false);
    // From here on the assigned flag tells whether the handler supplied a value. Without this
    // reset a value from the previous evaluation would pass for a new one.
    value->setIsAssigned(false);
    if (CKXPParser *parser = node->parserObj()) {
        // The qualified calls go straight to CKXPParser's own methods, without virtual dispatch. A
        // parser class that overrides them is not asked for its version here.
        if (IKXPQueryVarValueEvent *event = parser->CKXPParser::onQueryVarValue())
            event->onQueryVarValue(static_cast<IKXPVarNode *>(node), parser->CKXPParser::queryVarValueContext());
    }
    // With no parser or no handler nothing has set the flag since the reset, so such a variable
    // ends here as well.
    if (!value->isAssigned())
        raiseVariableUnassigned(node);
}

} // namespace

// Counts the changes that make compiled programs out of date. compile() stores the count it finds
// in the program, so a stored number that differs from this one marks a program built before a
// later change.
std::atomic<uint64_t> g_kxpProgramGeneration{1};

// Relaxed order is enough for the number itself but orders no other memory. Threads that must also
// see the change that led to the call need their own synchronisation for it.
void kxpProgramsOutdated() { g_kxpProgramGeneration.fetch_add(1, std::memory_order_relaxed); }

KXPProgram::~KXPProgram() = default;

// Returns null when the root is no supported operator or call, when its value class cannot be
// written directly, or when some part was refused. Nodes are marked and values cleared only after
// the last of these refusals, but the source may already have been asked to bind variables by
// then.
std::unique_ptr<KXPProgram> KXPProgram::compile(CKXPCustomNode *root, KXPVarSource *source)
{
    if (!root || !root->dataObj())
        return nullptr;
    std::unique_ptr<KXPProgram> program(new KXPProgram);
    program->m_source = source;
    program->m_generation = g_kxpProgramGeneration.load(std::memory_order_relaxed);
    // The root must itself become a kernel: compileNode takes operators and IIF or Case calls, so
    // a tree that is a lone constant or variable gives no program.
    const int reg = program->compileNode(root, 0);
    // The last step has to be the one that writes the result register, because the End step that
    // link() adds right after it reads that register.
    if (reg < 0 || program->m_failed || program->m_drafts.empty() || program->m_drafts.back().dst != reg)
        return nullptr;
    program->m_root = root;
    program->m_rootData = root->dataObj();
    CKXPCustomData *data = program->m_rootData;
    // The exact class is compared, not the declared data type: the End step writes through a
    // static_cast to one of four classes, so a derived or provider class must be refused here.
    const std::type_info &type = typeid(*data);
    const uint8_t result = program->m_regs[size_t(reg)].type;
    if (result == edtFloat && type == typeid(CKXPFloatData))
        program->m_rootWrite = lrFloatData;
    else if (result == edtInteger && type == typeid(CKXPIntegerData))
        program->m_rootWrite = lrIntegerData;
    else if (result == edtInt64 && type == typeid(CKXPInt64Data))
        program->m_rootWrite = lrInt64Data;
    else if (result == edtBoolean && type == typeid(CKXPBooleanData))
        program->m_rootWrite = lrBooleanData;
    else
        return nullptr;
    // Constants that keep a register are found in this list; those folded into a kernel were taken
    // out of it and are reached through step.constant in the next loop. Both loops are needed to
    // mark each constant.
    for (const Draft &step : program->m_constantDrafts)
        step.node->markInProgram();
    for (const Draft &step : program->m_drafts) {
        if (step.node)
            step.node->markInProgram();
        if (step.constant)
            step.constant->markInProgram();
        // A bound variable's own value would keep what it last held (a provider, its field)
        // for as long as the program reads around it.
        if (step.code == scBound)
            step.node->dataObj()->clearData();
    }
    // Steps that ask a node for its value write into the tree: such a program runs on one
    // thread at a time.
    program->m_shareable = true;
    // A bound variable is not counted, although its node may be asked too: in a shared run exec()
    // returns false at that point and does not touch the node.
    for (const Draft &step : program->m_drafts)
        if (step.code == scCalc || step.code == scVarFloat || step.code == scVarInteger || step.code == scVarInt64 ||
            step.code == scVarVirtual)
            program->m_shareable = false;
    // link() empties m_drafts, so the marking and the scan above must come before it.
    program->link();
    program->m_result = int32_t(size_t(reg) * sizeof(Reg));
    // Labels are written once here, before any thread runs the program.
    program->exec(nullptr, nullptr, nullptr, false);
    return program;
}

// Resolves the drafts into the form exec() runs. Steps hold pointers to other steps, so m_steps is
// sized once here, with one place more for the End step, and must not grow or move afterwards.
void KXPProgram::link()
{
    // Turns a register number into a byte offset, which spares a multiplication on each access; if
    // a Reg took 16 bytes, register 3 would become 48. The -1 of an unused operand is kept as it
    // is.
    auto offset = [](int32_t reg) { return reg >= 0 ? int32_t(size_t(reg) * sizeof(Reg)) : -1; };
    m_steps.resize(m_drafts.size() + 1);
    for (size_t k = 0; k < m_drafts.size(); ++k) {
        const Draft &d = m_drafts[k];
        Step &s = m_steps[k];
        s.code = d.code;
        s.read = d.read;
        s.dataKind = d.dataKind;
        s.varType = d.varType;
        s.slot = d.slot;
        s.dst = offset(d.dst);
        s.a = offset(d.a);
        s.b = offset(d.b);
        // A target may equal the number of drafts, when the skipped kernel is the last one. It
        // then points at the End step, which is why the extra place is made before this loop.
        s.skipTo = d.skipTo >= 0 ? m_steps.data() + d.skipTo : nullptr;
        s.skipReg = offset(d.skipReg);
        s.node = d.node;
        // The value object is stored and not its value: a folded constant is read afresh in each
        // run, as the other constants are.
        s.constant = d.constant ? d.constant->dataObj() : nullptr;
    }
    m_steps.back() = Step{};
    m_steps.back().code = scEnd;
    // Constants by the class of their values and the read, so that each run is one loop.
    m_constants.clear();
    m_constantRuns.clear();
    // The runs made below point into this vector while it is still being filled. The reserved
    // space keeps it from moving, which would leave the ends stored earlier pointing at freed
    // memory.
    m_constants.reserve(m_constantDrafts.size());
    // Takes the drafts once for each pair of value class and read, so that equal pairs lie next to
    // each other. Class 3 with a read numbered 1, for instance, gets the run code 3 * 8 + 1 = 25,
    // the form readConstants() switches on.
    for (uint8_t kind = lrIntegerData; kind <= lrVirtual; ++kind) {
        for (uint8_t read = rdFloat; read <= rdBoolean; ++read) {
            for (const Draft &d : m_constantDrafts)
                if (d.dataKind == kind && d.read == read)
                    m_constants.push_back(Constant{d.node->dataObj(), offset(d.dst), d.read, d.dataKind});
            // A run is added only if this pair brought constants: either it is the first one and
            // the vector is no longer empty, or the last run ends before the present end. Pairs
            // without constants thus cost nothing in a run of the program.
            if (m_constantRuns.empty() ? !m_constants.empty() : m_constantRuns.back().end != m_constants.data() + m_constants.size())
                m_constantRuns.push_back(ConstantRun{uint8_t(kind * 8 + read), m_constants.data() + m_constants.size()});
        }
    }
    m_drafts.clear();
    m_drafts.shrink_to_fit();
}

int KXPProgram::addStep(const Draft &draft)
{
    m_drafts.push_back(draft);
    return draft.dst;
}

// Makes a register for a node that the program reads but does not compute. Returns -1, with
// nothing added, when the node's type does not suit the read; the operator above then stays in the
// tree as well.
int KXPProgram::addLeaf(CKXPCustomNode *node, uint8_t read, bool signedOnly)
{
    CKXPCustomData *data = node->dataObj();
    if (!data || !leafTypeReads(data->dataType(), read))
        return -1;
    if (signedOnly && (data->dataType() == edtUInt64 || data->dataType() == edtUInt64Provider))
        return -1;
    Draft step{};
    // The exact class is compared because the direct readers skip virtual calls. A class derived
    // from one of these, or a provider, falls to lrVirtual and is read through its interface.
    const std::type_info &dataType = typeid(*data);
    if (dataType == typeid(CKXPIntegerData))
        step.dataKind = lrIntegerData;
    else if (dataType == typeid(CKXPInt64Data))
        step.dataKind = lrInt64Data;
    else if (dataType == typeid(CKXPFloatData) && read == rdFloat)
        step.dataKind = lrFloatData;
    else
        step.dataKind = lrVirtual;
    // The exact node class matters here too: a derived constant or variable may compute its value
    // in its own way, so it becomes a Calc step, which calls the node's virtual calc().
    const std::type_info &nodeType = typeid(*node);
    bool constant = false;
    if (node->nodeType() == ntConst && nodeType == typeid(CKXPConstNode))
        constant = true;
    else if (node->nodeType() == ntVariable && nodeType == typeid(CKXPVarNode)) {
        // The source may take the variable over for this read by returning a slot of zero or more,
        // and the program then gets it from a KXPVarReader. Without a source, or with a negative
        // answer, the variable's node is asked in each run.
        step.slot = m_source ? m_source->bindVar(static_cast<CKXPVarNode *>(node), read) : -1;
        if (step.slot >= 0) {
            step.code = scBound;
            step.varType = data->dataType();
        } else {
            // Indexed by the value class: 1 gives VarInteger, 2 VarInt64, 3 VarFloat and 4
            // VarVirtual. Entry 0 only fills the place below lrIntegerData.
            static const uint8_t codes[] = {scVarVirtual, scVarInteger, scVarInt64, scVarFloat, scVarVirtual};
            step.code = codes[step.dataKind];
        }
    } else
        step.code = scCalc;
    Reg reg{};
    reg.type = readType(read);
    step.dst = int32_t(m_regs.size());
    step.read = read;
    step.a = -1;
    step.b = -1;
    step.skipTo = -1;
    step.skipReg = -1;
    step.node = node;
    m_regs.push_back(reg);
    // A constant becomes no step. exec() fills its register before the first step, so it can serve
    // as an operand wherever it stands, but it also has no step that could skip when it is
    // invalid; compileNode adds a JumpInvalid where that is needed.
    if (constant)
        m_constantDrafts.push_back(step);
    else
        m_drafts.push_back(step);
    return step.dst;
}

// Tries to compute the child in the program and falls back to reading it as a leaf, which the tree
// then computes. Returns the operand's register, or -1 when neither way suits the read.
int KXPProgram::compileOperand(CKXPCustomNode *child, uint8_t read, bool signedOnly, int depth)
{
    // A failed try is undone by cutting the lists back to these sizes, which works because steps,
    // registers and constants are appended at the ends.
    const size_t s = m_drafts.size(), r = m_regs.size(), c = m_constantDrafts.size();
    const int k = m_kernels;
    const int reg = compileNode(child, depth + 1);
    // A child may compile well and still not suit: a Float result under an Integer read is thrown
    // away here, and the leaf read below then decides by the child's data type.
    if (reg >= 0 && regReads(m_regs[size_t(reg)].type, read)) {
        if (read != rdFloat || m_regs[size_t(reg)].type == edtFloat)
            return reg;
        // A Float kernel reads its operands as Float registers: an Integer or Int64
        // result is converted once, with its flags.
        Reg converted{};
        converted.type = edtFloat;
        Draft step{};
        step.code = scToFloat;
        step.dst = int32_t(m_regs.size());
        step.a = reg;
        step.b = -1;
        step.skipTo = -1;
        step.skipReg = -1;
        m_regs.push_back(converted);
        return addStep(step);
    }
    // Registers are numbered by their position, so they must be cut together with the drafts that
    // name them; otherwise the numbers handed out next would no longer match.
    m_drafts.resize(s);
    m_regs.resize(r);
    m_constantDrafts.resize(c);
    m_kernels = k;
    return addLeaf(child, read, signedOnly);
}

// IIF(condition, value, ..., default): each condition's test goes on with its value when the
// condition holds and else with the next condition; each value's pick gives the result and goes
// on after the last pick, whose own skip applies to an invalid result. Case(selector, match,
// value, ..., default) likewise, with a test of the selector against each match.
int KXPProgram::compileCall(CKXPCustomNode *node, int depth)
{
    // A derived function node may evaluate in its own way, so it is left to the tree.
    if (typeid(*node) != typeid(CKXPFuncNode))
        return -1;
    auto *call = static_cast<CKXPFuncNode *>(node);
    CKXPCustomFunction *function = call->functionObj();
    CKXPCustomData *data = node->dataObj();
    if (!function || !data)
        return -1;
    const int32_t declared = function->programKernel();
    // One number carries two: the low byte is the kernel, the bits above it the type by which Case
    // compares its selector. 560, for instance, is 2 * 256 + 48, that is selector 2 with kernel
    // 48.
    const int32_t kernel = declared & 0xff, selector = declared >> 8;
    const bool isCase = kernel >= kxkCaseF && kernel <= kxkCaseB;
    if (!(kernel >= kxkIifF && kernel <= kxkIifB && selector == 0) &&
        !(isCase && selector >= kxcFloat && selector <= kxcDateTime))
        return -1;
    // Indexed by the selector's type. DateTime, the last entry, shares Float's read; the
    // difference lies in the tolerance, so the selector's type is also stored in each test step
    // for CaseTest to see.
    static const uint8_t selectorReads[] = {0, rdFloat, rdInteger, rdInt64, rdBoolean, rdFloat};
    const uint8_t selectorRead = isCase ? selectorReads[selector] : 0;
    const KernelInfo &info = kKernels[kernel];
    if (data->dataType() != info.result)
        return -1;
    // The reference is given back at once and the bare pointer kept for ansiNulls(), so the centre
    // must be kept alive by others for as long as the program runs.
    IKXPDataTypeCenter *center = function->dataTypeCenter();
    if (center)
        center->Release();
    if (m_kernels == 0 && m_drafts.empty())
        m_center = center;
    else if (center != m_center)
        return -1;
    CKXPNodeList *params = call->paramsObj();
    const int32_t count = call->paramCount();
    // The smaller of the call's own count and the length of its list, and 0 without a list. IIF
    // then needs an odd number from 3 on, such as condition, value, default; Case needs an even
    // one from 4 on, as the selector comes first.
    const int32_t n = !params || count <= 0 ? 0 : count < params->count() ? count : params->count();
    // Other counts make the call invalid: the tree says so.
    if (isCase ? n < 4 || n % 2 != 0 : n < 3 || n % 2 == 0)
        return -1;
    for (int32_t i = 0; i < n; ++i)
        if (!params->itemObjs(i))
            return -1;
    const size_t steps = m_drafts.size(), regs = m_regs.size(), constants = m_constantDrafts.size();
    const int kernels = m_kernels;
    // Removes what the call has added so far and gives -1, so that a caller can still keep the
    // whole call as one leaf.
    auto rollback = [&]() {
        m_drafts.resize(steps);
        m_regs.resize(regs);
        m_constantDrafts.resize(constants);
        m_kernels = kernels;
        return -1;
    };
    Reg reg{};
    reg.type = info.result;
    // The result register is made before the operands because each branch writes to it: a test
    // when it finds an invalid value, a pick when it hands on its value.
    const int dst = int(m_regs.size());
    m_regs.push_back(reg);
    // Draft numbers of the guard, tests and picks. Each must know the call's last pick, which does
    // not exist until the default has been compiled, so their slot is filled in at the end.
    std::vector<size_t> branches;
    // Adds the step that copies a branch's value to the result. Only the last pick gets the call's
    // node; the others pass null, which compile() skips when it marks nodes.
    auto pick = [&](int value, CKXPCustomNode *owner) {
        Draft step{};
        step.code = uint8_t(scKernel + kernel);
        step.dst = dst;
        step.a = value;
        step.b = -1;
        step.skipTo = -1;
        step.skipReg = -1;
        step.node = owner;
        branches.push_back(m_drafts.size());
        m_drafts.push_back(step);
    };
    // Returns the draft's number and not a reference, because the vector may move while the
    // branch's value is being compiled.
    auto test = [&](uint8_t code, int a, int b) {
        Draft step{};
        step.code = code;
        step.read = uint8_t(selector);
        step.dst = dst;
        step.a = a;
        step.b = b;
        step.skipTo = -1;
        step.skipReg = -1;
        branches.push_back(m_drafts.size());
        m_drafts.push_back(step);
        return m_drafts.size() - 1;
    };
    if (isCase) {
        // An invalid selector makes the result invalid before any match is evaluated.
        const int chosen = compileOperand(params->itemObjs(0), selectorRead, false, depth);
        if (chosen < 0)
            return rollback();
        // The guard runs right after the selector, so the tests that follow can rely on a valid
        // selector and look at the flag of their match alone.
        test(scCaseGuard, chosen, -1);
        // Matches stand at odd places and their values after them. With n = 6 the loop takes p = 1
        // and p = 3, and place 5 is left for the default.
        for (int32_t p = 1; p + 1 < n; p += 2) {
            const int match = compileOperand(params->itemObjs(p), selectorRead, false, depth);
            if (match < 0)
                return rollback();
            // The selector's register is used again by each test, so the selector is evaluated
            // once however many matches there are.
            const size_t at = test(scCaseTest, chosen, match);
            const int value = compileOperand(params->itemObjs(p + 1), info.read, false, depth);
            if (value < 0)
                return rollback();
            pick(value, nullptr);
            // A match that fails goes on after this branch's pick, which is the first step of the
            // next match or of the default. The value between the two is then not evaluated.
            m_drafts[at].skipTo = int32_t(m_drafts.size());
        }
    }
    // Conditions stand at even places. With n = 5 they are 0 and 2, their values 1 and 3, and
    // place 4 is the default.
    for (int32_t p = 0; !isCase && p + 1 < n; p += 2) {
        const int condition = compileOperand(params->itemObjs(p), rdBoolean, false, depth);
        if (condition < 0)
            return rollback();
        Draft test{};
        test.code = scIifTest;
        test.dst = dst;
        test.a = condition;
        test.b = -1;
        test.skipTo = -1;
        test.skipReg = -1;
        const size_t at = m_drafts.size();
        branches.push_back(at);
        m_drafts.push_back(test);
        const int value = compileOperand(params->itemObjs(p + 1), info.read, false, depth);
        if (value < 0)
            return rollback();
        pick(value, nullptr);
        m_drafts[at].skipTo = int32_t(m_drafts.size());
    }
    // The default needs no test of its own: its steps are reached only when the test before it has
    // failed.
    const int value = compileOperand(params->itemObjs(n - 1), info.read, false, depth);
    if (value < 0)
        return rollback();
    pick(value, node);
    const int32_t last = int32_t(m_drafts.size()) - 1;
    // The last pick is the common exit of the call. An operator above sets its skip on that step,
    // so a branch that ends early moves there first and then follows the same skip for an invalid
    // result.
    for (size_t at : branches)
        m_drafts[at].slot = last;
    // A null result of IIF leaves the value cleared, as the function does.
    if (depth == 0 && !isCase)
        m_rootClears = true;
    ++m_kernels;
    return dst;
}

// Appends the steps that compute node and returns the register of its result. On -1 the lists are
// as they were before the call, so compileOperand can still read the same node as a leaf.
int KXPProgram::compileNode(CKXPCustomNode *node, int depth)
{
    // The root is at depth 0. A node at depth 201 is refused and becomes a leaf of the operator
    // above it, so a deep chain still gets a program for its upper part and this recursion stays
    // bounded.
    if (depth > kMaxProgramDepth)
        return -1;
    const int32_t kind = node->nodeType();
    CKXPFunctionBase *op = nullptr;
    CKXPCustomNode *operands[2] = {nullptr, nullptr};
    int arity = 0;
    // The node's kind chooses the cast and dynamic_cast confirms it, so a node that reports an
    // operator's kind without being of that class is refused.
    if (kind == ntBinaryOperator) {
        auto *binary = dynamic_cast<CKXPBinaryOperatorNode *>(node);
        if (!binary)
            return -1;
        op = binary->binaryOperatorObj();
        operands[0] = binary->leftNodeObj();
        operands[1] = binary->rightNodeObj();
        arity = 2;
    } else if (kind == ntLeftUnaryOperator || kind == ntRightUnaryOperator) {
        auto *unary = dynamic_cast<CKXPUnaryOperatorNode *>(node);
        if (!unary)
            return -1;
        op = unary->unaryOperatorObj();
        operands[0] = unary->operandObj();
        arity = 1;
    } else if (kind == ntFunction) {
        return compileCall(node, depth);
    } else {
        return -1;
    }
    CKXPCustomData *data = node->dataObj();
    if (!op || !data || !operands[0] || (arity == 2 && !operands[1]))
        return -1;
    const int32_t kernel = op->programKernel();
    // An operator without a kernel ends here, and so does one that names an IIF or Case kernel,
    // whose arity in the table is 0.
    if (kernel <= kxkNone || kernel >= kxkCount || kKernels[kernel].arity == 0)
        return -1;
    const KernelInfo &info = kKernels[kernel];
    if (info.arity != arity || data->dataType() != info.result)
        return -1;
    // Every kernel of a program reads one centre's null rule.
    IKXPDataTypeCenter *center = op->dataTypeCenter();
    // As in compileCall, the counted reference is returned at once while the pointer stays in use.
    if (center)
        center->Release();
    if (m_kernels == 0 && m_drafts.empty())
        m_center = center;
    else if (center != m_center)
        return -1;

    const size_t steps = m_drafts.size(), regs = m_regs.size(), constants = m_constantDrafts.size();
    const int kernels = m_kernels;
    auto rollback = [&]() {
        m_drafts.resize(steps);
        m_regs.resize(regs);
        m_constantDrafts.resize(constants);
        m_kernels = kernels;
        return -1;
    };
    auto operand = [&](CKXPCustomNode *child) { return compileOperand(child, info.read, info.signedOnly, depth); };

    const int a = operand(operands[0]);
    if (a < 0)
        return rollback();
    if (kernel == kxkAnd || kernel == kxkOr) {
        // A test after the left operand either decides the result and goes on after the
        // kernel, or lets the right operand run; the kernel then combines both.
        Reg reg{};
        // The result register is made before the right operand because two steps write to it: the
        // test, when the left operand decides alone, and the kernel after the right operand has
        // run.
        reg.type = edtBoolean;
        const int dst = int(m_regs.size());
        m_regs.push_back(reg);
        Draft test{};
        test.code = kernel == kxkAnd ? scAndTest : scOrTest;
        test.dst = dst;
        test.a = a;
        test.b = -1;
        test.skipTo = -1;
        test.skipReg = -1;
        // Kept as a number, since compiling the right operand may move the vector.
        const size_t at = m_drafts.size();
        m_drafts.push_back(test);
        const int b = operand(operands[1]);
        if (b < 0)
            return rollback();
        Draft step{};
        step.code = uint8_t(scKernel + kernel);
        step.dst = dst;
        step.a = a;
        step.b = b;
        step.node = node;
        step.skipTo = -1;
        step.skipReg = -1;
        m_drafts.push_back(step);
        // The target is the step after the kernel. exec() goes to the step before the target, the
        // kernel itself, and so finds the skip an outer operator may have set on it.
        m_drafts[at].skipTo = int32_t(m_drafts.size());
        ++m_kernels;
        return dst;
    }
    int jump = -1;
    if (arity == 2) {
        // The right operand is not evaluated when the left one is invalid; a plain constant
        // costs nothing to read, so it needs no jump.
        CKXPCustomNode *right = operands[1];
        const bool plainConstant = right->nodeType() == ntConst && typeid(*right) == typeid(CKXPConstNode);
        if (!plainConstant) {
            // The step that computed the left operand skips; a constant has none, so a step
            // of its own tests it.
            if (m_drafts.size() == steps || m_drafts.back().dst != a) {
                // Its result register is the operand itself, as it computes nothing; at run time
                // it only looks at the flag and starts the skip.
                Draft step{};
                step.code = scJumpInvalid;
                step.a = a;
                step.b = -1;
                step.dst = a;
                step.skipTo = -1;
                step.skipReg = -1;
                m_drafts.push_back(step);
            }
            // The number of the step that may leave early. Its target is the step after this
            // operator's kernel, which is not known until that has been appended below.
            jump = int(m_drafts.size()) - 1;
        }
    }
    int b = -1;
    if (arity == 2) {
        b = operand(operands[1]);
        if (b < 0)
            return rollback();
    }
    Reg reg{};
    reg.type = info.result;
    const int dst = int(m_regs.size());
    m_regs.push_back(reg);
    Draft step{};
    step.code = uint8_t(scKernel + kernel);
    // A Float kernel reads a constant right operand itself; the constant's register is
    // filled only when its value is not plain.
    if (arity == 2 && info.read == rdFloat && !m_constantDrafts.empty() && m_constantDrafts.back().dst == b) {
        // The right operand was compiled last, so a constant with register b is the last in the
        // list and popping removes just that one. For x + 2 with an Integer constant the step
        // becomes AddFKi; register b stays reserved, and the step fills it itself when the
        // constant is null, invalid or unassigned.
        const Draft &c = m_constantDrafts.back();
        const uint8_t folded = foldedCode(kernel, c.dataKind);
        if (folded != scEnd) {
            step.code = folded;
            step.constant = c.node;
            m_constantDrafts.pop_back();
        }
    }
    step.dst = dst;
    step.a = a;
    step.b = b;
    step.node = node;
    step.skipTo = -1;
    step.skipReg = -1;
    m_drafts.push_back(step);
    if (jump >= 0) {
        // An invalid left operand makes this kernel's result invalid without running it, so the
        // skip has to flag the kernel's register in its place.
        m_drafts[size_t(jump)].skipReg = dst;
        m_drafts[size_t(jump)].skipTo = int32_t(m_drafts.size());
    }
    ++m_kernels;
    return dst;
}

// Asked when an operand turns out to be null and not stored at compile time, so a change of the
// centre's setting applies to the next run. Without a centre the answer is no.
bool KXPProgram::ansiNulls() const { return m_center && m_center->ansiNulls(); }

// Plain constants are read as they are now: their values may change in place.
static inline KXPProgram::Reg &kxpRegAt(char *regs, int32_t offset)
{
    // The offset counts bytes and comes from link(), so regs must be a buffer laid out like
    // m_regs: the program's own or the copy in a Scratch.
    return *reinterpret_cast<KXPProgram::Reg *>(regs + offset);
}

// Value class and read are template arguments, so the choice between the conversions is settled
// when the template is built and the loop holds a single one.
template <class D, uint8_t read>
inline void readConstantRun(const KXPProgram::Constant *c, const KXPProgram::Constant *end, char *regs)
{
    for (; c < end; ++c) {
        auto *d = static_cast<D *>(c->data);
        KXPProgram::Reg &r = kxpRegAt(regs, c->dst);
        // A plain value is the short way. The other states go through readScalar, which settles
        // invalid, unassigned and null in that order.
        if (!d->isInvalid() && !d->isNull() && d->isAssigned()) {
            r.action = actValue;
            if (read == rdFloat)
                r.f = double(d->payload());
            else if (read == rdInteger)
                r.i = int64_t(int32_t(d->payload()));
            else
                r.i = int64_t(d->payload());
        } else {
            readScalar(d, r, read);
        }
    }
}

inline void KXPProgram::readConstants(char *regs) const
{
    // The runs lie one after the other in m_constants, so one pointer walks through them all and
    // each run starts where the one before it ended.
    const Constant *c = m_constants.data();
    for (const ConstantRun &run : m_constantRuns) {
        switch (run.how) {
        case lrIntegerData * 8 + rdFloat: readConstantRun<CKXPIntegerData, rdFloat>(c, run.end, regs); break;
        case lrIntegerData * 8 + rdInteger: readConstantRun<CKXPIntegerData, rdInteger>(c, run.end, regs); break;
        case lrIntegerData * 8 + rdInt64: readConstantRun<CKXPIntegerData, rdInt64>(c, run.end, regs); break;
        case lrInt64Data * 8 + rdFloat: readConstantRun<CKXPInt64Data, rdFloat>(c, run.end, regs); break;
        case lrInt64Data * 8 + rdInteger: readConstantRun<CKXPInt64Data, rdInteger>(c, run.end, regs); break;
        case lrInt64Data * 8 + rdInt64: readConstantRun<CKXPInt64Data, rdInt64>(c, run.end, regs); break;
        case lrFloatData * 8 + rdFloat: readConstantRun<CKXPFloatData, rdFloat>(c, run.end, regs); break;
        default:
            for (; c < run.end; ++c)
                readVirtual(c->data, kxpRegAt(regs, c->dst), c->read);
            break;
        }
        // The typed loops get the pointer by value, so it is moved on here.
        c = run.end;
    }
}

// A variable left to its node, or a leaf the tree computes: evaluated, then read.
void KXPProgram::readLeaf(const Step *s, char *regs)
{
    CKXPCustomNode *node = s->node;
    if (s->code == scCalc) {
        // Runs the whole subtree as the tree would. Whatever it raises passes through the program
        // to the caller.
        node->calc();
    } else {
        // Among the steps that come here only Bound is left, and addLeaf gives that code to
        // variable nodes alone, so the cast holds.
        auto *var = static_cast<CKXPVarNode *>(node);
        CKXPCustomData *data = var->dataObj();
        switch (s->dataKind) {
        case lrFloatData: calcVariable(var, static_cast<CKXPFloatData *>(data)); break;
        case lrIntegerData: calcVariable(var, static_cast<CKXPIntegerData *>(data)); break;
        case lrInt64Data: calcVariable(var, static_cast<CKXPInt64Data *>(data)); break;
        default: var->CKXPVarNode::calc(); break;
        }
    }
    // The value object is fetched again after the evaluation, so that one exchanged by a handler
    // is still read. The read goes by the class recorded at compile time.
    readData(node->dataObj(), s->dataKind, kxpRegAt(regs, s->dst), s->read);
}

// s made its result invalid: so are the kernels it is the left operand of, up the chain, and
// the run goes on after the last of them.
void KXPProgram::skipInvalid(const Step *&s, char *regs)
{
    // Take (a + b) + c with the steps a, b, add, c, add, End numbered 0 to 5. If a is invalid, its
    // target 3 flags the first sum and moves to step 2, whose target 5 flags the second and moves
    // to step 4; that one has no target, so End runs next. Must not start at a test step of And,
    // Or, IIF or Case: those have a target but no register to flag.
    const Step *t = s;
    while (t->skipTo) {
        kxpRegAt(regs, t->skipReg).action = actInvalid;
        s = t->skipTo - 1;
        t = s;
    }
}

// Steps are threaded where the compiler takes label addresses: each step jumps to the next.
#if defined(__GNUC__)
#define K_STEP(name) L_##name:
// Steps on before it jumps. This is why a step that goes elsewhere sets s to the one before its
// target.
#define K_NEXT goto *(++s)->label
#define K_BEGIN goto *s->label;
#define K_END
#else
// Each case also gets a plain label, because the kernels with a folded constant jump by goto into
// the body of the general kernel.
#define K_STEP(name)                                                                               \
    case sc##name:                                                                                 \
    L_##name:
// Goes to the loop's ++s, so that s is advanced just as in the threaded form.
#define K_NEXT continue
#define K_BEGIN                                                                                    \
    for (;; ++s)                                                                                   \
        switch (s->code) {
#define K_END                                                                                      \
    default: return true;                                                                          \
        }
#endif

// Works in the program's own registers and in the root's value object, so two runs of one program
// must not overlap. The answer of exec() is dropped because false comes from shared runs alone.
void KXPProgram::run(KXPVarReader *reader) { exec(reader, m_regs.data(), m_rootData, false); }

// Returns false when the reader leaves a variable unanswered; the scratch result then holds no
// outcome of this run. Meant for programs whose m_shareable is set, since the other ones have
// steps that write into nodes even here. Each thread needs its own Scratch.
bool KXPProgram::runShared(KXPVarReader *reader, Scratch &scratch) const
{
    // The result's flags go as the parser's evaluation takes the root's value through them.
    CKXPCustomData *out = scratch.m_result;
    out->setIsInvalid(false);
    try {
        return exec(reader, scratch.m_regs.data(), out, true);
    } catch (...) {
        // An evaluation that raises leaves its result marked invalid, and the exception goes on to
        // the caller.
        out->setIsInvalid(true);
        throw;
    }
}

// Copying the registers gives the layout that the steps' offsets expect. The result object is made
// by the root's own one, since the End step casts it to the class that compile() found there.
KXPProgram::Scratch::Scratch(const KXPProgram &program) : m_regs(program.m_regs)
{
    m_result = program.m_rootData->createNewData();
    // This reference keeps the new object alive until the destructor releases it.
    m_result->AddRef();
    m_result->setAnsiNulls(program.m_rootData->ansiNulls());
}

KXPProgram::Scratch::~Scratch() { m_result->Release(); }

// Runs the steps from first to End and writes the outcome to out. A null regBase asks for the
// labels alone. Returns false only in a shared run whose reader did not supply a bound variable;
// errors in the values are raised.
bool KXPProgram::exec(KXPVarReader *reader, Reg *regBase, CKXPCustomData *out, bool shared) const
{
#if defined(__GNUC__)
    // Label addresses can be taken only inside the function that holds the labels, so the table
    // lives here and compile() has to call exec() once to get them into the steps.
    static void *const kLabels[] = {
#define KXP_CODE(name) &&L_##name,
        KXP_LEAF_CODES(KXP_CODE) KXP_KERNEL_CODES(KXP_CODE)
#undef KXP_CODE
    };
    // Each step jumps to the next one's code directly.
    if (!regBase) {
        // The steps are written through a const method, which holds because compile() makes this
        // call before it hands the program out.
        for (const Step &step : m_steps)
            const_cast<Step &>(step).label = kLabels[step.code];
        return true;
    }
#else
    if (!regBase)
        return true;
#endif
    char *const regs = reinterpret_cast<char *>(regBase);
    // Done at the start of each run, before a step can use a constant's register.
    if (!m_constantRuns.empty())
        readConstants(regs);
    const Step *s = m_steps.data();
    K_BEGIN
    K_STEP(End)
    {
        // The root's last step is a kernel or a pick, and these leave exactly one of the three
        // plain actions without the unassigned bit, so comparing for equality is enough here.
        const Reg &r = kxpRegAt(regs, m_result);
        CKXPCustomData *data = out;
        if (r.action == actInvalid)
            data->setIsInvalid(true);
        else if (r.action == actNull) {
            // The null flag is set after the clearing, so it stands whatever clearData does to the
            // flags.
            if (m_rootClears)
                data->clearData();
            data->setIsNull(true);
        } else if (m_rootWrite == lrFloatData)
            static_cast<CKXPFloatData *>(data)->setAsFloat(r.f);
        else if (m_rootWrite == lrIntegerData)
            static_cast<CKXPIntegerData *>(data)->setAsInt64(r.i);
        else if (m_rootWrite == lrBooleanData)
            static_cast<CKXPBooleanData *>(data)->setAsBoolean(r.i != 0);
        else
            static_cast<CKXPInt64Data *>(data)->setAsInt64(r.i);
        return true;
    }
    K_STEP(VarFloat)
    {
        auto *var = static_cast<CKXPVarNode *>(s->node);
        auto *value = static_cast<CKXPFloatData *>(var->dataObj());
        // Raises if the variable got no value, so only invalid and null remain to be told apart
        // below.
        calcVariable(var, value);
        value = static_cast<CKXPFloatData *>(var->dataObj());
        Reg &d = kxpRegAt(regs, s->dst);
        if (value->isInvalid()) {
            d.action = actInvalid;
            if (s->skipTo)
                skipInvalid(s, regs);
            K_NEXT;
        }
        const bool null = value->isNull();
        d.action = null ? actNull : actValue;
        d.f = null ? 0.0 : value->payload();
        K_NEXT;
    }
// The Integer and Int64 forms of the step above. The conversion follows the read and not the
// variable's class: an Int64 variable under a Float kernel arrives as a double.
#define K_VAR(name, Data)                                                                          \
    K_STEP(name)                                                                                   \
    {                                                                                              \
        auto *var = static_cast<CKXPVarNode *>(s->node);                                           \
        calcVariable(var, static_cast<Data *>(var->dataObj()));                                    \
        auto *value = static_cast<Data *>(var->dataObj());                                         \
        Reg &d = kxpRegAt(regs, s->dst);                                                                          \
        if (value->isInvalid()) {                                                                  \
            d.action = actInvalid;                                                                 \
            if (s->skipTo)                                                                         \
                skipInvalid(s, regs);                                                                    \
            K_NEXT;                                                                                \
        }                                                                                          \
        readAssigned(value, d, s->read);                                                           \
        K_NEXT;                                                                                    \
    }
    K_VAR(VarInteger, CKXPIntegerData)
    K_VAR(VarInt64, CKXPInt64Data)
#undef K_VAR
    K_STEP(VarVirtual)
    {
        auto *var = static_cast<CKXPVarNode *>(s->node);
        // Calls the variable class's own calc() directly. Providers and other value classes come
        // this way and are read through their interface.
        var->CKXPVarNode::calc();
        Reg &d = kxpRegAt(regs, s->dst);
        readVirtual(var->dataObj(), d, s->read);
        if (d.action == actInvalid && s->skipTo)
            skipInvalid(s, regs);
        K_NEXT;
    }
    K_STEP(Bound)
    {
        Reg &d = kxpRegAt(regs, s->dst);
        // The node asks for its value when the reader leaves it.
        if (!reader || !reader->readVar(s->slot, s->varType, s->read, d)) {
            // Asking the node would write into the tree, which other threads may be using, so a
            // shared run gives up here instead.
            if (shared)
                return false;
            readLeaf(s, regs);
        }
        // The reader's answer is held to the same rule as a leaf's own read: an invalid value has
        // to be reported as exactly actInvalid for the skip to start.
        if (d.action == actInvalid && s->skipTo)
            skipInvalid(s, regs);
        K_NEXT;
    }
    K_STEP(Calc)
    {
        readLeaf(s, regs);
        if (kxpRegAt(regs, s->dst).action == actInvalid && s->skipTo)
            skipInvalid(s, regs);
        K_NEXT;
    }
    K_STEP(JumpInvalid)
    {
        // No test of skipTo is needed, as compileNode gives each of these steps its target.
        if (kxpRegAt(regs, s->a).action == actInvalid)
            skipInvalid(s, regs);
        K_NEXT;
    }
    K_STEP(ToFloat)
    {
        const Reg &x = kxpRegAt(regs, s->a);
        Reg &d = kxpRegAt(regs, s->dst);
        // The flags go over unchanged, so null and invalid reach the Float kernel as they were.
        // For an invalid operand the converted number means nothing, and no kernel reads it.
        d.action = x.action;
        d.f = double(x.i);
        if (d.action == actInvalid && s->skipTo)
            skipInvalid(s, regs);
        K_NEXT;
    }
    // An operand flagged invalid makes the result invalid (skipping what only it feeds), a null
    // one under ANSI nulls makes it null; either ends the step before any value is read.
#define K_DECIDE_FLAGS(acts)                                                                       \
    if ((acts) & actInvalid) {                                                                     \
        d.action = actInvalid;                                                                     \
        if (s->skipTo)                                                                             \
            skipInvalid(s, regs);                                                                  \
        K_NEXT;                                                                                    \
    }                                                                                              \
    if (((acts) & actNull) && ansiNulls()) {                                                       \
        d.action = actNull;                                                                        \
        d.i = 0;                                                                                   \
        K_NEXT;                                                                                    \
    }
    // Unary kernels: an invalid operand makes the result invalid, a null one under ANSI
    // nulls makes it null; else the operand is read (a null one as 0).
#define K_UNARY(Name, Checked, Fast)                                                               \
    K_STEP(Name)                                                                                   \
    {                                                                                              \
        const Reg &x = kxpRegAt(regs, s->a);                                                                      \
        Reg &d = kxpRegAt(regs, s->dst);                                                                          \
        if (const uint8_t act = x.action) {                                                        \
            K_DECIDE_FLAGS(act);                                                                   \
            Checked;                                                                               \
        } else {                                                                                   \
            Fast;                                                                                  \
        }                                                                                          \
        d.action = actValue;                                                                       \
        K_NEXT;                                                                                    \
    }
    // Each line gives the body for an operand with a flag set and then the one for a plain value.
    // Integer negation goes through sub32 and sub64, so the smallest value wraps to itself:
    // negating -2147483648 gives -2147483648.
    K_UNARY(NegF, d.f = -readF(x), d.f = -plainF(x))
    K_UNARY(PosF, d.f = readF(x), d.f = plainF(x))
    K_UNARY(NegI, d.i = sub32(0, readI(x)), d.i = sub32(0, plainI(x)))
    K_UNARY(PosI, d.i = readI(x), d.i = plainI(x))
    K_UNARY(NegL, d.i = sub64(0, readL(x)), d.i = sub64(0, plainL(x)))
    K_UNARY(PosL, d.i = readL(x), d.i = plainL(x))
#undef K_UNARY
    // Binary kernels: either operand invalid, then either null under ANSI nulls, decide
    // before the operands are read.
#define K_BINARY(Name, Body)                                                                       \
    K_STEP(Name)                                                                                   \
    {                                                                                              \
        const Reg &x = kxpRegAt(regs, s->a);                                                                      \
        const Reg &y = kxpRegAt(regs, s->b);                                                                      \
        Reg &d = kxpRegAt(regs, s->dst);                                                                          \
        if (const uint8_t acts = uint8_t(x.action | y.action)) {                                   \
            K_DECIDE_FLAGS(acts);                                                                  \
            Body(readF, readI, readL);                                                             \
        } else {                                                                                   \
            Body(plainF, plainI, plainL);                                                          \
        }                                                                                          \
        d.action = actValue;                                                                       \
        K_NEXT;                                                                                    \
    }
// Float sums and differences combine as the figures' decimals do (decimalSum), the scale looked up
// from the operands' bits as the registers hold them (decimalSumAtExponent).
#define B_ADDF(F, I, L) d.f = decimalSumAtExponent(F(x), F(y), kdecimal::largerExponent(quint64(x.i), quint64(y.i)))
#define B_SUBF(F, I, L) d.f = decimalSumAtExponent(F(x), -F(y), kdecimal::largerExponent(quint64(x.i), quint64(y.i)))
#define B_MULF(F, I, L) d.f = F(x) * F(y)
#define B_DIVF(F, I, L)                                                                            \
    do {                                                                                           \
        const double divisor = F(y);                                                               \
        if (isZero(divisor, 0))                                                                    \
            raiseDivideByZero();                                                                   \
        d.f = F(x) / divisor;                                                                      \
    } while (0)
#define B_ADDI(F, I, L) d.i = add32(I(x), I(y))
#define B_SUBI(F, I, L) d.i = sub32(I(x), I(y))
#define B_MULI(F, I, L)                                                                            \
    do {                                                                                           \
        const int64_t l = L(x);                                                                    \
        const int64_t r = L(y);                                                                    \
        if (productOverflows(l, r))                                                                \
            raiseOverflow();                                                                       \
        d.i = l * r;                                                                               \
    } while (0)
#define B_ADDL(F, I, L) d.i = add64(L(x), L(y))
#define B_SUBL(F, I, L) d.i = sub64(L(x), L(y))
#define B_MULL(F, I, L) d.i = mul64(L(x), L(y))
    // A constant right operand with a plain value is read in place; otherwise its register is
    // filled and the kernel's own body decides.
#define K_FOLDED(Name, Kernel, Data, Body)                                                         \
    K_STEP(Name)                                                                                   \
    {                                                                                              \
        const Reg &x = kxpRegAt(regs, s->a);                                                                      \
        auto *k = static_cast<Data *>(s->constant);                                                \
        if (x.action == actValue && !k->isInvalid() && !k->isNull() && k->isAssigned()) {          \
            Reg &d = kxpRegAt(regs, s->dst);                                                                      \
            const double y = double(k->payload());                                                 \
            Body;                                                                                  \
            d.action = actValue;                                                                   \
            K_NEXT;                                                                                \
        }                                                                                          \
        readScalar(k, kxpRegAt(regs, s->b), rdFloat);                                              \
        goto L_##Kernel;                                                                           \
    }
#define F_DIV                                                                                      \
    if (isZero(y, 0))                                                                              \
        raiseDivideByZero();                                                                       \
    d.f = x.f / y
    K_FOLDED(AddFKi, AddF, CKXPIntegerData, d.f = decimalSumAtExponent(x.f, y, kdecimal::largerExponent(quint64(x.i), bitsOf(y))))
    K_FOLDED(SubFKi, SubF, CKXPIntegerData, d.f = decimalSumAtExponent(x.f, -y, kdecimal::largerExponent(quint64(x.i), bitsOf(y))))
    K_FOLDED(MulFKi, MulF, CKXPIntegerData, d.f = x.f * y)
    K_FOLDED(DivFKi, DivF, CKXPIntegerData, F_DIV)
    K_FOLDED(AddFKf, AddF, CKXPFloatData, d.f = decimalSumAtExponent(x.f, y, kdecimal::largerExponent(quint64(x.i), bitsOf(y))))
    K_FOLDED(SubFKf, SubF, CKXPFloatData, d.f = decimalSumAtExponent(x.f, -y, kdecimal::largerExponent(quint64(x.i), bitsOf(y))))
    K_FOLDED(MulFKf, MulF, CKXPFloatData, d.f = x.f * y)
    K_FOLDED(DivFKf, DivF, CKXPFloatData, F_DIV)
#undef F_DIV
#undef K_FOLDED
    K_BINARY(AddF, B_ADDF)
    K_BINARY(SubF, B_SUBF)
    K_BINARY(MulF, B_MULF)
    K_BINARY(DivF, B_DIVF)
    K_BINARY(AddI, B_ADDI)
    K_BINARY(SubI, B_SUBI)
    K_BINARY(MulI, B_MULI)
    K_BINARY(AddL, B_ADDL)
    K_BINARY(SubL, B_SUBL)
    K_BINARY(MulL, B_MULL)
#undef B_ADDF
#undef B_SUBF
#undef B_MULF
#undef B_DIVF
#undef B_ADDI
#undef B_SUBI
#undef B_MULI
#undef B_ADDL
#undef B_SUBL
#undef B_MULL
#undef K_BINARY
    // Comparisons: either operand invalid, then either null under ANSI nulls, decide first;
    // Body(read) gives the result from the operands' flags and values, read through read.
#define K_COMPARE(Name, Body)                                                                      \
    K_STEP(Name)                                                                                   \
    {                                                                                              \
        const Reg &x = kxpRegAt(regs, s->a);                                                       \
        const Reg &y = kxpRegAt(regs, s->b);                                                       \
        Reg &d = kxpRegAt(regs, s->dst);                                                           \
        if (const uint8_t acts = uint8_t(x.action | y.action)) {                                   \
            K_DECIDE_FLAGS(acts);                                                                  \
            const bool xNull = (x.action & actNull) != 0, yNull = (y.action & actNull) != 0;       \
            (void)xNull;                                                                           \
            (void)yNull;                                                                           \
            d.i = Body(readF, readI, readL, readB) ? 1 : 0;                                        \
        } else {                                                                                   \
            const bool xNull = false, yNull = false;                                               \
            (void)xNull;                                                                           \
            (void)yNull;                                                                           \
            d.i = Body(plainF, plainI, plainL, plainB) ? 1 : 0;                                    \
        }                                                                                          \
        d.action = actValue;                                                                       \
        K_NEXT;                                                                                    \
    }
    // "=" and "<>" outside ANSI nulls: a null equals only a null, before any value is read.
#define C_EQUAL(R, Same) (xNull ? yNull : yNull ? false : Same(R(x), R(y)))
    // ">=" and "<=" read the values for the strict order before any null test.
#define C_OR_EQUAL(R, Order, Same) (Order(R(x), R(y)) || C_EQUAL(R, Same))
#define C_EQ_NUM(a, b) ((a) == (b))
#define C_GT_NUM(a, b) ((a) > (b))
#define C_LT_NUM(a, b) ((a) < (b))
#define B_EQF(F, I, L, B) C_EQUAL(F, sameF)
#define B_NEF(F, I, L, B) !C_EQUAL(F, sameF)
#define B_GTF(F, I, L, B) greaterF(F(x), F(y))
#define B_GEF(F, I, L, B) C_OR_EQUAL(F, greaterF, sameF)
#define B_LTF(F, I, L, B) lessF(F(x), F(y))
#define B_LEF(F, I, L, B) C_OR_EQUAL(F, lessF, sameF)
#define B_EQD(F, I, L, B) C_EQUAL(F, sameD)
#define B_NED(F, I, L, B) !C_EQUAL(F, sameD)
#define B_GED(F, I, L, B) C_OR_EQUAL(F, greaterF, sameD)
#define B_LED(F, I, L, B) C_OR_EQUAL(F, lessF, sameD)
#define B_EQI(F, I, L, B) C_EQUAL(I, C_EQ_NUM)
#define B_NEI(F, I, L, B) !C_EQUAL(I, C_EQ_NUM)
#define B_GTI(F, I, L, B) (I(x) > I(y))
#define B_GEI(F, I, L, B) C_OR_EQUAL(I, C_GT_NUM, C_EQ_NUM)
#define B_LTI(F, I, L, B) (I(x) < I(y))
#define B_LEI(F, I, L, B) C_OR_EQUAL(I, C_LT_NUM, C_EQ_NUM)
#define B_EQL(F, I, L, B) C_EQUAL(L, C_EQ_NUM)
#define B_NEL(F, I, L, B) !C_EQUAL(L, C_EQ_NUM)
#define B_GTL(F, I, L, B) (L(x) > L(y))
#define B_GEL(F, I, L, B) C_OR_EQUAL(L, C_GT_NUM, C_EQ_NUM)
#define B_LTL(F, I, L, B) (L(x) < L(y))
#define B_LEL(F, I, L, B) C_OR_EQUAL(L, C_LT_NUM, C_EQ_NUM)
#define B_EQB(F, I, L, B) C_EQUAL(B, C_EQ_NUM)
#define B_NEB(F, I, L, B) !C_EQUAL(B, C_EQ_NUM)
    K_COMPARE(EqF, B_EQF)
    K_COMPARE(NeF, B_NEF)
    K_COMPARE(GtF, B_GTF)
    K_COMPARE(GeF, B_GEF)
    K_COMPARE(LtF, B_LTF)
    K_COMPARE(LeF, B_LEF)
    K_COMPARE(EqD, B_EQD)
    K_COMPARE(NeD, B_NED)
    K_COMPARE(GeD, B_GED)
    K_COMPARE(LeD, B_LED)
    K_COMPARE(EqI, B_EQI)
    K_COMPARE(NeI, B_NEI)
    K_COMPARE(GtI, B_GTI)
    K_COMPARE(GeI, B_GEI)
    K_COMPARE(LtI, B_LTI)
    K_COMPARE(LeI, B_LEI)
    K_COMPARE(EqL, B_EQL)
    K_COMPARE(NeL, B_NEL)
    K_COMPARE(GtL, B_GTL)
    K_COMPARE(GeL, B_GEL)
    K_COMPARE(LtL, B_LTL)
    K_COMPARE(LeL, B_LEL)
    K_COMPARE(EqB, B_EQB)
    K_COMPARE(NeB, B_NEB)
#undef B_EQF
#undef B_NEF
#undef B_GTF
#undef B_GEF
#undef B_LTF
#undef B_LEF
#undef B_EQD
#undef B_NED
#undef B_GED
#undef B_LED
#undef B_EQI
#undef B_NEI
#undef B_GTI
#undef B_GEI
#undef B_LTI
#undef B_LEI
#undef B_EQL
#undef B_NEL
#undef B_GTL
#undef B_GEL
#undef B_LTL
#undef B_LEL
#undef B_EQB
#undef B_NEB
#undef C_EQ_NUM
#undef C_GT_NUM
#undef C_LT_NUM
#undef C_OR_EQUAL
#undef C_EQUAL
#undef K_COMPARE
#undef K_DECIDE_FLAGS
    // And and Or: the test after the left operand. An invalid left operand makes the result
    // invalid; a left operand that decides (false for And, true for Or; under ANSI nulls only a
    // value that is not null) gives the result; either goes on after the kernel, whose own
    // skip then applies. Otherwise the right operand runs.
#define K_LOGICAL_TEST(Name, Decides)                                                              \
    K_STEP(Name)                                                                                   \
    {                                                                                              \
        const Reg &x = kxpRegAt(regs, s->a);                                                       \
        Reg &d = kxpRegAt(regs, s->dst);                                                           \
        if (x.action & actInvalid) {                                                               \
            d.action = actInvalid;                                                                 \
            s = s->skipTo - 1;                                                                     \
            if (s->skipTo)                                                                         \
                skipInvalid(s, regs);                                                              \
            K_NEXT;                                                                                \
        }                                                                                          \
        if (!(x.action & actNull) || !ansiNulls()) {                                               \
            if (readB(x) == Decides) {                                                             \
                d.action = actValue;                                                               \
                d.i = Decides ? 1 : 0;                                                             \
                s = s->skipTo - 1;                                                                 \
                K_NEXT;                                                                            \
            }                                                                                      \
        }                                                                                          \
        K_NEXT;                                                                                    \
    }
    K_LOGICAL_TEST(AndTest, false)
    K_LOGICAL_TEST(OrTest, true)
#undef K_LOGICAL_TEST
    // The right operand ran: it gives the result, except that under ANSI nulls a null left
    // operand with a right one that would not decide alone (true for And, false for Or)
    // makes it null.
#define K_LOGICAL(Name, Decides)                                                                   \
    K_STEP(Name)                                                                                   \
    {                                                                                              \
        const Reg &x = kxpRegAt(regs, s->a);                                                       \
        const Reg &y = kxpRegAt(regs, s->b);                                                       \
        Reg &d = kxpRegAt(regs, s->dst);                                                           \
        if (y.action & actInvalid) {                                                               \
            d.action = actInvalid;                                                                 \
            if (s->skipTo)                                                                         \
                skipInvalid(s, regs);                                                              \
            K_NEXT;                                                                                \
        }                                                                                          \
        if (ansiNulls()) {                                                                         \
            if (y.action & actNull) {                                                              \
                d.action = actNull;                                                                \
                d.i = 0;                                                                           \
                K_NEXT;                                                                            \
            }                                                                                      \
            const bool v = readB(y);                                                               \
            if ((x.action & actNull) && v != Decides) {                                            \
                d.action = actNull;                                                                \
                d.i = 0;                                                                           \
                K_NEXT;                                                                            \
            }                                                                                      \
            d.i = v ? 1 : 0;                                                                       \
        } else {                                                                                   \
            d.i = readB(y) ? 1 : 0;                                                                \
        }                                                                                          \
        d.action = actValue;                                                                       \
        K_NEXT;                                                                                    \
    }
    K_LOGICAL(And, false)
    K_LOGICAL(Or, true)
#undef K_LOGICAL
    // IIF: a condition that holds (valid, not null, true) goes on with its value; else the next
    // condition's test runs, or the default's steps. An invalid condition or value makes the
    // result invalid.
    K_STEP(IifTest)
    {
        const Reg &x = kxpRegAt(regs, s->a);
        // The step moves to the call's last pick first, so that the skip set there by an outer
        // operator is the one followed. Its own skipTo means the next condition and would be wrong
        // for an invalid result.
        if (x.action & actInvalid) {
            kxpRegAt(regs, s->dst).action = actInvalid;
            s = m_steps.data() + s->slot;
            if (s->skipTo)
                skipInvalid(s, regs);
            K_NEXT;
        }
        // A null condition counts as false with and without ANSI nulls, and it is tested before
        // the read, so a condition that is null and unassigned raises nothing.
        if ((x.action & actNull) || !readB(x))
            s = s->skipTo - 1;
        K_NEXT;
    }
// Hands on the value of the chosen branch. The operand and the result are taken from this step
// before s moves to the last pick, whose operand is the default's; from there K_NEXT leaves the
// call. A null value stays null with or without ANSI nulls.
#define K_PICK(Name, Take)                                                                         \
    K_STEP(Name)                                                                                   \
    {                                                                                              \
        const Reg &x = kxpRegAt(regs, s->a);                                                       \
        Reg &d = kxpRegAt(regs, s->dst);                                                           \
        s = m_steps.data() + s->slot;                                                              \
        if (x.action & actInvalid) {                                                               \
            d.action = actInvalid;                                                                 \
            if (s->skipTo)                                                                         \
                skipInvalid(s, regs);                                                              \
            K_NEXT;                                                                                \
        }                                                                                          \
        if (x.action & actNull) {                                                                  \
            d.action = actNull;                                                                    \
            d.i = 0;                                                                               \
            K_NEXT;                                                                                \
        }                                                                                          \
        Take;                                                                                      \
        d.action = actValue;                                                                       \
        K_NEXT;                                                                                    \
    }
    // IIF and Case need the same bodies but keep separate codes, because a step code is found from
    // the kernel's number by adding scKernel.
    K_PICK(IifF, d.f = readF(x))
    K_PICK(IifI, d.i = readI(x))
    K_PICK(IifL, d.i = readL(x))
    K_PICK(IifB, d.i = readB(x) ? 1 : 0)
    K_PICK(CaseF, d.f = readF(x))
    K_PICK(CaseI, d.i = readI(x))
    K_PICK(CaseL, d.i = readL(x))
    K_PICK(CaseB, d.i = readB(x) ? 1 : 0)
#undef K_PICK
    // Case: an invalid selector or match makes the result invalid. A null selector or match
    // matches only when both are null outside ANSI nulls; else the values are compared as the
    // selector's type compares them.
    K_STEP(CaseGuard)
    {
        // Leaves through the last pick as an invalid condition of IIF does, so no match and no
        // value is evaluated.
        if (kxpRegAt(regs, s->a).action & actInvalid) {
            kxpRegAt(regs, s->dst).action = actInvalid;
            s = m_steps.data() + s->slot;
            if (s->skipTo)
                skipInvalid(s, regs);
        }
        K_NEXT;
    }
    K_STEP(CaseTest)
    {
        const Reg &x = kxpRegAt(regs, s->a);
        const Reg &y = kxpRegAt(regs, s->b);
        // The selector is not tested for invalid again, as the guard has already left the call in
        // that case. A later match that is invalid does no harm once an earlier one has matched,
        // since it is then not evaluated.
        if (y.action & actInvalid) {
            kxpRegAt(regs, s->dst).action = actInvalid;
            s = m_steps.data() + s->slot;
            if (s->skipTo)
                skipInvalid(s, regs);
            K_NEXT;
        }
        const bool xNull = (x.action & actNull) != 0, yNull = (y.action & actNull) != 0;
        bool matched;
        if (xNull || yNull) {
            // Case(null, null, 1, 2) gives 1 without ANSI nulls and 2 with them. One null against
            // a value matches in neither mode, and the value is not read.
            matched = xNull && yNull && !ansiNulls();
        } else {
            // In this step the field holds the selector's type, set by compileCall, and not one of
            // the rd reads. Boolean is the type left for the default.
            switch (s->read) {
            case kxcFloat: matched = sameF(readF(x), readF(y)); break;
            case kxcDateTime: matched = sameD(readF(x), readF(y)); break;
            case kxcInteger: matched = readI(x) == readI(y); break;
            case kxcInt64: matched = readL(x) == readL(y); break;
            default: matched = readB(x) == readB(y); break;
            }
        }
        // In Case(2, 1, 10, 2, 20, 30) the first test compares 2 with 1 and moves on to the second
        // match; that one holds, so the run falls into the steps for 20, and their pick leaves the
        // call without evaluating 30.
        if (!matched)
            s = s->skipTo - 1;
        K_NEXT;
    }
    K_END
}
