/*
 * Reads and writes typed values held in child elements or attributes, once for Qt DOM and once for
 * the KVNXMLNode model, and creates, loads and saves documents of both kinds. Readers look up the
 * child or attribute, convert its text and fall back to the caller's default when it is missing.
 * Writers leave a default value out unless the element already holds an entry, which is then
 * overwritten so that no old value survives. Child elements are found through findChildNode, so
 * reading and writing agree on which child a name means. Element parameters are const, yet the
 * tree behind them changes, because they are handles to shared nodes.
 */
#include "kdomhelpers.h"
#include "ksavefile.h"
#include "kconvert.h"
#include "knumeric.h"
#include "kvnexception.h"
#include "kvnxml.h"
#include "kxmlcheck.h"
#include <QFile>
#include <QIODevice>
#include <QTextStream>

namespace {

// Tolerance handed to sameValue when a float is compared with its default, so rounding noise does
// not cause a value to be written.
const double kFloatEpsilon = 1e-12;

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Only the word true, in upper or lower case, counts. Any other text, such as 1, yes or an empty
// string, reads as false and not as the caller's default.
bool isTrueText(const QString &text) { return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0; }

// ASCII letters match without regard to case, every other character only itself.
bool sameAsciiName(const QString &a, const QString &b)
{
    const int n = a.size();
    // Two empty names do not match either, so an element without a name is never found.
    if (n == 0 || n != b.size())
        return false;
    for (int i = 0; i < n; ++i) {
        ushort x = a.at(i).unicode();
        ushort y = b.at(i).unicode();
        // Only A to Z are folded, by adding 32. Accented letters keep their case and therefore
        // have to match exactly.
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// An existing child gets the new text instead of a second child that readers would never see.
void setChildText(const QDomElement &element, const QString &name, const QString &text)
{
    // Uses the same lookup as the readers, so the child that is changed is the one they will find.
    QDomElement child = findChildNode(element, name);
    if (child.isNull()) {
        child = addChild(element, name);
    } else {
        // Only the old text goes; anything else the child holds stays.
        QDomNode n = child.firstChild();
        while (!n.isNull()) {
            // The next sibling is fetched first, because a removed node no longer leads to its
            // neighbours.
            const QDomNode next = n.nextSibling();
            if (n.isText())
                child.removeChild(n);
            n = next;
        }
    }
    // addChild gives a null element when the parent is null; nothing is written then.
    if (child.isNull())
        return;
    // The text goes behind whatever the child still holds. Empty text leaves the child in place,
    // so the value then reads as empty and not as the default.
    child.appendChild(child.ownerDocument().createTextNode(text));
}

void writeNodeText(const QDomElement &element, const QString &name, bool isDefault, const QString &text)
{
    // A default is left out only if there is no child yet. If the child holds 5 and the default 0
    // is written, skipping it would make the next read return 5.
    if (isDefault && findChildNode(element, name).isNull())
        return;
    setChildText(element, name, text);
}

// Whether a default value is left out: only while the element does not hold the attribute.
// Asked before the value's text is made, which for a default is most of a writer's cost.
bool skipsDefault(const QDomElement &element, const QString &name, bool isDefault)
{
    return isDefault && !element.hasAttribute(name);
}

void writeAttrText(const QDomElement &element, const QString &name, const QString &text)
{
    // setAttribute is not const, so it is called on a copy of the handle; the copy refers to the
    // same node and the tree itself is changed.
    QDomElement e = element;
    e.setAttribute(name, text);
}

// Used for new documents and for the declaration added on saving. The encoding named here is also
// what the save call picks up from the document.
QString declarationData() { return QStringLiteral("version=\"1.0\" encoding=\"utf-8\""); }

} // namespace

// ---- Qt DOM ----

QDomElement findChildNode(const QDomElement &element, const QString &name)
{
    if (name.isEmpty())
        return QDomElement();
    // Walks the direct children only, and the first match wins. The names are compared here
    // because Qt's own lookup by name is case-sensitive.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (sameAsciiName(child.nodeName(), name))
            return child;
    }
    return QDomElement();
}

// Always appends, without looking for a child of the same name. A second one would stay hidden
// behind the first, which is why setChildText searches before it calls this.
QDomElement addChild(const QDomElement &element, const QString &name)
{
    if (element.isNull())
        return QDomElement();
    // A second handle to the same node, needed because appendChild is not const.
    QDomElement parent = element;
    QDomElement child = element.ownerDocument().createElement(name);
    parent.appendChild(child);
    return child;
}

QString readStrFromXMLNode(const QDomElement &element, const QString &name, const QString &defaultValue)
{
    const QDomElement child = findChildNode(element, name);
    // The default stands in for a missing child only; a child that is present but empty gives an
    // empty string.
    return child.isNull() ? defaultValue : child.text();
}

bool readBoolFromXMLNode(const QDomElement &element, const QString &name, bool defaultValue)
{
    const QDomElement child = findChildNode(element, name);
    return child.isNull() ? defaultValue : isTrueText(child.text());
}

int readIntFromXMLNode(const QDomElement &element, const QString &name, int defaultValue)
{
    const QDomElement child = findChildNode(element, name);
    // The fallback for text that is not a number is 0 here, and defaultValue covers only the
    // missing child. The 64-bit and float readers below pass defaultValue for both cases.
    return child.isNull() ? defaultValue : strToIntDef(child.text(), 0);
}

qint64 readInt64FromXMLNode(const QDomElement &element, const QString &name, qint64 defaultValue)
{
    const QDomElement child = findChildNode(element, name);
    return child.isNull() ? defaultValue : strToInt64Def(child.text(), defaultValue);
}

quint64 readUInt64FromXMLNode(const QDomElement &element, const QString &name, quint64 defaultValue)
{
    const QDomElement child = findChildNode(element, name);
    return child.isNull() ? defaultValue : strToUInt64Def(child.text(), defaultValue);
}

double readFloatFromXMLNode(const QDomElement &element, const QString &name, double defaultValue)
{
    const QDomElement child = findChildNode(element, name);
    return child.isNull() ? defaultValue : strToFloatDef(child.text(), defaultValue);
}

// Attribute names must match exactly, including case, unlike the child names in findChildNode. An
// attribute that is present but empty is returned as empty.
QString readStrFromXMLAttr(const QDomElement &element, const QString &name, const QString &defaultValue)
{
    return element.hasAttribute(name) ? element.attribute(name) : defaultValue;
}

bool readBoolFromXMLAttr(const QDomElement &element, const QString &name, bool defaultValue)
{
    // As with child elements, an attribute that is present with any text other than true gives
    // false, even if the default is true.
    return element.hasAttribute(name) ? isTrueText(element.attribute(name)) : defaultValue;
}

int readIntFromXMLAttr(const QDomElement &element, const QString &name, int defaultValue)
{
    // Text that does not convert falls back to defaultValue here, unlike in readIntFromXMLNode,
    // where it falls back to 0.
    return element.hasAttribute(name) ? strToIntDef(element.attribute(name), defaultValue) : defaultValue;
}

qint64 readInt64FromXMLAttr(const QDomElement &element, const QString &name, qint64 defaultValue)
{
    return element.hasAttribute(name) ? strToInt64Def(element.attribute(name), defaultValue) : defaultValue;
}

quint64 readUInt64FromXMLAttr(const QDomElement &element, const QString &name, quint64 defaultValue)
{
    return element.hasAttribute(name) ? strToUInt64Def(element.attribute(name), defaultValue) : defaultValue;
}

double readFloatFromXMLAttr(const QDomElement &element, const QString &name, double defaultValue)
{
    return element.hasAttribute(name) ? strToFloatDef(element.attribute(name), defaultValue) : defaultValue;
}

void writeStrToXMLNode(const QDomElement &element, const QString &name, const QString &value,
                       const QString &defaultValue)
{
    // Qt compares a null and an empty string as equal, so an empty value with a null default
    // counts as the default.
    writeNodeText(element, name, value == defaultValue, value);
}

void writeBoolToXMLNode(const QDomElement &element, const QString &name, bool value, bool defaultValue)
{
    writeNodeText(element, name, value == defaultValue, boolText(value));
}

void writeIntToXMLNode(const QDomElement &element, const QString &name, int value, int defaultValue)
{
    // The text is made before writeNodeText decides whether it is needed; the attribute writers
    // below test first.
    writeNodeText(element, name, value == defaultValue, intToStr(value));
}

void writeInt64ToXMLNode(const QDomElement &element, const QString &name, qint64 value, qint64 defaultValue)
{
    writeNodeText(element, name, value == defaultValue, int64ToStr(value));
}

void writeUInt64ToXMLNode(const QDomElement &element, const QString &name, quint64 value, quint64 defaultValue)
{
    writeNodeText(element, name, value == defaultValue, uint64ToStr(value));
}

void writeFloatToXMLNode(const QDomElement &element, const QString &name, double value, double defaultValue)
{
    // Compared with a tolerance and not with ==, so a value that came out of a calculation can
    // still count as the default.
    writeNodeText(element, name, sameValue(value, defaultValue, kFloatEpsilon), floatToStr(value));
}

void writeStrToXMLAttr(const QDomElement &element, const QString &name, const QString &value,
                       const QString &defaultValue)
{
    // The attribute is written if the value differs from the default or if the element already
    // carries the attribute, whose old text would otherwise be read back.
    if (!skipsDefault(element, name, value == defaultValue))
        writeAttrText(element, name, value);
}

void writeBoolToXMLAttr(const QDomElement &element, const QString &name, bool value, bool defaultValue)
{
    if (!skipsDefault(element, name, value == defaultValue))
        writeAttrText(element, name, boolText(value));
}

void writeIntToXMLAttr(const QDomElement &element, const QString &name, int value, int defaultValue)
{
    if (!skipsDefault(element, name, value == defaultValue))
        writeAttrText(element, name, intToStr(value));
}

void writeUIntToXMLAttr(const QDomElement &element, const QString &name, uint value, uint defaultValue)
{
    if (!skipsDefault(element, name, value == defaultValue))
        writeAttrText(element, name, QString::number(value));
}

void writeFloatToXMLAttr(const QDomElement &element, const QString &name, double value, double defaultValue)
{
    if (!skipsDefault(element, name, sameValue(value, defaultValue, kFloatEpsilon)))
        writeAttrText(element, name, floatToStr(value));
}

// Removes child elements only; attributes, text and comments of the element stay.
void clearNodes(const QDomElement &element)
{
    QDomElement parent = element;
    QDomElement child = parent.firstChildElement();
    while (!child.isNull()) {
        // Must be read before the removal, since afterwards child has no sibling to go on from.
        const QDomElement next = child.nextSiblingElement();
        parent.removeChild(child);
        child = next;
    }
}

// Neither flag has an effect here: the result always starts with the declaration and has no root
// element yet.
QDomDocument createXMLDocument(bool, bool)
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"), declarationData()));
    return document;
}

