/*
 * Implements the variables an expression is built from: cells, cell ranges and lists, table fields
 * and field lists, parameters, system macros and addresses. Constructors resolve names against the
 * owning parser's context, kxpDataType tells the engine the type, varExpr writes the text back
 * from the live objects, and getValue fills the engine's data object. Filters, indexes, defaults
 * and links are compiled as sub-parsers one nest level below the owner. Before design cells go
 * away, forgetDesignCells has to pass through the variables and their sub-parsers, so that
 * pointers are dropped while the text can still be built.
 */
#include "krtvars.h"
#include "krtdatasource.h"
#include "krtcondparsers.h"
#include "krtmoveexpr.h"
#include "krtenums.h"
#include "krtregistration.h"
#include "ikrttemplate.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krtdatawithrecordgroup.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include "krtparameters.h"
#include "krtrecorddata.h"
#include "krtsysmacros.h"
#include "krttable.h"
#include "krttransfer.h"
#include "krtviewmatrix.h"
#include "krtdesignmatrix.h"

namespace {

// Message templates. varFill puts the offending name or text in place of the first %s; a message
// without %s stays as it is.
const char *const kVarNoTable = "数据源[%s]不存在";
const char *const kVarNoField = "不存在字段%s";
const char *const kVarCoordinate = "字段的坐标表达式必须为00";
const char *const kVarParamUndefined = "参数[%s]没有定义";
const char *const kVarParamTooLong = "参数%s越界";
const char *const kVarParamTypeMismatch = "参数%s定义的数据类型和表达式的数据类型不一致";
const char *const kVarSysUnknown = "不支持的表达式：%s";
const char *const kVarSysValue = "值表达式不支持系统宏@value";
const char *const kVarCellParamOutside = "单元格参数变量只能出现在单元格列表条件表达式中";
const char *const kVarCellParamEmpty = "?表达式后必须有表达式";
const char *const kVarFilterBoolean = "过滤表达式%s必须为Boolean类型";
const char *const kVarAddressNoMaster = "地址后面表达式必须是当前单元格的主格";
const char *const kVarIndexInteger = "数组下标表达式%s必须为整数类型";
const char *const kVarBadCell = "非法单元格表达式";
const char *const kVarBadLinkName = "关联字段%s不是单个名称，不能生成关联条件";

// A name that reads back as one name token of an expression.
bool varIsPlainName(const QString &name)
{
    // Letters of any script are accepted, as the test is QChar's. So Order_1 passes, while 1st,
    // a.b and an empty name fail.
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

QString varFill(const char *text, const QString &arg)
{
    QString message = QString::fromUtf8(text);
    // Replaced by position, so percent signs inside the argument stay as written and are not taken
    // for further places to fill.
    const int at = message.indexOf(QLatin1String("%s"));
    if (at >= 0)
        message.replace(at, 2, arg);
    return message;
}

} // namespace

CKRTVar::~CKRTVar() = default;

HRESULT CKRTVar::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTVar) {
        *out = static_cast<IKRTVar *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

// Derived from the engine type, so a variable class has to work out its type in kxpDataType alone.
KRTDataType CKRTVar::dataType() { return krt::kxpDataTypeToKRTDataType(kxpDataType()); }

KRTNodeTag *CKRTVar::tag()
{
    // Made on first request and then kept, so repeated calls return the same tag, which points
    // back to this variable.
    if (!m_tag)
        m_tag.reset(new KRTNodeTag(1, this));
    return m_tag.get();
}

void CKRTVar::cellError(const char *text, const QString &arg) const
{
    // The filled text is appended after arg has run, so a %1 inside a name or an expression is
    // left alone.
    krtError(QStringLiteral("Cell %1:").arg(m_owner->designCellName()) + varFill(text, arg));
}

void CKRTVar::extendCellError(const char *text) const
{
    IKRTExtendCell *cell = m_owner->currentCellObj();
    krtError(QStringLiteral("Extend Cell %1, Design Cell %2:").arg(cell ? cell->notation() : QString(), m_owner->designCellName())
             + QString::fromUtf8(text));
}

// A sub-parser over the owner's context objects, compiled from the text.
static CKRTExprParser *varSubParser(CKRTExprParser *owner, const QString &text, CKRTExprParser *parser = nullptr)
{
    // A caller may bring its own parser, such as a condition parser; otherwise a plain one is
    // made. Either way this function takes the first reference.
    if (!parser)
        parser = new CKRTExprParser;
    parser->AddRef();
    // Context, metadata and depth are set before compile, because the variables of the text look
    // up their tables, cells and parameters through the parser that owns them.
    parser->parserContextObj()->assign(owner->parserContextObj());
    parser->setMetaData(owner->metaDataObj());
    // Counts nesting: a filter inside the filter of a depth 0 expression is compiled at depth 2.
    parser->setNestDepth(owner->nestDepth() + 1);
    parser->setDesignExpr(text);
    try {
        parser->compile();
    } catch (...) {
        // On failure the reference taken above is given back, which also covers a parser the
        // caller brought along.
        parser->Release();
        throw;
    }
    return parser;
}

// The flag takes over the reference varSubParser already holds. Without it the parser would be
// counted once too often and stay alive.
static KComPtr<CKRTExprParser> varAdopt(CKRTExprParser *parser) { return KComPtr<CKRTExprParser>(parser, true); }

// Cell variables.
CKRTCellVar::CKRTCellVar(CKRTExprParser *owner, const QString &name, const QString &offsets)
    : CKRTVar(owner), m_name(name)
{
    if (!parseCellNotation(name, m_row, m_col))
        krtError(QString::fromUtf8(kVarBadCell));
    // The matrix takes the column first. A parser without a design matrix leaves the cell null;
    // the variable then has type 0 and an empty text.
    if (IKRTDesignMatrix *grid = owner->designMatrixObj())
        m_designCell = grid->cells(m_col, m_row);
    setOffsets(offsets);
}

// Asks the design cell for its notation of the moment; the name as parsed serves when there is no
// cell.
QString CKRTCellVar::designCellName() const { return m_designCell ? m_designCell->notation() : m_name; }

void CKRTCellVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells)
{
    if (!m_designCell || !cells.contains(m_designCell))
        return;
    // The order matters: varExpr needs the cell pointer to build the text, and once m_kept is set
    // it would return the stored text instead.
    m_keptText = varExpr();
    m_name = m_designCell->notation();
    m_designCell = nullptr;
    m_kept = true;
}

