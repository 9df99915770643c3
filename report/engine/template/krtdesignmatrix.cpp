/*
 * Holds the editable grid of a report template: cells with value and display expressions, their
 * left and top masters, merged blocks, and loading and saving as XML. Masters are kept twice, as
 * address text that is saved and as pointers linked from it, so code that moves cells must renew
 * both. Single-line edits do this by running between beginEdit, which resolves expressions and
 * masters to cell objects, and endEdit, which writes the new addresses back. Cells refer to each
 * other by raw pointer, so a cell about to go must first be dropped through forgetCells. Parsers
 * are made only when needed.
 */
#include "krtdesignmatrix.h"
#include <QBuffer>
#include "krtdeferredsave.h"
#include "krtpagexml.h"
#include <QDomDocument>
#include <functional>
#include <QXmlStreamReader>
#include "krtcelleditstyle.h"
#include "krtcellexprformat.h"
#include "krtconsts.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtextprops.h"
#include "krtfunctions.h"
#include "krtimage.h"
#include "krtsysmacros.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <QHash>
#include <algorithm>
#include <utility>

namespace {

// Element and attribute names as they stand in saved templates. Loading and saving share them, so
// a changed text would make existing files lose that property when read.
const QString kDcValue = QStringLiteral("Value");
const QString kDcDisplayValue = QStringLiteral("DisplayValue");
const QString kDcDataType = QStringLiteral("DataType");
const QString kDcLeftMaster = QStringLiteral("LeftMaster");
const QString kDcTopMaster = QStringLiteral("TopMaster");
const QString kDcExtendType = QStringLiteral("ExtendType");
const QString kDcCellFormat = QStringLiteral("CellFormat");
const QString kDcCellImage = QStringLiteral("CellImage");
const QString kDcCellEditStyle = QStringLiteral("CellEditStyle");
const QString kDcExtProps = QStringLiteral("ExtProps");
const QString kDcCells = QStringLiteral("Cells");
const QString kDcCell = QStringLiteral("Cell");
const QString kDcRow = QStringLiteral("Row");
const QString kDcCol = QStringLiteral("Col");
const QString kDcLevel = QStringLiteral("Level");
const QString kDcExpanded = QStringLiteral("Expanded");
const QString kDcRowType = QStringLiteral("RowType");
const QString kDcPageTotal = QStringLiteral("PageTotal");

// QT_TRANSLATE_NOOP only marks the text for the translation tools and leaves the source text in
// place, so these can be constants; translation has to wait until the message is raised.
const char *const kDcSelfMaster = QT_TRANSLATE_NOOP("KRTEngine", "主格不能为单元格自身");
const char *const kDcLeftCycle = QT_TRANSLATE_NOOP("KRTEngine", "左主格循环引用");
const char *const kDcTopCycle = QT_TRANSLATE_NOOP("KRTEngine", "上主格循环引用");
const char *const kDcCompileError = QT_TRANSLATE_NOOP(
    "KRTEngine", "表达式%s编译错误,可能表达式错误或者表达式循环引用,对于{-1}表达式请指定数据类型");

// Replaces the first %s alone and leaves later ones standing, so a message with two of them can be
// filled in two steps. A text without %s comes back unchanged.
QString dcFillFirst(QString text, const QString &value)
{
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}

// "Cell <name>:" and the message.
[[noreturn]] void dcCellError(const QString &name, const char *text, const QString &tail = QString())
{
    // The name goes into the %s of the prefix. The tail is joined after the filling, so nothing in
    // it can be taken for a placeholder.
    krtError(dcFillFirst(krtconst::cellMessage(text), name) + tail, -1);
}

// The parser comes back with one reference that belongs to the caller, who gives it up with
// kSafeRelease, as the destructors of the cell, the row and the matrix do.
CKRTExprParser *dcNewParser()
{
    auto *p = new CKRTExprParser;
    p->AddRef();
    return p;
}

// Templates store macro names; an expression being edited may name a macro by its alias.
QString dcMacroNames(const QString &text)
{
    // Most expressions name no macro; without an @ the macro table is not touched at all.
    if (text.isEmpty() || !text.contains(QLatin1Char('@')))
        return text;
    QString out = text;
    CKRTSysMacros &macros = sysMacros();
    for (int i = 0; i < macros.count(); ++i) {
        CKRTSysMacro *m = macros.item(i);
        const QString alias = QStringLiteral("@") + m->displayName();
        if (out.contains(alias))
            out.replace(alias, QStringLiteral("@") + m->name());
    }
    return out;
}

// The row (column) of an address, false when it is none.
bool dcAddressPos(const QString &address, int &row, int &col) { return parseCellNotation(address, row, col); }

// Only the four characters XML itself counts as white space are tested. A no-break space, which
// QChar::isSpace would accept, is content here and is kept. An empty text counts as space.
bool dcIsSpace(const QString &text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    return true;
}

// The element the reader stands on, as the document parser builds it (text of whitespace alone
// dropped); the reader ends on its end tag.
QDomElement dcCopyElement(QXmlStreamReader &r, QDomDocument &doc)
{
    // Reads the name and attributes of the start tag the reader is on, so it must be called before
    // the reader moves on.
    const auto made = [&] {
        QDomElement e = doc.createElement(r.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : r.attributes())
            e.setAttribute(a.qualifiedName().toString(), a.value().toString());
        return e;
    };
    QDomElement top = made();
    QDomElement at = top;
    // Text the reader hands in pieces is one text, as the document parser keeps it.
    QString text;
    // The depth counts the open elements, the top one included. For an element with one child it
    // runs 1, 2, 1, 0, and the loop ends on the end tag of the top element without reading into
    // its next sibling.
    for (int depth = 1; depth > 0;) {
        const QXmlStreamReader::TokenType token = r.readNext();
        // Plain text is only gathered here and becomes a node when another kind of token arrives.
        // A CDATA section comes as the same token type but must stay a section, so it passes on to
        // the switch, after the text before it has been written out.
        if (token == QXmlStreamReader::Characters && !r.isCDATA()) {
            text.append(r.text());
            continue;
        }
        if (!text.isEmpty()) {
            if (!dcIsSpace(text))
                at.appendChild(doc.createTextNode(text));
            text.clear();
        }
        switch (token) {
        case QXmlStreamReader::StartElement: {
            QDomElement child = made();
            at.appendChild(child);
            at = child;
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            // For the end tag of the top element the parent is null, so the current element
            // becomes null too; the depth is then 0 and it is not used again.
            at = at.parentNode().toElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            at.appendChild(doc.createCDATASection(r.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            at.appendChild(doc.createComment(r.text().toString()));
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            // krtError does not return, so the loop cannot go on with a reader that has nothing
            // more to give. Token types without a case, such as processing instructions, are left
            // out of the copy.
            krtError(QStringLiteral("%1 (%2)").arg(r.errorString()).arg(r.lineNumber()), -1);
        default:
            break;
        }
    }
    return top;
}

// Whether every cell of kept "Cells" text gives its row and column as plain numbers, read from the
// start tags alone (the text was read whole by the stream reader before it was kept). False when
// a value holds a reference or anything but ASCII, or is no number: then the cells are read for
// their positions, which raises for a bad one as the document road does.
bool dcKeptPositionsPlain(const QByteArray &text)
{
    // One pass with a moving pointer and no tree. For a Cells element holding one Cell with Row 2
    // and Col 1, the Cells tag is read at depth 0 and raises it to 1, the Cell tag has its two
    // attributes checked at depth 1, and being closed in itself it leaves the depth alone.
    const char *p = text.constData();
    const char *const end = p + text.size();
    // The place just after the next such mark, or the end of the text when there is none, so a
    // cut-off construct ends the scan instead of running past the buffer.
    const auto beyond = [&](const char *mark) {
        const char *found = std::search(p, end, mark, mark + strlen(mark));
        return found == end ? end : found + strlen(mark);
    };
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    int depth = 0;
    while (p < end) {
        p = static_cast<const char *>(memchr(p, '<', size_t(end - p)));
        if (!p)
            break;
        // Comments and CDATA sections may contain a < that starts no tag, so they are jumped over
        // whole before anything is read as a tag.
        if (end - p >= 4 && memcmp(p, "<!--", 4) == 0) {
            p = beyond("-->");
            continue;
        }
        if (end - p >= 9 && memcmp(p, "<![CDATA[", 9) == 0) {
            p = beyond("]]>");
            continue;
        }
        // A processing instruction, an XML declaration or a document type is not worked out here;
        // the answer false sends the caller down the slower road, which reads the cells with the
        // real XML reader.
        if (end - p >= 2 && (p[1] == '?' || p[1] == '!'))
            return false;
        if (end - p >= 2 && p[1] == '/') {
            --depth;
            p = beyond(">");
            continue;
        }
        for (++p; p < end && !isBlank(*p) && *p != '>' && *p != '/';)
            ++p;
        bool closed = false;
        while (p < end) {
            while (p < end && isBlank(*p))
                ++p;
            if (p >= end)
                return false;
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                closed = true;
                p = beyond(">");
                break;
            }
            const char *name = p;
            while (p < end && *p != '=' && !isBlank(*p))
                ++p;
            // fromRawData wraps the bytes without copying them. The wrapper is good only while the
            // kept text lives, which is enough for the comparison below.
            const QByteArray attribute = QByteArray::fromRawData(name, int(p - name));
            while (p < end && (isBlank(*p) || *p == '='))
                ++p;
            if (p >= end || (*p != '"' && *p != '\''))
                return false;
            const char quote = *p++;
            const char *value = p;
            // The value is run through to its own quote character, so a > or / within it does not
            // end the tag.
            while (p < end && *p != quote)
                ++p;
            // Depth 1 means a direct child of the Cells element. An attribute called Row or Col on
            // anything deeper, inside an edit style for instance, is no cell position and is not
            // checked.
            if (depth == 1 && (attribute == "Row" || attribute == "Col")) {
                const QByteArray number = QByteArray::fromRawData(value, int(p - value));
                // A character reference could stand for a digit, and only an XML reader resolves
                // it. Such a value is not called wrong here, merely not plain, and is left to the
                // full reading.
                for (const char c : number)
                    if (c == '&' || uchar(c) >= 0x80)
                        return false;
                bool ok = false;
                number.trimmed().toInt(&ok);
                if (!ok)
                    return false;
            }
            ++p;
        }
        // An element closed in its own tag has no end tag to lower the depth again, so it must not
        // raise it.
        if (!closed)
            ++depth;
    }
    return true;
}

// Each cell element of kept "Cells" text, built alone and dropped after use; with attributes only,
// without its children.
void dcEachKeptCell(const QByteArray &text, bool attributesOnly, const std::function<void(const QDomElement &)> &use)
{
    // Through a device the reader decodes a few kilobytes at a time, not the whole text at once.
    QBuffer device;
    // The byte array is shared with the buffer, not copied. The device has to outlive the reader
    // that is built on it below.
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&device);
    // With namespace processing off, a name with a prefix is taken as it is written, and a prefix
    // nobody declared is no error.
    r.setNamespaceProcessing(false);
    QDomDocument scratch;
    // The first start element is the Cells element itself; the loop below then stops at each of
    // its direct children, whatever their name.
    if (!r.readNextStartElement())
        return;
    while (r.readNextStartElement()) {
        if (!attributesOnly) {
            use(dcCopyElement(r, scratch));
            continue;
        }
        QDomElement e = scratch.createElement(r.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : r.attributes())
            e.setAttribute(a.qualifiedName().toString(), a.value().toString());
        // Moves to the end tag of the cell, the same place dcCopyElement leaves the reader in, so
        // the next call finds the next cell. The attributes have to be copied before this, as the
        // reader drops them when it moves.
        r.skipCurrentElement();
        use(e);
    }
    // The loop ends in the same way at the end of the list and at broken XML; only this test tells
    // them apart. The cells before the break have been handed to the caller by then.
    if (r.hasError())
        krtError(QStringLiteral("%1 (%2)").arg(r.errorString()).arg(r.lineNumber()), -1);
}

} // namespace

// ---- design cell ----

CKRTDesignCell::CKRTDesignCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, CKRTDesignMatrix *owner)
    : CKRTViewCell(formatPool, optionPool),
      m_exprFormat(new CKRTCellExprFormat),
      m_exprOption(new CKRTCellExprOption),
      m_extProps(new CKRTExtProps)
{
    // Has to follow the members above, since it passes the owner on to the expression format and
    // option objects. No parser exists at this point; one made later takes the owner when it is
    // made.
    bindParsers(owner);
}

