#include "kxpprogram.h"
#include "ki18n.h"
#include "knumeric.h"
#include "ktbenums.h"
#include "kxpexception.h"
#include "kxpfunction.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include "kxpscalardata.h"
#include <atomic>
#include <limits>
#include <typeinfo>

namespace {

std::atomic<uint64_t> g_generation{1};

// Deepest nesting of kernel steps; deeper operator chains stay in the tree below that level.
constexpr int kMaxProgramDepth = 200;

constexpr uint8_t actValue = KXPProgram::actValue, actNull = KXPProgram::actNull, actInvalid = KXPProgram::actInvalid;
// A leaf read whose node had no value assigned: kept in the action beside actNull, so that a
// kernel tells every operand that needs a closer look from one byte.
constexpr uint8_t actUnassigned = 4;
constexpr uint8_t rdFloat = KXPProgram::rdFloat, rdInteger = KXPProgram::rdInteger, rdInt64 = KXPProgram::rdInt64;

struct KernelInfo {
    uint8_t arity;
    uint8_t read;
    uint8_t result;
};

constexpr KernelInfo kKernels[kxkCount] = {
    {0, 0, 0},
    {2, rdFloat, edtFloat},   {2, rdFloat, edtFloat},   {2, rdFloat, edtFloat},   {2, rdFloat, edtFloat},
    {1, rdFloat, edtFloat},   {1, rdFloat, edtFloat},
    {2, rdInteger, edtInteger}, {2, rdInteger, edtInteger}, {2, rdInt64, edtInteger}, {1, rdInteger, edtInteger},
    {1, rdInteger, edtInteger},
    {2, rdInt64, edtInt64},   {2, rdInt64, edtInt64},   {2, rdInt64, edtInt64},   {1, rdInt64, edtInt64},
    {1, rdInt64, edtInt64},
};

// Step codes: leaves, the invalid-left jump of binary kernels, then one code per kernel.
enum : uint8_t { scLeafRead = 0, scLeafCalc = 1, scLeafVar = 2, scJumpInvalid = 3, scLeafBound = 4, scKernel = 16 };
// How a leaf's value object is read: through its final class, or through the interface.
enum : uint8_t { lrIntegerData = 1, lrInt64Data, lrFloatData, lrVirtual };

// The value types whose getter for a read never raises on a valid, assigned value.
bool leafTypeReads(uint8_t type, uint8_t read)
{
    switch (type) {
    case edtInteger:
    case edtInt64:
    case edtIntegerProvider:
    case edtInt64Provider: return true;
    case edtUInt64:
    case edtUInt64Provider: return read != rdInt64;
    case edtFloat:
    case edtDateTime:
    case edtFloatProvider:
    case edtDateTimeProvider: return read == rdFloat;
    default: return false;
    }
}

// A native operand of type from feeds a kernel reading read.
bool regReads(uint8_t from, uint8_t read)
{
    if (read == rdFloat)
        return true;
    return from == edtInteger || from == edtInt64;
}

uint8_t readType(uint8_t read)
{
    return read == rdFloat ? uint8_t(edtFloat) : read == rdInteger ? uint8_t(edtInteger) : uint8_t(edtInt64);
}

[[noreturn]] void raiseUnassigned() { kxpError(getKTBi18nStr("Node is not assigned a value"), -1); }
[[noreturn]] void raiseDivideByZero() { kxpError(getKXPi18nStr("Divide by Zero"), -1); }
[[noreturn]] void raiseOverflow() { kxpError(getKXPi18nStr("The results overflow"), -1); }

// The operand getters of the kernels' checked bodies; the fast bodies read the same without
// the check, as no operand is unassigned there.
inline double readF(const KXPProgram::Reg &r)
{
    if (r.action & actUnassigned)
        raiseUnassigned();
    return r.type == edtFloat ? r.f : double(r.i);
}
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
inline double plainF(const KXPProgram::Reg &r) { return r.type == edtFloat ? r.f : double(r.i); }
inline int32_t plainI(const KXPProgram::Reg &r) { return int32_t(r.i); }
inline int64_t plainL(const KXPProgram::Reg &r) { return r.i; }

inline int32_t add32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t sub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int64_t add64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t sub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t mul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

bool productOverflows(int64_t a, int64_t b)
{
    constexpr int64_t maxV = std::numeric_limits<int64_t>::max();
    constexpr int64_t minV = std::numeric_limits<int64_t>::min();
    if (a == 0 || b == 0)
        return false;
    if (a > 0)
        return b > 0 ? b > maxV / a : b < minV / a;
    if (b < 0)
        return b < maxV / a;
    return a != -1 && b > minV / a;
}

// The value object's state as the operator reads it: flags, and the getter's answer.
template <class D> inline void readScalar(D *d, KXPProgram::Reg &r, uint8_t read)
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
    // A null Integer, Int64 or Float value reads 0.
    const bool null = r.action == actNull;
    if (read == rdFloat)
        r.f = null ? 0.0 : double(d->payload());
    else if (read == rdInteger)
        r.i = null ? 0 : int64_t(int32_t(d->payload()));
    else
        r.i = null ? 0 : int64_t(d->payload());
}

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
    else
        r.i = d->asInt64();
}

