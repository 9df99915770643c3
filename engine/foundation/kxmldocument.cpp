/*
 * Builds a reference-counted XML tree: the document holds a root and a leading node, a node holds
 * an attribute list and a child list, and each list holds its entries. Ownership runs downwards
 * through the counts, while the parent and document links are plain pointers that the list and
 * document destructors clear. Texts and attribute values are kept in escaped form: setText() and
 * setValue() escape on the way in, text() and value() decode on the way out, and the raw accessors
 * skip both. Interface methods that return a node, attribute or list add a reference for the
 * caller to release, while find() and findOrAdd() lend a plain pointer. Loading and saving are
 * handed to loadXMLDocument() and writeXMLDocument().
 */
#include "kxmldocument.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktextfuncs.h"
#include "kvnexception.h"
#include "kxmlcheck.h"
#include "kxmldocwriter.h"
#include "kxmlparser.h"
#include "text/kgbkcodec.h"
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <vector>

namespace {

// Size in UTF-8 bytes above which a node keeps its text in a device instead of a string. Both
// users compare with "greater than", so 4000 bytes still make a string and 4001 go to a device.
constexpr qint64 kDeviceThreshold = 4000;

// Shared ending of setXML() and loadFromString(). Being noreturn, it lets a caller end without a
// return statement after the call.
[[noreturn]] void throwWithdrawn()
{
    throw KVNException(getKVNi18nStr(KVNXMLMsg::StringLoadWithdrawn), -1);
}

// The four white-space characters of XML itself. This is narrower than trimControl(), which strips
// every code up to 32, and than QChar::isSpace(), which setRawText() uses and which also accepts
// Unicode spaces.
inline bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// A range test, so it depends on the numeric order of the enumerators between kxnkText and
// kxnkComment. Check it when a kind is added or renumbered.
inline bool isKindName(int kind) { return kind >= kxnkText && kind <= kxnkComment; }

QString kindName(int kind)
{
    switch (kind) {
    case kxnkText: return QStringLiteral("#text");
    case kxnkCData: return QStringLiteral("#cdata-section");
    case kxnkComment: return QStringLiteral("#comment");
    default: return QStringLiteral("#element");
    }
}

// Folds a name into 32 bits, two bits of shift per character, with ASCII capitals lowered first.
// For "ab": 97, then 97 * 4 = 388, and 388 | 98 = 486; "AB" gives 486 as well. Names that differ
// only in ASCII case therefore share a hash, though the lookups by name in the attribute list
// compare exactly.
int computeNameHash(const QString &name)
{
    quint32 hash = 0;
    for (QChar ch : name) {
        ushort code = ch.unicode();
        if (code >= 'A' && code <= 'Z')
            code = ushort(code + ('a' - 'A'));
        // The low byte is taken as signed, so code 233 enters as -23, and codes above 255 enter as
        // 0. Changing either detail changes the hashes that nameHash() reports.
        const qint32 extended = code <= 255 ? qint32(qint8(quint8(code))) : 0;
        // The shift works on the signed value, so the two top bits come down as a number from -2
        // to 1 and are mixed back in before they are shifted out.
        const quint32 high = quint32(qint32(hash) >> 30);
        hash = (hash << 2) | (high ^ quint32(extended));
    }
    return qint32(hash);
}

// Index of the first "=" at or after from that is outside quotes (both quote counts even).
int findEqualsOutsideQuotes(const QString &text, int from)
{
    int doubles = 0;
    int singles = 0;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            ++doubles;
        else if (c == QLatin1Char('\''))
            ++singles;
        else if (c == QLatin1Char('=') && (doubles % 2) == 0 && (singles % 2) == 0)
            return i;
    }
    return -1;
}

