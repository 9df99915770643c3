/*
 * Keeps the expression texts that compute a cell's format and options, evaluates them into a
 * target object, and pools equal formats. Both expression classes store their texts in slots
 * through the same template helpers, which create a parser when one is first needed. compile()
 * lists the properties that have a text, and tryEvaluate() runs that list, so a text set for a new
 * property takes part after the next compile. The format pool finds equal formats by a hash of
 * their texts and gives each a stable index, also when loading.
 */
#include "krtcellexprformat.h"
#include "krterrors.h"
#include "krtdeferredsave.h"
#include "krtexprparser.h"
#include "krtkeptcells.h"
#include "krtpagexml.h"
#include "kvnxml/kvnxml.h"
#include <QBuffer>
#include <QDomDocument>
#include <QDomElement>
#include <QMultiHash>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {

// Guards the public entry points. Types are used as indexes into key tables and slots, so a value
// cast from an unchecked integer must stop here.
template <size_t N> void exprCheckType(int type)
{
    if (type < 0 || type >= int(N))
        throw std::out_of_range("expression type out of range");
}

// A cell has 36 expression properties and most are empty: only those with a text or a parser
// take a slot, and each parser is made when first asked for. Once made, the parser holds the text.
template <size_t N> ExprSlot *exprFind(ExprSlots<N> &slots, size_t i)
{
    // A linear search is enough for the few slots in use. The result points into the vector, so
    // adding or erasing a slot invalidates it.
    for (ExprSlot &slot : slots.used)
        if (slot.type == int(i))
            return &slot;
    return nullptr;
}

template <size_t N> const ExprSlot *exprFind(const ExprSlots<N> &slots, size_t i)
{
    for (const ExprSlot &slot : slots.used)
        if (slot.type == int(i))
            return &slot;
    return nullptr;
}

// Returns the parser of a property, making slot and parser as needed, so the result is not null.
// The slot holds one reference, and the caller gets a borrowed pointer.
template <size_t N> CKRTExprParser *exprParserAt(ExprSlots<N> &slots, size_t i)
{
    ExprSlot *slot = exprFind(slots, i);
    if (!slot) {
        slots.used.push_back(ExprSlot{int(i), QString(), nullptr});
        // Fetched anew after push_back, which may have moved the slots.
        slot = &slots.used.back();
    }
    if (!slot->parser) {
        auto *p = new CKRTExprParser;
        p->AddRef();
        // A new parser takes the owners stored by exprSetOwners and the text kept so far. From
        // here on exprText asks the parser, so the slot's copy is dropped.
        p->setDesignMatrix(slots.matrix);
        p->setDesignCell(slots.cell);
        p->setDesignExpr(slot->text);
        slot->text.clear();
        slot->parser = p;
    }
    return slot->parser;
}

// Gives null for a property without a slot, but makes the parser for one that has just a text.
// exprMadeParser, in contrast, does not create anything.
template <size_t N> CKRTExprParser *exprUsedParser(ExprSlots<N> &slots, size_t i)
{
    return exprFind(slots, i) ? exprParserAt(slots, i) : nullptr;
}

template <size_t N> CKRTExprParser *exprMadeParser(const ExprSlots<N> &slots, size_t i)
{
    const ExprSlot *slot = exprFind(slots, i);
    return slot ? slot->parser : nullptr;
}

template <size_t N> QString exprText(const ExprSlots<N> &slots, size_t i)
{
    const ExprSlot *slot = exprFind(slots, i);
    return !slot ? QString() : slot->parser ? slot->parser->designExpr() : slot->text;
}

template <size_t N> void exprSetText(ExprSlots<N> &slots, size_t i, const QString &text)
{
    // Four cases. With a parser, the text goes there and the slot stays even if the text is empty,
    // so pointers to the parser remain valid. Without one, an empty text erases the slot and any
    // other replaces its text. With no slot, one is added, unless the text is empty.
    ExprSlot *slot = exprFind(slots, i);
    if (slot && slot->parser) {
        slot->parser->setDesignExpr(text);
    } else if (slot && text.isEmpty()) {
        // Subtracting the start of the array turns the slot pointer into an index: the third slot
        // gives 2.
        slots.used.erase(slots.used.begin() + (slot - slots.used.data()));
    } else if (slot) {
        slot->text = text;
    } else if (!text.isEmpty()) {
        slots.used.push_back(ExprSlot{int(i), text, nullptr});
    }
}

