/*
 * Keeps a cell's look in three layers: a plain value record, a list that owns such records, and a
 * handle held by the cell that forwards its reads to one record. Getters on the handle dereference
 * its pointer, so any number of cells can share one record. Saved cells name a record by its place
 * in the list, which makes the list order part of the saved data. Handles hold bare pointers, so
 * the list has to outlive the cells that use it.
 */
#pragma once
// Result cell formats. One pool per page container holds every distinct format once; a cell's
// adapter points at one pooled format and never edits it: a change moves the adapter to the
// pooled format that carries the new values.
#include "ikrtformat.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QDomElement;
class CKRTPrevCellFormats;

// Setters store what they are given and notify nobody. Calling one on a record that cells already
// share would therefore change the look of all those cells at once.
class CKRTPrevCellFormat : public KNoRefInterfaceObject, public IKRTCellFormat {
public:
    // The flags are separate bits and combine by OR: bold with underline is 0x2 | 0x10 = 0x12.
    // fontStyles() returns this in-memory mask, not the file form.
    static constexpr uint32_t boldBit = 0x2;
    static constexpr uint32_t italicBit = 0x4;
    static constexpr uint32_t underLineBit = 0x10;
    static constexpr uint32_t strikeOutBit = 0x100;
    // Largest font size and line width a file may set; larger ones are cut to these.
    static constexpr int maxFontSize = 1000;
    // 255 is also the largest value a uint8_t width member can hold, so a width cut to it survives
    // the narrowing.
    static constexpr int maxLineWidth = 255;

    explicit CKRTPrevCellFormat(CKRTPrevCellFormats *owner = nullptr) : m_owner(owner) {}
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool allowRePrint() override { return m_allowRePrint; }
    bool allowSplitValue() override { return m_allowSplitValue; }
    uint8_t antiDiagonalWidth() override { return m_antiDiagonalWidth; }
    uint32_t backColor() override { return m_backColor; }
    // Enumerations are stored as int32_t and cast back without a check, so a number outside the
    // enumerators reaches the caller unchanged.
    KRTPictureStyle backImageStyle() override { return KRTPictureStyle(m_backImageStyle); }
    uint8_t bottomLineWidth() override { return m_bottomLineWidth; }
    uint8_t bottomMargin() override { return m_bottomMargin; }
    KRTCellStyle cellStyle() override { return KRTCellStyle(m_cellStyle); }
    uint8_t diagonalWidth() override { return m_diagonalWidth; }
    uint32_t fontColor() override { return m_fontColor; }
    bool fontIsBold() override { return m_fontStyles & boldBit; }
    bool fontIsItalic() override { return m_fontStyles & italicBit; }
    // The masked value must turn into bool directly: 0x100 squeezed into a byte first would become
    // 0 and lose the flag.
    bool fontIsStrikeOut() override { return m_fontStyles & strikeOutBit; }
    bool fontIsUnderLine() override { return m_fontStyles & underLineBit; }
    QString fontName() override { return m_fontName; }
    int32_t fontSize() override { return m_fontSize; }
    uint32_t fontStyles() override { return m_fontStyles; }
    QString formatString() override { return m_formatString; }
    bool handleSymbol() override { return m_handleSymbol; }
    KRTHorzAlignment horzAlignment() override { return KRTHorzAlignment(m_horzAlignment); }
    KRTPictureStyle imageStyle() override { return KRTPictureStyle(m_imageStyle); }
    uint8_t leftLineWidth() override { return m_leftLineWidth; }
    uint8_t leftMargin() override { return m_leftMargin; }
    uint8_t rightLineWidth() override { return m_rightLineWidth; }
    uint8_t rightMargin() override { return m_rightMargin; }
    uint8_t topLineWidth() override { return m_topLineWidth; }
    uint8_t topMargin() override { return m_topMargin; }
    KRTVertAlignment vertAlignment() override { return KRTVertAlignment(m_vertAlignment); }

