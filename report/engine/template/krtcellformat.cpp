/*
 * Keeps cell formats as shared records: a format holds a pointer to one pooled record, and formats
 * of the same pool with equal values point to the same one. A setter does not edit the record,
 * which others may share. It copies the values, changes the copy, has the pool find or add a
 * record for it, and moves the format's reference there. The pool finds records through a hash
 * index, counts references and drops a record when its last one goes, except the default record at
 * the front. XML loading gathers a whole set of values and moves once, while saving reads the
 * current record.
 */
#include "krtcellformat.h"
#include "krtpoolhash.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <QHash>
#include <stdexcept>

namespace {

// Loading and saving share these attribute names, so both sides agree on the spelling. Changing a
// text makes elements saved under the old name load that property as its default.
const QString kFmtAllowRePrint = QStringLiteral("AllowRePrint");
const QString kFmtAllowSplitValue = QStringLiteral("AllowSplitValue");
const QString kFmtAntiDiagonalWidth = QStringLiteral("AntiDiagonalWidth");
const QString kFmtBackColor = QStringLiteral("BackColor");
const QString kFmtBackImageStyle = QStringLiteral("BackImageStyle");
const QString kFmtBottomLineWidth = QStringLiteral("BottomLineWidth");
const QString kFmtBottomMargin = QStringLiteral("BottomMargin");
const QString kFmtCellStyle = QStringLiteral("CellStyle");
const QString kFmtDiagonalWidth = QStringLiteral("DiagonalWidth");
const QString kFmtFontColor = QStringLiteral("FontColor");
const QString kFmtFontIsBold = QStringLiteral("FontIsBold");
const QString kFmtFontIsItalic = QStringLiteral("FontIsItalic");
const QString kFmtFontIsStrikeOut = QStringLiteral("FontIsStrikeOut");
const QString kFmtFontIsUnderLine = QStringLiteral("FontIsUnderLine");
const QString kFmtFontName = QStringLiteral("FontName");
const QString kFmtFontSize = QStringLiteral("FontSize");
const QString kFmtFormatString = QStringLiteral("FormatString");
const QString kFmtHandleSymbol = QStringLiteral("HandleSymbol");
const QString kFmtHorzAlignment = QStringLiteral("HorzAlignment");
const QString kFmtImageStyle = QStringLiteral("ImageStyle");
const QString kFmtLeftLineWidth = QStringLiteral("LeftLineWidth");
const QString kFmtLeftMargin = QStringLiteral("LeftMargin");
const QString kFmtRightLineWidth = QStringLiteral("RightLineWidth");
const QString kFmtRightMargin = QStringLiteral("RightMargin");
const QString kFmtTopLineWidth = QStringLiteral("TopLineWidth");
const QString kFmtTopMargin = QStringLiteral("TopMargin");
const QString kFmtVertAlignment = QStringLiteral("VertAlignment");

// Unsigned colours are read back through their decimal text, whatever its sign.
uint32_t fmtReadColour(const QDomElement &element, const QString &name, uint32_t defaultValue)
{
    // A missing attribute, an empty or non-numeric text and a number outside the accepted range
    // all give the default.
    if (!element.hasAttribute(name))
        return defaultValue;
    bool ok = false;
    const QString text = element.attribute(name);
    // Parsed in 64 bits because the accepted range joins the negative half of a signed 32-bit
    // number to the full unsigned range, which no 32-bit type holds.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < -2147483648LL || value > 4294967295LL)
        return defaultValue;
    // The conversion wraps modulo 2^32, so the signed and unsigned spellings of one colour meet:
    // -16777216 and 4278190080 both give 0xFF000000.
    return uint32_t(value);
}

} // namespace