QString CKRTCellVar::varExpr()
{
    if (m_kept)
        return m_keptText;
    if (!m_designCell)
        return QString();
    QString text = m_designCell->notation();
    // Cell B2 with offset text x is written as B2{x}; without offsets it is just B2.
    if (!m_offsetText.isEmpty())
        text += QStringLiteral("{") + m_offsetText + QStringLiteral("}");
    return text;
}

// The value of an extended instance, computed first when it is not yet.
static void varReadInstance(IKRTExtendCell *cell, IKXPData *data)
{
    if (!cell) {
        data->setIsNull(true);
        return;
    }
    // Cells are computed on demand, so an expression may read a cell whose turn has not come yet.
    // The null test has to wait until after this, since computing the value settles it.
    if (!cell->isAssign())
        cell->calcValue(true);
    if (cell->isNull())
        data->setIsNull(true);
    else
        data->setAsVariant(cell->asVariant());
}

void CKRTCellVar::getValue(IKXPData *data)
{
    CKRTCellVariant locator;
    krtLocate(this, m_offsetText, locator);
    // Without a located current cell there is no starting point for the search, and the null
    // instance makes the result null.
    varReadInstance(locator.currentCell ? krtFindInstance(locator) : nullptr, data);
}

uint8_t CKRTCellVar::kxpDataType()
{
    if (!m_designCell)
        return 0;
    // A cell computed late makes every expression reading it late too.
    KComPtr<IKRTExprParser> parser(m_designCell->valueParser(), true);
    // Asking for the type also changes the owner: its phase is raised, not lowered. Owner 1 with
    // cell 3 becomes 3; owner 3 with cell 1 stays 3.
    if (parser)
        m_owner->setCalcPhase(KRTExprCalcPhase(std::max<int>(m_owner->calcPhase(), parser->calcPhase())));
    // A cell whose type is still the default one works it out from its own expression first.
    if (m_designCell->dataType() == rdtDefault)
        if (auto *design = dynamic_cast<CKRTDesignCell *>(m_designCell))
            design->determineDataType();
    return krt::krtDataTypeToKXPDataType(krt::baseDataTypeIncludeDateTimeOf(m_designCell->dataType()));
}

CKRTCellRangeVar::CKRTCellRangeVar(CKRTExprParser *owner, const QString &first, const QString &second)
    : CKRTVar(owner), m_first(new CKRTCellVar(owner, first, QString())), m_second(new CKRTCellVar(owner, second, QString()))
{
}

QString CKRTCellRangeVar::varExpr()
{
    const QString first = m_first->varExpr(), second = m_second->varExpr();
    // When one end has no text left the range has none either, so half a range is not written.
    if (first.isEmpty() || second.isEmpty())
        return QString();
    return first + QStringLiteral(":") + second;
}

void CKRTCellRangeVar::getValue(IKXPData *data) { data->setIsNull(true); }

uint8_t CKRTCellRangeVar::kxpDataType()
{
    // The first cell alone decides the type. Scalar codes turn into list codes, 10 into 20 and 14
    // into 24; a code outside 10 to 14 passes unchanged.
    const uint8_t type = m_first->kxpDataType();
    switch (type) {
    case 10: return 20;
    case 11: return 21;
    case 12: return 22;
    case 13: return 23;
    case 14: return 24;
    default: return type;
    }
}

CKRTCellListVar::CKRTCellListVar(CKRTCellVar *baseCell, const QString &filter)
    : CKRTVar(baseCell->owner()), m_baseCell(baseCell), m_designFilter(filter)
{
    setFilter(filter);
}

CKRTCellListVar::~CKRTCellListVar() = default;

void CKRTCellListVar::setFilter(const QString &text)
{
    // An empty filter removes the parser, and getValue then keeps the collected instances without
    // testing a condition.
    if (text.isEmpty()) {
        m_activeFilter.clear();
        m_filterParser = KComPtr<CKRTExprParser>();
        return;
    }
    m_activeFilter = text;
    m_filterParser = varAdopt(varSubParser(m_owner, text, new CKRTCellCondExprParser(m_owner)));
    // getValue reads the filter's result as a Boolean for each candidate, so another type is
    // refused when the filter is set.
    if (m_filterParser->dataType() != rdtBoolean)
        cellError(kVarFilterBoolean, text);
}

