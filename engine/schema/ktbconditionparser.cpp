/*
 * Finds the comparisons in a compiled condition that can serve as index keys. analyseKeys drops
 * earlier results, then works either on its own tree or on a rewritten text parsed by a second
 * parser. analyse splits the tree at Or into alternatives, analyseConjunction splits each one at
 * And, and offerComparison turns a comparison into a key part or leaves it in the residual list.
 * The result is kept only when every alternative has a key part, and optimalParser tells which of
 * the two parsers holds it.
 */
#include "ktbconditionparser.h"
#include "kxpdata.h"
#include "kxpfunction.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "kxpparser.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbsymbolrefs.h"
#include <atomic>
#include <memory>

namespace {
// One hook for the whole process, null until setNormaliser stores a function. It is atomic so that
// analyseKeys can load it while another thread stores a new one.
std::atomic<CKTBConditionParser::Normaliser> g_normaliser{nullptr};

enum Op { opOther = 0, opEqual, opGreater, opLess, opGreaterEqual, opLessEqual, opIn };

QString binaryName(CKXPCustomNode *node)
{
    // A null or non-binary node gives an empty name, which matches no operator, so callers can
    // pass child nodes on without testing them.
    if (!node || node->nodeType() != ntBinaryOperator)
        return QString();
    auto *bin = static_cast<CKXPBinaryOperatorNode *>(node);
    return bin->binaryOperatorObj() ? bin->binaryOperatorObj()->name() : QString();
}

bool isOperator(CKXPCustomNode *node, const char *name)
{
    return binaryName(node).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

int comparisonOf(CKXPCustomNode *node)
{
    const QString name = binaryName(node);
    if (name == QLatin1String("="))
        return opEqual;
    if (name == QLatin1String(">"))
        return opGreater;
    if (name == QLatin1String("<"))
        return opLess;
    if (name == QLatin1String(">="))
        return opGreaterEqual;
    if (name == QLatin1String("<="))
        return opLessEqual;
    if (name.compare(QLatin1String("In"), Qt::CaseInsensitive) == 0)
        return opIn;
    return opOther;
}

// Turns the operator round for a comparison written with the value first: 5 < F means F > 5, so
// opLess becomes opGreater. Equality reads the same both ways and passes through.
int mirrored(int op)
{
    switch (op) {
    case opGreater: return opLess;
    case opLess: return opGreater;
    case opGreaterEqual: return opLessEqual;
    case opLessEqual: return opGreaterEqual;
    default: return op;
    }
}

// Key fields count as indexable whatever their settings, normal data and enum fields only while
// isIndexField is true. A null field and the remaining kinds are refused.
bool isIndexable(CKTBFieldSchema *field)
{
    if (!field)
        return false;
    switch (field->fieldKind()) {
    case fkPrimaryKey:
    case fkForeignKey: return true;
    case fkNormalData:
    case fkEnum: return field->isIndexField();
    default: return false;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBConditionOptimalInfo

CKTBConditionOptimalInfo::~CKTBConditionOptimalInfo()
{
    setLowValue(nullptr);
    setHighValue(nullptr);
}

void CKTBConditionOptimalInfo::setLowValue(CKXPCustomData *value)
{
    // The new value is counted before the old one is released. In the other order, setting the
    // value already held could drop its last count and leave a dead pointer.
    if (value)
        value->AddRef();
    if (lowValue)
        lowValue->Release();
    lowValue = value;
}

void CKTBConditionOptimalInfo::setHighValue(CKXPCustomData *value)
{
    if (value)
        value->AddRef();
    if (highValue)
        highValue->Release();
    highValue = value;
}

CKTBConditionOptimalInfo *CKTBConditionOptimalInfo::clone()
{
    auto *copy = new CKTBConditionOptimalInfo;
    copy->fieldRef = fieldRef;
    copy->fieldSchema = fieldSchema;
    // The setters give the copy its own count on each bound, so original and copy can be destroyed
    // in either order. The two field pointers above are shared without ownership.
    copy->setLowValue(lowValue);
    copy->setHighValue(highValue);
    copy->lowParam = lowParam;
    copy->highParam = highParam;
    copy->lowInclusive = lowInclusive;
    copy->highInclusive = highInclusive;
    copy->kind = kind;
    return copy;
}

// ---------------------------------------------------------------------------------------------
// CKTBConditionOptimalInfos

CKTBConditionOptimalInfos::~CKTBConditionOptimalInfos()
{
    for (CKTBConditionOptimalInfo *info : infos)
        delete info;
}

CKTBConditionOptimalInfos *CKTBConditionOptimalInfos::clone()
{
    // Owns the unfinished copy, so an exception from a later clone also deletes the entries copied
    // so far.
    std::unique_ptr<CKTBConditionOptimalInfos> copy(new CKTBConditionOptimalInfos);
    copy->engineParser = engineParser;
    for (CKTBConditionOptimalInfo *info : infos)
        copy->infos.push_back(info->clone());
    for (int i = 0; i < residual.count(); ++i) {
        CKXPCustomNode *node = CKXPCustomNode::fromInterface(residual[i]);
        CKXPCustomNode *nodeCopy = node ? node->cloneNode() : nullptr;
        if (nodeCopy)
            copy->residual.append(static_cast<IKXPNode *>(nodeCopy));
    }
    return copy.release();
}

// Compares the address of the reference object, not the field's name, and returns the first match.
// offerComparison uses it to join two bounds into a range.
CKTBConditionOptimalInfo *CKTBConditionOptimalInfos::find(CKTBRefFieldInfo *ref) const
{
    for (CKTBConditionOptimalInfo *info : infos)
        if (info->fieldRef == ref)
            return info;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CKTBConditionParser

void CKTBConditionParser::setNormaliser(Normaliser normaliser) { g_normaliser.store(normaliser); }

CKTBConditionParser::~CKTBConditionParser() { clearKeyParts(); }

// Both pointers are nulled after the delete, so the method can be repeated, and optimalParser
// returns null until the next successful analysis.
void CKTBConditionParser::clearKeyParts()
{
    if (m_keyParts) {
        for (CKTBConditionOptimalInfos *alternative : *m_keyParts)
            delete alternative;
        delete m_keyParts;
        m_keyParts = nullptr;
    }
    delete m_normalisedParser;
    m_normalisedParser = nullptr;
}

CKTBConditionParser *CKTBConditionParser::optimalParser()
{
    return m_keyParts ? this : m_normalisedParser;
}

void CKTBConditionParser::cloneKeysInto(CKTBConditionParser *target)
{
    if (m_keyParts) {
        target->m_keyParts = new std::vector<CKTBConditionOptimalInfos *>;
        for (CKTBConditionOptimalInfos *alternative : *m_keyParts) {
            CKTBConditionOptimalInfos *copy = alternative->clone();
            // The cloned alternative still points at the source's engine parser. That pointer is
            // not counted, so it must be moved to the target's own, or it would dangle once the
            // source is gone.
            copy->engineParser = target->engineParser();
            target->m_keyParts->push_back(copy);
        }
    }
    if (m_normalisedParser)
        target->m_normalisedParser = static_cast<CKTBConditionParser *>(m_normalisedParser->clone());
}

CKTBParser *CKTBConditionParser::clone()
{
    // The cast is unchecked: the base clone must return an object of this class or one derived
    // from it.
    auto *copy = static_cast<CKTBConditionParser *>(CKTBParser::clone());
    // If copying the keys throws half-way, deleting the copy also frees the key parts it has
    // already received.
    try {
        cloneKeysInto(copy);
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

void CKTBConditionParser::analyseKeys(IKXPQueryVarDataTypeEvent *varTypeContext,
                                      IKXPQueryConstValueEvent *constContext)
{
    clearKeyParts();
    Normaliser normaliser = g_normaliser.load();
    const QString rewritten = normaliser ? normaliser(this) : QString();
    // A rewritten text replaces the own tree completely. If its analysis finds no keys, the own
    // tree is not tried, and neither parser holds a result.
    if (!rewritten.isEmpty()) {
        std::unique_ptr<CKTBConditionParser> other(createSibling(engine()));
        other->parse(rewritten, varTypeContext, constContext);
        if (other->analyse())
            m_normalisedParser = other.release();
        return;
    }
    analyse();
}

bool CKTBConditionParser::analyse()
{
    CKXPCustomNode *root = CKXPCustomNode::fromInterface(rootNode());
    if (!root)
        return false;
    // Alternatives left to right: walk the "Or" tree in order.
    std::vector<CKXPCustomNode *> alternatives;
    // The stack takes the right child before the left, so the left is popped first. For (A Or B)
    // Or C it holds C and (A Or B), then C, B and A, which gives the order A, B, C.
    std::vector<CKXPCustomNode *> pending{root};
    while (!pending.empty()) {
        CKXPCustomNode *node = pending.back();
        pending.pop_back();
        if (isOperator(node, "Or")) {
            pending.push_back(node->rightNodeObj());
            pending.push_back(node->leftNodeObj());
        } else if (node) {
            alternatives.push_back(node);
        }
    }
    auto *parts = new std::vector<CKTBConditionOptimalInfos *>;
    bool complete = true;
    for (CKXPCustomNode *node : alternatives) {
        auto *alternative = new CKTBConditionOptimalInfos;
        alternative->engineParser = engineParser();
        // Stored before it is analysed, so the failure branch below frees it with the others.
        parts->push_back(alternative);
        // One alternative without a key ends the search. In K = 1 Or N = 2 with only K indexable,
        // an index on K cannot find the records where N is 2, so the key for K is useless as well.
        if (!analyseConjunction(node, alternative)) {
            complete = false;
            break;
        }
    }
    if (!complete || parts->empty()) {
        for (CKTBConditionOptimalInfos *alternative : *parts)
            delete alternative;
        delete parts;
        return false;
    }
    // Assigned only on success, so a non-null m_keyParts means that each alternative has at least
    // one entry.
    m_keyParts = parts;
    return true;
}

bool CKTBConditionParser::analyseConjunction(CKXPCustomNode *node, CKTBConditionOptimalInfos *alternative)
{
    std::vector<CKXPCustomNode *> pending{node};
    while (!pending.empty()) {
        CKXPCustomNode *current = pending.back();
        pending.pop_back();
        if (!current)
            continue;
        if (isOperator(current, "And")) {
            pending.push_back(current->rightNodeObj());
            pending.push_back(current->leftNodeObj());
            continue;
        }
        const int op = comparisonOf(current);
        // Terms that cannot be keys are kept here, since a record found through the index still
        // has to meet them.
        if (op == opOther)
            alternative->residual.append(static_cast<IKXPNode *>(current));
        else
            offerComparison(current, op, alternative);
    }
    return !alternative->infos.empty();
}

bool CKTBConditionParser::isConstantLike(CKXPCustomNode *node)
{
    if (!node)
        return false;
    switch (node->nodeType()) {
    case ntConst: return true;
    // A parameter is a variable whose trimmed name starts with a question mark; other variables
    // may be fields and are not values.
    case ntVariable: return static_cast<CKXPVarNode *>(node)->name().trimmed().startsWith(QLatin1Char('?'));
    case ntRightUnaryOperator: {
        auto *unary = static_cast<CKXPUnaryOperatorNode *>(node);
        const QString name = unary->unaryOperatorObj() ? unary->unaryOperatorObj()->name() : QString();
        if (name != QLatin1String("-") && name != QLatin1String("+"))
            return false;
        // Signs may be nested: for -(-5) the recursion computes the inner node first, and the
        // outer calc then works on its result.
        if (!isConstantLike(unary->operandObj()))
            return false;
        // A signed constant is a value operand: compute it now.
        node->calc();
        return true;
    }
    default: return false;
    }
}

// Looks through signs to the operand. The result -1 says that the bound is not a parameter, the
// same value lowParam and highParam start with.
int32_t CKTBConditionParser::paramIndexOf(CKXPCustomNode *node)
{
    while (node && node->nodeType() == ntRightUnaryOperator)
        node = static_cast<CKXPUnaryOperatorNode *>(node)->operandObj();
    CKTBRefVarInfo *ref = node ? nodeRef(static_cast<IKXPNode *>(node)) : nullptr;
    if (ref && ref->kind() == rkParam)
        return static_cast<CKTBRefParamInfo *>(ref)->paramIndex();
    return -1;
}

void CKTBConditionParser::offerComparison(CKXPCustomNode *node, int32_t op, CKTBConditionOptimalInfos *alternative)
{
    CKXPCustomNode *left = node->leftNodeObj();
    CKXPCustomNode *right = node->rightNodeObj();
    CKXPCustomNode *valueSide = nullptr;
    CKXPCustomNode *fieldSide = nullptr;
    // The left side is tried first. For 10 > F the value is 10 and the operator is turned into
    // opLess, so the entry is stored as F < 10: high value 10, not inclusive, kind kpLess.
    if (isConstantLike(left)) {
        valueSide = left;
        fieldSide = right;
        op = mirrored(op);
    } else if (isConstantLike(right)) {
        valueSide = right;
        fieldSide = left;
    }
    CKTBRefVarInfo *ref = fieldSide ? nodeRef(static_cast<IKXPNode *>(fieldSide)) : nullptr;
    // Without a value on one side and a field on the other there is no key. Two fields compared
    // with each other, for example, leave valueSide null and end up in the residual list.
    if (!valueSide || !ref || ref->kind() != rkField) {
        alternative->residual.append(static_cast<IKXPNode *>(node));
        return;
    }
    auto *fieldRef = static_cast<CKTBRefFieldInfo *>(ref);
    const bool lower = op == opGreater || op == opGreaterEqual;
    const bool upper = op == opLess || op == opLessEqual;
    CKTBConditionOptimalInfo *existing = alternative->find(fieldRef);
    if (!existing && !isIndexable(fieldRef->fieldSchema())) {
        alternative->residual.append(static_cast<IKXPNode *>(node));
        return;
    }
    CKXPCustomData *value = valueSide->dataObj();
    const int32_t param = paramIndexOf(valueSide);
    // Joins opposite bounds: F >= 1 And F < 10 first creates kpGreaterEqual with low value 1, then
    // the second term adds high value 10, not inclusive, and makes it kpRange. A second bound on
    // the same side, or one for a finished range, falls through and gets its own entry.
    if (existing) {
        if (lower && (existing->kind == kpLess || existing->kind == kpLessEqual)) {
            existing->setLowValue(value);
            existing->lowParam = param;
            existing->lowInclusive = op == opGreaterEqual;
            existing->kind = kpRange;
            return;
        }
        if (upper && (existing->kind == kpGreater || existing->kind == kpGreaterEqual)) {
            existing->setHighValue(value);
            existing->highParam = param;
            existing->highInclusive = op == opLessEqual;
            existing->kind = kpRange;
            return;
        }
    }
    auto *info = new CKTBConditionOptimalInfo;
    info->fieldRef = fieldRef;
    info->fieldSchema = fieldRef->fieldSchema();
    if (upper) {
        info->setHighValue(value);
        info->highParam = param;
        info->highInclusive = op == opLessEqual;
        info->kind = op == opLess ? kpLess : kpLessEqual;
    } else {
        // Equality and In also keep their operand in lowValue and leave highValue null, so a
        // reader must look at kind before treating it as a lower bound.
        info->setLowValue(value);
        info->lowParam = param;
        switch (op) {
        case opEqual: info->kind = kpEqual; info->lowInclusive = true; break;
        case opGreater: info->kind = kpGreater; info->lowInclusive = false; break;
        case opGreaterEqual: info->kind = kpGreaterEqual; info->lowInclusive = true; break;
        default: info->kind = kpIn; info->lowInclusive = true; break;
        }
    }
    alternative->infos.push_back(info);
}