// Decides whether two formats may share a record, so it has to cover every stored value. A field
// missing here would let formats that differ only in it be merged, while one missing from the
// hashes would only cause more collisions.
bool CKRTCellFormatValues::operator==(const CKRTCellFormatValues &o) const
{
    // The two strings come last, so a difference in any number or flag settles the result without
    // comparing text.
    return allowRePrint == o.allowRePrint && allowSplitValue == o.allowSplitValue && handleSymbol == o.handleSymbol &&
           cellStyle == o.cellStyle && backImageStyle == o.backImageStyle && imageStyle == o.imageStyle &&
           horzAlignment == o.horzAlignment && vertAlignment == o.vertAlignment &&
           antiDiagonalWidth == o.antiDiagonalWidth && bottomLineWidth == o.bottomLineWidth &&
           diagonalWidth == o.diagonalWidth && fontSize == o.fontSize && leftMargin == o.leftMargin &&
           topMargin == o.topMargin && rightMargin == o.rightMargin && bottomMargin == o.bottomMargin &&
           leftLineWidth == o.leftLineWidth && rightLineWidth == o.rightLineWidth &&
           topLineWidth == o.topLineWidth && fontStyles == o.fontStyles && fontColor == o.fontColor &&
           backColor == o.backColor && fontName == o.fontName && formatString == o.formatString;
}

// Hashes all values but the two strings, which textHash covers. Equal values give equal hashes,
// and unequal ones may collide, since equality has the last word.
size_t CKRTCellFormatValues::scalarHash() const
{
    // Packs three flags at one bit each, five enumerations at three bits each, then five bytes
    // from bit 18 on, without overlap. With both allowRePrint and handleSymbol true, cellStyle 2
    // and the rest zero, the word is 1 + 4 + 16 = 21. Each value is widened to 64 bits before its
    // shift, as shifting an int by 34 or more would be undefined.
    const uint64_t flags = uint64_t(allowRePrint) | uint64_t(allowSplitValue) << 1 | uint64_t(handleSymbol) << 2 |
                           uint64_t(uint8_t(cellStyle) & 7) << 3 | uint64_t(uint8_t(backImageStyle) & 7) << 6 |
                           uint64_t(uint8_t(imageStyle) & 7) << 9 | uint64_t(uint8_t(horzAlignment) & 7) << 12 |
                           uint64_t(uint8_t(vertAlignment) & 7) << 15 | uint64_t(antiDiagonalWidth) << 18 |
                           uint64_t(bottomLineWidth) << 26 | uint64_t(diagonalWidth) << 34 |
                           uint64_t(fontSize) << 42 | uint64_t(leftMargin) << 50;
    // Six bytes side by side fill bits 0 to 47. The next free place for a further byte is bit 48.
    const uint64_t widths = uint64_t(topMargin) | uint64_t(rightMargin) << 8 | uint64_t(bottomMargin) << 16 |
                            uint64_t(leftLineWidth) << 24 | uint64_t(rightLineWidth) << 32 |
                            uint64_t(topLineWidth) << 40;
    size_t h = krtMixHash(0, flags);
    h = krtMixHash(h, widths);
    h = krtMixHash(h, uint64_t(fontStyles) | uint64_t(fontColor) << 32);
    return krtMixHash(h, backColor);
}

// Kept apart from the scalar hash because strings cost more to hash: code that already knows this
// part can hand it to find and hash only the scalars.
size_t CKRTCellFormatValues::textHash() const
{
    return krtMixHash(qHash(fontName), qHash(formatString));
}

// The base is copied first, so scalarHash already reads this record's own values. The combined
// hash must be built exactly as in find, because release uses the stored one to locate the index
// entry.
CKRTCellFormatRecord::CKRTCellFormatRecord(const CKRTCellFormatValues &values, CKRTCellFormatPool *pool,
                                           size_t textHash)
    : CKRTCellFormatValues(values), m_pool(pool), m_textHash(textHash), m_hash(krtMixHash(textHash, scalarHash()))
{
}

// Puts the default values in as the first record, which new formats start from and release keeps
// even when unused.
CKRTCellFormatPool::CKRTCellFormatPool() { findOrAdd(CKRTCellFormatValues()); }

// The records go with the pool, and a format calls release on its record's pool when destroyed, so
// the pool must outlive its formats.
CKRTCellFormatPool::~CKRTCellFormatPool() = default;

CKRTCellFormatRecord *CKRTCellFormatPool::findOrAdd(const CKRTCellFormatValues &values)
{
    return find(values, values.textHash());
}

