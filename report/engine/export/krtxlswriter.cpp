/*
 * Turns the pages of a report into the sheets of an Excel workbook and saves it. The type set
 * beforehand decides in execute whether the book goes to a temporary file, to a new file or onto
 * an existing one; the pages are then written and the book is saved. Grids 0 and 1 of a page end
 * up in the sheet's header and footer, while those from 2 on go one by one to the grid writer,
 * which must be given its grid before it writes. Both classes work on one book, and the grid
 * writer's cached formats serve all its sheets.
 */
#include "krtexport.h"
#include "krterrors.h"
#include "krtpagecontainer.h"
#include "kvntableview/kvnxlsbook.h"
#include "kxlsxbook.h"
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <cmath>

namespace {

// The one text for a failed load, save or page write. execute also puts it in place of the more
// exact messages raised while pages are being written.
const QString kExportFailed = QString::fromUtf8("导出 Excel 文件时发生错误！");
// The last row a sheet of the old binary form holds, kept for every book.
constexpr int kRowLimit = 65534;
// Compared as a column count with one added, because column 0 of a grid takes no sheet column.
constexpr int kColLimit = 16382;

// Tells writeAllPages whether a page has to be painted at all; a grid of plain text and numbers is
// exported without making an image.
bool hasPaintedCells(CKRTPrevMatrix *grid)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->colCount(); ++c) {
            const KRTDataType t = grid->cellAt(c, r)->dataType();
            if (t == rdtImage || t == rdtVectorGraphic || t == rdtChart)
                return true;
        }
    return false;
}

// Gives the style half of the "font,style" code in a header or footer. The plain style has a name
// too, so the half after the comma is not left empty.
QString styleName(IKRTCellFormat *f)
{
    const bool bold = f->fontIsBold(), italic = f->fontIsItalic();
    if (bold && italic)
        return QString::fromUtf8("加粗 倾斜");
    if (bold)
        return QString::fromUtf8("加粗");
    if (italic)
        return QString::fromUtf8("倾斜");
    return QString::fromUtf8("常规");
}

// Builds one run of header text, such as &"Arial,常规"&9 Total. The value must come in with its
// macros replaced and its own "&" doubled, since it is put in unchanged.
QString sectionText(CKRTPrevCell *cell, const QString &value, int size)
{
    IKRTCellFormat *f = cell->cellFormat();
    // An empty cell still leaves its size code, for example "&9", so that its line is as high in
    // this section as in the others.
    if (value.isEmpty())
        return QStringLiteral("&%1").arg(size);
    QString text = QStringLiteral("&\"%1,%2\"&%3").arg(f->fontName(), styleName(f)).arg(size);
    if (f->fontIsUnderLine())
        text += QStringLiteral("&U") + value + QStringLiteral("&U");
    else
        text += QLatin1Char(' ') + value;
    // The space before a text that is not underlined ends the size: with size 9 and the value 12,
    // "&912" would be read as size 912. With an underline the "&U" ends it.
    return text;
}

// Header and footer texts read "&" as a field code; "&&" prints one.
QString literalAmpersands(QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); }

// Replaces the first text from `from` to the next "页" with `by`.
void replaceFirstSpan(QString &section, const QString &from, const QString &by)
{
    const int start = section.indexOf(from);
    if (start < 0)
        return;
    // The search starts behind the opening text and takes the nearest "页". With neither or only
    // one of the two found, the section stays as it is.
    const int end = section.indexOf(QString::fromUtf8("页"), start + from.size());
    if (end < 0)
        return;
    // The closing "页" is one character and is replaced as well: in "第1页" start is 0 and end is 2,
    // so three characters give way to "第 &P 页".
    section.replace(start, end - start + 1, by);
}

} // namespace

// A null container is accepted: the name is then empty and writeAllPages returns at once.
CKRTXLSWriter::CKRTXLSWriter(CKRTPageContainer *container, bool xls)
    : m_container(container)
    , m_name(container ? container->name() : QString())
    , m_book(createXLSBook(xls))
{
    // The grid writer keeps the book's pointer, so it is made once the book exists. One grid
    // writer serves the whole book, which lets its format cache work across sheets.
    m_grid.reset(new CKRTXLSGrid(m_book.get()));
}

CKRTXLSWriter::~CKRTXLSWriter() = default;