    void setAllowRePrint(bool v) override { m_allowRePrint = v; }
    void setAllowSplitValue(bool v) override { m_allowSplitValue = v; }
    void setAntiDiagonalWidth(uint8_t v) override { m_antiDiagonalWidth = v; }
    void setBackColor(uint32_t v) override { m_backColor = v; }
    void setBackImageStyle(KRTPictureStyle v) override { m_backImageStyle = int32_t(v); }
    void setBottomLineWidth(uint8_t v) override { m_bottomLineWidth = v; }
    void setBottomMargin(uint8_t v) override { m_bottomMargin = v; }
    void setCellStyle(KRTCellStyle v) override { m_cellStyle = int32_t(v); }
    void setDiagonalWidth(uint8_t v) override { m_diagonalWidth = v; }
    void setFontColor(uint32_t v) override { m_fontColor = v; }
    // The four style setters each touch one bit of m_fontStyles, so they can be called in any
    // order without disturbing one another.
    void setFontIsBold(bool v) override { setBit(boldBit, v); }
    void setFontIsItalic(bool v) override { setBit(italicBit, v); }
    void setFontIsStrikeOut(bool v) override { setBit(strikeOutBit, v); }
    void setFontIsUnderLine(bool v) override { setBit(underLineBit, v); }
    void setFontName(const QString &v) override { m_fontName = v; }
    // Keeps the size as given; maxFontSize is not applied here.
    void setFontSize(int32_t v) override { m_fontSize = v; }
    void setFormatString(const QString &v) override { m_formatString = v; }
    void setHandleSymbol(bool v) override { m_handleSymbol = v; }
    void setHorzAlignment(KRTHorzAlignment v) override { m_horzAlignment = int32_t(v); }
    void setImageStyle(KRTPictureStyle v) override { m_imageStyle = int32_t(v); }
    void setLeftLineWidth(uint8_t v) override { m_leftLineWidth = v; }
    void setLeftMargin(uint8_t v) override { m_leftMargin = v; }
    void setRightLineWidth(uint8_t v) override { m_rightLineWidth = v; }
    void setRightMargin(uint8_t v) override { m_rightMargin = v; }
    void setTopLineWidth(uint8_t v) override { m_topLineWidth = v; }
    void setTopMargin(uint8_t v) override { m_topMargin = v; }
    void setVertAlignment(KRTVertAlignment v) override { m_vertAlignment = int32_t(v); }

    // Every value compares, the format string included, so formats differing only in it stay apart.
    bool isEqual(const CKRTPrevCellFormat &other) const;
    // Copies the 24 stored values through the source's getters.
    void copyValuesFrom(IKRTCellFormat *source);
    // Overwrites this record in place. The adapter's assign differs: it moves to another record
    // and leaves the old one as it was.
    void assign(IKRTCellFormat *source) { copyValuesFrom(source); }
    CKRTPrevCellFormats *owner() const { return m_owner; }

    // Every attribute is written with the default 0 and read with it; colours are stored in the
    // file with red and blue swapped and swapped back when read.
    void loadFromXML(const QDomElement &element);
    void saveToXML(QDomElement &element) const;

    // The file form of the font flags: bold 1, italic 2, underline 4, strike-out 8.
    static uint32_t stylesToFile(uint32_t styles);
    // Inverse of stylesToFile for the four flags. Bold with strike-out is 0x102 in memory and 1 +
    // 8 = 9 in the file, so the two forms must not be mixed.
    static uint32_t stylesFromFile(uint32_t bits);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // OR sets the bit and AND with the complement clears it, leaving the others alone: clearing
    // bold in 0x12 gives 0x10. Repeating a call changes nothing.
    void setBit(uint32_t bit, bool on) { m_fontStyles = on ? (m_fontStyles | bit) : (m_fontStyles & ~bit); }
    // Decoded once: a format is made for every cell copied onto a page.
    static const QString &defaultFontName();