CKRTDesignCell::~CKRTDesignCell()
{
    kSafeRelease(m_valueParser);
    kSafeRelease(m_editStyle);
    kSafeRelease(m_displayParser);
}

// The class has several interface bases, whose parts lie at different addresses in the object.
// Each cast picks the part that belongs to the interface asked for; a bare this in its place could
// be read through the wrong base.
HRESULT CKRTDesignCell::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTDesignCell) {
        *out = static_cast<IKRTDesignCell *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    if (iid == IID_IKRTImage) {
        *out = static_cast<IKRTImage *>(this);
        return S_OK;
    }
    if (iid == IID_IKRTCellEditStyleInfo) {
        *out = static_cast<IKRTCellEditStyleInfo *>(this);
        return S_OK;
    }
    return CKRTViewCell::_QueryInterface(iid, out);
}

// Points the cell, its existing parsers and its format and option objects at one grid. The
// constructor calls it, and so does setDesignCell when a cell is put into a grid, because
// expressions would otherwise go on resolving against the former owner.
void CKRTDesignCell::bindParsers(CKRTDesignMatrix *owner)
{
    setOwner(owner);
    IKRTDesignMatrix *grid = owner;
    for (CKRTExprParser *p : {m_valueParser, m_displayParser})
        if (p) {
            p->setDesignMatrix(grid);
            p->setDesignCell(this);
        }
    m_exprFormat->setParserOwners(grid, this);
    m_exprOption->setParserOwners(grid, this);
}

// Null when the cell has no owner or the owner is not a design matrix; callers have to test it.
CKRTDesignMatrix *CKRTDesignCell::designOwner() const { return dynamic_cast<CKRTDesignMatrix *>(owner()); }

// The parsers that can hold an expression, the value parser first. That one is made here if need
// be, so the list is never empty. The pointers are borrowed, without a reference added.
QList<CKRTExprParser *> CKRTDesignCell::parsers() const
{
    // Properties without an expression have no parser yet: nothing to bind or compile there.
    QList<CKRTExprParser *> list{valueParserObj()};
    if (m_displayParser)
        list << m_displayParser;
    for (int t = 0; t < CKRTCellExprFormat::typeCount; ++t)
        if (CKRTExprParser *p = m_exprFormat->usedParserObj(t))
            list << p;
    for (int t = 0; t < CKRTCellExprOption::typeCount; ++t)
        if (CKRTExprParser *p = m_exprOption->usedParserObj(t))
            list << p;
    return list;
}

// The base class stores the number; the grid then marks the cells the block now covers. A cell
// without a grid keeps just the number.
void CKRTDesignCell::setColSpan(int32_t value)
{
    CKRTViewCell::setColSpan(value);
    if (CKRTDesignMatrix *m = designOwner())
        m->applyMergeSpan(this);
}

void CKRTDesignCell::setRowSpan(int32_t value)
{
    CKRTViewCell::setRowSpan(value);
    if (CKRTDesignMatrix *m = designOwner())
        m->applyMergeSpan(this);
}

void CKRTDesignCell::setCol(int32_t index)
{
    if (owner())
        setColObj(owner()->colObj(index));
}

void CKRTDesignCell::setRow(int32_t index)
{
    if (owner())
        setRowObj(owner()->rowObj(index));
}

QString CKRTDesignCell::backImage() { return m_backImage ? m_backImage->text() : QString(); }

// Without a display expression the cell shows its value, so the type of the value holds for the
// display as well.
KRTDataType CKRTDesignCell::displayDataType()
{
    return !m_displayParser || m_displayParser->designExpr().isEmpty() ? m_dataType : m_displayParser->dataType();
}

QString CKRTDesignCell::displayValueExpr() { return m_displayParser ? m_displayParser->designExpr() : QString(); }

// Made at the first call, even from a const method, and bound to the grid and cell at once. Code
// that only wants to know whether there is a display expression should use displayValueExpr, which
// makes nothing.
CKRTExprParser *CKRTDesignCell::displayValueParserObj() const
{
    if (!m_displayParser) {
        m_displayParser = dcNewParser();
        m_displayParser->setDesignMatrix(designOwner());
        m_displayParser->setDesignCell(const_cast<CKRTDesignCell *>(this));
    }
    return m_displayParser;
}
QString CKRTDesignCell::valueExpr() { return m_valueParser ? m_valueParser->designExpr() : m_valueText; }

