// The calculation of an extended grid after extension: values with equal-content merging, row
// levels and expansion, options with breaks and hidden lines, late cells, visible levels,
// formats and the final sizes of rows and columns.
#include "ikrttemplate.h"
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdatareader.h"
#include "krtdesignmatrix.h"
#include "krtexprparser.h"
#include "krtextendmatrix.h"
#include "krtparsercontext.h"
#include "krtsysmacros.h"
#include "krttranslator.h"
#include "krtvars.h"
#include <QVector>

namespace {

constexpr int kChartType = 119;
const QString kExpandedExpr = QStringLiteral("True");

void caReport(IKRTProgressEvent *sink, const QString &pattern, int number)
{
    if (sink)
        sink->progress(pattern.arg(number), number, 0, false);
}

// Zero stands for no merging and also covers a cell without a design cell or option object.
// Callers test for 1, which joins a cell to the one on its left, and 2, which joins it to the one
// above.
int caMergeDirection(CKRTExtendCell *s)
{
    CKRTDesignCell *d = s->designCellObj();
    return d && d->optionObj() ? int(d->optionObj()->contentMergeDirection()) : 0;
}

// The display text is refreshed for any cell that has a design cell, even when no value is
// calculated, because content merging compares display texts. Assigned cells and charts keep the
// value they already hold.
void caCellValue(CKRTExtendCell *s)
{
    CKRTDesignCell *d = s->designCellObj();
    if (!d)
        return;
    if (!s->isAssign() && d->dataType() != kChartType) {
        // An empty expression yields null. A late cell, or one whose parser reports a phase other
        // than 2, is not evaluated here; recalculateLateCells comes back to the late ones.
        if (d->valueExpr().isEmpty())
            s->setIsNull(true);
        else if (!d->lateCalculation && d->valueParserObj()->calcPhase() == KRTExprCalcPhase(2))
            s->calcValue(true);
    }
    s->calcDisplayText();
}

// While paging, calculateValues skips the cells this test accepts and krtCalculateRowValues
// handles the same ones. Both must share the test, or a cell would be calculated twice or not at
// all. Cells that merge by content are never deferred, since their spans are settled in the full
// pass.
bool caDeferred(CKRTExtendCell *s)
{
    CKRTCellFormat *f = s->formatObj();
    const int dir = caMergeDirection(s);
    return f && f->cellStyle() != KRTCellStyle(2) && dir != 1 && dir != 2;
}

void caCellFormat(CKRTExtendCell *s, bool numericWrap)
{
    CKRTDesignCell *d = s->designCellObj();
    if (!d)
        return;
    CKRTExprParser *value = d->valueParserObj();
    // The format expressions are evaluated in the value parser's context, so that parser must
    // point at this cell first. Otherwise they would run for whichever cell was set before.
    value->setCurrentCell(s);
    d->exprFormatObj()->tryEvaluate(value->parserContextObj(), s->formatObj(), false);
    // Applied after the format expressions, so for integer and float cells it replaces a style
    // that an expression has just set.
    if (numericWrap && (d->dataType() == rdtInteger || d->dataType() == rdtFloat) && s->formatObj())
        s->formatObj()->setCellStyle(KRTCellStyle(1));
}

bool caNumericAutoWrap(IKRTMetaData *meta)
{
    if (!meta)
        return false;
    KComPtr<IKRTOptions> options(meta->options(), true);
    IKRTOption *o = options ? options->items(otNumericAutoWrap) : nullptr;
    return o && o->asBoolean();
}

// Null covers a missing parser or an empty expression, and the callers then keep the default they
// prepared. The given cell becomes the parser's current cell before evaluation.
CKRTDataReader *caEvaluateRowExpr(CKRTExprParser *parser, CKRTExtendCell *cell)
{
    if (!parser || parser->designExpr().isEmpty())
        return nullptr;
    parser->setCurrentCell(cell);
    return parser->evaluateText(QString());
}

// A level written as the automatic level alone, as every row of a table region has it: the
// level the extension gave the cell's row, read without evaluating the expression.
bool caIsAutoLevel(CKRTExprParser *parser, CKRTExtendMatrix *x)
{
    auto *sys = dynamic_cast<CKRTSysParamVar *>(parser->rootVar());
    // The shortcut also requires the parser's row objects to be this very matrix. With another one
    // bound, the caller evaluates the expression instead of reading x.
    return sys && krtIsAutoRowLevelMacro(sys->macro())
           && parser->parserContextObj()->rowObjects() == static_cast<IKRTExtendRowObjects *>(x);
}

// Searches from the right and leaves out title column 0. Null means that columns 1 and up hold no
// cell in this row, and the caller then evaluates neither level nor expansion.
CKRTExtendCell *caLastCellOfRow(CKRTExtendMatrix *x, int r)
{
    for (int c = x->colCount() - 1; c >= 1; --c)
        if (CKRTExtendCell *cell = x->extCell(c, r))
            return cell;
    return nullptr;
}

} // namespace