template <size_t N> void exprFreeParsers(ExprSlots<N> &slots)
{
    for (ExprSlot &slot : slots.used)
        kSafeRelease(slot.parser);
}

template <size_t N> void exprSetOwners(ExprSlots<N> &slots, IKRTDesignMatrix *matrix, IKRTDesignCell *cell)
{
    // Remembered for parsers made later; those already made are updated in the loop.
    slots.matrix = matrix;
    slots.cell = cell;
    for (ExprSlot &slot : slots.used)
        if (slot.parser) {
            slot.parser->setDesignMatrix(matrix);
            slot.parser->setDesignCell(cell);
        }
}

template <size_t N> bool exprAllEmpty(const ExprSlots<N> &slots)
{
    // Checks texts rather than whether slots exist, because a slot with a parser may hold an empty
    // text.
    for (size_t i = 0; i < N; ++i)
        if (!exprText(slots, i).isEmpty())
            return false;
    return true;
}

template <size_t N> void exprCompile(ExprSlots<N> &slots, std::vector<int> &active)
{
    // The list is rebuilt in ascending type order, which is also the order of evaluation. Looking
    // up the parser adds no slot here, since a property with a text already has one.
    active.clear();
    for (size_t i = 0; i < N; ++i)
        if (!exprText(slots, i).isEmpty()) {
            active.push_back(int(i));
            exprParserAt(slots, i)->compile();
        }
}

// The parser's result, or null when the evaluation failed or produced nothing.
CKRTDataReader *exprEvaluate(CKRTExprParser *parser, IKRTParserContext *context)
{
    // Without a context the parser goes on with the one it has.
    if (context)
        parser->parserContextObj()->assign(context);
    if (!parser->tryEvaluate(false))
        return nullptr;
    CKRTDataReader *reader = parser->dataReaderObj();
    return reader && reader->dataObj() ? reader : nullptr;
}

} // namespace

// ---- expression format ----

const std::array<QString, CKRTCellExprFormat::typeCount> &CKRTCellExprFormat::keys()
{
    // The position of a name is the numeric value of its KRTFormatType, as loading and saving
    // index this array by type. A new name has to go where its enum value falls, or properties
    // would be stored under the wrong attribute.
    static const std::array<QString, typeCount> names = {
        QStringLiteral("AllowRePrint"),    QStringLiteral("AllowSplitValue"), QStringLiteral("AntiDiagonalWidth"),
        QStringLiteral("BackColor"),       QStringLiteral("BackImageOpacity"), QStringLiteral("BackImageStyle"),
        QStringLiteral("BottomLineWidth"), QStringLiteral("BottomMargin"),    QStringLiteral("CellStyle"),
        QStringLiteral("DiagonalWidth"),   QStringLiteral("FontColor"),       QStringLiteral("FontIsBold"),
        QStringLiteral("FontIsItalic"),    QStringLiteral("FontIsStrikeOut"), QStringLiteral("FontIsUnderLine"),
        QStringLiteral("FontName"),        QStringLiteral("FontSize"),        QStringLiteral("FormatString"),
        QStringLiteral("HandleSymbol"),    QStringLiteral("HorzAlignment"),   QStringLiteral("ImageStyle"),
        QStringLiteral("LeftLineWidth"),   QStringLiteral("LeftMargin"),      QStringLiteral("RightLineWidth"),
        QStringLiteral("RightMargin"),     QStringLiteral("TopLineWidth"),    QStringLiteral("TopMargin"),
        QStringLiteral("VertAlignment")};
    return names;
}

CKRTCellExprFormat::CKRTCellExprFormat() = default;
// Drops the reference each slot holds; a parser that a caller also holds a reference to lives on.
CKRTCellExprFormat::~CKRTCellExprFormat() { exprFreeParsers(m_slots); }