QDomDocument loadXMLDocument(QIODevice *device)
{
    QDomDocument document;
    // A missing device and content that is not accepted both give a null document, so callers need
    // only test isNull. Reading starts at the device's current position.
    if (!device || !setCheckedXMLContent(document, device->readAll(), nullptr, QString()))
        return QDomDocument();
    return document;
}

QDomDocument loadXMLDocument(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives the same null document as one that cannot be parsed; no
    // error is raised.
    if (!file.open(QIODevice::ReadOnly))
        return QDomDocument();
    QDomDocument document = loadXMLDocument(&file);
    file.close();
    return document;
}

void saveXMLDocument(const QDomDocument &document, QIODevice *device)
{
    if (!device)
        return;
    // This copy shares its nodes with the caller's document, so a declaration inserted below also
    // appears there.
    QDomDocument doc = document;
    if (!doc.firstChild().isProcessingInstruction()) {
        // The declaration must open the file, also when a comment stands before the root.
        const QDomProcessingInstruction pi =
            doc.createProcessingInstruction(QStringLiteral("xml"), declarationData() + QLatin1Char(' '));
        doc.insertBefore(pi, doc.firstChild());
    }
    QTextStream stream(device);
    // Indents by one space per level and takes the encoding from the declaration, which is why
    // that has to be in place before this call.
    doc.save(stream, 1, QDomNode::EncodingFromDocument);
    // QTextStream buffers its output; flushing hands the rest to the device before the function
    // returns.
    stream.flush();
}