// Matches without regard to case; an empty or unknown text selects the default the caller passes
// in.
void CKRTXLSWriter::setType(const QString &text, int defaultType)
{
    const QString t = text.toLower();
    // Cleared first, so that a backup asked for by an earlier call does not carry over to the next
    // type.
    m_backup = false;
    if (t == QLatin1String("open"))
        m_type = typeOpen;
    else if (t == QLatin1String("new"))
        m_type = typeNew;
    else if (t == QLatin1String("append"))
        m_type = typeAppend;
    else if (t == QLatin1String("safelyappend")) {
        m_type = typeAppend;
        m_backup = true;
    } else if (t == QLatin1String("htm"))
        m_type = typeHtm;
    else if (t == QLatin1String("ole"))
        m_type = typeOle;
    else
        m_type = defaultType;
}

// Any text but the three named ones, an empty one included, means general: the pages follow each
// other on a sheet with page breaks between them.
void CKRTXLSWriter::setOption(const QString &text)
{
    const QString t = text.toLower();
    m_option = t == QLatin1String("single") ? optSingle
               : t == QLatin1String("multi") ? optMulti
               : t == QLatin1String("ignore") ? optIgnore
                                               : optGeneral;
}

// Turns the book's false into an exception, so the branches of execute can answer true right after
// the call.
void CKRTXLSWriter::save(const QString &path)
{
    if (!m_book->save(path))
        krtError(kExportFailed);
}

// Answers true once the file is written and false for a type without a writer; failures in between
// are raised as exceptions.
bool CKRTXLSWriter::execute(const QString &path)
{
    // Whatever goes wrong while the pages are written reaches the caller as one message. A grid
    // too wide for the book, for example, ends in the general export text and not in the one about
    // column limits.
    auto writePages = [this] {
        try {
            writeAllPages();
        } catch (...) {
            krtError(kExportFailed);
        }
    };
    switch (m_type) {
    case typeOpen: {
        // A file of our own, not a name borrowed from another temporary file, named for the
        // kind of book it holds.
        const bool xls = m_book->kind() == KXlsxBook::Xls;
        QTemporaryFile temp(QDir::temp().filePath(xls ? QStringLiteral("rpt-XXXXXX.xls") : QStringLiteral("rpt-XXXXXX.xlsx")));
        // The desktop opens the file after this function has returned, so the file must outlive
        // the temporary object.
        temp.setAutoRemove(false);
        if (!temp.open())
            krtError(kExportFailed);
        // The name is settled only by opening, when the X's of the template are filled in; it has
        // to be read after open.
        const QString target = temp.fileName();
        // Closed before saving, because the book writes to the path by itself.
        temp.close();
        writePages();
        save(target);
        krtexport::openWithDesktop(target);
        return true;
    }
    case typeNew: {
        // Both separators count, so the folder is found in a path that mixes them.
        const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        const QString folder = cut < 0 ? QStringLiteral(".") : path.left(cut);
        // A path without a separator means the current folder, and "/x.xlsx" leaves an empty
        // folder text that stands for the root. The check comes before the pages are written and
        // outside writePages, so its own message gets through.
        if (!QFileInfo(folder.isEmpty() ? QStringLiteral("/") : folder).isDir())
            krtError(QString::fromUtf8("指定的文件路径不存在！"));
        writePages();
        save(path);
        return true;
    }
    case typeAppend: {
        if (!QFileInfo(path).isFile())
            krtErrorFmt(QString::fromUtf8("选择文件[%s]不存在！"), path);
        // A cut or damaged package stays as it is: it is never rewritten as a new book.
        if (!m_book->load(path))
            krtError(kExportFailed);
        if (m_backup) {
            // The copy is made before save touches the original. QFile::copy does not overwrite,
            // so an older backup has to be removed first or the copy would fail.
            const QString bak = path + QStringLiteral(".bak");
            QFile::remove(bak);
            if (!QFile::copy(path, bak))
                krtErrorFmt(QString::fromUtf8("读取文件[%s]时发生错误，可能是未知版本或错误的 Excel 文件格式！"), path);
        }
        // Set before the pages are written: currentSheet then returns this new sheet, and the
        // first page does not land on a sheet of the loaded book.
        m_sheet = m_book->addSheet(QString());
        writePages();
        save(path);
        return true;
    }
    default:
        // No HTML or OLE writer is built: answering true would report a file never written.
        return false;
    }
}