// Strips all codes up to 32 at both ends, control characters included, and leaves Unicode spaces
// such as the no-break space in place. A text made up of such codes alone gives an empty string.
QString trimControl(const QString &text)
{
    int b = 0;
    int e = text.size();
    while (b < e && text.at(b).unicode() <= 32)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

// Climbs the parent pointers from node, so the cost is the depth of the node and not the size of
// the tree. A null node gives false.
bool isAncestorOrSelf(const CKVNXMLNode *candidate, const CKVNXMLNode *node)
{
    for (const CKVNXMLNode *n = node; n; n = n->d()->parent)
        if (n == candidate)
            return true;
    return false;
}

// Adds the reference that is handed to the caller, who has to release it. Null passes through, so
// a failed lookup can be returned without a test of its own.
template <class T> T *withRef(T *p)
{
    if (p)
        p->AddRef();
    return p;
}

QString readAllUtf8(QIODevice *device)
{
    // The device may have been left at its end by an earlier read or write, so it is rewound
    // first. It is at its end again afterwards.
    device->seek(0);
    return fromUtf8Text(device->readAll());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Free helpers

int indexOfText(const QString &pattern, const QString &text, int from)
{
    // An empty pattern counts as not found, whereas QString::indexOf() would report a match at the
    // start position. A negative start is taken as 0.
    if (pattern.isEmpty())
        return -1;
    return text.indexOf(pattern, from < 0 ? 0 : from);
}

// Returns a byte offset, not a character index, or -1. Each pattern character has to equal one
// byte, so codes 128 to 255 match single bytes and not their UTF-8 sequences. The position of the
// device is changed by the search.
qint64 indexOfTextInDevice(const QString &pattern, QIODevice *device, qint64 from)
{
    if (!device || pattern.isEmpty())
        return -1;
    QByteArray needle;
    needle.reserve(pattern.size());
    for (QChar c : pattern) {
        if (c.unicode() > 255)
            return -1; // a byte never equals a code above 255
        needle.append(char(c.unicode()));
    }
    if (from < 0)
        from = 0;
    const qint64 size = device->size();
    constexpr qint64 chunk = 64 * 1024;
    qint64 at = from;
    while (at + needle.size() <= size) {
        if (!device->seek(at))
            return -1;
        // Reads needle length - 1 bytes beyond the chunk so that a match across a chunk border is
        // seen. With a 3-byte needle the first read takes 65538 bytes and the next one starts at
        // 65536, the first offset where a match has not been tried yet.
        const QByteArray piece = device->read(qMin(chunk + needle.size() - 1, size - at));
        // A short read ends the search. Past this test the piece is at least as long as the
        // needle, so the step below moves on by one byte or more and the loop must end.
        if (piece.size() < needle.size())
            return -1;
        const int found = piece.indexOf(needle);
        if (found >= 0)
            return at + found;
        at += piece.size() - needle.size() + 1;
    }
    return -1;
}

// Decodes the five predefined entities and numeric references in one pass from left to right.
// Output is not scanned again, so "&amp;lt;" becomes "&lt;" and not a bracket. Whatever is not
// recognised stays as it was written.
QString xmlDecodeText(const QString &text)
{
    int amp = text.indexOf(QLatin1Char('&'));
    // Text without an ampersand is returned as it is, which with Qt's implicit sharing costs no
    // copy.
    if (amp < 0)
        return text;
    QString out;
    out.reserve(text.size());
    int done = 0;
    const int n = text.size();
    while (amp >= 0) {
        out.append(text.midRef(done, amp - done));
        const int semi = text.indexOf(QLatin1Char(';'), amp + 1);
        int next = amp + 1;
        bool decoded = false;
        // The limit allows names of up to 11 characters between the ampersand and the semicolon. A
        // lone ampersand followed much later by a semicolon is thus rejected without comparing
        // names.
        if (semi > amp && semi - amp <= 12) {
            const QStringRef name = text.midRef(amp + 1, semi - amp - 1);
            if (name == QLatin1String("lt")) {
                out.append(QLatin1Char('<'));
                decoded = true;
            } else if (name == QLatin1String("gt")) {
                out.append(QLatin1Char('>'));
                decoded = true;
            } else if (name == QLatin1String("amp")) {
                out.append(QLatin1Char('&'));
                decoded = true;
            } else if (name == QLatin1String("apos")) {
                out.append(QLatin1Char('\''));
                decoded = true;
            } else if (name == QLatin1String("quot")) {
                out.append(QLatin1Char('"'));
                decoded = true;
            } else if (name.size() >= 2 && name.at(0) == QLatin1Char('#')) {
                bool ok = false;
                uint code;
                if (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'))
                    code = name.mid(2).toUInt(&ok, 16);
                else
                    code = name.mid(1).toUInt(&ok, 10);
                // Requires at least one digit after "#" or "#x" and a code that is a real
                // character: 0, surrogates and values above 0x10FFFF are refused and the reference
                // stays in the text.
                if (ok && name.size() > (name.at(1).isDigit() ? 1 : 2) && code > 0 && code <= 0x10FFFF &&
                    !(code >= 0xD800 && code <= 0xDFFF)) {
                    // QString holds UTF-16, so codes above 0xFFFF need two units: 0x1F600 is
                    // appended as D83D and DE00.
                    if (QChar::requiresSurrogates(code)) {
                        out.append(QChar(QChar::highSurrogate(code)));
                        out.append(QChar(QChar::lowSurrogate(code)));
                    } else {
                        out.append(QChar(ushort(code)));
                    }
                    decoded = true;
                }
            }
        }
        if (decoded) {
            next = semi + 1;
        } else {
            // Just the ampersand is copied and scanning resumes right behind it, not behind the
            // semicolon. In "a & b &lt;" the first ampersand is paired with the only semicolon and
            // fails, yet the second one is still found and decoded.
            out.append(QLatin1Char('&'));
        }
        done = next;
        amp = next < n ? text.indexOf(QLatin1Char('&'), next) : -1;
    }
    out.append(text.midRef(done));
    return out;
}

// Escapes as for text with line breaks included, then turns what control characters are left into
// hexadecimal references, a tab into "&#x9;". An XML parser replaces a literal tab or line break
// in an attribute value by a space, so the plain character would not survive reading back.
QString xmlEscapeAttributeValue(const QString &text)
{
    QString escaped = xmlEscape(text, true);
    bool hasControl = false;
    for (QChar c : escaped)
        if (c.unicode() < 32) {
            hasControl = true;
            break;
        }
    // Most values have nothing below 32, and for them the second string is not built.
    if (!hasControl)
        return escaped;
    QString out;
    out.reserve(escaped.size() + 8);
    for (QChar c : escaped) {
        if (c.unicode() < 32)
            out.append(QLatin1String("&#x") + QString::number(c.unicode(), 16).toUpper() + QLatin1Char(';'));
        else
            out.append(c);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// CKVNXMLNodeAttribute

CKVNXMLNodeAttribute::CKVNXMLNodeAttribute(const QString &name, int options)
    : m_owner(this), m_name(name), m_nameHash(computeNameHash(name)), m_options(options)
{
}

CKVNXMLNodeAttribute::~CKVNXMLNodeAttribute() = default;

bool CKVNXMLNodeAttribute::asBoolean() { return strToBool(m_value); }
double CKVNXMLNodeAttribute::asFloat() { return strToFloat(m_value); }
int CKVNXMLNodeAttribute::asInteger() { return strToInt(m_value); }
// The stored value is in escaped form and is decoded at each call. rawValue() gives the stored
// form, and the number and boolean getters convert that form directly.
QString CKVNXMLNodeAttribute::value() { return xmlDecodeText(m_value); }
// Base64 uses ASCII characters alone, and these have the same bytes in GBK, so the encoding step
// does not alter valid data. The counterpart is setBlob().
QVariant CKVNXMLNodeAttribute::asBlob() { return QVariant(base64Decode(kgbk::encode(m_value))); }
int CKVNXMLNodeAttribute::nameHash() { return m_nameHash; }
QString CKVNXMLNodeAttribute::name() { return m_name; }
QString CKVNXMLNodeAttribute::rawValue() { return m_value; }

QString CKVNXMLNodeAttribute::text()
{
    // The value goes between double quotes: one taken from a single-quoted value must not end it.
    if (m_value.contains(QLatin1Char('"'))) {
        QString v = m_value;
        v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
        return QStringLiteral("%1=\"%2\"").arg(m_name, v);
    }
    // The arg() call with two strings replaces both markers in one pass, so a "%2" that is part of
    // the name is left alone. Two chained calls would substitute inside the inserted text.
    return QStringLiteral("%1=\"%2\"").arg(m_name, m_value);
}

void CKVNXMLNodeAttribute::setBoolean(bool value) { m_value = boolToStr(value); }
void CKVNXMLNodeAttribute::setFloat(double value) { m_value = floatToStr(value); }
void CKVNXMLNodeAttribute::setInteger(int value) { m_value = intToStr(value); }
// The one setter here that escapes. The number, boolean and blob setters store their text
// directly, and setRawValue() expects text that is escaped already.
void CKVNXMLNodeAttribute::setValue(const QString &text) { m_value = xmlEscapeAttributeValue(text); }

void CKVNXMLNodeAttribute::setBlob(const QVariant &value)
{
    m_value = QString::fromLatin1(base64Encode(value.toByteArray()));
}

// The hash is derived from the name and has to be renewed wherever m_name changes, as setText()
// does too.
void CKVNXMLNodeAttribute::setName(const QString &name)
{
    m_name = name.trimmed();
    m_nameHash = computeNameHash(m_name);
}

void CKVNXMLNodeAttribute::setRawValue(const QString &text) { m_value = text; }

// Takes one attribute as name, equals sign and value. Blanks are trimmed outside the double quotes
// and again inside them, so a=" b " gives the name a and the value b. The value is stored without
// escaping, as in setRawValue().
void CKVNXMLNodeAttribute::setText(const QString &text)
{
    const int eq = findEqualsOutsideQuotes(text, 0);
    // Without an equals sign the entire text becomes the name, untrimmed, and the value is
    // emptied.
    if (eq < 0) {
        m_name = text;
        m_value.clear();
    } else {
        m_name = text.left(eq).trimmed();
        QString v = text.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        m_value = v.trimmed();
    }
    m_nameHash = computeNameHash(m_name);
}

qint64 CKVNXMLNodeAttribute::asInt64() { return strToInt64(m_value, 10); }
void CKVNXMLNodeAttribute::setInt64(qint64 value) { m_value = int64ToStr(value); }
QString CKVNXMLNodeAttribute::nodeValue() { return value(); }
IKVNXMLNodeAttribute *CKVNXMLNodeAttribute::toAttribute() { return withRef<IKVNXMLNodeAttribute>(this); }
QString CKVNXMLNodeAttribute::nodeName() { return m_name; }
QString CKVNXMLNodeAttribute::data() { return value(); }
void CKVNXMLNodeAttribute::setData(const QString &text) { setValue(text); }
KInterfaceObject *CKVNXMLNodeAttribute::object() { return withRef<KInterfaceObject>(this); }

// ---------------------------------------------------------------------------------------------
// CKVNXMLNodeAttributes

CKVNXMLNodeAttributes::CKVNXMLNodeAttributes(int options) : m_owner(this), m_options(options), m_items(true) {}
CKVNXMLNodeAttributes::~CKVNXMLNodeAttributes() = default;

// Exact, case-sensitive comparison in list order. The result is lent without an added reference
// and must be wrapped in withRef() before it leaves through an interface.
CKVNXMLNodeAttribute *CKVNXMLNodeAttributes::find(const QString &name) const
{
    for (CKVNXMLNodeAttribute *a : m_items)
        if (a->nameRef() == name)
            return a;
    return nullptr;
}

// Returns the existing entry or appends one with an empty value, so the result is not null. Names
// stay unique in the list as long as entries are added through here or setText().
CKVNXMLNodeAttribute *CKVNXMLNodeAttributes::findOrAdd(const QString &name)
{
    if (CKVNXMLNodeAttribute *a = find(name))
        return a;
    auto *a = new CKVNXMLNodeAttribute(name, m_options);
    m_items.append(a);
    return a;
}

// Reading has a side effect: a missing name is added with an empty value and would then be written
// out. Use hasAttribute() or the node's attributeNode() to test for a name without creating it.
// attributeOf() and namedItem() behave like this method.
IKVNXMLNodeAttribute *CKVNXMLNodeAttributes::attribute(const QString &name)
{
    return withRef<IKVNXMLNodeAttribute>(findOrAdd(name));
}

int CKVNXMLNodeAttributes::indexOf(const QString &name)
{
    for (int i = 0; i < m_items.count(); ++i)
        if (m_items[i]->nameRef() == name)
            return i;
    return -1;
}

void CKVNXMLNodeAttributes::clear() { m_items.clear(); }

void CKVNXMLNodeAttributes::removeAt(int index)
{
    // Indices out of range are ignored, and the node's removeAttribute() relies on this when it
    // passes the -1 of an unknown name.
    if (index >= 0 && index < m_items.count())
        m_items.Delete(index);
}

int CKVNXMLNodeAttributes::count() { return m_items.count(); }

IKVNXMLNodeAttribute *CKVNXMLNodeAttributes::item(int index)
{
    if (index < 0 || index >= m_items.count())
        return nullptr;
    return withRef<IKVNXMLNodeAttribute>(m_items[index]);
}

IKVNXMLNodeAttribute *CKVNXMLNodeAttributes::attributeOf(const QString &name) { return attribute(name); }

// Replaces the whole list by the attributes in source. Reading stops at the first part without an
// equals sign, an opening quote or a matching closing quote, and the attributes read before that
// point are kept. With id="1" name='x y' id="2" the result is id with 2, then name with x y.
void CKVNXMLNodeAttributes::setText(const QString &source)
{
    int end = source.size();
    while (end > 0 && isBlank(source.at(end - 1)))
        --end;
    const QString text = source.left(end);
    m_items.clear();

    // Input with very many attributes must not make the duplicate check quadratic.
    QHash<QString, CKVNXMLNodeAttribute *> byName;
    int index = 0;
    while (index < text.size()) {
        // The search starts behind the last closing quote, so the quote counts begin at zero for
        // each attribute. An apostrophe inside an earlier double-quoted value does not disturb the
        // later ones.
        const int eq = findEqualsOutsideQuotes(text, index);
        if (eq <= 0)
            break;
        const QString name = trimControl(text.mid(index, eq - index));
        int open = -1;
        for (int i = eq + 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                open = i;
                break;
            }
        }
        if (open < 0)
            break;
        // The value ends at the same kind of quote that opened it, so a single-quoted value may
        // contain double quotes. The attribute's text() later writes those as "&quot;".
        const int close = text.indexOf(text.at(open), open + 1);
        if (close < 0)
            break;
        // A value without a name is dropped, but the index still moves past it, so the attributes
        // behind it are read.
        if (!name.isEmpty()) {
            // A repeated name overwrites the value of the first entry and keeps its position: the
            // last value wins.
            CKVNXMLNodeAttribute *a = byName.value(name);
            if (!a) {
                a = new CKVNXMLNodeAttribute(name, m_options);
                m_items.append(a);
                byName.insert(name, a);
            }
            // The source is markup, so its value is escaped already. setValue() would escape it a
            // second time.
            a->setRawValue(text.mid(open + 1, close - open - 1));
        }
        index = close + 1;
    }
}

// Joins the entries with single blanks and puts none in front. tagText() adds the blank between
// tag name and attributes itself.
QString CKVNXMLNodeAttributes::text()
{
    QString out;
    for (int i = 0; i < m_items.count(); ++i) {
        if (i > 0)
            out.append(QLatin1Char(' '));
        out.append(m_items[i]->text());
    }
    return out;
}

bool CKVNXMLNodeAttributes::hasAttribute(const QString &name) { return find(name) != nullptr; }
IKVNXMLNodeAttribute *CKVNXMLNodeAttributes::namedItem(const QString &name) { return attribute(name); }

// ---------------------------------------------------------------------------------------------
// CKVNXMLNodeList

CKVNXMLNodeList::CKVNXMLNodeList(CKVNXMLNode *ownerNode) : m_owner(this), m_items(true), m_ownerNode(ownerNode) {}

CKVNXMLNodeList::~CKVNXMLNodeList()
{
    // Children that outlive their parent must not point at it.
    if (m_ownerNode)
        for (CKVNXMLNode *n : m_items)
            if (n->d()->parent == m_ownerNode)
                n->d()->parent = nullptr;
}

// The hint is checked against the list before it is used, so a stale one after a removal, a move
// or an insertion in front costs a linear search and does not give a wrong index. That is why the
// methods that reorder the list need not update the hints of the other nodes.
int CKVNXMLNodeList::indexOfNode(const CKVNXMLNode *node) const
{
    if (!node)
        return -1;
    // A sibling walk asks for neighbouring indices: try the last known one first.
    const int hint = node->d()->indexHint;
    if (hint >= 0 && hint < m_items.count() && m_items[hint] == node)
        return hint;
    const int n = m_items.count();
    for (int i = 0; i < n; ++i)
        if (m_items[i] == node) {
            node->d()->indexHint = i;
            return i;
        }
    return -1;
}

void CKVNXMLNodeList::addNode(CKVNXMLNode *node) { insertNode(m_items.count(), node); }

// Does no checking: the index must lie within 0 to count and the node must have passed
// acceptable(). A list without an owner node leaves the parent link as it is, so search results
// can list nodes that remain in their tree.
void CKVNXMLNodeList::insertNode(int index, CKVNXMLNode *node)
{
    m_items.insert(index, node);
    node->d()->indexHint = index;
    if (m_ownerNode)
        node->d()->parent = m_ownerNode;
}

namespace {
// A node must not become a child below itself: the tree would hold itself alive and never end.
bool acceptable(CKVNXMLNode *ownerNode, CKVNXMLNode *node)
{
    // If B is a child of A, offering A to B climbs from B to A, finds the node and refuses it.
    // Offering a node to itself is refused in the same way. For a list without an owner node the
    // null test is all that applies.
    return node && !(ownerNode && isAncestorOrSelf(node, ownerNode));
}
} // namespace

// Returns the new index, or -1 for null, for a node of another implementation of the interface and
// for one that would close a cycle.
int CKVNXMLNodeList::add(IKVNXMLNode *node)
{
    CKVNXMLNode *n = CKVNXMLNode::fromInterface(node);
    if (!acceptable(m_ownerNode, n))
        return -1;
    addNode(n);
    return m_items.count() - 1;
}

void CKVNXMLNodeList::removeAt(int index)
{
    if (index < 0 || index >= m_items.count())
        return;
    CKVNXMLNode *n = m_items[index];
    // The parent link is cut before Delete(), because the list's reference may be the last one and
    // the node may not exist afterwards.
    if (m_ownerNode && n->d()->parent == m_ownerNode)
        n->d()->parent = nullptr;
    m_items.Delete(index);
}

// Returns the index the node had before removal, or -1 if no name matched. Only the first match is
// removed.
int CKVNXMLNodeList::removeByName(const QString &name)
{
    const int i = indexOfName(name);
    if (i >= 0)
        removeAt(i);
    return i;
}

// An unknown name gives index -1, which item() turns into null.
IKVNXMLNode *CKVNXMLNodeList::itemByName(const QString &name) { return item(indexOfName(name)); }

// Compares without regard to case and looks at nodes of every kind. An empty name means the first
// child, or -1 in an empty list.
int CKVNXMLNodeList::indexOfName(const QString &name)
{
    if (m_items.count() == 0)
        return -1;
    if (name.isEmpty())
        return 0;
    for (int i = 0; i < m_items.count(); ++i)
        if (m_items[i]->d()->name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CKVNXMLNodeList::indexOf(IKVNXMLNode *node) { return indexOfNode(CKVNXMLNode::fromInterface(node)); }

int CKVNXMLNodeList::remove(IKVNXMLNode *node)
{
    const int i = indexOf(node);
    if (i >= 0)
        removeAt(i);
    return i;
}

void CKVNXMLNodeList::clear()
{
    // Goes through removeAt() so that each child loses its parent link. Working from the end keeps
    // the remaining indices valid.
    for (int i = m_items.count() - 1; i >= 0; --i)
        removeAt(i);
}

void CKVNXMLNodeList::insert(int index, IKVNXMLNode *node)
{
    CKVNXMLNode *n = CKVNXMLNode::fromInterface(node);
    // An index equal to the count is allowed and appends. Other bad positions and unacceptable
    // nodes are ignored silently, as there is no return value to report them.
    if (index < 0 || index > m_items.count() || !acceptable(m_ownerNode, n))
        return;
    insertNode(index, n);
}

void CKVNXMLNodeList::move(int from, int to)
{
    const int n = m_items.count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    m_items.move(from, to);
}

void CKVNXMLNodeList::exchange(int i, int j)
{
    const int n = m_items.count();
    if (i < 0 || i >= n || j < 0 || j >= n || i == j)
        return;
    // Swaps the two stored pointers in place, so neither the reference counts nor the parent links
    // change.
    std::swap(m_items[i], m_items[j]);
}

int CKVNXMLNodeList::count() { return m_items.count(); }

IKVNXMLNode *CKVNXMLNodeList::item(int index)
{
    if (index < 0 || index >= m_items.count())
        return nullptr;
    return withRef<IKVNXMLNode>(m_items[index]);
}

IKVNXMLNode *CKVNXMLNodeList::namedItem(const QString &name) { return itemByName(name); }
IKVNXMLNode *CKVNXMLNodeList::at(int index) { return item(index); }
IKVNXMLNode *CKVNXMLNodeList::value(int index) { return item(index); }

// ---------------------------------------------------------------------------------------------
// CKVNXMLNode

CKVNXMLNodePrivate::CKVNXMLNodePrivate(CKVNXMLNode *owner_, unsigned char options_, int kind_,
                                       CKVNXMLDocument *document_)
    : owner(owner_), kind(kind_), valueDevice(nullptr), utf8Cache(nullptr), options(options_), parent(nullptr),
      attributes(nullptr), children(nullptr), document(document_), indexHint(-1)
{
}

// Both devices belong to the node. The parent and document pointers are not counted, hence nothing
// is released for them.
CKVNXMLNodePrivate::~CKVNXMLNodePrivate()
{
    delete valueDevice;
    delete utf8Cache;
}

// Sets the parent pointer but does not enter the node in the parent's child list; addChild() does
// both. The node holds one reference to each of its two lists from here until its destructor.
CKVNXMLNode::CKVNXMLNode(IKVNXMLNode *parent, unsigned char options, int kind, IKVNXMLDocument *document)
    : m_d(new CKVNXMLNodePrivate(this, options, kind, CKVNXMLDocument::fromInterface(document)))
{
    m_d->parent = fromInterface(parent);
    m_d->attributes = new CKVNXMLNodeAttributes(options);
    m_d->attributes->AddRef();
    m_d->children = new CKVNXMLNodeList(this);
    m_d->children->AddRef();
}

CKVNXMLNode::~CKVNXMLNode()
{
    m_d->attributes->Release();
    m_d->children->Release();
    delete m_d;
}

// Gives null for a null pointer and for nodes of a foreign implementation. Callers test that one
// result to cover both cases.
CKVNXMLNode *CKVNXMLNode::fromInterface(IKVNXMLNode *node) { return dynamic_cast<CKVNXMLNode *>(node); }

void CKVNXMLNode::dropValueDevice()
{
    delete m_d->valueDevice;
    m_d->valueDevice = nullptr;
}

// A text lives either in the string or in the device. While a device is set, readers take the text
// from there, so it has to go before a new string can count. Unlike setRawText(), a text of blanks
// is kept.
void CKVNXMLNode::setValueString(const QString &value)
{
    dropValueDevice();
    m_d->value = value;
}

QByteArray CKVNXMLNode::rawTextUtf8() const
{
    if (m_d->valueDevice) {
        m_d->valueDevice->seek(0);
        return m_d->valueDevice->readAll();
    }
    return m_d->value.toUtf8();
}

// Adds stored, already escaped UTF-8 text in pieces. Small texts stay in the string; once the
// total passes kDeviceThreshold the text moves to a stream, and later pieces are appended there.
void CKVNXMLNode::appendRawBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (QIODevice *dev = m_d->valueDevice) {
        dev->seek(dev->size());
        dev->write(bytes);
        return;
    }
    // Cheap bound first: a string of n units never takes more than 3n bytes in UTF-8.
    qint64 total = qint64(m_d->value.size()) * 3 + bytes.size();
    QByteArray current;
    // The exact size is computed only if the bound is exceeded. 1000 units plus 500 bytes give at
    // most 3500 and need no conversion; 1500 ASCII units plus 100 bytes give a bound of 4600 but a
    // true size of 1600, so the text stays a string.
    if (total > kDeviceThreshold) {
        current = m_d->value.toUtf8();
        total = current.size() + bytes.size();
    }
    if (total > kDeviceThreshold) {
        auto *stream = new KBlockMemoryStream(QIODevice::ReadWrite);
        stream->write(current);
        stream->write(bytes);
        m_d->valueDevice = stream;
        m_d->value.clear();
    } else {
        // Kept as given: a text of blanks is a text in the character-data mode.
        m_d->value += fromUtf8Text(bytes);
    }
}

// The child takes over the options and the document of this node. The pointer returned carries a
// reference of its own, besides the place in the child list.
IKVNXMLNode *CKVNXMLNode::addChild(const QString &name)
{
    auto *child = new CKVNXMLNode(this, m_d->options, kxnkElement, m_d->document);
    child->m_d->name = name;
    m_d->children->addNode(child);
    return withRef<IKVNXMLNode>(child);
}

// The copy belongs to the same document but has no parent, and it comes with one reference for the
// caller. Without deep, name, text and attributes are copied and the child list is left empty.
IKVNXMLNode *CKVNXMLNode::cloneNode(bool deep)
{
    auto *clone = new CKVNXMLNode(nullptr, m_d->options, m_d->kind, m_d->document);
    clone->AddRef();
    clone->m_d->name = m_d->name;
    clone->setRawText(m_d->value);
    if (m_d->valueDevice) {
        // The text needs a device of its own, since each node deletes its device in its
        // destructor.
        auto *copy = new KBlockMemoryStream(QIODevice::ReadWrite);
        m_d->valueDevice->seek(0);
        copy->write(m_d->valueDevice->readAll());
        // setValueDevice() measures from the current position. Left at the end after writing, the
        // stream would count as having no bytes left and the text would be lost.
        copy->seek(0);
        clone->setValueDevice(copy);
    }
    // Attributes are copied as name and stored value, which is what writing and re-reading them
    // would give.
    CKVNXMLNodeAttributes *to = clone->m_d->attributes;
    for (CKVNXMLNodeAttribute *a : m_d->attributes->items())
        to->findOrAdd(a->nameRef())->setRawValue(a->storedValue());
    if (deep) {
        CKVNXMLNodeList *children = m_d->children;
        for (int i = 0; i < children->size(); ++i) {
            IKVNXMLNode *c = children->node(i)->cloneNode(true);
            clone->m_d->children->addNode(static_cast<CKVNXMLNode *>(c));
            // cloneNode() returned a reference for its caller, which here is this loop. The child
            // list keeps the clone from now on.
            c->Release();
        }
    }
    return static_cast<IKVNXMLNode *>(clone);
}

bool CKVNXMLNode::hasAttribute(const QString &name) { return m_d->attributes->find(name) != nullptr; }

// Siblings are found through the parent's child list, so a node without a parent, such as the
// root, has none. Walking along siblings stays cheap because indexOfNode() tries the remembered
// index first.
IKVNXMLNode *CKVNXMLNode::nextSibling()
{
    CKVNXMLNode *p = m_d->parent;
    if (!p)
        return nullptr;
    const int i = p->m_d->children->indexOfNode(this);
    if (i < 0 || i + 1 >= p->m_d->children->size())
        return nullptr;
    return withRef<IKVNXMLNode>(p->m_d->children->node(i + 1));
}

IKVNXMLNode *CKVNXMLNode::previousSibling()
{
    CKVNXMLNode *p = m_d->parent;
    if (!p)
        return nullptr;
    const int i = p->m_d->children->indexOfNode(this);
    // Covers both the first child, at index 0, and a node that is not in the list, at -1.
    if (i <= 0)
        return nullptr;
    return withRef<IKVNXMLNode>(p->m_d->children->node(i - 1));
}

// Only the word "true", in either case, counts as true; "1" or a text with blanks around it gives
// false.
bool CKVNXMLNode::asBoolean() { return rawText().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }
double CKVNXMLNode::asFloat() { return strToFloat(rawText()); }
int CKVNXMLNode::asInteger() { return strToInt(rawText()); }
QString CKVNXMLNode::text() { return xmlDecodeText(rawText()); }
QVariant CKVNXMLNode::asVariant() { return QVariant(); }
IKVNXMLNodeAttributes *CKVNXMLNode::attributes() { return withRef<IKVNXMLNodeAttributes>(m_d->attributes); }
IKVNXMLNodeList *CKVNXMLNode::childNodes() { return withRef<IKVNXMLNodeList>(m_d->children); }
bool CKVNXMLNode::hasChildNodes() { return m_d->children->size() > 0; }

// Counts the ancestors, so a node without a parent has depth 0 and its direct children have depth
// 1.
int CKVNXMLNode::depth()
{
    int n = 0;
    for (CKVNXMLNode *p = m_d->parent; p; p = p->m_d->parent)
        ++n;
    return n;
}

QString CKVNXMLNode::nodeName() { return m_d->name; }
int CKVNXMLNode::nodeType() { return m_d->kind; }
IKVNXMLNode *CKVNXMLNode::parentNode() { return withRef<IKVNXMLNode>(m_d->parent); }

QString CKVNXMLNode::rawText()
{
    if (m_d->valueDevice)
        return readAllUtf8(m_d->valueDevice);
    return m_d->value;
}

// Gives the start tag alone for elements, without children or end tag. For texts, CDATA sections
// and comments it gives the complete markup with the stored text, not decoded.
QString CKVNXMLNode::tagText()
{
    switch (m_d->kind) {
    case kxnkText: return rawText();
    case kxnkCData: return QStringLiteral("<![CDATA[") + rawText() + QStringLiteral("]]>");
    case kxnkComment: return QStringLiteral("<!--") + rawText() + QStringLiteral("-->");
    default:
        if (m_d->attributes->count() == 0)
            return QLatin1Char('<') + m_d->name + QLatin1Char('>');
        return QLatin1Char('<') + m_d->name + QLatin1Char(' ') + m_d->attributes->text() + QLatin1Char('>');
    }
}

void CKVNXMLNode::setBoolean(bool value) { setValueString(value ? QStringLiteral("true") : QStringLiteral("false")); }
void CKVNXMLNode::setFloat(double value) { setValueString(floatToStr(value)); }
void CKVNXMLNode::setInteger(int value) { setValueString(QString::number(value)); }
void CKVNXMLNode::setText(const QString &text)
{
    // The option decides whether line breaks are escaped too. text() undoes the escaping when it
    // reads.
    setValueString(xmlEscape(text, (m_d->options & kxoEscapeLineBreaks) != 0));
}
void CKVNXMLNode::setValue(const QVariant &value) { setValueString(variantToText(value)); }
void CKVNXMLNode::setNodeName(const QString &name) { m_d->name = name; }

void CKVNXMLNode::setNodeType(int kind)
{
    if (kind == m_d->kind)
        return;
    m_d->kind = kind;
    // Kinds in the isKindName() range carry a fixed name that replaces the former one. For other
    // kinds the present name stays until setNodeName() sets another.
    if (isKindName(kind))
        m_d->name = kindName(kind);
}

// Changes the upward link alone and leaves the child lists of the old and the new parent as they
// are. appendChild() and the insert methods keep both sides in step.
void CKVNXMLNode::setParentNode(IKVNXMLNode *node) { m_d->parent = fromInterface(node); }

// Expects text that is escaped already. Text made up of white space alone, such as the line breaks
// and indents between elements, is stored as empty; appendRawBytes() and setText() keep it.
void CKVNXMLNode::setRawText(const QString &text)
{
    dropValueDevice();
    bool blank = true;
    for (QChar c : text)
        if (!c.isSpace()) {
            blank = false;
            break;
        }
    if (blank)
        m_d->value.clear();
    else
        m_d->value = text;
}

// Takes a start tag with or without its brackets and fills name and attributes from it. Once the
// brackets are gone, item id="1" / loses its slash too, and item becomes the name while the rest
// goes to the attribute list. The closing bracket has to be cut before the slash, since the slash
// stands in front of it.
void CKVNXMLNode::setTagText(const QString &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    if (begin < end && text.at(begin) == QLatin1Char('<')) {
        ++begin;
        while (begin < end && isBlank(text.at(begin)))
            ++begin;
    }
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    if (end > begin && text.at(end - 1) == QLatin1Char('>'))
        --end;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    if (end > begin && text.at(end - 1) == QLatin1Char('/')) {
        --end;
        while (end > begin && isBlank(text.at(end - 1)))
            --end;
    }
    // The name ends at the first blank of any kind, so a tab or line break after it counts.
    int nameEnd = -1;
    for (int i = begin; i < end; ++i)
        if (isBlank(text.at(i))) {
            nameEnd = i;
            break;
        }
    if (nameEnd < 0) {
        m_d->name = text.mid(begin, end - begin);
        // A tag with a name alone has no attributes, so those of the earlier tag are removed.
        m_d->attributes->clear();
        return;
    }
    m_d->name = text.mid(begin, nameEnd - begin);
    // The blank in front of the attributes is passed along; the list trims each name it reads.
    m_d->attributes->setText(text.mid(nameEnd, end - nameEnd));
}

// Ends in the withdrawn exception on every call. By then the children and attributes are gone and
// the device, if given, has been read to its end.
void CKVNXMLNode::setXML(QIODevice *device)
{
    m_d->children->clear();
    m_d->attributes->clear();
    if (device)
        device->readAll();
    throwWithdrawn();
}

void CKVNXMLNode::saveToDevice(QIODevice *device)
{
    if (!device)
        return;
    KXMLDocWriter writer(device, false, KXMLDocWriter::Local8Bit, QByteArray(), true);
    writer.writeNode(this);
}

qint64 CKVNXMLNode::asInt64() { return strToInt64(rawText(), 10); }
void CKVNXMLNode::setInt64(qint64 value) { setValueString(QString::number(value)); }

// Returns the new child with a reference, or null if oldChild is not a child of this node or the
// new one is not acceptable.
IKVNXMLNode *CKVNXMLNode::replaceChild(IKVNXMLNode *newChild, IKVNXMLNode *oldChild)
{
    CKVNXMLNodeList *list = m_d->children;
    CKVNXMLNode *oldNode = fromInterface(oldChild);
    CKVNXMLNode *newNode = fromInterface(newChild);
    if (list->indexOfNode(oldNode) < 0 || !acceptable(this, newNode))
        return nullptr;
    // Replacing a node by itself must stop here, since the steps below would take it out before
    // looking up its position.
    if (newNode == oldNode)
        return withRef<IKVNXMLNode>(newNode);
    // If the node is moved from another place in this list, removeAt() may drop its last
    // reference. This one keeps it alive and then goes to the caller.
    newNode->AddRef();
    const int from = list->indexOfNode(newNode);
    if (from >= 0)
        list->removeAt(from);
    // Looked up after the removal, which may have shifted the old node. With A, B, C and C
    // replaced by A: A goes out, C is at 1, A is inserted at 1, and C is removed at 2, leaving B,
    // A.
    const int at = list->indexOfNode(oldNode);
    list->insertNode(at, newNode);
    list->removeAt(at + 1);
    return static_cast<IKVNXMLNode *>(newNode); // keeps the reference taken above
}

IKVNXMLNode *CKVNXMLNode::insertAfter(IKVNXMLNode *newChild, IKVNXMLNode *refChild)
{
    CKVNXMLNode *newNode = fromInterface(newChild);
    if (!acceptable(this, newNode))
        return nullptr;
    CKVNXMLNodeList *list = m_d->children;
    newNode->AddRef();
    const int from = list->indexOfNode(newNode);
    if (from >= 0)
        list->removeAt(from);
    // Has to follow the removal, which may shift the reference node. Putting A behind B in A, B, C
    // leaves B, C first, finds B at 0 and inserts at 1: B, A, C. An unknown or null reference node
    // puts the new one in front.
    const int ref = list->indexOfNode(fromInterface(refChild));
    list->insertNode(ref >= 0 ? ref + 1 : 0, newNode);
    return static_cast<IKVNXMLNode *>(newNode);
}

// Compares without regard to case and accepts nodes of every kind. An empty name gives the first
// child, whatever its kind. nextSiblingElement() differs in both points: it compares exactly and
// skips nodes that are not elements.
IKVNXMLNode *CKVNXMLNode::firstChildElement(const QString &name)
{
    CKVNXMLNodeList *list = m_d->children;
    if (list->size() == 0)
        return nullptr;
    if (name.isEmpty())
        return withRef<IKVNXMLNode>(list->node(0));
    for (int i = 0; i < list->size(); ++i)
        if (list->node(i)->m_d->name.compare(name, Qt::CaseInsensitive) == 0)
            return withRef<IKVNXMLNode>(list->node(i));
    return nullptr;
}

IKVNXMLNode *CKVNXMLNode::insertBefore(IKVNXMLNode *newChild, IKVNXMLNode *refChild)
{
    CKVNXMLNode *newNode = fromInterface(newChild);
    if (!acceptable(this, newNode))
        return nullptr;
    CKVNXMLNodeList *list = m_d->children;
    int target = list->indexOfNode(fromInterface(refChild));
    // An unknown or null reference node means the front of the list.
    if (target < 0)
        target = 0;
    const int from = list->indexOfNode(newNode);
    if (from >= 0)
        list->move(from, target);
    else
        list->insertNode(target, newNode);
    return withRef<IKVNXMLNode>(newNode);
}

// Gives null for a missing name and adds nothing, unlike attribute() of the list.
IKVNXMLNodeAttribute *CKVNXMLNode::attributeNode(const QString &name)
{
    return withRef<IKVNXMLNodeAttribute>(m_d->attributes->find(name));
}

QString CKVNXMLNode::tagName() { return m_d->name; }

IKVNXMLNode *CKVNXMLNode::nextSiblingElement(const QString &name)
{
    CKVNXMLNode *p = m_d->parent;
    if (!p)
        return nullptr;
    CKVNXMLNodeList *list = p->m_d->children;
    const int i = list->indexOfNode(this);
    if (i < 0)
        return nullptr;
    for (int j = i + 1; j < list->size(); ++j) {
        CKVNXMLNode *n = list->node(j);
        if (n->m_d->kind == kxnkElement && (name.isEmpty() || n->m_d->name == name))
            return withRef<IKVNXMLNode>(n);
    }
    return nullptr;
}

IKVNXMLNode *CKVNXMLNode::appendChild(IKVNXMLNode *node)
{
    CKVNXMLNode *n = fromInterface(node);
    if (!acceptable(this, n))
        return nullptr;
    m_d->children->addNode(n);
    return withRef<IKVNXMLNode>(n);
}

// Returns the node that was passed, with a new reference, even if it was not among the children.
// Null gives null.
IKVNXMLNode *CKVNXMLNode::removeChild(IKVNXMLNode *node)
{
    // The caller's reference keeps the node alive while the list lets go of it.
    if (node)
        node->AddRef();
    m_d->children->remove(node);
    return node;
}

void CKVNXMLNode::setTagName(const QString &name) { m_d->name = name; }
QString CKVNXMLNode::localName() { return m_d->name; }

namespace {
void collectByTagName(CKVNXMLNode *node, const QString &name, CKVNXMLNodeList *result)
{
    CKVNXMLNodeList *list = node->d()->children;
    for (int i = 0; i < list->size(); ++i) {
        CKVNXMLNode *c = list->node(i);
        if (c->d()->name != name)
            continue;
        result->addNode(c);
        if (c->d()->children->size() > 0)
            collectByTagName(c, name, result);
    }
}
} // namespace

IKVNXMLNodeList *CKVNXMLNode::elementsByTagName(const QString &name)
{
    // The list has no owner node, so collecting nodes leaves their parents unchanged, and so does
    // destroying the list.
    auto *result = new CKVNXMLNodeList(nullptr);
    result->AddRef();
    collectByTagName(this, name, result);
    return static_cast<IKVNXMLNodeList *>(result);
}

IKVNXMLNode *CKVNXMLNode::toNode() { return withRef<IKVNXMLNode>(this); }
QString CKVNXMLNode::nodeValue() { return text(); }

void CKVNXMLNode::setAttribute(const QString &name, int value)
{
    // Digits and a minus sign need no escaping, so the number can be stored directly.
    m_d->attributes->findOrAdd(name)->setRawValue(QString::number(value));
}

void CKVNXMLNode::setAttribute(const QString &name, const QString &value)
{
    m_d->attributes->findOrAdd(name)->setValue(value);
}

// The default stands for a missing attribute only. One that exists with an empty value gives the
// empty value, and asking does not create an entry.
QString CKVNXMLNode::attribute(const QString &name, const QString &defaultValue)
{
    CKVNXMLNodeAttribute *a = m_d->attributes->find(name);
    return a ? a->value() : defaultValue;
}

void CKVNXMLNode::reserved() {}
QString CKVNXMLNode::data() { return text(); }

// Null once the document is gone, because its destructor clears this link in the nodes of its
// tree.
IKVNXMLDocument *CKVNXMLNode::ownerDocument() { return withRef<IKVNXMLDocument>(m_d->document); }
IKVNXMLNode *CKVNXMLNode::toElement() { return m_d->kind == kxnkElement ? withRef<IKVNXMLNode>(this) : nullptr; }
bool CKVNXMLNode::isElement() { return m_d->kind == kxnkElement; }
bool CKVNXMLNode::isReserved() { return false; }
IKVNXMLNode *CKVNXMLNode::parent() { return parentNode(); }
void CKVNXMLNode::setData(const QString &text) { setText(text); }

IKVNXMLNode *CKVNXMLNode::firstChild()
{
    CKVNXMLNodeList *list = m_d->children;
    return list->size() ? withRef<IKVNXMLNode>(list->node(0)) : nullptr;
}

IKVNXMLNode *CKVNXMLNode::lastChild()
{
    CKVNXMLNodeList *list = m_d->children;
    return list->size() ? withRef<IKVNXMLNode>(list->node(list->size() - 1)) : nullptr;
}

void CKVNXMLNode::removeAttribute(const QString &name) { m_d->attributes->removeAt(m_d->attributes->indexOf(name)); }

// Copies name and stored value into this node's own entry, and returns that entry. The attribute
// passed in is not linked, so later changes to it do not reach the node.
IKVNXMLNodeAttribute *CKVNXMLNode::setAttributeNode(IKVNXMLNodeAttribute *attribute)
{
    auto *source = dynamic_cast<CKVNXMLNodeAttribute *>(attribute);
    if (!source)
        return nullptr;
    // Copied before the list may create an entry, in case the source is that very entry.
    const QString name = source->nameRef();
    const QString value = source->storedValue();
    CKVNXMLNodeAttribute *target = m_d->attributes->findOrAdd(name);
    target->setRawValue(value);
    return withRef<IKVNXMLNodeAttribute>(target);
}

// Exact comparison over nodes of every kind, in contrast to firstChildElement(), which ignores
// case.
IKVNXMLNode *CKVNXMLNode::childByName(const QString &name)
{
    CKVNXMLNodeList *list = m_d->children;
    for (int i = 0; i < list->size(); ++i)
        if (list->node(i)->m_d->name == name)
            return withRef<IKVNXMLNode>(list->node(i));
    return nullptr;
}

// Takes ownership of the device: it is either kept as the text or read and deleted here, so the
// caller must not delete it and must not use it after the call. With 4001 bytes left from the
// current position it is kept, with 4000 it becomes a string. Null empties the text.
void CKVNXMLNode::setValueDevice(QIODevice *device)
{
    if (!device) {
        setRawText(QString());
        return;
    }
    // Setting the device already in use would otherwise delete it and then store the dead pointer.
    if (device == m_d->valueDevice)
        return;
    // The caller may hand back the stream it got from valueDevice(). It now serves as the text or
    // is deleted below, so the cache must let go of it or it would be deleted twice.
    if (device == m_d->utf8Cache)
        m_d->utf8Cache = nullptr;
    const qint64 remaining = device->size() - device->pos();
    if (remaining > kDeviceThreshold) {
        dropValueDevice();
        m_d->valueDevice = device;
        return;
    }
    const QString text = fromUtf8Text(device->readAll());
    delete device;
    // Also drops an earlier device, and stores a text of white space alone as empty.
    setRawText(text);
}

// The device stays the property of the node and comes rewound. For a long text it is the text
// itself, so writing to it changes the node. For a short one it is a copy that is filled anew at
// each call, and changes to it do not reach the node.
QIODevice *CKVNXMLNode::valueDevice()
{
    if (m_d->valueDevice) {
        m_d->valueDevice->seek(0);
        return m_d->valueDevice;
    }
    if (!m_d->utf8Cache)
        m_d->utf8Cache = new KBlockMemoryStream(QIODevice::ReadWrite);
    auto *cache = static_cast<KBlockMemoryStream *>(m_d->utf8Cache);
    cache->reset();
    cache->write(m_d->value.toUtf8());
    cache->seek(0);
    return cache;
}

QString CKVNXMLNode::jsonText() { return QString(""); }
void CKVNXMLNode::setJsonText(const QString &) {}

// ---------------------------------------------------------------------------------------------
// CKVNXMLDocument

CKVNXMLDocument::CKVNXMLDocument()
    : m_owner(this), m_root(nullptr), m_leadingNode(nullptr), m_formatted(true), m_writesDeclaration(true),
      m_declarationPresent(false), m_encoding(QStringLiteral("utf-8")), m_version(QStringLiteral("1.0")),
      m_options(0)
{
}

namespace {
// Nodes that outlive their document must not point at it.
void forgetDocument(CKVNXMLNode *top, CKVNXMLDocument *document)
{
    if (!top)
        return;
    // An explicit stack instead of recursion, so a very deep tree does not use up the call stack.
    std::vector<CKVNXMLNode *> pending{top};
    while (!pending.empty()) {
        CKVNXMLNode *n = pending.back();
        pending.pop_back();
        // Nodes that belong to another document keep their link, but the walk still goes on
        // through their children.
        if (n->d()->document == document)
            n->d()->document = nullptr;
        CKVNXMLNodeList *list = n->d()->children;
        for (int i = 0; i < list->size(); ++i)
            pending.push_back(list->node(i));
    }
}
} // namespace

CKVNXMLDocument::~CKVNXMLDocument()
{
    // Must come before the releases: afterwards the nodes may be freed, and those held from
    // elsewhere could no longer be reached from here.
    forgetDocument(m_root, this);
    forgetDocument(m_leadingNode, this);
    kSafeRelease(m_root);
    kSafeRelease(m_leadingNode);
}

CKVNXMLDocument *CKVNXMLDocument::fromInterface(IKVNXMLDocument *document)
{
    return dynamic_cast<CKVNXMLDocument *>(document);
}

void CKVNXMLDocument::setLeadingNode(CKVNXMLNode *node)
{
    // The new node gets its reference before the old one is released, so setting the same node
    // again does not free it in between.
    if (node)
        node->AddRef();
    kSafeRelease(m_leadingNode);
    m_leadingNode = node;
}

IKVNXMLNode *CKVNXMLDocument::createElement(const QString &name) { return createNode(name, kxnkElement); }

// The node knows this document and takes its options but is in no tree yet. The reference returned
// is the caller's, who still has to insert the node.
IKVNXMLNode *CKVNXMLDocument::createNode(const QString &name, int kind)
{
    auto *node = new CKVNXMLNode(nullptr, m_options, kind, this);
    node->setNodeName(name);
    return withRef<IKVNXMLNode>(node);
}

bool CKVNXMLDocument::isFormatted() { return m_formatted; }

// Writes the document to memory and reads it back as a string. toString() passes false,
// toStoredString() and xml() pass true; the flag goes on to the writer unchanged.
QString CKVNXMLDocument::writtenText(bool storedTexts)
{
    // Always UTF-8 here: the result is read back as UTF-8 whatever the file encoding would be.
    KBlockMemoryStream stream(QIODevice::ReadWrite);
    writeXMLDocument(this, &stream, storedTexts, true);
    return readAllUtf8(&stream);
}

QString CKVNXMLDocument::toString() { return writtenText(false); }
IKVNXMLNode *CKVNXMLDocument::documentElement() { return withRef<IKVNXMLNode>(m_root); }
QString CKVNXMLDocument::encoding() { return m_encoding; }
QString CKVNXMLDocument::fileName() { return m_fileName; }
bool CKVNXMLDocument::writesDeclaration() { return m_writesDeclaration; }
unsigned char CKVNXMLDocument::options() { return m_options; }
QString CKVNXMLDocument::version() { return m_version; }
QString CKVNXMLDocument::toStoredString() { return writtenText(true); }
bool CKVNXMLDocument::isEmpty() { return m_root == nullptr; }

void CKVNXMLDocument::loadFromFile(const QString &fileName)
{
    QFile file(fileName);
    // The message joins the system's error text and the file name, and the exception code is Qt's
    // file error number.
    if (!file.open(QIODevice::ReadOnly))
        throw KVNException(file.errorString() + QStringLiteral("\r\n") + fileName, int(file.error()));
    file.seek(0);
    loadFromDevice(&file);
    // Set after the load, so the former name stays if loading throws.
    m_fileName = fileName;
}

void CKVNXMLDocument::loadFromDevice(QIODevice *device) { loadXMLDocument(this, device); }

void CKVNXMLDocument::saveToFile(const QString &fileName)
{
    QFile file(fileName);
    // Opening with WriteOnly empties an existing file before the first byte is written. The
    // document's own file name is not changed by saving.
    if (!file.open(QIODevice::WriteOnly))
        throw KVNException(file.errorString() + QStringLiteral("\r\n") + fileName, int(file.error()));
    saveToDevice(&file);
}

void CKVNXMLDocument::saveToDevice(QIODevice *device) { writeXMLDocument(this, device, true); }
void CKVNXMLDocument::setFormatted(bool formatted) { m_formatted = formatted; }
void CKVNXMLDocument::setEncoding(const QString &encoding) { m_encoding = encoding; }
void CKVNXMLDocument::setFileName(const QString &fileName) { m_fileName = fileName; }
void CKVNXMLDocument::setWritesDeclaration(bool writes) { m_writesDeclaration = writes; }
void CKVNXMLDocument::setOptions(unsigned char options) { m_options = options; }
void CKVNXMLDocument::setVersion(const QString &version) { m_version = version; }

// Ends in the withdrawn exception on every call, after releasing the root and setting the version
// back to 1.0. setContent() is the way to load from a string.
void CKVNXMLDocument::loadFromString(const QString &)
{
    kSafeRelease(m_root);
    m_version = QStringLiteral("1.0");
    throwWithdrawn();
}

IKVNXMLNode *CKVNXMLDocument::setDocumentElement(IKVNXMLNode *node)
{
    // Throws as soon as there is a root, even if node is null. replaceDocumentElement() swaps the
    // root without this check.
    if (m_root)
        throw KVNException(getKVNi18nStr(KVNXMLMsg::OneTopLevelNode), -1);
    CKVNXMLNode *n = CKVNXMLNode::fromInterface(node);
    if (!n)
        return nullptr;
    // This reference belongs to the document; the one added on return belongs to the caller.
    n->AddRef();
    m_root = n;
    return withRef<IKVNXMLNode>(n);
}

IKVNXMLNode *CKVNXMLDocument::rootElement() { return documentElement(); }
void CKVNXMLDocument::saveToDeviceWith(QIODevice *device, bool) { saveToDevice(device); }

// The result is true whenever the call returns; failures arrive as exceptions from the load. The
// error text, line and column arguments are not written to, which holds for all overloads here.
bool CKVNXMLDocument::setContent(const QByteArray &bytes, QString *, int *, int *)
{
    KBlockMemoryStream stream(QIODevice::ReadWrite);
    stream.write(bytes);
    // Writing leaves the stream at its end, so it is rewound before the load reads it.
    stream.seek(0);
    loadFromDevice(&stream);
    return true;
}

bool CKVNXMLDocument::setContent(const QString &text, QString *errorText, int *line, int *column)
{
    return setContent(text, false, errorText, line, column);
}

bool CKVNXMLDocument::setContent(const QString &text, bool, QString *errorText, int *line, int *column)
{
    // The text is decoded already: its bytes are UTF-8 whatever its declaration or the document's
    // last encoding names.
    const QString kept = m_encoding;
    m_encoding = QStringLiteral("utf-8");
    // The former encoding comes back only when loading fails. After a successful load m_encoding
    // keeps what the load left in it, starting from utf-8.
    try {
        return setContent(xmlTextAsUtf8(text), errorText, line, column);
    } catch (...) {
        m_encoding = kept;
        throw;
    }
}

bool CKVNXMLDocument::setContent(QIODevice *device, QString *, int *, int *)
{
    loadFromDevice(device);
    return true;
}

// The attribute stands alone and belongs to no node. setAttributeNode() copies its contents into a
// node.
IKVNXMLNodeAttribute *CKVNXMLDocument::createAttribute(const QString &name)
{
    return withRef<IKVNXMLNodeAttribute>(new CKVNXMLNodeAttribute(name, 0));
}

IKVNXMLNode *CKVNXMLDocument::createTextNode(const QString &text)
{
    auto *node = new CKVNXMLNode(nullptr, m_options, kxnkText, this);
    node->setNodeName(QStringLiteral("#text"));
    // Takes plain text and escapes it according to the document's options, so those have to be set
    // before.
    node->setText(text);
    return withRef<IKVNXMLNode>(node);
}

// Null without a root, while a root without children gives an empty list.
IKVNXMLNodeList *CKVNXMLDocument::rootChildNodes() { return m_root ? m_root->childNodes() : nullptr; }
void CKVNXMLDocument::reserved() {}
IKVNXMLNode *CKVNXMLDocument::documentNode() { return documentElement(); }

void CKVNXMLDocument::replaceDocumentElement(IKVNXMLNode *node)
{
    CKVNXMLNode *n = CKVNXMLNode::fromInterface(node);
    // Taken before the old root is released, because node may be that root itself or a node kept
    // alive only by its tree. Null leaves the document empty.
    if (n)
        n->AddRef();
    kSafeRelease(m_root);
    m_root = n;
}

QString CKVNXMLDocument::xml(bool) { return writtenText(true); }
int CKVNXMLDocument::reserved2() { return 0; }
int CKVNXMLDocument::reserved3(int) { return 0; }

// Checks the root alone and does not search below it. An empty name accepts whatever root there
// is; other names are compared without regard to case.
IKVNXMLNode *CKVNXMLDocument::documentElementNamed(const QString &name)
{
    if (!m_root)
        return nullptr;
    if (name.isEmpty() || m_root->d()->name.compare(name, Qt::CaseInsensitive) == 0)
        return withRef<IKVNXMLNode>(m_root);
    return nullptr;
}

bool CKVNXMLDocument::isNull() { return m_root == nullptr; }

QString CKVNXMLDocument::jsonText() { return QString(); }
void CKVNXMLDocument::setJsonText(const QString &) {}
void CKVNXMLDocument::loadJsonFromFile(const QString &) {}
void CKVNXMLDocument::saveJsonToFile(const QString &) {}
void CKVNXMLDocument::loadJsonFromDevice(QIODevice *) {}
void CKVNXMLDocument::saveJsonToDevice(QIODevice *) {}
