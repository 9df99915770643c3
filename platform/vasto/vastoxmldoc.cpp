/*
 * Implements the XML document with its nodes, attribute lists and child lists, and the escaping
 * and typed conversions they use. A load finds the encoding, turns UTF-8 into the internal GBK
 * text and hands it to TXMLParser; a save sends the tree through TXMLBuilder, and the JSON calls
 * go to the JSON routines. Both lists are members of their node and pass reference counting on to
 * it. Attributes stay packed in one byte array until a caller needs an attribute object. The
 * dialect's model flag chooses between two sets of rules for parsing, list membership and
 * lifetime.
 */
#include "vastoxmldoc.h"
#include "vastojson.h"
#include "vastostreamutils.h"
#include "vasto/vastosysutils.h"
#include "vastoxmlparser.h"
#include "text/kgbkcodec.h"
#include <QFile>
#include <QIODevice>
#include <QVarLengthArray>
#include <array>
#include <cstddef>
#include <cstring>

EXMLException::~EXMLException() = default;

void raiseIndexOutOfRange() { throw EXMLException(QStringLiteral("访问索引越界")); }

// Rotates the hash left by two bits and mixes in each byte with A to Z lowered, so names that
// differ only in ASCII case hash alike, as the attribute search requires. "Ab" gives 0x61, then
// 0x184 ^ 0x62 = 0x1E6.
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

// The first pass adds up how many bytes the references take beyond the characters they replace,
// the second writes into a buffer reserved once. "a<b&c" has 5 bytes, gains 3 and 4, and becomes
// 12 bytes long.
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
    // Nothing to replace: the text is returned as it is, without a copy.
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

// Compacts the text in place; the write position cannot overtake the read position. It drops the
// padding left by overwriteAll as well as NUL bytes that were in the text before.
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

// Replaces each reference by its character and pads the rest with NUL bytes, so the length stays
// the same and nothing has to move: "a&lt;b" becomes a, <, three NULs, b. The caller closes the
// gaps afterwards with removeNuls.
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