void saveXMLDocument(const QDomDocument &document, const QString &fileName)
{
    // Delegates to the device overload, so a document is written the same way to a file as to any
    // other device.
    saveFileAtomically(fileName, [&](QIODevice *file) { saveXMLDocument(document, file); });
}

// Looks ahead without consuming anything: it skips an optional UTF-8 byte order mark and white
// space, then compares the next six bytes with the start of an XML declaration. XML without a
// declaration therefore gives false.
bool isXMLDevice(QIODevice *device)
{
    if (!device)
        return false;
    // Puts the device back where it was on every way out of the function. It is set up after the
    // null test because the destructor uses the device.
    struct PositionGuard {
        QIODevice *device;
        qint64 position;
        ~PositionGuard() { device->seek(position); }
    } guard{device, device->pos()};

    const QByteArray bom = device->read(3);
    // Without the mark, the three bytes already belong to the content and must be read again.
    if (bom != QByteArray("\xEF\xBB\xBF", 3))
        device->seek(guard.position);

    char c = 0;
    while (device->getChar(&c)) {
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') {
            // Steps back over the first character that is not white space, so that the comparison
            // below sees it. If only white space follows, the loop runs to the end and the
            // comparison fails.
            device->seek(device->pos() - 1);
            break;
        }
    }
    // The closing blank is part of the test, so text starting with <?xml-stylesheet does not pass.
    static const QString start = QStringLiteral("<?xml ");
    return QString::fromUtf8(device->read(start.size())) == start;
}