// What CKXPVarNode::calc does, with the value's final class known: the flag calls are direct.
template <class D> void calcVariable(CKXPVarNode *node, D *value)
{
    // The flags end as the tree's four calls leave them; for these final classes clearing null
    // clears invalid too, so that call is left out.
    value->clearData();
    value->setIsNull(false);
    value->setIsAssigned(false);
    if (CKXPParser *parser = node->parserObj()) {
        if (IKXPQueryVarValueEvent *event = parser->CKXPParser::onQueryVarValue())
            event->onQueryVarValue(static_cast<IKXPVarNode *>(node), parser->CKXPParser::queryVarValueContext());
    }
    if (!value->isAssigned())
        kxpErrorFmt(getKTBi18nStr("Variable [%s] is not assigned a value"), node->name(), -1);
}

} // namespace

void kxpProgramsOutdated() { g_generation.fetch_add(1, std::memory_order_relaxed); }

KXPProgram::~KXPProgram() = default;

bool KXPProgram::current() const { return m_generation == g_generation.load(std::memory_order_relaxed); }

std::unique_ptr<KXPProgram> KXPProgram::compile(CKXPCustomNode *root, KXPVarSource *source)
{
    if (!root || !root->dataObj())
        return nullptr;
    std::unique_ptr<KXPProgram> program(new KXPProgram);
    program->m_source = source;
    program->m_generation = g_generation.load(std::memory_order_relaxed);
    const int reg = program->compileNode(root, 0);
    if (reg < 0 || program->m_failed || program->m_steps.empty() || program->m_steps.back().dst != reg)
        return nullptr;
    program->m_root = root;
    program->m_rootData = root->dataObj();
    CKXPCustomData *data = program->m_rootData;
    const std::type_info &type = typeid(*data);
    const uint8_t result = program->m_regs[size_t(reg)].type;
    if (result == edtFloat && type == typeid(CKXPFloatData))
        program->m_rootWrite = lrFloatData;
    else if (result == edtInteger && type == typeid(CKXPIntegerData))
        program->m_rootWrite = lrIntegerData;
    else if (result == edtInt64 && type == typeid(CKXPInt64Data))
        program->m_rootWrite = lrInt64Data;
    else
        return nullptr;
    for (const Step &step : program->m_constants)
        step.node->markInProgram();
    for (const Step &step : program->m_steps) {
        if (step.node)
            step.node->markInProgram();
        // A bound variable's own value would keep what it last held (a provider, its field)
        // for as long as the program reads around it.
        if (step.code == scLeafBound)
            step.node->dataObj()->clearData();
    }
    return program;
}

int KXPProgram::addLeaf(CKXPCustomNode *node, uint8_t read)
{
    CKXPCustomData *data = node->dataObj();
    if (!data || !leafTypeReads(data->dataType(), read))
        return -1;
    Step step{};
    const std::type_info &nodeType = typeid(*node);
    if (node->nodeType() == ntConst && nodeType == typeid(CKXPConstNode))
        step.code = scLeafRead;
    else if (node->nodeType() == ntVariable && nodeType == typeid(CKXPVarNode)) {
        step.code = scLeafVar;
        step.slot = m_source ? m_source->bindVar(static_cast<CKXPVarNode *>(node), read) : -1;
        if (step.slot >= 0) {
            step.code = scLeafBound;
            step.varType = data->dataType();
        }
    } else
        step.code = scLeafCalc;
    const std::type_info &dataType = typeid(*data);
    if (dataType == typeid(CKXPIntegerData))
        step.read = lrIntegerData;
    else if (dataType == typeid(CKXPInt64Data))
        step.read = lrInt64Data;
    else if (dataType == typeid(CKXPFloatData) && read == rdFloat)
        step.read = lrFloatData;
    else
        step.read = lrVirtual;
    Reg reg{};
    reg.type = readType(read);
    step.dst = int32_t(m_regs.size());
    step.a = read;
    step.skipTo = -1;
    step.skipReg = -1;
    step.node = node;
    m_regs.push_back(reg);
    if (step.code == scLeafRead)
        m_constants.push_back(step);
    else
        m_steps.push_back(step);
    return step.dst;
}