// The expression text lives in one place at a time: in m_valueText until a parser exists, and in
// the parser from then on. This call moves it over and empties m_valueText; valueExpr and
// setValueExpr choose the place by whether the parser is there.
CKRTExprParser *CKRTDesignCell::valueParserObj() const
{
    if (!m_valueParser) {
        m_valueParser = dcNewParser();
        m_valueParser->setDesignMatrix(designOwner());
        m_valueParser->setDesignCell(const_cast<CKRTDesignCell *>(this));
        m_valueParser->setDesignExpr(m_valueText);
        m_valueText = QString();
    }
    return m_valueParser;
}
// Clearing a display expression that was never set makes no parser, which keeps plain cells small
// while a large template loads.
void CKRTDesignCell::setDisplayValueExpr(const QString &text)
{
    if (m_displayParser || !text.isEmpty())
        displayValueParserObj()->setDesignExpr(text);
}

void CKRTDesignCell::setValueExpr(const QString &text)
{
    if (m_valueParser)
        m_valueParser->setDesignExpr(text);
    else
        m_valueText = text;
}

// The reference added here belongs to the caller, who must release it; the cell keeps its own. The
// same holds for valueParser and for a table returned by updateTable.
IKRTExprParser *CKRTDesignCell::displayValueParser()
{
    CKRTExprParser *p = displayValueParserObj();
    p->AddRef();
    return p;
}

IKRTExprParser *CKRTDesignCell::valueParser()
{
    CKRTExprParser *p = valueParserObj();
    p->AddRef();
    return p;
}

KRTCellEditStyle CKRTDesignCell::editStyle() { return m_editStyle ? m_editStyle->cellEditStyle() : cesReadOnly; }
// These three objects are handed out without a reference added, unlike the parsers above. They
// belong to the cell.
IKRTCellExprFormat *CKRTDesignCell::exprFormat() { return m_exprFormat.get(); }
IKRTCellExprOption *CKRTDesignCell::exprOption() { return m_exprOption.get(); }
IKRTExtPropDefs *CKRTDesignCell::extPropDefs() { return m_extProps.get(); }

IKRTTable *CKRTDesignCell::updateTable()
{
    if (m_updateTable)
        m_updateTable->AddRef();
    return m_updateTable;
}

void CKRTDesignCell::loadBackImage(const QString &fileName)
{
    if (fileName.isEmpty()) {
        m_backImage.reset();
        return;
    }
    // A new image is kept in a local until the file has been read. If reading raises, a cell that
    // had no image still has none, rather than an empty one.
    std::unique_ptr<CKRTImage> fresh;
    CKRTImage *image = m_backImage.get();
    if (!image) {
        fresh.reset(new CKRTImage);
        image = fresh.get();
    }
    image->loadFromFile(fileName);
    if (fresh)
        m_backImage = std::move(fresh);
}

void CKRTDesignCell::setBackImage(const QString &text)
{
    if (text.isEmpty()) {
        m_backImage.reset();
        return;
    }
    // As in loadBackImage, the new image joins the cell only once its text has been accepted.
    std::unique_ptr<CKRTImage> fresh;
    CKRTImage *image = m_backImage.get();
    if (!image) {
        fresh.reset(new CKRTImage);
        image = fresh.get();
    }
    image->setText(text);
    if (fresh)
        m_backImage = std::move(fresh);
}

// Stores the address and links the cell it names. An empty address, or one outside the grid, gives
// a null master and so removes the link. The text is stored before the link is tried, so when
// linkMaster refuses the master the new text is already in place; endEdit clears it again in that
// case.
void CKRTDesignCell::setDesignMaster(const QString &address, bool left)
{
    if (address == notation())
        dcCellError(notation(), kDcSelfMaster);
    (left ? m_designLeftMaster : m_designTopMaster) = address;
    CKRTDesignMatrix *m = designOwner();
    linkMaster(m ? m->designCellByNotation(address) : nullptr, left);
}

void CKRTDesignCell::setDesignLeftMasterCell(const QString &address) { setDesignMaster(address, true); }
void CKRTDesignCell::setDesignTopMasterCell(const QString &address) { setDesignMaster(address, false); }

// Both directions share this code. All checks come before the first change, so a refused master
// leaves the link and the child lists as they were. A null master just clears the link.
void CKRTDesignCell::linkMaster(CKRTDesignCell *master, bool left)
{
    const char *cycle = left ? kDcLeftCycle : kDcTopCycle;
    if (master == this)
        dcCellError(notation(), cycle);
    // A master whose own chain comes back here would make every walk along it endless.
    int steps = 0;
    // Walks up from the new master. If A has master B and B is now given master A, the walk goes
    // A, then B, which is this cell, and is refused. The step limit also ends the walk in a ring
    // further up that does not contain this cell.
    for (CKRTDesignCell *c = master; c; c = left ? c->m_leftMaster : c->m_topMaster) {
        if (c == this || ++steps > CKRTMatrix::maxFileCells)
            dcCellError(notation(), cycle, QStringLiteral(" (%1)").arg(master->notation()));
    }
    (left ? m_leftMaster : m_topMaster) = master;
    if (!master)
        return;
    // The same master may be linked again, on a reset or a rewritten address; the test keeps the
    // child from being listed twice.
    QList<CKRTDesignCell *> &children = left ? master->m_leftChildren : master->m_topChildren;
    if (!children.contains(this))
        children.append(this);
}

void CKRTDesignCell::linkLeftMasterCell(CKRTDesignCell *master) { linkMaster(master, true); }
void CKRTDesignCell::linkTopMasterCell(CKRTDesignCell *master) { linkMaster(master, false); }
// A null interface, or one that is no CKRTDesignCell, casts to null and therefore removes the
// link.
void CKRTDesignCell::setLeftMasterCell(IKRTDesignCell *cell) { linkMaster(dynamic_cast<CKRTDesignCell *>(cell), true); }
void CKRTDesignCell::setTopMasterCell(IKRTDesignCell *cell) { linkMaster(dynamic_cast<CKRTDesignCell *>(cell), false); }

// Builds a new style object, so the settings of the former style are lost; asking for the style
// already present returns early and keeps them. setCellEditStyle, in contrast, passes the value to
// the existing object and does nothing without one.
void CKRTDesignCell::setEditStyle(KRTCellEditStyle style)
{
    if (m_editStyle && m_editStyle->cellEditStyle() == style)
        return;
    kSafeRelease(m_editStyle);
    m_editStyle = createCellEditStyleInfo(style);
    if (m_editStyle)
        m_editStyle->AddRef();
}

// The drop-down expressions exist only in a drop-down list style. With another style, or none, the
// getters give an empty text and the setters do nothing.
QString CKRTDesignCell::dropDownDisplayExpr()
{
    auto *list = dynamic_cast<CKRTDropDownListCESInfo *>(m_editStyle);
    return list ? list->displayExpr() : QString();
}

QString CKRTDesignCell::dropDownValueExpr()
{
    auto *list = dynamic_cast<CKRTDropDownListCESInfo *>(m_editStyle);
    return list ? list->valueExpr() : QString();
}

void CKRTDesignCell::setDropDownDisplayExpr(QString text)
{
    if (auto *list = dynamic_cast<CKRTDropDownListCESInfo *>(m_editStyle))
        list->setDisplayExpr(text);
}

void CKRTDesignCell::setDropDownValueExpr(QString text)
{
    if (auto *list = dynamic_cast<CKRTDropDownListCESInfo *>(m_editStyle))
        list->setValueExpr(text);
}

KRTCellEditStyle CKRTDesignCell::cellEditStyle() { return editStyle(); }

void CKRTDesignCell::setCellEditStyle(KRTCellEditStyle style)
{
    if (m_editStyle)
        m_editStyle->setCellEditStyle(style);
}

QString CKRTDesignCell::savedField() { return m_editStyle ? m_editStyle->savedField() : QString(); }
QString CKRTDesignCell::savedTable() { return m_editStyle ? m_editStyle->savedTable() : QString(); }

void CKRTDesignCell::setSavedField(const QString &text)
{
    if (m_editStyle)
        m_editStyle->setSavedField(text);
}

void CKRTDesignCell::setSavedTable(const QString &text)
{
    if (m_editStyle)
        m_editStyle->setSavedTable(text);
}