// Adds a sheet when there is none yet and remembers it in m_sheet, which writeAllPages uses
// directly from then on.
KXlsxSheet *CKRTXLSWriter::currentSheet()
{
    if (!m_sheet)
        m_sheet = m_book->addSheet(QString());
    return m_sheet;
}

// Stacks the body grids downwards on the current sheet; rowOffset counts the grid rows already
// placed there.
void CKRTXLSWriter::writeAllPages()
{
    if (!m_container)
        return;
    const int pageCount = m_container->pageCount();
    int rowOffset = 0;
    // Starts at 1 and grows by the rows of each page: three pages with one grid of four rows give
    // breaks at 5, 9 and 13.
    int breakRow = 1;
    for (int n = 0; n < pageCount; ++n) {
        CKRTPage *page = m_container->pageAt(n);
        QImage paper;
        // The page is painted once and the image handed to each of its grids, which cut their
        // pictures out of it. A page with only header and footer has no grid 2 to look at.
        if (page->gridCount() > 2 && hasPaintedCells(page->gridAt(2)))
            paper = krtexport::paintPage(m_container, n);
        if (n == 0) {
            prepareSheet(currentSheet(), n);
        } else if (m_option == optMulti) {
            m_sheet = m_book->addSheet(QString());
            prepareSheet(m_sheet, n);
            // The new sheet starts at the top again; without this the second page would begin
            // below the rows used on the first sheet.
            rowOffset = 0;
        }
        int pageRows = 0;
        // Starts at 2 because grids 0 and 1 are the header and footer, which prepareSheet reads.
        for (int g = 2; g < page->gridCount(); ++g) {
            CKRTPrevMatrix *grid = page->gridAt(g);
            const int r = grid->rowCount();
            // A binary sheet has 256 columns.
            if (grid->colCount() > qMin(kColLimit, m_book->maxCols()) + 1)
                krtError(QString::fromUtf8("可以导出到 Excel 的最大列数为 255，最大行数为 65535！"));
            // A grid is moved to the next sheet whole, not split. With 40000 rows placed and 40000
            // to come, the sum of 80000 passes the limit and the second grid starts on a new
            // sheet.
            if (rowOffset + r >= kRowLimit + 1) {
                rowOffset = 0;
                m_sheet = m_book->addSheet(QString());
                prepareSheet(m_sheet, n);
            }
            // After the move above the offset is 0, so this is met only by a grid that is too tall
            // for a sheet of its own.
            if (rowOffset + r > kRowLimit)
                krtError(QString::fromUtf8("可以导出到 Excel 的最大行数为 65535！"));
            m_grid->setGrid(grid, m_sheet, n + 1, pageCount, paper.isNull() ? nullptr : &paper);
            m_grid->write(rowOffset, m_option);
            rowOffset += r;
            if (m_option == optGeneral)
                pageRows += r;
        }
        if (m_option == optGeneral) {
            breakRow += pageRows;
            m_sheet->setHorPageBreak(breakRow);
        }
    }
}

