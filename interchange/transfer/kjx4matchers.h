#pragma once
// The pairing of records and elements that one transfer builds: who came from (or went to)
// which element, and under which rule.
#include "ktbfacade.h"
#include "vasto/vastoxmlintf.h"
#include <QHash>
#include <memory>
#include <vector>

struct TRecord_NodeMatcher {
    KTBRecordPtr Record;
    KIntfPtr<IXMLNode> Node;
    KIntfPtr<IXMLNode> Rule;
};

// Owns its matchers in registration order; lookups by identity of the element or the record.
// Binding a key again replaces the earlier matcher in that lookup.
class TRecord_NodeMatchers {
public:
    TRecord_NodeMatcher *Add(std::unique_ptr<TRecord_NodeMatcher> matcher);
    void BindNode(IXMLNode *node, TRecord_NodeMatcher *matcher);
    void BindRecord(IKTBRecord *record, TRecord_NodeMatcher *matcher);
    int Count() const { return int(m_items.size()); }
    // The index must lie in 0 .. Count()-1.
    TRecord_NodeMatcher *Item(int index) const;
    TRecord_NodeMatcher *FindByNode(IXMLNode *node) const { return m_byNode.value(node, nullptr); }
    TRecord_NodeMatcher *FindByRecord(IKTBRecord *record) const { return m_byRecord.value(record, nullptr); }

private:
    std::vector<std::unique_ptr<TRecord_NodeMatcher>> m_items;
    QHash<const void *, TRecord_NodeMatcher *> m_byNode;
    QHash<const void *, TRecord_NodeMatcher *> m_byRecord;
};
