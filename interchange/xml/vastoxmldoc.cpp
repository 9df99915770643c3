/*
 * Holds an XML tree of nodes, attributes and documents behind reference-counted interfaces, and
 * moves it to and from XML and JSON. Text loaded as XML goes through TXMLParser into TXMLNode
 * objects, and TXMLBuilder writes them back; the JSON calls work on the same nodes. A node embeds
 * its attribute list and child list, which have no count of their own and pass AddRef and Release
 * to the node. Attributes stay packed in one byte array until a caller needs them as objects.
 * UTF-8 input is converted to GBK before parsing and converted back when a document is saved as
 * utf-8.
 */
#include "vastoxmldoc.h"
#include "vastojson.h"
#include "vastostreamutils.h"
#include "vasto/vastosysutils.h"
#include "vastoxmlparser.h"
#include <QVarLengthArray>
#include <array>
#include <cstddef>
#include <cstring>

EXMLException::~EXMLException() = default;

void raiseIndexOutOfRange() { throw EXMLException(QStringLiteral("访问索引越界")); }

// Rotates the hash left by two bits and xors in each byte, with ASCII capitals lowered first.
// Names that differ only in ASCII case therefore hash alike, which find and parseInto rely on when
// they compare hashes before names. "Ab" and "aB" both give 97, then 388 ^ 98 = 486.
uint32_t XMLNameHash(const char *name, int length)
{
    uint32_t hash = 0;
    for (int i = 0; i < length; ++i) {
        uint8_t b = uint8_t(name[i]);
        if (b >= 'A' && b <= 'Z')
            b += 32;
        hash = (hash << 2 | hash >> 30) ^ b;
    }
    return hash;
}