void CKRTCellListVar::setIndex(const QString &text)
{
    // The same text keeps the parser already compiled.
    if (text == m_indexText)
        return;
    m_indexText = text;
    m_indexParser = varAdopt(varSubParser(m_owner, text));
    if (m_indexParser->dataType() != rdtInteger)
        cellError(kVarIndexInteger, text);
    // An index computed late makes the whole list late; an earlier one does not pull the phase
    // back.
    m_calcPhase = std::max(m_calcPhase, int32_t(m_indexParser->calcPhase()));
}

void CKRTCellListVar::setPageFilter(const QString &text)
{
    // An empty page filter returns to the filter written in the design. The page parser is dropped
    // because its text may have changed; varExpr compiles it again when needed.
    m_activeFilter = text.isEmpty() ? m_designFilter : text;
    m_pageParser = KComPtr<CKRTExprParser>();
    // The written filter reads the owner's objects as they are now, as a filter made now would.
    if (m_filterParser) {
        m_filterParser->parserContextObj()->assign(m_owner->parserContextObj());
        m_filterParser->setMetaData(m_owner->metaDataObj());
    }
}

QString CKRTCellListVar::varExpr()
{
    QString text = m_baseCell->varExpr();
    CKRTExprParser *filter = m_filterParser.operator->();
    // The text shows the page filter while it differs from the written one.
    if (m_activeFilter != m_designFilter) {
        if (!m_pageParser)
            m_pageParser = varAdopt(varSubParser(m_owner, m_activeFilter, new CKRTCellCondExprParser(m_owner)));
        filter = m_pageParser.operator->();
    }
    // The brackets are written even without a filter, since A1 alone would read as a single cell
    // while A1[] is a list. With filter and index the form is A1[filter][index].
    text += filter ? QStringLiteral("[") + filter->expression() + QStringLiteral("]") : QStringLiteral("[]");
    if (m_indexParser)
        text += QStringLiteral("[") + m_indexParser->expression() + QStringLiteral("]");
    return text;
}

void CKRTCellListVar::setPageRange(bool active, const QList<int32_t> &rows, int32_t startRow, int32_t endRow,
                                   int32_t startCol, int32_t endCol)
{
    m_range.active = active;
    m_range.rows = rows;
    m_range.startRow = startRow;
    m_range.endRow = endRow;
    m_range.startCol = startCol;
    m_range.endCol = endCol;
}

void CKRTCellListVar::getValue(IKXPData *data)
{
    CKRTCellVariant locator;
    krtLocate(m_baseCell.get(), m_baseCell->offsetText(), locator);
    QList<IKRTExtendCell *> instances;
    // The cast gives null when there is no filter, and the code below uses that as its test for an
    // unfiltered list.
    auto *cond = dynamic_cast<CKRTCellCondExprParser *>(m_filterParser.operator->());
    if (locator.currentCell && m_range.active) {
        // A page total looks at its page's rows only; the grid hands out just those.
        KRTRowWindow window;
        window.firstRow = m_range.startRow;
        window.lastRow = m_range.endRow;
        window.rows = m_range.rows;
        krtCollectInstancesIn(locator, window, instances);
    } else if (locator.currentCell) {
        krtCollectInstances(locator, instances);
    }
    if (cond || m_range.active) {
        // Each candidate is the filter's current cell; "?" parameters read the cell being computed.
        if (cond)
            cond->setOuterCell(m_owner->currentCellObj());
        QList<IKRTExtendCell *> kept;
        for (IKRTExtendCell *cell : instances) {
            if (m_range.active) {
                const int32_t r = cell->row();
                const int32_t c = cell->col();
                // Both ends of the rectangle are included, and the listed rows are let in whatever
                // their column. With rows 5 to 10, columns 1 to 3 and listed row 2, the cell at
                // row 2, column 7 is kept, while the one at row 5, column 7 is skipped.
                const bool inside = r >= m_range.startRow && r <= m_range.endRow && c >= m_range.startCol && c <= m_range.endCol;
                if (!inside && !m_range.rows.contains(r))
                    continue;
            }
            if (!cond) {
                kept.append(cell);
                continue;
            }
            cond->setCurrentCell(cell);
            CKRTDataReader *reader = cond->evaluateText(QString());
            // A missing or null result counts as no match, and the Boolean is read just after both
            // have been ruled out.
            if (reader->dataObj() && !reader->isNull() && reader->asBoolean())
                kept.append(cell);
        }
        // The condition parser outlives this call and should not go on pointing at the last
        // candidate.
        if (cond)
            cond->setCurrentCell(nullptr);
        // The collected order is kept, so an index counts the instances that passed the filter,
        // not those that were found.
        instances = kept;
    }
    if (m_indexParser) {
        // The index belongs to the cell being computed, not to one of the candidates.
        m_indexParser->setCurrentCell(m_owner->currentCellObj());
        const int i = m_indexParser->evaluateText(QString())->asInteger();
        if (i == 0)
            extendCellError("数组下标从1开始");
        if (std::abs(i) > instances.size())
            extendCellError("数组取值越界");
        // Positions start at 1 and negative ones count from the end. With three instances, 1 reads
        // element 0, -1 reads element 2 and -3 reads element 0; 4 and -4 have been refused above.
        varReadInstance(instances.at(i > 0 ? i - 1 : instances.size() + i), data);
        return;
    }
    IKXPListData *list = nullptr;
    if (data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) != S_OK || !list) {
        data->setIsNull(true);
        return;
    }
    list->clear();
    for (IKRTExtendCell *cell : instances) {
        if (!cell->isAssign())
            cell->calcValue(true);
        // A null instance is added as an empty variant instead of being left out, so the list has
        // one item for each instance.
        list->add(cell->isNull() ? QVariant() : cell->asVariant());
    }
    list->Release();
    // Set by hand so that the result counts as assigned even when no instance was found and the
    // list is empty.
    data->setIsAssigned(true);
}

