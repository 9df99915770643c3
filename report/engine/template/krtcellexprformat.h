#pragma once
// Formats and options given as report expressions: one parser per property, evaluated per
// produced cell into the cell's static format or option. Expression formats are pooled per
// template by equal texts; expression options travel with their design cell.
#include "ikrtdata.h"
#include "ikrtformat.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtcomptr.h"
#include <QHash>
#include <QMultiHash>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class CKRTExprParser;
class QDomElement;

// One expression property of a format or option: its text until a parser is asked for, then
// the parser, which holds the text from then on.
struct ExprSlot {
    int type;
    QString text;
    CKRTExprParser *parser;
};

// The expressions of one format or option: a slot only for a property with a text or a parser;
// the owners every parser evaluates against (not held).
template <size_t N> struct ExprSlots {
    std::vector<ExprSlot> used;
    IKRTDesignMatrix *matrix = nullptr;
    IKRTDesignCell *cell = nullptr;
};

class CKRTCellExprFormat : public KNoRefInterfaceObject, public IKRTCellExprFormat, public IXMLPersistent {
public:
    static constexpr int typeCount = 28;
    // The attribute key of each property, in type order.
    static const std::array<QString, typeCount> &keys();

    CKRTCellExprFormat();
    ~CKRTCellExprFormat() override;
    CKRTCellExprFormat(const CKRTCellExprFormat &) = delete;
    CKRTCellExprFormat &operator=(const CKRTCellExprFormat &) = delete;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    IKRTExprParser *exprParser(KRTFormatType type) override;
    // A type outside 0..27 raises std::out_of_range.
    QString expr(KRTFormatType type) override;
    void setExpr(KRTFormatType type, const QString &text) override;
    void assign(IKRTCellExprFormat *other) override;
    void compile() override;
    // A property whose evaluation fails keeps its value.
    void tryEvaluate(IKRTParserContext *context, IKRTCellFormat *target, bool compileFirst) override;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // Made on first use.
    CKRTExprParser *parserObj(int type) const;
    // The parser when one was made or its expression is not empty; null otherwise.
    CKRTExprParser *usedParserObj(int type) const;
    // The parser when one was made; null otherwise (none is made).
    CKRTExprParser *madeParserObj(int type) const;
    bool isDefault() const;
    bool isEqual(const CKRTCellExprFormat &other) const;
    // Equal formats give equal hashes.
    uint textsHash() const;
    const std::vector<int> &activeTypes() const { return m_activeTypes; }
    // Every parser evaluates against these objects (not held).
    void setParserOwners(IKRTDesignMatrix *matrix, IKRTDesignCell *cell);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    mutable ExprSlots<typeCount> m_slots;
    std::vector<int> m_activeTypes;
};

class CKRTCellExprFormatPool : public KNoRefInterfaceObject, public IXMLPersistent {
public:
    CKRTCellExprFormatPool() = default;
    ~CKRTCellExprFormatPool() override;
    CKRTCellExprFormatPool(const CKRTCellExprFormatPool &) = delete;
    CKRTCellExprFormatPool &operator=(const CKRTCellExprFormatPool &) = delete;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    // A default format is answered as itself and never pooled.
    CKRTCellExprFormat *findOrAdd(CKRTCellExprFormat *format);
    int indexOf(const CKRTCellExprFormat *format, bool byValue) const;
    void clear();
    int count() const { return int(m_formats.size()); }
    // std::out_of_range outside the list.
    CKRTCellExprFormat *formatObj(int index) const;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    int findEqual(const CKRTCellExprFormat &format, uint hash) const;
    void append(CKRTCellExprFormat *from, uint hash);

    std::vector<std::unique_ptr<CKRTCellExprFormat>> m_formats;
    // Where each format stands, by its texts' hash and by its address: a lookup compares a format
    // with the few of equal hash, not with every format of a long list (a save looks up every
    // cell's format).
    QMultiHash<uint, int> m_byTexts;
    QHash<const CKRTCellExprFormat *, int> m_byAddress;
};

class CKRTCellExprOption : public KNoRefInterfaceObject, public IKRTCellExprOption, public IXMLPersistent {
public:
    static constexpr int typeCount = 8;
    static const std::array<QString, typeCount> &keys();

    CKRTCellExprOption();
    ~CKRTCellExprOption() override;
    CKRTCellExprOption(const CKRTCellExprOption &) = delete;
    CKRTCellExprOption &operator=(const CKRTCellExprOption &) = delete;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    IKRTExprParser *exprParser(KRTCellOptionType type) override;
    QString expr(KRTCellOptionType type) override;
    void setExpr(KRTCellOptionType type, const QString &text) override;
    void assign(IKRTCellExprOption *other) override;
    bool isDefault() override;
    bool isEqual(IKRTCellExprOption *other) override;
    void compile() override;
    void tryEvaluate(IKRTParserContext *context, IKRTCellOption *target, bool compileFirst) override;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // std::out_of_range outside 0..7.
    CKRTExprParser *parserObj(int type) const;
    // The parser when one was made or its expression is not empty; null otherwise.
    CKRTExprParser *usedParserObj(int type) const;
    // The parser when one was made; null otherwise (none is made).
    CKRTExprParser *madeParserObj(int type) const;
    const std::vector<int> &activeTypes() const { return m_activeTypes; }
    void setParserOwners(IKRTDesignMatrix *matrix, IKRTDesignCell *cell);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    mutable ExprSlots<typeCount> m_slots;
    std::vector<int> m_activeTypes;
};
