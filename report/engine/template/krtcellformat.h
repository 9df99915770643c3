#pragma once
// Static cell formats. Every distinct combination of values lives once, as a record of the
// template's format pool; a cell's format object only points at one. A setter never edits a
// record: it moves the object to the record that carries the new combination.
#include "ikrtformat.h"
#include "kinterfaceobject.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <unordered_map>

class QDomElement;
class CKRTCellFormatPool;

// The compared values of one format, with their stored widths. Enumerations keep three signed
// bits and the font size eight unsigned bits; the setters reduce what they are given.
struct CKRTCellFormatValues {
    bool allowRePrint = false;
    bool allowSplitValue = true;
    bool handleSymbol = false;
    int8_t cellStyle = 0;
    int8_t backImageStyle = 0;
    int8_t imageStyle = 0;
    int8_t horzAlignment = 0;
    int8_t vertAlignment = 0;
    uint8_t antiDiagonalWidth = 0;
    uint8_t bottomLineWidth = 1;
    uint8_t diagonalWidth = 0;
    uint8_t fontSize = 9;
    uint8_t leftMargin = 2;
    uint8_t topMargin = 2;
    uint8_t rightMargin = 2;
    uint8_t bottomMargin = 2;
    uint8_t leftLineWidth = 1;
    uint8_t rightLineWidth = 1;
    uint8_t topLineWidth = 1;
    uint32_t fontStyles = 0;
    uint32_t fontColor = 0xFF000000u;
    uint32_t backColor = 0xFFFFFFFFu;
    QString fontName = QString::fromUtf8("宋体");
    QString formatString;

    // The four font flags in fontStyles.
    static constexpr uint32_t boldBit = 0x2;
    static constexpr uint32_t italicBit = 0x4;
    static constexpr uint32_t underLineBit = 0x10;
    static constexpr uint32_t strikeOutBit = 0x100;

    // Texts compare exactly, letter case included.
    bool operator==(const CKRTCellFormatValues &other) const;
    bool operator!=(const CKRTCellFormatValues &other) const { return !(*this == other); }
    // The hash of everything but the two texts, and of the texts alone.
    size_t scalarHash() const;
    size_t textHash() const;
};

class CKRTCellFormatRecord : public CKRTCellFormatValues {
public:
    int32_t refCount() const { return m_refCount; }
    CKRTCellFormatPool *pool() const { return m_pool; }

private:
    friend class CKRTCellFormatPool;
    CKRTCellFormatRecord(const CKRTCellFormatValues &values, CKRTCellFormatPool *pool, size_t textHash);

    int32_t m_refCount = 0;
    CKRTCellFormatPool *m_pool;
    size_t m_textHash;
    size_t m_hash;
    std::list<std::unique_ptr<CKRTCellFormatRecord>>::iterator m_place;
};

class CKRTCellFormatPool {
public:
    CKRTCellFormatPool();
    CKRTCellFormatPool(const CKRTCellFormatPool &) = delete;
    CKRTCellFormatPool &operator=(const CKRTCellFormatPool &) = delete;
    virtual ~CKRTCellFormatPool();

    // The record equal to the values, or a new one with no reference appended at the end. The
    // pool never holds two equal records, so the hash finds the first equal one in list order.
    CKRTCellFormatRecord *findOrAdd(const CKRTCellFormatValues &values);
    // The record of a copy of the given one with one value replaced.
    template <class Change> CKRTCellFormatRecord *derive(const CKRTCellFormatRecord *from, Change change)
    {
        CKRTCellFormatValues values = *from;
        change(values);
        return find(values, from->m_textHash);
    }
    CKRTCellFormatRecord *deriveText(const CKRTCellFormatRecord *from, bool fontName, const QString &text);
    void addRef(CKRTCellFormatRecord *record) { ++record->m_refCount; }
    // Drops one reference; a record other than the first goes when none is left.
    void release(CKRTCellFormatRecord *record);

    int count() const { return int(m_records.size()); }
    // The record at a list position; std::out_of_range outside the list.
    const CKRTCellFormatRecord *recordAt(int index) const;
    CKRTCellFormatRecord *first() const;

private:
    struct Key {
        const CKRTCellFormatValues *values;
        size_t hash;
    };
    struct KeyHash {
        size_t operator()(const Key &key) const { return key.hash; }
    };
    struct KeyEqual {
        bool operator()(const Key &a, const Key &b) const { return a.hash == b.hash && *a.values == *b.values; }
    };

    CKRTCellFormatRecord *find(const CKRTCellFormatValues &values, size_t textHash);

    std::list<std::unique_ptr<CKRTCellFormatRecord>> m_records;
    std::unordered_map<Key, CKRTCellFormatRecord *, KeyHash, KeyEqual> m_index;
};

