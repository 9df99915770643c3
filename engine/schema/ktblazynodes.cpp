/*
 * Walks the node tree of a parsed expression in the constructor and notes where a branch can be
 * chosen before any computed value is read. walk tests a node with isConstant and isStoredOnly,
 * then record and collectRefs fill two shared vectors, and the children follow. After construction
 * the object is only queried, through find, containsRef and the counts. The references in the
 * second vector stay owned elsewhere, so they must outlive this object.
 */
#include "ktblazynodes.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbsymbolrefs.h"
#include "kxpfunction.h"
#include "kxpfunctionnode.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include <algorithm>

namespace {
CKXPCustomNode *obj(IKXPNode *node) { return CKXPCustomNode::fromInterface(node); }

// Children in walk order: operands, then arguments.
QVector<CKXPCustomNode *> children(CKXPCustomNode *n)
{
    QVector<CKXPCustomNode *> out;
    if (auto *call = dynamic_cast<CKXPFuncNode *>(n)) {
        for (int32_t i = 0; i < call->paramCount(); ++i)
            out.append(call->paramsObj()->itemObjs(i));
    } else if (auto *unary = dynamic_cast<CKXPUnaryOperatorNode *>(n)) {
        out.append(unary->operandObj());
    } else if (n->nodeType() == ntBinaryOperator) {
        out.append(n->leftNodeObj());
        out.append(n->rightNodeObj());
    }
    // Absent operands and arguments are dropped here, so the recursive callers get no null
    // children.
    out.removeAll(nullptr);
    return out;
}

bool sameName(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
} // namespace

CKTBOptimalFuncNode::CKTBOptimalFuncNode(IKXPNode *node) : m_node(node)
{
    if (m_node)
        m_node->AddRef();
}

CKTBOptimalFuncNode::~CKTBOptimalFuncNode()
{
    if (m_node)
        m_node->Release();
}

CKTBOptimalFuncNodes::CKTBOptimalFuncNodes(CKTBParser *parser) : m_parser(parser)
{
    m_nodes = new std::vector<CKTBOptimalFuncNode *>;
    m_decidingRefs = new std::vector<CKTBRefInfo *>;
    if (parser)
        walk(parser->rootNode());
    // Null vectors stand for the empty case, and find, containsRef and the counts all test for
    // them. No reference is lost, because walk collects references only for a node it has just
    // recorded.
    if (m_nodes->empty()) {
        delete m_nodes;
        delete m_decidingRefs;
        m_nodes = nullptr;
        m_decidingRefs = nullptr;
    }
}

CKTBOptimalFuncNodes::~CKTBOptimalFuncNodes()
{
    if (m_nodes)
        for (CKTBOptimalFuncNode *n : *m_nodes)
            delete n;
    delete m_nodes;
    delete m_decidingRefs;
}

CKTBOptimalFuncNode *CKTBOptimalFuncNodes::find(IKXPNode *node) const
{
    if (!m_nodes)
        return nullptr;
    // Compares the node objects rather than the interface pointers, which may differ for one and
    // the same node.
    CKXPCustomNode *target = obj(node);
    for (CKTBOptimalFuncNode *n : *m_nodes)
        if (obj(n->node()) == target)
            return n;
    return nullptr;
}

bool CKTBOptimalFuncNodes::containsRef(CKTBRefInfo *ref) const
{
    return m_decidingRefs && std::find(m_decidingRefs->begin(), m_decidingRefs->end(), ref) != m_decidingRefs->end();
}

// Constant means that no variable occurs anywhere below, so 1 + 2 passes and Qty + 1 does not. A
// function call is judged by its arguments alone, and a null node passes.
bool CKTBOptimalFuncNodes::isConstant(IKXPNode *node)
{
    CKXPCustomNode *n = obj(node);
    if (!n)
        return true;
    if (n->nodeType() == ntVariable)
        return false;
    for (CKXPCustomNode *child : children(n))
        if (!isConstant(child))
            return false;
    return true;
}

// One variable that is not a stored field fails the whole subtree. An expression without variables
// passes, so a constant condition can be recorded too, though it adds no deciding references.
bool CKTBOptimalFuncNodes::isStoredOnly(IKXPNode *node)
{
    CKXPCustomNode *n = obj(node);
    if (!n)
        return true;
    if (n->nodeType() == ntVariable) {
        CKTBRefVarInfo *ref = m_parser->nodeRef(node);
        if (!ref || ref->kind() != rkField)
            return false;
        CKTBFieldSchema *field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
        if (!field)
            return false;
        const int32_t kind = field->fieldKind();
        return kind == fkPrimaryKey || kind == fkForeignKey || kind == fkNormalData || kind == fkEnum;
    }
    for (CKXPCustomNode *child : children(n))
        if (!isStoredOnly(child))
            return false;
    return true;
}

void CKTBOptimalFuncNodes::collectRefs(IKXPNode *node)
{
    CKXPCustomNode *n = obj(node);
    if (!n)
        return;
    if (n->nodeType() == ntVariable) {
        CKTBRefInfo *ref = m_parser->nodeRef(node);
        if (ref && !containsRef(ref))
            m_decidingRefs->push_back(ref);
        return;
    }
    for (CKXPCustomNode *child : children(n))
        collectRefs(child);
}

CKTBOptimalFuncNode *CKTBOptimalFuncNodes::record(IKXPNode *node, CKTBOptimalFuncNode *existing)
{
    if (existing)
        return existing;
    auto *entry = new CKTBOptimalFuncNode(node);
    m_nodes->push_back(entry);
    return entry;
}

void CKTBOptimalFuncNodes::walk(IKXPNode *node)
{
    CKXPCustomNode *n = obj(node);
    if (!n)
        return;
    if (n->nodeType() == ntBinaryOperator) {
        auto *bin = static_cast<CKXPBinaryOperatorNode *>(n);
        const QString op = bin->binaryOperatorObj() ? bin->binaryOperatorObj()->name() : QString();
        // The right operand must read something, since skipping a constant would save nothing. And
        // and Or entries carry no positions, as the left operand is the one that decides.
        if ((sameName(op, "And") || sameName(op, "Or")) && !isConstant(bin->rightNodeObj()) &&
            isStoredOnly(bin->leftNodeObj())) {
            record(node, nullptr);
            collectRefs(bin->leftNodeObj());
        }
    } else if (auto *call = dynamic_cast<CKXPFuncNode *>(n)) {
        const QString name = call->functionObj() ? call->functionObj()->name() : QString();
        const int32_t count = call->paramCount();
        auto arg = [call](int32_t i) -> IKXPNode * { return call->paramsObj()->itemObjs(i); };
        const bool isIIF = sameName(name, "IIF");
        const bool isCase = sameName(name, "CASE");
        if (isCase && (count < 1 || !isStoredOnly(arg(0)))) {
            // a selector read from computed values decides nothing ahead of time
        } else if (isIIF || isCase) {
            CKTBOptimalFuncNode *entry = nullptr;
            // pos is the argument index of a condition or match value, and the bound keeps pos + 1
            // and pos + 2 valid. IIF(c, a, b) tests position 0; CASE(s, v1, r1, v2, r2, e) has six
            // arguments and tests 1 and 3.
            for (int32_t pos = isIIF ? 0 : 1; pos <= count - 3; pos += 2) {
                const bool lastTriple = pos + 3 == count;
                // Only in the last triple are both following arguments results; earlier, the third
                // one is the next condition. Two constant results leave nothing to save, so the
                // final choice is not recorded.
                if (lastTriple && isConstant(arg(pos + 1)) && isConstant(arg(pos + 2)))
                    break;
                if (isStoredOnly(arg(pos))) {
                    // The first qualifying position creates the entry and later ones reuse it, so
                    // a call has one entry however many positions it gets.
                    entry = record(node, entry);
                    entry->addPosition(pos);
                    collectRefs(arg(pos));
                }
            }
        }
    }
    // Runs for recorded nodes as well, so an IIF nested inside a branch or a condition gets its
    // own entry.
    for (CKXPCustomNode *child : children(n))
        walk(child);
}