// Compiles the value expression and takes the cell's type from it, unless the template names a
// type. It may run once per cell between two calls of resetDesignState, as the visit count is
// raised and not lowered again; callers test dataTypeVisits for 0 first, as beginEdit does.
void CKRTDesignCell::determineDataType()
{
    // A visited cell is asked again when its expression leads back to itself. The cell name fills
    // the first %s, the one in the prefix, and krtErrorFmt puts the expression into the one that
    // is left.
    if (m_dataTypeVisits != 0)
        krtErrorFmt(dcFillFirst(krtconst::cellMessage(kDcCompileError), notation()), valueExpr(), -1);
    ++m_dataTypeVisits;
    // Without an expression and without a named type there is nothing to compile: the type is set
    // directly and no value parser is made. An empty cell that does name a type goes on to the
    // compile.
    if (valueExpr().isEmpty() && m_designDataType == rdtDefault) {
        m_dataType = KRTDataType(115);
        return;
    }
    valueParserObj()->compile();
    if (m_designDataType == rdtDefault)
        m_dataType = m_valueParser->dataType();
    // A cell that does not extend has one place for its value, so a list type becomes a string
    // there. An extending cell keeps the list type.
    if (m_designExtendType == etNone && krt::dataTypeIsList(m_dataType))
        m_dataType = rdtString;
}

void CKRTDesignCell::collectDependentCells(QList<CKRTDesignCell *> &list, bool recursive) const
{
    if (!recursive) {
        list += m_dependents;
        return;
    }
    // The list is also the record of the cells already seen. A cell is added before its own
    // dependents are followed, so cells that depend on each other in a ring do not make the
    // recursion endless.
    for (CKRTDesignCell *d : m_dependents)
        if (!list.contains(d)) {
            list.append(d);
            d->collectDependentCells(list, true);
        }
}

// Tries this cell first and then its masters one by one, so the nearest one that is a left master
// of the other cell wins. The step limit ends the walk should the chain ever form a ring.
CKRTDesignCell *CKRTDesignCell::commonLeftMaster(CKRTDesignCell *other)
{
    int steps = 0;
    for (CKRTDesignCell *c = this; c && ++steps <= CKRTMatrix::maxFileCells; c = c->m_leftMaster)
        if (c->isLeftMasterOf(other))
            return c;
    return nullptr;
}

CKRTDesignCell *CKRTDesignCell::commonTopMaster(CKRTDesignCell *other)
{
    int steps = 0;
    for (CKRTDesignCell *c = this; c && ++steps <= CKRTMatrix::maxFileCells; c = c->m_topMaster)
        if (c->isTopMasterOf(other))
            return c;
    return nullptr;
}

namespace {
QSet<IKRTDesignCell *> designInterfacesOf(const QSet<CKRTDesignCell *> &cells)
{
    // The address of a cell seen as an interface may differ from its address as an object, so the
    // parsers need a set of their own, made through the cast. The matrix makes it once per batch
    // and passes it to every cell.
    QSet<IKRTDesignCell *> set;
    set.reserve(cells.size());
    for (CKRTDesignCell *c : cells)
        set.insert(static_cast<IKRTDesignCell *>(c));
    return set;
}
} // namespace

void CKRTDesignCell::forgetCells(const QSet<CKRTDesignCell *> &doomed)
{
    forgetCells(doomed, designInterfacesOf(doomed));
}

// Drops each raw pointer this cell holds to one of the doomed cells, in its lists, its masters and
// its parsers. It has to run while they still exist, and it releases nothing. The master address
// texts are not touched.
void CKRTDesignCell::forgetCells(const QSet<CKRTDesignCell *> &doomed, const QSet<IKRTDesignCell *> &asInterfaces)
{
    auto drop = [&](QList<CKRTDesignCell *> &list) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](CKRTDesignCell *c) { return doomed.contains(c); }),
                   list.end());
    };
    drop(m_leftChildren);
    drop(m_topChildren);
    drop(m_dependents);
    if (doomed.contains(m_mergeMaster))
        m_mergeMaster = nullptr;
    if (doomed.contains(m_leftMaster))
        m_leftMaster = nullptr;
    if (doomed.contains(m_topMaster))
        m_topMaster = nullptr;
    // Only parsers already made can know the cells; asking for the others would make them.
    for (CKRTExprParser *p : {m_valueParser, m_displayParser})
        if (p)
            p->forgetDesignCells(asInterfaces);
    for (int t = 0; t < CKRTCellExprFormat::typeCount; ++t)
        if (CKRTExprParser *p = m_exprFormat->madeParserObj(t))
            p->forgetDesignCells(asInterfaces);
    for (int t = 0; t < CKRTCellExprOption::typeCount; ++t)
        if (CKRTExprParser *p = m_exprOption->madeParserObj(t))
            p->forgetDesignCells(asInterfaces);
}

void CKRTDesignCell::loadFromXML(const QDomElement &element)
{
    CKRTViewCell::loadFromXML(element);
    setValueExpr(readStrFromXMLAttr(element, kDcValue, QString()));
    setDisplayValueExpr(readStrFromXMLAttr(element, kDcDisplayValue, QString()));
    // Without the attribute the type the cell already has stays. A value that is present has to be
    // a number; the strict reader raises for anything else.
    if (element.hasAttribute(kDcDataType))
        m_designDataType = KRTDataType(CKRTMatrix::readIntAttrStrict(element, kDcDataType, m_designDataType));
    // Only the addresses are taken here. The named master may not have been read yet, so the
    // matrix links the masters after its last cell is loaded.
    m_designLeftMaster = readStrFromXMLAttr(element, kDcLeftMaster, QString());
    m_designTopMaster = readStrFromXMLAttr(element, kDcTopMaster, QString());
    m_designExtendType = KRTExtendType(readIntFromXMLAttr(element, kDcExtendType, 0));
    m_exprOption->loadFromXMLNode(element);
    try {
        // The file counts formats from 1 and uses 0 for none: CellFormat 3 takes entry 2 of the
        // pool, and a missing attribute gives -1 and is passed over. A number beyond the pool, or
        // a format that raises, leaves the cell with its default format, and the rest of the cell
        // is still read.
        const int n = readIntFromXMLAttr(element, kDcCellFormat, 0) - 1;
        CKRTCellExprFormatPool *pool = owner() ? owner()->exprFormatPool() : nullptr;
        if (n >= 0 && pool && n < pool->count())
            m_exprFormat->assign(pool->formatObj(n));
    } catch (...) {
    }
    const QDomElement image = findChildNode(element, kDcCellImage);
    if (!image.isNull())
        setBackImage(readStrFromXMLAttr(image, kDcValue, QString()));
    const QDomElement style = findChildNode(element, kDcCellEditStyle);
    if (!style.isNull()) {
        // The new style is read before the former one is released, so a style that raises while
        // loading leaves the cell with a valid pointer.
        CKRTCellEditStyleInfo *info = loadCellEditStyleInfo(style);
        kSafeRelease(m_editStyle);
        m_editStyle = info;
        if (m_editStyle)
            m_editStyle->AddRef();
    }
    const QDomElement props = findChildNode(element, kDcExtProps);
    if (!props.isNull())
        m_extProps->loadFromXMLNode(props);
}

void CKRTDesignCell::saveToXML(QDomElement &element)
{
    CKRTViewCell::saveToXML(element);
    if (!m_exprFormat->isDefault()) {
        CKRTCellExprFormatPool *pool = owner() ? owner()->exprFormatPool() : nullptr;
        // Written as the pool index plus 1, the counterpart of the minus 1 in loadFromXML. A
        // result of 0 equals the default and leaves the attribute out.
        writeIntToXMLAttr(element, kDcCellFormat, pool ? pool->indexOf(m_exprFormat.get(), true) + 1 : 0, 0);
    }
    m_exprOption->saveToXMLNode(element);
    // Written whatever its value: a reader without the attribute keeps the default type 1, so
    // leaving out 0 would read back as 1.
    element.setAttribute(kDcDataType, QString::number(int(m_designDataType)));
    // An expression still being edited may carry macro aliases; the file gets the names instead.
    writeStrToXMLAttr(element, kDcValue, dcMacroNames(valueExpr()), QString());
    writeStrToXMLAttr(element, kDcDisplayValue, dcMacroNames(displayValueExpr()), QString());
    writeStrToXMLAttr(element, kDcLeftMaster, m_designLeftMaster, QString());
    writeStrToXMLAttr(element, kDcTopMaster, m_designTopMaster, QString());
    writeIntToXMLAttr(element, kDcExtendType, m_designExtendType, 0);
    // An image without a picture, or one whose path names no kind to encode it in, has no data,
    // and an element without data reads back as no image at all.
    const QString imageText = m_backImage && !m_backImage->encoded().isEmpty() ? m_backImage->text() : QString();
    if (!imageText.isEmpty()) {
        QDomElement image = addChild(element, kDcCellImage);
        writeStrToXMLAttr(image, kDcValue, imageText, QString());
    }
    if (m_editStyle) {
        QDomElement style = addChild(element, kDcCellEditStyle);
        m_editStyle->saveToXMLNode(style);
    }
    QDomElement props = addChild(element, kDcExtProps);
    m_extProps->saveToXMLNode(props);
}

