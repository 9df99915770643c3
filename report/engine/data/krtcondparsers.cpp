/*
 * Compiles the conditions of cell references and uses them to pick records from a group. compile()
 * looks for an indexed field of the condition's own table that limits the records and keeps it as
 * m_range, or else splits the condition into m_subParsers with a range each. krtMatchRecords()
 * turns a range into a stretch of the group's index, or scans the group, and passes the records to
 * krtProcessRecord(), which evaluates the full condition before the event sees one. A range thus
 * only saves work: it may let through records that fail the condition, but must not leave out one
 * that meets it.
 */
#include "krtcondparsers.h"
#include "krtdatasource.h"
#include "krtdatawithrecord.h"
#include "krtfunctions.h"
#include "krtgroup.h"
#include "krtlogicalopt.h"
#include "krttable.h"
#include "krtvars.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kxpdatatypes.h"
#include "kxpoperatornodeinterfaces.h"
#include <algorithm>
#include <climits>
#include <typeinfo>
#include <vector>

namespace {

// Gives back the reference that a getter added and returns the bare pointer. The pointer is good
// only while another owner holds the object; for nodes that is the parsed tree, so a borrowed node
// must not outlive the next compile.
template <class T> T *condBorrow(T *object)
{
    if (object)
        object->Release();
    return object;
}

// QueryInterface adds a reference on success, which is dropped at once, so the result is borrowed
// like that of condBorrow(). Null means the node is not a binary operator.
IKXPBinaryOperatorNode *condBinaryNodeOf(IKXPNode *node)
{
    IKXPBinaryOperatorNode *binary = nullptr;
    if (node && node->QueryInterface(IID_IKXPBinaryOperatorNode, reinterpret_cast<void **>(&binary)) == S_OK && binary)
        binary->Release();
    return binary;
}

// A bound is taken only when it reads no variable: a bound that follows the record under test
// (another field) would be evaluated once per walk and skip records.
bool condIsConstant(IKXPNode *node, int depth = 0)
{
    // A missing child counts as constant, which ends the recursion below a leaf.
    if (!node)
        return true;
    // A tree deeper than 256 levels is taken as not constant. That can cost the range, but not a
    // match, since the full condition is still evaluated.
    if (depth > 256 || node->nodeType() == ntVariable)
        return false;
    if (node->nodeType() == ntFunction)
        return false;
    return condIsConstant(condBorrow(node->leftNode()), depth + 1)
           && condIsConstant(condBorrow(node->rightNode()), depth + 1);
}

// The bound's value in the form the field's index compares with.
struct CondBound {
    // False stands for an open side: condEvaluate() leaves it so for a null node, and comparisons
    // then skip that side.
    bool present = false;
    bool inclusive = false;
    uint8_t type = edtUnknown;
    QVariant value;
};

CondBound condEvaluate(IKXPNode *node, bool inclusive)
{
    CondBound bound;
    if (!node)
        return bound;
    // The node is calculated before its type is read, as the type decides which getter fills the
    // value. Types without a case of their own are taken as text.
    node->calc();
    bound.present = true;
    bound.inclusive = inclusive;
    bound.type = node->dataType();
    switch (bound.type) {
    case edtInteger: bound.value = node->asInteger(); break;
    case edtFloat:
    case edtDateTime: bound.value = node->asFloat(); break;
    case edtBoolean: bound.value = node->asBoolean(); break;
    default: bound.value = node->asString(); break;
    }
    return bound;
}

// -1, 0 or 1 for the record's value against the bound, by the field's report type.
int condCompare(CKRTDataWithRecord *record, CKRTFieldSchema *field, KRTDataType base, const CondBound &bound)
{
    auto threeWay = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    switch (base) {
    case rdtInteger:
        // A bound that is not an integer is compared as a double, so 2 lies below 2.5 and 3 above
        // it. Converting the bound to int would lose the fraction and could move the limit.
        if (bound.type == edtInteger)
            return threeWay(record->asInteger(field), bound.value.toInt());
        return threeWay(double(record->asInteger(field)), bound.value.toDouble());
    case rdtFloat:
    case rdtDateTime: return threeWay(record->asFloat(field), bound.value.toDouble());
    case rdtString: {
        const int c = compareText(record->asString(field), bound.value.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case rdtBoolean: return threeWay(int(record->asBoolean(field)), int(bound.value.toBool()));
    default: return 0;
    }
}

bool condWithin(CKRTDataWithRecord *record, CKRTFieldSchema *field, KRTDataType base, const CondBound &low,
                const CondBound &high)
{
    // A field of another type cannot be judged against a bound here, so the record passes and the
    // condition decides.
    if (base != rdtInteger && base != rdtFloat && base != rdtDateTime && base != rdtString && base != rdtBoolean)
        return true;
    // Equality with an exclusive bound is outside: for a low bound of 10, the value 10 passes with
    // >= and fails with >.
    if (low.present) {
        const int c = condCompare(record, field, base, low);
        if (c < 0 || (c == 0 && !low.inclusive))
            return false;
    }
    if (high.present) {
        const int c = condCompare(record, field, base, high);
        if (c > 0 || (c == 0 && !high.inclusive))
            return false;
    }
    return true;
}

KRTDataType condBaseType(const KRTFieldRange &range)
{
    return krt::baseDataTypeOf(range.fieldVar->fieldSchema()->dataType());
}

// Turns a comparison round when the field stands on the right: 5 < Amount arrives as code 7 and is
// used as code 6, Amount > 5. Codes that read the same from both sides are returned unchanged.
int32_t condMirror(int32_t code)
{
    switch (code) {
    case 6: return 7;
    case 7: return 6;
    case 8: return 9;
    case 9: return 8;
    default: return code;
    }
}

// Tests the records in the group's own order. It is the fallback wherever the index cannot be
// walked.
void condScan(CKRTFieldVar *fieldVar, CKRTGroup *group, CKRTFieldCondExprParser *condParser,
              IKRTAfterMatchRecordEvent *event)
{
    for (int i = 0; i < group->recordCount(); ++i)
        krtProcessRecord(fieldVar, condParser, event, group->recordAt(i));
}

} // namespace

CKRTCellCondExprParser::CKRTCellCondExprParser(CKRTCustomExprParser *owner) : m_owner(owner) {}

// Only true is passed up to the owner. Setting false here leaves the owner's flag as it is.
void CKRTCellCondExprParser::setNeedsRecordContext(bool value)
{
    CKRTExprParser::setNeedsRecordContext(value);
    if (value && m_owner)
        m_owner->setNeedsRecordContext(true);
}

KRTVarNameKind CKRTCellCondExprParser::classifyVarName(QChar delimiter, const QString &name)
{
    if (name.startsWith(QLatin1Char('?')))
        return vnkCellParam;
    return CKRTExprParser::classifyVarName(delimiter, name);
}

CKRTVar *CKRTCellCondExprParser::createVar(KRTVarNameKind kind, const QString &name)
{
    // The leading question mark only marks the kind, so it is cut off: ?City becomes a parameter
    // named City.
    if (kind == vnkCellParam)
        return new CKRTCellParamVar(this, name.mid(1));
    return CKRTExprParser::createVar(kind, name);
}

// For code 4, setRange() stores one node as both ends, both inclusive, which answers true here.
// analyse() uses the answer to rank candidate fields; krtMatchRecords() does not rely on it and
// compares the evaluated bounds.
bool KRTFieldRange::isEquality() const
{
    return lowNode && highNode && lowInclusive && highInclusive
           && (lowNode == highNode || lowNode->nodeType() == highNode->nodeType());
}

CKRTFieldCondExprParser::CKRTFieldCondExprParser(CKRTCustomExprParser *owner, CKRTTable *table)
    : m_owner(owner), m_table(table)
{
}

CKRTFieldCondExprParser::~CKRTFieldCondExprParser() = default;

void CKRTFieldCondExprParser::setNeedsRecordContext(bool value)
{
    CKRTExprParser::setNeedsRecordContext(value);
    if (value && m_owner)
        m_owner->setNeedsRecordContext(true);
}

void CKRTFieldCondExprParser::beforeEvaluate()
{
    CKRTExprParser::beforeEvaluate();
    // This follows the base class's preparation, so that fields of the own table read the record
    // under test whatever record that step left current. prepareOtherTableBounds() calls the base
    // version directly to avoid this assignment.
    if (m_table && m_currentRecord)
        m_table->setCurRecordObj(m_currentRecord);
}

CKRTVar *CKRTFieldCondExprParser::createVarForNode(IKXPVarNode *node)
{
    // The base class resolves the name first, so the own table's fields are tried only for names
    // it does not know. In a condition on Orders, a bare Amount then becomes Orders.Amount; a name
    // that is no field there stays unresolved.
    if (CKRTVar *var = CKRTExprParser::createVarForNode(node))
        return var;
    // A bare name inside a field condition is a field of the condition's own table.
    CKRTDataSource *source = m_table ? m_table->dataSourceObj() : nullptr;
    if (source && source->fieldSchemasByNameObj(node->name()))
        return createVar(vnkField, m_table->name() + QStringLiteral(".") + node->name());
    return nullptr;
}

// Constants and plain fields of other tables only; a list, a cell or a function may read the
// record under test.
bool CKRTFieldCondExprParser::readsOnlyOtherTables(IKXPNode *node, std::vector<CKRTFieldVar *> &fields,
                                                   int depth) const
{
    if (!node)
        return true;
    if (depth > 256 || node->nodeType() == ntFunction)
        return false;
    if (node->nodeType() == ntVariable) {
        KRTNodeTag *tag = krtNodeTagOf(node);
        if (!tag || tag->kind != 1)
            return false;
        auto *var = static_cast<CKRTVar *>(tag->object);
        // The exact type is compared because a class derived from the field variable may read more
        // than one plain field.
        if (!var || typeid(*var) != typeid(CKRTFieldVar))
            return false;
        auto *field = static_cast<CKRTFieldVar *>(var);
        if (!field->table() || field->table() == m_table)
            return false;
        // Each field is listed once. The list may be partly filled when the result is false, so a
        // caller must use it only after true.
        if (std::find(fields.begin(), fields.end(), field) == fields.end())
            fields.push_back(field);
        return true;
    }
    return readsOnlyOtherTables(condBorrow(node->leftNode()), fields, depth + 1)
           && readsOnlyOtherTables(condBorrow(node->rightNode()), fields, depth + 1);
}

// Finds a field only when it stands alone as the operand: Amount qualifies, while Amount+1 does
// not. A field with a coordinate is refused too, because it does not simply read the record under
// test.
CKRTFieldVar *CKRTFieldCondExprParser::ownFieldVarOf(IKXPNode *node) const
{
    if (!node || node->nodeType() != ntVariable)
        return nullptr;
    KRTNodeTag *tag = krtNodeTagOf(node);
    if (!tag || tag->kind != 1)
        return nullptr;
    auto *field = dynamic_cast<CKRTFieldVar *>(static_cast<CKRTVar *>(tag->object));
    return field && field->table() == m_table && field->coordinate().isEmpty() ? field : nullptr;
}

void CKRTFieldCondExprParser::compile()
{
    // The old range points into the tree that the base class is about to replace, so it is dropped
    // before compiling.
    m_range.reset();
    m_subParsers.clear();
    CKRTExprParser::compile();
    if (!m_table)
        return;
    // Only the first variable that is a field of the own table gets its name registered for
    // indexing. This comes before analyse(), which asks the table for the index level of each
    // field it considers.
    for (int i = 0; i < varCount(); ++i) {
        auto *field = dynamic_cast<CKRTFieldVar *>(varObj(i));
        if (field && field->table() == m_table) {
            if (!m_table->indexedFieldNames().contains(field->fieldName()))
                m_table->addIndexedFieldName(field->fieldName());
            break;
        }
    }
    // True means the analysis ran to its end, even if it found no range. False sends the condition
    // on to be split, and a range taken halfway is dropped first because it need not hold for the
    // whole condition.
    if (analyse())
        return;
    m_range.reset();
    CKRTLogicalExprOptimal optimal;
    const std::unique_ptr<QStringList> parts(optimal.optimise(this));
    if (parts->size() < 2)
        return;
    for (const QString &part : *parts) {
        KComPtr<CKRTFieldCondExprParser> sub(new CKRTFieldCondExprParser(m_owner, m_table));
        // The part takes over this parser's context and metadata before its text is compiled, so
        // that names resolve the same way in both.
        sub->parserContextObj()->assign(parserContextObj());
        sub->setMetaData(metaDataObj());
        sub->setNestDepth(nestDepth() + 1);
        sub->setDesignExpr(part);
        sub->compile();
        // One part without a range makes the whole split useless: a record matching that part
        // alone could not be recognised by the others. All parts are dropped, and records are
        // tested by the full condition instead.
        if (!sub->range()) {
            m_subParsers.clear();
            return;
        }
        m_subParsers.push_back(sub);
    }
}

// Code 4 closes both sides with the same node, codes 6 and 8 set the low side, and 7 and 9 the
// high side. For example, code 8 with 10 gives a low bound of 10, inclusive, and leaves the high
// side open.
void CKRTFieldCondExprParser::setRange(CKRTFieldVar *field, int32_t code, IKXPNode *bound)
{
    m_range.reset(new KRTFieldRange);
    m_range->fieldVar = field;
    if (code == 4 || code == 6 || code == 8) {
        m_range->lowNode = bound;
        m_range->lowInclusive = code != 6;
    }
    if (code == 4 || code == 7 || code == 9) {
        m_range->highNode = bound;
        m_range->highInclusive = code != 7;
    }
}

bool CKRTFieldCondExprParser::analyse()
{
    if (!m_table)
        return true;
    IKXPNode *root = engineParser().intf() ? condBorrow(engineParser().intf()->root()) : nullptr;
    std::vector<IKXPNode *> stack;
    if (root)
        stack.push_back(root);
    // Lower index levels are preferred, so the first usable field beats this start value.
    int best = INT_MAX;
    while (!stack.empty()) {
        IKXPNode *node = stack.back();
        stack.pop_back();
        int32_t code = krtOperatorCode(node);
        IKXPBinaryOperatorNode *binary = code >= 0 ? condBinaryNodeOf(node) : nullptr;
        // Such a node yields no range but does not end the search. Other comparisons may still
        // narrow the walk, and this one is tested with the full condition.
        if (code < 0 || !binary || code == 5 || code == 10)
            continue;
        IKXPNode *left = condBorrow(binary->leftOperand());
        IKXPNode *right = condBorrow(binary->rightOperand());
        if (code == 0) {
            if (krtOperatorCode(left) < 0)
                continue;
            return false;
        }
        if (code == 1) {
            // Both operands go on the stack, the right one first, so that the left is examined
            // first. Either may supply the range.
            stack.push_back(right);
            stack.push_back(left);
            continue;
        }
        if (code == 2 || code == 3)
            return false;
        CKRTFieldVar *field = ownFieldVarOf(left);
        IKXPNode *bound = right;
        if (!field) {
            field = ownFieldVarOf(right);
            bound = left;
            code = condMirror(code);
        }
        // A comparison without a plain field of the own table on either side, such as Amount+1 >
        // 5, ends the analysis.
        if (!field)
            return false;
        // A bound that moves with the record is no range: the condition is tested on every record.
        // One reading other tables is fixed for a match; only = takes it, so the records a walk
        // visits stand in the table's order, as a scan hands them over.
        std::vector<CKRTFieldVar *> others;
        if (!condIsConstant(bound) && (code != 4 || !readsOnlyOtherTables(bound, others)))
            continue;
        if (!others.empty() && m_range && m_range->fieldVar == field)
            continue;
        // A second comparison on the same field can only fill an open side: "Amount>5 and
        // Amount<=9" gives 5 exclusive to 9 inclusive. A side already set stays even if the new
        // bound is tighter, and the condition rejects the surplus records.
        if (m_range && m_range->fieldVar == field) {
            if ((code == 6 || code == 8) && !m_range->lowNode) {
                m_range->lowNode = bound;
                m_range->lowInclusive = code == 8;
            } else if ((code == 7 || code == 9) && !m_range->highNode) {
                m_range->highNode = bound;
                m_range->highInclusive = code == 9;
            }
            continue;
        }
        const int level = m_table->queryIndexLevel(field->fieldName());
        if (level < 0)
            continue;
        // An equality is replaced only by an equality on a lower index level; any other range
        // gives way to an equality or to a lower level. In "Amount>5 and City='X'" with both
        // fields indexed, the walk thus goes by City, and Amount is checked record by record.
        bool take = !m_range;
        if (m_range)
            take = m_range->isEquality() ? (code == 4 && level < best) : (code == 4 || level < best);
        if (take) {
            setRange(field, code, bound);
            // setRange() starts a new range object, so the fields of other tables have to be
            // stored after it.
            m_range->otherTableFields = others;
            best = level;
        }
    }
    return true;
}

void CKRTFieldCondExprParser::setCurrentRecord(CKRTDataWithRecord *record) { m_currentRecord = record; }

// A quick check before the full condition. Without a range, or with bounds read from other tables,
// it answers true and leaves the decision to the condition.
bool CKRTFieldCondExprParser::recordInRange(CKRTDataWithRecord *record) const
{
    if (!m_range || !m_range->otherTableFields.empty())
        return true;
    const CondBound low = condEvaluate(m_range->lowNode, m_range->lowInclusive);
    // An equality has one node for both ends, so its value is calculated once and only the
    // inclusive flag is set anew.
    CondBound high = low;
    high.inclusive = m_range->highInclusive;
    if (m_range->highNode != m_range->lowNode)
        high = condEvaluate(m_range->highNode, m_range->highInclusive);
    return condWithin(record, m_range->fieldVar->fieldSchema(), condBaseType(*m_range), low, high);
}

// Sets up the context in which bounds from other tables are read. False means that one of those
// tables has no current record, and the caller must then scan instead of walking the index.
bool CKRTFieldCondExprParser::prepareOtherTableBounds()
{
    if (!m_range)
        return true;
    if (m_table) {
        // Preparing the context may change the table's current record. The destructor puts the old
        // one back when the block ends, also when an exception leaves it.
        struct Restore {
            CKRTTable *table;
            KComPtr<CKRTDataWithRecord> saved;
            ~Restore() { table->setCurRecordObj(saved); }
        } restore{m_table, m_table->curRecordObj()};
        CKRTExprParser::beforeEvaluate();
    }
    for (CKRTFieldVar *field : m_range->otherTableFields)
        if (field->coordinate().isEmpty() && !field->table()->curRecordObj())
            return false;
    return true;
}

bool CKRTFieldCondExprParser::evaluateCurrent()
{
    if (!m_currentRecord || !m_currentRecord->recordObj())
        return false;
    // The table's current record is the caller's again afterwards, whatever the condition raised.
    struct Restore {
        CKRTTable *table;
        KComPtr<CKRTDataWithRecord> saved;
        ~Restore()
        {
            if (table)
                table->setCurRecordObj(saved);
        }
    } restore{m_table, m_table ? m_table->curRecordObj() : nullptr};
    if (!m_subParsers.empty()) {
        for (const auto &sub : m_subParsers) {
            sub->setCurrentCell(currentCellObj());
            sub->setExtendMatrix(extendMatrixObj());
            // A part only serves as a filter. The first one whose range holds the record leads to
            // the full condition, whose result is final; if no range holds it, the record is
            // rejected without evaluating anything more.
            if (sub->recordInRange(m_currentRecord)) {
                CKRTDataReader *reader = evaluateText(QString());
                return reader->dataObj() && reader->asBoolean();
            }
        }
        return false;
    }
    if (m_range && !recordInRange(m_currentRecord))
        return false;
    CKRTDataReader *reader = evaluateText(QString());
    // A result without data counts as no match.
    return reader->dataObj() && reader->asBoolean();
}

// Without a condition the record goes straight to the event. Otherwise the wrapper must be set as
// current record first, because evaluateCurrent() rejects everything while none is set.
void krtProcessRecord(CKRTFieldVar *fieldVar, CKRTFieldCondExprParser *condParser, IKRTAfterMatchRecordEvent *event,
                      CKRTRecord *record)
{
    KComPtr<CKRTDataWithRecord> wrapper(new CKRTDataWithRecord(fieldVar->table(), record, fieldVar->fieldSchema()));
    if (condParser) {
        condParser->setCurrentRecord(wrapper);
        if (!condParser->evaluateCurrent())
            return;
    }
    if (event)
        event->afterMatchRecord(wrapper);
}

void krtMatchRecords(CKRTFieldVar *fieldVar, CKRTGroup *group, CKRTFieldCondExprParser *condParser,
                     IKRTAfterMatchRecordEvent *event)
{
    if (!group)
        return;
    const KRTFieldRange *range = condParser ? condParser->range() : nullptr;
    if (!range) {
        condScan(fieldVar, group, condParser, event);
        return;
    }
    // A bound read from other tables is taken in the context every record is tested in; without
    // a current record there it would follow the record under test.
    if (!range->otherTableFields.empty()) {
        if (group->recordCount() == 0)
            return;
        if (!condParser->prepareOtherTableBounds()) {
            condScan(fieldVar, group, condParser, event);
            return;
        }
    }
    CKRTFieldSchema *field = range->fieldVar->fieldSchema();
    CKRTGroupIndexFile *index = group->findIndexFile(field);
    // The group's indexes are built on first need. An empty group builds none and falls through to
    // the scan, which finds nothing.
    if (!index && group->recordCount() > 0) {
        group->buildIndexFiles();
        index = group->findIndexFile(field);
    }
    const KRTDataType base = condBaseType(*range);
    CondBound low = condEvaluate(range->lowNode, range->lowInclusive);
    CondBound high = condEvaluate(range->highNode, range->highInclusive);
    const bool integral = base == rdtInteger && (!low.present || low.type == edtInteger)
                          && (!high.present || high.type == edtInteger);
    const bool numeric = [](const CondBound &b) { return !b.present || b.type == edtInteger || b.type == edtFloat; }(low)
                         && [](const CondBound &b) { return !b.present || b.type == edtInteger || b.type == edtFloat; }(high);
    // Walks only where the index orders as the bounds compare; elsewhere every record is tested.
    const bool walkable = integral || (base == rdtFloat && numeric) || (base == rdtString && !field->caseSensitive());
    // A fractional bound on an integer field, a date, a boolean or a case-sensitive text therefore
    // ends in the scan.
    if (!index || !walkable) {
        condScan(fieldVar, group, condParser, event);
        return;
    }
    // Shape 0 is an empty range, 1 a single key, 2 runs from the low key to the end, 3 from the
    // start to the high key, and 4 lies between two keys.
    int shape;
    QVariant lowKey = low.value, highKey = high.value;
    if (integral) {
        // Exclusive integer bounds move to the next whole number: "Qty>1 and Qty<5" becomes 2 to
        // 4, and "Qty>1 and Qty<3" the single key 2. The sums use 64 bits, so a bound above the
        // largest int does not wrap round but yields the empty shape below.
        const int64_t lo = low.present ? int64_t(low.value.toInt()) + (low.inclusive ? 0 : 1) : int64_t(INT_MIN) + 1;
        const int64_t hi = high.present ? int64_t(high.value.toInt()) - (high.inclusive ? 0 : 1) : int64_t(INT_MAX);
        if (!low.present)
            shape = 3;
        else if (!high.present)
            shape = 2;
        else
            shape = lo == hi ? 1 : (lo < hi ? 4 : 0);
        if (lo > INT_MAX || hi < INT_MIN)
            shape = 0;
        lowKey = int(std::max<int64_t>(std::min<int64_t>(lo, INT_MAX), INT_MIN));
        highKey = int(std::max<int64_t>(std::min<int64_t>(hi, INT_MAX), INT_MIN));
        low.inclusive = high.inclusive = true;
    } else if (!low.present) {
        shape = 3;
    } else if (!high.present) {
        shape = 2;
    } else {
        int c;
        if (base == rdtString) {
            c = compareText(low.value.toString(), high.value.toString());
        } else {
            const double a = low.value.toDouble(), b = high.value.toDouble();
            c = a < b ? -1 : (a > b ? 1 : 0);
        }
        // Equal bounds leave one key only if both are inclusive; "Amount>=5 and Amount<5" is
        // empty, as is a low bound above the high one.
        shape = c == 0 ? (low.inclusive && high.inclusive ? 1 : 0) : (c < 0 ? 4 : 0);
    }
    if (shape == 0)
        return;
    const int count = index->recordCount();
    if (count == 0)
        return;
    // First position at or above the low key, last at or below the high key, found on the
    // index's values as it read them once, the key converted once: a step of the search compares
    // two values, where converting the key at every step cost more than the rest of a match.
    // Exclusive bounds and values the index holds equal are left to the condition.
    auto firstAtLeast = [&](const QVariant &key) {
        // On a miss the search leaves the position just before the key's place, so the next one is
        // the first above it. For values 10, 20, 20, 30 the key 20 gives position 1, and 15 gives
        // 1 as well.
        int position = 0;
        return index->findValue(key, 0, position) ? position : position + 1;
    };
    auto lastAtMost = [&](const QVariant &key) {
        // On a miss the position is here just behind the key's place. With the same values 20
        // gives 2 and 15 gives 0; a single key 15 thus starts at 1 and ends at 0, and nothing is
        // visited.
        int position = 0;
        return index->findValue(key, 1, position) ? position : position - 1;
    };
    const int start = shape == 3 ? 0 : firstAtLeast(lowKey);
    const int end = shape == 2 ? count - 1 : lastAtMost(shape == 1 ? lowKey : highKey);
    // A range with only a high bound is handed over from the high key downwards, while the other
    // shapes go upwards. The event sees the records in this order, so changing the direction
    // changes the order of the results.
    if (shape == 3) {
        for (int i = end; i >= start; --i)
            krtProcessRecord(fieldVar, condParser, event, index->recordAt(i));
        return;
    }
    for (int i = start; i <= end && i < index->recordCount(); ++i)
        krtProcessRecord(fieldVar, condParser, event, index->recordAt(i));
}
