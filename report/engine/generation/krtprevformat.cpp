/*
 * Keeps cell formats as a pool of shared value records and edits them by replacement. A pool owns
 * its formats and finds them by value, so cells with the same look can point at one record and
 * name it by its position. The adapter holds a pointer into a pool. A change through it copies the
 * current values, alters the copy and asks the pool for an equal format, which the pool adds if it
 * has none. Both the pool and the adapter read and write XML through the format's own load and
 * save, whose fallbacks have to agree.
 */
#include "krtprevformat.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <algorithm>
#include <stdexcept>

namespace {

// The value is clamped while it is still an int, because narrowing first would wrap: 300 would
// become 44 and -1 would become 255. The limit must lie between 0 and 255.
uint8_t prevFmtByte(const QDomElement &e, const QString &name, int limit)
{
    return uint8_t(std::clamp(readIntFromXMLAttr(e, name, 0), 0, limit));
}

// The file holds the colour with red and blue swapped and no alpha byte; it is swapped back and
// made opaque, so a saved colour reads back as it was.
uint32_t prevFmtColour(const QDomElement &e, const QString &name)
{
    // The text is read as decimal. Empty text, other characters or a number beyond 32 bits leave
    // ok false and give 0, which ends as opaque black. A stored 255 comes back as 0xFFFF0000.
    bool ok = false;
    const uint32_t v = readStrFromXMLAttr(e, name, QString()).trimmed().toUInt(&ok);
    return turnRgb(ok ? v : 0u) | 0xFF000000u;
}

} // namespace