// ---- design row and column ----

CKRTDesignRow::CKRTDesignRow() : m_levelParser(dcNewParser()), m_expandParser(dcNewParser())
{
    // A new row is expanded unless an expression says otherwise. saveToXMLNode compares with this
    // same text, so the two have to be changed together.
    m_expandParser->setDesignExpr(QStringLiteral("True"));
}

CKRTDesignRow::~CKRTDesignRow()
{
    kSafeRelease(m_levelParser);
    kSafeRelease(m_expandParser);
}

QString CKRTDesignRow::levelExpr() const { return m_levelParser->designExpr(); }
void CKRTDesignRow::setLevelExpr(const QString &text) { m_levelParser->setDesignExpr(text); }
QString CKRTDesignRow::expandExpr() const { return m_expandParser->designExpr(); }
void CKRTDesignRow::setExpandExpr(const QString &text) { m_expandParser->setDesignExpr(text); }

void CKRTDesignRow::compileExprs()
{
    m_levelParser->compile();
    m_expandParser->compile();
}

CKRTDesignCell *CKRTDesignRow::designCellObj(int col) const { return dynamic_cast<CKRTDesignCell *>(cellObj(col)); }

void CKRTDesignRow::loadFromXMLNode(const QDomElement &element)
{
    CKRTRow::loadFromXMLNode(element);
    setLevelExpr(readStrFromXMLAttr(element, kDcLevel, QString()));
    setExpandExpr(readStrFromXMLAttr(element, kDcExpanded, QString()));
    rowType = KRTRowType(readIntFromXMLAttr(element, kDcRowType, 0));
}

void CKRTDesignRow::saveToXMLNode(QDomElement &element)
{
    CKRTRow::saveToXMLNode(element);
    writeStrToXMLAttr(element, kDcLevel, levelExpr(), QString());
    if (expandExpr() != QLatin1String("True"))
        writeStrToXMLAttr(element, kDcExpanded, expandExpr(), QString());
    writeIntToXMLAttr(element, kDcRowType, rowType, 0);
}

void CKRTDesignCol::loadFromXMLNode(const QDomElement &element)
{
    CKRTCol::loadFromXMLNode(element);
    pageTotals = readBoolFromXMLAttr(element, kDcPageTotal, false);
}

void CKRTDesignCol::saveToXMLNode(QDomElement &element)
{
    CKRTCol::saveToXMLNode(element);
    // Written only when set, since loading takes a missing attribute as false.
    if (pageTotals)
        element.setAttribute(kDcPageTotal, QStringLiteral("True"));
}

// ---- design matrix ----

struct CKRTDesignMatrix::EditState {
    // Each cell's designed masters as cells, resolved before the edit.
    QHash<CKRTDesignCell *, std::pair<CKRTDesignCell *, CKRTDesignCell *>> masters;
};

// The base class starts at 0 by 0 and the grid grows in the constructor body. While the base
// constructor runs, virtual calls do not reach this class, so cells made there would not come from
// createCell, createRow and createCol below.
CKRTDesignMatrix::CKRTDesignMatrix() : CKRTViewMatrix(nullptr, nullptr, 0, 0), m_exprParser(dcNewParser())
{
    CKRTDesignMatrix::setRowCount(5);
    CKRTDesignMatrix::setColCount(5);
}

CKRTDesignMatrix::CKRTDesignMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount,
                                   int rowCount)
    : CKRTViewMatrix(formatPool, optionPool, 0, 0), m_exprParser(dcNewParser())
{
    CKRTDesignMatrix::setColCount(colCount);
    CKRTDesignMatrix::setRowCount(rowCount);
}

CKRTDesignMatrix::~CKRTDesignMatrix()
{
    // The grid's own parser goes first, so it needs no forgetCells pass for the cells.
    kSafeRelease(m_exprParser);
    // Cells go with their rows; none may reach another while the rows go one by one.
    QSet<CKRTDesignCell *> all = cellsOfRows(0, rowCount());
    const QSet<IKRTDesignCell *> asInterfaces = designInterfacesOf(all);
    for (CKRTDesignCell *c : all)
        c->forgetCells(all, asInterfaces);
}

HRESULT CKRTDesignMatrix::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTDesignMatrix) {
        *out = static_cast<IKRTDesignMatrix *>(this);
        AddRef();
        return S_OK;
    }
    return CKRTViewMatrix::_QueryInterface(iid, out);
}

CKRTCell *CKRTDesignMatrix::createCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool)
{
    return new CKRTDesignCell(formatPool, optionPool, this);
}

CKRTRow *CKRTDesignMatrix::createRow() { return new CKRTDesignRow; }
CKRTCol *CKRTDesignMatrix::createCol() { return new CKRTDesignCol; }

// Null for a position outside the grid or a place without a design cell. Callers here rely on that
// instead of checking positions themselves.
CKRTDesignCell *CKRTDesignMatrix::designCellObj(int col, int row)
{
    if (row < 0 || row >= CKRTViewMatrix::rowCount() || col < 0 || col >= CKRTViewMatrix::colCount())
        return nullptr;
    return dynamic_cast<CKRTDesignCell *>(cellObj(col, row));
}

CKRTDesignCol *CKRTDesignMatrix::designColObj(int col) const { return dynamic_cast<CKRTDesignCol *>(colObj(col)); }
CKRTDesignRow *CKRTDesignMatrix::designRowObj(int row) const { return dynamic_cast<CKRTDesignRow *>(rowObj(row)); }

CKRTDesignCell *CKRTDesignMatrix::designCellByNotation(const QString &address)
{
    if (address.isEmpty())
        return nullptr;
    const CKRTCellPos pos(address);
    return designCellObj(pos.col, pos.row);
}

void CKRTDesignMatrix::setDesignCell(int col, int row, CKRTDesignCell *cell)
{
    CKRTDesignCell *old = designCellObj(col, row);
    if (old == cell)
        return;
    // The former cell may be freed when its place is taken, so links and parsers that name it are
    // cleared while it still exists.
    if (old)
        forgetCells({old});
    setCell(col, row, cell);
    if (cell) {
        // The owner has to be set first: setCol and setRow look up the column and row objects
        // through it and do nothing in a cell without one.
        cell->bindParsers(this);
        cell->setCol(col);
        cell->setRow(row);
    }
}

void CKRTDesignMatrix::setDesignCellByNotation(const QString &address, CKRTDesignCell *cell)
{
    const CKRTCellPos pos(address);
    setDesignCell(pos.col, pos.row, cell);
}

void CKRTDesignMatrix::setCells(int32_t col, int32_t row, IKRTDesignCell *cell)
{
    setDesignCell(col, row, dynamic_cast<CKRTDesignCell *>(cell));
}

IKRTDesignCell *CKRTDesignMatrix::mergedCells(int32_t col, int32_t row)
{
    return dynamic_cast<CKRTDesignCell *>(mergedCellObj(col, row));
}

IKRTExprParser *CKRTDesignMatrix::exprParser()
{
    m_exprParser->AddRef();
    return m_exprParser;
}

bool CKRTDesignMatrix::colIsPageTotals(int32_t col)
{
    checkCol(col);
    CKRTDesignCol *c = designColObj(col);
    return c && c->pageTotals;
}

void CKRTDesignMatrix::setColIsPageTotals(int32_t col, bool value)
{
    checkCol(col);
    if (CKRTDesignCol *c = designColObj(col))
        c->pageTotals = value;
}

QString CKRTDesignMatrix::rowLevelExpr(int32_t row)
{
    checkRow(row);
    CKRTDesignRow *r = designRowObj(row);
    return r ? r->levelExpr() : QString();
}

QString CKRTDesignMatrix::rowExpandExpr(int32_t row)
{
    checkRow(row);
    CKRTDesignRow *r = designRowObj(row);
    return r ? r->expandExpr() : QString();
}

KRTRowType CKRTDesignMatrix::rowType(int32_t row)
{
    checkRow(row);
    CKRTDesignRow *r = designRowObj(row);
    return r ? r->rowType : rtData;
}