class CKRTCellFormat : public KNoRefInterfaceObject, public IKRTCellFormat {
public:
    // Refers to the pool's first record; a pool without records raises std::out_of_range.
    explicit CKRTCellFormat(CKRTCellFormatPool *pool);
    CKRTCellFormat(const CKRTCellFormat &) = delete;
    CKRTCellFormat &operator=(const CKRTCellFormat &) = delete;
    ~CKRTCellFormat() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool allowRePrint() override { return m_record->allowRePrint; }
    bool allowSplitValue() override { return m_record->allowSplitValue; }
    uint8_t antiDiagonalWidth() override { return m_record->antiDiagonalWidth; }
    uint32_t backColor() override { return m_record->backColor; }
    KRTPictureStyle backImageStyle() override { return KRTPictureStyle(m_record->backImageStyle); }
    uint8_t bottomLineWidth() override { return m_record->bottomLineWidth; }
    uint8_t bottomMargin() override { return m_record->bottomMargin; }
    KRTCellStyle cellStyle() override { return KRTCellStyle(m_record->cellStyle); }
    uint8_t diagonalWidth() override { return m_record->diagonalWidth; }
    uint32_t fontColor() override { return m_record->fontColor; }
    bool fontIsBold() override { return m_record->fontStyles & CKRTCellFormatValues::boldBit; }
    bool fontIsItalic() override { return m_record->fontStyles & CKRTCellFormatValues::italicBit; }
    bool fontIsStrikeOut() override { return m_record->fontStyles & CKRTCellFormatValues::strikeOutBit; }
    bool fontIsUnderLine() override { return m_record->fontStyles & CKRTCellFormatValues::underLineBit; }
    QString fontName() override { return m_record->fontName; }
    int32_t fontSize() override { return m_record->fontSize; }
    uint32_t fontStyles() override { return m_record->fontStyles; }
    QString formatString() override { return m_record->formatString; }
    bool handleSymbol() override { return m_record->handleSymbol; }
    KRTHorzAlignment horzAlignment() override { return KRTHorzAlignment(m_record->horzAlignment); }
    KRTPictureStyle imageStyle() override { return KRTPictureStyle(m_record->imageStyle); }
    uint8_t leftLineWidth() override { return m_record->leftLineWidth; }
    uint8_t leftMargin() override { return m_record->leftMargin; }
    uint8_t rightLineWidth() override { return m_record->rightLineWidth; }
    uint8_t rightMargin() override { return m_record->rightMargin; }
    uint8_t topLineWidth() override { return m_record->topLineWidth; }
    uint8_t topMargin() override { return m_record->topMargin; }
    KRTVertAlignment vertAlignment() override { return KRTVertAlignment(m_record->vertAlignment); }

    void setAllowRePrint(bool value) override;
    void setAllowSplitValue(bool value) override;
    void setAntiDiagonalWidth(uint8_t value) override;
    void setBackColor(uint32_t value) override;
    void setBackImageStyle(KRTPictureStyle value) override;
    void setBottomLineWidth(uint8_t value) override;
    void setBottomMargin(uint8_t value) override;
    void setCellStyle(KRTCellStyle value) override;
    void setDiagonalWidth(uint8_t value) override;
    void setFontColor(uint32_t value) override;
    void setFontIsBold(bool value) override;
    void setFontIsItalic(bool value) override;
    void setFontIsStrikeOut(bool value) override;
    void setFontIsUnderLine(bool value) override;
    void setFontName(const QString &value) override;
    void setFontSize(int32_t value) override;
    void setFormatString(const QString &value) override;
    void setHandleSymbol(bool value) override;
    void setHorzAlignment(KRTHorzAlignment value) override;
    void setImageStyle(KRTPictureStyle value) override;
    void setLeftLineWidth(uint8_t value) override;
    void setLeftMargin(uint8_t value) override;
    void setRightLineWidth(uint8_t value) override;
    void setRightMargin(uint8_t value) override;
    void setTopLineWidth(uint8_t value) override;
    void setTopMargin(uint8_t value) override;
    void setVertAlignment(KRTVertAlignment value) override;

    // Shares the other format's record.
    void assign(const CKRTCellFormat &other);
    CKRTCellFormatPool *pool() const { return m_record->pool(); }
    const CKRTCellFormatRecord *record() const { return m_record; }
    // Moves to the record of the given values at once.
    void setValues(const CKRTCellFormatValues &values);

    // The values as attributes of a cell's element, each left out when it holds its default.
    // Loading reads every value (absent ones take the default) and moves to their record once.
    void loadFromXML(const QDomElement &element);
    void saveToXML(QDomElement &element) const;

    // An enumeration as its three stored bits read back signed.
    static int8_t storedEnum(int32_t value) { return int8_t(((value & 7) ^ 4) - 4); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void moveTo(CKRTCellFormatRecord *record);
    void setFlag(uint32_t bit, bool value);

    CKRTCellFormatRecord *m_record;
};