uint8_t CKRTCellListVar::kxpDataType()
{
    const KRTDataType base = krt::kxpDataTypeToKRTDataType(m_baseCell->kxpDataType());
    // An index picks one instance, so the type is that of the base cell. Without an index the
    // matching list type is returned.
    if (m_indexParser)
        return krt::krtDataTypeToKXPDataType(base);
    switch (base) {
    case rdtInteger: return krt::krtDataTypeToKXPDataType(rdtIntegerList);
    case rdtFloat: return krt::krtDataTypeToKXPDataType(rdtFloatList);
    case rdtString: return krt::krtDataTypeToKXPDataType(rdtStringList);
    case rdtBoolean: return krt::krtDataTypeToKXPDataType(rdtBooleanList);
    case rdtDateTime: return krt::krtDataTypeToKXPDataType(rdtDateTimeList);
    case rdtGUID: return krt::krtDataTypeToKXPDataType(rdtGUIDList);
    case rdtInt64: return krt::krtDataTypeToKXPDataType(rdtInt64List);
    case rdtUInt64: return krt::krtDataTypeToKXPDataType(rdtUInt64List);
    case rdtNull: return krt::krtDataTypeToKXPDataType(rdtNullList);
    default: return krt::krtDataTypeToKXPDataType(base);
    }
}

// Field variables.
CKRTFieldVar::CKRTFieldVar(CKRTExprParser *owner, const QString &tableName, const QString &fieldName,
                           const QString &coordinate)
    : CKRTVar(owner), m_coordinate(coordinate)
{
    // Tells the parser that its text reads fields and so depends on the tables' current records.
    owner->setNeedsRecordContext(true);
    CKRTDataStore *store = owner->dataStoreObj();
    m_table = store ? store->tableByName(tableName) : nullptr;
    // Both lookups raise an error when they fail, so the other methods use m_table and
    // m_fieldSchema without testing them.
    if (!m_table)
        cellError(kVarNoTable, tableName);
    CKRTDataSource *source = m_table->dataSourceObj();
    m_fieldSchema = source ? source->fieldSchemasByNameObj(fieldName) : nullptr;
    if (!m_fieldSchema)
        cellError(kVarNoField, tableName + QStringLiteral(".") + fieldName);
}

QString CKRTFieldVar::fieldName() const { return m_fieldSchema->fieldName(); }

void CKRTFieldVar::setCoordinate(const QString &text)
{
    // The one position that can be set is 00. getValue takes a coordinate to mean the first record
    // of the root group, whatever record or group is current.
    if (text != QLatin1String("00"))
        cellError(kVarCoordinate);
    m_coordinate = text;
}

QString CKRTFieldVar::varExpr()
{
    QString text = m_table->name() + QStringLiteral(".") + fieldName();
    if (!m_coordinate.isEmpty())
        text += QStringLiteral("{") + m_coordinate + QStringLiteral("}");
    return text;
}

uint8_t CKRTFieldVar::kxpDataType() { return krt::krtDataTypeToKXPDataType(m_fieldSchema->dataType()); }

void CKRTFieldVar::getValue(IKXPData *data)
{
    // The sources are tried in a fixed order: the coordinate, the table's current record, a master
    // record found through a relation, and last the first record of the current group.
    if (!m_coordinate.isEmpty()) {
        // The count is tested first because recordAt(0) needs at least one record.
        if (m_table->recordCount() == 0) {
            data->setIsNull(true);
            return;
        }
        copyRecordFieldToData(m_table->rootGroupObj()->recordAt(0), m_fieldSchema, data);
        return;
    }
    if (CKRTDataWithRecord *record = m_table->curRecordObj()) {
        copyDataWithRecordToData(record, m_fieldSchema, data);
        return;
    }
    // True means the data has been written, if only with null, so a link search without a match
    // does not fall back to the group's first record.
    if (readMasterRecord(data))
        return;
    CKRTGroup *group = m_table->curNotNullGroupObj();
    if (!group || group->recordCount() == 0) {
        data->setIsNull(true);
        return;
    }
    copyRecordFieldToData(group->recordAt(0), m_fieldSchema, data);
}

bool CKRTFieldVar::autoCalcMasterRecord() const
{
    IKRTMetaData *meta = m_owner->metaDataObj();
    // Without metadata the search is on. With metadata the option decides, and a missing option
    // counts as off.
    if (!meta)
        return true;
    // The options come with a reference, the option itself is borrowed.
    KComPtr<IKRTOptions> options(meta->options(), true);
    IKRTOption *option = options ? options->items(otAutoCalcMasterRecord) : nullptr;
    return option && option->asBoolean();
}