void CKRTDesignMatrix::setRowLevelExpr(int32_t row, const QString &text)
{
    checkRow(row);
    if (CKRTDesignRow *r = designRowObj(row))
        r->setLevelExpr(text);
}

void CKRTDesignMatrix::setRowExpandExpr(int32_t row, const QString &text)
{
    checkRow(row);
    if (CKRTDesignRow *r = designRowObj(row))
        r->setExpandExpr(text);
}

void CKRTDesignMatrix::setRowType(int32_t row, KRTRowType type)
{
    checkRow(row);
    if (CKRTDesignRow *r = designRowObj(row))
        r->rowType = type;
}

// The indexes are those of the moment; they no longer fit once rows have been inserted, deleted or
// moved.
QList<int> CKRTDesignMatrix::linkedRowIndexes(int row)
{
    checkRow(row);
    QList<int> list;
    if (CKRTDesignRow *r = designRowObj(row))
        for (CKRTRow *linked : r->linkedRows)
            list << linked->index();
    return list;
}

// The range is cut to the grid, so a caller may pass one that sticks out: row -1 with count 3
// gives the cells of rows 0 and 1. A negative count gives an empty set.
QSet<CKRTDesignCell *> CKRTDesignMatrix::cellsOfRows(int row, int count)
{
    QSet<CKRTDesignCell *> set;
    for (int r = std::max(row, 0); r < row + count && r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c)
            if (CKRTDesignCell *x = designCellObj(c, r))
                set.insert(x);
    return set;
}

QSet<CKRTDesignCell *> CKRTDesignMatrix::cellsOfCols(int col, int count)
{
    QSet<CKRTDesignCell *> set;
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = std::max(col, 0); c < col + count && c < CKRTViewMatrix::colCount(); ++c)
            if (CKRTDesignCell *x = designCellObj(c, r))
                set.insert(x);
    return set;
}

void CKRTDesignMatrix::forgetCells(const QSet<CKRTDesignCell *> &doomed)
{
    if (doomed.isEmpty())
        return;
    const QSet<IKRTDesignCell *> asInterfaces = designInterfacesOf(doomed);
    // Goes through the whole grid, since any cell may name a doomed one. Doomed cells are passed
    // over because they leave the grid anyway. Removing many cells in one call therefore costs one
    // pass, not one per cell.
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c)
            if (CKRTDesignCell *x = designCellObj(c, r))
                if (!doomed.contains(x))
                    x->forgetCells(doomed, asInterfaces);
    m_exprParser->forgetDesignCells(asInterfaces);
}

// First half of an edit that moves cells. The result records the masters as objects and must go to
// endEdit after the change. The cell types and visit counts it sets stay on the cells when it
// returns.
std::unique_ptr<CKRTDesignMatrix::EditState> CKRTDesignMatrix::beginEdit()
{
    std::unique_ptr<EditState> state(new EditState);
    // The trees name the cells as objects, so they can be written back once the cells have
    // moved. They are compiled as before a report run: types reset, each value expression
    // through its cell's type, so a reference back to a cell being compiled is refused instead
    // of compiling it again. A text that does not compile keeps its words.
    try {
        // The reset raises when a master is refused. The edit should still be possible then, so
        // the error is dropped and the remaining steps work with the links there are.
        resetDesignState();
    } catch (...) {
    }
    QList<CKRTDesignCell *> failed;
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c)
            if (CKRTDesignCell *x = designCellObj(c, r))
                if (x->dataTypeVisits() == 0)
                    try {
                        // The count was tested just before because compiling an earlier cell may
                        // have brought this one along; a second call would be refused as a
                        // circular reference.
                        x->determineDataType();
                    } catch (...) {
                        failed << x;
                    }
    // A cell whose type cannot be known now (a field without its data, say) must not keep the
    // cells that name it from compiling: it reads as an empty cell, and they are compiled again.
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c)
            if (CKRTDesignCell *x = designCellObj(c, r))
                if (x->dataType() == rdtDefault) {
                    x->setDataType(rdtNull);
                    if (!failed.contains(x))
                        failed << x;
                }
    for (CKRTDesignCell *x : failed)
        if (!x->valueExpr().isEmpty())
            try {
                // By now every cell has a type other than the default, so an expression that
                // failed only because of an untyped cell can get through this time. One that still
                // fails is left alone.
                x->valueParserObj()->compile();
            } catch (...) {
            }
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *x = designCellObj(c, r);
            if (!x)
                continue;
            // Display, format and option expressions come last, when the types of all cells they
            // may name are known. The value parser is passed over, having had its turn above.
            for (CKRTExprParser *p : x->parsers())
                if (p != x->valueParserObj() && !p->designExpr().isEmpty())
                    try {
                        p->compile();
                    } catch (...) {
                    }
            // An address that cannot be read counts as no master, so one bad text does not stop
            // the edit of the whole grid.
            auto resolve = [&](const QString &address) -> CKRTDesignCell * {
                try {
                    return designCellByNotation(address);
                } catch (...) {
                    return nullptr;
                }
            };
            state->masters.insert(x, {resolve(x->designLeftMasterCell()), resolve(x->designTopMasterCell())});
        }
    return state;
}

void CKRTDesignMatrix::endEdit(EditState &state)
{
    refreshDesignCellExprs(this);
    // The edit may have freed cells that the state still lists as masters. Their pointers are only
    // compared with this set and not followed until they are found in it.
    const QSet<CKRTDesignCell *> live = cellsOfRows(0, CKRTViewMatrix::rowCount());
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *x = designCellObj(c, r);
            if (!x || !state.masters.contains(x))
                continue;
            const auto masters = state.masters.value(x);
            // Gives the cell its master's address after the move. If row 2 is deleted and the
            // master stood in row 4, the text still names row 4 and now gets row 3. An empty text
            // stays empty: the cell had no master, or deleteRows or deleteCols cleared it because
            // the master went.
            auto rewrite = [&](bool left, CKRTDesignCell *master) {
                const QString text = left ? x->designLeftMasterCell() : x->designTopMasterCell();
                if (text.isEmpty() || !master || !live.contains(master))
                    return;
                try {
                    if (left)
                        x->setDesignLeftMasterCell(master->notation());
                    else
                        x->setDesignTopMasterCell(master->notation());
                } catch (...) {
                    // setDesignMaster stores the text before the link is checked, so a refused
                    // master would stay behind as text. The empty address clears the text and the
                    // link together.
                    try {
                        if (left)
                            x->setDesignLeftMasterCell(QString());
                        else
                            x->setDesignTopMasterCell(QString());
                    } catch (...) {
                    }
                }
            };
            rewrite(true, masters.first);
            rewrite(false, masters.second);
        }
}

// Inserts the rows without renewing any address; insertRow puts it between beginEdit and endEdit
// for that.
void CKRTDesignMatrix::insertRows(int32_t row, int32_t count)
{
    QList<CKRTDesignCell *> blocks;
    if (row > 0 && row < CKRTViewMatrix::rowCount() && CKRTViewMatrix::colCount() > 1)
        for (int c = 1; c < CKRTViewMatrix::colCount(); ++c) {
            // Blocks that the new rows cut in two must grow by them. With rows 2 to 4 merged, two
            // rows inserted at 3 turn a span of 3 into 5. Inserted at 2 they push the whole block
            // down, which is why its first row has to be above the insertion. A block several
            // columns wide is met once per column and may be listed only once, or it would grow
            // repeatedly.
            auto *m = dynamic_cast<CKRTDesignCell *>(mergedCellObj(c, row));
            CKRTDesignCell *x = designCellObj(c, row);
            if ((!x || x->isMerged()) && m && m->rowSpan() > 1 && m->row() < row && !blocks.contains(m))
                blocks << m;
        }
    CKRTViewMatrix::insertRows(row, count);
    // Only after the insertion do the new rows exist, so that setRowSpan can mark their cells as
    // covered by the block.
    for (CKRTDesignCell *m : blocks)
        m->setRowSpan(m->rowSpan() + count);
}

void CKRTDesignMatrix::insertCols(int32_t col, int32_t count)
{
    QList<CKRTDesignCell *> blocks;
    if (col > 0 && col < CKRTViewMatrix::colCount() && CKRTViewMatrix::rowCount() > 1)
        for (int r = 1; r < CKRTViewMatrix::rowCount(); ++r) {
            // The same test as in insertRows turned by a quarter: a block starting left of the
            // insertion and reaching over it is widened, one starting at it moves right as a
            // whole.
            auto *m = dynamic_cast<CKRTDesignCell *>(mergedCellObj(col, r));
            CKRTDesignCell *x = designCellObj(col, r);
            if ((!x || x->isMerged()) && m && m->colSpan() > 1 && m->col() < col && !blocks.contains(m))
                blocks << m;
        }
    CKRTViewMatrix::insertCols(col, count);
    for (CKRTDesignCell *m : blocks)
        m->setColSpan(m->colSpan() + count);
}

