/*
 * Report functions come in pairs here: matchParamObj grades the arguments while an expression is
 * being matched, and executeObj later fills the result. The executing code finds its surroundings
 * through the first argument's node, whose owner parser leads to the extended grid or the data
 * store. Arguments are held through RowParam so that their references end with the scope, and list
 * results are written through the list face of the result object. Bad input is treated in two
 * ways: some cases raise through krtError, others leave a null or empty result.
 */
#include "krtrowfuncs.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krttable.h"
#include "krtvars.h"
#include "kxpdatatypes.h"

namespace {

// Holds one argument node for the length of a scope. The reference that items() hands out is
// released in the destructor, also when krtError leaves the function early; copying is deleted
// because a copy would release the same reference twice.
struct RowParam {
    IKXPNode *node;
    RowParam(IKXPNodeList *params, int32_t index) : node(params->items(index)) {}
    ~RowParam()
    {
        if (node)
            node->Release();
    }
    RowParam(const RowParam &) = delete;
    RowParam &operator=(const RowParam &) = delete;
};

// The node's own reference is dropped on return, so the parser pointer relies on the parameter
// list still holding the node.
CKRTCustomExprParser *rowOwnerOf(IKXPNodeList *params)
{
    RowParam first(params, 0);
    return ownerParserOfNode(first.node);
}

// The result's list face; the reference taken by the query is dropped at once, the result keeps it.
IKXPListData *rowListOf(IKXPData *result)
{
    IKXPListData *list = nullptr;
    if (result && result->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list)) == S_OK && list)
        list->Release();
    return list;
}

} // namespace

CKRTCellsFunc::CKRTCellsFunc(const QString &name, uint8_t resultDataType) : CKRTFunc(name, resultDataType) {}

int32_t CKRTCellsFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams({edtInteger, edtInteger}, count, params);
}

// Copies the value of the extended cell at column, row, in that argument order. Without a grid the
// result is null. A row outside 0 to rowCount - 1 raises, while a column outside the grid or an
// empty position only gives null.
void CKRTCellsFunc::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    CKXPCustomFunction::executeObj(count, params, result);
    CKRTCustomExprParser *owner = rowOwnerOf(params);
    IKRTExtendMatrix *matrix = owner ? owner->extendMatrixObj() : nullptr;
    RowParam col(params, 0), row(params, 1);
    const int32_t c = col.node->asInteger(), r = row.node->asInteger();
    if (!matrix) {
        result->setIsNull(true);
        return;
    }
    if (r < 0 || r >= matrix->rowCount())
        krtError(QString::fromUtf8("获取行信息时发生存取访问越界！"));
    IKRTExtendCell *cell = c < 0 || c >= matrix->colCount() ? nullptr : matrix->cells(c, r);
    if (!cell) {
        result->setIsNull(true);
        return;
    }
    // A cell not yet calculated is calculated on demand, so the result does not depend on the
    // order in which cells are filled.
    if (!cell->isAssign())
        cell->calcValue(true);
    if (cell->isNull())
        result->setIsNull(true);
    else
        result->setAsVariant(cell->asVariant());
}

CKRTLevelRecordFunc::CKRTLevelRecordFunc() : CKRTFunc(QStringLiteral("Level"), edtInteger) {}

int32_t CKRTLevelRecordFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count != 1)
        return 0;
    RowParam p(params, 0);
    return matchNode(p.node, edtString);
}

// A missing parser or data store ends in the same error as an unknown table name. No current
// record and the level -1 both give 0; other levels pass through unchanged.
void CKRTLevelRecordFunc::executeObj(int32_t, IKXPNodeList *params, IKXPData *result)
{
    CKRTCustomExprParser *owner = rowOwnerOf(params);
    RowParam p(params, 0);
    const QString name = p.node->asString();
    CKRTDataStore *store = owner ? owner->dataStoreObj() : nullptr;
    CKRTTable *table = store ? store->tableByName(name) : nullptr;
    if (!table)
        krtErrorFmt(QString::fromUtf8("不存在表：%s"), name);
    CKRTDataWithRecord *record = table->curRecordObj();
    result->setAsInteger(!record || record->level() == -1 ? 0 : record->level());
}

CKRTChildRowsFunc::CKRTChildRowsFunc() : CKRTFunc(QStringLiteral("ChildRows"), edtIntegerList)
{
    setDescription(QString::fromUtf8("Param1: int 行数   Param2: boolan 是否递归查找所有子行"));
}

int32_t CKRTChildRowsFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams({edtInteger, edtBoolean}, count, params);
}