// Names the sheet and sets its margins, header and footer from the page that opens it. Pages that
// follow on the same sheet do not change them.
void CKRTXLSWriter::prepareSheet(KXlsxSheet *sheet, int pageIndex)
{
    QString name = m_name.isEmpty() ? QString::fromUtf8("工作表") : m_name;
    // Excel compares sheet names without regard to case. The sheet is already in the book, so the
    // count includes it: a second sheet named X becomes X2, and after Old and X the next one
    // becomes X3.
    for (int i = 0; i < m_book->sheetCount(); ++i)
        if (m_book->getSheet(i) != sheet && m_book->sheetName(i).compare(name, Qt::CaseInsensitive) == 0) {
            name += QString::number(m_book->sheetCount());
            break;
        }
    sheet->setName(name);
    CKRTPage *page = m_container->pageAt(pageIndex);
    IKRTPageSetting *setting = page->setting();
    sheet->setLandscape(setting->orientation() == poLandscape);
    sheet->setPaper(9);
    // Right and bottom start one pixel short. A binding space replaces that start value instead of
    // adding to it: 20 on the right with a right margin of 40 gives 60, without binding 39.
    double margins[4] = {0, 0, -1, -1}; // left, top, right, bottom
    const int side = int(setting->bindSide());
    if (side >= 1 && side <= 4) {
        // Sides 1 to 4 stand for left, right, top and bottom, while the array runs left, top,
        // right, bottom; this table translates between the two orders.
        static const int slot[] = {0, 2, 1, 3};
        margins[slot[side - 1]] = setting->bindLineSpace();
    }
    margins[0] += setting->leftMargin();
    margins[1] += setting->topMargin();
    margins[2] += setting->rightMargin();
    margins[3] += setting->bottomMargin();
    const int headerHeight = page->gridCount() > 0 ? page->gridAt(0)->totalSize(1) : 0;
    const int footerHeight = page->gridCount() > 1 ? page->gridAt(1)->totalSize(1) : 0;
    // Pixels become inches at 96 to the inch, less one centimetre (1/2.54 inch). A margin of 96
    // pixels gives about 0.606.
    double left = margins[0] / 96.0 - 0.39370078740157477;
    double right = margins[2] / 96.0 - 0.39370078740157477;
    // Margins under one centimetre would come out negative, and a rounding rest near zero counts
    // as zero too.
    if (left < 1e-12)
        left = 0;
    if (right < 1e-12)
        right = 0;
    // The header and footer lie inside the top and bottom margins, so their heights are added
    // here, while setHeader and setFooter get the bare margin as distance from the edge.
    sheet->setMargins(left, right, (headerHeight + margins[1]) / 96.0, (footerHeight + margins[3]) / 96.0);
    sheet->setHCenter(true);
    if (page->gridCount() > 0)
        sheet->setHeader(headerFooterText(page->gridAt(0), pageIndex + 1), margins[1] / 96.0);
    if (page->gridCount() > 1)
        sheet->setFooter(headerFooterText(page->gridAt(1), pageIndex + 1), margins[3] / 96.0);
}

// Replaces the marked macro names in a text. The marks on both sides keep "页数" from being found
// inside "总页数". The column comes zero-based and is printed one higher; the row is printed as
// given.
QString CKRTXLSWriter::replacePageMacros(const QString &value, int col, int row, int colCount, int rowCount, int page, int pages)
{
    // With a page given, its own numbers; else the workbook's page fields.
    const QString number = page > 0 ? QString::number(page) : QStringLiteral("&P");
    const QString count = page > 0 ? QString::number(pages) : QStringLiteral("&N");
    const std::pair<const char *, QString> macros[] = {
        {"总页数", count},
        {"页数", number},
        {"大页数", number},
        {"小页数", number},
        {"列号", QString::number(col + 1)},
        {"行号", QString::number(row)},
        {"列数", QString::number(colCount)},
        {"行数", QString::number(rowCount)},
    };
    QString text = value;
    for (const auto &m : macros)
        text.replace(krtpagemacro::marked(m.first), m.second);
    return text;
}