// The per-row counterpart of calculateValues for paged extension: it fills in the cells that pass
// left out.
void krtCalculateRowValues(int row, CKRTExtendMatrix *x)
{
    for (int c = 1; c < x->colCount(); ++c)
        if (CKRTExtendCell *s = x->extCell(c, row))
            if (caDeferred(s))
                caCellValue(s);
}

// Does for one row what calculateFormats does for the whole grid outside paging. Progress goes out
// only for multiples of 100, so row 200 is reported and row 250 is not.
void krtCalculateRowFormats(IKRTProgressEvent *sink, CKRTExtendMatrix *x, IKRTMetaData *meta, int row)
{
    const bool wrap = caNumericAutoWrap(meta);
    for (int c = 1; c < x->colCount(); ++c)
        if (CKRTExtendCell *s = x->extCell(c, row))
            caCellFormat(s, wrap);
    if (sink && row % 100 == 0)
        caReport(sink, QString::fromUtf8("计算行[%1]单元格格式属性..."), row);
}

// Evaluates style, font name and font size once per design cell and stores the results in the
// design format. It runs before the extended matrix is built, and title row 0 and title column 0
// are included.
void CKRTTranslator::prepareFormats(CKRTDesignMatrix *design)
{
    for (int r = 0; r < design->rowCount(); ++r)
        for (int c = 0; c < design->colCount(); ++c) {
            CKRTDesignCell *d = design->designCellObj(c, r);
            if (!d)
                continue;
            CKRTExprParser *value = d->valueParserObj();
            // No extended cell exists at this point, so the parser must not keep one as its
            // current cell.
            value->setCurrentCell(nullptr);
            for (KRTFormatType type : {ftCellStyle, ftFontName, ftFontSize}) {
                CKRTExprParser *p = d->exprFormatObj()->parserObj(type);
                // The context is assigned before the test for an empty expression, so parsers
                // without an expression receive it as well.
                p->parserContextObj()->assign(value->parserContextObj());
                if (p->designExpr().isEmpty())
                    continue;
                IKRTDataReader *r = p->tryEvaluate(false);
                CKRTCellFormat *f = d->formatObj();
                if (!r || !f)
                    continue;
                if (type == ftCellStyle)
                    f->setCellStyle(KRTCellStyle(r->asInteger()));
                else if (type == ftFontName)
                    f->setFontName(r->asString());
                else
                    f->setFontSize(r->asInteger());
            }
        }
}

// Rows run from top to bottom and cells from left to right, so the neighbour on the left or above
// has been visited before a cell tries to join it.
void CKRTTranslator::calculateValues(CKRTExtendMatrix *x)
{
    const bool paging = krtrun::pagingExtend();
    for (int r = 1; r < x->rowCount(); ++r) {
        if (r % 100 == 0)
            caReport(progressSink, QString::fromUtf8("计算行[%1]单元格格值..."), r);
        for (int c = 1; c < x->colCount(); ++c) {
            CKRTExtendCell *s = x->extCell(c, r);
            if (!s)
                continue;
            const int dir = caMergeDirection(s);
            if (paging && caDeferred(s))
                continue;
            caCellValue(s);
            if (dir != 1 && dir != 2)
                continue;
            // The bounds c > 1 and r > 1 keep title column 0 and title row 0 from becoming owners.
            CKRTExtendCell *owner = dir == 1 ? (c > 1 ? x->mergedCells(c - 1, r) : nullptr) : (r > 1 ? x->mergedCells(c, r - 1) : nullptr);
            // Display texts are compared, not raw values, so two different numbers that are shown
            // alike can merge.
            if (!owner || owner == s || owner->displayValue() != s->displayValue())
                continue;
            // The owner reaches this cell only when it ends right before it.
            if (dir == 1 && owner->col() + owner->colSpan() == c && owner->row() == r && owner->rowSpan() == s->rowSpan()) {
                // The spans across the direction must match, so the merged area stays a rectangle.
                // If the owner starts in column 1 and spans 2, a cell in column 3 fits because 1 +
                // 2 = 3, and with span 1 it widens the owner to 3.
                owner->setColSpan(owner->colSpan() + s->colSpan());
                s->setIsMerged(true);
            } else if (dir == 2 && owner->row() + owner->rowSpan() == r && owner->col() == c && owner->colSpan() == s->colSpan()) {
                owner->setRowSpan(owner->rowSpan() + s->rowSpan());
                s->setIsMerged(true);
            }
        }
    }
}