int KXPProgram::compileNode(CKXPCustomNode *node, int depth)
{
    if (depth > kMaxProgramDepth)
        return -1;
    const int32_t kind = node->nodeType();
    CKXPFunctionBase *op = nullptr;
    CKXPCustomNode *operands[2] = {nullptr, nullptr};
    int arity = 0;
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
    } else {
        return -1;
    }
    CKXPCustomData *data = node->dataObj();
    if (!op || !data || !operands[0] || (arity == 2 && !operands[1]))
        return -1;
    const int32_t kernel = op->programKernel();
    if (kernel <= kxkNone || kernel >= kxkCount)
        return -1;
    const KernelInfo &info = kKernels[kernel];
    if (info.arity != arity || data->dataType() != info.result)
        return -1;
    // Every kernel of a program reads one centre's null rule.
    IKXPDataTypeCenter *center = op->dataTypeCenter();
    if (center)
        center->Release();
    if (m_kernels == 0 && m_steps.empty())
        m_center = center;
    else if (center != m_center)
        return -1;

    const size_t steps = m_steps.size(), regs = m_regs.size(), constants = m_constants.size();
    const int kernels = m_kernels;
    auto rollback = [&]() {
        m_steps.resize(steps);
        m_regs.resize(regs);
        m_constants.resize(constants);
        m_kernels = kernels;
        return -1;
    };
    auto operand = [&](CKXPCustomNode *child) {
        const size_t s = m_steps.size(), r = m_regs.size(), c = m_constants.size();
        const int k = m_kernels;
        const int reg = compileNode(child, depth + 1);
        if (reg >= 0 && regReads(m_regs[size_t(reg)].type, info.read))
            return reg;
        m_steps.resize(s);
        m_regs.resize(r);
        m_constants.resize(c);
        m_kernels = k;
        return addLeaf(child, info.read);
    };

    const int a = operand(operands[0]);
    if (a < 0)
        return rollback();
    int jump = -1;
    if (arity == 2) {
        // The right operand is not evaluated when the left one is invalid; a plain constant
        // costs nothing to read, so it needs no jump.
        CKXPCustomNode *right = operands[1];
        const bool plainConstant = right->nodeType() == ntConst && typeid(*right) == typeid(CKXPConstNode);
        if (!plainConstant) {
            // The step that computed the left operand skips; a constant has none, so a step
            // of its own tests it.
            if (m_steps.size() == steps || m_steps.back().dst != a) {
                Step step{};
                step.code = scJumpInvalid;
                step.a = a;
                step.dst = a;
                step.skipTo = -1;
                step.skipReg = -1;
                m_steps.push_back(step);
            }
            jump = int(m_steps.size()) - 1;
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
    Step step{};
    step.code = uint8_t(scKernel + kernel);
    step.dst = dst;
    step.a = a;
    step.b = b;
    step.node = node;
    step.skipTo = -1;
    step.skipReg = -1;
    m_steps.push_back(step);
    if (jump >= 0) {
        m_steps[size_t(jump)].skipReg = dst;
        m_steps[size_t(jump)].skipTo = int32_t(m_steps.size());
    }
    ++m_kernels;
    return dst;
}

void KXPProgram::writeRoot()
{
    const Reg &r = m_regs.back();
    CKXPCustomData *data = m_rootData;
    if (r.action == actInvalid) {
        data->setIsInvalid(true);
        return;
    }
    if (r.action == actNull) {
        data->setIsNull(true);
        return;
    }
    switch (m_rootWrite) {
    case lrFloatData: static_cast<CKXPFloatData *>(data)->setAsFloat(r.f); break;
    case lrIntegerData: static_cast<CKXPIntegerData *>(data)->setAsInt64(r.i); break;
    default: static_cast<CKXPInt64Data *>(data)->setAsInt64(r.i); break;
    }
}

void KXPProgram::run(KXPVarReader *reader)
{
    const bool ansi = m_center && m_center->ansiNulls();
    Reg *regs = m_regs.data();
    // Constants are read as they are now: their values may change in place.
    for (const Step &c : m_constants) {
        CKXPCustomData *data = c.node->dataObj();
        Reg &d = regs[c.dst];
        const uint8_t how = uint8_t(c.a);
        switch (c.read) {
        case lrIntegerData: readScalar(static_cast<CKXPIntegerData *>(data), d, how); break;
        case lrInt64Data: readScalar(static_cast<CKXPInt64Data *>(data), d, how); break;
        case lrFloatData: readScalar(static_cast<CKXPFloatData *>(data), d, how); break;
        default: readVirtual(data, d, how); break;
        }
    }
    const Step *steps = m_steps.data();
    const Step *const end = steps + m_steps.size();
    for (const Step *s = steps; s < end; ++s) {
        Reg &d = regs[s->dst];
        switch (s->code) {
        case scLeafBound:
            if (reader && reader->readVar(s->slot, s->varType, uint8_t(s->a), d))
                break;
            // The node asks for its value.
            [[fallthrough]];
        case scLeafVar: {
            auto *var = static_cast<CKXPVarNode *>(s->node);
            CKXPCustomData *data = var->dataObj();
            switch (s->read) {
            case lrFloatData: calcVariable(var, static_cast<CKXPFloatData *>(data)); break;
            case lrIntegerData: calcVariable(var, static_cast<CKXPIntegerData *>(data)); break;
            case lrInt64Data: calcVariable(var, static_cast<CKXPInt64Data *>(data)); break;
            default: var->CKXPVarNode::calc(); break;
            }
            goto read;
        }
        case scLeafCalc:
            s->node->calc();
            goto read;
        case scLeafRead:
        read : {
            CKXPCustomData *data = s->node->dataObj();
            const uint8_t how = uint8_t(s->a);
            switch (s->read) {
            case lrIntegerData: readScalar(static_cast<CKXPIntegerData *>(data), d, how); break;
            case lrInt64Data: readScalar(static_cast<CKXPInt64Data *>(data), d, how); break;
            case lrFloatData: readScalar(static_cast<CKXPFloatData *>(data), d, how); break;
            default: readVirtual(data, d, how); break;
            }
            break;
        }
        case scJumpInvalid:
            break;
        // Unary kernels: an invalid operand makes the result invalid, a null one under ANSI
        // nulls makes it null; else the operand is read (a null one as 0).
#define K_UNARY(Kernel, Checked, Fast)                                                             \
    case scKernel + Kernel: {                                                                      \
        const Reg &x = regs[s->a];                                                                 \
        if (const uint8_t act = x.action) {                                                        \
            if (act & actInvalid) {                                                                \
                d.action = actInvalid;                                                             \
                break;                                                                             \
            }                                                                                      \
            if (ansi && (act & actNull)) {                                                         \
                d.action = actNull;                                                                \
                d.i = 0;                                                                           \
                break;                                                                             \
            }                                                                                      \
            Checked;                                                                               \
        } else {                                                                                   \
            Fast;                                                                                  \
        }                                                                                          \
        d.action = actValue;                                                                       \
        break;                                                                                     \
    }
        K_UNARY(kxkNegF, d.f = -readF(x), d.f = -plainF(x))
        K_UNARY(kxkPosF, d.f = readF(x), d.f = plainF(x))
        K_UNARY(kxkNegI, d.i = sub32(0, readI(x)), d.i = sub32(0, plainI(x)))
        K_UNARY(kxkPosI, d.i = readI(x), d.i = plainI(x))
        K_UNARY(kxkNegL, d.i = sub64(0, readL(x)), d.i = sub64(0, plainL(x)))
        K_UNARY(kxkPosL, d.i = readL(x), d.i = plainL(x))
#undef K_UNARY
        // Binary kernels: either operand invalid, then either null under ANSI nulls, decide
        // before the operands are read.
#define K_BINARY(Kernel, Body)                                                                     \
    case scKernel + Kernel: {                                                                      \
        const Reg &x = regs[s->a];                                                                 \
        const Reg &y = regs[s->b];                                                                 \
        if (const uint8_t acts = uint8_t(x.action | y.action)) {                                   \
            if (acts & actInvalid) {                                                               \
                d.action = actInvalid;                                                             \
                break;                                                                             \
            }                                                                                      \
            if (ansi && (acts & actNull)) {                                                        \
                d.action = actNull;                                                                \
                d.i = 0;                                                                           \
                break;                                                                             \
            }                                                                                      \
            Body(readF, readI, readL);                                                             \
        } else {                                                                                   \
            Body(plainF, plainI, plainL);                                                          \
        }                                                                                          \
        d.action = actValue;                                                                       \
        break;                                                                                     \
    }
#define B_ADDF(F, I, L) d.f = F(x) + F(y)
#define B_SUBF(F, I, L) d.f = F(x) - F(y)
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
        K_BINARY(kxkAddF, B_ADDF)
        K_BINARY(kxkSubF, B_SUBF)
        K_BINARY(kxkMulF, B_MULF)
        K_BINARY(kxkDivF, B_DIVF)
        K_BINARY(kxkAddI, B_ADDI)
        K_BINARY(kxkSubI, B_SUBI)
        K_BINARY(kxkMulI, B_MULI)
        K_BINARY(kxkAddL, B_ADDL)
        K_BINARY(kxkSubL, B_SUBL)
        K_BINARY(kxkMulL, B_MULL)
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
        default:
            break;
        }
        // An invalid left operand makes its kernel invalid unevaluated, which may be the left
        // operand of the next kernel up, and so on.
        if (s->skipTo >= 0 && d.action == actInvalid) {
            const Step *t = s;
            do {
                regs[t->skipReg].action = actInvalid;
                s = steps + (t->skipTo - 1);
                t = s;
            } while (t->skipTo >= 0);
        }
    }
    writeRoot();
}
