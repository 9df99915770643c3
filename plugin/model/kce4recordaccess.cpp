/*
 * Answers small questions about a record or table: where it belongs, where a field stands, which
 * records match a value. References handed out by the engine are put under an owner at once, so
 * callers release nothing by hand. Lookups that find nothing give an empty pointer, false, -1 or
 * an empty list, while a missing Option table and a stored text that is not computed yet are
 * raised as errors.
 */
#include "model/kce4recordaccess.h"

#include "ktbconstdefinterfaces.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbindexinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "vasto/vastoerror.h"

#include <exception>

namespace {

template <class T>
TIntf<T> OwnRA(T *p)
{
    return TIntf<T>::Adopt(p);
}

} // namespace

TIntf<IKTBTable> TableOf(IKTBRecord *record)
{
    return OwnRA(record->table());
}

TIntf<IKTBModel> ModelOf(IKTBRecord *record)
{
    return OwnRA(TableOf(record)->model());
}

// A null model or one without constants has no parameter. The reference that find returns is
// released at once, as only its presence counts.
bool HasModelParam(IKTBModel *model, const QString &name)
{
    IKTBConstDefs *params = model ? model->constDefs() : nullptr;
    if (!params)
        return false;
    TIntf<IKTBConstDefs> held = OwnRA(params);
    return bool(OwnRA(params->find(name)));
}

int FieldIndexOf(IKTBTable *table, const QString &name)
{
    TIntf<IKTBTableSchema> schema = OwnRA(table->tableSchema());
    TIntf<IKTBFieldSchemas> fields = OwnRA(schema->fieldSchemas());
    return fields->indexOf(name);
}

// The schema is released at the end of the constructor, while the field list stays usable through
// the reference kept in m_fields. That is a raw pointer, so the destructor must release it, and a
// copy would release the same reference twice.
TKCE4FieldPositions::TKCE4FieldPositions(IKTBTable *table)
{
    TIntf<IKTBTableSchema> schema = OwnRA(table->tableSchema());
    m_fields = schema->fieldSchemas();
}

TKCE4FieldPositions::~TKCE4FieldPositions()
{
    if (m_fields)
        m_fields->Release();
}

int TKCE4FieldPositions::operator()(const QString &name) const
{
    return m_fields->indexOf(name);
}

bool TableHasField(IKTBTable *table, const QString &name)
{
    return FieldIndexOf(table, name) >= 0;
}

TIntf<IKTBRecord> RefRecordOf(IKTBRecord *record, int fieldIdx)
{
    // Lets a caller pass on the result of FieldIndexOf untested: -1 simply means no record.
    if (fieldIdx < 0)
        return TIntf<IKTBRecord>();
    // A foreign key gives its master without a field object; another reference field answers
    // through its field.
    try {
        return OwnRA(record->masterRecord(fieldIdx));
    } catch (const std::exception &) {
    }
    TIntf<IKTBField> field = OwnRA(record->fields(fieldIdx));
    return field ? OwnRA(field->masterRecord()) : TIntf<IKTBRecord>();
}

TKCE4Records RecordsWhere(IKTBTable *table, const QString &fieldName, const QVariant &value)
{
    TKCE4Records out;
    TIntf<IKTBIndexFiles> indexes = OwnRA(table->indexFiles());
    TIntf<IKTBIndexFile> index = indexes ? OwnRA(indexes->findByName(fieldName)) : TIntf<IKTBIndexFile>();
    // When the field has an index, its answer is final; an empty result is not followed by a walk
    // of the table.
    if (index) {
        TIntf<IKTBRecordList> list = OwnRA(index->findRecords(value));
        for (int i = 0, n = list ? list->count() : 0; i < n; ++i)
            out.push_back(OwnRA(list->records(i)));
        return out;
    }
    const int position = FieldIndexOf(table, fieldName);
    if (position < 0)
        return out;
    for (int i = 0, n = table->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> record = OwnRA(table->records(i));
        // Null fields are skipped before the comparison, so in the walk a null never matches,
        // whatever value is asked for.
        if (!record->isNullOf(position) && record->valueOf(position) == value)
            out.push_back(record);
    }
    return out;
}

QString NormTablePrefix(IKTBRecord *normItem)
{
    return TableOf(normItem)->nameSpace() == QLatin1String("FBFX") ? QStringLiteral("FBFX") : QStringLiteral("CSXM");
}

// Prefix "FBFX" and name "NormItem" look up the table "FBFX:NormItem".
TIntf<IKTBTable> NormDbTable(IKTBRecord *normItem, const QString &prefix, const QString &name)
{
    TIntf<IKTBDatabase> db = OwnRA(TableOf(normItem)->database());
    return db ? OwnRA(db->findTable(prefix + QLatin1Char(':') + name)) : TIntf<IKTBTable>();
}

bool FoundInDict(IKTBTable *dict, IKTBRecord *line)
{
    return dict && bool(OwnRA(dict->locate(QStringLiteral("LMMDetailID"), QVariant(line->id()))));
}

bool HasRecords(IKTBTable *table)
{
    return table && table->recordCount() > 0;
}

TIntf<IKTBTable> ProjectTable(IKTBModel *model, const QString &name)
{
    TIntf<IKTBDatabase> project = OwnRA(model->databases(0));
    return project ? OwnRA(project->findTable(name)) : TIntf<IKTBTable>();
}

TIntf<IKTBRecord> FirstRecord(IKTBTable *table)
{
    return table && table->recordCount() > 0 ? OwnRA(table->records(0)) : TIntf<IKTBRecord>();
}

TIntf<IKTBRecord> NormOptionRecord(IKTBRecord *normItem)
{
    TIntf<IKTBDatabase> db = OwnRA(TableOf(normItem)->database());
    TIntf<IKTBTable> option = OwnRA(db->findTable(QStringLiteral("Option")));
    // Callers read settings from this record, so an absent table is an error here and not an empty
    // result.
    if (!option)
        throw EVastoError(QStringLiteral("the norm item's database has no Option table"));
    return OwnRA(option->records(0));
}

int SupplyCalcStyleOf(IKTBRecord *option)
{
    const QString name = QStringLiteral("SupplyCalcStyle");
    return FindRecordField(option, name) ? option->asInteger(name) : 0;
}

QByteArray StoredCostText(IKTBRecord *record, int fieldIdx)
{
    // Tested before the read, so that the text of a field still waiting for its calculation is not
    // taken for a result.
    if (record->isInvalidOf(fieldIdx))
        throw EKCE4InputNotReady();
    return CostTextBytes(record->asStringOf(fieldIdx));
}

QByteArray StoredCostText(IKTBRecord *record, const QString &fieldName)
{
    if (record->isInvalid(fieldName))
        throw EKCE4InputNotReady();
    return CostTextBytes(record->asString(fieldName));
}
