/*
 * Gathers quantities of provisional resources under a norm item and prices such quantities. The
 * first function walks the item and its descendants, reads their lines and sums by resource into a
 * text whose keys join a code and a resource id. The second takes a text with keys of that form,
 * keeps the entries of one code and adds up quantity times provisional rate. The mix table and the
 * usage precision are members set at the start of an evaluation, before the line helpers that read
 * them.
 */
#include "functions/kce4provisionalfunctions.h"

#include "functions/kce42dkeyvaluearrayfunctions.h"
#include "kconvert.h"
#include "model/kce4mergedsum.h"
#include "kvnexception.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4normpriceinfo.h"
#include "vasto/vastoerror.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcProvisional, "kce4.provisional")

template <class T>
TIntf<T> OwnPV(T *p)
{
    return TIntf<T>::Adopt(p);
}

bool IsIntArgPV(uint8_t t) { return t == edtInteger || t == edtIntegerProvider; }

// Empty when the record's table has no database or the database lacks the table, so callers test
// the result before using it.
TIntf<IKTBTable> DbTableOf(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBDatabase> db = OwnPV(TableOf(record)->database());
    return db ? OwnPV(db->findTable(name)) : TIntf<IKTBTable>();
}

// The item and every item below it through "PID", depth first in the index's order.
void CollectNormItemTree(IKTBTable *table, const TIntf<IKTBRecord> &item, std::set<int32_t> &visited, TKCE4Records &out)
{
    // The id is entered before the descent, so a chain such as 5, 7, 5 raises at the second 5
    // instead of recursing without end.
    if (!visited.insert(item->id()).second)
        throw EVastoError(QStringLiteral("norm item %1 of %2 is its own ancestor through PID")
                              .arg(item->id())
                              .arg(table->fullName()));
    out.push_back(item);
    for (const TIntf<IKTBRecord> &child : RecordsWhere(table, QStringLiteral("PID"), QVariant(item->id())))
        CollectNormItemTree(table, child, visited, out);
}

TIntf<IKTBRecord> ResourceOfLine(IKTBRecord *line, int resField)
{
    // A line without a resource raises rather than being skipped, since a skipped line would make
    // the sum too small without notice.
    TIntf<IKTBRecord> resource = RefRecordOf(line, resField);
    if (!resource)
        throw EVastoError(QStringLiteral("line %1 of %2 has no resource").arg(line->id()).arg(TableOf(line)->fullName()));
    return resource;
}

} // namespace

QString TKCE4NormLMMQuantityArray::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目工料机数量");
}

uint8_t TKCE4NormLMMQuantityArray::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count >= 1 && IsIntArgPV(ParamType(params, 0)) ? 1 : 0;
}

void TKCE4NormLMMQuantityArray::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TIntf<IKXPNode> first = ParamNode(params, 0);
    // Invalid input is passed on as an invalid result, which keeps it distinct from the empty text
    // returned when there is no field.
    if (first->isInvalid()) {
        result->setIsInvalid(true);
        return;
    }
    TIntf<IKTBField> field = GetParamField(first.get());
    if (!field) {
        result->setAsString(QString());
        return;
    }
    TIntf<IKTBRecord> normItem = OwnPV(field->record());
    TIntf<IKTBTable> normTable = TableOf(normItem.get());
    // AddMixQuantities reads both members, so they must be set before the first AddLines. Without
    // a mix table, mixes contribute nothing.
    m_mix = DbTableOf(normItem.get(), QStringLiteral("MixResLMMDetail"));
    m_usageDigits = GetNormUsagePrecision(normItem.get());
    TIntf<IKTBTable> lmm = NormDbTable(normItem.get(), normTable->nameSpace(), QStringLiteral("LMMDetail"));
    TKCE4Records items;
    std::set<int32_t> visited;
    // The walk stands before the try block, so a PID cycle raises out of this function, whereas a
    // failure while reading lines ends in an empty text.
    CollectNormItemTree(normTable.get(), normItem, visited, items);

    // The model relies on an empty text when the lines cannot be read; the failure is logged
    // once per call site so that it is not silent.
    TKCE4StrKeyDoubleValueHash hash;
    try {
        for (const TIntf<IKTBRecord> &item : items)
            if (lmm)
                AddLines(RecordsWhere(lmm.get(), QStringLiteral("NormItemID"), QVariant(item->id())), hash);
        // The text is written only after all items are read; a failure halfway discards the
        // partial sums.
        result->setAsString(hash.ToText());
    } catch (const std::exception &e) {
        // The parameter list pointer identifies the call site, and insert reports true only the
        // first time, so recalculations do not repeat the warning.
        if (m_loggedSites.insert(params).second) {
            const KVNException *kvn = dynamic_cast<const KVNException *>(&e);
            qCWarning(lcProvisional, "KCE4NormLMMQuantityArray on norm item %d of %s: %s", normItem->id(),
                      qPrintable(normTable->fullName()), kvn ? qPrintable(kvn->message()) : e.what());
        }
        result->setAsString(QString());
    }
    // Reached after a caught failure too, so the table reference is not kept until the next
    // evaluation.
    m_mix = TIntf<IKTBTable>();
}