// Returns the record with these values, adding one if there is none. The textHash argument must be
// the hash of these values' own strings. No reference is taken here; moveTo does that.
CKRTCellFormatRecord *CKRTCellFormatPool::find(const CKRTCellFormatValues &values, size_t textHash)
{
    const size_t hash = krtMixHash(textHash, values.scalarHash());
    // For the lookup the key points at the caller's values, which only need to live through this
    // call.
    const auto found = m_index.find(Key{&values, hash});
    if (found != m_index.end())
        return found->second;
    // Nothing is in the list or index yet, so a failure here leaves the pool as it was.
    std::unique_ptr<CKRTCellFormatRecord> record(new CKRTCellFormatRecord(values, this, textHash));
    CKRTCellFormatRecord *added = record.get();
    m_records.push_back(std::move(record));
    // The record remembers its own position, so release can erase it without searching the list.
    added->m_place = std::prev(m_records.end());
    try {
        // The stored key points at the pooled record, not at the caller's values, which may be a
        // temporary.
        m_index.emplace(Key{added, hash}, added);
    } catch (...) {
        // The index refused the entry, so the record just appended, still the last one, is taken
        // out again. Otherwise the list would hold a record that no lookup could find.
        m_records.pop_back();
        throw;
    }
    return added;
}

CKRTCellFormatRecord *CKRTCellFormatPool::deriveText(const CKRTCellFormatRecord *from, bool fontName,
                                                     const QString &text)
{
    // Copies only the values part of the record; the pool pointer, count, position and hashes stay
    // behind. The source is left unchanged for the other formats that use it.
    CKRTCellFormatValues values = *from;
    (fontName ? values.fontName : values.formatString) = text;
    // A text has changed, so the source's text hash no longer fits and findOrAdd computes a new
    // one.
    return findOrAdd(values);
}

// Gives back one reference. At a count of 2 the record stays with 1; at a count of 1 it drops to 0
// and is erased, unless it is the front record. After this call the caller must not use the
// pointer.
void CKRTCellFormatPool::release(CKRTCellFormatRecord *record)
{
    if (--record->m_refCount > 0 || record->m_place == m_records.begin())
        return;
    // The index goes first, because its key points into the record and the lookup for erasing may
    // still read it.
    m_index.erase(Key{record, record->m_hash});
    m_records.erase(record->m_place);
}

const CKRTCellFormatRecord *CKRTCellFormatPool::recordAt(int index) const
{
    if (index < 0 || index >= count())
        throw std::out_of_range("format record index out of range");
    auto it = m_records.begin();
    // Walks from the front one record at a time, so a loop over all indexes costs quadratic time.
    // Erasing a record also shifts the index of those behind it.
    std::advance(it, index);
    return it->get();
}

CKRTCellFormatRecord *CKRTCellFormatPool::first() const
{
    // The constructor adds a record and release spares the front one, so this guards against an
    // unexpected empty list.
    if (m_records.empty())
        throw std::out_of_range("format pool without records");
    return m_records.front().get();
}

// A new format starts with the default values and holds one reference, which the destructor gives
// back.
CKRTCellFormat::CKRTCellFormat(CKRTCellFormatPool *pool) : m_record(pool->first()) { pool->addRef(m_record); }

CKRTCellFormat::~CKRTCellFormat() { m_record->pool()->release(m_record); }

