#pragma once
// The export direction: records of a model written as elements of an XML document as an export
// rule document says; generated below the output root first, then moved below their parents.
#include "kjx4matchers.h"
#include "kjx4xmlutils.h"
#include <functional>
#include <memory>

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
};
