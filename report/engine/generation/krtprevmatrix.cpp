/*
 * Holds a page's grid of cells and moves it between memory, XML and the clipboard. Cells lie in
 * one row-by-row vector beside separate column and row records, so inserting, deleting or moving a
 * line must change both and the counts together. Loading gathers a complete new grid in locals and
 * swaps it in only after the checks pass; the DOM and stream readers share the checks on the
 * grid's attributes. The sum of row heights is cached, so code that changes heights must adjust it
 * or mark it unknown. Cell formats live in a shared pool, which the cells only point into.
 */
#include "krtprevmatrix.h"
#include "krterrors.h"
#include "krtimage.h"
#include "krtpagexml.h"
#include "kvnxml/kvnxml.h"
#include <QClipboard>
#include <QDomDocument>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The texts are UTF-8 bytes, so they go through QString::fromUtf8 where they are used; a Latin-1
// conversion would garble them.
const char *const kPrevColError = "获取列信息时发生访问越界！";
const char *const kPrevRowError = "获取行信息时发生存取访问越界！";
const char *const kPrevIndexError = "获取元素信息时发生访问越界！";
const char *const kPrevBadFile = "文件格式非法";

// No values give an empty string, and {3, 0, 12} gives "3,0,12", the form prevSplit reads on its
// fast path.
QString prevJoin(const std::vector<int> &values)
{
    QStringList parts;
    parts.reserve(int(values.size()));
    for (int v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

// An empty text is an empty list; a piece that is no integer counts as 0.
std::vector<int> prevSplit(const QString &text)
{
    std::vector<int> out;
    // The lists this system writes, plain digits between commas, are read without the copies.
    {
        const QChar *c = text.constData();
        const int n = text.size();
        int value = 0, digits = 0;
        // An empty text is not plain, so it skips the loop and is settled by the trimmed test
        // further down.
        bool plain = n > 0;
        for (int i = 0; plain && i <= n; ++i) {
            // A comma is imagined after the last character, so the final number is stored by the
            // same branch as the others: "12,7" stores 12 at the comma and 7 at i == n.
            const ushort u = i < n ? c[i].unicode() : ',';
            // Nine digits at most keep value within int (999999999). A tenth digit fails this test
            // and sends the whole text to the general parse.
            if (u >= '0' && u <= '9' && digits < 9) {
                value = value * 10 + (u - '0');
                ++digits;
            } else if (u == ',' && digits > 0) {
                out.push_back(value);
                value = digits = 0;
            } else {
                plain = false;
            }
        }
        if (plain)
            return out;
        // Numbers read before the odd character must go, or they would appear twice: "5, 6" has
        // already stored 5 when the space ends the fast path.
        out.clear();
    }
    const QString t = text.trimmed();
    if (t.isEmpty())
        return out;
    // Empty pieces are kept, so the entry count still shows the number of commas: "1,,2" gives 1,
    // 0, 2. Callers compare that count with the number of columns or rows.
    for (const QString &p : t.split(QLatin1Char(',')))
        out.push_back(p.trimmed().toInt());
    return out;
}

// The sizes given as pointers, so columns and rows share one algorithm.
void prevDistribute(std::vector<int32_t *> sizes, int amount, int mode)
{
    // A size of 0 takes no share in any mode, so hidden columns and rows stay hidden. k counts the
    // others and last is the index of the final one.
    int k = 0;
    int last = -1;
    for (int i = 0; i < int(sizes.size()); ++i)
        if (*sizes[size_t(i)] != 0) {
            ++k;
            last = i;
        }
    // Leaving here when k is 0 also protects the division by k and the use of last, which would
    // still be -1.
    if (k == 0 || amount == 0)
        return;
    const int a = amount;
    if (mode == 1) {
        *sizes[size_t(last)] += a;
    } else if (mode == 2) {
        // Equal shares, with the remainder going one unit each to the first sizes: 10 over three
        // sizes is 3 each with 1 spare, so they grow by 4, 3 and 3.
        const int share = a / k;
        int spare = a - share * k;
        for (int i = 0; i <= last; ++i) {
            int32_t &s = *sizes[size_t(i)];
            if (s == 0)
                continue;
            s += share;
            if (spare > 0) {
                ++s;
                --spare;
            }
        }
    } else if (mode == 3) {
        int64_t sum = 0;
        for (int i = 0; i <= last; ++i)
            sum += *sizes[size_t(i)];
        // Growth in proportion to size. Since k > 0, the sum is 0 only when positive and negative
        // sizes cancel, and the 1 then avoids dividing by zero.
        const double factor = double(sum + a) / double(sum == 0 ? 1 : sum);
        // Counts what rounding down leaves over. Sizes 10, 20, 30 with 7 to add become 11, 22, 33,
        // leaving 7 - 6 = 1, which the next loop gives to the first: 12, 22, 33.
        int64_t leftover = a;
        for (int i = 0; i <= last; ++i) {
            int32_t &s = *sizes[size_t(i)];
            if (s == 0)
                continue;
            const int32_t old = s;
            s = int32_t(std::floor(double(s) * factor));
            leftover += old - s;
        }
        for (int i = 0; i <= last && leftover > 0; ++i) {
            int32_t &s = *sizes[size_t(i)];
            if (s == 0)
                continue;
            ++s;
            --leftover;
        }
    }
}

// Scales the sizes after the fixed ones so that they and one line each fill the given length.
void prevAutoSize(std::vector<int32_t *> sizes, int fixedCount, int length)
{
    const int count = int(sizes.size());
    // One unit per column or row is set aside for its line, and the subtraction is done in 64 bits
    // so that it cannot overflow.
    const int64_t available = int64_t(length) - count;
    if (available < 0 || fixedCount >= count)
        return;
    int64_t fixed = 0;
    int64_t scalable = 0;
    for (int i = 0; i < count; ++i)
        (i < fixedCount ? fixed : scalable) += *sizes[size_t(i)];
    // Without a positive sum to scale, or when the fixed sizes alone exceed the space, the sizes
    // stay untouched. The first test also keeps the divisor below above zero.
    if (scalable < 1 || available < fixed)
        return;
    // Sizes 20, 30, 50 with one fixed and a length of 183 leave 180; (180 - 20) / 80 = 2, so the
    // others become 60 and 100 and the total is exactly 180.
    const double factor = double(available - fixed) / double(scalable);
    if (factor == 1.0)
        return;
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        if (i >= fixedCount)
            *sizes[size_t(i)] = int32_t(std::floor(double(*sizes[size_t(i)]) * factor));
        total += *sizes[size_t(i)];
    }
    // Rounding down can leave the total short of the space; mode 2 spreads the missing units over
    // the nonzero sizes.
    prevDistribute(sizes, int(available - total), 2);
}

} // namespace