// Builds a header or footer of the form &L...&C...&R... from a grid. Row 0 and column 0 carry no
// text, so a grid with a single row gives an empty string.
QString CKRTXLSWriter::headerFooterText(CKRTPrevMatrix *grid, int pageNumber) const
{
    if (grid->rowCount() <= 1)
        return QString();
    const int cols = grid->colCount();
    // The page's cells keep their values: the macros are replaced in a copy.
    std::vector<QString> texts(size_t(cols) * size_t(grid->rowCount()));
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < cols; ++c) {
            CKRTPrevCell *cell = grid->cellAt(c, r);
            // A cell's own "&" is a character, not the start of a field code.
            QString &text = texts[size_t(r) * size_t(cols) + size_t(c)] = literalAmpersands(cell->value());
            // The "&" of a cell is doubled before macros are replaced. The other way round, an
            // inserted "&P" would become "&&P" and print as letters.
            if (!cell->includePageMacro())
                continue;
            // One sheet a page prints the page's own numbers; the others print the fields.
            if (m_option == optMulti)
                text = replacePageMacros(text, c, r, cols, grid->rowCount(), pageNumber, m_container ? m_container->pageCount() : 0);
            else if (!cell->pageMacroValue().isEmpty())
                text = replacePageMacros(literalAmpersands(cell->pageMacroValue()), c, r, cols, grid->rowCount());
            else
                text = replacePageMacros(text, c, r, cols, grid->rowCount());
        }
    auto section = [&](int c, int r, int size) { return sectionText(grid->cellAt(c, r), texts[size_t(r) * size_t(cols) + size_t(c)], size); };
    QString sec[3] = {QStringLiteral("&L"), QStringLiteral("&C"), QStringLiteral("&R")};
    for (int r = 1; r < grid->rowCount(); ++r) {
        // The line break goes into all three sections, so that row r stands on the same line in
        // each of them.
        if (r > 1)
            for (QString &s : sec)
                s += QLatin1Char('\n');
        // One size for the whole row, the largest font in it and at least 9, keeps the three
        // sections level.
        int size = 9;
        for (int c = 1; c < cols; ++c)
            size = qMax(size, int(grid->cellAt(c, r)->cellFormat()->fontSize()));
        // Three columns beside column 0 map straight to left, centre and right.
        if (cols == 4) {
            CKRTPrevCell *first = grid->cellAt(1, r);
            // A cell merged across all three columns is centred text; left and right get its size
            // only, to keep the line height.
            if (first->mergeID() != 0 && grid->mergeRight(1, r) >= 3) {
                const int s = first->cellFormat()->fontSize();
                sec[0] += QStringLiteral("&%1").arg(s);
                sec[2] += QStringLiteral("&%1").arg(s);
                sec[1] += section(1, r, size);
                continue;
            }
            // Merged, but not as far as column 3: the text belongs to the left section and the
            // centre gets only the size.
            if (first->mergeID() != 0) {
                sec[0] += section(1, r, size);
                sec[1] += QStringLiteral("&%1").arg(size);
            } else {
                sec[0] += section(1, r, size);
                sec[1] += section(2, r, size);
            }
            sec[2] += section(3, r, size);
        } else {
            // With another number of columns the whole row goes to the centre. A cell with the
            // same merge as its left neighbour is skipped, so a merged text appears once.
            for (int c = 1; c < cols; ++c) {
                CKRTPrevCell *cell = grid->cellAt(c, r);
                if (cell->mergeID() == 0 || cell->mergeID() != grid->cellAt(c - 1, r)->mergeID())
                    sec[1] += section(c, r, size);
            }
        }
    }
    // One header serves many printed pages here, so a written-out "第1页" must become a field. With
    // one sheet a page, the page's own numbers stay.
    if (m_option != optMulti)
        for (QString &s : sec) {
            replaceFirstSpan(s, QString::fromUtf8("第"), QString::fromUtf8("第 &P 页"));
            replaceFirstSpan(s, QString::fromUtf8("共"), QString::fromUtf8("共 &N 页"));
        }
    return sec[0] + sec[1] + sec[2];
}

CKRTXLSGrid::CKRTXLSGrid(KXlsxBook *book)
    : m_book(book)
{
}

CKRTXLSGrid::~CKRTXLSGrid() = default;

// Keeps the pointers without copying, so grid, sheet and image must live until write has returned.
// Shown columns are numbered without gaps: widths 0, 60, 0, 80, 100 give -1, 0, -1, 1, 2.
void CKRTXLSGrid::setGrid(CKRTPrevMatrix *grid, KXlsxSheet *sheet, int pageNumber, int pageCount, const QImage *paper)
{
    m_pGrid = grid;
    m_sheet = sheet;
    m_pageNumber = pageNumber;
    m_pageCount = pageCount;
    m_paper = paper;
    m_sheetCols.assign(size_t(grid->colCount()), -1);
    int k = 0;
    for (int c = 1; c < grid->colCount(); ++c)
        if (grid->colWidths(c) > 0 && grid->colInfo(c).visible)
            m_sheetCols[size_t(c)] = k++;
}

// Answers -1 for a column that has no place on the sheet, and also for one outside the grid.
int CKRTXLSGrid::sheetCol(int col) const { return col >= 0 && size_t(col) < m_sheetCols.size() ? m_sheetCols[size_t(col)] : -1; }

// A leading zero without a point after it marks a code such as "007", which would lose its zeros
// as a number. "0" and "0.5" pass. Whether the rest is numeric is left to the conversion.
bool CKRTXLSGrid::isNumberText(const QString &text)
{
    if (text.isEmpty())
        return false;
    return !(text.size() > 1 && text.at(0) == QLatin1Char('0') && text.at(1) != QLatin1Char('.'));
}

// Adds the pixel of the line beside the column, then scales: 60 pixels give 56 / 7 = 8, and 80
// give 76 / 7, rounded to 10.86.
double CKRTXLSGrid::columnWidth(int pixels)
{
    return std::round((pixels + 1 - 5) / 7.0 * 100) / 100; // no figure rounded: a column width
}

