#pragma once
// While a template writes its file, its long lists (every grid's cells, the format list) go
// straight to the text an element at a time instead of into the document first: a document of
// them all costs many times the file. Their elements stand empty in the document, and the
// writer of the file calls each list's writer in their place.
#include <QDomElement>
#include <functional>
#include <utility>
#include <vector>

namespace krtpagexml {
class Writer;
}

class KRTDeferredSave {
public:
    using Write = std::function<void(krtpagexml::Writer &)>;
    // Current on this thread while it lives.
    KRTDeferredSave();
    ~KRTDeferredSave();
    KRTDeferredSave(const KRTDeferredSave &) = delete;
    KRTDeferredSave &operator=(const KRTDeferredSave &) = delete;
    // The save of this thread's file, or null when the lists go into the document.
    static KRTDeferredSave *current();
    // The list written in the place of the (empty) element.
    void add(const QDomElement &place, Write write) { m_items.emplace_back(place, std::move(write)); }
    // The list's writer of an element, or null.
    const Write *writerOf(const QDomElement &element) const;

private:
    std::vector<std::pair<QDomElement, Write>> m_items;
    KRTDeferredSave *m_previous;
};