bool CKRTFieldVar::readMasterRecord(IKXPData *data)
{
    CKRTDataStore *store = m_owner->dataStoreObj();
    CKRTTable *detail = store ? store->detailTableOf(m_table->name(), QString()) : nullptr;
    // The search makes sense just when this table is the master of another one that stands on a
    // record; that record supplies the other side of the link condition.
    if (!detail || detail == m_table || !detail->curRecordObj() || !autoCalcMasterRecord())
        return false;
    CKRTDataSourceRelation *relation = store->findRelation(m_table->name(), detail->name());
    if (!relation)
        return false;
    // The link condition is compiled on first use and kept for later reads.
    if (!m_linkParser) {
        // Names are spliced into the condition text, so only plain names may go in.
        const QString parts[2][2] = {{relation->parent(), relation->parentKey()}, {relation->child(), relation->childKey()}};
        for (const auto &part : parts)
            if (!varIsPlainName(part[0]) || !varIsPlainName(part[1]))
                cellError(kVarBadLinkName, part[0] + QStringLiteral(".") + part[1]);
        // For parent A with key K and child B with key F the text becomes A.K=B.F.
        m_linkText = QStringLiteral("%1.%2=%3.%4").arg(relation->parent(), relation->parentKey(), relation->child(),
                                                        relation->childKey());
        m_linkParser = varAdopt(varSubParser(m_owner, m_linkText));
        // The walk below sets the records itself; evaluating must not reset them.
        m_linkParser->setNeedsRecordContext(false);
        // The walk below reads the result as a Boolean, so a condition of another type is refused
        // before a record is touched.
        if (m_linkParser->engineParser().resultDataType() != krt::krtDataTypeToKXPDataType(rdtBoolean))
            cellError(kVarFilterBoolean, m_linkText);
    }
    // Limited to the current group, or the root group when none is current.
    CKRTGroup *group = m_table->curNotNullGroupObj();
    bool matched = false;
    try {
        for (int i = 0; group && i < group->recordCount(); ++i) {
            KComPtr<CKRTDataWithRecord> candidate(new CKRTDataWithRecord(m_table, group->recordAt(i), nullptr));
            // With the candidate as current record, the parent field inside the condition reads it
            // directly in getValue. Without this it would enter the master search again.
            m_table->setCurRecordObj(candidate);
            CKRTDataReader *reader = m_linkParser->evaluateText(QString());
            // The last match wins.
            if (reader->dataObj() && !reader->isNull() && reader->asBoolean()) {
                copyRecordFieldToData(group->recordAt(i), m_fieldSchema, data);
                matched = true;
            }
        }
    } catch (...) {
        // getValue comes here only when the table has no current record, so null is the state to
        // go back to, after a failure as well as after a full walk.
        m_table->setCurRecordObj(nullptr);
        throw;
    }
    m_table->setCurRecordObj(nullptr);
    if (!matched)
        data->setIsNull(true);
    return true;
}

CKRTFieldListVar::CKRTFieldListVar(CKRTFieldVar *fieldVar, const QString &text)
    : CKRTVar(fieldVar->owner()), m_fieldVar(fieldVar)
{
    // The text holds the filter and, after a bar, the sort field. From x|y the filter is x and the
    // sort field y.
    setFilter(text.section(QLatin1Char('|'), 0, 0));
    m_sortText = text.section(QLatin1Char('|'), 1, 1);
    // A bar with nothing after it sorts by the field itself, while a text without a bar asks for
    // no sorting.
    if (text.contains(QLatin1Char('|')) && m_sortText.isEmpty())
        m_sortText = fieldVar->fieldName();
    // Made last, since the record group receives the sort text when it is constructed.
    m_records.reset(new CKRTDataWithRecordGroup(fieldVar->table(), m_sortText));
}

CKRTFieldListVar::~CKRTFieldListVar() = default;

void CKRTFieldListVar::setFilter(const QString &text)
{
    // Text equal to the stored one leaves the parser as it is, so a list made without a filter
    // keeps a null parser and the other methods treat it as unfiltered.
    if (text == m_filterText)
        return;
    m_filterText = text;
    // The condition parser also gets the field's table, as the filter is tested against that
    // table's records.
    m_filterParser = varAdopt(
        varSubParser(m_owner, text, new CKRTFieldCondExprParser(m_owner, m_fieldVar->table())));
    if (m_filterParser->dataType() != rdtBoolean)
        cellError(kVarFilterBoolean, text);
}

void CKRTFieldListVar::setIndex(const QString &text)
{
    if (text == m_indexText)
        return;
    m_indexText = text;
    m_indexParser = varAdopt(varSubParser(m_owner, text));
    if (m_indexParser->dataType() != rdtInteger)
        cellError(kVarIndexInteger, text);
    // As with cell lists, a late index raises the phase of the whole list.
    m_calcPhase = std::max(m_calcPhase, int32_t(m_indexParser->calcPhase()));
}

QString CKRTFieldListVar::varExpr()
{
    QString text = m_fieldVar->varExpr();
    // Filter and sort field share one pair of brackets: T.F[filter|sort], T.F[|sort] with sorting
    // alone, and T.F[] with neither. The index follows in brackets of its own.
    if (m_filterParser) {
        text += QStringLiteral("[") + m_filterParser->expression();
        if (!m_sortText.isEmpty())
            text += QStringLiteral("|") + m_sortText;
        text += QStringLiteral("]");
    } else {
        text += m_sortText.isEmpty() ? QStringLiteral("[]") : QStringLiteral("[|") + m_sortText + QStringLiteral("]");
    }
    if (m_indexParser)
        text += QStringLiteral("[") + m_indexParser->expression() + QStringLiteral("]");
    return text;
}