// Needs setGrid first. Pictures come last, because they ask the sheet for the merges that are set
// just before.
void CKRTXLSGrid::write(int rowOffset, int option)
{
    m_rowOffset = rowOffset;
    writeWidthsHeights(rowOffset, option);
    writeValues(rowOffset);
    collectMerges();
    for (const MergeRecord &m : m_merges)
        m_sheet->setMerge(rowOffset + m.firstRow, rowOffset + m.lastRow, m.firstCol, m.lastCol);
    if (m_paper)
        writePictures(rowOffset);
}

void CKRTXLSGrid::writeWidthsHeights(int rowOffset, int option)
{
    // With ignore, the first page's widths hold for the sheet, and later pages leave them alone.
    if (!(option == CKRTXLSWriter::optIgnore && m_pageNumber > 1))
        for (int c = 1; c < m_pGrid->colCount(); ++c)
            if (sheetCol(c) >= 0)
                m_sheet->setColumnWidth(sheetCol(c), columnWidth(m_pGrid->colWidths(c)));
    for (int r = 1; r < m_pGrid->rowCount(); ++r) {
        const int h = m_pGrid->rowHeights(r);
        // Pixels to points at 96 to the inch, with one pixel for the line: a row of 20 becomes 21
        // * 0.75 = 15.75.
        if (h > 0 && m_pGrid->rowInfo(r).visible)
            m_sheet->setRowHeight(rowOffset + r - 1, (h + 1) * 0.75);
    }
}

void CKRTXLSGrid::writeValues(int rowOffset)
{
    const int rows = qMin(m_pGrid->rowCount(), 65535);
    for (int c = 1; c < m_pGrid->colCount(); ++c) {
        const int k = sheetCol(c);
        if (k < 0)
            continue;
        for (int r = 0; r < rows; ++r) {
            // Grid row 1 is the first row of content. Row 0 falls above the sheet for the first
            // grid, and for a later one on the line that separates it from the grid before.
            const int row = rowOffset + r - 1;
            if (row < 0)
                continue;
            CKRTPrevCell *cell = m_pGrid->cellAt(c, r);
            // Such a cell is shown as a picture, which writePictures places.
            if (cell->cellFormat()->handleSymbol())
                continue;
            KXlsxFormat *format = formatOf(cell, c, r);
            const QString text = cell->value();
            switch (cell->dataType()) {
            case rdtInteger:
            case rdtFloat: {
                QString plain = text;
                // Thousands separators would stop the conversion: "1,234" is written as the number
                // 1234.
                plain.remove(QLatin1Char(','));
                if (isNumberText(plain)) {
                    bool ok = false;
                    double v = cell->dataType() == rdtInteger ? double(plain.toLongLong(&ok)) : plain.toDouble(&ok);
                    // An integer cell may hold a text like "2.5" or more digits than 64 bits take;
                    // it is then read as a floating-point number.
                    if (!ok && cell->dataType() == rdtInteger)
                        v = plain.toDouble(&ok);
                    m_sheet->writeNumber(row, k, ok ? v : 0, format);
                } else {
                    m_sheet->writeString(row, k, plain, format);
                }
                break;
            }
            case rdtString:
            case rdtBoolean:
            case rdtDateTime: m_sheet->writeString(row, k, text, format); break;
            // Only the look is set; the text of a drawing is not written, as its picture covers
            // the cell.
            case rdtVectorGraphic: m_sheet->setCellFormat(row, k, format); break;
            default:
                if (m_pGrid->rowHeights(r) > 0 && m_pGrid->rowInfo(r).visible)
                    m_sheet->writeString(row, k, text, format);
            }
        }
    }
}