void CKRTDesignMatrix::deleteRows(int32_t row, int32_t count)
{
    // Added up in 64 bits, since row plus a very large count would overflow an int and could pass
    // as small. The whole range has to lie in the grid; it is not cut to fit.
    if (row < 0 || row > CKRTViewMatrix::rowCount() - 1 || (long long)row + count > CKRTViewMatrix::rowCount())
        krtError(krtconst::message(krtconst::msgRowOutOfRange), -1);
    if (count <= 0)
        return;
    const QSet<CKRTDesignCell *> doomed = cellsOfRows(row, count);
    for (CKRTDesignCell *x : doomed) {
        if (CKRTDesignCell *m = x->leftMasterCell())
            m->leftChildCells().removeOne(x);
        if (CKRTDesignCell *m = x->topMasterCell())
            m->topChildCells().removeOne(x);
    }
    // Compares addresses as they were before the deletion, so the loop that uses it must come
    // before the rows are removed. A text that is no address is not in the range.
    auto inRows = [&](const QString &address) {
        int r, c;
        return dcAddressPos(address, r, c) && r >= row && r < row + count;
    };
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *y = designCellObj(c, r);
            if (!y)
                continue;
            // Clearing the address removes its link too. The tests on the pointers below are still
            // needed, because setLeftMasterCell and setTopMasterCell can link a master without any
            // address.
            if (!y->designLeftMasterCell().isEmpty() && inRows(y->designLeftMasterCell()))
                y->setDesignLeftMasterCell(QString());
            if (!y->designTopMasterCell().isEmpty() && inRows(y->designTopMasterCell()))
                y->setDesignTopMasterCell(QString());
            if (y->leftMasterCell() && doomed.contains(y->leftMasterCell()))
                y->setLeftMasterCell(nullptr);
            if (y->topMasterCell() && doomed.contains(y->topMasterCell()))
                y->setTopMasterCell(nullptr);
        }
    // The last references, in merge masters, dependents and parsers, go here, before the base
    // class removes the cells.
    forgetCells(doomed);
    CKRTViewMatrix::deleteRows(row, count);
    // The cells below have moved up and blocks may have lost rows, so the marks of covered cells
    // are set again from the spans.
    applyAllMergeSpans();
}

void CKRTDesignMatrix::deleteCols(int32_t col, int32_t count)
{
    if (col < 0 || col > CKRTViewMatrix::colCount() || (long long)col + count > CKRTViewMatrix::colCount())
        krtError(krtconst::message(krtconst::msgColOutOfRange), -1);
    if (count <= 0)
        return;
    const QSet<CKRTDesignCell *> doomed = cellsOfCols(col, count);
    for (CKRTDesignCell *x : doomed) {
        if (CKRTDesignCell *m = x->leftMasterCell())
            m->leftChildCells().removeOne(x);
        if (CKRTDesignCell *m = x->topMasterCell())
            m->topChildCells().removeOne(x);
    }
    // The column part of the address decides here; otherwise the steps and their order are those
    // of deleteRows.
    auto inCols = [&](const QString &address) {
        int r, c;
        return dcAddressPos(address, r, c) && c >= col && c < col + count;
    };
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *y = designCellObj(c, r);
            if (!y)
                continue;
            if (!y->designLeftMasterCell().isEmpty() && inCols(y->designLeftMasterCell()))
                y->setDesignLeftMasterCell(QString());
            if (!y->designTopMasterCell().isEmpty() && inCols(y->designTopMasterCell()))
                y->setDesignTopMasterCell(QString());
            if (y->leftMasterCell() && doomed.contains(y->leftMasterCell()))
                y->setLeftMasterCell(nullptr);
            if (y->topMasterCell() && doomed.contains(y->topMasterCell()))
                y->setTopMasterCell(nullptr);
        }
    forgetCells(doomed);
    CKRTViewMatrix::deleteCols(col, count);
    applyAllMergeSpans();
}

void CKRTDesignMatrix::deleteRow(int32_t row)
{
    // Checked ahead of beginEdit, which compiles expressions and sets cell types, so a bad row
    // raises before anything has been touched.
    checkRow(row);
    auto state = beginEdit();
    deleteRows(row, 1);
    endEdit(*state);
}

// Written back after the deletion, as every other single-line edit does, so cells right of the
// column carry their new addresses.
void CKRTDesignMatrix::deleteCol(int32_t col)
{
    checkCol(col);
    auto state = beginEdit();
    deleteCols(col, 1);
    endEdit(*state);
}

void CKRTDesignMatrix::insertRow(int32_t row)
{
    auto state = beginEdit();
    insertRows(row, 1);
    endEdit(*state);
}

void CKRTDesignMatrix::insertCol(int32_t col)
{
    auto state = beginEdit();
    insertCols(col, 1);
    endEdit(*state);
}

void CKRTDesignMatrix::moveRow(int32_t from, int32_t to)
{
    // The state must be taken before the move: afterwards the old address texts would name
    // whichever cells now stand in those places.
    auto state = beginEdit();
    CKRTViewMatrix::moveRow(from, to);
    endEdit(*state);
}

void CKRTDesignMatrix::moveCol(int32_t from, int32_t to)
{
    auto state = beginEdit();
    CKRTViewMatrix::moveCol(from, to);
    endEdit(*state);
}

void CKRTDesignMatrix::setRowCount(int32_t count)
{
    // Rows cut off at the end take their cells with them, so the rest of the grid has to forget
    // those first. Growing needs no such step, and a negative count goes to the base class as it
    // is.
    if (count >= 0 && count < CKRTViewMatrix::rowCount())
        forgetCells(cellsOfRows(count, CKRTViewMatrix::rowCount() - count));
    CKRTViewMatrix::setRowCount(count);
}

void CKRTDesignMatrix::setColCount(int32_t count)
{
    if (count >= 0 && count < CKRTViewMatrix::colCount())
        forgetCells(cellsOfCols(count, CKRTViewMatrix::colCount() - count));
    CKRTViewMatrix::setColCount(count);
}

void CKRTDesignMatrix::merge(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    CKRTViewMatrix::merge(left, top, right, bottom);
    for (int r = std::max(top, 0); r <= bottom && r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = std::max(left, 0); c <= right && c < CKRTViewMatrix::colCount(); ++c) {
            // The top left cell owns the block and is the only one of the range not marked as
            // merged.
            if (r == top && c == left)
                continue;
            if (CKRTDesignCell *x = designCellObj(c, r)) {
                x->setIsMerged(true);
                CKRTDesignCell *m = dynamic_cast<CKRTDesignCell *>(mergedCellObj(c, r));
                // A cell that is its own answer gets no merge master, so following merge masters
                // cannot stay on one cell.
                x->setMergeMasterCell(m == x ? nullptr : m);
            }
        }
}

void CKRTDesignMatrix::unMerge(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    for (int r = std::max(top, 0); r <= bottom && r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = std::max(left, 0); c <= right && c < CKRTViewMatrix::colCount(); ++c)
            if (CKRTDesignCell *x = designCellObj(c, r))
                x->setIsMerged(false);
    CKRTViewMatrix::unMerge(left, top, right, bottom);
}

// Marks the cells under the cell's span as merged into it and the cell itself as unmerged. A cell
// that has no place in a grid yet, with row or column below 0, is left alone.
void CKRTDesignMatrix::applyMergeSpan(CKRTDesignCell *cell)
{
    if (!cell || cell->row() < 0 || cell->col() < 0)
        return;
    // The end is exclusive and cut to the grid: row 2 with a span of 3 in a grid of 4 rows ends at
    // 4, so rows 2 and 3 are marked. The sum is made in 64 bits because a span read from a file
    // may be very large.
    const long long lastRow = std::min<long long>((long long)cell->row() + cell->rowSpan(), CKRTViewMatrix::rowCount());
    const long long lastCol = std::min<long long>((long long)cell->col() + cell->colSpan(), CKRTViewMatrix::colCount());
    for (int r = cell->row(); r < lastRow; ++r)
        for (int c = cell->col(); c < lastCol; ++c) {
            CKRTDesignCell *x = designCellObj(c, r);
            if (!x)
                continue;
            if (x == cell) {
                x->setIsMerged(false);
                x->setMergeMasterCell(nullptr);
            } else {
                x->setIsMerged(true);
                x->setMergeMasterCell(cell);
            }
        }
}