HRESULT CKRTCellFormat::_QueryInterface(REFIID iid, void **out)
{
    // The cast picks the address of the right base within the object, which can differ from this
    // under multiple inheritance. Other ids go to the base class.
    if (iid == IID_IKRTCellFormat) {
        *out = static_cast<IKRTCellFormat *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTCellFormat::moveTo(CKRTCellFormatRecord *record)
{
    // The new reference first: the derived record may be the current one.
    CKRTCellFormatRecord *old = m_record;
    // For example, fontSize is 10 and 266 is set: the values differ, but 266 is stored in eight
    // bits as 10, so the same record comes back. Its count goes from 1 to 2 and back to 1.
    // Releasing first would take it to 0 and erase the record about to be used.
    record->pool()->addRef(record);
    m_record = record;
    old->pool()->release(old);
}

// Shares the other format's record, so no values are copied, and self-assignment does nothing. If
// that record belongs to another pool, this format works in that pool from then on.
void CKRTCellFormat::assign(const CKRTCellFormat &other)
{
    if (other.m_record != m_record)
        moveTo(other.m_record);
}

void CKRTCellFormat::setValues(const CKRTCellFormatValues &values)
{
    // Equal values skip the pool altogether, avoiding the hashing of both strings.
    if (values != *m_record)
        moveTo(m_record->pool()->findOrAdd(values));
}

// Generates one setter per scalar property. The raw argument is compared with the field first, and
// only a difference reaches the pool. The store expression is evaluated inside the lambda, where
// value means the setter's argument, so an entry can convert it to the stored type.
#define KRT_FORMAT_SETTER(Setter, field, Type, store)                                                            \
    void CKRTCellFormat::Setter(Type value)                                                                       \
    {                                                                                                             \
        if (m_record->field == value)                                                                             \
            return;                                                                                               \
        moveTo(m_record->pool()->derive(m_record, [&](CKRTCellFormatValues &v) { v.field = store; }));            \
    }

KRT_FORMAT_SETTER(setAllowRePrint, allowRePrint, bool, value)
KRT_FORMAT_SETTER(setAllowSplitValue, allowSplitValue, bool, value)
KRT_FORMAT_SETTER(setHandleSymbol, handleSymbol, bool, value)
KRT_FORMAT_SETTER(setAntiDiagonalWidth, antiDiagonalWidth, uint8_t, value)
KRT_FORMAT_SETTER(setBottomLineWidth, bottomLineWidth, uint8_t, value)
KRT_FORMAT_SETTER(setBottomMargin, bottomMargin, uint8_t, value)
KRT_FORMAT_SETTER(setDiagonalWidth, diagonalWidth, uint8_t, value)
KRT_FORMAT_SETTER(setLeftLineWidth, leftLineWidth, uint8_t, value)
KRT_FORMAT_SETTER(setLeftMargin, leftMargin, uint8_t, value)
KRT_FORMAT_SETTER(setRightLineWidth, rightLineWidth, uint8_t, value)
KRT_FORMAT_SETTER(setRightMargin, rightMargin, uint8_t, value)
KRT_FORMAT_SETTER(setTopLineWidth, topLineWidth, uint8_t, value)
KRT_FORMAT_SETTER(setTopMargin, topMargin, uint8_t, value)
KRT_FORMAT_SETTER(setBackColor, backColor, uint32_t, value)
KRT_FORMAT_SETTER(setFontColor, fontColor, uint32_t, value)
KRT_FORMAT_SETTER(setFontSize, fontSize, int32_t, uint8_t(value))
KRT_FORMAT_SETTER(setBackImageStyle, backImageStyle, KRTPictureStyle, storedEnum(value))
KRT_FORMAT_SETTER(setImageStyle, imageStyle, KRTPictureStyle, storedEnum(value))
KRT_FORMAT_SETTER(setCellStyle, cellStyle, KRTCellStyle, storedEnum(value))
KRT_FORMAT_SETTER(setHorzAlignment, horzAlignment, KRTHorzAlignment, storedEnum(value))
KRT_FORMAT_SETTER(setVertAlignment, vertAlignment, KRTVertAlignment, storedEnum(value))

#undef KRT_FORMAT_SETTER

void CKRTCellFormat::setFlag(uint32_t bit, bool value)
{
    // The masked bits are turned into a bool before comparing, since a set bit may be any non-zero
    // number and would not equal true as it stands.
    if (bool(m_record->fontStyles & bit) == value)
        return;
    // Only the given bit changes: styles 0101 with bit 0010 become 0111 when set, and clearing
    // that bit again gives 0101.
    moveTo(m_record->pool()->derive(m_record, [&](CKRTCellFormatValues &v) {
        v.fontStyles = value ? v.fontStyles | bit : v.fontStyles & ~bit;
    }));
}

void CKRTCellFormat::setFontIsBold(bool value) { setFlag(CKRTCellFormatValues::boldBit, value); }
void CKRTCellFormat::setFontIsItalic(bool value) { setFlag(CKRTCellFormatValues::italicBit, value); }
void CKRTCellFormat::setFontIsStrikeOut(bool value) { setFlag(CKRTCellFormatValues::strikeOutBit, value); }
void CKRTCellFormat::setFontIsUnderLine(bool value) { setFlag(CKRTCellFormatValues::underLineBit, value); }

void CKRTCellFormat::setFontName(const QString &value)
{
    if (m_record->fontName != value)
        moveTo(m_record->pool()->deriveText(m_record, true, value));
}

void CKRTCellFormat::setFormatString(const QString &value)
{
    if (m_record->formatString != value)
        moveTo(m_record->pool()->deriveText(m_record, false, value));
}

// Replaces the whole format: an attribute that is absent gives the default, not the value the
// format had before.
void CKRTCellFormat::loadFromXML(const QDomElement &e)
{
    const CKRTCellFormatValues d;
    CKRTCellFormatValues v;
    const auto byte = [&](const QString &name, uint8_t def) { return uint8_t(readIntFromXMLAttr(e, name, def)); };
    // Uses the same conversion as the enumeration setters, so a loaded value and a set one compare
    // equal and can share a record.
    const auto enumeration = [&](const QString &name, int8_t def) { return storedEnum(readIntFromXMLAttr(e, name, def)); };
    const auto flag = [&](const QString &name, uint32_t bit) {
        // Answers the mask itself or zero, so the four results can be joined with a bitwise or.
        return readBoolFromXMLAttr(e, name, d.fontStyles & bit) ? bit : 0u;
    };
    v.allowRePrint = readBoolFromXMLAttr(e, kFmtAllowRePrint, d.allowRePrint);
    v.allowSplitValue = readBoolFromXMLAttr(e, kFmtAllowSplitValue, d.allowSplitValue);
    v.antiDiagonalWidth = byte(kFmtAntiDiagonalWidth, d.antiDiagonalWidth);
    v.backColor = fmtReadColour(e, kFmtBackColor, d.backColor);
    v.backImageStyle = enumeration(kFmtBackImageStyle, d.backImageStyle);
    v.bottomLineWidth = byte(kFmtBottomLineWidth, d.bottomLineWidth);
    v.bottomMargin = byte(kFmtBottomMargin, d.bottomMargin);
    v.cellStyle = enumeration(kFmtCellStyle, d.cellStyle);
    v.diagonalWidth = byte(kFmtDiagonalWidth, d.diagonalWidth);
    v.fontColor = fmtReadColour(e, kFmtFontColor, d.fontColor);
    v.fontStyles = flag(kFmtFontIsBold, CKRTCellFormatValues::boldBit) | flag(kFmtFontIsItalic, CKRTCellFormatValues::italicBit) |
                   flag(kFmtFontIsStrikeOut, CKRTCellFormatValues::strikeOutBit) |
                   flag(kFmtFontIsUnderLine, CKRTCellFormatValues::underLineBit);
    v.fontName = readStrFromXMLAttr(e, kFmtFontName, d.fontName);
    v.fontSize = byte(kFmtFontSize, d.fontSize);
    v.formatString = readStrFromXMLAttr(e, kFmtFormatString, d.formatString);
    v.handleSymbol = readBoolFromXMLAttr(e, kFmtHandleSymbol, d.handleSymbol);
    v.horzAlignment = enumeration(kFmtHorzAlignment, d.horzAlignment);
    v.imageStyle = enumeration(kFmtImageStyle, d.imageStyle);
    v.leftLineWidth = byte(kFmtLeftLineWidth, d.leftLineWidth);
    v.leftMargin = byte(kFmtLeftMargin, d.leftMargin);
    v.rightLineWidth = byte(kFmtRightLineWidth, d.rightLineWidth);
    v.rightMargin = byte(kFmtRightMargin, d.rightMargin);
    v.topLineWidth = byte(kFmtTopLineWidth, d.topLineWidth);
    v.topMargin = byte(kFmtTopMargin, d.topMargin);
    v.vertAlignment = enumeration(kFmtVertAlignment, d.vertAlignment);
    // One move at the end means one pool lookup for the whole element, with no intermediate
    // records for half-loaded formats.
    setValues(v);
}

void CKRTCellFormat::saveToXML(QDomElement &e) const
{
    // Made once: its font name is a text of its own.
    static const CKRTCellFormatValues d;
    // A reference to the shared record, valid here because this format holds its reference
    // throughout the call.
    const CKRTCellFormatValues &v = *m_record;
    // Nothing to write: every value is the default and none is written yet.
    if (v == d && !e.hasAttributes())
        return;
    // The four styles live in one mask but have an attribute each. Value and default are passed as
    // masked bits, where any non-zero result counts as true.
    const auto flag = [&](const QString &name, uint32_t bit) {
        writeBoolToXMLAttr(e, name, v.fontStyles & bit, d.fontStyles & bit);
    };
    writeBoolToXMLAttr(e, kFmtAllowRePrint, v.allowRePrint, d.allowRePrint);
    writeBoolToXMLAttr(e, kFmtAllowSplitValue, v.allowSplitValue, d.allowSplitValue);
    writeIntToXMLAttr(e, kFmtAntiDiagonalWidth, v.antiDiagonalWidth, d.antiDiagonalWidth);
    // Colours are written unsigned, so 0xFF000000 appears as 4278190080, which fmtReadColour
    // accepts.
    writeUIntToXMLAttr(e, kFmtBackColor, v.backColor, d.backColor);
    writeIntToXMLAttr(e, kFmtBackImageStyle, v.backImageStyle, d.backImageStyle);
    writeIntToXMLAttr(e, kFmtBottomLineWidth, v.bottomLineWidth, d.bottomLineWidth);
    writeIntToXMLAttr(e, kFmtBottomMargin, v.bottomMargin, d.bottomMargin);
    writeIntToXMLAttr(e, kFmtCellStyle, v.cellStyle, d.cellStyle);
    writeIntToXMLAttr(e, kFmtDiagonalWidth, v.diagonalWidth, d.diagonalWidth);
    writeUIntToXMLAttr(e, kFmtFontColor, v.fontColor, d.fontColor);
    flag(kFmtFontIsBold, CKRTCellFormatValues::boldBit);
    flag(kFmtFontIsItalic, CKRTCellFormatValues::italicBit);
    flag(kFmtFontIsStrikeOut, CKRTCellFormatValues::strikeOutBit);
    flag(kFmtFontIsUnderLine, CKRTCellFormatValues::underLineBit);
    writeStrToXMLAttr(e, kFmtFontName, v.fontName, d.fontName);
    writeIntToXMLAttr(e, kFmtFontSize, v.fontSize, d.fontSize);
    writeStrToXMLAttr(e, kFmtFormatString, v.formatString, d.formatString);
    writeBoolToXMLAttr(e, kFmtHandleSymbol, v.handleSymbol, d.handleSymbol);
    writeIntToXMLAttr(e, kFmtHorzAlignment, v.horzAlignment, d.horzAlignment);
    writeIntToXMLAttr(e, kFmtImageStyle, v.imageStyle, d.imageStyle);
    writeIntToXMLAttr(e, kFmtLeftLineWidth, v.leftLineWidth, d.leftLineWidth);
    writeIntToXMLAttr(e, kFmtLeftMargin, v.leftMargin, d.leftMargin);
    writeIntToXMLAttr(e, kFmtRightLineWidth, v.rightLineWidth, d.rightLineWidth);
    writeIntToXMLAttr(e, kFmtRightMargin, v.rightMargin, d.rightMargin);
    writeIntToXMLAttr(e, kFmtTopLineWidth, v.topLineWidth, d.topLineWidth);
    writeIntToXMLAttr(e, kFmtTopMargin, v.topMargin, d.topMargin);
    writeIntToXMLAttr(e, kFmtVertAlignment, v.vertAlignment, d.vertAlignment);
}
