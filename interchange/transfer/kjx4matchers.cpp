/*
 * Keeps the matchers of one transfer in an owning list and fills two hash lookups with plain
 * pointers into it.
 */
#include "kjx4matchers.h"
#include "vasto/vastoclasses.h"

TRecord_NodeMatcher *TRecord_NodeMatchers::Add(std::unique_ptr<TRecord_NodeMatcher> matcher)
{
    m_items.push_back(std::move(matcher));
    // Stays valid as the vector grows, since only the owning pointers move.
    return m_items.back().get();
}

void TRecord_NodeMatchers::BindNode(IXMLNode *node, TRecord_NodeMatcher *matcher) { m_byNode.insert(node, matcher); }

void TRecord_NodeMatchers::BindRecord(IKTBRecord *record, TRecord_NodeMatcher *matcher) { m_byRecord.insert(record, matcher); }

TRecord_NodeMatcher *TRecord_NodeMatchers::Item(int index) const
{
    kAssert(index >= 0 && index < Count());
    return m_items[size_t(index)].get();
}
