#pragma once
// Small helpers shared by the XML document model tests.
#include "kvnexception.h"
#include "kxmldocument.h"
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace kxmltest {

// Adopts one reference; releases it at the end.
template <class T> class Ref {
public:
    explicit Ref(T *p = nullptr) : m_p(p) {}
    ~Ref() { reset(); }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    void reset(T *p = nullptr)
    {
        if (m_p)
            m_p->Release();
        m_p = p;
    }
    T *operator->() const { return m_p; }
    T *get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p;
};

inline Ref<CKVNXMLDocument> newDocument()
{
    auto *d = new CKVNXMLDocument;
    d->AddRef();
    return Ref<CKVNXMLDocument>(d);
}

inline void load(CKVNXMLDocument *doc, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    doc->loadFromDevice(&buffer);
}

// The message a load raises, or "" when it succeeds.
inline QString loadError(CKVNXMLDocument *doc, const QByteArray &bytes)
{
    try {
        load(doc, bytes);
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

inline QByteArray save(CKVNXMLDocument *doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc->saveToDevice(&buffer);
    return buffer.data();
}

inline CKVNXMLNode *impl(IKVNXMLNode *n) { return CKVNXMLNode::fromInterface(n); }

// A canonical form of a subtree: kinds, names, decoded attribute values and texts. An element
// whose only content is its own text counts as holding one text node, which is how it reads back.
inline QString dump(CKVNXMLNode *node)
{
    CKVNXMLNodePrivate *d = node->d();
    QString out;
    switch (d->kind) {
    case kxnkText: return QStringLiteral("T(") + node->text() + QLatin1Char(')');
    case kxnkCData: return QStringLiteral("D(") + node->rawText() + QLatin1Char(')');
    case kxnkComment: return QStringLiteral("C(") + node->rawText() + QLatin1Char(')');
    default: break;
    }
    out = QStringLiteral("E(") + d->name;
    for (CKVNXMLNodeAttribute *a : d->attributes->items())
        out += QLatin1Char(' ') + a->name() + QStringLiteral("=[") + a->value() + QLatin1Char(']');
    out += QLatin1Char('|');
    if (d->children->size() == 0 && !node->rawText().isEmpty())
        out += QStringLiteral("T(") + node->text() + QLatin1Char(')');
    for (int i = 0; i < d->children->size(); ++i)
        out += dump(d->children->node(i));
    return out + QLatin1Char(')');
}

} // namespace kxmltest