// Returns the book's format for a cell, making one only for a look not met before. Lines are held
// as left, right, top, bottom.
KXlsxFormat *CKRTXLSGrid::formatOf(CKRTPrevCell *cell, int col, int row)
{
    IKRTCellFormat *f = cell->cellFormat();
    int lines[4] = {f->leftLineWidth(), f->rightLineWidth(), f->topLineWidth(), f->bottomLineWidth()};
    if (m_pGrid->rowHeights(row) > 0 && m_pGrid->colWidths(col) > 0) {
        // Cells on the edge of the grid take the wider of their own line and the grid's edge line.
        // Column 0 is not a content column, so 0 can mean that no first column is found yet.
        int lastCol = 0, lastRow = m_pGrid->rowCount() - 1, firstCol = 0;
        for (int c = 1; c < m_pGrid->colCount(); ++c)
            if (sheetCol(c) >= 0) {
                lastCol = c;
                if (!firstCol)
                    firstCol = c;
            }
        int firstRow = 1;
        while (firstRow < lastRow && m_pGrid->rowHeights(firstRow) <= 0)
            ++firstRow;
        if (col == firstCol)
            lines[0] = qMax(lines[0], int(m_pGrid->leftLines(row)));
        if (col == lastCol)
            lines[1] = qMax(lines[1], int(m_pGrid->rightLines(row)));
        if (row == firstRow)
            lines[2] = qMax(lines[2], int(m_pGrid->topLines(col)));
        if (row == lastRow)
            lines[3] = qMax(lines[3], int(m_pGrid->bottomLines(col)));
    } else {
        // A cell in a row or column of no size gets no border, which would otherwise show as a
        // stray line.
        lines[0] = lines[1] = lines[2] = lines[3] = 0;
    }
    // The sixteen properties a workbook format is made of.
    const FormatKey key{f->fontName(),
                        {f->fontSize(), int(f->fontColor()), int(f->fontStyles() & 0x116), int(f->horzAlignment()), int(f->vertAlignment()),
                         int(f->backColor()), f->diagonalWidth(), f->antiDiagonalWidth(), lines[3], lines[1], lines[0], lines[2]}};
    // The key must hold whatever is set on the format below; with a property left out, cells that
    // differ in it would share the first one's format.
    const auto found = m_formats.find(key);
    if (found != m_formats.end())
        return found->second;
    KXlsxFormat *format = m_book->addFormat();
    KXlsxFont *font = m_book->addFont();
    font->setName(f->fontName());
    font->setSize(f->fontSize());
    // Stored colours keep red in the low byte.
    font->setColor(int(krtexport::qtRgb(f->fontColor())));
    font->setBold(f->fontIsBold());
    font->setItalic(f->fontIsItalic());
    font->setStrikeOut(f->fontIsStrikeOut());
    font->setUnderline(f->fontIsUnderLine());
    format->setFont(font);
    // Indexed by the alignment's own value. A value outside 0 to 3 does not reach the table and
    // becomes justified, likewise for the vertical one.
    static const KXlsxFormat::HAlign hmap[] = {KXlsxFormat::AlignGeneral, KXlsxFormat::AlignLeft, KXlsxFormat::AlignRight,
                                               KXlsxFormat::AlignCenter};
    static const KXlsxFormat::VAlign vmap[] = {KXlsxFormat::VAlignCenter, KXlsxFormat::VAlignTop, KXlsxFormat::VAlignBottom,
                                               KXlsxFormat::VAlignCenter};
    const int h = int(f->horzAlignment()), v = int(f->vertAlignment());
    format->setAlignH(h >= 0 && h < 4 ? hmap[h] : KXlsxFormat::AlignJustify);
    format->setAlignV(v >= 0 && v < 4 ? vmap[v] : KXlsxFormat::VAlignJustify);
    format->setWrap(true);
    // White is no fill.
    const quint32 back = krtexport::qtRgb(f->backColor());
    // The red and blue bytes are swapped before the test: a stored 0xFFFFFF00 has red 00 and fills
    // the cell with 00FFFF.
    if (back != 0xFFFFFF)
        format->setSolidFillRgb(back);
    // Widths 1, 2 and 3 become thin, medium and thick; any other gives no border.
    auto border = [](int w) {
        return w == 1 ? KXlsxFormat::BorderThin : w == 2 ? KXlsxFormat::BorderMedium : w == 3 ? KXlsxFormat::BorderThick : KXlsxFormat::BorderNone;
    };
    format->setBorder(KXlsxFormat::Left, border(lines[0]));
    format->setBorder(KXlsxFormat::Right, border(lines[1]));
    format->setBorder(KXlsxFormat::Top, border(lines[2]));
    format->setBorder(KXlsxFormat::Bottom, border(lines[3]));
    m_formats.emplace(key, format);
    return format;
}