QByteArray XMLResolve(const QByteArray &text, uint16_t options)
{
    if (text.indexOf('&') < 0) {
        // NUL bytes are dropped here too, so a text without references is treated like one with
        // them.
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
    // The padding keeps a resolved '&' apart from what follows it: "&amp;quot;" becomes '&', four
    // NULs and "quot;", which the later pass for "&quot;" cannot match. Closing the gaps between
    // the passes would resolve such text twice.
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

// Collects six bits per character and writes three bytes for every four characters. On failure
// bytes may already hold the groups decoded before the end.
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
        // Characters outside the alphabet, such as line breaks, are skipped and do not count
        // towards a group.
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
    // Two characters are 12 bits, of which the top 8 count: "QQ==" gives 16 << 6 | 16 = 1040, and
    // 1040 >> 4 is 65, the letter A. Three characters are 18 bits and give two bytes.
    if (n == 2) {
        bytes.append(char(group >> 4));
    } else if (n == 3) {
        bytes.append(char(group >> 10));
        bytes.append(char(group >> 2));
    }
    return true;
}

namespace xmltyped {

// Any text other than "true" in some ASCII case is false, including "1" and the empty text.
bool asBoolean(const QByteArray &raw) { return vsys::equalsIgnoreAsciiCase(raw, QByteArrayLiteral("True")); }

double asFloat(const QByteArray &raw)
{
    double value = 0;
    // The whole text must be a number; otherwise the result is 0 and the caller is not told.
    return vsys::tryReadFloat(raw, value) ? value : 0;
}

QByteArray fromBoolean(bool value) { return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False"); }

QByteArray fromFloat(double value) { return vsys::formatFloat(value); }

// An empty text, or one that decodes to no bytes, succeeds with an invalid variant; false is
// returned only when the decoding fails.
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

QByteArray fromBinary(const QVariant &value)
{
    // The counterpart of asBinary: no value is written as an empty text. Any type other than a
    // byte array is refused, not converted.
    if (value.isNull() || !value.isValid())
        return QByteArray();
    if (value.userType() != QMetaType::QByteArray)
        throw Exception(QStringLiteral("Invalid variant type conversion"));
    return Base64Encode(value.toByteArray());
}

} // namespace xmltyped

namespace {
// The conversions are reached through these pointers, so typed access can differ between dialects.
// Attributes keep only the address of their dialect, which therefore has to outlive them; this one
// lives as long as the program.
const TXMLDialect kInterchangeDialect = [] {
    TXMLDialect d;
    d.toInteger = vsys::readInt64;
    d.toFloat = xmltyped::asFloat;
    d.fromFloat = xmltyped::fromFloat;
    d.toBinary = xmltyped::asBinary;
    d.fromBinary = xmltyped::fromBinary;
    return d;
}();
} // namespace

const TXMLDialect &XMLInterchangeDialect() { return kInterchangeDialect; }

// ---- TXMLTextCache

namespace {
// Must be a power of two, because get() takes the slot from the low bits of the hash with a mask.
constexpr int kCacheSlots = 4096;
constexpr int kCacheMaxLength = 24;
} // namespace

TXMLTextCache::TXMLTextCache() : m_slots(kCacheSlots) {}

// Returns a shared copy of a short text that was seen before. Each hash has exactly one slot; a
// different text that falls on it simply replaces the old one. Texts above kCacheMaxLength are
// copied without touching the cache.
QByteArray TXMLTextCache::get(const char *data, int length)
{
    if (length <= 0)
        return QByteArray();
    if (length > kCacheMaxLength)
        return QByteArray(data, length);
    // Eight bytes at a time: the texts are names and the blanks between tags.
    uint64_t h = uint64_t(length) * 0x9E3779B97F4A7C15ull;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        // Copied, not cast, because the data may start at any address.
        std::memcpy(&word, data + i, sizeof word);
        h = (h ^ word) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    // The remaining bytes, at most seven, are packed into one word, the first in the lowest byte.
    uint64_t tail = 0;
    for (int k = 0; i < length; ++i, k += 8)
        tail |= uint64_t(uint8_t(data[i])) << k;
    h = (h ^ tail) * 0x100000001B3ull;
    // Brings the upper half down, since only the low 12 bits select the slot.
    h ^= h >> 32;
    QByteArray &slot = m_slots.data()[int(h & (kCacheSlots - 1))];
    // The bytes themselves are compared, so two texts with the same hash cannot be mistaken for
    // each other.
    if (slot.size() != length || std::memcmp(slot.constData(), data, size_t(length)) != 0)
        slot = QByteArray(data, length);
    return slot;
}

// Hands out room for size bytes that the caller must fill. Small requests are cut one after
// another from a common block, and shared tells the caller that owner holds the whole block, not
// just its own bytes.
char *TXMLTextCache::place(int size, QByteArray &owner, bool &shared)
{
    // One allocation for thousands of small lists instead of one each.
    constexpr int kBlockSize = 1 << 16;
    // Requests above 4096 bytes get an array of their own, which limits what is left unused when a
    // block is given up.
    if (size > kBlockSize / 16) {
        owner = QByteArray(size, Qt::Uninitialized);
        shared = false;
        return owner.data();
    }
    // A request that no longer fits starts a new block. The old one lives on as long as some node
    // still refers to it.
    if (m_block.isNull() || m_blockUsed + size > m_block.size()) {
        m_block = QByteArray(kBlockSize, Qt::Uninitialized);
        m_blockUsed = 0;
    }
    // This reference keeps the bytes alive after the cache has moved on or is gone. A non-const
    // access to the block would now detach and copy it, which is why constData() is used below.
    owner = m_block;
    shared = true;
    // Written through the cache's own reference: the nodes' references only read.
    char *room = const_cast<char *>(m_block.constData()) + m_blockUsed;
    m_blockUsed += size;
    return room;
}

// ---- TXMLNodeAttribute

TXMLNodeAttribute::TXMLNodeAttribute(const QByteArray &name, uint16_t options, const TXMLDialect *dialect)
    : m_hash(XMLNameHash(name)), m_options(options), m_dialect(dialect), m_name(name)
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

ULONG TXMLNodeAttribute::Release()
{
    // The count is kept in a local variable because the object may be gone when it is returned.
    const int32_t r = --m_refCount;
    if (r == 0)
        delete this;
    return ULONG(r);
}

namespace {
void appendQuotedValue(QByteArray &out, const QByteArray &value)
{
    out.append('"');
    // A '"' read inside apostrophes would end the value early.
    if (value.indexOf('"') < 0) {
        out.append(value);
    } else {
        // The stored value is still in its escaped form, so '&' and '<' are left alone; escaping
        // them here would do it twice.
        for (const char c : value) {
            if (c == '"')
                out.append("&quot;", 6);
            else
                out.append(c);
        }
    }
    out.append('"');
}

// The first '=' at or after from that lies outside quotes, or -1. The model dialect counts
// double quotes only.
template <bool Model> int equalsOutsideQuotes(const char *data, int from, int end)
{
    // An odd count means the scan is inside quotes of that kind, where an '=' belongs to a value.
    int doubles = 0, singles = 0;
    for (int i = from; i < end; ++i) {
        const char c = data[i];
        if (c == '"')
            ++doubles;
        else if (c == '\'' && !Model)
            ++singles;
        else if (c == '=' && (doubles & 1) == 0 && (singles & 1) == 0)
            return i;
    }
    return -1;
}

// The bytes at which the scan for an attribute's '=' stops.
constexpr struct AttributeStops {
    // Filled at compile time, so the scan over a name costs one table lookup per byte.
    bool stop[256];
    constexpr AttributeStops() : stop()
    {
        stop[uint8_t('=')] = stop[uint8_t('"')] = stop[uint8_t('\'')] = true;
    }
    constexpr bool operator[](uint8_t b) const { return stop[b]; }
} kAttributeStops;

int equalsOutsideQuotes(const char *data, int from, int end, bool model)
{
    return model ? equalsOutsideQuotes<true>(data, from, end) : equalsOutsideQuotes<false>(data, from, end);
}
} // namespace

QByteArray TXMLNodeAttribute::GetXMLText()
{
    QByteArray out = m_name;
    out.append('=');
    appendQuotedValue(out, m_value);
    return out;
}

void TXMLNodeAttribute::SetName(const QByteArray &name)
{
    m_name = vsys::trim(name);
    // The hash has to follow every change of the name, as find() compares it before the name.
    m_hash = XMLNameHash(m_name);
}

// Splits at the first '=' outside quotes: id="7" gives the name id and the value 7. The value is
// trimmed first so that its quotes are at the ends. Without an '=' the whole text becomes the name
// and the value is empty.
void TXMLNodeAttribute::SetXMLText(const QByteArray &text)
{
    const int eq = equalsOutsideQuotes(text.constData(), 0, text.size(), m_dialect->model);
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

// The list is a member of its node and stores no pointer back; options, dialect and reference
// counting all come from the node, so holding the list keeps the node's memory alive.
TXMLNode *TXMLNodeAttributes::owner() const { return TXMLNode::ofAttributes(this); }
ULONG TXMLNodeAttributes::AddRef() { return owner()->innerAddRef(); }
ULONG TXMLNodeAttributes::Release() { return owner()->innerRelease(); }
uint16_t TXMLNodeAttributes::options() const { return owner()->options(); }
const TXMLDialect *TXMLNodeAttributes::dialect() const { return owner()->dialect(); }

QByteArray TXMLNodeAttributes::lookupName(const QByteArray &name) const
{
    // The model dialect trims names before looking them up, the other one takes them literally.
    return owner()->isModel() ? vsys::trim(name) : name;
}

int32_t TXMLNodeAttributes::IndexOf(const QByteArray &name)
{
    const QByteArray key = lookupName(name);
    return find(key.constData(), key.size());
}

int TXMLNodeAttributes::count() const
{
    if (isObjects())
        return m_items.Count();
    // The packed form stores no count, so this walks all entries; avoid calling it in a loop over
    // the attributes.
    int n = 0;
    forEach([&n](const Entry &) { ++n; });
    return n;
}

// Lengths below 255 take one byte. Longer ones are the byte 255 followed by the length as four
// bytes in the machine's own order, so 300 takes five bytes in all.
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

// Gives the index of the first attribute with the name, compared without ASCII case, or -1. The
// index holds in both forms, since materialize() keeps the order.
int TXMLNodeAttributes::find(const char *name, int length) const
{
    if (isObjects()) {
        const uint32_t hash = XMLNameHash(name, length);
        for (int i = 0; i < m_items.Count(); ++i) {
            const TXMLNodeAttribute *a = m_items.at(i);
            if (a->hash() == hash && vsys::equalsIgnoreAsciiCase(a->name().constData(), a->name().size(), name, length))
                return i;
        }
        return -1;
    }
    // Names equal without case have equal hashes: the comparison alone decides.
    int index = 0, found = -1;
    forEach([&](const Entry &e) {
        // The walk visits every entry even after a hit, so the test on found is what keeps the
        // first match.
        if (found < 0 && vsys::equalsIgnoreAsciiCase(e.name, e.nameLength, name, length))
            found = index;
        ++index;
    });
    return found;
}

bool TXMLNodeAttributes::rawValueOf(const char *name, int length, QByteArray &value) const
{
    if (isObjects()) {
        const int i = find(name, length);
        if (i < 0)
            return false;
        value = m_items.at(i)->value();
        return true;
    }
    // The first entry of the name, in one pass.
    const char *p = m_packedData;
    const char *end = p + m_packedSize;
    while (p < end) {
        int n, v;
        p = readLength(p, n);
        p = readLength(p, v);
        // An entry is both lengths, then the name, then the value, so after the two reads p stands
        // on the name and the value begins n bytes later.
        if (vsys::equalsIgnoreAsciiCase(p, n, name, length)) {
            value = QByteArray(p + n, v);
            return true;
        }
        p += n + v;
    }
    return false;
}

// Adds one entry at the end of out: id with the value 7 is stored as 2, 1, i, d, 7, which is five
// bytes. The name and value must not point into out, because growing it can move its bytes.
void TXMLNodeAttributes::appendPacked(QByteArray &out, const char *name, int nameLength, const char *value, int valueLength)
{
    // One growth of the array for the whole entry.
    const int at = out.size();
    out.resize(at + (nameLength < 255 ? 1 : 5) + (valueLength < 255 ? 1 : 5) + nameLength + valueLength);
    char *w = out.data() + at;
    for (const int n : {nameLength, valueLength}) {
        if (n < 255) {
            *w++ = char(n);
        } else {
            *w++ = char(255);
            const int32_t v = n;
            std::memcpy(w, &v, sizeof v);
            w += sizeof v;
        }
    }
    std::memcpy(w, name, size_t(nameLength));
    std::memcpy(w + nameLength, value, size_t(valueLength));
}

// Moves the packed bytes out and leaves the list without any. From a shared block only this list's
// own slice is copied, since the owner there is the whole block.
QByteArray TXMLNodeAttributes::takePacked()
{
    QByteArray bytes = m_packedShared ? QByteArray(m_packedData, m_packedSize) : std::move(m_packedOwner);
    clearPacked();
    return bytes;
}

void TXMLNodeAttributes::setPacked(QByteArray bytes)
{
    m_packedOwner = std::move(bytes);
    // Taken after the move, because m_packedData has to point into the array the list now owns.
    m_packedData = m_packedOwner.constData();
    m_packedSize = m_packedOwner.size();
    m_packedShared = false;
}

void TXMLNodeAttributes::clearPacked()
{
    m_packedOwner = QByteArray();
    m_packedData = nullptr;
    m_packedSize = 0;
    m_packedShared = false;
}

// Sets a value without going through an attribute object as long as the list is packed. A new name
// is appended; for a known one the packed array is rebuilt, as the new value may differ in length.
void TXMLNodeAttributes::setRaw(const char *name, int nameLength, const char *value, int valueLength)
{
    if (isObjects()) {
        findOrAdd(QByteArray(name, nameLength))->SetRawText(QByteArray(value, valueLength));
        return;
    }
    const int i = find(name, nameLength);
    if (i < 0) {
        QByteArray bytes = takePacked();
        appendPacked(bytes, name, nameLength, value, valueLength);
        setPacked(std::move(bytes));
        return;
    }
    // A repeated name keeps its first place and takes the new value.
    const QByteArray old = takePacked();
    QByteArray bytes;
    const char *p = old.constData();
    const char *end = p + old.size();
    for (int k = 0; p < end; ++k) {
        int n, v;
        p = readLength(p, n);
        p = readLength(p, v);
        if (k == i)
            appendPacked(bytes, p, n, value, valueLength);
        else
            appendPacked(bytes, p, n, p + n, v);
        p += n + v;
    }
    setPacked(std::move(bytes));
}

// Turns the packed entries into attribute objects, in the same order, and gives the packed bytes
// up. Methods that hand out or delete single attributes call it first; it does nothing when there
// are objects already or no entries.
void TXMLNodeAttributes::materialize()
{
    if (isObjects() || !hasPacked())
        return;
    const uint16_t o = options();
    // The bytes are moved into a local array first, so they outlast the clearing of the packed
    // form while the entries are read.
    const QByteArray packed = takePacked();
    const char *p = packed.constData();
    const char *end = p + packed.size();
    while (p < end) {
        int n, v;
        p = readLength(p, n);
        p = readLength(p, v);
        auto *a = new TXMLNodeAttribute(QByteArray(p, n), o, dialect());
        a->SetRawText(QByteArray(p + n, v));
        m_items.Add(a);
        p += n + v;
    }
}

void TXMLNodeAttributes::Clear()
{
    m_items.Clear();
    clearPacked();
}

void TXMLNodeAttributes::Delete(int32_t index)
{
    // An index out of range is ignored here, whereas GetItem raises an error for it.
    if (index < 0 || index >= count())
        return;
    materialize();
    m_items.Delete(index);
}

// Returns the attribute with this name and creates it with an empty value if there is none, so
// names stay unique within the list.
TXMLNodeAttribute *TXMLNodeAttributes::findOrAdd(const QByteArray &name)
{
    materialize();
    const int i = find(name.constData(), name.size());
    if (i >= 0)
        return m_items.at(i);
    auto *a = new TXMLNodeAttribute(name, options(), dialect());
    m_items.Add(a);
    return a;
}

KIntfPtr<IXMLNodeAttribute> TXMLNodeAttributes::Add(const QByteArray &name)
{
    return KIntfPtr<IXMLNodeAttribute>(findOrAdd(lookupName(name)));
}

KIntfPtr<IXMLNodeAttribute> TXMLNodeAttributes::GetItem(int32_t index)
{
    if (index < 0 || index >= count())
        raiseIndexOutOfRange();
    // The caller gets the list's own object, so a change made through it is a change of the node.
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
        // Wraps the bytes without copying them; the wrapper is used only during this call, while
        // the packed bytes stay in place.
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

// An empty target in packed form just shares the other list's bytes and block. Otherwise the
// entries are merged one by one: names already present take the new value, others are added.
void TXMLNodeAttributes::copyFrom(const TXMLNodeAttributes &other)
{
    if (!other.isObjects() && !isObjects() && !hasPacked()) {
        m_packedOwner = other.m_packedOwner;
        m_packedData = other.m_packedData;
        m_packedSize = other.m_packedSize;
        m_packedShared = other.m_packedShared;
        return;
    }
    other.forEach([&](const Entry &e) { setRaw(e.name, e.nameLength, e.value, e.valueLength); });
}

// The dialect is tested once per tag here, and the parsing loop is compiled separately for each.
void TXMLNodeAttributes::parseInto(const char *begin, const char *end, TXMLTextCache *cache)
{
    if (owner()->isModel())
        parseText<true>(begin, end, cache);
    else
        parseText<false>(begin, end, cache);
}

// Works in two steps: it collects the positions of names and values in the text, then writes all
// entries into one packed array of exactly the needed size. With a="1" A='2' the second name
// matches the first without case, so the result is the single attribute a with the value 2.
template <bool Model> void TXMLNodeAttributes::parseText(const char *begin, const char *end, TXMLTextCache *cache)
{
    constexpr bool model = Model;
    if (isObjects() || !m_packedOwner.isNull())
        Clear();
    // Offsets into the source text; nothing is copied until the size of all entries is known.
    struct Span {
        int name, nameLength, value, valueLength;
        uint32_t hash;
    };
    // The attributes of one tag are gathered first and written in one allocation of their size.
    QVarLengthArray<Span, 16> spans;
    const int length = int(end - begin);
    int p = 0; // 0-based; the text is read while the 1-based position is below the length
    // The model dialect keeps the attributes read before a fault.
    bool bad = false;
    while (p + 1 < length && !bad) {
        // Up to the first '=' or quote; the general count of quotes only when a quote comes first.
        int eq = p;
        while (eq < length && !kAttributeStops[uint8_t(begin[eq])])
            ++eq;
        if (eq < length && begin[eq] != '=')
            eq = equalsOutsideQuotes<Model>(begin, eq, length);
        else if (eq == length)
            eq = -1;
        if (eq < 0) {
            bad = true;
            break;
        }
        int nb = p, ne = eq;
        while (nb < ne && uint8_t(begin[nb]) < 33)
            ++nb;
        while (ne > nb && uint8_t(begin[ne - 1]) < 33)
            --ne;
        // A quote or '>' in a name is damage (quotes hid the '>'), and would not read back.
        if (model && (std::memchr(begin + nb, '>', size_t(ne - nb)) || std::memchr(begin + nb, '"', size_t(ne - nb)))) {
            bad = true;
            break;
        }
        // Whatever stands between the '=' and the next quote is skipped.
        int q1 = eq + 1;
        while (q1 < length && begin[q1] != '"' && begin[q1] != '\'')
            ++q1;
        // The value ends at the next quote of the kind that opened it, so the other kind may stand
        // inside.
        const void *close = q1 < length ? std::memchr(begin + q1 + 1, begin[q1], size_t(length - q1 - 1)) : nullptr;
        if (!close) {
            bad = true;
            break;
        }
        const int q2 = int(static_cast<const char *>(close) - begin);
        // A value without a name is passed over silently.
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
    // The general dialect refuses the tag before anything is stored. The model dialect goes on if
    // it has read at least one attribute, stores what it has and throws at the end.
    if (bad && (!model || spans.isEmpty()))
        throw EXMLException(QStringLiteral("XML 属性标识符号不匹配"));
    if (spans.isEmpty())
        return;
    int size = 0;
    // Must agree with what putLength and the copies below write, because they do not check for the
    // end of the room.
    for (const Span &span : spans)
        size += (span.nameLength < 255 ? 1 : 5) + (span.valueLength < 255 ? 1 : 5) + span.nameLength + span.valueLength;
    char *w;
    if (cache) {
        w = cache->place(size, m_packedOwner, m_packedShared);
    } else {
        m_packedOwner = QByteArray(size, Qt::Uninitialized);
        m_packedShared = false;
        w = m_packedOwner.data();
    }
    m_packedData = w;
    m_packedSize = size;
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
    // Thrown only after the attributes are stored, so a caller that catches it still finds them in
    // the node.
    if (bad)
        throw EXMLException(QStringLiteral("XML 属性标识符号不匹配"));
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

// Nodes held elsewhere can outlive the list, so each one forgets its parent here and would
// otherwise point to a node that is gone.
TXMLNodeList::~TXMLNodeList()
{
    for (int i = 0; i < m_items.Count(); ++i) {
        TXMLNode *node = m_items.at(i);
        detach(node);
        node->leaveList();
    }
}
ULONG TXMLNodeList::AddRef() { return owner()->innerAddRef(); }
ULONG TXMLNodeList::Release() { return owner()->innerRelease(); }

TXMLNode *TXMLNodeList::parentOfItems() const
{
    TXMLNode *o = owner();
    // A model node whose own references are gone can still be kept by its list; nodes in that list
    // then have no parent.
    return o->isGone() ? nullptr : o;
}

// Walks from the owner up to the root and throws if the node is met, the owner included. Without
// it a tree could contain itself, and walks such as GetLevel would not end.
void TXMLNodeList::checkNotAncestor(TXMLNode *node) const
{
    for (const TXMLNode *n = parentOfItems(); n; n = n->parent())
        if (n == node)
            throw EXMLException(owner()->isModel() ? QStringLiteral("XML 节点不能成为自身的子节点")
                                                   : QStringLiteral("XML 节点不能加入其自身或其下级节点之下"));
}

// Takes a node out of its present list before it is inserted into another place. If that is this
// same list, index is adjusted for the gap: moving A in A, B, C to index 2 first removes A, index
// becomes 1, and the result is B, A, C.
void TXMLNodeList::leaveOldList(TXMLNode *node, int &index)
{
    TXMLNode *old = node->parent();
    if (!old)
        return;
    TXMLNodeList &list = old->children();
    const int at = list.indexOf(node);
    // The node may name a parent whose list does not hold it, as SetParentNode sets the pointer
    // alone.
    if (at < 0)
        return;
    list.Delete(at);
    if (&list == this && at < index)
        --index;
}

void TXMLNodeList::detach(TXMLNode *node) const
{
    // A node that leaves the list of the parent it names forgets that parent.
    if (node->parent() == owner())
        node->setParent(nullptr);
}

// Adds a node without looking for a cycle or an old list. It suits nodes that are newly created,
// as in AddChild and CloneNode; for others use Add or Insert.
void TXMLNodeList::append(TXMLNode *node)
{
    m_items.Add(node);
    node->enterList();
    node->setParent(parentOfItems());
}

int32_t TXMLNodeList::Add(IXMLNode *node)
{
    TXMLNode *n = TXMLNode::from(node);
    if (!n)
        return -1;
    // In the model dialect a node has one place only, so adding moves it there from its old list.
    // Otherwise it may stand in several lists, and its parent is the one it joined last.
    if (owner()->isModel()) {
        Insert(m_items.Count(), node);
        return m_items.Count() - 1;
    }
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

// Compares names one after another without ASCII case and returns the first match or -1; the cost
// grows with the number of children.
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
    // Parent and list count are updated first, because removing the entry may release the last
    // reference to the node.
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

void TXMLNodeList::Clear()
{
    // Deleting from the end saves moving the remaining entries each time.
    while (m_items.Count() > 0)
        Delete(m_items.Count() - 1);
}

void TXMLNodeList::Insert(int32_t index, IXMLNode *node)
{
    TXMLNode *n = TXMLNode::from(node);
    if (!n)
        return;
    // Checked before the node leaves its old list, so a refused insertion leaves it where it was.
    checkNotAncestor(n);
    if (owner()->isModel()) {
        // Held while it leaves its old list, which may hold its last reference.
        KIntfPtr<TXMLNode> keep(n);
        leaveOldList(n, index);
        // Limited only now, since the list may just have become one entry shorter.
        index = qBound(0, index, m_items.Count());
        m_items.Insert(index, n);
        n->enterList();
        n->setParent(parentOfItems());
        return;
    }
    m_items.Insert(index, n);
    n->enterList();
    n->setParent(owner());
}

void TXMLNodeList::Move(int32_t currentIndex, int32_t newIndex)
{
    // The model dialect ignores indexes outside the list; otherwise they go to m_items as they
    // are.
    if (owner()->isModel()) {
        const int n = m_items.Count();
        if (currentIndex < 0 || currentIndex >= n || newIndex < 0 || newIndex >= n)
            return;
    }
    m_items.Move(currentIndex, newIndex);
}

void TXMLNodeList::Exchange(int32_t index1, int32_t index2)
{
    if (owner()->isModel()) {
        const int n = m_items.Count();
        if (index1 < 0 || index1 >= n || index2 < 0 || index2 >= n)
            return;
    }
    m_items.Exchange(index1, index2);
}

KIntfPtr<IXMLNode> TXMLNodeList::GetNode(int32_t index) { return KIntfPtr<IXMLNode>(m_items.Get(index)); }

// ---- TXMLNode

TXMLNode::TXMLNode(uint8_t type, uint16_t options)
    : m_type(type), m_options(options)
{
}


// References to a node's lists end up here. A model node counts them apart from its own, so it can
// tell when only a list is still held; in the other dialect both share one count.
ULONG TXMLNode::innerAddRef()
{
    if (!isModel())
        return AddRef();
    return ULONG(++static_cast<TXMLModelNode *>(this)->m_innerRefs);
}

ULONG TXMLNode::innerRelease()
{
    if (!isModel())
        return Release();
    auto *self = static_cast<TXMLModelNode *>(this);
    const int32_t r = --self->m_innerRefs;
    // The node is deleted only when neither it nor one of its lists is referenced any more.
    if (r == 0 && m_refCount == 0)
        delete self;
    return ULONG(r);
}

// Runs when the last direct reference to a model node goes. If a list of it is still held, the
// node's memory must stay, so it is only marked as gone; innerRelease deletes it later.
void TXMLModelNode::lastReferenceGone()
{
    if (m_innerRefs == 0) {
        delete this;
        return;
    }
    // Its list or attributes live on without it: its children have no parent any more.
    m_gone = true;
    TXMLNodeList &list = children();
    for (int i = 0; i < list.count(); ++i)
        if (list.at(i)->parent() == this)
            list.at(i)->setParent(nullptr);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Computes the node's address from that of its member by subtracting the member's offset. This
// holds only for lists that are members of a TXMLNode; a list created on its own would give a
// meaningless address. ofChildren does the same for the child list.
TXMLNode *TXMLNode::ofAttributes(const TXMLNodeAttributes *a)
{
    return reinterpret_cast<TXMLNode *>(reinterpret_cast<char *>(const_cast<TXMLNodeAttributes *>(a)) - offsetof(TXMLNode, m_attributes));
}

TXMLNode *TXMLNode::ofChildren(const TXMLNodeList *l)
{
    return reinterpret_cast<TXMLNode *>(reinterpret_cast<char *>(const_cast<TXMLNodeList *>(l)) - offsetof(TXMLNode, m_children));
}
#pragma GCC diagnostic pop

// Gets from an interface to the implementing node through an id that only TXMLNode answers. The
// result is null for a null pointer and for any other object, and it is not counted, so the caller
// must know that the node is held.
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
    // Shared by the public interfaces; the internal id has returned before this point without a
    // reference.
    AddRef();
    return S_OK;
}

ULONG TXMLNode::Release()
{
    const int32_t r = --m_refCount;
    if (r == 0) {
        // A model node may have to outlive this moment for the sake of its lists, so it decides
        // itself whether to delete.
        if (isModel())
            static_cast<TXMLModelNode *>(this)->lastReferenceGone();
        else
            delete this;
    }
    return ULONG(r);
}

namespace {
QByteArray specialName(uint8_t type)
{
    switch (type) {
    case xntText:
        return QByteArrayLiteral("#text");
    case xntCData:
        return QByteArrayLiteral("#cdata-section");
    case xntComment:
        return QByteArrayLiteral("#comment");
    default:
        return QByteArray();
    }
}
} // namespace

KIntfPtr<IXMLNode> TXMLNode::AddChild(const QByteArray &name)
{
    auto *child = create(xntElement, m_options, dialect());
    // Takes hold of the node at once, so it is released if a later step throws.
    KIntfPtr<IXMLNode> result(child);
    child->m_name = name;
    m_children.append(child);
    return result;
}

// Copies name, text and attributes into a new node without a parent; with deep, the children are
// cloned the same way, one recursion per level.
KIntfPtr<IXMLNode> TXMLNode::CloneNode(bool deep)
{
    auto *copy = create(m_type, m_options, dialect());
    KIntfPtr<IXMLNode> result(copy);
    copy->m_name = m_name;
    copy->m_text = m_text;
    if (isModel()) {
        // A special node without a name gets its kind's; the attributes are read back from
        // their text.
        if (m_name.isEmpty() && m_type != xntElement)
            copy->m_name = specialName(m_type);
        const QByteArray attributes = m_attributes.GetXMLText();
        copy->m_attributes.parseInto(attributes.constData(), attributes.constData() + attributes.size());
    } else {
        // The stored values are copied as they are.
        copy->m_attributes.copyFrom(m_attributes);
    }
    if (deep) {
        copy->m_children.reserve(m_children.count());
        for (int i = 0; i < m_children.count(); ++i) {
            // Holds the clone until the new list has taken it over.
            KIntfPtr<IXMLNode> child = m_children.at(i)->CloneNode(true);
            copy->m_children.append(TXMLNode::from(child.get()));
        }
    }
    return result;
}

// Looks up its own place in the parent's list on every call, so stepping through a long list by
// siblings is much slower than by index. The result is empty for the last node, and for one
// without a parent or not in its parent's list.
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

int32_t TXMLNode::GetLevel()
{
    int level = 0;
    // Counts the parents above the node, so a top node has level 0.
    for (const TXMLNode *n = m_parent; n; n = n->m_parent)
        ++level;
    return level;
}

void TXMLNode::appendStartTag(QByteArray &out) const
{
    out.append('<');
    out.append(m_name);
    // Asked first so that a tag without attributes has no blank before the '>'.
    if (m_attributes.count() > 0) {
        out.append(' ');
        m_attributes.appendXMLText(out);
    }
    out.append('>');
}

// For an element this is only the start tag, without text, children or end tag; SaveToStream
// writes the whole branch.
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

void TXMLNode::SetNodeType(uint8_t type)
{
    if (type == m_type)
        return;
    m_type = type;
    // Special kinds have fixed names. A change back to an element keeps the name the node has at
    // that moment.
    if (type == xntText || type == xntCData || type == xntComment)
        m_name = specialName(type);
}

// Sets the pointer alone; the node is not entered in the parent's child list, and it does not
// leave its old one.
void TXMLNode::SetParentNode(IXMLNode *parent) { m_parent = TXMLNode::from(parent); }

// Reads name and attributes from a start tag with or without its angle brackets by narrowing the
// range from both ends. From <item id="7"/> the '<', '>' and '/' are cut off, the name is item,
// and id="7" goes to the attribute parser.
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
    // The model dialect takes a '/' for the self-closing mark only before the '>'.
    const bool closed = contentEnd > nameStart && contentEnd[-1] == '>';
    if (closed)
        --contentEnd;
    // Without a '>' the model dialect keeps a trailing '/', as it may belong to the content.
    if (contentEnd > nameStart && contentEnd[-1] == '/' && (closed || !isModel()))
        --contentEnd;
    if (closed || !isModel())
        while (contentEnd > nameStart && contentEnd[-1] == ' ')
            --contentEnd;
    const char *blank = nameStart < contentEnd
                            ? static_cast<const char *>(std::memchr(nameStart, ' ', size_t(contentEnd - nameStart)))
                            : nullptr;
    const char *nameEnd = blank && blank > nameStart ? blank : (nameStart < contentEnd ? contentEnd : nameStart);
    const int nameLength = int(nameEnd - nameStart);
    // Element names recur often, so with a cache the nodes share one copy of each short name.
    m_name = cache ? cache->get(nameStart, nameLength) : QByteArray(nameStart, nameLength);
    if (blank && blank > nameStart)
        m_attributes.parseInto(blank + 1, contentEnd, cache);
    else
        m_attributes.Clear();
}

QByteArray TXMLNode::GetJSON() { return JSONNodeText(this); }

void TXMLNode::SetJSON(const QByteArray &text) { JSONReadInto(this, text); }

// Replaces the node's attributes and children by what the stream holds from its present position
// on. The old content is cleared before the parse, so it is lost even if the parse throws.
void TXMLNode::LoadFromStream(TStream *stream)
{
    kAssert(stream != nullptr);
    m_children.Clear();
    m_attributes.Clear();
    const QByteArray text = stream->ReadRest();
    TXMLParser parser(text, m_options, this, dialect());
    parser.Parse();
}

void TXMLNode::SaveToStream(TStream *stream)
{
    kAssert(stream != nullptr);
    // Without line formatting and without conversion to UTF-8, in the internal encoding and with
    // texts as stored.
    TXMLBuilder builder(stream, false, false, true, isModel());
    builder.WriteNode(this);
    builder.Flush();
}

// ---- TXMLDocument

TXMLDocument::TXMLDocument(const TXMLDialect *dialect) : m_dialect(dialect) {}

// The document answers for the JSON node interface itself, but not for the internal node id, so
// TXMLNode::from gives null for a document.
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

KIntfPtr<IXMLNode> TXMLDocument::CreateRootNode(const QByteArray &name)
{
    // An existing top node is not replaced; the call throws and the tree stays as it is.
    if (m_top)
        throw EXMLException(QStringLiteral("XML 文档只能有一个顶层节点"));
    KIntfPtr<IXMLNode> node = CreateNode(name, xntElement);
    m_top = KIntfPtr<TXMLNode>(TXMLNode::from(node.get()));
    return node;
}

// The new node has no parent and is not part of the tree until it is added to a list. It takes
// over the document's options and dialect.
KIntfPtr<IXMLNode> TXMLDocument::CreateNode(const QByteArray &name, uint8_t nodeType)
{
    auto *node = TXMLNode::create(nodeType, m_options, m_dialect);
    node->setName(name);
    return KIntfPtr<IXMLNode>(node);
}

QByteArray TXMLDocument::buildText(bool rawTexts)
{
    // Collects the output in blocks, so long texts are not copied again and again while they grow.
    // The result is in the internal encoding, whatever encoding the declaration names.
    TBlockMemoryStream stream(4096);
    write(&stream, false, rawTexts);
    return stream.bytes();
}

void TXMLDocument::write(TStream *stream, bool toUtf8, bool rawTexts)
{
    TXMLBuilder builder(stream, m_formatted, toUtf8, rawTexts, isModel());
    if (m_withDeclaration)
        builder.WriteDeclaration(m_version, m_encoding);
    // A document without a top node writes at most its declaration.
    if (m_top)
        builder.WriteNode(m_top.get());
    builder.Flush();
}

QByteArray TXMLDocument::GetXML() { return buildText(false); }
QByteArray TXMLDocument::GetRawXML() { return buildText(true); }

void TXMLDocument::LoadFromFile(const QString &fileName)
{
    if (isModel()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EXMLException(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
        loadModelText(file.readAll());
        // Set only after the text was read, so a failed load keeps the former file name; the same
        // holds for the other path.
        m_fileName = fileName;
        return;
    }
    TFileStream stream(fileName, fmOpenRead);
    stream.SetPosition(0);
    LoadFromStream(&stream);
    m_fileName = fileName;
}

// Drops the old tree first and takes over the parser's results only when it has finished. After a
// failed parse the document therefore has no top node, and its version is 1.0. The start position
// is 1-based.
void TXMLDocument::parseText(const QByteArray &text, int startPosition, int positionOffset)
{
    m_top.reset();
    m_unclosedElements = 0;
    m_version = QByteArrayLiteral("1.0");
    TXMLParser parser(text, m_options, nullptr, m_dialect);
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
    bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        return QByteArrayLiteral("utf-8");
    int i = 0;
    while (i < bytes.size() && (bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == ' '))
        ++i;
    // The mark must be followed by a blank, so names that merely begin with xml are not taken for
    // the declaration.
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

// The model dialect's way of loading: it finds the encoding from a byte-order mark or the encoding
// entry, turns UTF-8 into GBK and parses the result. A document that names no encoding is read in
// the one set before.
void TXMLDocument::loadModelText(QByteArray bytes)
{
    int i = 0;
    while (i < bytes.size() && (bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == ' '))
        ++i;
    QByteArray detected;
    // The mark is accepted behind leading white space too, and it is removed so the parser does
    // not see it.
    if (bytes.mid(i, 3) == "\xEF\xBB\xBF") {
        detected = "utf-8";
        bytes.remove(i, 3);
    } else if (bytes.mid(i, 6) == "<?xml ") {
        const int key = bytes.indexOf("encoding=\"", i + 6);
        if (key >= 0) {
            // Skips the ten characters of encoding=" itself. In <?xml version="1.0"
            // encoding="GBK"?> the key is at index 20, so the name runs from 30 up to the quote at
            // 33.
            const int from = key + 10;
            const int quote = bytes.indexOf('"', from);
            // A length of -1 takes everything to the end when the closing quote is missing.
            detected = bytes.mid(from, quote < 0 ? -1 : quote - from);
        }
    }
    if (!detected.isEmpty())
        m_encoding = detected;
    if (vsys::equalsIgnoreAsciiCase(m_encoding, QByteArrayLiteral("utf-8")))
        bytes = kgbk::encode(QString::fromUtf8(bytes));
    parseText(bytes, 1, 0);
}

void TXMLDocument::LoadFromStream(TStream *stream)
{
    kAssert(stream != nullptr);
    QByteArray bytes = stream->ReadRest();
    if (isModel()) {
        loadModelText(std::move(bytes));
        return;
    }
    bool bom = false;
    const QByteArray sniffed = sniffEncoding(bytes, bom);
    // Has to be known before the text is converted; without a declared encoding the one set
    // earlier stays.
    if (!sniffed.isEmpty())
        m_encoding = sniffed;
    // The old tree is dropped before the conversion, so invalid UTF-8 leaves the document without
    // a top node.
    m_top.reset();
    if (vsys::equalsIgnoreAsciiCase(m_encoding, QByteArrayLiteral("utf-8"))) {
        int errorPosition = 0;
        // Converts the bytes in place, starting behind the three bytes of the mark if there is
        // one.
        if (!utf8ToGbk(bytes, bom ? 3 : 0, errorPosition))
            throw EXMLException(QStringLiteral("XML 文本不是有效的 UTF-8 编码，错误位置 %1").arg(errorPosition));
        // The mark counts as one character of the text.
        parseText(bytes, 1, bom ? 1 : 0);
    } else {
        parseText(bytes, 1, 0);
    }
}

// The text is taken as it stands, already in the internal encoding: nothing is detected or
// converted here, even if its declaration names UTF-8.
void TXMLDocument::LoadFromXML(const QByteArray &text) { parseText(text, 1, 0); }

void TXMLDocument::SaveToFile(const QString &fileName)
{
    if (isModel()) {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EXMLException(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
        // The device overload of the base wraps the file in a stream and comes back to
        // SaveToStream below.
        IXMLDocument::SaveToStream(&file);
        return;
    }
    TFileStream stream(fileName, fmCreate);
    SaveToStream(&stream);
}

void TXMLDocument::SaveToStream(TStream *stream)
{
    kAssert(stream != nullptr);
    // Only the name utf-8, in any ASCII case, brings a conversion; with every other name the
    // internal bytes are written unchanged.
    write(stream, vsys::equalsIgnoreAsciiCase(m_encoding, QByteArrayLiteral("utf-8")), true);
}

void TXMLDocument::LoadFromJSONFile(const QString &fileName)
{
    TFileStream stream(fileName, fmOpenRead);
    stream.SetPosition(0);
    LoadFromJSONStream(&stream);
    m_fileName = fileName;
}

// Replaces the tree only after the text was read: if reading throws, the old tree stays, unlike
// with an XML load. A text that yields no node empties the document.
void TXMLDocument::LoadFromJSONStream(TStream *stream)
{
    kAssert(stream != nullptr);
    const QByteArray text = stream->ReadRest();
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
    // Without a top node nothing is written, so SaveToJSONFile then leaves an empty file.
    if (m_top)
        JSONWriteStream(m_top.get(), stream);
}

QByteArray TXMLDocument::GetJSON() { return m_top ? JSONNodeText(m_top.get()) : QByteArray(); }

// Reads the text as the document's new tree, as a JSON load does.
void TXMLDocument::SetJSON(const QByteArray &text) { m_top = JSONReadDocument(text); }

// ---- free functions

KIntfPtr<IXMLDocument> NewXMLDocument(bool withDeclaration, bool formatted, const TXMLDialect *dialect)
{
    auto *doc = new TXMLDocument(dialect);
    KIntfPtr<IXMLDocument> result(doc);
    doc->SetWithDeclaration(withDeclaration);
    doc->SetFormatted(formatted);
    return result;
}

// Gives 0 for a null pointer and for documents of another implementation, so 0 does not prove that
// a text was complete.
int XMLDocumentUnclosedElements(IXMLDocument *document)
{
    auto *doc = dynamic_cast<TXMLDocument *>(document);
    return doc ? doc->UnclosedElements() : 0;
}

KIntfPtr<IXMLDocument> LoadXMLDocument(const QString &fileName)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->LoadFromFile(fileName);
    return doc;
}

KIntfPtr<IJSONDocument> JSONDocumentOf(IXMLDocument *document) { return queryIntf<IJSONDocument>(document, IID_IJSONDocument); }

KIntfPtr<IJSONNode> JSONNodeOf(IUnknown *object) { return queryIntf<IJSONNode>(object, IID_IJSONNode); }

// ---- the plug-in's Qt devices

namespace {
// Writes through to a device; like the device, it reports no failures.
class TDeviceWriter final : public TStream {
public:
    // The device is not owned and must outlive the writer. Only writing in sequence has an effect:
    // resizing and seeking do nothing, and reading gives no bytes.
    explicit TDeviceWriter(QIODevice *device) : m_device(device) {}
    void SetSize(int64_t) override {}
    int32_t Read(void *, int32_t) override { return 0; }
    int32_t Write(const void *buffer, int32_t count) override
    {
        m_device->write(static_cast<const char *>(buffer), count);
        return count;
    }
    int64_t Seek(int64_t, int) override { return 0; }

private:
    QIODevice *m_device;
};
} // namespace

void IXMLNode::LoadFromStream(QIODevice *stream)
{
    if (!stream)
        VastoAssertionFailure("VastoXMLDoc", 0);
    // Takes everything left in the device into memory at once, then continues with the stream
    // overload.
    TBytesStream bytes(stream->readAll());
    LoadFromStream(&bytes);
}

void IXMLNode::SaveToStream(QIODevice *stream)
{
    if (!stream)
        VastoAssertionFailure("VastoXMLDoc", 0);
    // The writer passes each block straight on to the device, so the caller has to check the
    // device itself for errors afterwards.
    TDeviceWriter writer(stream);
    SaveToStream(&writer);
}

void IXMLDocument::LoadFromStream(QIODevice *stream)
{
    if (!stream)
        VastoAssertionFailure("VastoXMLDoc", 0);
    TBytesStream bytes(stream->readAll());
    LoadFromStream(&bytes);
}

void IXMLDocument::SaveToStream(QIODevice *stream)
{
    if (!stream)
        VastoAssertionFailure("VastoXMLDoc", 0);
    TDeviceWriter writer(stream);
    SaveToStream(&writer);
}
