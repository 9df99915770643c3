/*
 * Lets tests compare whole documents as single byte strings, so that one EXPECT_EQ covers names,
 * attributes, stored texts and child order. dumpDocument hands the top node to dumpTree, which
 * calls itself for the children. Errors become plain values in the same way through errorOf.
 */
#pragma once
// Helpers of the document library's tests: GBK text from source literals, a compact picture of
// a tree, fixture files.
#include "text/kgbkcodec.h"
#include "vasto/vastoxmldoc.h"
#include <QFile>
#include <QString>
#include <functional>

inline QByteArray gbk(const char *utf8) { return kgbk::encode(QString::fromUtf8(utf8)); }

inline QByteArray fixtureBytes(const char *name)
{
    QFile f(QStringLiteral(INTERCHANGE_FIXTURES_DIR "/xml/") + QString::fromUtf8(name));
    // A file that cannot be opened gives these words as its content, so a failed comparison shows
    // the cause.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing fixture");
}

inline QString fixturePath(const char *name) { return QStringLiteral(INTERCHANGE_FIXTURES_DIR "/xml/") + QString::fromUtf8(name); }

// name[attr=value,...]"text"{child child}, with stored texts.
inline QByteArray dumpTree(IXMLNode *node)
{
    // Reached for a document without a top node.
    if (!node)
        return "(none)";
    QByteArray out = node->GetNodeName();
    KIntfPtr<IXMLNodeAttributes> attributes = node->GetAttributes();
    if (attributes->GetCount() > 0) {
        out += '[';
        for (int i = 0; i < attributes->GetCount(); ++i) {
            KIntfPtr<IXMLNodeAttribute> a = attributes->GetItem(i);
            out += (i ? "," : "") + a->GetName() + '=' + a->GetRawText();
        }
        out += ']';
    }
    if (!node->GetRawText().isEmpty())
        out += '"' + node->GetRawText() + '"';
    KIntfPtr<IXMLNodeList> children = node->GetChildNodes();
    if (children->GetCount() > 0) {
        out += '{';
        for (int i = 0; i < children->GetCount(); ++i)
            out += (i ? " " : "") + dumpTree(children->GetNode(i).get());
        out += '}';
    }
    return out;
}

inline QByteArray dumpDocument(IXMLDocument *doc) { return dumpTree(doc->GetDocumentElement().get()); }

inline QString errorOf(const std::function<void()> &f)
{
    // Only Exception and its kinds are turned into text; anything else thrown passes on to the
    // test framework.
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

#include <ostream>
// GoogleTest finds these by argument-dependent lookup, so they must stay in the namespace of the
// Qt types.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