uint8_t CKRTFieldListVar::kxpDataType()
{
    const KRTDataType type = m_fieldVar->fieldSchema()->dataType();
    // With an index the result is one record's value, so the record types are used in place of the
    // record list types. The choice matches the two branches at the end of getValue.
    const bool one = bool(m_indexParser);
    switch (type) {
    case rdtInteger: return krt::krtDataTypeToKXPDataType(one ? rdtIntegerRecord : rdtIntegerRecordList);
    case rdtFloat: return krt::krtDataTypeToKXPDataType(one ? rdtFloatRecord : rdtFloatRecordList);
    case rdtString: return krt::krtDataTypeToKXPDataType(one ? rdtStringRecord : rdtStringRecordList);
    case rdtBoolean: return krt::krtDataTypeToKXPDataType(one ? rdtBooleanRecord : rdtBooleanRecordList);
    case rdtDateTime: return krt::krtDataTypeToKXPDataType(one ? rdtDateTimeRecord : rdtDateTimeRecordList);
    case rdtGUID: return krt::krtDataTypeToKXPDataType(one ? rdtGUIDRecord : rdtGUIDRecordList);
    case rdtInt64: return krt::krtDataTypeToKXPDataType(one ? rdtInt64Record : rdtInt64RecordList);
    case rdtUInt64: return krt::krtDataTypeToKXPDataType(one ? rdtUInt64Record : rdtUInt64RecordList);
    default: return krt::krtDataTypeToKXPDataType(type);
    }
}

void CKRTFieldListVar::getValue(IKXPData *data)
{
    CKRTTable *table = m_fieldVar->table();
    CKRTFieldSchema *field = m_fieldVar->fieldSchema();
    // Holds the matched records during the evaluation. It stands outside the try block so that
    // they are still alive when m_records is cleared on either path.
    std::vector<KComPtr<CKRTDataWithRecord>> made;
    // A coordinate widens the list to the whole root group and makes it ignore the current record.
    CKRTGroup *group = m_fieldVar->coordinate().isEmpty() ? table->curNotNullGroupObj() : table->rootGroupObj();
    CKRTDataWithRecord *single = m_fieldVar->coordinate().isEmpty() ? table->curRecordObj() : nullptr;
    try {
        auto *cond = dynamic_cast<CKRTFieldCondExprParser *>(m_filterParser.operator->());
        struct Collect : IKRTAfterMatchRecordEvent {
            std::vector<KComPtr<CKRTDataWithRecord>> &made;
            CKRTDataWithRecordGroup *records;
            Collect(std::vector<KComPtr<CKRTDataWithRecord>> &m, CKRTDataWithRecordGroup *r) : made(m), records(r) {}
            void afterMatchRecord(CKRTDataWithRecord *record) override
            {
                // The reference is taken before the record joins the group, so it is held from the
                // start.
                made.emplace_back(record);
                records->addRecord(record);
            }
        } collect(made, m_records.get());
        if (cond)
            cond->setCurrentCell(m_owner->currentCellObj());
        // While the table stands on a record, the list is made from that record alone and holds it
        // or, if the filter rejects it, nothing.
        if (single) {
            // With a filter the record is tested and comes back through the callback. Without one
            // it is added as it is.
            if (cond && single->recordObj())
                krtProcessRecord(m_fieldVar.get(), cond, &collect, single->recordObj());
            else
                m_records->addRecord(single);
        } else if (group) {
            krtMatchRecords(m_fieldVar.get(), group, cond, &collect);
            // Without a sort field the records are put in the order of their record numbers.
            if (m_sortText.isEmpty())
                m_records->sortByRecordNo();
            m_records->sort();
        }
        CKRTRecordListData *list = krtRecordListDataOf(data);
        if (m_indexParser) {
            m_indexParser->setCurrentCell(m_owner->currentCellObj());
            const int i = m_indexParser->evaluateText(QString())->asInteger();
            // Same counting as for cell lists: with four records, 2 gives element 1 and -1 gives
            // element 3. Zero and positions beyond the count raise an error.
            if (i == 0)
                extendCellError("数组下标从1开始");
            if (std::abs(i) > m_records->count())
                extendCellError("数组取值越界");
            CKRTDataWithRecord *record = m_records->recordAt(i > 0 ? i - 1 : m_records->count() + i);
            if (CKRTRecordData *one = krtRecordDataOf(data))
                one->setRecord(record);
        } else if (list) {
            list->clear();
            for (int i = 0; i < m_records->count(); ++i)
                list->addRecord(m_records->recordAt(i));
            // An empty list is not null. The result is null just when exactly one record was found
            // and its field is null.
            data->setIsNull(m_records->count() == 1 && m_records->recordAt(0)->isNull(field));
            data->setIsAssigned(true);
        }
    } catch (...) {
        // The record group is a member that serves the next evaluation too; records left in it
        // would turn up in that result. So it is emptied on failure and on success.
        m_records->clear();
        throw;
    }
    m_records->clear();
}