// The mark on both sides tells a macro from the same word in ordinary text: only ♫行号♫ counts, not
// 行号 alone.
QString krtpagemacro::marked(const char *name)
{
    const QChar mark(0x266B);
    return mark + QString::fromUtf8(name) + mark;
}

bool krtpagemacro::holds(const QString &text)
{
    // Most work is avoided here: a text without the mark cannot hold a macro, so the eight marked
    // names are not built for it.
    if (!text.contains(QChar(0x266B)))
        return false;
    // Names that contain one another do not clash, because the mark must touch both ends: ♫页数♫ is
    // not found inside ♫总页数♫.
    for (const char *name : {"总页数", "页数", "大页数", "小页数", "列号", "行号", "列数", "行数"})
        if (text.contains(marked(name)))
            return true;
    return false;
}

// A new cell borrows the pool's starting format, with no search and no copy. The pool must not be
// null and must outlive the cell.
CKRTPrevCell::CKRTPrevCell(CKRTPrevCellFormats *formats) : m_format(formats->newCellFormat()) {}
CKRTPrevCell::~CKRTPrevCell() = default;

HRESULT CKRTPrevCell::_QueryInterface(REFIID iid, void **out)
{
    // Both ids receive the same IKRTPrevCell2 pointer. No reference is added here, so the pointer
    // does not keep the cell alive.
    if (iid == IID_IKRTPrevCell || iid == IID_IKRTPrevCell2) {
        *out = static_cast<IKRTPrevCell2 *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

QString CKRTPrevCell::backImage() { return m_backImage ? m_backImage->text() : QString(); }
// Rare values sit in a block that exists only once one was set, so both the block and the picture
// need testing; either one missing reads as an empty text.
QString CKRTPrevCell::data() { return m_rare && m_rare->data ? m_rare->data->text() : QString(); }

namespace {
// A picture that is missing or cannot be encoded again is no image: it would not be written back.
bool prevImageKept(const CKRTImage &image) { return !image.isEmpty() && !image.encoded().isEmpty(); }

void prevSetImage(std::unique_ptr<CKRTImage> &image, const QString &text)
{
    if (text.isEmpty()) {
        image.reset();
        return;
    }
    // The new picture is completed before the old one is replaced, so an exception while reading
    // the text leaves the old one in place. Text that yields no usable picture does remove the old
    // one.
    auto fresh = std::make_unique<CKRTImage>();
    fresh->setText(text);
    if (!prevImageKept(*fresh))
        fresh.reset();
    image = std::move(fresh);
}
} // namespace

void CKRTPrevCell::setBackImage(const QString &text) { prevSetImage(m_backImage, text); }
void CKRTPrevCell::setData(const QString &text)
{
    // Clearing a value that was never set must not allocate the rare block, or every cell reset
    // this way would carry one. If the block exists, the call goes on and clears the picture.
    if (text.isEmpty() && !m_rare)
        return;
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    prevSetImage(m_rare->data, text);
}

void CKRTPrevCell::setPageMacroValue(const QString &v)
{
    // Same rule as in setData: an empty value creates no block, yet it still overwrites a value
    // held in an existing one.
    if (v.isEmpty() && !m_rare)
        return;
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    m_rare->pageMacroValue = v;
}

bool CKRTPrevCell::drawBackImage(QPainter &painter, int x1, int y1, int x2, int y2, double scale)
{
    if (!m_backImage || m_backImage->isEmpty())
        return false;
    // The result tells whether the cell has a background picture, not whether anything was
    // painted, so an area without width or height still answers true.
    if (x2 - x1 <= 0 || y2 - y1 <= 0)
        return true;
    const int insets[4] = {0, 0, 0, 0};
    m_backImage->draw(painter, x1, y1, x2, y2, insets, scale, int(m_format.backImageStyle()), 100);
    return true;
}

// Replaces the cell's stored fields one after another, so a bad format index leaves the value and
// merge id already changed. The grid loader is unaffected, as it fills new cells and discards them
// on failure.
void CKRTPrevCell::loadFromXML(const QDomElement &e, CKRTPrevCellFormats *formats)
{
    m_value = readStrFromXMLAttr(e, QStringLiteral("Value"), QString());
    m_mergeID = readIntFromXMLAttr(e, QStringLiteral("MergeID"), 0);
    const int index = readIntFromXMLAttr(e, QStringLiteral("CellFormatIdx"), 0);
    try {
        // A negative index selects the first listed format. Copied text uses -1 this way and
        // carries its format values as attributes, which pasteFromText reads afterwards.
        m_format.setFormat(index < 0 ? formats->firstFormat() : formats->formatAt(index));
    } catch (const std::out_of_range &) {
        // krtError does not return, so the rest of the load runs only with a valid format pointer.
        krtError(QString::fromUtf8(kPrevIndexError), -1);
    }
    const QDomElement image = findChildNode(e, QStringLiteral("BackImage"));
    if (image.isNull()) {
        m_backImage.reset();
    } else {
        auto fresh = std::make_unique<CKRTImage>();
        fresh->loadFromXML(image);
        if (!prevImageKept(*fresh))
            fresh.reset();
        m_backImage = std::move(fresh);
    }
    m_includePageMacro = readBoolFromXMLAttr(e, QStringLiteral("IncludePageMacro"), false);
    // The macro value is not part of the file, so a reused cell must drop the one worked out for
    // its former content. The data picture in the same block is kept.
    if (m_rare)
        m_rare->pageMacroValue.clear();
    m_dataType = KRTDataType(readIntFromXMLAttr(e, QStringLiteral("DataType"), 0));
    m_numAutoWrap = readBoolFromXMLAttr(e, QStringLiteral("NumAutoWrap"), false);
}

namespace {
// The attribute helpers of the DOM readers over a stream element's attributes.
QString prevStreamStr(const QXmlStreamAttributes &a, const QString &name, const QString &fallback)
{
    // Asking hasAttribute separates an absent attribute from an empty one: the first gives the
    // fallback, the second an empty string.
    return a.hasAttribute(name) ? a.value(name).toString() : fallback;
}

// QStringRef::toInt reads exactly as QString::toInt does, without a copy of the text.
int prevStreamInt(const QXmlStreamAttributes &a, const QString &name, int fallback)
{
    if (!a.hasAttribute(name))
        return fallback;
    bool ok = false;
    const int v = a.value(name).toInt(&ok);
    // A missing attribute and one that is no integer both end in the fallback, so bad numbers are
    // not reported here.
    return ok ? v : fallback;
}

// Child names match as findChildNode matches them: ASCII letters without regard to case.
bool prevSameName(const QStringRef &a, QLatin1String b)
{
    if (a.isEmpty() || a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        ushort x = a.at(i).unicode();
        // Going through uchar keeps a character above 127 from turning negative and widening to a
        // wrong code before the comparison.
        ushort y = uchar(b.at(i).toLatin1());
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// noreturn tells the compiler that code after a call is unreachable, so callers need no return of
// their own; it holds because krtError does not come back.
[[noreturn]] void prevBadStream() { krtError(QString::fromUtf8(kPrevBadFile), -1); }
} // namespace

// The reader must stand on the cell's start element. A successful call leaves it on the matching
// end element, which lets the grid's loop go on to the next cell.
void CKRTPrevCell::loadFromXmlStream(QXmlStreamReader &r, CKRTPrevCellFormats *formats)
{
    // One walk over the attributes instead of a search per name: a well-formed element names
    // each attribute once, so both find the same values.
    const QXmlStreamAttributes a = r.attributes();
    // Pointers into the attribute list a, which lives until the function ends; null means the
    // attribute is absent. They stay usable while the reader moves through the children.
    const QXmlStreamAttribute *value = nullptr, *merge = nullptr, *index = nullptr, *macro = nullptr,
                              *type = nullptr, *wrap = nullptr;
    // The six names differ in length: one comparison each.
    const auto is = [](const QStringRef &name, const char *wanted) {
        // Compares only as many characters as name has, so the length must have been matched
        // first, as the switch below does. Otherwise a longer name would read past the end of
        // wanted.
        const QChar *c = name.unicode();
        for (int i = 0; i < name.size(); ++i)
            if (c[i].unicode() != uchar(wanted[i]))
                return false;
        return true;
    };
    for (const QXmlStreamAttribute &attr : a) {
        const QStringRef name = attr.qualifiedName();
        // The length picks the one candidate: 13 can only be CellFormatIdx. A new attribute whose
        // length is already listed needs a second comparison in that case.
        switch (name.size()) {
        case 5: if (is(name, "Value")) value = &attr; break;
        case 7: if (is(name, "MergeID")) merge = &attr; break;
        case 13: if (is(name, "CellFormatIdx")) index = &attr; break;
        case 16: if (is(name, "IncludePageMacro")) macro = &attr; break;
        case 8: if (is(name, "DataType")) type = &attr; break;
        case 11: if (is(name, "NumAutoWrap")) wrap = &attr; break;
        default: break;
        }
    }
    const auto integer = [](const QXmlStreamAttribute *attr, int fallback) {
        if (!attr)
            return fallback;
        // Plain digits, as written, without the general parse.
        const QStringRef v = attr->value();
        const QChar *c = v.unicode();
        const int n = v.size();
        // A lone "-" keeps from at 0, fails the digit loop and goes to the general parse. "-42"
        // starts at 1, collects 42 and returns -42.
        const int from = n > 1 && c[0] == QLatin1Char('-') ? 1 : 0;
        // The limit of nine digits after the sign keeps x from overflowing; longer numbers go to
        // toInt, which reports overflow as failure.
        if (n > from && n - from <= 9) {
            int x = 0;
            int i = from;
            for (; i < n && c[i].unicode() >= '0' && c[i].unicode() <= '9'; ++i)
                x = x * 10 + (c[i].unicode() - '0');
            // Reaching n means every character was a digit. Anything else, such as "+5", is left
            // to the general parse.
            if (i == n)
                return from ? -x : x;
        }
        bool ok = false;
        const int parsed = v.toInt(&ok);
        return ok ? parsed : fallback;
    };
    const auto boolean = [](const QXmlStreamAttribute *attr, bool fallback) {
        if (!attr)
            return fallback;
        const QStringRef v = attr->value();
        // An attribute that is present but does not spell "true" is false whatever the fallback;
        // the fallback serves only an absent attribute.
        if (v.size() != 4)
            return false;
        const QChar *c = v.unicode();
        // Below 0x80, setting bit 0x20 gives 't' only for 'T' (0x54) and 't' (0x74), and likewise
        // for the other letters, so this compares without regard to case.
        if (c[0].unicode() < 0x80 && c[1].unicode() < 0x80 && c[2].unicode() < 0x80 && c[3].unicode() < 0x80)
            return (c[0].unicode() | 0x20) == 't' && (c[1].unicode() | 0x20) == 'r' && (c[2].unicode() | 0x20) == 'u' &&
                   (c[3].unicode() | 0x20) == 'e';
        return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    };
    m_value = value ? value->value().toString() : QString();
    m_mergeID = integer(merge, 0);
    const int formatIndex = integer(index, 0);
    try {
        m_format.setFormat(formatIndex < 0 ? formats->firstFormat() : formats->formatAt(formatIndex));
    } catch (const std::out_of_range &) {
        krtError(QString::fromUtf8(kPrevIndexError), -1);
    }
    // The first "BackImage" child is the picture; the image reads only its attributes.
    bool seenImage = false;
    // Cleared before the children are read, so a cell element without a picture child ends up
    // without a picture.
    m_backImage.reset();
    while (r.readNextStartElement()) {
        if (!seenImage && prevSameName(r.qualifiedName(), QLatin1String("BackImage"))) {
            seenImage = true;
            QDomDocument doc;
            // CKRTImage loads from a DOM element, so the attributes are copied into a small one.
            // They must be read here, before skipCurrentElement moves the reader on.
            QDomElement image = doc.createElement(r.qualifiedName().toString());
            for (const QXmlStreamAttribute &attr : r.attributes())
                image.setAttribute(attr.qualifiedName().toString(), attr.value().toString());
            auto fresh = std::make_unique<CKRTImage>();
            fresh->loadFromXML(image);
            if (!prevImageKept(*fresh))
                fresh.reset();
            m_backImage = std::move(fresh);
        }
        // Steps to the end of each child, used or not. Without it the next readNextStartElement
        // would go down into the child and take its children for the cell's own.
        r.skipCurrentElement();
    }
    // readNextStartElement returns false at the end of the cell and on malformed input alike; only
    // this test tells them apart.
    if (r.hasError())
        prevBadStream();
    m_includePageMacro = boolean(macro, false);
    if (m_rare)
        m_rare->pageMacroValue.clear();
    m_dataType = KRTDataType(integer(type, 0));
    m_numAutoWrap = boolean(wrap, false);
}

void CKRTPrevCell::saveToXML(QDomElement &e, const CKRTPrevCellFormats *formats) const
{
    writeStrToXMLAttr(e, QStringLiteral("Value"), m_value, QString());
    writeIntToXMLAttr(e, QStringLiteral("MergeID"), m_mergeID, 0);
    // The index has meaning only with this pool's list, so the list has to be saved in the same
    // order as well.
    writeIntToXMLAttr(e, QStringLiteral("CellFormatIdx"), formats->indexOf(m_format.format()), 0);
    if (m_backImage && !m_backImage->isEmpty()) {
        QDomElement image = addChild(e, QStringLiteral("BackImage"));
        m_backImage->saveToXML(image);
    }
    writeBoolToXMLAttr(e, QStringLiteral("IncludePageMacro"), m_includePageMacro, false);
    writeIntToXMLAttr(e, QStringLiteral("DataType"), int(m_dataType), 0);
    writeBoolToXMLAttr(e, QStringLiteral("NumAutoWrap"), m_numAutoWrap, false);
}

void CKRTPrevCell::writeXml(krtpagexml::Writer &w, const CKRTPrevCellFormats *formats) const
{
    // The attributes saveToXML sets, in its order, each left out at its default.
    if (!m_value.isEmpty())
        w.attribute("Value", m_value);
    if (m_mergeID != 0)
        w.attribute("MergeID", m_mergeID);
    const CKRTPrevCellFormat *format = m_format.format();
    // Many cells share a format, so the writer remembers each pointer's index and the pool is
    // asked once per format. The pool's order must not change while one writer is in use.
    auto known = w.formatIndexes.find(format);
    if (known == w.formatIndexes.end())
        known = w.formatIndexes.emplace(format, formats->indexOf(format)).first;
    if (known->second != 0)
        w.attribute("CellFormatIdx", known->second);
    if (m_includePageMacro)
        w.attribute("IncludePageMacro", QStringLiteral("True"));
    if (int(m_dataType) != 0)
        w.attribute("DataType", int(m_dataType));
    if (m_numAutoWrap)
        w.attribute("NumAutoWrap", QStringLiteral("True"));
    // The picture is a child element and comes last, because attributes can only be added while
    // the start tag is still open.
    if (m_backImage && !m_backImage->isEmpty())
        w.part(QStringLiteral("BackImage"), [&](QDomElement &e) { m_backImage->saveToXML(e); });
}

// Columns come first: with no rows yet they create no cells, and each row is then appended whole.
CKRTPrevMatrix::CKRTPrevMatrix(CKRTPrevCellFormats *formats, int cols, int rows) : m_formats(formats)
{
    setColCount(cols);
    setRowCount(rows);
}

CKRTPrevMatrix::~CKRTPrevMatrix() = default;

HRESULT CKRTPrevMatrix::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPrevMatrix) {
        *out = static_cast<IKRTPrevMatrix *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTPrevMatrix::checkCol(int col) const
{
    // Callers index straight after this check, which works because krtError does not return.
    if (col < 0 || col >= m_colCount)
        krtError(QString::fromUtf8(kPrevColError), -1);
}

void CKRTPrevMatrix::checkRow(int row) const
{
    if (row < 0 || row >= m_rowCount)
        krtError(QString::fromUtf8(kPrevRowError), -1);
}

CKRTPrevCell *CKRTPrevMatrix::cellAt(int col, int row) const
{
    checkCol(col);
    checkRow(row);
    // Cells are stored row by row: in a grid of 4 columns, column 1 of row 2 is 1 + 2 * 4 = 9. The
    // pointer stays owned by the grid and ends with the cell.
    return m_cells[size_t(col) + size_t(row) * size_t(m_colCount)].get();
}

int32_t CKRTPrevMatrix::colWidths(int32_t col)
{
    checkCol(col);
    return m_cols[size_t(col)].width;
}

int32_t CKRTPrevMatrix::rowHeights(int32_t row)
{
    checkRow(row);
    return m_rows[size_t(row)].height;
}

void CKRTPrevMatrix::setColWidths(int32_t col, int32_t width)
{
    checkCol(col);
    // A negative width becomes 0, which totalSize and colSpan treat as hidden, without even a
    // line.
    m_cols[size_t(col)].width = std::max(width, 0);
}

void CKRTPrevMatrix::addToHeightTotal(int change)
{
    const int32_t total = m_heightTotal.load(std::memory_order_relaxed);
    // A negative total means unknown. It must stay so, since adding a change to it could produce a
    // number that looks like a real sum.
    if (total >= 0)
        m_heightTotal.store(total + change, std::memory_order_relaxed);
}

void CKRTPrevMatrix::setRowHeights(int32_t row, int32_t height)
{
    checkRow(row);
    // Must run before the height is stored, because the old height's share is read from the same
    // row record.
    addToHeightTotal(heightShare(height) - heightShare(m_rows[size_t(row)].height));
    m_rows[size_t(row)].height = height;
}

int32_t CKRTPrevMatrix::maxMergeID()
{
    // Starting at 0 means a grid without merged cells returns 0, the id that stands for "not
    // merged".
    int32_t best = 0;
    for (const auto &c : m_cells)
        best = std::max(best, c->mergeID());
    return best;
}

void CKRTPrevMatrix::clampFixed()
{
    // At least one column stays unfixed: three columns allow at most 2. For an empty grid the
    // inner limit is -1 and the outer max brings it back to 0.
    m_fixedCols = std::max(0, std::min(m_fixedCols, m_colCount - 1));
    m_fixedRows = std::max(0, std::min(m_fixedRows, m_rowCount - 1));
}

void CKRTPrevMatrix::setFixedCols(int32_t n)
{
    m_fixedCols = n;
    clampFixed();
}

void CKRTPrevMatrix::setFixedRows(int32_t n)
{
    m_fixedRows = n;
    clampFixed();
}

int32_t CKRTPrevMatrix::insertCol(int32_t col)
{
    // col may equal the column count, which appends; checkCol would refuse that, hence the
    // separate test.
    if (col < 0 || col > m_colCount)
        krtError(QString::fromUtf8(kPrevColError), -1);
    // Multiplied in 64 bits, so the product itself cannot overflow before it is compared with the
    // cap.
    if (int64_t(m_colCount + 1) * m_rowCount > maxCells)
        krtError(QString::fromUtf8(kPrevColError), -1);
    // All new cells are made before the grid is touched, so running out of memory while making
    // them leaves the grid as it was.
    std::vector<std::unique_ptr<CKRTPrevCell>> fresh(static_cast<size_t>(m_rowCount));
    for (auto &c : fresh)
        c = std::make_unique<CKRTPrevCell>(m_formats);
    // Each earlier row has already grown by one, hence the stride of m_colCount + 1. In a 3 by 2
    // grid, inserting at column 1 uses positions 1 and 5.
    for (int r = 0; r < m_rowCount; ++r)
        m_cells.insert(m_cells.begin() + (col + (m_colCount + 1) * r), std::move(fresh[size_t(r)]));
    m_cols.insert(m_cols.begin() + col, KRTPrevColInfo());
    ++m_colCount;
    return col;
}

int32_t CKRTPrevMatrix::insertRow(int32_t row)
{
    if (row < 0 || row > m_rowCount)
        krtError(QString::fromUtf8(kPrevRowError), -1);
    if (int64_t(m_rowCount + 1) * m_colCount > maxCells)
        krtError(QString::fromUtf8(kPrevRowError), -1);
    if (row == m_rowCount) {
        // Paging appends row after row: the cells go straight to the end, and a failure takes
        // back the part of the row made.
        const size_t before = m_cells.size();
        try {
            for (int c = 0; c < m_colCount; ++c)
                m_cells.push_back(std::make_unique<CKRTPrevCell>(m_formats));
        } catch (...) {
            m_cells.resize(before);
            throw;
        }
    } else {
        std::vector<std::unique_ptr<CKRTPrevCell>> fresh(static_cast<size_t>(m_colCount));
        for (auto &c : fresh)
            c = std::make_unique<CKRTPrevCell>(m_formats);
        // The cells are moved in one insert, so the rows behind shift once rather than once per
        // cell.
        m_cells.insert(m_cells.begin() + row * m_colCount, std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
    }
    m_rows.insert(m_rows.begin() + row, KRTPrevRowInfo());
    // The total follows the default height of the new record; a later setRowHeights adds only the
    // difference from it.
    addToHeightTotal(heightShare(KRTPrevRowInfo().height));
    ++m_rowCount;
    return row;
}

void CKRTPrevMatrix::deleteCol(int32_t col)
{
    checkCol(col);
    // Runs from the bottom up so that each erase leaves the positions still to come unchanged:
    // removing column 1 of a 3 by 2 grid erases 4, then 1.
    for (int r = m_rowCount - 1; r >= 0; --r)
        m_cells.erase(m_cells.begin() + (col + r * m_colCount));
    m_cols.erase(m_cols.begin() + col);
    --m_colCount;
    // Must follow the new count, since the limit for the fixed columns depends on it.
    clampFixed();
}

void CKRTPrevMatrix::deleteRow(int32_t row)
{
    checkRow(row);
    m_cells.erase(m_cells.begin() + row * m_colCount, m_cells.begin() + (row + 1) * m_colCount);
    // Takes the row's share off the total while its record still exists; after the erase the index
    // would mean the next row.
    addToHeightTotal(-heightShare(m_rows[size_t(row)].height));
    m_rows.erase(m_rows.begin() + row);
    --m_rowCount;
    clampFixed();
}

void CKRTPrevMatrix::setColCount(int32_t n)
{
    if (n < 0)
        krtError(QString::fromUtf8(kPrevColError), -1);
    // Grows and shrinks at the right edge, so the remaining cells keep their column numbers. If
    // insertCol refuses at the cap, the columns added so far stay.
    while (m_colCount < n)
        insertCol(m_colCount);
    while (m_colCount > n)
        deleteCol(m_colCount - 1);
}

void CKRTPrevMatrix::setRowCount(int32_t n)
{
    if (n < 0)
        krtError(QString::fromUtf8(kPrevRowError), -1);
    while (m_rowCount < n)
        insertRow(m_rowCount);
    while (m_rowCount > n)
        deleteRow(m_rowCount - 1);
}

namespace {
template <class T> void prevMove(std::vector<T> &v, size_t from, size_t to)
{
    // Takes one entry out and puts it at to, shifting those between by one: a b c d from 0 to 2
    // gives b c a d, and from 3 to 1 gives a d b c.
    if (from < to)
        std::rotate(v.begin() + long(from), v.begin() + long(from) + 1, v.begin() + long(to) + 1);
    else if (to < from)
        std::rotate(v.begin() + long(to), v.begin() + long(from), v.begin() + long(from) + 1);
}
} // namespace

void CKRTPrevMatrix::moveCol(int32_t from, int32_t to)
{
    checkCol(from);
    checkCol(to);
    if (from == to)
        return;
    for (int r = 0; r < m_rowCount; ++r) {
        const size_t base = size_t(r) * size_t(m_colCount);
        // Does in each row what prevMove does for the column records. The middle iterator is the
        // entry that comes first afterwards: from + 1 when moving right, from itself when moving
        // left.
        std::rotate(m_cells.begin() + long(base + size_t(std::min(from, to))),
                    m_cells.begin() + long(base + size_t(from < to ? from + 1 : from)),
                    m_cells.begin() + long(base + size_t(std::max(from, to)) + 1));
    }
    prevMove(m_cols, size_t(from), size_t(to));
}

void CKRTPrevMatrix::moveRow(int32_t from, int32_t to)
{
    checkRow(from);
    checkRow(to);
    if (from == to)
        return;
    // A row moves as a block of w cells, so all positions are multiples of w. The height total
    // stays valid, since the same heights are only reordered.
    const long w = m_colCount;
    if (from < to)
        std::rotate(m_cells.begin() + from * w, m_cells.begin() + (from + 1) * w, m_cells.begin() + (to + 1) * w);
    else
        std::rotate(m_cells.begin() + to * w, m_cells.begin() + from * w, m_cells.begin() + (from + 1) * w);
    prevMove(m_rows, size_t(from), size_t(to));
}

void CKRTPrevMatrix::copyColFormat(int32_t src, int32_t dst)
{
    // Only format pointers are passed on, so both cells share the pooled record. Values, merge ids
    // and the column width stay as they are.
    for (int r = 0; r < m_rowCount; ++r)
        cellAt(dst, r)->format().setFormat(cellAt(src, r)->format().format());
    m_cols[size_t(dst)].topLines = m_cols[size_t(src)].topLines;
    m_cols[size_t(dst)].bottomLines = m_cols[size_t(src)].bottomLines;
}

void CKRTPrevMatrix::copyRowFormat(int32_t src, int32_t dst)
{
    for (int c = 0; c < m_colCount; ++c)
        cellAt(c, dst)->format().setFormat(cellAt(c, src)->format().format());
    m_rows[size_t(dst)].leftLines = m_rows[size_t(src)].leftLines;
    m_rows[size_t(dst)].rightLines = m_rows[size_t(src)].rightLines;
}

void CKRTPrevMatrix::autoSize(int32_t width, int32_t height)
{
    std::vector<int32_t *> cols;
    for (auto &c : m_cols)
        cols.push_back(&c.width);
    prevAutoSize(cols, m_fixedCols, width);
    std::vector<int32_t *> rows;
    for (auto &r : m_rows)
        rows.push_back(&r.height);
    // prevAutoSize writes heights through bare pointers and bypasses addToHeightTotal, so the
    // cached total is declared unknown and recomputed on the next request.
    m_heightTotal.store(-1, std::memory_order_relaxed);
    prevAutoSize(rows, m_fixedRows, height);
}

void CKRTPrevMatrix::distributeColWidths(int amount, int mode)
{
    // Pointers into m_cols are good only while that vector keeps its size; prevDistribute changes
    // the values, not the vector.
    std::vector<int32_t *> cols;
    for (auto &c : m_cols)
        cols.push_back(&c.width);
    prevDistribute(cols, amount, mode);
}

void CKRTPrevMatrix::distributeRowHeights(int amount, int mode)
{
    std::vector<int32_t *> rows;
    for (auto &r : m_rows)
        rows.push_back(&r.height);
    m_heightTotal.store(-1, std::memory_order_relaxed);
    prevDistribute(rows, amount, mode);
}

int CKRTPrevMatrix::mergeLeft(int col, int row) const
{
    const int id = cellAt(col, row)->mergeID();
    // Id 0 marks an unmerged cell. Without this test neighbouring unmerged cells, all with 0,
    // would pass for one block.
    if (id == 0)
        return col;
    // Stays within the given row: with ids 0, 7, 7, 7 and a start at column 3 it stops at column
    // 1.
    while (col > 0 && cellAt(col - 1, row)->mergeID() == id)
        --col;
    return col;
}

int CKRTPrevMatrix::mergeRight(int col, int row) const
{
    const int id = cellAt(col, row)->mergeID();
    if (id == 0)
        return col;
    while (col + 1 < m_colCount && cellAt(col + 1, row)->mergeID() == id)
        ++col;
    return col;
}

int CKRTPrevMatrix::mergeTop(int col, int row) const
{
    const int id = cellAt(col, row)->mergeID();
    if (id == 0)
        return row;
    while (row > 0 && cellAt(col, row - 1)->mergeID() == id)
        --row;
    return row;
}

int CKRTPrevMatrix::mergeBottom(int col, int row) const
{
    const int id = cellAt(col, row)->mergeID();
    if (id == 0)
        return row;
    while (row + 1 < m_rowCount && cellAt(col, row + 1)->mergeID() == id)
        ++row;
    return row;
}

void CKRTPrevMatrix::mergeRect(int col, int row, int &l, int &t, int &r, int &b) const
{
    // Four walks from the same cell, so the result is right only if a block is a full rectangle
    // and no touching block has the same id. Bounds are inclusive; an unmerged cell gives its own
    // column and row twice.
    l = mergeLeft(col, row);
    t = mergeTop(col, row);
    r = mergeRight(col, row);
    b = mergeBottom(col, row);
}

int CKRTPrevMatrix::totalSize(int axis) const
{
    // Starts at 1 for the first line, then each visible column adds its width and one line: widths
    // 10, 0, 20 give 1 + 11 + 21 = 33.
    int total = 1;
    if (axis == 0) {
        for (const auto &c : m_cols)
            if (c.width > 0)
                total += c.width + 1;
    } else if (axis == 1) {
        // Only heights are cached, so widths are summed on every call. Any axis other than 0 and 1
        // returns the bare 1.
        const int32_t known = m_heightTotal.load(std::memory_order_relaxed);
        if (known >= 0)
            return known;
        for (const auto &r : m_rows)
            total += heightShare(r.height);
        m_heightTotal.store(total, std::memory_order_relaxed);
    }
    return total;
}

int CKRTPrevMatrix::colSpan(int from, int to) const
{
    int total = 0;
    // Gives the distance between the starts of two columns; to is excluded and capped at the last
    // column's index. Widths 10, 0, 20 from 0 to 2 give 11, as the hidden column adds nothing.
    for (int i = std::max(from, 0); i < std::min(to, m_colCount - 1); ++i)
        if (m_cols[size_t(i)].width > 0)
            total += m_cols[size_t(i)].width + 1;
    return total;
}

int CKRTPrevMatrix::rowSpan(int from, int to) const
{
    int total = 0;
    for (int i = std::max(from, 0); i < std::min(to, m_rowCount - 1); ++i)
        if (m_rows[size_t(i)].height > 0)
            total += m_rows[size_t(i)].height + 1;
    return total;
}

void CKRTPrevMatrix::applyRimLines(int top, int left, int bottom, int right)
{
    for (auto &c : m_cols) {
        // The larger width wins, so a thicker line already there is kept. The cast keeps eight
        // bits, so arguments belong in the range 0 to 255.
        c.topLines = uint8_t(std::max<int>(c.topLines, top));
        c.bottomLines = uint8_t(std::max<int>(c.bottomLines, bottom));
    }
    for (auto &r : m_rows) {
        r.leftLines = uint8_t(std::max<int>(r.leftLines, left));
        r.rightLines = uint8_t(std::max<int>(r.rightLines, right));
    }
}

void CKRTPrevMatrix::renumberMergeIDs(int base)
{
    // A negative base asks for one above every id in use: ids 1 and 3 get base 4 and become 5 and
    // 7. Adding one number to all keeps different blocks different.
    if (base < 0)
        base = maxMergeID() + 1;
    for (auto &c : m_cells)
        if (c->mergeID() != 0)
            c->setMergeID(c->mergeID() + base);
}

void CKRTPrevMatrix::saveToXMLNode(QDomElement &e)
{
    writeIntToXMLAttr(e, QStringLiteral("ColCount"), m_colCount, 0);
    writeIntToXMLAttr(e, QStringLiteral("RowCount"), m_rowCount, 0);
    writeIntToXMLAttr(e, QStringLiteral("FixedRows"), m_fixedRows, 0);
    writeIntToXMLAttr(e, QStringLiteral("FixedCols"), m_fixedCols, 0);
    std::vector<int> widths, tops, bottoms, heights, lefts, rights, levels, expanded;
    for (const auto &c : m_cols) {
        widths.push_back(c.width);
        tops.push_back(c.topLines);
        bottoms.push_back(c.bottomLines);
    }
    for (const auto &r : m_rows) {
        heights.push_back(r.height);
        lefts.push_back(r.leftLines);
        rights.push_back(r.rightLines);
        levels.push_back(r.level);
        expanded.push_back(r.expanded ? 1 : 0);
    }
    writeStrToXMLAttr(e, QStringLiteral("ColWidths"), prevJoin(widths), QString());
    writeStrToXMLAttr(e, QStringLiteral("RowHeights"), prevJoin(heights), QString());
    writeIntToXMLAttr(e, QStringLiteral("Left"), m_left, 0);
    writeIntToXMLAttr(e, QStringLiteral("Top"), m_top, 0);
    // Rim lines, tree levels and expanded rows: each list only when one entry is set.
    const auto list = [&](const char *name, const std::vector<int> &v) {
        // A left-out list is read back as all zeros by prevGridHead, so nothing is lost by
        // skipping it.
        if (std::any_of(v.begin(), v.end(), [](int x) { return x != 0; }))
            writeStrToXMLAttr(e, QLatin1String(name), prevJoin(v), QString());
    };
    list("TopLines", tops);
    list("BottomLines", bottoms);
    list("LeftLines", lefts);
    list("RightLines", rights);
    list("RowLevels", levels);
    list("RowExpanded", expanded);
    writeIntToXMLAttr(e, QStringLiteral("BoundLineColor"), m_boundLineColor, 2);
    // Cells carry no coordinates: their order, row by row, is their position, and the loaders
    // depend on it.
    for (const auto &c : m_cells) {
        QDomElement child = addChild(e, QStringLiteral("Cell"));
        c->saveToXML(child, m_formats);
    }
}

void CKRTPrevMatrix::writeXml(krtpagexml::Writer &w) const
{
    if (m_colCount != 0)
        w.attribute("ColCount", m_colCount);
    if (m_rowCount != 0)
        w.attribute("RowCount", m_rowCount);
    if (m_fixedRows != 0)
        w.attribute("FixedRows", m_fixedRows);
    if (m_fixedCols != 0)
        w.attribute("FixedCols", m_fixedCols);
    std::vector<int> widths, tops, bottoms, heights, lefts, rights, levels, expanded;
    for (const auto &c : m_cols) {
        widths.push_back(c.width);
        tops.push_back(c.topLines);
        bottoms.push_back(c.bottomLines);
    }
    for (const auto &r : m_rows) {
        heights.push_back(r.height);
        lefts.push_back(r.leftLines);
        rights.push_back(r.rightLines);
        levels.push_back(r.level);
        expanded.push_back(r.expanded ? 1 : 0);
    }
    const auto text = [&](const char *name, const std::vector<int> &v) {
        // A grid without columns or rows gives an empty list, and its attribute is left out;
        // prevSplit reads the missing one as empty again.
        const QString joined = prevJoin(v);
        if (!joined.isEmpty())
            w.attribute(name, joined);
    };
    text("ColWidths", widths);
    text("RowHeights", heights);
    if (m_left != 0)
        w.attribute("Left", m_left);
    if (m_top != 0)
        w.attribute("Top", m_top);
    const auto list = [&](const char *name, const std::vector<int> &v) {
        if (std::any_of(v.begin(), v.end(), [](int x) { return x != 0; }))
            text(name, v);
    };
    list("TopLines", tops);
    list("BottomLines", bottoms);
    list("LeftLines", lefts);
    list("RightLines", rights);
    list("RowLevels", levels);
    list("RowExpanded", expanded);
    if (m_boundLineColor != 2)
        w.attribute("BoundLineColor", m_boundLineColor);
    // Comes after the grid's attributes, because starting a child closes the grid's start tag.
    for (const auto &c : m_cells) {
        w.start("Cell");
        c->writeXml(w, m_formats);
        w.end();
    }
}

namespace {
// What a grid element's attributes give, checked: the counts match the size lists, optional lists
// have one entry per column or row, and the cells stay under the cap.
struct PrevGridHead {
    int cols = 0;
    int rows = 0;
    std::vector<KRTPrevColInfo> colInfos;
    std::vector<KRTPrevRowInfo> rowInfos;
    int fixedRows = 0;
    int fixedCols = 0;
    int left = 0;
    int top = 0;
    // Must equal the value at which saveToXMLNode and writeXml leave the attribute out, or a saved
    // 2 would come back as something else.
    int boundLineColor = 2;
};

// str(name, fallback) and integer(name, fallback) read one attribute of the element.
template <class Str, class Int> PrevGridHead prevGridHead(const Str &str, const Int &integer)
{
    const auto bad = [] { krtError(QString::fromUtf8(kPrevBadFile), -1); };
    PrevGridHead h;
    const std::vector<int> widths = prevSplit(str(QStringLiteral("ColWidths"), QString()));
    const std::vector<int> heights = prevSplit(str(QStringLiteral("RowHeights"), QString()));
    const int cols = integer(QStringLiteral("ColCount"), 0);
    const int rows = integer(QStringLiteral("RowCount"), 0);
    // Negative counts are refused first, since the casts to size_t would turn them into huge
    // numbers. Passing here also bounds the memory that the vectors below and the cell loaders ask
    // for.
    if (cols < 0 || rows < 0 || int64_t(cols) * rows > CKRTPrevMatrix::maxCells || size_t(cols) != widths.size() ||
        size_t(rows) != heights.size())
        bad();
    // An optional list must have one entry per column or row.
    const auto optional = [&](const char *name, size_t count) {
        std::vector<int> v = prevSplit(str(QLatin1String(name), QString()));
        // A missing or blank list means zeros throughout, while a list of any other wrong length
        // is a file error. After this, indexing by column or row stays in range.
        if (v.empty())
            v.assign(count, 0);
        else if (v.size() != count)
            bad();
        return v;
    };
    const std::vector<int> tops = optional("TopLines", size_t(cols));
    const std::vector<int> bottoms = optional("BottomLines", size_t(cols));
    const std::vector<int> lefts = optional("LeftLines", size_t(rows));
    const std::vector<int> rights = optional("RightLines", size_t(rows));
    const std::vector<int> levels = optional("RowLevels", size_t(rows));
    const std::vector<int> expanded = optional("RowExpanded", size_t(rows));

    // Clamps before narrowing, so 300 becomes 255 and not 44, and -5 becomes 0.
    const auto byte = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    h.colInfos.resize(static_cast<size_t>(cols));
    for (size_t i = 0; i < h.colInfos.size(); ++i) {
        h.colInfos[i].width = widths[i];
        h.colInfos[i].topLines = byte(tops[i]);
        h.colInfos[i].bottomLines = byte(bottoms[i]);
    }
    h.rowInfos.resize(static_cast<size_t>(rows));
    for (size_t i = 0; i < h.rowInfos.size(); ++i) {
        h.rowInfos[i].height = heights[i];
        h.rowInfos[i].leftLines = byte(lefts[i]);
        h.rowInfos[i].rightLines = byte(rights[i]);
        h.rowInfos[i].level = byte(levels[i]);
        h.rowInfos[i].expanded = expanded[i] != 0;
    }
    h.cols = cols;
    h.rows = rows;
    h.fixedRows = integer(QStringLiteral("FixedRows"), 0);
    h.fixedCols = integer(QStringLiteral("FixedCols"), 0);
    h.left = integer(QStringLiteral("Left"), 0);
    h.top = integer(QStringLiteral("Top"), 0);
    h.boundLineColor = integer(QStringLiteral("BoundLineColor"), 2);
    return h;
}
} // namespace

void CKRTPrevMatrix::loadFromXMLNode(const QDomElement &e)
{
    // The two lambdas let the same checks run over a DOM element here and over stream attributes
    // in loadFromXmlStream.
    PrevGridHead h = prevGridHead(
        [&](const QString &name, const QString &fallback) { return readStrFromXMLAttr(e, name, fallback); },
        [&](const QString &name, int fallback) { return readIntFromXMLAttr(e, name, fallback); });
    const size_t total = size_t(h.cols) * size_t(h.rows);
    std::vector<std::unique_ptr<CKRTPrevCell>> cells;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        // Every child element counts as a cell whatever its tag. Stopping at the first surplus one
        // avoids building cells that would be thrown away.
        if (cells.size() >= total)
            krtError(QString::fromUtf8(kPrevBadFile), -1);
        auto cell = std::make_unique<CKRTPrevCell>(m_formats);
        cell->loadFromXML(c, m_formats);
        cells.push_back(std::move(cell));
    }
    if (cells.size() != total)
        krtError(QString::fromUtf8(kPrevBadFile), -1);
    // Nothing of the grid has changed up to here, so an error above leaves the old content whole.
    // The old vectors end up in the locals and are freed on return.
    m_cols.swap(h.colInfos);
    m_rows.swap(h.rowInfos);
    m_heightTotal.store(-1, std::memory_order_relaxed);
    m_cells.swap(cells);
    m_colCount = h.cols;
    m_rowCount = h.rows;
    m_fixedRows = h.fixedRows;
    m_fixedCols = h.fixedCols;
    m_left = h.left;
    m_top = h.top;
    m_boundLineColor = h.boundLineColor;
}

void CKRTPrevMatrix::loadFromXmlStream(QXmlStreamReader &r)
{
    // Taken as a copy before the reader moves on to the cells, whose start elements replace the
    // reader's current attributes.
    const QXmlStreamAttributes a = r.attributes();
    PrevGridHead h = prevGridHead(
        [&](const QString &name, const QString &fallback) { return prevStreamStr(a, name, fallback); },
        [&](const QString &name, int fallback) { return prevStreamInt(a, name, fallback); });
    const size_t total = size_t(h.cols) * size_t(h.rows);
    std::vector<std::unique_ptr<CKRTPrevCell>> cells;
    // The count has already passed the cap check, so a file cannot make this reserve an unbounded
    // amount.
    cells.reserve(total);
    while (r.readNextStartElement()) {
        if (cells.size() >= total)
            prevBadStream();
        auto cell = std::make_unique<CKRTPrevCell>(m_formats);
        cell->loadFromXmlStream(r, m_formats);
        cells.push_back(std::move(cell));
    }
    // Catches both malformed input, where the loop ends early, and a well-formed grid with too few
    // cells.
    if (r.hasError() || cells.size() != total)
        prevBadStream();
    m_cols.swap(h.colInfos);
    m_rows.swap(h.rowInfos);
    // The heights are new, so a total worked out for the former rows must not survive.
    m_heightTotal.store(-1, std::memory_order_relaxed);
    m_cells.swap(cells);
    m_colCount = h.cols;
    m_rowCount = h.rows;
    m_fixedRows = h.fixedRows;
    m_fixedCols = h.fixedCols;
    m_left = h.left;
    m_top = h.top;
    m_boundLineColor = h.boundLineColor;
}

QString CKRTPrevMatrix::copyToText(int col1, int row1, int col2, int row2) const
{
    // The corners may come in any order and are cut to the grid. A range wholly outside gives an
    // empty loop and a Grid element without cells.
    const int colFrom = std::max(std::min(col1, col2), 0);
    const int colTo = std::min(std::max(col1, col2), m_colCount - 1);
    const int rowFrom = std::max(std::min(row1, row2), 0);
    const int rowTo = std::min(std::max(row1, row2), m_rowCount - 1);
    QDomDocument doc = createXMLDocument(true, true);
    QDomElement grid = doc.createElement(QStringLiteral("Grid"));
    for (int r = rowFrom; r <= rowTo; ++r) {
        QDomElement row = addChild(grid, QStringLiteral("Row"));
        for (int c = colFrom; c <= colTo; ++c) {
            QDomElement cell = addChild(row, QStringLiteral("Cell"));
            CKRTPrevCell *source = cellAt(c, r);
            source->saveToXML(cell, m_formats);
            // Must follow saveToXML, which writes the pool index. That index means nothing in
            // another pool, so -1 replaces it and the next line stores the format values
            // themselves.
            cell.setAttribute(QStringLiteral("CellFormatIdx"), -1);
            source->format().saveToXMLNode(cell);
        }
    }
    doc.appendChild(grid);
    return doc.toString(1);
}

void CKRTPrevMatrix::pasteFromText(const QString &text, int col1, int row1, int col2, int row2)
{
    if (text.isEmpty())
        return;
    const int colFrom = std::max(std::min(col1, col2), 0);
    const int colTo = std::min(std::max(col1, col2), m_colCount - 1);
    const int rowFrom = std::max(std::min(row1, row2), 0);
    const int rowTo = std::min(std::max(row1, row2), m_rowCount - 1);
    QDomDocument doc;
    // Pasted text comes from anywhere; the document parser recurses per level.
    if (!checkXMLNesting(text, nullptr) || !doc.setContent(text))
        return;
    const QDomElement grid = doc.documentElement();
    // Foreign text that happens to be XML is ignored without an error, leaving the grid unchanged.
    if (grid.isNull() || grid.tagName() != QLatin1String("Grid"))
        return;
    const QDomNodeList rowNodes = grid.childNodes();
    const int rowLimit = std::min(rowNodes.count(), rowTo - rowFrom + 1);
    // Advances only for a Row element, so a comment between rows leaves no empty row in the
    // target.
    int targetRow = rowFrom;
    for (int i = 0; i < rowLimit && targetRow <= rowTo; ++i) {
        const QDomElement row = rowNodes.at(i).toElement();
        if (row.isNull() || row.tagName() != QLatin1String("Row"))
            continue;
        const QDomNodeList cellNodes = row.childNodes();
        // Cells beyond the selected range are dropped, while selected cells for which the text has
        // nothing keep their content.
        const int cellLimit = std::min(cellNodes.count(), colTo - colFrom + 1);
        int targetCol = colFrom;
        for (int j = 0; j < cellLimit && targetCol <= colTo; ++j) {
            const QDomElement cell = cellNodes.at(j).toElement();
            if (cell.isNull() || cell.tagName() != QLatin1String("Cell"))
                continue;
            CKRTPrevCell *target = cellAt(targetCol++, targetRow);
            target->loadFromXML(cell, m_formats);
            // Has to come second: loadFromXML first points the cell at a format by index, and this
            // call then moves it to the pooled format with the attribute values. The other way
            // round, the index would win.
            target->format().loadFromXMLNode(cell);
        }
        ++targetRow;
    }
}

void CKRTPrevMatrix::copyToClipboard(int col1, int row1, int col2, int row2) const
{
    const QString text = copyToText(col1, row1, col2, row2);
    // The clipboard pointer is tested because there may be none, and an empty text is not allowed
    // to wipe what the clipboard holds.
    if (!text.isEmpty() && QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(text);
}

void CKRTPrevMatrix::pasteFromClipboard(int col1, int row1, int col2, int row2)
{
    // Needs no check of the text, since pasteFromText returns on empty or unsuitable content.
    if (QGuiApplication::clipboard())
        pasteFromText(QGuiApplication::clipboard()->text(), col1, row1, col2, row2);
}