    // Back pointer without ownership; it is null for a record constructed without a pool.
    CKRTPrevCellFormats *m_owner;
    bool m_allowRePrint = false;
    bool m_allowSplitValue = false;
    bool m_handleSymbol = false;
    uint8_t m_antiDiagonalWidth = 0;
    uint8_t m_diagonalWidth = 0;
    uint32_t m_backColor = 0xFFFFFFFFu;
    uint32_t m_fontColor = 0xFF000000u;
    int32_t m_backImageStyle = 0;
    int32_t m_imageStyle = 0;
    int32_t m_cellStyle = 0;
    int32_t m_horzAlignment = 0;
    int32_t m_vertAlignment = 0;
    // These initial values belong to a constructed record. Reading from a file falls back to 0
    // instead, so an absent line width or margin does not end up as 1 or 2.
    uint8_t m_leftLineWidth = 1;
    uint8_t m_topLineWidth = 1;
    uint8_t m_rightLineWidth = 1;
    uint8_t m_bottomLineWidth = 1;
    uint8_t m_leftMargin = 2;
    uint8_t m_topMargin = 2;
    uint8_t m_rightMargin = 2;
    uint8_t m_bottomMargin = 2;
    // QString shares its text between copies, so taking the default name costs a reference count,
    // not a new string.
    QString m_fontName = defaultFontName();
    int32_t m_fontSize = 9;
    uint32_t m_fontStyles = 0;
    QString m_formatString;
};

// Owns the listed records and hands out bare pointers to them. Removing or replacing a record
// leaves any adapter that still points at it dangling.
class CKRTPrevCellFormats : public KNoRefInterfaceObject, public IKRTCellFormats, public IXMLPersistent {
public:
    CKRTPrevCellFormats();
    // Not copyable, because existing adapters would go on pointing into the original pool while a
    // copy held different records.
    CKRTPrevCellFormats(const CKRTPrevCellFormats &) = delete;
    CKRTPrevCellFormats &operator=(const CKRTPrevCellFormats &) = delete;
    ~CKRTPrevCellFormats() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    int32_t count() override { return int32_t(m_formats.size()); }
    // std::out_of_range outside the list.
    IKRTCellFormat *items(int32_t index) override { return formatAt(index); }
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;
    // As loadFromXMLNode, with the format elements handed in one at a time until a null one.
    void loadFromElements(const std::function<QDomElement()> &next);

    // The starting format of new cells. It is a member beside the list, not an entry of it, so its
    // address is fixed for the pool's lifetime.
    CKRTPrevCellFormat *newCellFormat() { return &m_newCellFormat; }
    // Used for a negative format index in a cell. With an empty list it fails just as formatAt(0)
    // does.
    CKRTPrevCellFormat *firstFormat() const { return formatAt(0); }
    // Loading cells rely on the std::out_of_range from here and turn it into a report error, so a
    // changed exception type would slip past their handlers.
    CKRTPrevCellFormat *formatAt(int index) const;
    // The result is what a cell writes as CellFormatIdx and later passes to formatAt, so both must
    // count positions the same way.
    int indexOf(const CKRTPrevCellFormat *format) const;
    // The first listed format equal to the given one, or a copy of it appended.
    CKRTPrevCellFormat *findOrAdd(const CKRTPrevCellFormat &wanted);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKRTPrevCellFormat m_newCellFormat;
    // Each record has its own allocation, so growing the vector moves only the owning pointers and
    // the addresses held by adapters stay valid.
    std::vector<std::unique_ptr<CKRTPrevCellFormat>> m_formats;
};