// Works in two passes: the first counts the bytes the entities add, the second writes into a
// buffer reserved at that size. "a<b" adds 3 and grows from 3 bytes to 6. The counts in the first
// switch must match the entity lengths in the second, less the one character replaced.
QByteArray XMLEscape(const QByteArray &text, uint16_t options)
{
    const bool lineBreaks = options & xoEscapeLineBreaks;
    int extra = 0;
    for (const char c : text) {
        switch (c) {
        case '&':
            extra += 4;
            break;
        case '"':
        case '\'':
            extra += 5;
            break;
        case '<':
        case '>':
            extra += 3;
            break;
        case '\n':
        case '\r':
            if (lineBreaks)
                extra += 4;
            break;
        default:
            break;
        }
    }
    // Nothing to escape: the same shared bytes go back without a copy.
    if (extra == 0)
        return text;
    QByteArray out;
    out.reserve(text.size() + extra);
    for (const char c : text) {
        switch (c) {
        case '&':
            out.append("&amp;", 5);
            break;
        case '"':
            out.append("&quot;", 6);
            break;
        case '\'':
            out.append("&apos;", 6);
            break;
        case '<':
            out.append("&lt;", 4);
            break;
        case '>':
            out.append("&gt;", 4);
            break;
        case '\n':
            if (lineBreaks)
                out.append("&#xA;", 5);
            else
                out.append(c);
            break;
        case '\r':
            if (lineBreaks)
                out.append("&#xD;", 5);
            else
                out.append(c);
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

namespace {

// Closes the gaps in place. The write pointer never passes the read pointer, so no unread byte is
// overwritten.
void removeNuls(QByteArray &text)
{
    char *w = text.data();
    const char *r = w;
    const char *end = w + text.size();
    for (; r < end; ++r)
        if (*r)
            *w++ = *r;
    text.resize(int(w - text.data()));
}

// Puts the character on the first byte of each match and fills the rest with NULs, so the text
// keeps its length and nothing is shifted until removeNuls runs once at the end. For "&lt;" the
// four bytes become '<' and three NULs.
void overwriteAll(QByteArray &text, const char *reference, int length, char c)
{
    char *data = text.data();
    const int size = text.size();
    int from = 0;
    while (from <= size - length) {
        const void *hit = memmem(data + from, size_t(size - from), reference, size_t(length));
        if (!hit)
            break;
        char *at = static_cast<char *>(const_cast<void *>(hit));
        at[0] = c;
        std::memset(at + 1, 0, size_t(length - 1));
        from = int(at - data) + length;
    }
}

} // namespace

// Turns entities back into characters, one pass per entity. NUL bytes that were already in the
// text are dropped as well, with or without an '&' present, because NUL is the filler between the
// passes.
QByteArray XMLResolve(const QByteArray &text, uint16_t options)
{
    if (text.indexOf('&') < 0) {
        if (text.indexOf('\0') < 0)
            return text;
        QByteArray out = text;
        removeNuls(out);
        return out;
    }
    QByteArray out = text;
    out.detach();
    overwriteAll(out, "&lt;", 4, '<');
    overwriteAll(out, "&gt;", 4, '>');
    // The NULs left behind this '&' keep it from joining the text after it into a new entity.
    // "&amp;apos;" becomes '&', four NULs and "apos;", which the next pass does not match, so the
    // result is "&apos;" and not an apostrophe.
    overwriteAll(out, "&amp;", 5, '&');
    overwriteAll(out, "&apos;", 6, '\'');
    overwriteAll(out, "&quot;", 6, '"');
    if (options & xoResolveLineBreaks) {
        overwriteAll(out, "&#xA;", 5, '\n');
        overwriteAll(out, "&#xD;", 5, '\r');
    }
    removeNuls(out);
    return out;
}

QByteArray Base64Encode(const QByteArray &bytes) { return bytes.toBase64(); }

// Gathers six bits per character and writes three bytes for every four characters. Characters
// outside the alphabet, such as line breaks, are skipped, and the first '=' ends the reading. On
// false, bytes still holds the groups decoded so far.
bool Base64Decode(const QByteArray &text, QByteArray &bytes)
{
    static const auto table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[uint8_t(alphabet[i])] = int8_t(i);
        return t;
    }();
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3 + 3);
    uint32_t group = 0;
    int n = 0;
    for (const char c : text) {
        if (c == '=')
            break; // padding ends the data
        const int v = table[uint8_t(c)];
        if (v < 0)
            continue;
        group = group << 6 | uint32_t(v);
        if (++n == 4) {
            bytes.append(char(group >> 16));
            bytes.append(char(group >> 8));
            bytes.append(char(group));
            group = 0;
            n = 0;
        }
    }
    // A last group of two or three characters gives the bytes its padded form gives.
    if (n == 1)
        return false;
    // Two characters carry 12 bits, of which the upper 8 are the byte: "QQ==" gives 16 << 6 | 16 =
    // 1040, and 1040 >> 4 = 65, an 'A'. Three characters carry 18 bits and give two bytes. One
    // alone has 6 bits, too few for a byte.
    if (n == 2) {
        bytes.append(char(group >> 4));
    } else if (n == 3) {
        bytes.append(char(group >> 10));
        bytes.append(char(group >> 2));
    }
    return true;
}

namespace xmltyped {

// Any text other than "True" in some ASCII case, the empty text and "1" included, reads as false.
bool asBoolean(const QByteArray &raw) { return vsys::equalsIgnoreAsciiCase(raw, QByteArrayLiteral("True")); }

// Text that cannot be read as a number gives 0, so a caller cannot tell it from a stored zero.
double asFloat(const QByteArray &raw)
{
    double value = 0;
    return vsys::tryReadFloat(raw, value) ? value : 0;
}

QByteArray fromBoolean(bool value) { return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"); }

QByteArray fromFloat(double value) { return vsys::formatFloat(value); }

// Empty text, and text that decodes to no bytes, succeed with a null variant. False is returned
// for text whose last group is a single character, and value is null then too.
bool asBinary(const QByteArray &raw, QVariant &value)
{
    value = QVariant();
    if (raw.isEmpty())
        return true;
    QByteArray bytes;
    if (!Base64Decode(raw, bytes))
        return false;
    if (!bytes.isEmpty())
        value = QVariant(bytes);
    return true;
}

// A null or invalid variant becomes empty text, the counterpart of what asBinary gives for empty
// text. Other types than QByteArray are refused, not converted.
QByteArray fromBinary(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QByteArray();
    if (value.userType() != QMetaType::QByteArray)
        throw Exception(QStringLiteral("Invalid variant type conversion"));
    return Base64Encode(value.toByteArray());
}

} // namespace xmltyped

// ---- TXMLTextCache

namespace {
// Must stay a power of two, since get picks the slot by masking the hash with this number less
// one.
constexpr int kCacheSlots = 4096;
constexpr int kCacheMaxLength = 24;
} // namespace

TXMLTextCache::TXMLTextCache() : m_slots(kCacheSlots) {}

// Returns shared bytes for short texts that come up again, such as tag names. Each hash has one
// slot; a different text with the same slot simply replaces the entry, and copies handed out
// before keep their own bytes. Texts over 24 bytes get a fresh array and leave the slots alone.
QByteArray TXMLTextCache::get(const char *data, int length)
{
    if (length <= 0)
        return QByteArray();
    if (length > kCacheMaxLength)
        return QByteArray(data, length);
    uint32_t h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = (h ^ uint8_t(data[i])) * 16777619u;
    QByteArray &slot = m_slots[int(h & (kCacheSlots - 1))];
    // An unused slot has size 0 and length is at least 1 here, so it is filled on first use
    // without a separate check.
    if (slot.size() != length || std::memcmp(slot.constData(), data, size_t(length)) != 0)
        slot = QByteArray(data, length);
    return slot;
}

// ---- TXMLNodeAttribute

TXMLNodeAttribute::TXMLNodeAttribute(const QByteArray &name, uint16_t options)
    : m_hash(XMLNameHash(name)), m_options(options), m_name(name)
{
}

HRESULT TXMLNodeAttribute::QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IUnknown || iid == IID_IXMLNodeAttribute) {
        *out = static_cast<IXMLNodeAttribute *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The count is kept in a local because the member is gone after the delete.
ULONG TXMLNodeAttribute::Release()
{
    const int32_t r = --m_refCount;
    if (r == 0)
        delete this;
    return ULONG(r);
}

int64_t TXMLNodeAttribute::GetAsInt64() { return vsys::readInt64(m_value); }

namespace {
// Writes the stored value as it stands and escapes nothing but '"', because stored values are
// already in their XML form. Escaping '&' here would turn "&lt;" into "&amp;lt;".
void appendQuotedValue(QByteArray &out, const QByteArray &value)
{
    out.append('"');
    // A '"' read inside apostrophes would end the value early.
    if (value.indexOf('"') < 0) {
        out.append(value);
    } else {
        for (const char c : value) {
            if (c == '"')
                out.append("&quot;", 6);
            else
                out.append(c);
        }
    }
    out.append('"');
}

// The first '=' at or after from that lies outside quotes, or -1.
int equalsOutsideQuotes(const char *data, int from, int end)
{
    int doubles = 0, singles = 0;
    for (int i = from; i < end; ++i) {
        const char c = data[i];
        if (c == '"')
            ++doubles;
        else if (c == '\'')
            ++singles;
        else if (c == '=' && (doubles & 1) == 0 && (singles & 1) == 0)
            return i;
    }
    return -1;
}
} // namespace

QByteArray TXMLNodeAttribute::GetXMLText()
{
    QByteArray out = m_name;
    out.append('=');
    appendQuotedValue(out, m_value);
    return out;
}

// The hash has to follow the name at once: find compares hashes first and would miss the attribute
// under a stale one.
void TXMLNodeAttribute::SetName(const QByteArray &name)
{
    m_name = vsys::trim(name);
    m_hash = XMLNameHash(m_name);
}

// Splits at the first '=' outside quotes, trims the value and takes one '"' off each end, so n="5"
// gives the name n and the value 5. Text without such an '=' becomes the name, with an empty
// value.
void TXMLNodeAttribute::SetXMLText(const QByteArray &text)
{
    const int eq = equalsOutsideQuotes(text.constData(), 0, text.size());
    if (eq < 0) {
        m_name = text;
        m_value.clear();
    } else {
        m_name = text.left(eq);
        QByteArray value = vsys::trim(text.mid(eq + 1));
        if (value.startsWith('"'))
            value.remove(0, 1);
        if (value.endsWith('"'))
            value.chop(1);
        m_value = value;
    }
    m_hash = XMLNameHash(m_name);
}

// ---- TXMLNodeAttributes

HRESULT TXMLNodeAttributes::QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IUnknown || iid == IID_IXMLNodeAttributes) {
        *out = static_cast<IXMLNodeAttributes *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Found from this list's own address inside the node. Because AddRef and Release go to that node,
// a caller holding just the attribute list keeps the whole node alive.
TXMLNode *TXMLNodeAttributes::owner() const { return TXMLNode::ofAttributes(this); }
ULONG TXMLNodeAttributes::AddRef() { return owner()->AddRef(); }
ULONG TXMLNodeAttributes::Release() { return owner()->Release(); }
uint16_t TXMLNodeAttributes::options() const { return owner()->options(); }

// In the packed form the number is not stored, so the entries are walked each time; loops do
// better to take it once.
int TXMLNodeAttributes::count() const
{
    if (isObjects())
        return m_items.Count();
    int n = 0;
    forEach([&n](const Entry &) { ++n; });
    return n;
}

// Lengths below 255 take one byte; longer ones take the byte 255 and then four bytes in the
// machine's own order. 254 is stored in one byte, 300 in five. readLength and the putLength step
// in parseInto have to follow the same layout.
void TXMLNodeAttributes::appendLength(QByteArray &out, int length)
{
    if (length < 255) {
        out.append(char(length));
        return;
    }
    out.append(char(255));
    const int32_t v = length;
    out.append(reinterpret_cast<const char *>(&v), int(sizeof v));
}

// Returns the place of the first attribute with this name, ASCII case ignored, or -1. The place
// means the same in both forms, since materialize keeps the order.
int TXMLNodeAttributes::find(const char *name, int length) const
{
    const uint32_t hash = XMLNameHash(name, length);
    if (isObjects()) {
        for (int i = 0; i < m_items.Count(); ++i) {
            const TXMLNodeAttribute *a = m_items.at(i);
            if (a->hash() == hash && vsys::equalsIgnoreAsciiCase(a->name().constData(), a->name().size(), name, length))
                return i;
        }
        return -1;
    }
    int index = 0, found = -1;
    forEach([&](const Entry &e) {
        if (found < 0 && e.nameLength == length && XMLNameHash(e.name, e.nameLength) == hash &&
            vsys::equalsIgnoreAsciiCase(e.name, e.nameLength, name, length))
            found = index;
        ++index;
    });
    return found;
}

// Leaves value untouched and returns false when the name is absent. In the packed form the entry
// is found by a second walk up to the index that find gave.
bool TXMLNodeAttributes::rawValueOf(const char *name, int length, QByteArray &value) const
{
    const int i = find(name, length);
    if (i < 0)
        return false;
    if (isObjects()) {
        value = m_items.at(i)->value();
        return true;
    }
    int index = 0;
    forEach([&](const Entry &e) {
        if (index++ == i)
            value = QByteArray(e.value, e.valueLength);
    });
    return true;
}

// An entry is the name length, the value length, the name and the value, with no terminators or
// gaps, so it can be read only from the front.
void TXMLNodeAttributes::appendPacked(const char *name, int nameLength, const char *value, int valueLength)
{
    appendLength(m_packed, nameLength);
    appendLength(m_packed, valueLength);
    m_packed.append(name, nameLength);
    m_packed.append(value, valueLength);
}

// Changes or adds a value without creating objects if the list is still packed. An entry cannot be
// changed in place since its length may differ, so the packed bytes are written anew, with the old
// spelling of the name kept.
void TXMLNodeAttributes::setRaw(const char *name, int nameLength, const char *value, int valueLength)
{
    if (isObjects()) {
        findOrAdd(QByteArray(name, nameLength))->SetRawText(QByteArray(value, valueLength));
        return;
    }
    const int i = find(name, nameLength);
    if (i < 0) {
        appendPacked(name, nameLength, value, valueLength);
        return;
    }
    // A repeated name keeps its first place and takes the new value.
    QByteArray old;
    // The old bytes move into a local first: p reads from them while appendPacked fills m_packed
    // from empty.
    old.swap(m_packed);
    const char *p = old.constData();
    const char *end = p + old.size();
    for (int k = 0; p < end; ++k) {
        int n, v;
        p = readLength(p, n);
        p = readLength(p, v);
        if (k == i)
            appendPacked(p, n, value, valueLength);
        else
            appendPacked(p, n, p + n, v);
        p += n + v;
    }
}

// Turns the packed entries into attribute objects, in the same order, for callers that need an
// interface to hold or an item to delete. m_packed is emptied by the swap, so the data lives in
// one form at a time. Calling it again does nothing.
void TXMLNodeAttributes::materialize()
{
    if (isObjects() || m_packed.isEmpty())
        return;
    const uint16_t o = options();
    QByteArray packed;
    packed.swap(m_packed);
    const char *p = packed.constData();
    const char *end = p + packed.size();
    while (p < end) {
        int n, v;
        p = readLength(p, n);
        p = readLength(p, v);
        auto *a = new TXMLNodeAttribute(QByteArray(p, n), o);
        a->SetRawText(QByteArray(p + n, v));
        m_items.Add(a);
        p += n + v;
    }
}

void TXMLNodeAttributes::Clear()
{
    m_items.Clear();
    m_packed = QByteArray();
}

void TXMLNodeAttributes::Delete(int32_t index)
{
    // The range is tested before the conversion, so a bad index leaves a packed list packed. It is
    // ignored here, whereas GetItem throws.
    if (index < 0 || index >= count())
        return;
    materialize();
    m_items.Delete(index);
}

TXMLNodeAttribute *TXMLNodeAttributes::findOrAdd(const QByteArray &name)
{
    // Has to come before find, so that the index returned refers to m_items.
    materialize();
    const int i = find(name.constData(), name.size());
    if (i >= 0)
        return m_items.at(i);
    auto *a = new TXMLNodeAttribute(name, options());
    m_items.Add(a);
    return a;
}

KIntfPtr<IXMLNodeAttribute> TXMLNodeAttributes::Add(const QByteArray &name)
{
    return KIntfPtr<IXMLNodeAttribute>(findOrAdd(name));
}

KIntfPtr<IXMLNodeAttribute> TXMLNodeAttributes::GetItem(int32_t index)
{
    if (index < 0 || index >= count())
        raiseIndexOutOfRange();
    materialize();
    return KIntfPtr<IXMLNodeAttribute>(m_items.at(index));
}

void TXMLNodeAttributes::appendXMLText(QByteArray &out) const
{
    bool first = true;
    forEach([&](const Entry &e) {
        if (!first)
            out.append(' ');
        first = false;
        out.append(e.name, e.nameLength);
        out.append('=');
        // fromRawData wraps the packed bytes without copying them. That holds because the bytes
        // are only read during this call and m_packed does not change meanwhile.
        appendQuotedValue(out, QByteArray::fromRawData(e.value, e.valueLength));
    });
}

QByteArray TXMLNodeAttributes::GetXMLText()
{
    QByteArray out;
    appendXMLText(out);
    return out;
}

void TXMLNodeAttributes::SetXMLText(const QByteArray &text) { parseInto(text.constData(), text.constData() + text.size()); }

void TXMLNodeAttributes::copyFrom(const TXMLNodeAttributes &other)
{
    // With both lists packed and this one empty, the byte array is shared and no entry is read.
    // Otherwise the entries are merged one by one through setRaw, and equal names take the other
    // list's value.
    if (!other.isObjects() && !isObjects() && m_packed.isEmpty()) {
        m_packed = other.m_packed;
        return;
    }
    other.forEach([&](const Entry &e) { setRaw(e.name, e.nameLength, e.value, e.valueLength); });
}

// Replaces the list with the attributes in the text. With id="7" n='a"b' the first name is at 0 to
// 2 and its value at 4, and the second value of three bytes starts at 10; the packed size is 5 + 6
// = 11 bytes. Values are stored as written, entities included. The text must not lie in m_packed,
// which is released first, and a malformed text throws with the list left empty.
void TXMLNodeAttributes::parseInto(const char *begin, const char *end)
{
    Clear();
    struct Span {
        int name, nameLength, value, valueLength;
        uint32_t hash;
    };
    // The attributes of one tag are gathered first and written in one allocation of their size.
    QVarLengthArray<Span, 16> spans;
    const int length = int(end - begin);
    int p = 0; // 0-based; the text is read while the 1-based position is below the length
    while (p + 1 < length) {
        const int eq = equalsOutsideQuotes(begin, p, length);
        if (eq < 0)
            throw EXMLException(QStringLiteral("XML 属性标识符号不匹配"));
        // Blanks and control characters around the name are cut off by moving both ends inward.
        int nb = p, ne = eq;
        while (nb < ne && uint8_t(begin[nb]) < 33)
            ++nb;
        while (ne > nb && uint8_t(begin[ne - 1]) < 33)
            --ne;
        int q1 = eq + 1;
        while (q1 < length && begin[q1] != '"' && begin[q1] != '\'')
            ++q1;
        if (q1 >= length)
            throw EXMLException(QStringLiteral("XML 属性标识符号不匹配"));
        // The value ends at the same kind of quote that opened it, so the other kind may stand
        // inside.
        const void *close = std::memchr(begin + q1 + 1, begin[q1], size_t(length - q1 - 1));
        if (!close)
            throw EXMLException(QStringLiteral("XML 属性标识符号不匹配"));
        const int q2 = int(static_cast<const char *>(close) - begin);
        // A value with nothing before its '=' is passed over without an entry.
        if (ne > nb) {
            const Span span{nb, ne - nb, q1 + 1, q2 - q1 - 1, XMLNameHash(begin + nb, ne - nb)};
            // A repeated name keeps its first place and takes the last value.
            bool repeated = false;
            for (Span &earlier : spans) {
                if (earlier.hash == span.hash &&
                    vsys::equalsIgnoreAsciiCase(begin + earlier.name, earlier.nameLength, begin + span.name, span.nameLength)) {
                    earlier.value = span.value;
                    earlier.valueLength = span.valueLength;
                    repeated = true;
                    break;
                }
            }
            if (!repeated)
                spans.append(span);
        }
        p = q2 + 1;
    }
    if (spans.isEmpty())
        return;
    // This sum must equal exactly what the loop below writes, because the copying through w has no
    // bounds check.
    int size = 0;
    for (const Span &span : spans)
        size += (span.nameLength < 255 ? 1 : 5) + (span.valueLength < 255 ? 1 : 5) + span.nameLength + span.valueLength;
    m_packed.resize(size);
    char *w = m_packed.data();
    auto putLength = [&w](int n) {
        if (n < 255) {
            *w++ = char(n);
        } else {
            *w++ = char(255);
            const int32_t v = n;
            std::memcpy(w, &v, sizeof v);
            w += sizeof v;
        }
    };
    for (const Span &span : spans) {
        putLength(span.nameLength);
        putLength(span.valueLength);
        std::memcpy(w, begin + span.name, size_t(span.nameLength));
        w += span.nameLength;
        std::memcpy(w, begin + span.value, size_t(span.valueLength));
        w += span.valueLength;
    }
}

// ---- TXMLNodeList

HRESULT TXMLNodeList::QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IUnknown || iid == IID_IXMLNodeList) {
        *out = static_cast<IXMLNodeList *>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

TXMLNode *TXMLNodeList::owner() const { return TXMLNode::ofChildren(this); }

// Nodes that others still hold outlive this list, so each is told that it has left and forgets a
// parent that is going away.
TXMLNodeList::~TXMLNodeList()
{
    for (int i = 0; i < m_items.Count(); ++i) {
        TXMLNode *node = m_items.at(i);
        detach(node);
        node->leaveList();
    }
}
ULONG TXMLNodeList::AddRef() { return owner()->AddRef(); }
ULONG TXMLNodeList::Release() { return owner()->Release(); }

// Walks from the owner up through the parents and throws if the node is met, the owner itself
// included. A node below itself would make a ring in which recursive walks such as a deep
// CloneNode would not end.
void TXMLNodeList::checkNotAncestor(TXMLNode *node) const
{
    for (const TXMLNode *n = owner(); n; n = n->parent())
        if (n == node)
            throw EXMLException(QStringLiteral("XML 节点不能加入其自身或其下级节点之下"));
}

// A node may stand in several lists, but its parent is the owner of the one it entered last.
// Leaving an older list must not clear that parent.
void TXMLNodeList::detach(TXMLNode *node) const
{
    // A node that leaves the list of the parent it names forgets that parent.
    if (node->parent() == owner())
        node->setParent(nullptr);
}

// Adds without the ancestor test that Add makes, so it suits nodes that cannot be above the owner,
// like the new ones from AddChild and CloneNode. enterList keeps the count that indexOf uses to
// choose its search.
void TXMLNodeList::append(TXMLNode *node)
{
    m_items.Add(node);
    node->enterList();
    node->setParent(owner());
}

int32_t TXMLNodeList::Add(IXMLNode *node)
{
    TXMLNode *n = TXMLNode::from(node);
    if (!n)
        return -1;
    // Tested before the list is touched, so a throw leaves the list and the node as they were.
    checkNotAncestor(n);
    const int index = m_items.Add(n);
    n->enterList();
    n->setParent(owner());
    return index;
}

int TXMLNodeList::indexOf(const TXMLNode *node) const
{
    // A node in one list only cannot stand in it twice: any place found is the first.
    return node->listCount() == 1 ? m_items.IndexOfSingle(node) : m_items.IndexOf(node);
}

// Gives the first child with this name, ASCII case ignored. FindNode, IndexOfName and RemoveByName
// all go through it, so later children of the same name are not reached by them.
int TXMLNodeList::indexOfName(const char *name, int length) const
{
    for (int i = 0; i < m_items.Count(); ++i) {
        const QByteArray &n = m_items.at(i)->name();
        if (vsys::equalsIgnoreAsciiCase(n.constData(), n.size(), name, length))
            return i;
    }
    return -1;
}

int32_t TXMLNodeList::RemoveByName(const QByteArray &name)
{
    const int i = indexOfName(name.constData(), name.size());
    if (i >= 0)
        Delete(i);
    return i;
}

void TXMLNodeList::Delete(int32_t index)
{
    if (index < 0 || index >= m_items.Count())
        return;
    TXMLNode *node = m_items.at(index);
    // The node is updated while the list still holds it; after m_items.Delete it must not be
    // touched, as it may be gone.
    detach(node);
    node->leaveList();
    m_items.Delete(index);
}

KIntfPtr<IXMLNode> TXMLNodeList::FindNode(const QByteArray &name)
{
    const int i = indexOfName(name.constData(), name.size());
    return i < 0 ? KIntfPtr<IXMLNode>() : KIntfPtr<IXMLNode>(m_items.at(i));
}

int32_t TXMLNodeList::IndexOf(IXMLNode *node)
{
    TXMLNode *n = TXMLNode::from(node);
    return n ? indexOf(n) : -1;
}

int32_t TXMLNodeList::IndexOfName(const QByteArray &name) { return indexOfName(name.constData(), name.size()); }

int32_t TXMLNodeList::Remove(IXMLNode *node)
{
    TXMLNode *n = TXMLNode::from(node);
    const int i = n ? indexOf(n) : -1;
    if (i >= 0)
        Delete(i);
    return i;
}

// Goes through Delete so that each child is detached and its list count lowered. Taking the last
// one first means no remaining items have to move up.
void TXMLNodeList::Clear()
{
    while (m_items.Count() > 0)
        Delete(m_items.Count() - 1);
}

void TXMLNodeList::Insert(int32_t index, IXMLNode *node)
{
    TXMLNode *n = TXMLNode::from(node);
    if (!n)
        return;
    checkNotAncestor(n);
    m_items.Insert(index, n);
    n->enterList();
    n->setParent(owner());
}

KIntfPtr<IXMLNode> TXMLNodeList::GetNode(int32_t index) { return KIntfPtr<IXMLNode>(m_items.Get(index)); }

// ---- TXMLNode

TXMLNode::TXMLNode(uint8_t type, uint16_t options)
    : m_type(type), m_options(options)
{
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Subtracts the member's offset from its address to get the node around it. This is valid only for
// a list that is the m_attributes member of a TXMLNode; a list standing alone would give a wrong
// pointer. ofChildren does the same for m_children.
TXMLNode *TXMLNode::ofAttributes(const TXMLNodeAttributes *a)
{
    return reinterpret_cast<TXMLNode *>(reinterpret_cast<char *>(const_cast<TXMLNodeAttributes *>(a)) - offsetof(TXMLNode, m_attributes));
}

TXMLNode *TXMLNode::ofChildren(const TXMLNodeList *l)
{
    return reinterpret_cast<TXMLNode *>(reinterpret_cast<char *>(const_cast<TXMLNodeList *>(l)) - offsetof(TXMLNode, m_children));
}
#pragma GCC diagnostic pop

// Gets the implementation behind an interface pointer, or null for null and for an object that
// does not answer IID_TXMLNodeImpl. The result carries no reference, so it must not be released
// and is good only while the caller holds the node.
TXMLNode *TXMLNode::from(IUnknown *node)
{
    if (!node)
        return nullptr;
    void *out = nullptr;
    if (node->QueryInterface(IID_TXMLNodeImpl, &out) != S_OK)
        return nullptr;
    return static_cast<TXMLNode *>(out);
}

HRESULT TXMLNode::QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_TXMLNodeImpl) {
        *out = this; // no reference: internal use only
        return S_OK;
    }
    if (iid == IID_IUnknown || iid == IID_IXMLNode) {
        *out = static_cast<IXMLNode *>(this);
    } else if (iid == IID_IJSONNode) {
        *out = static_cast<IJSONNode *>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TXMLNode::Release()
{
    const int32_t r = --m_refCount;
    if (r == 0)
        delete this;
    return ULONG(r);
}

KIntfPtr<IXMLNode> TXMLNode::AddChild(const QByteArray &name)
{
    auto *child = new TXMLNode(xntElement, m_options);
    // Takes hold of the child before it is filled and added, so it is released if a later step
    // throws.
    KIntfPtr<IXMLNode> result(child);
    child->m_name = name;
    m_children.append(child);
    return result;
}

// Copies type, name, text and attributes, and with deep the children too, one level of recursion
// per tree level. The copy is put in no list; the caller decides where it goes.
KIntfPtr<IXMLNode> TXMLNode::CloneNode(bool deep)
{
    auto *copy = new TXMLNode(m_type, m_options);
    KIntfPtr<IXMLNode> result(copy);
    copy->m_name = m_name;
    copy->m_text = m_text;
    // The stored values are copied as they are.
    copy->m_attributes.copyFrom(m_attributes);
    if (deep) {
        copy->m_children.reserve(m_children.count());
        for (int i = 0; i < m_children.count(); ++i) {
            KIntfPtr<IXMLNode> child = m_children.at(i)->CloneNode(true);
            copy->m_children.append(TXMLNode::from(child.get()));
        }
    }
    return result;
}

// Looks up its own place in the parent's list on each call, so stepping through many children this
// way costs far more than using their indexes. Empty without a parent, for the last child, and
// when the named parent does not list this node.
KIntfPtr<IXMLNode> TXMLNode::NextSibling()
{
    if (!m_parent)
        return {};
    const int i = m_parent->m_children.indexOf(this);
    if (i < 0 || i >= m_parent->m_children.count() - 1)
        return {};
    return KIntfPtr<IXMLNode>(m_parent->m_children.at(i + 1));
}

KIntfPtr<IXMLNode> TXMLNode::PreviousSibling()
{
    if (!m_parent)
        return {};
    const int i = m_parent->m_children.indexOf(this);
    if (i <= 0)
        return {};
    return KIntfPtr<IXMLNode>(m_parent->m_children.at(i - 1));
}

int64_t TXMLNode::GetAsInt64() { return vsys::readInt64(m_text); }

// Counts the parents above: 0 for a node without one, 2 for a child of a child of the top node.
int32_t TXMLNode::GetLevel()
{
    int level = 0;
    for (const TXMLNode *n = m_parent; n; n = n->m_parent)
        ++level;
    return level;
}

void TXMLNode::appendStartTag(QByteArray &out) const
{
    out.append('<');
    out.append(m_name);
    if (m_attributes.count() > 0) {
        out.append(' ');
        m_attributes.appendXMLText(out);
    }
    out.append('>');
}

// For an element this is the start tag alone, without children or end tag. Text, CDATA and
// comments give their stored text with no escaping added.
QByteArray TXMLNode::GetXMLText()
{
    switch (m_type) {
    case xntText:
        return m_text;
    case xntCData:
        return "<![CDATA[" + m_text + "]]>";
    case xntComment:
        return "<!--" + m_text + "-->";
    default: {
        QByteArray out;
        appendStartTag(out);
        return out;
    }
    }
}

// Text, CDATA and comment nodes take a fixed name that replaces the present one. Changing to
// another type keeps the name, even a fixed one set earlier.
void TXMLNode::SetNodeType(uint8_t type)
{
    if (type == m_type)
        return;
    m_type = type;
    switch (type) {
    case xntText:
        m_name = QByteArrayLiteral("#text");
        break;
    case xntCData:
        m_name = QByteArrayLiteral("#cdata-section");
        break;
    case xntComment:
        m_name = QByteArrayLiteral("#comment");
        break;
    default:
        break;
    }
}

// Sets the parent without adding the node to that parent's children; TXMLNodeList::Add does both.
// With the parent alone set, the sibling functions find no place and return empty.
void TXMLNode::SetParentNode(IXMLNode *parent) { m_parent = TXMLNode::from(parent); }

// Sets name and attributes from a tag given with or without its brackets. From <item id="7" /> the
// cuts leave item id="7"; the blank at 4 ends the name, and id="7" goes to parseInto. Only the
// space character counts as a blank here. A cache, if given, lets equal names share their bytes.
void TXMLNode::applyStartTag(const char *begin, const char *end, TXMLTextCache *cache)
{
    const char *nameStart = begin;
    while (nameStart < end && *nameStart == ' ')
        ++nameStart;
    if (nameStart < end && *nameStart == '<') {
        ++nameStart;
        while (nameStart < end && *nameStart == ' ')
            ++nameStart;
    }
    const char *contentEnd = end;
    while (contentEnd > nameStart && contentEnd[-1] == ' ')
        --contentEnd;
    if (contentEnd > nameStart && contentEnd[-1] == '>')
        --contentEnd;
    if (contentEnd > nameStart && contentEnd[-1] == '/')
        --contentEnd;
    // Trimmed again because a blank may stand before the slash; parseInto could otherwise find
    // blanks after the last value and look for another '='.
    while (contentEnd > nameStart && contentEnd[-1] == ' ')
        --contentEnd;
    const char *blank = nameStart < contentEnd
                            ? static_cast<const char *>(std::memchr(nameStart, ' ', size_t(contentEnd - nameStart)))
                            : nullptr;
    const char *nameEnd = blank && blank > nameStart ? blank : (nameStart < contentEnd ? contentEnd : nameStart);
    const int nameLength = int(nameEnd - nameStart);
    m_name = cache ? cache->get(nameStart, nameLength) : QByteArray(nameStart, nameLength);
    if (blank && blank > nameStart)
        m_attributes.parseInto(blank + 1, contentEnd);
    else
        m_attributes.Clear();
}

QByteArray TXMLNode::GetJSON() { return JSONNodeText(this); }

void TXMLNode::SetJSON(const QByteArray &text) { JSONReadInto(this, text); }

// Reads from the stream's current position to its end and parses into this node. Children and
// attributes are dropped beforehand, so a failed parse does not bring the old ones back.
void TXMLNode::LoadFromStream(TStream *stream)
{
    kAssert(stream != nullptr);
    m_children.Clear();
    m_attributes.Clear();
    const QByteArray text = stream->ReadRest();
    TXMLParser parser(text, m_options, this);
    parser.Parse();
}

void TXMLNode::SaveToStream(TStream *stream)
{
    kAssert(stream != nullptr);
    // The flags mean, in order: not formatted, not converted to UTF-8, and texts written raw.
    TXMLBuilder builder(stream, false, false, true);
    builder.WriteNode(this);
    builder.Flush();
}

// ---- TXMLDocument

TXMLDocument::TXMLDocument() = default;

// The document answers IID_IJSONNode itself, so JSONNodeOf on a document gives the document and
// not its top node.
HRESULT TXMLDocument::QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IUnknown || iid == IID_IXMLDocument)
        *out = static_cast<IXMLDocument *>(this);
    else if (iid == IID_IJSONDocument)
        *out = static_cast<IJSONDocument *>(this);
    else if (iid == IID_IJSONNode)
        *out = static_cast<IJSONNode *>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TXMLDocument::Release()
{
    const int32_t r = --m_refCount;
    if (r == 0)
        delete this;
    return ULONG(r);
}

// Throws if there is a top node already. The document and the caller both hold the new node, so
// dropping the result does not lose it.
KIntfPtr<IXMLNode> TXMLDocument::CreateRootNode(const QByteArray &name)
{
    if (m_top)
        throw EXMLException(QStringLiteral("XML 文档只能有一个顶层节点"));
    KIntfPtr<IXMLNode> node = CreateNode(name, xntElement);
    m_top = KIntfPtr<TXMLNode>(TXMLNode::from(node.get()));
    return node;
}

KIntfPtr<IXMLNode> TXMLDocument::CreateNode(const QByteArray &name, uint8_t nodeType)
{
    auto *node = new TXMLNode(nodeType, m_options);
    node->setName(name);
    return KIntfPtr<IXMLNode>(node);
}

QByteArray TXMLDocument::buildText(bool rawTexts)
{
    TBlockMemoryStream stream(4096);
    {
        // The third argument stays false, so the text is not converted to UTF-8 even if the
        // declaration names it. SaveToStream is the one that converts.
        TXMLBuilder builder(&stream, m_formatted, false, rawTexts);
        if (m_withDeclaration)
            builder.WriteDeclaration(m_version, m_encoding);
        if (m_top)
            builder.WriteNode(m_top.get());
        builder.Flush();
    }
    return stream.bytes();
}

QByteArray TXMLDocument::GetXML() { return buildText(false); }
QByteArray TXMLDocument::GetRawXML() { return buildText(true); }

void TXMLDocument::LoadFromFile(const QString &fileName)
{
    TFileStream stream(fileName, fmOpenRead);
    stream.SetPosition(0);
    LoadFromStream(&stream);
    // Set after the load, so a failed one leaves the former file name.
    m_fileName = fileName;
}

// The shared end of the XML loads. The old tree, the count of unclosed elements and the version
// are reset before parsing, so a parse that throws leaves a document without a top node. The
// encoding is replaced only once the parse has succeeded.
void TXMLDocument::parseText(const QByteArray &text, int startPosition, int positionOffset)
{
    m_top.reset();
    m_unclosedElements = 0;
    m_version = QByteArrayLiteral("1.0");
    TXMLParser parser(text, m_options, nullptr);
    parser.Parse(startPosition, positionOffset);
    m_top = KIntfPtr<TXMLNode>(parser.top());
    m_unclosedElements = parser.unclosedElements();
    m_version = parser.version();
    m_encoding = parser.encoding();
}

namespace {
// The encoding named by the start of the text, and whether it opens with a byte-order mark.
// Only a declaration at the start counts, read as the parser will read it, so the bytes are
// taken in the encoding that the loaded document then names.
QByteArray sniffEncoding(const QByteArray &bytes, bool &bom)
{
    // The mark outweighs the declaration: with it the bytes count as utf-8 whatever the
    // declaration names.
    bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        return QByteArrayLiteral("utf-8");
    int i = 0;
    while (i < bytes.size() && (bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == ' '))
        ++i;
    if (bytes.mid(i, 6) != "<?xml ")
        return QByteArray();
    const int close = bytes.indexOf('>', i);
    if (close < 0 || bytes[close - 1] != '?')
        return QByteArray(); // the parse refuses it
    QByteArray encoding, version;
    try {
        TXMLParser::ReadDeclaration(bytes.constData() + i, bytes.constData() + close + 1, encoding, version);
    } catch (const Exception &) {
        return QByteArray(); // the parse refuses it
    }
    return encoding;
}
} // namespace

void TXMLDocument::LoadFromStream(TStream *stream)
{
    kAssert(stream != nullptr);
    QByteArray bytes = stream->ReadRest();
    bool bom = false;
    const QByteArray sniffed = sniffEncoding(bytes, bom);
    // Without a mark or a usable declaration the document's present encoding stays and decides
    // below whether the bytes are converted.
    if (!sniffed.isEmpty())
        m_encoding = sniffed;
    // Dropped before the conversion, so invalid UTF-8 also leaves the document empty.
    m_top.reset();
    if (vsys::equalsIgnoreAsciiCase(m_encoding, QByteArrayLiteral("utf-8"))) {
        int errorPosition = 0;
        if (!utf8ToGbk(bytes, bom ? 3 : 0, errorPosition))
            throw EXMLException(QStringLiteral("XML 文本不是有效的 UTF-8 编码，错误位置 %1").arg(errorPosition));
        // The mark counts as one character of the text.
        parseText(bytes, 1, bom ? 1 : 0);
    } else {
        parseText(bytes, 1, 0);
    }
}

// Takes the text as it is: no byte-order mark is looked for and no UTF-8 is converted, even if the
// declaration names it. Bytes in UTF-8 belong in LoadFromStream.
void TXMLDocument::LoadFromXML(const QByteArray &text) { parseText(text, 1, 0); }

void TXMLDocument::SaveToFile(const QString &fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
}

void TXMLDocument::SaveToStream(TStream *stream)
{
    kAssert(stream != nullptr);
    // The encoding decides the bytes as well as the declaration, so changing it before a save
    // changes the output even when no declaration is written.
    const bool toUtf8 = vsys::equalsIgnoreAsciiCase(m_encoding, QByteArrayLiteral("utf-8"));
    TXMLBuilder builder(stream, m_formatted, toUtf8, true);
    if (m_withDeclaration)
        builder.WriteDeclaration(m_version, m_encoding);
    if (m_top)
        builder.WriteNode(m_top.get());
    builder.Flush();
}

void TXMLDocument::LoadFromJSONFile(const QString &fileName)
{
    TFileStream stream(fileName, fmOpenRead);
    stream.SetPosition(0);
    LoadFromJSONStream(&stream);
    m_fileName = fileName;
}

void TXMLDocument::LoadFromJSONStream(TStream *stream)
{
    kAssert(stream != nullptr);
    const QByteArray text = stream->ReadRest();
    // Read into a local first, so a throw here keeps the old tree, unlike the XML loads. Version
    // and encoding are not touched.
    KIntfPtr<TXMLNode> top = JSONReadDocument(text);
    m_top = top;
}

void TXMLDocument::SaveToJSONFile(const QString &fileName)
{
    TFileStream stream(fileName, fmCreate);
    SaveToJSONStream(&stream);
}

void TXMLDocument::SaveToJSONStream(TStream *stream)
{
    kAssert(stream != nullptr);
    // Without a top node nothing is written, and the stream stays as it was.
    if (m_top)
        JSONWriteStream(m_top.get(), stream);
}

QByteArray TXMLDocument::GetJSON() { return m_top ? JSONNodeText(m_top.get()) : QByteArray(); }

// Reads the text as the document's new tree, as a JSON load does.
void TXMLDocument::SetJSON(const QByteArray &text) { m_top = JSONReadDocument(text); }

// ---- free functions

KIntfPtr<IXMLDocument> NewXMLDocument(bool withDeclaration, bool formatted)
{
    auto *doc = new TXMLDocument();
    KIntfPtr<IXMLDocument> result(doc);
    doc->SetWithDeclaration(withDeclaration);
    doc->SetFormatted(formatted);
    return result;
}

int XMLDocumentUnclosedElements(IXMLDocument *document)
{
    // A null pointer or another implementation of the interface fails the cast and gives 0, the
    // same answer as a document with no unclosed elements.
    auto *doc = dynamic_cast<TXMLDocument *>(document);
    return doc ? doc->UnclosedElements() : 0;
}

// A load that throws passes through to the caller, and the new document is released on the way.
KIntfPtr<IXMLDocument> LoadXMLDocument(const QString &fileName)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->LoadFromFile(fileName);
    return doc;
}

KIntfPtr<IJSONDocument> JSONDocumentOf(IXMLDocument *document) { return queryIntf<IJSONDocument>(document, IID_IJSONDocument); }

KIntfPtr<IJSONNode> JSONNodeOf(IUnknown *object) { return queryIntf<IJSONNode>(object, IID_IJSONNode); }