HRESULT CKRTPrevCellFormat::_QueryInterface(REFIID iid, void **out)
{
    // The cast picks the interface's own part of the object before the address becomes a void
    // pointer; a plain this could point elsewhere when there are several bases.
    if (iid == IID_IKRTCellFormat) {
        *out = static_cast<IKRTCellFormat *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

// The string is built on the first call and lives until the program ends, so the reference can be
// kept.
const QString &CKRTPrevCellFormat::defaultFontName()
{
    static const QString name = QString::fromUtf8("宋体");
    return name;
}

// Compares the stored values but not the owner, so formats of different pools can be equal. A new
// field must be added here as well as to copyValuesFrom, loadFromXML and saveToXML. If it were
// left out here, findOrAdd would treat formats that differ only in that field as one.
bool CKRTPrevCellFormat::isEqual(const CKRTPrevCellFormat &o) const
{
    return m_allowRePrint == o.m_allowRePrint && m_allowSplitValue == o.m_allowSplitValue &&
           m_handleSymbol == o.m_handleSymbol && m_antiDiagonalWidth == o.m_antiDiagonalWidth &&
           m_diagonalWidth == o.m_diagonalWidth && m_backColor == o.m_backColor && m_fontColor == o.m_fontColor &&
           m_backImageStyle == o.m_backImageStyle && m_imageStyle == o.m_imageStyle && m_cellStyle == o.m_cellStyle &&
           m_horzAlignment == o.m_horzAlignment && m_vertAlignment == o.m_vertAlignment &&
           m_leftLineWidth == o.m_leftLineWidth && m_topLineWidth == o.m_topLineWidth &&
           m_rightLineWidth == o.m_rightLineWidth && m_bottomLineWidth == o.m_bottomLineWidth &&
           m_leftMargin == o.m_leftMargin && m_topMargin == o.m_topMargin && m_rightMargin == o.m_rightMargin &&
           m_bottomMargin == o.m_bottomMargin && m_fontSize == o.m_fontSize && m_fontStyles == o.m_fontStyles &&
           m_fontName == o.m_fontName && m_formatString == o.m_formatString;
}

// Reads through the interface, so the source may be any implementation, but it must not be null.
// The owner stays as it was, which lets findOrAdd fill a copy that already belongs to its pool.
void CKRTPrevCellFormat::copyValuesFrom(IKRTCellFormat *s)
{
    m_allowRePrint = s->allowRePrint();
    m_allowSplitValue = s->allowSplitValue();
    m_handleSymbol = s->handleSymbol();
    m_antiDiagonalWidth = s->antiDiagonalWidth();
    m_diagonalWidth = s->diagonalWidth();
    m_backColor = s->backColor();
    m_fontColor = s->fontColor();
    m_backImageStyle = int32_t(s->backImageStyle());
    m_imageStyle = int32_t(s->imageStyle());
    m_cellStyle = int32_t(s->cellStyle());
    m_horzAlignment = int32_t(s->horzAlignment());
    m_vertAlignment = int32_t(s->vertAlignment());
    m_leftLineWidth = s->leftLineWidth();
    m_topLineWidth = s->topLineWidth();
    m_rightLineWidth = s->rightLineWidth();
    m_bottomLineWidth = s->bottomLineWidth();
    m_leftMargin = s->leftMargin();
    m_topMargin = s->topMargin();
    m_rightMargin = s->rightMargin();
    m_bottomMargin = s->bottomMargin();
    m_fontName = s->fontName();
    m_fontSize = s->fontSize();
    m_fontStyles = s->fontStyles();
    m_formatString = s->formatString();
}

// The file has its own fixed bits, independent of the masks used in memory: bold 1, italic 2,
// underline 4, strikeout 8. Bold with underline is written as 5, and stylesFromFile turns 5 back
// into those two masks. Other bits are dropped both ways.
uint32_t CKRTPrevCellFormat::stylesToFile(uint32_t s)
{
    return (s & boldBit ? 1u : 0u) | (s & italicBit ? 2u : 0u) | (s & underLineBit ? 4u : 0u) |
           (s & strikeOutBit ? 8u : 0u);
}

uint32_t CKRTPrevCellFormat::stylesFromFile(uint32_t b)
{
    return (b & 1u ? boldBit : 0u) | (b & 2u ? italicBit : 0u) | (b & 4u ? underLineBit : 0u) |
           (b & 8u ? strikeOutBit : 0u);
}

// Overwrites all the values, so nothing the constructor set survives: a missing attribute becomes
// zero, false or empty. Widths, margins and the font size are brought into range here.
void CKRTPrevCellFormat::loadFromXML(const QDomElement &e)
{
    m_allowRePrint = readBoolFromXMLAttr(e, QStringLiteral("AllowRePrint"), false);
    m_allowSplitValue = readBoolFromXMLAttr(e, QStringLiteral("AllowSplitValue"), false);
    m_antiDiagonalWidth = prevFmtByte(e, QStringLiteral("AntiDiagonalWidth"), maxLineWidth);
    m_backColor = prevFmtColour(e, QStringLiteral("BackColor"));
    m_backImageStyle = readIntFromXMLAttr(e, QStringLiteral("BackImageStyle"), 0);
    m_bottomLineWidth = prevFmtByte(e, QStringLiteral("BottomLineWidth"), maxLineWidth);
    m_bottomMargin = prevFmtByte(e, QStringLiteral("BottomMargin"), 255);
    m_cellStyle = readIntFromXMLAttr(e, QStringLiteral("CellStyle"), 0);
    m_diagonalWidth = prevFmtByte(e, QStringLiteral("DiagonalWidth"), maxLineWidth);
    m_fontColor = prevFmtColour(e, QStringLiteral("FontColor"));
    m_fontName = readStrFromXMLAttr(e, QStringLiteral("FontName"), QString());
    m_fontSize = std::clamp(readIntFromXMLAttr(e, QStringLiteral("FontSize"), 0), 0, maxFontSize);
    m_fontStyles = stylesFromFile(uint32_t(readIntFromXMLAttr(e, QStringLiteral("FontStyles"), 0)));
    m_formatString = readStrFromXMLAttr(e, QStringLiteral("FormatString"), QString());
    m_handleSymbol = readBoolFromXMLAttr(e, QStringLiteral("HandleSymbol"), false);
    m_horzAlignment = readIntFromXMLAttr(e, QStringLiteral("HorzAlignment"), 0);
    m_imageStyle = readIntFromXMLAttr(e, QStringLiteral("ImageStyle"), 0);
    m_leftLineWidth = prevFmtByte(e, QStringLiteral("LeftLineWidth"), maxLineWidth);
    m_leftMargin = prevFmtByte(e, QStringLiteral("LeftMargin"), 255);
    m_rightLineWidth = prevFmtByte(e, QStringLiteral("RightLineWidth"), maxLineWidth);
    m_rightMargin = prevFmtByte(e, QStringLiteral("RightMargin"), 255);
    m_topLineWidth = prevFmtByte(e, QStringLiteral("TopLineWidth"), maxLineWidth);
    m_topMargin = prevFmtByte(e, QStringLiteral("TopMargin"), 255);
    m_vertAlignment = readIntFromXMLAttr(e, QStringLiteral("VertAlignment"), 0);
}

// The last argument of each call is the value loadFromXML falls back to. The two must change
// together, or an omitted attribute would read back as something else.
void CKRTPrevCellFormat::saveToXML(QDomElement &e) const
{
    writeBoolToXMLAttr(e, QStringLiteral("AllowRePrint"), m_allowRePrint, false);
    writeBoolToXMLAttr(e, QStringLiteral("AllowSplitValue"), m_allowSplitValue, false);
    writeIntToXMLAttr(e, QStringLiteral("AntiDiagonalWidth"), m_antiDiagonalWidth, 0);
    // Opaque black becomes 0 here, which is also what prevFmtColour falls back to.
    writeUIntToXMLAttr(e, QStringLiteral("BackColor"), turnRgb(m_backColor), 0);
    writeIntToXMLAttr(e, QStringLiteral("BackImageStyle"), m_backImageStyle, 0);
    writeIntToXMLAttr(e, QStringLiteral("BottomLineWidth"), m_bottomLineWidth, 0);
    writeIntToXMLAttr(e, QStringLiteral("BottomMargin"), m_bottomMargin, 0);
    writeIntToXMLAttr(e, QStringLiteral("CellStyle"), m_cellStyle, 0);
    writeIntToXMLAttr(e, QStringLiteral("DiagonalWidth"), m_diagonalWidth, 0);
    writeUIntToXMLAttr(e, QStringLiteral("FontColor"), turnRgb(m_fontColor), 0);
    writeStrToXMLAttr(e, QStringLiteral("FontName"), m_fontName, QString());
    writeIntToXMLAttr(e, QStringLiteral("FontSize"), m_fontSize, 0);
    writeIntToXMLAttr(e, QStringLiteral("FontStyles"), int(stylesToFile(m_fontStyles)), 0);
    writeStrToXMLAttr(e, QStringLiteral("FormatString"), m_formatString, QString());
    writeBoolToXMLAttr(e, QStringLiteral("HandleSymbol"), m_handleSymbol, false);
    writeIntToXMLAttr(e, QStringLiteral("HorzAlignment"), m_horzAlignment, 0);
    writeIntToXMLAttr(e, QStringLiteral("ImageStyle"), m_imageStyle, 0);
    writeIntToXMLAttr(e, QStringLiteral("LeftLineWidth"), m_leftLineWidth, 0);
    writeIntToXMLAttr(e, QStringLiteral("LeftMargin"), m_leftMargin, 0);
    writeIntToXMLAttr(e, QStringLiteral("RightLineWidth"), m_rightLineWidth, 0);
    writeIntToXMLAttr(e, QStringLiteral("RightMargin"), m_rightMargin, 0);
    writeIntToXMLAttr(e, QStringLiteral("TopLineWidth"), m_topLineWidth, 0);
    writeIntToXMLAttr(e, QStringLiteral("TopMargin"), m_topMargin, 0);
    writeIntToXMLAttr(e, QStringLiteral("VertAlignment"), m_vertAlignment, 0);
}

CKRTPrevCellFormats::CKRTPrevCellFormats() : m_newCellFormat(this)
{
    // A new pool starts with one format of default values at index 0.
    m_formats.push_back(std::make_unique<CKRTPrevCellFormat>(this));
}

// The formats go with the pool, so pointers from formatAt or findOrAdd must not outlive it.
CKRTPrevCellFormats::~CKRTPrevCellFormats() = default;

HRESULT CKRTPrevCellFormats::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTCellFormats) {
        *out = static_cast<IKRTCellFormats *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

CKRTPrevCellFormat *CKRTPrevCellFormats::formatAt(int index) const
{
    // The negative test comes first because the cast to size_t would turn -1 into a huge number.
    if (index < 0 || size_t(index) >= m_formats.size())
        throw std::out_of_range("cell format index out of range");
    return m_formats[size_t(index)].get();
}

// Searches by address, not by value: an equal format from another pool, or null, gives -1. The
// search is linear, so a caller with many cells does well to remember the result per format.
int CKRTPrevCellFormats::indexOf(const CKRTPrevCellFormat *format) const
{
    for (size_t i = 0; i < m_formats.size(); ++i)
        if (m_formats[i].get() == format)
            return int(i);
    return -1;
}

// Returns the first format with equal values, or appends a copy. Existing indexes hold because
// additions go at the end, and existing pointers hold because the vector may move its unique_ptrs
// but not the formats they own.
CKRTPrevCellFormat *CKRTPrevCellFormats::findOrAdd(const CKRTPrevCellFormat &wanted)
{
    for (const auto &f : m_formats)
        if (f->isEqual(wanted))
            return f.get();
    auto copy = std::make_unique<CKRTPrevCellFormat>(this);
    // The cast is needed only because the interface's getters are not const; the copy just reads
    // from it.
    copy->copyValuesFrom(const_cast<CKRTPrevCellFormat *>(&wanted));
    m_formats.push_back(std::move(copy));
    return m_formats.back().get();
}

// Written in pool order, since a format's position is its index when the file is read back.
void CKRTPrevCellFormats::saveToXMLNode(QDomElement &element)
{
    for (const auto &f : m_formats) {
        QDomElement child = addChild(element, QStringLiteral("CellFormat"));
        f->saveToXML(child);
    }
}

void CKRTPrevCellFormats::loadFromXMLNode(const QDomElement &element)
{
    QDomElement c = element.firstChildElement();
    // The lambda holds c by reference, so each call hands out one child and steps to the next.
    // After the last child it returns a null element, which ends the load. Children are taken
    // whatever their tag name.
    loadFromElements([&c] {
        const QDomElement at = c;
        c = c.nextSiblingElement();
        return at;
    });
}

void CKRTPrevCellFormats::loadFromElements(const std::function<QDomElement()> &next)
{
    // Read into a new list first so a failure keeps the old formats.
    std::vector<std::unique_ptr<CKRTPrevCellFormat>> read;
    // Equal formats are not merged here. If elements 0 and 1 were equal and became one, a cell
    // naming index 2 would get what had been element 3.
    for (QDomElement c = next(); !c.isNull(); c = next()) {
        auto f = std::make_unique<CKRTPrevCellFormat>(this);
        f->loadFromXML(c);
        read.push_back(std::move(f));
    }
    // The old formats are destroyed when this function returns, so pointers taken before a load
    // are no longer valid. With no elements the pool ends up empty, without the initial default
    // format.
    m_formats.swap(read);
}

HRESULT CKRTPrevCellFormatAdapter::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTCellFormat) {
        *out = static_cast<IKRTCellFormat *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

// A pooled format may be shared, so it is not altered in place. If two cells share a format and
// one is made bold, that one moves to a bold format and the other keeps its look. The replaced
// format stays in the pool, so indexes do not shift.
template <class Get, class Set, class T> void CKRTPrevCellFormatAdapter::change(Get get, Set set, const T &value)
{
    // Setting the value already held skips the copy and the pool search.
    if ((m_format->*get)() == value)
        return;
    CKRTPrevCellFormat temp;
    temp.copyValuesFrom(m_format);
    (temp.*set)(value);
    m_format = m_format->owner()->findOrAdd(temp);
}

// A null source gives the format of default values. A source from another pool is taken over by
// value, so the adapter stays with its own pool.
void CKRTPrevCellFormatAdapter::assign(IKRTCellFormat *source)
{
    CKRTPrevCellFormat temp;
    if (source)
        temp.copyValuesFrom(source);
    m_format = m_format->owner()->findOrAdd(temp);
}

// Loads into a temporary, so the shared format is left alone and the result is matched against the
// pool.
void CKRTPrevCellFormatAdapter::loadFromXMLNode(const QDomElement &element)
{
    CKRTPrevCellFormat temp;
    temp.loadFromXML(element);
    m_format = m_format->owner()->findOrAdd(temp);
}

void CKRTPrevCellFormatAdapter::saveToXMLNode(QDomElement &element) { m_format->saveToXML(element); }

// Getter and Setter must name the same property: change compares through one and writes through
// the other, so a mismatched pair could skip a real change.
#define KRT_PREV_ADAPTER_SETTER(Setter, Getter, Type)                                                                 \
    void CKRTPrevCellFormatAdapter::Setter(Type v) { change(&CKRTPrevCellFormat::Getter, &CKRTPrevCellFormat::Setter, v); }

// The setters have to be defined in this file because the template change is defined only here.
KRT_PREV_ADAPTER_SETTER(setAllowRePrint, allowRePrint, bool)
KRT_PREV_ADAPTER_SETTER(setAllowSplitValue, allowSplitValue, bool)
KRT_PREV_ADAPTER_SETTER(setAntiDiagonalWidth, antiDiagonalWidth, uint8_t)
KRT_PREV_ADAPTER_SETTER(setBackColor, backColor, uint32_t)
KRT_PREV_ADAPTER_SETTER(setBackImageStyle, backImageStyle, KRTPictureStyle)
KRT_PREV_ADAPTER_SETTER(setBottomLineWidth, bottomLineWidth, uint8_t)
KRT_PREV_ADAPTER_SETTER(setBottomMargin, bottomMargin, uint8_t)
KRT_PREV_ADAPTER_SETTER(setCellStyle, cellStyle, KRTCellStyle)
KRT_PREV_ADAPTER_SETTER(setDiagonalWidth, diagonalWidth, uint8_t)
KRT_PREV_ADAPTER_SETTER(setFontColor, fontColor, uint32_t)
KRT_PREV_ADAPTER_SETTER(setFontIsBold, fontIsBold, bool)
KRT_PREV_ADAPTER_SETTER(setFontIsItalic, fontIsItalic, bool)
KRT_PREV_ADAPTER_SETTER(setFontIsStrikeOut, fontIsStrikeOut, bool)
KRT_PREV_ADAPTER_SETTER(setFontIsUnderLine, fontIsUnderLine, bool)
KRT_PREV_ADAPTER_SETTER(setFontName, fontName, const QString &)
KRT_PREV_ADAPTER_SETTER(setFontSize, fontSize, int32_t)
KRT_PREV_ADAPTER_SETTER(setFormatString, formatString, const QString &)
KRT_PREV_ADAPTER_SETTER(setHandleSymbol, handleSymbol, bool)
KRT_PREV_ADAPTER_SETTER(setHorzAlignment, horzAlignment, KRTHorzAlignment)
KRT_PREV_ADAPTER_SETTER(setImageStyle, imageStyle, KRTPictureStyle)
KRT_PREV_ADAPTER_SETTER(setLeftLineWidth, leftLineWidth, uint8_t)
KRT_PREV_ADAPTER_SETTER(setLeftMargin, leftMargin, uint8_t)
KRT_PREV_ADAPTER_SETTER(setRightLineWidth, rightLineWidth, uint8_t)
KRT_PREV_ADAPTER_SETTER(setRightMargin, rightMargin, uint8_t)
KRT_PREV_ADAPTER_SETTER(setTopLineWidth, topLineWidth, uint8_t)
KRT_PREV_ADAPTER_SETTER(setTopMargin, topMargin, uint8_t)
KRT_PREV_ADAPTER_SETTER(setVertAlignment, vertAlignment, KRTVertAlignment)

#undef KRT_PREV_ADAPTER_SETTER