// One of these sits in each cell. It stores nothing but a pointer, so giving two cells the same
// look means giving them the same pointer.
class CKRTPrevCellFormatAdapter : public KNoRefInterfaceObject, public IKRTCellFormat, public IXMLPersistent {
public:
    // The pointer must not be null, as the getters dereference it without a test.
    explicit CKRTPrevCellFormatAdapter(CKRTPrevCellFormat *format) : m_format(format) {}
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool allowRePrint() override { return m_format->allowRePrint(); }
    bool allowSplitValue() override { return m_format->allowSplitValue(); }
    uint8_t antiDiagonalWidth() override { return m_format->antiDiagonalWidth(); }
    uint32_t backColor() override { return m_format->backColor(); }
    KRTPictureStyle backImageStyle() override { return m_format->backImageStyle(); }
    uint8_t bottomLineWidth() override { return m_format->bottomLineWidth(); }
    uint8_t bottomMargin() override { return m_format->bottomMargin(); }
    KRTCellStyle cellStyle() override { return m_format->cellStyle(); }
    uint8_t diagonalWidth() override { return m_format->diagonalWidth(); }
    uint32_t fontColor() override { return m_format->fontColor(); }
    bool fontIsBold() override { return m_format->fontIsBold(); }
    bool fontIsItalic() override { return m_format->fontIsItalic(); }
    bool fontIsStrikeOut() override { return m_format->fontIsStrikeOut(); }
    bool fontIsUnderLine() override { return m_format->fontIsUnderLine(); }
    QString fontName() override { return m_format->fontName(); }
    int32_t fontSize() override { return m_format->fontSize(); }
    uint32_t fontStyles() override { return m_format->fontStyles(); }
    QString formatString() override { return m_format->formatString(); }
    bool handleSymbol() override { return m_format->handleSymbol(); }
    KRTHorzAlignment horzAlignment() override { return m_format->horzAlignment(); }
    KRTPictureStyle imageStyle() override { return m_format->imageStyle(); }
    uint8_t leftLineWidth() override { return m_format->leftLineWidth(); }
    uint8_t leftMargin() override { return m_format->leftMargin(); }
    uint8_t rightLineWidth() override { return m_format->rightLineWidth(); }
    uint8_t rightMargin() override { return m_format->rightMargin(); }
    uint8_t topLineWidth() override { return m_format->topLineWidth(); }
    uint8_t topMargin() override { return m_format->topMargin(); }
    KRTVertAlignment vertAlignment() override { return m_format->vertAlignment(); }

    // A setter can leave the adapter on a different record, so a pointer taken from format()
    // beforehand may still show the old values.
    void setAllowRePrint(bool v) override;
    void setAllowSplitValue(bool v) override;
    void setAntiDiagonalWidth(uint8_t v) override;
    void setBackColor(uint32_t v) override;
    void setBackImageStyle(KRTPictureStyle v) override;
    void setBottomLineWidth(uint8_t v) override;
    void setBottomMargin(uint8_t v) override;
    void setCellStyle(KRTCellStyle v) override;
    void setDiagonalWidth(uint8_t v) override;
    void setFontColor(uint32_t v) override;
    void setFontIsBold(bool v) override;
    void setFontIsItalic(bool v) override;
    void setFontIsStrikeOut(bool v) override;
    void setFontIsUnderLine(bool v) override;
    void setFontName(const QString &v) override;
    void setFontSize(int32_t v) override;
    void setFormatString(const QString &v) override;
    void setHandleSymbol(bool v) override;
    void setHorzAlignment(KRTHorzAlignment v) override;
    void setImageStyle(KRTPictureStyle v) override;
    void setLeftLineWidth(uint8_t v) override;
    void setLeftMargin(uint8_t v) override;
    void setRightLineWidth(uint8_t v) override;
    void setRightMargin(uint8_t v) override;
    void setTopLineWidth(uint8_t v) override;
    void setTopMargin(uint8_t v) override;
    void setVertAlignment(KRTVertAlignment v) override;

    // Reads a format from the element's attributes and moves to its pooled twin.
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // Passing this pointer to another adapter's setFormat copies a look without searching the
    // pool; both cells must use the same pool.
    CKRTPrevCellFormat *format() const { return m_format; }
    // Points at a pooled format as it is, without looking for an equal one.
    void setFormat(CKRTPrevCellFormat *format) { m_format = format; }
    // The pooled twin of the source's values (of the initial values without a source).
    void assign(IKRTCellFormat *source);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    template <class Get, class Set, class T> void change(Get get, Set set, const T &value);

    // Not owned: the adapter never deletes it, and the pool decides how long it lives.
    CKRTPrevCellFormat *m_format;
};