HRESULT CKRTCellExprFormat::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTCellExprFormat) {
        *out = static_cast<IKRTCellExprFormat *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

// Unlike parserObj, checks the type and adds a reference, which the caller must release. Asking
// for a parser creates it, even for a property without a text.
IKRTExprParser *CKRTCellExprFormat::exprParser(KRTFormatType type)
{
    exprCheckType<typeCount>(type);
    CKRTExprParser *p = exprParserAt(m_slots, size_t(type));
    p->AddRef();
    return p;
}

QString CKRTCellExprFormat::expr(KRTFormatType type)
{
    exprCheckType<typeCount>(type);
    return exprText(m_slots, size_t(type));
}

void CKRTCellExprFormat::setExpr(KRTFormatType type, const QString &text)
{
    exprCheckType<typeCount>(type);
    exprSetText(m_slots, size_t(type), text);
}

// The type must already be in range here. These accessors return borrowed pointers, and the first
// two may create a parser although they are const.
CKRTExprParser *CKRTCellExprFormat::parserObj(int type) const { return exprParserAt(m_slots, size_t(type)); }
CKRTExprParser *CKRTCellExprFormat::usedParserObj(int type) const { return exprUsedParser(m_slots, size_t(type)); }
CKRTExprParser *CKRTCellExprFormat::madeParserObj(int type) const { return exprMadeParser(m_slots, size_t(type)); }

void CKRTCellExprFormat::assign(IKRTCellExprFormat *other)
{
    if (!other || other == this)
        return;
    // All types are copied, so a text that is empty in the other format clears the one here.
    // Parsers and owners are not taken over.
    for (int t = 0; t < typeCount; ++t)
        setExpr(KRTFormatType(t), other->expr(KRTFormatType(t)));
}

void CKRTCellExprFormat::compile() { exprCompile(m_slots, m_activeTypes); }

void CKRTCellExprFormat::tryEvaluate(IKRTParserContext *context, IKRTCellFormat *target, bool compileFirst)
{
    // With compileFirst false, the list from the last compile is used; before any compile it is
    // empty and nothing is evaluated.
    if (compileFirst)
        compile();
    for (int type : m_activeTypes) {
        // Report generation applies these three itself.
        if (type == ftCellStyle || type == ftFontName || type == ftFontSize)
            continue;
        CKRTDataReader *r = exprEvaluate(exprParserAt(m_slots, size_t(type)), context);
        // A failed or empty evaluation leaves the target's property unchanged. A null target is
        // accepted: the expressions still run, but nothing is stored.
        if (!r || !target || type == ftBackImageOpacity)
            continue;
        // The try block sits inside the loop, so one bad result does not keep the remaining
        // properties from being set.
        try {
            switch (type) {
            case ftAllowRePrint: target->setAllowRePrint(r->asBoolean()); break;
            case ftAllowSplitValue: target->setAllowSplitValue(r->asBoolean()); break;
            // The widths and margins are narrowed to uint8_t, which keeps the low 8 bits: a result
            // of 300 is stored as 44.
            case ftAntiDiagonalWidth: target->setAntiDiagonalWidth(uint8_t(r->asInteger())); break;
            case ftBackColor: target->setBackColor(uint32_t(r->asInteger())); break;
            case ftBackImageStyle: target->setBackImageStyle(KRTPictureStyle(r->asInteger())); break;
            case ftBottomLineWidth: target->setBottomLineWidth(uint8_t(r->asInteger())); break;
            case ftBottomMargin: target->setBottomMargin(uint8_t(r->asInteger())); break;
            case ftDiagonalWidth: target->setDiagonalWidth(uint8_t(r->asInteger())); break;
            case ftFontColor: target->setFontColor(uint32_t(r->asInteger())); break;
            case ftFontIsBold: target->setFontIsBold(r->asBoolean()); break;
            case ftFontIsItalic: target->setFontIsItalic(r->asBoolean()); break;
            case ftFontIsStrikeOut: target->setFontIsStrikeOut(r->asBoolean()); break;
            case ftFontIsUnderLine: target->setFontIsUnderLine(r->asBoolean()); break;
            case ftFormatString: target->setFormatString(r->asString()); break;
            case ftHandleSymbol: target->setHandleSymbol(r->asBoolean()); break;
            case ftHorzAlignment: target->setHorzAlignment(KRTHorzAlignment(r->asInteger())); break;
            case ftImageStyle: target->setImageStyle(KRTPictureStyle(r->asInteger())); break;
            case ftLeftLineWidth: target->setLeftLineWidth(uint8_t(r->asInteger())); break;
            case ftLeftMargin: target->setLeftMargin(uint8_t(r->asInteger())); break;
            case ftRightLineWidth: target->setRightLineWidth(uint8_t(r->asInteger())); break;
            case ftRightMargin: target->setRightMargin(uint8_t(r->asInteger())); break;
            case ftTopLineWidth: target->setTopLineWidth(uint8_t(r->asInteger())); break;
            case ftTopMargin: target->setTopMargin(uint8_t(r->asInteger())); break;
            case ftVertAlignment: target->setVertAlignment(KRTVertAlignment(r->asInteger())); break;
            default: break;
            }
        } catch (...) {
            // A result of the wrong kind leaves the property as it was.
        }
    }
}

void CKRTCellExprFormat::loadFromXMLNode(const QDomElement &element)
{
    // Each type is set, with an empty text for a missing attribute, so nothing of the earlier
    // content remains. The pool relies on this when it loads many elements into one object.
    for (int t = 0; t < typeCount; ++t)
        setExpr(KRTFormatType(t), readStrFromXMLAttr(element, keys()[size_t(t)], QString()));
}

void CKRTCellExprFormat::saveToXMLNode(QDomElement &element)
{
    for (int t = 0; t < typeCount; ++t)
        writeStrToXMLAttr(element, keys()[size_t(t)], exprText(m_slots, size_t(t)), QString());
}

bool CKRTCellExprFormat::isDefault() const { return exprAllEmpty(m_slots); }

// Texts alone decide. Parsers, owners and the compiled list do not count, so a format whose
// parsers are made equals one that holds just the texts.
bool CKRTCellExprFormat::isEqual(const CKRTCellExprFormat &other) const
{
    for (size_t i = 0; i < size_t(typeCount); ++i)
        if (exprText(m_slots, i) != exprText(other.m_slots, i))
            return false;
    return true;
}

uint CKRTCellExprFormat::textsHash() const
{
    // Each step multiplies by 31, so the position of a text matters: hashes 2 and 5 give 2 * 31 +
    // 5 = 67 in one order and 5 * 31 + 2 = 157 in the other. Overflow wraps, which is fine for
    // unsigned values. Different formats may still collide, hence the comparison in findEqual.
    uint key = 0;
    for (size_t i = 0; i < size_t(typeCount); ++i)
        key = key * 31 + qHash(exprText(m_slots, i));
    return key;
}

void CKRTCellExprFormat::setParserOwners(IKRTDesignMatrix *matrix, IKRTDesignCell *cell)
{
    exprSetOwners(m_slots, matrix, cell);
}

// ---- expression format pool ----

CKRTCellExprFormatPool::~CKRTCellExprFormatPool() = default;

HRESULT CKRTCellExprFormatPool::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTCellExprFormatPool::clear()
{
    // The two lookup tables hold indexes into and addresses of these formats, so all three are
    // emptied together. Pointers handed out earlier are invalid afterwards.
    m_formats.clear();
    m_byTexts.clear();
    m_byAddress.clear();
}

int CKRTCellExprFormatPool::findEqual(const CKRTCellExprFormat &format, uint hash) const
{
    // The pool holds no two equal formats: the first equal one found is the one.
    for (auto it = m_byTexts.constFind(hash); it != m_byTexts.cend() && it.key() == hash; ++it)
        if (m_formats[size_t(it.value())]->isEqual(format))
            return it.value();
    return -1;
}

void CKRTCellExprFormatPool::append(CKRTCellExprFormat *from, uint hash)
{
    // Taken before the insertion, so it is the position of the new entry. Single entries are not
    // removed, so an index stays valid until clear().
    const int index = int(m_formats.size());
    m_formats.emplace_back(new CKRTCellExprFormat);
    // The pool stores its own copy of the texts, and the caller may go on to change or destroy its
    // format.
    m_formats.back()->assign(from);
    m_byTexts.insert(hash, index);
    // Keying by address works because the formats are separate heap objects that do not move when
    // the vector grows.
    m_byAddress.insert(m_formats.back().get(), index);
}

CKRTCellExprFormat *CKRTCellExprFormatPool::findOrAdd(CKRTCellExprFormat *format)
{
    // A format without texts is not pooled: the caller gets its own object back, and indexOf gives
    // -1 for it. Otherwise the result belongs to the pool, so for two equal formats the first call
    // adds an entry and the second returns that same entry.
    if (format->isDefault())
        return format;
    const uint hash = format->textsHash();
    const int found = findEqual(*format, hash);
    if (found >= 0)
        return m_formats[size_t(found)].get();
    append(format, hash);
    return m_formats.back().get();
}

int CKRTCellExprFormatPool::indexOf(const CKRTCellExprFormat *format, bool byValue) const
{
    // The address lookup comes first because it needs no hashing of texts. A null format is not
    // found there and gives -1, with or without byValue.
    const auto member = m_byAddress.constFind(format);
    if (member != m_byAddress.cend())
        return member.value();
    if (byValue && format)
        return findEqual(*format, format->textsHash());
    return -1;
}

CKRTCellExprFormat *CKRTCellExprFormatPool::formatObj(int index) const
{
    if (index < 0 || size_t(index) >= m_formats.size())
        throw std::out_of_range("expression format out of range");
    return m_formats[size_t(index)].get();
}

void CKRTCellExprFormatPool::loadFromXMLNode(const QDomElement &element)
{
    clear();
    // One object serves all elements, as loading overwrites each of its texts and append copies
    // them.
    CKRTCellExprFormat scratch;
    // Equal formats share one entry, as findOrAdd keeps them.
    const auto add = [&](const QDomElement &e) {
        scratch.loadFromXMLNode(e);
        // Empty entries take no index: elements A, empty, A, B load as index 0 for A and 1 for B.
        if (scratch.isDefault())
            return;
        const uint hash = scratch.textsHash();
        if (findEqual(scratch, hash) < 0)
            append(&scratch, hash);
    };
    const QByteArray *kept = KRTDeferredCells::textOf(element);
    if (!kept) {
        for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            add(e);
        return;
    }
    // Formats a reader kept as text are built one at a time: a format reads its attributes alone.
    QBuffer device;
    device.setData(*kept);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&device);
    // With namespace processing off, a prefixed name is taken as it is written.
    r.setNamespaceProcessing(false);
    QDomDocument one;
    // The outer call enters the root element and the inner loop visits its children. The temporary
    // elements are not attached to the document; it just serves to create them.
    if (r.readNextStartElement())
        while (r.readNextStartElement()) {
            QDomElement e = one.createElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : r.attributes())
                e.setAttribute(a.qualifiedName().toString(), a.value().toString());
            // Moves past the child's end tag. Without it the next readNextStartElement would meet
            // that tag, return false and end the loop after the first format.
            r.skipCurrentElement();
            add(e);
        }
    // Malformed text ends the loops just as the normal end does, so the error has to be asked for
    // afterwards. Formats read before it are already in the pool.
    if (r.hasError())
        krtError(QStringLiteral("%1 (%2)").arg(r.errorString()).arg(r.lineNumber()), -1);
}