// Needs the values, because level and expansion expressions are evaluated against the row's last
// cell. Title row 0, title column 0, page total rows and page total columns are hidden here.
void CKRTTranslator::calculateRowInfo(CKRTExtendMatrix *x)
{
    if (x->rowCount() > 0)
        x->setRowVisibles(0, false);
    for (int r = 1; r < x->rowCount(); ++r) {
        if (r % 100 == 0)
            caReport(progressSink, QString::fromUtf8("计算报表行[%1]信息..."), r);
        CKRTDesignRow *design = x->extRow(r)->designRow;
        if (x->rowTypeAt(r) == rtPageTotal)
            x->setRowVisibles(r, false);
        CKRTExtendCell *last = caLastCellOfRow(x, r);
        // A row with no cell in column 1 takes the level of the row above, which is already set
        // because rows are handled in ascending order.
        if (x->colCount() < 2 || x->extCell(1, r)) {
            // The automatic level is the fallback: it stays when there is no design row, no cell
            // or no expression result.
            int level = x->autoRowLevel(r);
            if (design && last && caIsAutoLevel(design->levelParser(), x))
                level = x->autoRowLevel(last->row());
            else if (design && last)
                if (CKRTDataReader *reader = caEvaluateRowExpr(design->levelParser(), last))
                    level = reader->asInteger();
            x->setRowLevels(r, level);
        } else {
            x->setRowLevels(r, x->rowLevels(r - 1));
        }
        // Starts out equal to the real level. calculateVisibleLevels lowers it later, once the
        // options have settled which rows are hidden.
        x->setRowVisibleLevels(r, x->rowLevels(r));
        bool expanded = true;
        // Rows are written expanded unless said otherwise: the plain constant needs no evaluation.
        if (design && last && design->expandParser()->designExpr() != kExpandedExpr)
            if (CKRTDataReader *reader = caEvaluateRowExpr(design->expandParser(), last))
                expanded = reader->asBoolean();
        x->setRowExpanded(r, expanded);
    }
    if (x->colCount() > 0)
        x->setColVisibles(0, false);
    for (int c = 1; c < x->colCount(); ++c) {
        caReport(progressSink, QString::fromUtf8("计算报表列[%1]信息..."), c);
        if (CKRTDesignCol *design = x->extCol(c)->designCol; design && design->pageTotals)
            x->setColVisibles(c, false);
    }
}

// Evaluates each cell's options and carries breaks and hidden lines over to the grid. Cancelling
// leaves the work half done, and extend then discards the matrix.
void CKRTTranslator::calculateOptions(CKRTExtendMatrix *x)
{
    for (int r = 1; r < x->rowCount(); ++r) {
        // One lookup of the row's type for all its cells.
        const bool footer = x->rowTypeAt(r) == rtTableFooter;
        for (int c = 1; c < x->colCount(); ++c) {
            if (krtrun::translatorCanceled())
                return;
            CKRTExtendCell *s = x->extCell(c, r);
            CKRTDesignCell *d = s ? s->designCellObj() : nullptr;
            CKRTCellOption *o = s ? s->optionObj() : nullptr;
            if (!d || !o)
                continue;
            if (footer)
                o->setCanSort(false);
            CKRTExprParser *value = d->valueParserObj();
            value->setCurrentCell(s);
            d->exprOptionObj()->tryEvaluate(value->parserContextObj(), o, false);
            // A break belongs after the last line the cell covers: row 4 with a row span of 3
            // gives 4 + 3 - 1 = 6. The minimum keeps a span from reaching past the grid.
            const int lastRow = std::min(r + s->rowSpan() - 1, x->rowCount() - 1);
            const int lastCol = std::min(c + s->colSpan() - 1, x->colCount() - 1);
            if (o->breakAfterRow())
                x->setRowPageBreaks(lastRow, true);
            if (o->breakAfterCol())
                x->setColPageBreaks(lastCol, true);
            // One cell is enough to hide all the rows it covers. Nothing in this pass makes a row
            // visible again, so the order of the cells does not matter.
            if (!o->rowVisible())
                for (int k = r; k <= lastRow; ++k)
                    x->setRowVisibles(k, false);
            if (!o->colVisible())
                for (int k = c; k <= lastCol; ++k)
                    x->setColVisibles(k, false);
        }
        if (r % 10 == 0)
            caReport(progressSink, QString::fromUtf8("计算报表行[%1]单元格选项..."), r);
    }
}