// Parameters.
CKRTUserParamVar::CKRTUserParamVar(CKRTExprParser *owner, const QString &name) : CKRTVar(owner), m_name(name)
{
    CKRTParameters *parameters = owner->parametersObj();
    m_parameter = parameters ? parameters->itemByNameObj(name) : nullptr;
    if (!m_parameter)
        krtError(varFill(kVarParamUndefined, name));
    // Starts from the declared type; a default value may fill it in below.
    m_dataType = m_parameter->dataType();
    if (!m_parameter->defaultValue().isEmpty()) {
        auto *parser = new CKRTExprParser;
        parser->AddRef();
        // Handed to the member before compile, so the parser is owned however the compile ends.
        m_defaultParser = varAdopt(parser);
        parser->parserContextObj()->assign(owner->parserContextObj());
        parser->setNestDepth(owner->nestDepth() + 1);
        parser->setDesignExpr(m_parameter->defaultValue());
        try {
            parser->compile();
        } catch (...) {
        }
        const uint8_t parsed = parser->engineParser().resultDataType();
        // A parameter declared without a type of its own takes that of its default value. The
        // outcome is stored in the parameter, where other users of it see it too.
        if (m_dataType == rdtDefault && parsed != 0)
            m_dataType = krt::kxpDataTypeToKRTDataType(parsed);
        m_parameter->setDataType(m_dataType);
        const KXPDataTypeCenter center = reportExprEngine().dataTypeCenter();
        // The types are compared only when the default has a known type and the engine offers a
        // type center. No match at all between the two is an error.
        if (parsed != 0 && !center.isNull()
            && center.matchDataType(parsed, krt::krtDataTypeToKXPDataType(m_dataType)) == dmtNone)
            krtError(varFill(kVarParamTypeMismatch, m_parameter->name()));
    }
    // These two parameters are recognised by name, in upper or lower case, and move to calculation
    // phase 3.
    if (name.compare(QLatin1String("PageIndex"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("PageCount"), Qt::CaseInsensitive) == 0)
        m_calcPhase = 3;
}

CKRTUserParamVar::~CKRTUserParamVar() = default;

QString CKRTUserParamVar::varExpr() { return m_parameter->name(); }

uint8_t CKRTUserParamVar::kxpDataType() { return krt::krtDataTypeToKXPDataType(m_dataType); }

void CKRTUserParamVar::getValue(IKXPData *data)
{
    bool checkLength = true;
    // An assigned value goes first, then the default expression, and without either the result is
    // an empty variant.
    if (m_parameter->isAssign()) {
        data->setAsVariant(m_parameter->asVariant());
    } else if (m_defaultParser) {
        // The default may refer to cells, so it is evaluated for the cell the owner is computing.
        m_defaultParser->setCurrentCell(m_owner->currentCellObj());
        CKRTDataReader *reader = m_defaultParser->evaluateText(QString());
        const bool isNull = !reader->dataObj() || reader->isNull();
        data->setIsNull(isNull);
        if (!isNull)
            data->setAsVariant(reader->asVariant());
        checkLength = !isNull;
    } else {
        data->setAsVariant(QVariant());
    }
    // A length of 0 means no limit, and a null default is not measured. With length 5 a string of
    // 6 UTF-16 units raises the error, one of 5 passes.
    if (checkLength && m_parameter->dataLength() != 0 && m_parameter->dataType() == rdtString
        && data->asString().size() > m_parameter->dataLength())
        krtError(varFill(kVarParamTooLong, m_name));
}

// System macros.
CKRTSysParamVar::CKRTSysParamVar(CKRTExprParser *owner, const QString &text) : CKRTVar(owner), m_text(text)
{
    // Only the first underscore separates name and parameters: x_a_b gives macro x with parameters
    // a_b.
    const int underscore = text.indexOf(QLatin1Char('_'));
    const QString macroName = underscore < 0 ? text : text.left(underscore);
    if (!sysMacros().classOf(macroName))
        cellError(kVarSysUnknown, text);
    // The macro may be the registry's shared instance or one made for this variable.
    // isRegistryInstance decides later whether it is deleted here.
    m_macro = sysMacros().macroByName(macroName);
    auto *expr = m_macro->isExprMacro() ? static_cast<CKRTSysExprMacro *>(m_macro) : nullptr;
    try {
        if (expr) {
            auto *parser = new CKRTExprParser;
            parser->AddRef();
            m_macroParser = varAdopt(parser);
            parser->setNestDepth(owner->nestDepth() + 1);
            // The owner is set before setParams runs, so an expression macro has a parser at hand
            // when it takes its parameters.
            expr->setExprParser(owner);
        }
        if (underscore >= 0)
            m_macro->setParams(text.mid(underscore + 1));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the macro has to
        // be detached and, if not shared, deleted here.
        if (expr)
            expr->setExprParser(nullptr);
        if (!sysMacros().isRegistryInstance(m_macro))
            delete m_macro;
        m_macro = nullptr;
        throw;
    }
    m_calcPhase = m_macro->calcPhase();
}

CKRTSysParamVar::~CKRTSysParamVar()
{
    if (!m_macro)
        return;
    // A shared macro lives on after this variable, so its pointers to the owner's context and to
    // the parser are cleared first.
    m_macro->setContext(nullptr);
    if (m_macro->isExprMacro())
        static_cast<CKRTSysExprMacro *>(m_macro)->setExprParser(nullptr);
    if (!sysMacros().isRegistryInstance(m_macro))
        delete m_macro;
}

QString CKRTSysParamVar::varExpr() { return m_macro->macroText(); }

uint8_t CKRTSysParamVar::kxpDataType()
{
    // Set again on each call, because another variable using the same shared macro may have left
    // its own context there.
    m_macro->setContext(m_owner->parserContextObj());
    const uint8_t type = krt::krtDataTypeToKXPDataType(m_macro->getDataType());
    if (type == 0)
        cellError(kVarSysValue);
    return type;
}

void CKRTSysParamVar::getValue(IKXPData *data)
{
    m_macro->setContext(m_owner->parserContextObj());
    // For the calculation the macro works with its own parser instead of the owner set in the
    // constructor.
    if (m_macro->isExprMacro())
        static_cast<CKRTSysExprMacro *>(m_macro)->setExprParser(m_macroParser);
    m_macro->calculate();
    data->setAsVariant(m_macro->asVariant());
}

CKRTCellParamVar::CKRTCellParamVar(CKRTExprParser *owner, const QString &text) : CKRTVar(owner), m_text(text)
{
    // The marker has a meaning only where a candidate cell and the cell being computed are both
    // present, which is inside a cell list filter.
    if (!owner->isCellCondParser())
        krtError(QString::fromUtf8(kVarCellParamOutside));
    if (text.isEmpty())
        krtError(QString::fromUtf8(kVarCellParamEmpty));
    m_parser = varAdopt(varSubParser(owner, text));
}

CKRTCellParamVar::~CKRTCellParamVar() = default;

QString CKRTCellParamVar::varExpr() { return QStringLiteral("?") + m_parser->expression(); }

uint8_t CKRTCellParamVar::kxpDataType() { return m_parser->engineParser().resultDataType(); }

void CKRTCellParamVar::getValue(IKXPData *data)
{
    if (auto *cond = dynamic_cast<CKRTCellCondExprParser *>(m_owner))
        m_parser->setCurrentCell(cond->outerCell());
    CKRTDataReader *reader = m_parser->evaluateText(QString());
    data->setAsVariant(reader->dataObj() ? reader->asVariant() : QVariant());
}

CKRTAddressVar::CKRTAddressVar(CKRTExprParser *owner, const QString &name) : CKRTVar(owner), m_name(name)
{
    // An unknown notation raises no error here; the cell stays null, the text is empty and the
    // value null.
    if (IKRTDesignMatrix *grid = owner->designMatrixObj())
        m_designCell = grid->cellsByNotation(name);
}

void CKRTAddressVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells)
{
    if (!m_designCell || !cells.contains(m_designCell))
        return;
    // Taken before the pointer is cleared, as varExpr builds the text from the cell.
    m_keptText = varExpr();
    m_designCell = nullptr;
    m_kept = true;
}

