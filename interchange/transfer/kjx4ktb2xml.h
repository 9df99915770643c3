#pragma once
// The export direction: records of a model written as elements of an XML document as an export
// rule document says; generated below the output root first, then moved below their parents.
#include "kjx4matchers.h"
#include "kjx4xmlutils.h"
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TKCE4KTB2XMLTransfer {
public:
    TKCE4KTB2XMLTransfer();
    ~TKCE4KTB2XMLTransfer();
    TKCE4KTB2XMLTransfer(const TKCE4KTB2XMLTransfer &) = delete;
    TKCE4KTB2XMLTransfer &operator=(const TKCE4KTB2XMLTransfer &) = delete;

    // 0, or 1 when the rule document's root is not "KTB2XMLTransRule" (nothing done).
    int TransferToDocument(IKTBModel *model, IXMLDocument *output, bool includeEstimate, IXMLDocument *rules);
    // Writes below the given element; missing arguments or a wrong rule root are assertion
    // failures.
    void TransferUnderNode(IKTBModel *model, IXMLNode *root, bool includeEstimate, IXMLDocument *rules);

    // False removes the element just generated; unassigned counts as true.
    std::function<bool(IKTBRecord *record, IXMLNode *element)> OnCheckNode;
    std::function<void(IKTBModel *model, IXMLNode *root)> OnAfterTransfer;
    std::function<void(const QString &text, int percent)> OnProgress;

    const TRecord_NodeMatchers &Matchers() const { return *m_matchers; }

    // The text of a rule's value for a record: field, expression or constant, "True"/"False"
    // lowered, characters XML does not allow made blanks.
    QString RuleValue(IXMLNode *rule, IKTBRecord *record);

private:
    // What a value rule says, read once per rule for a run: the rules are read for every record.
    struct ValueRule {
        enum Kind { Expr, Field, Constant } kind = Field;
        QByteArray written;
        QString source;
        bool exprValue = false;
        // The field's position in the schema of the table last met, held so it stays that table.
        KTBTablePtr table;
        int field = -1;
        // Data types read by position (the field object reads them the same way); 0 for the rest.
        int direct = 0;
    };
    struct AttributeRule {
        KIntfPtr<IXMLNode> node;
        ValueRule value;
        QByteArray name, nullValue;
        bool required = false, estimate = false;
        int childType = 1;
    };
    struct NodeRule {
        KIntfPtr<IXMLNode> node;
        QByteArray nodeName;
        bool hasText = false;
        ValueRule text;
        int mode = 1;
        std::vector<IXMLNode *> attributes;
    };
    static ValueRule readValueRule(IXMLNode *rule);
    QString valueOf(ValueRule &rule, IKTBRecord *record);
    NodeRule &nodeRule(IXMLNode *rule);
    AttributeRule &attributeRule(IXMLNode *rule);
    void applyRootNodeRules();
    void run();
    void generate();
    void adjust();
    KIntfPtr<IXMLNode> elementFor(IKTBRecord *record, IXMLNode *rule);
    void writeAttributeRule(IXMLNode *rule, IKTBRecord *record, IXMLNode *element, int mode);
    KIntfPtr<IXMLNode> parentBy(TRecord_NodeMatcher *matcher, IXMLNode *parentRule);
    KIntfPtr<IXMLNode> pathBelow(IXMLNode *start, const QByteArray &path);
    std::vector<KTBRecordPtr> selectRecords(IXMLNode *rule);
    int modeOf(IXMLNode *rule) const { return m_mode == 3 ? ReadChildNodeType(rule) : m_mode; }
    void progress(const QString &text, int percent);

    KTBModelPtr m_model;
    KIntfPtr<IXMLNode> m_outputRoot;
    KIntfPtr<IXMLDocument> m_output;
    KIntfPtr<IXMLNode> m_ruleRoot;
    std::unique_ptr<TRecord_NodeMatchers> m_matchers;
    bool m_includeEstimate = false;
    int m_mode = 1;
    int m_lastPercent = -1;
    // For one run; each entry holds its rule node, so no other node takes its address meanwhile.
    std::unordered_map<IXMLNode *, NodeRule> m_nodeRules;
    std::unordered_map<IXMLNode *, AttributeRule> m_attributeRules;
};
