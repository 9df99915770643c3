#pragma once
// Compiled Boolean conditions: alternatives joined by "Or" and, in each, the comparisons of an
// indexable field with a constant or a parameter that record searches can answer from an index.
#include "kinterfaceobjectlist.h"
#include "ktbmodelparser.h"
#include <vector>

class CKTBRefFieldInfo;
class CKTBFieldSchema;
class CKXPCustomNode;
class CKXPCustomData;

// Key part kinds.
enum KTBKeyPartKind : int32_t {
    kpEqual = 0, kpGreater = 1, kpGreaterEqual = 2, kpLess = 3, kpLessEqual = 4, kpRange = 5, kpIn = 6,
};

class CKTBConditionOptimalInfo {
public:
    CKTBConditionOptimalInfo() = default;
    CKTBConditionOptimalInfo(const CKTBConditionOptimalInfo &) = delete;
    CKTBConditionOptimalInfo &operator=(const CKTBConditionOptimalInfo &) = delete;
    virtual ~CKTBConditionOptimalInfo();
    // Bound values shared with one more count.
    virtual CKTBConditionOptimalInfo *clone();
    // Takes one count; releases the previous value.
    void setLowValue(CKXPCustomData *value);
    void setHighValue(CKXPCustomData *value);

    CKTBRefFieldInfo *fieldRef = nullptr;
    CKTBFieldSchema *fieldSchema = nullptr;
    CKXPCustomData *lowValue = nullptr;
    CKXPCustomData *highValue = nullptr;
    int32_t lowParam = -1;
    int32_t highParam = -1;
    bool lowInclusive = false;
    bool highInclusive = false;
    int32_t kind = kpEqual;
};

// One alternative of a condition.
class CKTBConditionOptimalInfos {
public:
    CKTBConditionOptimalInfos() = default;
    CKTBConditionOptimalInfos(const CKTBConditionOptimalInfos &) = delete;
    CKTBConditionOptimalInfos &operator=(const CKTBConditionOptimalInfos &) = delete;
    virtual ~CKTBConditionOptimalInfos();
    // The residual nodes are copied into the tree of engineParser's clone when given.
    virtual CKTBConditionOptimalInfos *clone();
    CKTBConditionOptimalInfo *find(CKTBRefFieldInfo *ref) const;

    std::vector<CKTBConditionOptimalInfo *> infos;
    KInterfaceObjectList<IKXPNode *> residual{true};
    IKXPParser *engineParser = nullptr; // not counted
};

class CKTBConditionParser : public CKTBParser {
public:
    using CKTBParser::CKTBParser;
    ~CKTBConditionParser() override;
    CKTBParser *clone() override;
    CKTBParser *newInstance() override { return new CKTBConditionParser; }
    bool usesValueTypes() override { return true; }
    // Runs after compiling, with the binding events of the compile.
    virtual void analyseKeys(IKXPQueryVarDataTypeEvent *varTypeContext, IKXPQueryConstValueEvent *constContext);

    // This parser when it has key parts, else the normalised one (may be null).
    CKTBConditionParser *optimalParser();
    // One entry per alternative; null without key parts.
    const std::vector<CKTBConditionOptimalInfos *> *keyParts() const { return m_keyParts; }
    CKTBConditionParser *normalisedParser() const { return m_normalisedParser; }

    // The logical normaliser's rewritten text of the condition; empty when it needs none.
    typedef QString (*Normaliser)(CKTBConditionParser *parser);
    static void setNormaliser(Normaliser normaliser);

protected:
    // Splits the tree and finds the key parts; false when some alternative has none.
    bool analyse();
    void clearKeyParts();
    // A new empty parser of this class on engine (the normalised condition's class).
    virtual CKTBConditionParser *createSibling(IKXPEngine *engine) { return new CKTBConditionParser(engine); }
    // Copies key parts and the normalised parser into a clone.
    void cloneKeysInto(CKTBConditionParser *target);

    std::vector<CKTBConditionOptimalInfos *> *m_keyParts = nullptr;
    CKTBConditionParser *m_normalisedParser = nullptr;

private:
    bool analyseConjunction(CKXPCustomNode *node, CKTBConditionOptimalInfos *alternative);
    void offerComparison(CKXPCustomNode *node, int32_t op, CKTBConditionOptimalInfos *alternative);
    bool isConstantLike(CKXPCustomNode *node);
    int32_t paramIndexOf(CKXPCustomNode *node);
};