void CKRTCellExprFormatPool::saveToXMLNode(QDomElement &element)
{
    if (KRTDeferredSave *deferred = KRTDeferredSave::current()) {
        // The callback holds this and reads m_formats when it runs, so the pool must still exist
        // then and later additions would be written too. The tag name is copied into it. Both ways
        // of saving write the formats in index order.
        deferred->add(element, [this, name = element.tagName()](krtpagexml::Writer &w) {
            w.start(name);
            for (const auto &f : m_formats)
                w.part(QStringLiteral("CellFormat"), [&](QDomElement &e) { f->saveToXMLNode(e); });
            w.end();
        });
        return;
    }
    for (const auto &f : m_formats) {
        QDomElement child = addChild(element, QStringLiteral("CellFormat"));
        f->saveToXMLNode(child);
    }
}

// ---- expression option ----

const std::array<QString, CKRTCellExprOption::typeCount> &CKRTCellExprOption::keys()
{
    // As with the format keys, a name's position must equal its KRTCellOptionType value.
    static const std::array<QString, typeCount> names = {
        QStringLiteral("BreakAfterRow"), QStringLiteral("BreakAfterCol"),    QStringLiteral("Visible"),
        QStringLiteral("RowVisible"),    QStringLiteral("ColVisible"),       QStringLiteral("LeastExtendCount"),
        QStringLiteral("CanSort"),       QStringLiteral("ContentMergeDirection")};
    return names;
}