// Relies on child rows following their parent directly, with a higher level. With levels 1, 2, 3,
// 2, 1 in rows 4 to 8, row 4 gives 5 and 7, or 5, 6 and 7 when recursive; row 8 ends the scan.
void CKRTChildRowsFunc::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    CKXPCustomFunction::executeObj(count, params, result);
    IKXPListData *list = rowListOf(result);
    if (!list)
        return;
    list->clear();
    CKRTCustomExprParser *owner = rowOwnerOf(params);
    IKRTExtendMatrix *matrix = owner ? owner->extendMatrixObj() : nullptr;
    RowParam rowParam(params, 0), recursiveParam(params, 1);
    const int32_t row = rowParam.node->asInteger();
    const bool recursive = recursiveParam.node->asBoolean();
    if (!matrix || row < 0 || row >= matrix->rowCount())
        return;
    const int32_t level = matrix->rowLevels(row);
    for (int32_t r = row + 1; r < matrix->rowCount(); ++r) {
        const int32_t l = matrix->rowLevels(r);
        if (l <= level)
            break;
        // Without recursion a row must be exactly one level deeper, so a row that skips a level is
        // left out.
        if (recursive || l == level + 1)
            list->add(r);
    }
    // Reached for a valid row without children too, which therefore gives an empty list that is
    // not null.
    result->setIsNull(false);
}

CKRTChartFunc::CKRTChartFunc() : CKRTFunc(QStringLiteral("Chart"), edtString) {}

int32_t CKRTChartFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count != 1)
        return 0;
    RowParam p(params, 0);
    return matchNode(p.node, edtString);
}

CKRTStrToList::CKRTStrToList(const QString &name, uint8_t resultDataType) : CKRTFunc(name, resultDataType)
{
    setCatalog(QString::fromUtf8("字符串函数"));
    setDescription(QString::fromUtf8("Param1: string 列表字符串   Param2: string 分隔字符串"));
}

int32_t CKRTStrToList::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams({edtString, edtString}, count, params);
}

void CKRTStrToList::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    CKXPCustomFunction::executeObj(count, params, result);
    RowParam text(params, 0), separator(params, 1);
    const QString sep = separator.node->asString();
    // An empty separator would split nowhere (or everywhere): refused.
    if (sep.isEmpty())
        krtError(QString::fromUtf8("%1的分隔字符串不能为空").arg(name()));
    IKXPListData *list = rowListOf(result);
    if (!list)
        return;
    list->clear();
    const bool integers = resultDataType() == edtIntegerList;
    // Empty parts are kept, so positions in the list match those in the text: "1,,3" split at ","
    // gives 1, 0, 3 as integers, because toInt yields 0 for text that is no number. An empty text
    // gives one element.
    for (const QString &part : text.node->asString().split(sep, Qt::KeepEmptyParts, Qt::CaseSensitive))
        list->add(integers ? QVariant(part.toInt()) : QVariant(part));
    result->setIsNull(false);
}

CKRTRecordListByTableFieldName::CKRTRecordListByTableFieldName(const QString &name, uint8_t resultDataType)
    : CKRTFunc(name, resultDataType)
{
    setDescription(QString::fromUtf8("Param1: string 表名   Param2: string 字段名  Param3: string 过滤串"));
}

// A wrong number of arguments raises here instead of being graded 0 as in the Level and Chart
// functions.
int32_t CKRTRecordListByTableFieldName::matchParamObj(int32_t count, IKXPNodeList *params)
{
    if (count != 3)
        krtError(QString::fromUtf8("RecordList函数需要三个参数，分别表示表、字段和过滤串"));
    return doMatchParams({edtString, edtString, edtString}, count, params);
}

void CKRTRecordListByTableFieldName::executeObj(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    CKXPCustomFunction::executeObj(count, params, result);
    // The field variable needs a full CKRTExprParser; with another kind of owner the function
    // returns before it touches the list.
    auto *owner = dynamic_cast<CKRTExprParser *>(rowOwnerOf(params));
    if (!owner)
        return;
    if (IKXPListData *list = rowListOf(result))
        list->clear();
    RowParam tableName(params, 0), fieldName(params, 1), filter(params, 2);
    auto *field = new CKRTFieldVar(owner, tableName.node->asString(), fieldName.node->asString(), QString());
    // The list owns the field variable from its construction on, also when that fails.
    std::unique_ptr<CKRTFieldListVar> records(new CKRTFieldListVar(field, filter.node->asString()));
    // The order matters: the owner is prepared first, then the current group's index files are
    // built, and getValue fills the result last.
    owner->beforeEvaluate();
    if (CKRTGroup *group = field->table()->curGroupObj())
        group->buildIndexFiles();
    records->getValue(result);
}
