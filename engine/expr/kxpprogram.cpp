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
#include <limits>
#include <typeinfo>

namespace {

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

// Step codes: leaves, jumps and conversions, then one code per kernel in KXPKernel's order.
// Kernels whose names end in Ki or Kf read a right operand that is a constant Integer or Float
// value themselves.
#define KXP_LEAF_CODES(X)                                                                          \
    X(End) X(VarFloat) X(VarInteger) X(VarInt64) X(VarVirtual) X(Bound) X(Calc) X(JumpInvalid) X(ToFloat)  \
    X(AddFKi) X(SubFKi) X(MulFKi) X(DivFKi) X(AddFKf) X(SubFKf) X(MulFKf) X(DivFKf)
#define KXP_KERNEL_CODES(X)                                                                        \
    X(AddF) X(SubF) X(MulF) X(DivF) X(NegF) X(PosF) X(AddI) X(SubI) X(MulI) X(NegI) X(PosI) X(AddL) X(SubL) X(MulL)  \
    X(NegL) X(PosL)
enum : uint8_t {
#define KXP_CODE(name) sc##name,
    KXP_LEAF_CODES(KXP_CODE) KXP_KERNEL_CODES(KXP_CODE)
#undef KXP_CODE
    scCount
};
constexpr uint8_t scKernel = scAddF - kxkAddF;
static_assert(scKernel + kxkCount == scCount, "one step code per kernel");
static_assert(scKernel + kxkMulL == scMulL && scKernel + kxkPosF == scPosF, "kernel codes follow KXPKernel");

// The final class of a leaf's value object, which tells how it is read.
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

// A native operand of type from feeds a kernel reading read (a Float kernel converts first).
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

// The kernel reading a constant right operand of value class kind itself, or scEnd.
uint8_t foldedCode(int32_t kernel, uint8_t kind)
{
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

[[noreturn]] void raiseUnassigned() { kxpError(getKTBi18nStr("Node is not assigned a value"), -1); }
[[noreturn]] void raiseDivideByZero() { kxpError(getKXPi18nStr("Divide by Zero"), -1); }
[[noreturn]] void raiseOverflow() { kxpError(getKXPi18nStr("The results overflow"), -1); }

// The operand getters of the kernels' checked bodies; the fast bodies read the same without
// the check, as no operand is unassigned there. A Float kernel's operands are Float registers.
inline double readF(const KXPProgram::Reg &r)
{
    if (r.action & actUnassigned)
        raiseUnassigned();
    return r.f;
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
inline double plainF(const KXPProgram::Reg &r) { return r.f; }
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

// A valid, assigned value as the operator reads it; a null Integer, Int64 or Float value reads 0.
template <class D> inline void readAssigned(D *d, KXPProgram::Reg &r, uint8_t read)
{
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
    if (d->isInvalid()) {
        r.action = actInvalid;
        return;
    }
    if (!d->isAssigned()) {
        r.action = uint8_t((d->isNull() ? actNull : actValue) | actUnassigned);
        r.i = 0;
        return;
    }
    readAssigned(d, r, read);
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

void readData(CKXPCustomData *data, uint8_t kind, KXPProgram::Reg &r, uint8_t read)
{
    switch (kind) {
    case lrIntegerData: readScalar(static_cast<CKXPIntegerData *>(data), r, read); break;
    case lrInt64Data: readScalar(static_cast<CKXPInt64Data *>(data), r, read); break;
    case lrFloatData: readScalar(static_cast<CKXPFloatData *>(data), r, read); break;
    default: readVirtual(data, r, read); break;
    }
}

// What CKXPVarNode::calc does, with the value's final class known: the flag calls are direct.
template <class D> inline void calcVariable(CKXPVarNode *node, D *value)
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

std::atomic<uint64_t> g_kxpProgramGeneration{1};

void kxpProgramsOutdated() { g_kxpProgramGeneration.fetch_add(1, std::memory_order_relaxed); }

KXPProgram::~KXPProgram() = default;

std::unique_ptr<KXPProgram> KXPProgram::compile(CKXPCustomNode *root, KXPVarSource *source)
{
    if (!root || !root->dataObj())
        return nullptr;
    std::unique_ptr<KXPProgram> program(new KXPProgram);
    program->m_source = source;
    program->m_generation = g_kxpProgramGeneration.load(std::memory_order_relaxed);
    const int reg = program->compileNode(root, 0);
    if (reg < 0 || program->m_failed || program->m_drafts.empty() || program->m_drafts.back().dst != reg)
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
    for (const Draft &step : program->m_drafts)
        if (step.code == scCalc || step.code == scVarFloat || step.code == scVarInteger || step.code == scVarInt64 ||
            step.code == scVarVirtual)
            program->m_shareable = false;
    program->link();
    program->m_result = int32_t(size_t(reg) * sizeof(Reg));
    // Labels are written once here, before any thread runs the program.
    program->exec(nullptr, nullptr, nullptr, false);
    return program;
}

void KXPProgram::link()
{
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
        s.skipTo = d.skipTo >= 0 ? m_steps.data() + d.skipTo : nullptr;
        s.skipReg = offset(d.skipReg);
        s.node = d.node;
        s.constant = d.constant ? d.constant->dataObj() : nullptr;
    }
    m_steps.back() = Step{};
    m_steps.back().code = scEnd;
    // Constants by the class of their values and the read, so that each run is one loop.
    m_constants.clear();
    m_constantRuns.clear();
    m_constants.reserve(m_constantDrafts.size());
    for (uint8_t kind = lrIntegerData; kind <= lrVirtual; ++kind) {
        for (uint8_t read = rdFloat; read <= rdInt64; ++read) {
            for (const Draft &d : m_constantDrafts)
                if (d.dataKind == kind && d.read == read)
                    m_constants.push_back(Constant{d.node->dataObj(), offset(d.dst), d.read, d.dataKind});
            if (m_constantRuns.empty() ? !m_constants.empty() : m_constantRuns.back().end != m_constants.data() + m_constants.size())
                m_constantRuns.push_back(ConstantRun{uint8_t(kind * 4 + read), m_constants.data() + m_constants.size()});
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

int KXPProgram::addLeaf(CKXPCustomNode *node, uint8_t read)
{
    CKXPCustomData *data = node->dataObj();
    if (!data || !leafTypeReads(data->dataType(), read))
        return -1;
    Draft step{};
    const std::type_info &dataType = typeid(*data);
    if (dataType == typeid(CKXPIntegerData))
        step.dataKind = lrIntegerData;
    else if (dataType == typeid(CKXPInt64Data))
        step.dataKind = lrInt64Data;
    else if (dataType == typeid(CKXPFloatData) && read == rdFloat)
        step.dataKind = lrFloatData;
    else
        step.dataKind = lrVirtual;
    const std::type_info &nodeType = typeid(*node);
    bool constant = false;
    if (node->nodeType() == ntConst && nodeType == typeid(CKXPConstNode))
        constant = true;
    else if (node->nodeType() == ntVariable && nodeType == typeid(CKXPVarNode)) {
        step.slot = m_source ? m_source->bindVar(static_cast<CKXPVarNode *>(node), read) : -1;
        if (step.slot >= 0) {
            step.code = scBound;
            step.varType = data->dataType();
        } else {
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
    if (constant)
        m_constantDrafts.push_back(step);
    else
        m_drafts.push_back(step);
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
    auto operand = [&](CKXPCustomNode *child) {
        const size_t s = m_drafts.size(), r = m_regs.size(), c = m_constantDrafts.size();
        const int k = m_kernels;
        const int reg = compileNode(child, depth + 1);
        if (reg >= 0 && regReads(m_regs[size_t(reg)].type, info.read)) {
            if (info.read != rdFloat || m_regs[size_t(reg)].type == edtFloat)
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
        m_drafts.resize(s);
        m_regs.resize(r);
        m_constantDrafts.resize(c);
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
            if (m_drafts.size() == steps || m_drafts.back().dst != a) {
                Draft step{};
                step.code = scJumpInvalid;
                step.a = a;
                step.b = -1;
                step.dst = a;
                step.skipTo = -1;
                step.skipReg = -1;
                m_drafts.push_back(step);
            }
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
        m_drafts[size_t(jump)].skipReg = dst;
        m_drafts[size_t(jump)].skipTo = int32_t(m_drafts.size());
    }
    ++m_kernels;
    return dst;
}

bool KXPProgram::ansiNulls() const { return m_center && m_center->ansiNulls(); }

// Plain constants are read as they are now: their values may change in place.
static inline KXPProgram::Reg &kxpRegAt(char *regs, int32_t offset)
{
    return *reinterpret_cast<KXPProgram::Reg *>(regs + offset);
}

template <class D, uint8_t read>
inline void readConstantRun(const KXPProgram::Constant *c, const KXPProgram::Constant *end, char *regs)
{
    for (; c < end; ++c) {
        auto *d = static_cast<D *>(c->data);
        KXPProgram::Reg &r = kxpRegAt(regs, c->dst);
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
    const Constant *c = m_constants.data();
    for (const ConstantRun &run : m_constantRuns) {
        switch (run.how) {
        case lrIntegerData * 4 + rdFloat: readConstantRun<CKXPIntegerData, rdFloat>(c, run.end, regs); break;
        case lrIntegerData * 4 + rdInteger: readConstantRun<CKXPIntegerData, rdInteger>(c, run.end, regs); break;
        case lrIntegerData * 4 + rdInt64: readConstantRun<CKXPIntegerData, rdInt64>(c, run.end, regs); break;
        case lrInt64Data * 4 + rdFloat: readConstantRun<CKXPInt64Data, rdFloat>(c, run.end, regs); break;
        case lrInt64Data * 4 + rdInteger: readConstantRun<CKXPInt64Data, rdInteger>(c, run.end, regs); break;
        case lrInt64Data * 4 + rdInt64: readConstantRun<CKXPInt64Data, rdInt64>(c, run.end, regs); break;
        case lrFloatData * 4 + rdFloat: readConstantRun<CKXPFloatData, rdFloat>(c, run.end, regs); break;
        default:
            for (; c < run.end; ++c)
                readVirtual(c->data, kxpRegAt(regs, c->dst), c->read);
            break;
        }
        c = run.end;
    }
}

// A variable left to its node, or a leaf the tree computes: evaluated, then read.
void KXPProgram::readLeaf(const Step *s, char *regs)
{
    CKXPCustomNode *node = s->node;
    if (s->code == scCalc) {
        node->calc();
    } else {
        auto *var = static_cast<CKXPVarNode *>(node);
        CKXPCustomData *data = var->dataObj();
        switch (s->dataKind) {
        case lrFloatData: calcVariable(var, static_cast<CKXPFloatData *>(data)); break;
        case lrIntegerData: calcVariable(var, static_cast<CKXPIntegerData *>(data)); break;
        case lrInt64Data: calcVariable(var, static_cast<CKXPInt64Data *>(data)); break;
        default: var->CKXPVarNode::calc(); break;
        }
    }
    readData(node->dataObj(), s->dataKind, kxpRegAt(regs, s->dst), s->read);
}

// s made its result invalid: so are the kernels it is the left operand of, up the chain, and
// the run goes on after the last of them.
void KXPProgram::skipInvalid(const Step *&s, char *regs)
{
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
#define K_NEXT goto *(++s)->label
#define K_BEGIN goto *s->label;
#define K_END
#else
#define K_STEP(name)                                                                               \
    case sc##name:                                                                                 \
    L_##name:
#define K_NEXT continue
#define K_BEGIN                                                                                    \
    for (;; ++s)                                                                                   \
        switch (s->code) {
#define K_END                                                                                      \
    default: return true;                                                                          \
        }
#endif

void KXPProgram::run(KXPVarReader *reader) { exec(reader, m_regs.data(), m_rootData, false); }

bool KXPProgram::runShared(KXPVarReader *reader, Scratch &scratch) const
{
    // The result's flags go as the parser's evaluation takes the root's value through them.
    CKXPCustomData *out = scratch.m_result;
    out->setIsInvalid(false);
    try {
        return exec(reader, scratch.m_regs.data(), out, true);
    } catch (...) {
        out->setIsInvalid(true);
        throw;
    }
}

KXPProgram::Scratch::Scratch(const KXPProgram &program) : m_regs(program.m_regs)
{
    m_result = program.m_rootData->createNewData();
    m_result->AddRef();
    m_result->setAnsiNulls(program.m_rootData->ansiNulls());
}

KXPProgram::Scratch::~Scratch() { m_result->Release(); }

bool KXPProgram::exec(KXPVarReader *reader, Reg *regBase, CKXPCustomData *out, bool shared) const
{
#if defined(__GNUC__)
    static void *const kLabels[] = {
#define KXP_CODE(name) &&L_##name,
        KXP_LEAF_CODES(KXP_CODE) KXP_KERNEL_CODES(KXP_CODE)
#undef KXP_CODE
    };
    // Each step jumps to the next one's code directly.
    if (!regBase) {
        for (const Step &step : m_steps)
            const_cast<Step &>(step).label = kLabels[step.code];
        return true;
    }
#else
    if (!regBase)
        return true;
#endif
    char *const regs = reinterpret_cast<char *>(regBase);
    if (!m_constantRuns.empty())
        readConstants(regs);
    const Step *s = m_steps.data();
    K_BEGIN
    K_STEP(End)
    {
        const Reg &r = kxpRegAt(regs, m_result);
        CKXPCustomData *data = out;
        if (r.action == actInvalid)
            data->setIsInvalid(true);
        else if (r.action == actNull)
            data->setIsNull(true);
        else if (m_rootWrite == lrFloatData)
            static_cast<CKXPFloatData *>(data)->setAsFloat(r.f);
        else if (m_rootWrite == lrIntegerData)
            static_cast<CKXPIntegerData *>(data)->setAsInt64(r.i);
        else
            static_cast<CKXPInt64Data *>(data)->setAsInt64(r.i);
        return true;
    }
    K_STEP(VarFloat)
    {
        auto *var = static_cast<CKXPVarNode *>(s->node);
        auto *value = static_cast<CKXPFloatData *>(var->dataObj());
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
            if (shared)
                return false;
            readLeaf(s, regs);
        }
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
        if (kxpRegAt(regs, s->a).action == actInvalid)
            skipInvalid(s, regs);
        K_NEXT;
    }
    K_STEP(ToFloat)
    {
        const Reg &x = kxpRegAt(regs, s->a);
        Reg &d = kxpRegAt(regs, s->dst);
        d.action = x.action;
        d.f = double(x.i);
        if (d.action == actInvalid && s->skipTo)
            skipInvalid(s, regs);
        K_NEXT;
    }
    // Unary kernels: an invalid operand makes the result invalid, a null one under ANSI
    // nulls makes it null; else the operand is read (a null one as 0).
#define K_UNARY(Name, Checked, Fast)                                                               \
    K_STEP(Name)                                                                                   \
    {                                                                                              \
        const Reg &x = kxpRegAt(regs, s->a);                                                                      \
        Reg &d = kxpRegAt(regs, s->dst);                                                                          \
        if (const uint8_t act = x.action) {                                                        \
            if (act & actInvalid) {                                                                \
                d.action = actInvalid;                                                             \
                if (s->skipTo)                                                                     \
                    skipInvalid(s, regs);                                                                \
                K_NEXT;                                                                            \
            }                                                                                      \
            if ((act & actNull) && ansiNulls()) {                                                  \
                d.action = actNull;                                                                \
                d.i = 0;                                                                           \
                K_NEXT;                                                                            \
            }                                                                                      \
            Checked;                                                                               \
        } else {                                                                                   \
            Fast;                                                                                  \
        }                                                                                          \
        d.action = actValue;                                                                       \
        K_NEXT;                                                                                    \
    }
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
            if (acts & actInvalid) {                                                               \
                d.action = actInvalid;                                                             \
                if (s->skipTo)                                                                     \
                    skipInvalid(s, regs);                                                                \
                K_NEXT;                                                                            \
            }                                                                                      \
            if ((acts & actNull) && ansiNulls()) {                                                 \
                d.action = actNull;                                                                \
                d.i = 0;                                                                           \
                K_NEXT;                                                                            \
            }                                                                                      \
            Body(readF, readI, readL);                                                             \
        } else {                                                                                   \
            Body(plainF, plainI, plainL);                                                          \
        }                                                                                          \
        d.action = actValue;                                                                       \
        K_NEXT;                                                                                    \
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
    K_FOLDED(AddFKi, AddF, CKXPIntegerData, d.f = x.f + y)
    K_FOLDED(SubFKi, SubF, CKXPIntegerData, d.f = x.f - y)
    K_FOLDED(MulFKi, MulF, CKXPIntegerData, d.f = x.f * y)
    K_FOLDED(DivFKi, DivF, CKXPIntegerData, F_DIV)
    K_FOLDED(AddFKf, AddF, CKXPFloatData, d.f = x.f + y)
    K_FOLDED(SubFKf, SubF, CKXPFloatData, d.f = x.f - y)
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
    K_END
}