// ---- the engine's own document model ----

namespace {

void writeNodeText(const KVNXMLNode &node, const QString &name, bool isDefault, const QString &text)
{
    // One lookup serves both the default test and the write. As in the Qt DOM version, a default
    // is left out only while no child of that name exists.
    KVNXMLNode child = findChildNode(node, name);
    if (child.isNull()) {
        if (isDefault)
            return;
        child = addChild(node, name);
    }
    // An existing child gets the new text instead of a second child that readers would never see.
    child.setText(text);
}

// Same rule as skipsDefault: an attribute that is already there is overwritten even with the
// default.
bool skipAttr(const KVNXMLNode &node, const QString &name, bool isDefault)
{
    return isDefault && !node.hasAttribute(name);
}

} // namespace

KVNXMLNode findChildNode(const KVNXMLNode &node, const QString &name)
{
    for (KVNXMLNode child = node.firstChildElement(QString()); !child.isNull();
         child = child.nextSiblingElement(QString())) {
        // Qt's comparison folds case for all letters, so an accented capital matches its small
        // form here, whereas the Qt DOM lookup above folds A to Z only.
        if (child.tagName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return KVNXMLNode();
}

// Appends without checking for a child of the same name; writeNodeText calls it only after
// findChildNode has found none.
KVNXMLNode addChild(const KVNXMLNode &node, const QString &name)
{
    KVNXMLDocument document = node.ownerDocument();
    return node.appendChild(document.createElement(name));
}

QString readStrFromXMLAttr(const KVNXMLNode &node, const QString &name, const QString &defaultValue)
{
    return node.hasAttribute(name) ? node.attribute(name, defaultValue) : defaultValue;
}

bool readBoolFromXMLAttr(const KVNXMLNode &node, const QString &name, bool defaultValue)
{
    // The empty fallback is never the result for a missing attribute, because hasAttribute has
    // already sent that case to defaultValue.
    return node.hasAttribute(name) ? isTrueText(node.attribute(name, QString())) : defaultValue;
}

int readIntFromXMLAttr(const KVNXMLNode &node, const QString &name, int defaultValue)
{
    // Here defaultValue covers both a missing attribute and text that does not convert.
    return node.hasAttribute(name) ? strToIntDef(node.attribute(name, QString()), defaultValue) : defaultValue;
}

qint64 readInt64FromXMLAttr(const KVNXMLNode &node, const QString &name, qint64 defaultValue)
{
    return node.hasAttribute(name) ? strToInt64Def(node.attribute(name, QString()), defaultValue) : defaultValue;
}

quint64 readUInt64FromXMLAttr(const KVNXMLNode &node, const QString &name, quint64 defaultValue)
{
    return node.hasAttribute(name) ? strToUInt64Def(node.attribute(name, QString()), defaultValue) : defaultValue;
}

double readFloatFromXMLAttr(const KVNXMLNode &node, const QString &name, double defaultValue)
{
    return node.hasAttribute(name) ? strToFloatDef(node.attribute(name, QString()), defaultValue) : defaultValue;
}

void writeStrToXMLAttr(const KVNXMLNode &node, const QString &name, const QString &value,
                       const QString &defaultValue)
{
    // Follows the rule of the Qt DOM writers: skip a default only if the attribute is absent.
    if (!skipAttr(node, name, value == defaultValue))
        node.setAttribute(name, value);
}

void writeBoolToXMLAttr(const KVNXMLNode &node, const QString &name, bool value, bool defaultValue)
{
    if (!skipAttr(node, name, value == defaultValue))
        node.setAttribute(name, boolText(value));
}

void writeIntToXMLAttr(const KVNXMLNode &node, const QString &name, int value, int defaultValue)
{
    if (!skipAttr(node, name, value == defaultValue))
        node.setAttribute(name, value);
}

void writeUIntToXMLAttr(const KVNXMLNode &node, const QString &name, uint value, uint defaultValue)
{
    if (!skipAttr(node, name, value == defaultValue))
        node.setAttribute(name, int(value));
}

void writeFloatToXMLAttr(const KVNXMLNode &node, const QString &name, double value, double defaultValue)
{
    // Uses the same tolerance as the Qt DOM writers, so both models leave out the same values.
    if (!skipAttr(node, name, sameValue(value, defaultValue, kFloatEpsilon)))
        node.setAttribute(name, floatToStr(value));
}

QString readStrFromXMLNode(const KVNXMLNode &node, const QString &name, const QString &defaultValue)
{
    const KVNXMLNode child = findChildNode(node, name);
    return child.isNull() ? defaultValue : child.text();
}

bool readBoolFromXMLNode(const KVNXMLNode &node, const QString &name, bool defaultValue)
{
    const KVNXMLNode child = findChildNode(node, name);
    return child.isNull() ? defaultValue : isTrueText(child.text());
}

int readIntFromXMLNode(const KVNXMLNode &node, const QString &name, int defaultValue)
{
    const KVNXMLNode child = findChildNode(node, name);
    // As in the Qt DOM version, unreadable text falls back to 0 and only a missing child gives
    // defaultValue.
    return child.isNull() ? defaultValue : strToIntDef(child.text(), 0);
}

qint64 readInt64FromXMLNode(const KVNXMLNode &node, const QString &name, qint64 defaultValue)
{
    const KVNXMLNode child = findChildNode(node, name);
    // Differs from the int reader: defaultValue also replaces text that does not convert.
    return child.isNull() ? defaultValue : strToInt64Def(child.text(), defaultValue);
}

quint64 readUInt64FromXMLNode(const KVNXMLNode &node, const QString &name, quint64 defaultValue)
{
    const KVNXMLNode child = findChildNode(node, name);
    return child.isNull() ? defaultValue : strToUInt64Def(child.text(), defaultValue);
}

double readFloatFromXMLNode(const KVNXMLNode &node, const QString &name, double defaultValue)
{
    const KVNXMLNode child = findChildNode(node, name);
    return child.isNull() ? defaultValue : strToFloatDef(child.text(), defaultValue);
}

void writeStrToXMLNode(const KVNXMLNode &node, const QString &name, const QString &value,
                       const QString &defaultValue)
{
    // writeNodeText resolves to the overload for KVNXMLNode by its first argument; the decision to
    // leave a default out is made there.
    writeNodeText(node, name, value == defaultValue, value);
}

void writeBoolToXMLNode(const KVNXMLNode &node, const QString &name, bool value, bool defaultValue)
{
    writeNodeText(node, name, value == defaultValue, boolText(value));
}

void writeIntToXMLNode(const KVNXMLNode &node, const QString &name, int value, int defaultValue)
{
    writeNodeText(node, name, value == defaultValue, intToStr(value));
}

void writeInt64ToXMLNode(const KVNXMLNode &node, const QString &name, qint64 value, qint64 defaultValue)
{
    writeNodeText(node, name, value == defaultValue, int64ToStr(value));
}

void writeUInt64ToXMLNode(const KVNXMLNode &node, const QString &name, quint64 value, quint64 defaultValue)
{
    writeNodeText(node, name, value == defaultValue, uint64ToStr(value));
}

void writeFloatToXMLNode(const KVNXMLNode &node, const QString &name, double value, double defaultValue)
{
    writeNodeText(node, name, sameValue(value, defaultValue, kFloatEpsilon), floatToStr(value));
}

// Unlike in createXMLDocument, both flags take effect: they are set on the new document before it
// is returned.
KVNXMLDocument createKVNXMLDocument(bool writeDeclaration, bool formatted)
{
    CKVNXMLDocument *document = new CKVNXMLDocument();
    // The new object is handed straight to the wrapper through its interface pointer and is not
    // touched directly again.
    KVNXMLDocument wrapper(static_cast<IKVNXMLDocument *>(document));
    wrapper.setWritesDeclaration(writeDeclaration);
    wrapper.setFormatted(formatted);
    return wrapper;
}

// The document is returned as setContent leaves it; this function adds no failure result of its
// own.
KVNXMLDocument loadKVNXMLDocument(QIODevice *device)
{
    KVNXMLDocument document;
    document.setContent(device);
    return document;
}

KVNXMLDocument loadKVNXMLDocument(const QString &fileName)
{
    QFile file(fileName);
    // Failing to open the file yields a default-constructed document, whereas saveKVNXMLDocument
    // raises an error.
    if (!file.open(QIODevice::ReadOnly))
        return KVNXMLDocument();
    KVNXMLDocument document = loadKVNXMLDocument(&file);
    file.close();
    return document;
}

void saveKVNXMLDocument(const KVNXMLDocument &document, const QString &fileName)
{
    QFile file(fileName);
    // Opening for writing empties an existing file at once, and the document is then written
    // straight into it, not through saveFileAtomically as in the Qt DOM version.
    if (!file.open(QIODevice::WriteOnly))
        kvnError(file.errorString() + QStringLiteral("\r\n") + fileName, int(file.error()));
    document.saveToDevice(&file);
    file.close();
}

// Fills the arguments into the text first and raises the result with code -1. The noreturn promise
// rests on kvnError not coming back, so callers need no return statement after it.
[[noreturn]] void raiseFormattedError(const QString &fmt, const QList<QVariant> &args)
{
    kvnError(format(fmt, args), -1);
}