void CKRTTranslator::recalculateLateCells(CKRTExtendMatrix *x)
{
    if (progressSink)
        progressSink->progress(QString::fromUtf8("处理最后计算的单元格信息..."), 0, 0, false);
    // The late cells are collected first, so the list is complete before any recalculation starts.
    // They are then processed row by row.
    std::vector<CKRTExtendCell *> late;
    for (int r = 1; r < x->rowCount(); ++r)
        for (int c = 1; c < x->colCount(); ++c)
            if (CKRTExtendCell *s = x->extCell(c, r))
                if (s->designCellObj() && s->designCellObj()->lateCalculation)
                    late.push_back(s);
    for (CKRTExtendCell *s : late)
        x->recalcDependents(s, false, true);
}

// Each hidden row lowers the visible level of the rows nested below it by one. With levels 1, 2,
// 3, 2 and only the first row hidden, the other three end at 1, 2, 1.
void CKRTTranslator::calculateVisibleLevels(CKRTExtendMatrix *x)
{
    int visible = 0;
    for (int r = 1; r < x->rowCount(); ++r) {
        if (x->rowVisibles(r)) {
            ++visible;
        } else {
            // The scan compares the real levels, which this pass leaves alone, and stops at the
            // first row that is not deeper. Using the visible levels would let earlier reductions
            // cut the scan short.
            const int level = x->rowLevels(r);
            for (int k = r + 1; k < x->rowCount() && x->rowLevels(k) > level; ++k)
                x->setRowVisibleLevels(k, x->rowVisibleLevels(k) - 1);
        }
        // A hidden row receives the number of the last visible row above it, or 0 if there is
        // none.
        x->setVisibleRowNumber(r, visible);
    }
}

// Paged extension leaves formats to krtCalculateRowFormats. Here they come after the late cells,
// so format expressions see the recalculated values.
void CKRTTranslator::calculateFormats(CKRTExtendMatrix *x)
{
    if (krtrun::pagingExtend())
        return;
    const bool wrap = caNumericAutoWrap(m_metaData);
    for (int r = 1; r < x->rowCount(); ++r) {
        for (int c = 1; c < x->colCount(); ++c) {
            if (krtrun::translatorCanceled())
                return;
            if (CKRTExtendCell *s = x->extCell(c, r))
                caCellFormat(s, wrap);
        }
        if (r % 100 == 0)
            caReport(progressSink, QString::fromUtf8("计算行[%1]单元格格式属性..."), r);
    }
}

// Design widths are put in place first, then row heights are calculated, and the visible columns
// are adjusted last. It relies on the visibility, formats and merge map prepared earlier.
void CKRTTranslator::finishLayout(CKRTExtendMatrix *x)
{
    if (x->colCount() > 0)
        x->setColVisibles(0, false);
    for (int c = 1; c < x->colCount(); ++c)
        if (x->extCol(c)->designCol)
            x->setColWidths(c, x->designColWidth(c));
    // While paging, calculateFormats has done nothing, so row heights are not calculated here.
    // Hidden rows and rows without a design row are left out as well.
    if (!krtrun::pagingExtend())
        for (int r = 1; r < x->rowCount(); ++r)
            if (x->rowVisibles(r) && x->extRow(r)->designRow)
                x->calcAndAdjustRowHeight(r);
    for (int c = 1; c < x->colCount(); ++c)
        if (x->colVisibles(c))
            x->calcAndAdjustColWidth(c);
}

// Runs as the last step of extend and calculates again the late cells whose expression mentions
// the list number.
void CKRTTranslator::clearListNumberFlags(CKRTExtendMatrix *x)
{
    // The macro under either of its names: the expression editor and a saved template write the
    // identifier, and a cell left out here keeps the number it had before the rows were counted.
    const QString listNumber = QString::fromUtf8("列表序号");
    const QString identifier = QStringLiteral("TableNumber");
    for (int r = 1; r < x->rowCount(); ++r)
        for (int c = 1; c < x->colCount(); ++c)
            if (CKRTExtendCell *s = x->extCell(c, r))
                if (CKRTDesignCell *d = s->designCellObj(); d && d->lateCalculation) {
                    const QString expr = d->valueExpr();
                    // This is a plain text search, so the name counts anywhere in the expression.
                    // The identifier matches in any letter case.
                    if (expr.contains(listNumber) || expr.contains(identifier, Qt::CaseInsensitive))
                        s->calcValue(false);
                }
}