void TKCE4NormLMMQuantityArray::AddLines(const TKCE4Records &lines, TKCE4StrKeyDoubleValueHash &hash)
{
    if (lines.empty())
        return;
    TIntf<IKTBTable> table = TableOf(lines.front().get());
    // The index is looked up once from the first line, which requires that all lines passed in
    // belong to one table.
    const int resField = FieldIndexOf(table.get(), QStringLiteral("ResID"));
    for (const TIntf<IKTBRecord> &line : lines) {
        TIntf<IKTBRecord> resource = ResourceOfLine(line.get(), resField);
        const double quantity = line->asFloat(QStringLiteral("Quantity"));
        // A provisional resource counts as itself and its mix is not opened, so nothing is counted
        // twice. Otherwise a mix is opened only when all three flags are set; other lines add
        // nothing.
        if (resource->asBoolean(QStringLiteral("IsProvisional")))
            AddQuantity(resource.get(), quantity, hash);
        else if (resource->asBoolean(QStringLiteral("IsSiteMixResOrMixMachine")) &&
                 resource->asBoolean(QStringLiteral("IsListDetail")) && resource->asBoolean(QStringLiteral("RateBySum")))
            AddMixQuantities(resource.get(), quantity, hash);
    }
}

void TKCE4NormLMMQuantityArray::AddMixQuantities(IKTBRecord *resource, double quantity,
                                                 TKCE4StrKeyDoubleValueHash &hash)
{
    if (!m_mix)
        return;
    const int resField = FieldIndexOf(m_mix.get(), QStringLiteral("ResID"));
    // Only one level is opened: a component that is itself a mix is not expanded. A Usage of 0.123
    // on a line quantity of 4 gives 0.492, which is added as 0.49 at two usage digits.
    for (const TIntf<IKTBRecord> &sub : RecordsWhere(m_mix.get(), QStringLiteral("MasterResID"), QVariant(resource->id()))) {
        TIntf<IKTBRecord> subResource = ResourceOfLine(sub.get(), resField);
        if (subResource->asBoolean(QStringLiteral("IsProvisional")))
            AddQuantity(subResource.get(),
                        RoundValue(m_usageDigits, 1e-12, sub->asFloat(QStringLiteral("Usage")) * quantity), hash);
    }
}

// Lines that share a resource share one entry: 3 and then 1.5 for resource 42 leave 4.5 under
// "800,42".
void TKCE4NormLMMQuantityArray::AddQuantity(IKTBRecord *resource, double quantity, TKCE4StrKeyDoubleValueHash &hash)
{
    // A computed quantity (1.1 x 3) is the figure it holds, alone or added as the key-value
    // merges add: figures as their decimals combine.
    const QString key = QStringLiteral("800,%1").arg(resource->id());
    if (double *value = hash.Find(key))
        *value = MergedSum(*value, HeldFigure(quantity));
    else
        hash.AddKey(key) = HeldFigure(quantity);
}

QString TKCE4ResourceAmount::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算资源合计");
}

uint8_t TKCE4ResourceAmount::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 3)
        return 0;
    // The arguments are the norm item field, the code to select and the key-value text.
    const uint8_t text = ParamType(params, 2);
    return IsIntArgPV(ParamType(params, 0)) && IsIntArgPV(ParamType(params, 1)) &&
                   (text == edtString || text == edtStringProvider)
               ? 1
               : 0;
}

double TKCE4ResourceAmount::GetResourceRate(IKTBRecord *resource, int fieldIdx)
{
    return resource->asFloatOf(fieldIdx);
}

void TKCE4ResourceAmount::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    // All three arguments must be valid before any is read, as the sum depends on each of them.
    for (int32_t i = 0; i < 3; ++i)
        if (ParamNode(params, i)->isInvalid()) {
            result->setIsInvalid(true);
            return;
        }
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 0).get());
    if (!field) {
        result->setAsFloat(0);
        return;
    }
    TIntf<IKTBRecord> record = OwnPV(field->record());
    TIntf<IKTBTable> resources = DbTableOf(record.get(), QStringLiteral("Resource"));
    // The amount precision comes from the norm item, while the rates come from the resource table
    // of the same database.
    const int digits = GetNormAmountPrecision(record.get());
    const int rateField = resources ? FieldIndexOf(resources.get(), QStringLiteral("ProvisionalRate")) : -1;
    if (rateField < 0)
        return;
    result->setAsFloat(0);
    const int code = ParamNode(params, 1)->asInteger();
    TKCE4StrKeyDoubleValueHash hash(ParamNode(params, 2)->asString());
    FigureTotal amount;
    for (const QString &key : hash.SortedKeys()) {
        // For the key "800,42" the first section is the code and the second the resource id. A
        // first section that is not a number reads as -1.
        if (strToIntDef(key.section(QLatin1Char(','), 0, 0).trimmed(), -1) != code)
            continue;
        TIntf<IKTBRecord> resource =
            OwnPV(resources->findByID(strToIntDef(key.section(QLatin1Char(','), 1, 1).trimmed(), -1)));
        // Each product is rounded before it is added, so the total agrees with the rounded parts:
        // two products of 3 x 1.118 = 3.354 give 6.70 at two digits, not 6.71. An id no longer in
        // the table is passed over.
        if (resource)
            amount += RoundValue(digits, 1e-12, hash.Value(key) * GetResourceRate(resource.get(), rateField));
    }
    result->setAsFloat(amount.value());
}
