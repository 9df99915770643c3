#pragma once
// Which function and operator nodes of a compiled expression choose a branch from stored field
// values alone ("IIF", "CASE", "And", "Or"), and the references those choices read.
#include <QList>
#include <vector>

struct IKXPNode;
class CKTBParser;
class CKTBRefInfo;

class CKTBOptimalFuncNode {
public:
    // Takes one reference to node.
    explicit CKTBOptimalFuncNode(IKXPNode *node);
    virtual ~CKTBOptimalFuncNode();
    IKXPNode *node() const { return m_node; }
    const QList<int> &positions() const { return m_positions; }
    bool hasPosition(int position) const { return m_positions.contains(position); }
    void addPosition(int position) { m_positions.append(position); }

private:
    IKXPNode *m_node;
    QList<int> m_positions;
};

class CKTBOptimalFuncNodes {
public:
    explicit CKTBOptimalFuncNodes(CKTBParser *parser);
    CKTBOptimalFuncNodes(const CKTBOptimalFuncNodes &) = delete;
    CKTBOptimalFuncNodes &operator=(const CKTBOptimalFuncNodes &) = delete;
    virtual ~CKTBOptimalFuncNodes();

    int count() const { return m_nodes ? int(m_nodes->size()) : 0; }
    CKTBOptimalFuncNode *items(int index) const { return (*m_nodes)[index]; }
    CKTBOptimalFuncNode *find(IKXPNode *node) const;
    bool containsRef(CKTBRefInfo *ref) const;
    int decidingRefCount() const { return m_decidingRefs ? int(m_decidingRefs->size()) : 0; }

private:
    void walk(IKXPNode *node);
    bool isStoredOnly(IKXPNode *node);
    static bool isConstant(IKXPNode *node);
    void collectRefs(IKXPNode *node);
    CKTBOptimalFuncNode *record(IKXPNode *node, CKTBOptimalFuncNode *existing);

    CKTBParser *m_parser;
    std::vector<CKTBOptimalFuncNode *> *m_nodes = nullptr;
    std::vector<CKTBRefInfo *> *m_decidingRefs = nullptr;
};