// Lists the merged areas in sheet columns and in rows relative to the grid; write adds the row
// offset.
void CKRTXLSGrid::collectMerges()
{
    m_merges.clear();
    const int rows = qMin(m_pGrid->rowCount(), 65535);
    for (int i = 1; i < rows; ++i) {
        for (int j = 0; j < m_pGrid->colCount(); ++j) {
            CKRTPrevCell *cell = m_pGrid->cellAt(j, i);
            if (cell->mergeID() == 0)
                continue;
            int l, t, r, b;
            m_pGrid->mergeRect(j, i, l, t, r, b);
            // Only the top left cell of an area records it, or one merge would be listed once for
            // each cell it covers.
            if (l != j || t != i)
                continue;
            int first = -1, last = -1;
            // Hidden columns have no sheet column, so the area is narrowed to its first and last
            // shown ones. Grid columns 3 and 4 in row 1 of the widths above become sheet columns 1
            // and 2 in row 0.
            for (int c = l; c <= r; ++c)
                if (sheetCol(c) >= 0) {
                    if (first < 0)
                        first = sheetCol(c);
                    last = sheetCol(c);
                }
            if (first >= 0 && (r > l || m_pGrid->colWidths(j) > 0))
                m_merges.push_back(MergeRecord{cell->mergeID(), first, last, i - 1, b - 1});
            // Jumps to the area's last column; the loop's own step then goes past it.
            j = r;
        }
    }
}

// The place of a cell or its merged area on the painted page, in pixels. Shown rows and columns
// take their size plus one pixel for the line.
QRect CKRTXLSGrid::cellRect(int col, int row) const
{
    int l, t, r, b;
    m_pGrid->mergeRect(col, row, l, t, r, b);
    int x = m_pGrid->left(), y = m_pGrid->top();
    for (int c = 1; c < l; ++c)
        if (m_pGrid->colWidths(c) > 0)
            x += m_pGrid->colWidths(c) + 1;
    for (int j = 1; j < t; ++j)
        if (m_pGrid->rowHeights(j) > 0)
            y += m_pGrid->rowHeights(j) + 1;
    // Starting at -1 takes off the line after the last column or row: one column of 80 gives -1 +
    // 81 = 80.
    int w = -1, h = -1;
    for (int c = l; c <= r; ++c)
        if (m_pGrid->colWidths(c) > 0)
            w += m_pGrid->colWidths(c) + 1;
    for (int j = t; j <= b; ++j)
        if (m_pGrid->rowHeights(j) > 0)
            h += m_pGrid->rowHeights(j) + 1;
    return QRect(x, y, w, h);
}

// Cuts the pictures out of the painted page, so the grid must lie on that image at its own left
// and top.
void CKRTXLSGrid::writePictures(int rowOffset)
{
    const int rows = qMin(m_pGrid->rowCount(), 65535);
    KXlsxFormat *framed = nullptr;
    for (int c = 1; c < m_pGrid->colCount(); ++c) {
        const int k = sheetCol(c);
        if (k < 0)
            continue;
        for (int j = 1; j < rows; ++j) {
            CKRTPrevCell *cell = m_pGrid->cellAt(c, j);
            // Only the top left cell of a merge gets a picture, which already spans the whole
            // area.
            if (cell->mergeID() != 0 && (m_pGrid->mergeLeft(c, j) != c || m_pGrid->mergeTop(c, j) != j))
                continue;
            if (!cell->cellFormat()->handleSymbol() && cell->dataType() != rdtVectorGraphic)
                continue;
            // Nothing outside the paper can be copied, so a cell that lies off it gets no picture.
            const QRect rect = cellRect(c, j).intersected(m_paper->rect());
            if (rect.isEmpty())
                continue;
            // Encoded in memory: no file in a shared folder.
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            m_paper->copy(rect).save(&buffer, "PNG");
            int row = rowOffset + j - 1, col = k, r2, c2;
            // Moves the anchor to the merge's first cell on the sheet, which may differ from the
            // grid's when merged columns are hidden.
            m_sheet->getMerge(row, col, &row, &r2, &col, &c2);
            m_sheet->setPicture(row, col, bytes, rect.width(), rect.height(), 1, 1);
            // Made with the first picture and reused, so a grid without pictures adds no format.
            if (!framed) {
                framed = m_book->addFormat();
                framed->setThinBorder();
            }
            m_sheet->setCellFormat(row, col, framed);
        }
    }
}