QString CKRTAddressVar::varExpr()
{
    if (m_kept)
        return m_keptText;
    if (!m_designCell)
        return QString();
    // A cell without a value expression gives no address text. The parser comes with a reference,
    // which the pointer takes over.
    KComPtr<IKRTExprParser> parser(m_designCell->valueParser(), true);
    if (!parser)
        return QString();
    return QStringLiteral("&") + m_designCell->notation();
}

void CKRTAddressVar::getValue(IKXPData *data)
{
    // Null is set up front, so the early returns below leave a defined result.
    data->setIsNull(true);
    // A context cell set on the variable goes before the owner's current cell.
    IKRTExtendCell *cell = m_context ? m_context : m_owner->currentCellObj();
    if (!cell || !m_designCell)
        return;
    // The instance of the named cell among the current cell's masters, through the extended grid.
    IKRTExtendNavigation *nav = krtNavigationOf(m_owner->extendMatrixObj());
    // The left masters are searched first and the top masters only when that finds none.
    IKRTExtendCell *master = nav ? nav->leftMasterInstanceOf(cell, m_designCell) : nullptr;
    if (!master && nav)
        master = nav->topMasterInstanceOf(cell, m_designCell);
    // Without a navigation object no master is found either, so the error is raised before nav is
    // used below.
    if (!master)
        cellError(kVarAddressNoMaster);
    const int32_t index = nav->instanceIndex(master);
    if (index < 0)
        return;
    // The address is the position of the master instance counted from 1, so index 0 gives 1; a
    // negative index has left the result null.
    data->setAsInteger(index + 1);
}

// Sub-parsers and nested variables pass the cells on.
static void varForgetIn(CKRTExprParser *parser, const QSet<IKRTDesignCell *> &cells)
{
    // Parsers for filters, indexes and defaults are optional, so a null one is passed over.
    if (parser)
        parser->forgetDesignCells(cells);
}

void CKRTCellRangeVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells)
{
    m_first->forgetDesignCells(cells);
    m_second->forgetDesignCells(cells);
}

void CKRTCellListVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells)
{
    // The base cell and the three parsers each hold references of their own to design cells; one
    // left out would keep a pointer to a removed cell.
    m_baseCell->forgetDesignCells(cells);
    varForgetIn(m_filterParser, cells);
    varForgetIn(m_pageParser, cells);
    varForgetIn(m_indexParser, cells);
}

// A field has no design cell itself, but its compiled link condition is a parser and is told as
// well.
void CKRTFieldVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells) { varForgetIn(m_linkParser, cells); }

void CKRTFieldListVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells)
{
    m_fieldVar->forgetDesignCells(cells);
    varForgetIn(m_filterParser, cells);
    varForgetIn(m_indexParser, cells);
}

void CKRTUserParamVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells) { varForgetIn(m_defaultParser, cells); }
void CKRTSysParamVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells) { varForgetIn(m_macroParser, cells); }
void CKRTCellParamVar::forgetDesignCells(const QSet<IKRTDesignCell *> &cells) { varForgetIn(m_parser, cells); }