void CKRTDesignMatrix::applyAllMergeSpans()
{
    // The order matters. Cells covered by a block lie right of or below its first cell, so they
    // have been marked by the time the scan reaches them, and their own spans are not applied.
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c)
            if (CKRTDesignCell *x = designCellObj(c, r))
                if (!x->isMerged())
                    applyMergeSpan(x);
}

// The master in force: the cell's own if it is linked, else the nearest cell to the left that
// extends down, else the top left cell of the grid. A cell passed on the way that has a linked
// master of its own hands that one on.
CKRTDesignCell *CKRTDesignMatrix::computeLeftMasterCell(CKRTDesignCell *cell)
{
    CKRTDesignCell *const corner = designCellObj(0, 0);
    // Each step moves at least one column left, so the walk ends.
    for (CKRTDesignCell *x = cell;;) {
        if (x->leftMasterCell())
            return x->leftMasterCell();
        if (x->col() <= 0)
            return corner;
        // Asks for the merged block at that place, not the bare cell. From column 3 with columns 1
        // and 2 merged, the step lands on the block's column 1 and the next look is at column 0.
        auto *n = dynamic_cast<CKRTDesignCell *>(mergedCellObj(x->col() - 1, x->row()));
        if (!n)
            return corner;
        // A cell that already has this one as its left master is passed over, as choosing it would
        // close a ring.
        if (n->extendType() == etDown && !cell->isLeftMasterOf(n))
            return n;
        // A step that gains no ground to the left would repeat forever, so it is raised as a
        // circular master.
        if (n == cell || n->col() >= x->col())
            dcCellError(cell->notation(), kDcLeftCycle);
        x = n;
    }
}

// The same walk going upwards: here a cell that extends to the right is the one that can be a
// master, and each step has to reach a smaller row.
CKRTDesignCell *CKRTDesignMatrix::computeTopMasterCell(CKRTDesignCell *cell)
{
    CKRTDesignCell *const corner = designCellObj(0, 0);
    for (CKRTDesignCell *x = cell;;) {
        if (x->topMasterCell())
            return x->topMasterCell();
        if (x->row() <= 0)
            return corner;
        auto *n = dynamic_cast<CKRTDesignCell *>(mergedCellObj(x->col(), x->row() - 1));
        if (!n)
            return corner;
        if (n->extendType() == etRight && !cell->isTopMasterOf(n))
            return n;
        if (n == cell || n->row() >= x->row())
            dcCellError(cell->notation(), kDcTopCycle);
        x = n;
    }
}

// Puts the working values of each cell back to the designed ones, so types can be determined anew.
// A refused master raises from the second pass and leaves the cells after it not yet linked.
void CKRTDesignMatrix::resetDesignState()
{
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *x = designCellObj(c, r);
            if (!x)
                continue;
            x->setDataTypeVisits(0);
            x->setDataType(x->designDataType());
            x->setExtendType(x->designExtendType());
            x->leftChildCells().clear();
            x->topChildCells().clear();
        }
    // Masters are linked once every child list is empty, so a cell later in the grid does not
    // lose the children it gained from an earlier one.
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *x = designCellObj(c, r);
            if (!x)
                continue;
            if (!x->designLeftMasterCell().isEmpty())
                x->linkLeftMasterCell(designCellByNotation(x->designLeftMasterCell()));
            else
                x->linkLeftMasterCell(nullptr);
            if (!x->designTopMasterCell().isEmpty())
                x->linkTopMasterCell(designCellByNotation(x->designTopMasterCell()));
            else
                x->linkTopMasterCell(nullptr);
            x->setDataTypeVisits(0);
            x->dependentCells().clear();
        }
}

// A plain search in the expression texts, without parsing: looking for A1 also finds a cell that
// names A12. A cell matching in both of its expressions is listed once by this call.
void CKRTDesignMatrix::collectCellsReferencing(QList<CKRTDesignCell *> &list, const QString &text)
{
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *x = designCellObj(c, r);
            if (!x)
                continue;
            if (x->valueExpr().contains(text))
                list.append(x);
            else if (x->displayValueExpr().contains(text) && !list.contains(x))
                list.append(x);
        }
}

void CKRTDesignMatrix::loadFromXMLNode(const QDomElement &element)
{
    const QDomElement cells = findChildNode(element, kDcCells);
    const QByteArray *text = KRTDeferredCells::textOf(cells);
    // Hides where the cells come from: the text kept aside while the template was read, or child
    // elements in the document. The kept text is parsed anew on every call.
    const auto eachCell = [&](bool attributesOnly, const std::function<void(const QDomElement &)> &use) {
        if (text)
            dcEachKeptCell(*text, attributesOnly, use);
        else
            for (QDomElement e = cells.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                use(e);
    };
    // Positions are read before the grid changes, so a bad one leaves it as it was.
    if (!text || !dcKeptPositionsPlain(*text))
        eachCell(true, [&](const QDomElement &e) {
            // The numbers themselves are not needed here; the call is made because it raises for a
            // bad one.
            readIntAttrStrict(e, kDcRow, 0);
            readIntAttrStrict(e, kDcCol, 0);
        });
    CKRTViewMatrix::loadFromXMLNode(element);
    eachCell(false, [&](const QDomElement &e) {
        // The base class has given the grid its size by now. A cell placed outside it finds no
        // object and is passed over. A missing Row or Col means 0, which is how eachSavedCell
        // leaves it out.
        if (CKRTDesignCell *x = designCellObj(readIntAttrStrict(e, kDcCol, 0), readIntAttrStrict(e, kDcRow, 0)))
            x->loadFromXML(e);
    });
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *x = designCellObj(c, r);
            if (!x)
                continue;
            // Comes after all cells are read, since a master may stand later in the list than the
            // cells that name it.
            if (!x->designLeftMasterCell().isEmpty())
                x->linkLeftMasterCell(designCellByNotation(x->designLeftMasterCell()));
            if (!x->designTopMasterCell().isEmpty())
                x->linkTopMasterCell(designCellByNotation(x->designTopMasterCell()));
        }
    applyAllMergeSpans();
}

// Builds one element per cell and hands it over before making the next. A caller that writes it
// out and lets it go never holds more than one cell in memory; a caller that wants it in the
// document has to append it.
void CKRTDesignMatrix::eachSavedCell(QDomDocument document, const std::function<void(const QDomElement &)> &keep)
{
    for (int r = 0; r < CKRTViewMatrix::rowCount(); ++r)
        for (int c = 0; c < CKRTViewMatrix::colCount(); ++c) {
            CKRTDesignCell *x = designCellObj(c, r);
            if (!x)
                continue;
            QDomElement child = document.createElement(kDcCell);
            writeIntToXMLAttr(child, kDcRow, r, 0);
            writeIntToXMLAttr(child, kDcCol, c, 0);
            x->saveToXML(child);
            // How many attributes tell only the place. Row and Col are left out at 0, so this is 1
            // for a cell in row 0, column 3 and 0 for the top left cell. Anything saveToXML adds,
            // the data type included, comes on top of it.
            const int own = int(child.hasAttribute(kDcRow)) + int(child.hasAttribute(kDcCol));
            if (child.attributes().count() != own)
                keep(child);
        }
}

void CKRTDesignMatrix::saveToXMLNode(QDomElement &element)
{
    CKRTViewMatrix::saveToXMLNode(element);
    QDomElement cells = addChild(element, kDcCells);
    if (KRTDeferredSave *deferred = KRTDeferredSave::current()) {
        // The function runs later, when the file is written, and reads the cells then. The grid
        // must live, and keep its contents, until that is done.
        deferred->add(cells, [this](krtpagexml::Writer &w) {
            // The list only when a cell writes more than its place, as in the document.
            bool open = false;
            eachSavedCell(QDomDocument(), [&](const QDomElement &child) {
                if (!open)
                    w.start(kDcCells);
                open = true;
                w.element(child);
            });
            if (open)
                w.end();
        });
        // The empty element has to stay in the document, since the writer of the file finds the
        // list by it; the code below would fill it or take it out.
        return;
    }
    eachSavedCell(cells.ownerDocument(), [&](const QDomElement &child) { cells.appendChild(child); });
    if (!cells.hasChildNodes())
        element.removeChild(cells);
}