CKRTCellExprOption::CKRTCellExprOption() = default;
CKRTCellExprOption::~CKRTCellExprOption() { exprFreeParsers(m_slots); }

HRESULT CKRTCellExprOption::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTCellExprOption) {
        *out = static_cast<IKRTCellExprOption *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

CKRTExprParser *CKRTCellExprOption::parserObj(int type) const
{
    exprCheckType<typeCount>(type);
    return exprParserAt(m_slots, size_t(type));
}

CKRTExprParser *CKRTCellExprOption::usedParserObj(int type) const
{
    exprCheckType<typeCount>(type);
    return exprUsedParser(m_slots, size_t(type));
}

// Needs no range check, since a type without a slot simply gives null.
CKRTExprParser *CKRTCellExprOption::madeParserObj(int type) const { return exprMadeParser(m_slots, size_t(type)); }

IKRTExprParser *CKRTCellExprOption::exprParser(KRTCellOptionType type)
{
    // parserObj checks the type; the reference added here belongs to the caller.
    CKRTExprParser *p = parserObj(type);
    p->AddRef();
    return p;
}

QString CKRTCellExprOption::expr(KRTCellOptionType type)
{
    exprCheckType<typeCount>(type);
    return exprText(m_slots, size_t(type));
}

void CKRTCellExprOption::setExpr(KRTCellOptionType type, const QString &text)
{
    exprCheckType<typeCount>(type);
    exprSetText(m_slots, size_t(type), text);
}

void CKRTCellExprOption::assign(IKRTCellExprOption *other)
{
    if (!other || other == this)
        return;
    // Empty texts are copied as well, so options the other object lacks are cleared.
    for (int t = 0; t < typeCount; ++t)
        setExpr(KRTCellOptionType(t), other->expr(KRTCellOptionType(t)));
}

bool CKRTCellExprOption::isDefault() { return exprAllEmpty(m_slots); }

bool CKRTCellExprOption::isEqual(IKRTCellExprOption *other)
{
    if (!other)
        return false;
    // The other side is read through its interface, so it need not be this class. Texts alone are
    // compared, and a null argument counts as different.
    for (int t = 0; t < typeCount; ++t)
        if (exprText(m_slots, size_t(t)) != other->expr(KRTCellOptionType(t)))
            return false;
    return true;
}

void CKRTCellExprOption::compile() { exprCompile(m_slots, m_activeTypes); }

void CKRTCellExprOption::tryEvaluate(IKRTParserContext *context, IKRTCellOption *target, bool compileFirst)
{
    if (compileFirst)
        compile();
    // Runs the options found by the last compile, in type order. An evaluation without a result
    // leaves the option as it was.
    for (int type : m_activeTypes) {
        CKRTDataReader *r = exprEvaluate(exprParserAt(m_slots, size_t(type)), context);
        if (!r || !target)
            continue;
        // The conversion runs before the setter is called, so if it throws, the option keeps its
        // value and the loop goes on with the next.
        try {
            switch (type) {
            case cotBreakAfterRow: target->setBreakAfterRow(r->asBoolean()); break;
            case cotBreakAfterCol: target->setBreakAfterCol(r->asBoolean()); break;
            case cotVisible: target->setCellVisible(r->asBoolean()); break;
            case cotRowVisible: target->setRowVisible(r->asBoolean()); break;
            case cotColVisible: target->setColVisible(r->asBoolean()); break;
            case cotLeastExtendCount: target->setLeastExtendCount(r->asString()); break;
            case cotCanSort: target->setCanSort(r->asBoolean()); break;
            case cotContentMergeDirection:
                target->setContentMergeDirection(KRTContentMergeDirection(r->asInteger()));
                break;
            default: break;
            }
        } catch (...) {
        }
    }
}

void CKRTCellExprOption::loadFromXMLNode(const QDomElement &element)
{
    // A missing attribute clears its option, so loading replaces the whole content.
    for (int t = 0; t < typeCount; ++t)
        setExpr(KRTCellOptionType(t), readStrFromXMLAttr(element, keys()[size_t(t)], QString()));
}

void CKRTCellExprOption::saveToXMLNode(QDomElement &element)
{
    for (int t = 0; t < typeCount; ++t) {
        const QString text = exprText(m_slots, size_t(t));
        // Options without an expression leave no attribute, which loads back as an empty text.
        if (!text.isEmpty())
            writeStrToXMLAttr(element, keys()[size_t(t)], text, QString());
    }
}

void CKRTCellExprOption::setParserOwners(IKRTDesignMatrix *matrix, IKRTDesignCell *cell)
{
    // The owners reach the parsers already made and are kept for those made later.
    exprSetOwners(m_slots, matrix, cell);
}
