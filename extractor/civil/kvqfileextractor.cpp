/*
 * Copies a project model into the flat tables of a work model: one file row, then floors,
 * elements, properties and quantities, each with a fresh GUID. Run calls the steps in order, and
 * they hand over through hashes that map the project's integer ids to the new ids, so a step can
 * only refer to what an earlier one has registered. An element attached to rooms gets a separate
 * row per room, known by the pair of its id and the room's id. TFilterQtyProp decides by element
 * type and caption which properties and quantities are kept; its lists are loaded once the element
 * rows exist, because it asks for the types found there. m_target is the table that new rows go
 * to, and each writing step sets it first.
 */
#include "civil/kvqfileextractor.h"
#include "kvncommon/kvnfiguretext.h"

#include "ktbextpropinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "kxpinterfaces.h"
#include "packages/kmxpackagefiles.h"
#include "tasks/kmxtaskinfo.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "vasto/vastostrutils.h"

#include <QDateTime>
#include <QVariant>

namespace {

const QString kBusiness = QStringLiteral("Business");
const QString kBasement = QString::fromUtf8("基础层");
const QString kRoomCaption = QString::fromUtf8("房间");
// Month, day and hour are written without a leading zero. createdate and preparingtime both use
// this form.
const char *const kDateFormat = "yyyy-M-d H:mm:ss";

QString name(const char *latin1) { return QString::fromLatin1(latin1); }

TIntf<IKTBRecord> recordAt(IKTBTable *t, int i) { return TIntf<IKTBRecord>::Adopt(t->records(i)); }
// Tolerates an empty table and may return an empty record, so callers test the result before use.
TIntf<IKTBRecord> byId(IKTBTable *t, int id) { return TIntf<IKTBRecord>::Adopt(t ? t->findByID(id) : nullptr); }

// The field names of a table, so a project model that lacks one reads it as empty instead of
// failing the whole step.
class TFieldNames {
public:
    // Names are stored in lower case and looked up the same way, so the case used by a caller or
    // by the project model does not matter. Without a schema the set stays empty and each field
    // reads as absent.
    explicit TFieldNames(IKTBTable *table)
    {
        TIntf<IKTBTableSchema> schema = TIntf<IKTBTableSchema>::Adopt(table->tableSchema());
        TIntf<IKTBFieldSchemas> fields = TIntf<IKTBFieldSchemas>::Adopt(schema ? schema->fieldSchemas() : nullptr);
        for (int i = 0; fields && i < fields->count(); ++i) {
            TIntf<IKTBFieldSchema> f = TIntf<IKTBFieldSchema>::Adopt(fields->items(i));
            if (f)
                m_names.insert(f->fieldName().toLower());
        }
    }
    bool Has(const QString &field) const { return m_names.contains(field.toLower()); }
    QString Text(IKTBRecord *r, const QString &field) const { return Has(field) ? r->asString(field) : QString(); }
    double Number(IKTBRecord *r, const QString &field) const { return Has(field) ? r->asFloat(field) : 0; }
    int Integer(IKTBRecord *r, const QString &field) const { return Has(field) ? r->asInteger(field) : 0; }
    bool Flag(IKTBRecord *r, const QString &field) const { return Has(field) && r->asBoolean(field); }
    // An absent column counts as null. WriteElements relies on that: in a model without
    // ElementParamPID no element is held back by it.
    bool IsNull(IKTBRecord *r, const QString &field) const { return !Has(field) || r->isNull(field); }

private:
    QSet<QString> m_names;
};

QString noApostrophes(QString text) { return text.replace(QLatin1Char('\''), QLatin1Char(' ')); }

// A day number (days after 1899-12-30, the fraction the time of day) as local date and time.
QString dayText(double days)
{
    // The cast cuts toward zero, so half a millisecond is added away from zero first to round
    // properly on both sides of the base day. 1.25 gives 108000000 ms, which is 6:00:00 on the day
    // after the base day.
    const qint64 msecs = qint64(days * 86400000.0 + (days < 0 ? -0.5 : 0.5));
    const QDateTime when(QDate(1899, 12, 30), QTime(0, 0));
    return when.addMSecs(msecs).toString(QLatin1String(kDateFormat));
}

// An expression of the project model evaluated on one of its records; a text the engine cannot
// evaluate counts as false.
bool holds(IKTBRecord *record, const QString &expression)
{
    try {
        TIntf<IKXPData> value = TIntf<IKXPData>::Adopt(record->evalExpr(expression));
        return value && value->asBoolean();
    } catch (...) {
        return false;
    }
}

// Reports through found whether the definition exists, apart from its text, because a definition
// with an empty value and a missing one both return an empty string.
QString extProp(IKTBFieldSchema *schema, const QString &code, bool *found)
{
    TIntf<IKTBExtPropDefs> defs = TIntf<IKTBExtPropDefs>::Adopt(schema->extPropDefs());
    TIntf<IKTBExtPropDef> def = TIntf<IKTBExtPropDef>::Adopt(defs ? defs->find(code) : nullptr);
    *found = bool(def);
    return def ? def->value() : QString();
}

// How a foreign-key column reaches the text it shows.
struct TForeignDisplay {
    TIntf<IKTBTable> Table; // none: the raw values stay
    QString KeyField;
    QString DisplayField;
    QString Condition;
    QHash<QString, int> Index; // key text to the referenced record's position
    bool Indexed = false;
};

// Works out once per column where its display text comes from. The column's own lookup settings
// come first; the foreign-key interface only fills in a missing table name or key field. There is
// no substitute for a missing display field.
TForeignDisplay foreignDisplay(IKTBModel *project, IKTBFieldSchema *schema)
{
    TForeignDisplay d;
    QString tableName = schema->lookupTableName().trimmed();
    TIntf<IKTBTableSchema> master;
    void *out = nullptr;
    // Not every field schema offers this interface, so it is asked for. The reference it returns
    // passes to Adopt, which is why no Release follows.
    if (schema->QueryInterface(IID_IKTBForeignKeyFieldSchema, &out) == S_OK && out) {
        TIntf<IKTBForeignKeyFieldSchema> fk = TIntf<IKTBForeignKeyFieldSchema>::Adopt(
            static_cast<IKTBForeignKeyFieldSchema *>(out));
        if (tableName.isEmpty())
            tableName = fk->masterTableName().trimmed();
        master = TIntf<IKTBTableSchema>::Adopt(fk->masterTableSchema());
    }
    d.KeyField = schema->lookupResult().trimmed();
    if (d.KeyField.isEmpty() && master)
        d.KeyField = master->primaryKeyFieldName();
    d.DisplayField = schema->lookupDescription().trimmed();
    d.Condition = schema->lookupCondition().trimmed();
    // With any of the three parts missing the result has no table, which displayed takes as the
    // sign to show the raw value.
    if (tableName.isEmpty() || d.KeyField.isEmpty() || d.DisplayField.isEmpty())
        return d;
    d.Table = TIntf<IKTBTable>::Adopt(project->findTable(kBusiness, tableName));
    if (!d.Table)
        return d;
    const TFieldNames fields(d.Table.get());
    // The table is dropped when either column is absent, so that the rows fall back to raw values
    // instead of failing one by one.
    if (!fields.Has(d.KeyField) || !fields.Has(d.DisplayField)) {
        d.Table.reset();
        return d;
    }
    // A key that several records share gives no index; those columns take the condition or
    // the first record of the key.
    d.Indexed = true;
    for (int i = 0; i < d.Table->recordCount(); ++i) {
        TIntf<IKTBRecord> r = recordAt(d.Table.get(), i);
        const QString key = r->asString(d.KeyField);
        // One repeated key discards the whole index, not just that key: keys 1, 2, 2 end the loop
        // at the third record with an empty index.
        if (d.Index.contains(key)) {
            d.Indexed = false;
            d.Index.clear();
            break;
        }
        d.Index.insert(key, i);
    }
    return d;
}

// Tries the index first, then the condition, then a plain search by key. A unique key settles the
// record alone, so the condition is not evaluated for it.
QString displayed(const TForeignDisplay &d, IKTBRecord *row, const QString &column, const QString &raw)
{
    if (!d.Table)
        return raw;
    try {
        if (d.Indexed) {
            const auto it = d.Index.constFind(row->asString(column));
            // A key without a referenced record shows as its raw value, so the property is still
            // written.
            return it == d.Index.constEnd() ? raw : recordAt(d.Table.get(), it.value())->asString(d.DisplayField);
        }
        if (!d.Condition.isEmpty()) {
            // The expression is evaluated on the referencing row, whose column value is inserted
            // by the question mark. Table T, display field N, condition X, key K and column C give
            // T.N[(X) and (K = ?C)].
            const QString expression = QStringLiteral("%1.%2[(%3) and (%4 = ?%5)]")
                                           .arg(d.Table->name(), d.DisplayField, d.Condition, d.KeyField, column);
            TIntf<IKXPData> value = TIntf<IKXPData>::Adopt(row->evalExpr(expression));
            return value ? value->asString() : raw;
        }
        TIntf<IKTBRecord> found = TIntf<IKTBRecord>::Adopt(d.Table->locate(d.KeyField, row->value(column)));
        return found ? found->asString(d.DisplayField) : raw;
    } catch (...) {
        // A reference that cannot be resolved costs only its display text; the exception must not
        // end the extraction over one value.
        return raw;
    }
}

} // namespace

// ---- filter ----

TFilterQtyProp::TFilterQtyProp(IKTBModel *work) : m_work(work)
{
    // Run creates the filter before the element rows are written, so only the table is taken here;
    // its content is read later, by LoadFilters and ElementTypeOf.
    m_elements = TIntf<IKTBTable>::Adopt(work->findTable(kBusiness, name("tb_kvqelement")));
    if (!m_elements)
        throw EVastoError(QStringLiteral("工作模型缺少表 tb_kvqelement"));
}

// Must run after WriteElements and WriteAttachments, since the service is asked only for the
// element types already in the work table.
bool TFilterQtyProp::LoadFilters()
{
    Scopes.clear();
    Conditions.clear();
    TKVQTextList types;
    TIntf<IKTBTable> result = TIntf<IKTBTable>::Adopt(
        m_work->executeSQL(QStringLiteral("select distinct elementtypeid FROM tb_kvqelement order by elementtypeid"), false));
    for (int i = 0; result && i < result->recordCount(); ++i)
        types.append(kgbk::encode(recordAt(result.get(), i)->asString(name("elementtypeid"))));
    // An exception is treated like a refused load. The lists may be half filled by then, so both
    // are cleared below before false is returned.
    try {
        if (TKVQDataLoader::LoadScopeConditions(types, Scopes, Conditions, &m_status))
            return true;
    } catch (...) {
    }
    Scopes.clear();
    Conditions.clear();
    return false;
}

// Keeps each type found, because the same element is asked about again for its other properties
// and quantities.
int TFilterQtyProp::ElementTypeOf(const QByteArray &kvqelementid)
{
    const auto known = m_types.constFind(kvqelementid);
    if (known != m_types.constEnd())
        return known.value();
    TIntf<IKTBRecord> r =
        TIntf<IKTBRecord>::Adopt(m_elements->locate(name("kvqelementid"), QVariant(kgbk::decode(kvqelementid))));
    // An unknown id is not remembered, so it is searched for again at the next call. Both Accepts
    // methods read -1 as a refusal.
    if (!r)
        return -1;
    const int type = r->asInteger(name("elementtypeid"));
    m_types.insert(kvqelementid, type);
    return type;
}

bool TFilterQtyProp::AcceptsProperty(const QByteArray &kvqelementid, const QByteArray &caption)
{
    static const QByteArray wallFlag = kgbk::encode(QString::fromUtf8("内/外墙标志"));
    // Kept whatever the service's lists say and before the type is looked up:
    // TETLExcetuor::WallFlags reads this very property to name the wall type.
    if (vastohash::SameText(caption, wallFlag))
        return true;
    const int type = ElementTypeOf(kvqelementid);
    // List entries join type number and caption without a separator: type 6 with caption 房间 is
    // looked up as "6房间".
    return type != -1 && KVQListHolds(Conditions, QByteArray::number(type) + caption);
}

bool TFilterQtyProp::AcceptsQuantity(const QByteArray &kvqelementid, const QByteArray &description)
{
    // The same kind of key as for properties, but looked up in the list of quantity types.
    const int type = ElementTypeOf(kvqelementid);
    return type != -1 && KVQListHolds(Scopes, QByteArray::number(type) + description);
}

// ---- extractor ----

void TKVQFileExtractor::Execute(IExtractorTask *task, IKTBModel *work, const QByteArray &categoryCode)
{
    TTaskInfo *info = task->TaskInfo();
    TKVQFileManager *files = info ? info->CivilManager() : nullptr;
    // The extraction reads from the opened project model throughout, so a task without one is an
    // error and not an empty result.
    if (!files || !files->ProjectModel())
        throw EVastoError(QStringLiteral("任务没有工程模型"));
    TKVQFileExtractor extractor(task, work, files->ProjectModel(), files->QtyRows(), categoryCode);
    task->ReportProgress("1", "ba", 1);
    if (!task->IsCancelled())
        extractor.Run();
    // Reported also after a cancel. The next step, TETLExcetuor::Run, carries on at 67.
    task->ReportProgress("1", "ba", 66);
}

TKVQFileExtractor::TKVQFileExtractor(IExtractorTask *task, IKTBModel *work, IKTBModel *project,
                                     const TKVQQtyRecordDynArray &rows, const QByteArray &categoryCode)
    : m_task(task), m_work(work), m_project(project), m_rows(rows), m_categoryCode(categoryCode)
{
    // The extractor holds its own reference to the project model for its lifetime, given back in
    // the destructor. The work model gets none here, so the caller has to keep it alive.
    m_project->AddRef();
}

TKVQFileExtractor::~TKVQFileExtractor()
{
    if (m_project)
        m_project->Release();
}

// The code is upper-cased, so type 6 with code "tj" gives "6/TJ". IndexDictionary and
// WriteQuantities must both build their keys here, or the lookup would miss.
QByteArray TKVQFileExtractor::DictionaryKey(int elementType, const QByteArray &code)
{
    return QByteArray::number(elementType) + '/' + code.toUpper();
}

bool TKVQFileExtractor::Cancelled() const { return m_task && m_task->IsCancelled(); }

void TKVQFileExtractor::Progress(int percent)
{
    if (m_task)
        m_task->ReportProgress("1", "ba", percent);
}

// For tables a project may lack; callers test the result. ProjectNeeded is for tables without
// which the step makes no sense, and it throws.
TIntf<IKTBTable> TKVQFileExtractor::Project(const char *table) const
{
    return TIntf<IKTBTable>::Adopt(m_project->findTable(kBusiness, name(table)));
}

TIntf<IKTBTable> TKVQFileExtractor::ProjectNeeded(const char *table) const
{
    TIntf<IKTBTable> t = Project(table);
    if (!t)
        throw EVastoError(QStringLiteral("工程模型缺少表 Business.%1").arg(name(table)));
    return t;
}

TIntf<IKTBTable> TKVQFileExtractor::Work(const char *table) const
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(m_work->findTable(kBusiness, name(table)));
    if (!t)
        throw EVastoError(QStringLiteral("工作模型缺少表 %1").arg(name(table)));
    return t;
}

// Uses whichever table m_target holds at the moment, so a step sets m_target before its first new
// row.
TIntf<IKTBRecord> TKVQFileExtractor::NewTarget() { return TIntf<IKTBRecord>::Adopt(m_target->newRecord()); }

void TKVQFileExtractor::Run()
{
    m_filter = std::make_unique<TFilterQtyProp>(m_work);
    m_rooms = std::make_unique<TIntKeyHash>(257, false);
    // Set before the first step, since file, floor, element, property and quantity rows all carry
    // this id.
    m_fileId = NewGuidText();
    struct Step {
        int percent;
        void (TKVQFileExtractor::*run)();
    };
    // The order is a dependency chain: floors before the elements that point to them, elements
    // before attachments because the room type is found there, both before properties and
    // quantities, which go to their new ids. WriteProperties also loads the filter used by the two
    // steps that write after it, and the dictionary must be indexed before the quantities.
    const Step steps[] = {{5, &TKVQFileExtractor::WriteProject},       {8, &TKVQFileExtractor::WriteFloors},
                          {13, &TKVQFileExtractor::WriteElements},     {20, &TKVQFileExtractor::WriteAttachments},
                          {30, &TKVQFileExtractor::WriteProperties},   {40, &TKVQFileExtractor::WriteRoomProperties},
                          {50, &TKVQFileExtractor::IndexDictionary},   {55, &TKVQFileExtractor::WriteQuantities}};
    try {
        for (const Step &s : steps) {
            Progress(s.percent);
            // A cancel ends the loop between steps; rows already written stay in the work model.
            if (Cancelled())
                break;
            (this->*s.run)();
        }
        Progress(65);
    } catch (...) {
        // The room set is needed only while the steps run, so it is dropped on the failing path as
        // well before the exception goes on to the caller.
        m_rooms.reset();
        throw;
    }
    m_rooms.reset();
}

// A: the project row.
void TKVQFileExtractor::WriteProject()
{
    // Without this table no file row is written, and the reading of the project settings further
    // down is left out too.
    TIntf<IKTBTable> info = Project("ProjInfo");
    if (!info)
        return;
    VastoAssert(info->recordCount() > 0, "工程信息表 ProjInfo 没有记录");
    const TFieldNames fields(info.get());
    TIntf<IKTBRecord> source = recordAt(info.get(), 0);

    int below = 0, above = 0, counted = 0;
    if (TIntf<IKTBTable> floors = Project("Floor")) {
        const TFieldNames ff(floors.get());
        // The flagged floor has to be known before the count, because each floor is placed by
        // comparing its elevation with that one.
        TIntf<IKTBRecord> first;
        for (int i = 0; i < floors->recordCount() && !first; ++i) {
            TIntf<IKTBRecord> r = recordAt(floors.get(), i);
            if (ff.Flag(r.get(), name("FirstFloorFlag")))
                first = r;
        }
        const double firstLevel = first ? ff.Number(first.get(), name("StructuralElevation")) : 0;
        for (int i = 0; i < floors->recordCount(); ++i) {
            TIntf<IKTBRecord> r = recordAt(floors.get(), i);
            if (ff.Text(r.get(), name("description")) == kBasement)
                continue;
            ++counted;
            // The first floor itself counts as above. With the first floor at -0.05, floors at
            // -3.6, -0.05 and 3.0 give 1 below and 2 above. Without a flagged floor each one
            // counts as above.
            if (first && ff.Number(r.get(), name("StructuralElevation")) < firstLevel)
                ++below;
            else
                ++above;
        }
    }

    m_target = Work("tb_kvqfile");
    TIntf<IKTBRecord> row = NewTarget();
    row->setAsString(name("kvqfileid"), kgbk::decode(m_fileId));
    row->setAsString(name("qtyprojcategoryid"), kgbk::decode(m_categoryCode));
    for (const char *f : {"description", "structuretype", "fdtype", "archifeature", "owner", "designingcompany",
                          "contractor", "editinggroup", "editor", "editorcertno", "auditer", "auditercertno"})
        row->setAsString(name(f), fields.Text(source.get(), name(f)));
    row->setAsFloat(name("EavesHeight"), fields.Number(source.get(), name("EavesHeight")));
    row->setAsFloat(name("projectsize"), fields.Number(source.get(), name("projectsize")));
    row->setAsInteger(name("bqdbid"), fields.Integer(source.get(), name("BQDBID")));
    row->setAsInteger(name("normdbid"), fields.Integer(source.get(), name("NormDBID")));
    row->setAsString(name("providedbykvnflag"), QStringLiteral("0"));
    row->setAsString(name("createdate"), QDateTime::currentDateTime().toString(QLatin1String(kDateFormat)));
    // An unset or absent date leaves preparingtime unwritten; converting a missing number would
    // put in the base day instead.
    if (!fields.IsNull(source.get(), name("date")))
        row->setAsString(name("preparingtime"), dayText(source->asFloat(name("date"))));
    // The total of below and above, so 基础层 is not in it.
    row->setAsString(name("floorcount"), QString::number(counted));
    row->setAsInteger(name("belowgroundfloorcount"), below);
    row->setAsInteger(name("abovegroundfloorcount"), above);
    m_target->append(row.get());

    TIntf<IKTBTable> setting = ProjectNeeded("ProjSetting");
    // The settings are read by name and not by record, which takes the property-table interface; a
    // table of this name without it cannot be used.
    void *out = nullptr;
    if (setting->QueryInterface(IID_IKTBPropTable, &out) != S_OK || !out)
        throw EVastoError(QStringLiteral("工程模型的 ProjSetting 不是属性表"));
    TIntf<IKTBPropTable> props = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(out));
    const TFieldNames sf(setting.get());
    // The rule names are set on the record appended above. A setting the project does not have is
    // passed over, so its column stays unwritten.
    for (const char *f : {"bqcalcrulename", "normcalcrulename"})
        if (sf.Has(name(f)))
            row->setAsString(name(f), props->asString(name(f)));
}

// B: the floors.
void TKVQFileExtractor::WriteFloors()
{
    TIntf<IKTBTable> floors = Project("Floor");
    if (!floors)
        return;
    const TFieldNames ff(floors.get());
    TIntf<IKTBRecord> first;
    for (int i = 0; i < floors->recordCount() && !first; ++i) {
        TIntf<IKTBRecord> r = recordAt(floors.get(), i);
        if (ff.Flag(r.get(), name("FirstFloorFlag")))
            first = r;
    }
    // The same reference level as in WriteProject, so the position stored per floor agrees with
    // the counts on the file row.
    const double firstLevel = first ? ff.Number(first.get(), name("StructuralElevation")) : 0;
    m_target = Work("tb_kvqfloor");
    for (int i = 0; i < floors->recordCount(); ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> r = recordAt(floors.get(), i);
        TIntf<IKTBRecord> row = NewTarget();
        const QString description = ff.Text(r.get(), name("description"));
        const int floorId = ff.Integer(r.get(), name("floorid"));
        row->setAsString(name("kvqfileid"), kgbk::decode(m_fileId));
        row->setAsString(name("description"), description);
        if (ff.Flag(r.get(), name("FirstFloorFlag")))
            row->setAsString(name("firstfloorflag"), QStringLiteral("1"));
        row->setAsFloat(name("height"), ff.Number(r.get(), name("Height")));
        row->setAsInteger(name("stdfloorcount"), ff.Integer(r.get(), name("StdFloorCount")));
        row->setAsString(name("code"), ff.Text(r.get(), name("code")));
        // The area comes from the task under the project's own floor id, not the new GUID; without
        // a task it is 0.
        row->setAsFloat(name("floorarea"), m_task ? m_task->AreaOfFloor(floorId) : 0);
        // 1 is at or above the first floor, 2 below it. 0 means undecided: 基础层, or a project
        // without a flagged first floor. TETLExcetuor::CountFloors depends on these values.
        int position = 0;
        if (first && description != kBasement)
            position = ff.Number(r.get(), name("StructuralElevation")) >= firstLevel ? 1 : 2;
        row->setAsInteger(name("position"), position);
        row->setAsInteger(name("startfloorno"), ff.Integer(r.get(), name("startfloorno")));
        const QByteArray id = NewGuidText();
        row->setAsString(name("kvqfloorid"), kgbk::decode(id));
        m_target->append(row.get());
        // The first floor record of an id wins. FloorOf reads this map, so an element's floor must
        // have been written before the element.
        if (!m_floors.FindValue(floorId))
            m_floors.Add(floorId, id);
    }
}

// Finds the type by its code, ignoring case, and returns the record id, which is then compared
// with the ElementTypeID of elements. -1 when no type has that code.
int TKVQFileExtractor::RoomType() const
{
    TIntf<IKTBTable> types = ProjectNeeded("ElementTypeDict");
    const TFieldNames tf(types.get());
    for (int i = 0; i < types->recordCount(); ++i) {
        TIntf<IKTBRecord> r = recordAt(types.get(), i);
        if (tf.Text(r.get(), name("code")).compare(QLatin1String("Room"), Qt::CaseInsensitive) == 0)
            return r->id();
    }
    return -1;
}

// Gathers the ids of elements that have at least one drawing object; several objects of one
// element collapse in the set. WriteElements and WriteColumn leave out the elements that are not
// in it.
QSet<int> TKVQFileExtractor::DrawnElements() const
{
    TIntf<IKTBTable> draw = ProjectNeeded("ElementDrawObj");
    QSet<int> drawn;
    for (int i = 0; i < draw->recordCount(); ++i)
        drawn.insert(recordAt(draw.get(), i)->asInteger(name("ElementID")));
    return drawn;
}

QByteArray TKVQFileExtractor::FloorOf(IKTBRecord *element) const
{
    return m_floors.ValueOf(element->asInteger(name("floorid")));
}

// Writes one element row and registers its new id. hostId -1 means the element on its own; any
// other value means its occurrence in that host, so one project element can have several rows.
void TKVQFileExtractor::AddElementRow(IKTBRecord *element, int oldId, int hostId)
{
    TIntf<IKTBRecord> row = NewTarget();
    row->setAsString(name("kvqfileid"), kgbk::decode(m_fileId));
    row->setAsInteger(name("elementtypeid"), element->asInteger(name("ElementTypeID")));
    row->setAsInteger(name("oldelementid"), oldId);
    const QByteArray floor = FloorOf(element);
    // An element whose floor was not written gets no floor id at all, rather than an empty one.
    if (!IsBlank(floor))
        row->setAsString(name("kvqfloorid"), kgbk::decode(floor));
    row->setAsString(name("description"), element->asString(name("description")));
    // Apostrophes in the stored description are replaced by spaces, so "3'" becomes "3 ".
    const QString stored = row->asString(name("description"));
    if (stored.contains(QLatin1Char('\'')))
        row->setAsString(name("description"), noApostrophes(stored));
    const QByteArray id = NewGuidText();
    row->setAsString(name("kvqelementid"), kgbk::decode(id));
    if (hostId != -1) {
        row->setAsInteger(name("oldelementhostid"), hostId);
        // The pair finds one occurrence, the list below finds all of them. Element 12 in rooms 40
        // and 41 registers "12/40" and "12/41", and under "12" both new ids. WriteQuantities needs
        // the first form, WriteColumn the second.
        const QByteArray pair = QByteArray::number(oldId) + '/' + QByteArray::number(hostId);
        m_attachments.Add(pair, id);
        const QByteArray attached = QByteArray::number(oldId);
        std::vector<QByteArray> *list = m_attached.Get(attached);
        if (!list) {
            list = new std::vector<QByteArray>;
            m_attached.Add(attached, list);
        }
        list->push_back(id);
    } else {
        // Only free-standing rows go in here, so a lookup in m_elements does not return the
        // occurrence in a room.
        m_elements.Add(oldId, id);
    }
    m_target->append(row.get());
}

// C: the elements.
void TKVQFileExtractor::WriteElements()
{
    TIntf<IKTBTable> elements = ProjectNeeded("Element");
    const QSet<int> drawn = DrawnElements();
    // Kept as a member because WriteAttachments compares hosts with it; that step must therefore
    // come later.
    m_roomType = RoomType();
    const TFieldNames ef(elements.get());
    m_target = Work("tb_kvqelement");
    for (int i = 0; i < elements->recordCount(); ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> r = recordAt(elements.get(), i);
        const int id = r->id();
        // Passes over elements that are not drawn and those whose ElementParamPID is set; neither
        // gets a row of its own.
        if (!drawn.contains(id) || !ef.IsNull(r.get(), name("ElementParamPID")))
            continue;
        // Rooms get no element row. Their ids are only remembered, with a null value since the
        // hash serves as a set, so that WriteQuantities can recognise a room as host.
        if (r->asInteger(name("ElementTypeID")) == m_roomType) {
            const int elementId = r->asInteger(name("ElementID"));
            if (!m_rooms->FindValue(elementId))
                m_rooms->Add(elementId, nullptr);
            continue;
        }
        if (!m_elements.FindValue(id))
            AddElementRow(r.get(), id, -1);
    }
}

// D: elements attached to rooms, one row per room.
void TKVQFileExtractor::WriteAttachments()
{
    TIntf<IKTBTable> types = ProjectNeeded("ElementTypeDict");
    TIntf<IKTBTable> elements = ProjectNeeded("Element");
    const TFieldNames tf(types.get());
    m_target = Work("tb_kvqelement");
    for (int t = 0; t < types->recordCount(); ++t) {
        if (Cancelled())
            return;
        const QString code = tf.Text(recordAt(types.get(), t).get(), name("code"));
        // Table and column names are built from the type code: code X means table X_Attached, with
        // the attached element in column XID and its host in ElementID. Types without such a table
        // or columns are passed over.
        TIntf<IKTBTable> attached = TIntf<IKTBTable>::Adopt(m_project->findTable(kBusiness, code + QLatin1String("_Attached")));
        if (!attached)
            continue;
        const TFieldNames af(attached.get());
        const QString attachedField = code + QLatin1String("ID");
        if (!af.Has(name("ElementID")) || !af.Has(attachedField))
            continue;
        for (int i = 0; i < attached->recordCount(); ++i) {
            if (Cancelled())
                return;
            TIntf<IKTBRecord> r = recordAt(attached.get(), i);
            const int hostId = r->asInteger(name("ElementID"));
            const int attachedId = r->asInteger(attachedField);
            // Both ends of the link must still exist: the host is needed for its type, the
            // attached element for the content of the row.
            TIntf<IKTBRecord> host = byId(elements.get(), hostId);
            TIntf<IKTBRecord> element = byId(elements.get(), attachedId);
            if (!host || !element)
                continue;
            // A pair listed twice gets one row; a second would take the same key in m_attachments.
            if (m_attachments.FindValue(QByteArray::number(attachedId) + '/' + QByteArray::number(hostId)))
                continue;
            // Only rooms count as hosts here; attachments to other elements make no extra row.
            if (host->asInteger(name("ElementTypeID")) != m_roomType)
                continue;
            AddElementRow(element.get(), attachedId, hostId);
        }
    }
}

// Appends without checking for duplicates or consulting the filter; both property steps ask
// AcceptsProperty before they call it, and m_target must be the property table by then.
void TKVQFileExtractor::AddProperty(const QByteArray &target, const QString &code, const QString &caption,
                                    const QString &value)
{
    TIntf<IKTBRecord> row = NewTarget();
    row->setAsString(name("KVQElementPropID"), kgbk::decode(NewGuidText()));
    row->setAsString(name("kvqfileid"), kgbk::decode(m_fileId));
    row->setAsString(name("KVQElementID"), kgbk::decode(target));
    row->setAsString(name("code"), code);
    row->setAsString(name("description"), caption);
    row->setAsString(name("Value"), value);
    m_target->append(row.get());
}

// E: the properties of the geometry and attribute tables.
void TKVQFileExtractor::WriteProperties()
{
    // Without the service's filters every property would be kept, and the step told as done.
    if (!m_filter->LoadFilters()) {
        // The status from the failed load goes to the task, and the step ends before a single
        // property row is written.
        if (m_task)
            m_task->FailAfter(m_filter->Status());
        return;
    }
    const QSet<int> drawn = DrawnElements();
    TIntf<IKTBTable> types = ProjectNeeded("ElementTypeDict");
    const TFieldNames tf(types.get());
    m_target = Work("tb_kvqelementprop");
    for (int t = 0; t < types->recordCount(); ++t) {
        const QString code = tf.Text(recordAt(types.get(), t).get(), name("code"));
        // Each element type can have two property tables, named by its code and these suffixes; a
        // project that lacks one simply has no properties from it.
        for (const char *suffix : {"_GEO", "_KVQ"}) {
            if (Cancelled())
                return;
            TIntf<IKTBTable> table =
                TIntf<IKTBTable>::Adopt(m_project->findTable(kBusiness, code + QLatin1String(suffix)));
            if (table)
                WritePropertyTable(table.get(), drawn);
        }
    }
}

void TKVQFileExtractor::WritePropertyTable(IKTBTable *table, const QSet<int> &drawn)
{
    // Without this column the records cannot be assigned to elements, so the whole table is left
    // out.
    if (!TFieldNames(table).Has(name("ElementID")))
        return;
    std::vector<TElementPropSchema> columns;
    TIntf<IKTBTableSchema> schema = TIntf<IKTBTableSchema>::Adopt(table->tableSchema());
    TIntf<IKTBFieldSchemas> fields = TIntf<IKTBFieldSchemas>::Adopt(schema ? schema->fieldSchemas() : nullptr);
    for (int i = 0; fields && i < fields->count(); ++i) {
        TElementPropSchema c;
        c.Schema = TIntf<IKTBFieldSchema>::Adopt(fields->items(i));
        bool isPublic = false, visible = false;
        // The two flags are expressions. Here it only matters that both are defined; WriteColumn
        // evaluates them on each record.
        c.PublicFlag = extProp(c.Schema.get(), QStringLiteral("PublicFlag"), &isPublic);
        c.VisibleFlag = extProp(c.Schema.get(), QStringLiteral("VisibleFlag"), &visible);
        if (isPublic && visible)
            columns.push_back(std::move(c));
    }
    for (const TElementPropSchema &c : columns) {
        if (Cancelled())
            return;
        WriteColumn(table, c, drawn);
    }
}

// Goes through one column over all records of the table, so the caption and the foreign lookup are
// worked out once and not per value.
void TKVQFileExtractor::WriteColumn(IKTBTable *table, const TElementPropSchema &column, const QSet<int> &drawn)
{
    const QString field = column.Schema->fieldName();
    QString caption = column.Schema->displayName();
    // The field name stands in for a missing caption. This text is both what the filter compares
    // and what becomes the property's description.
    if (caption.isEmpty())
        caption = field;
    const QByteArray captionBytes = kgbk::encode(caption);
    TForeignDisplay foreign;
    const bool isForeign = column.Schema->fieldKind() == 1;
    if (isForeign)
        foreign = foreignDisplay(m_project, column.Schema.get());
    for (int i = 0; i < table->recordCount(); ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> r = recordAt(table, i);
        // Evaluated per record, so the same column can be shown for one element and hidden for
        // another.
        if (!holds(r.get(), column.PublicFlag) || !holds(r.get(), column.VisibleFlag))
            continue;
        const int elementId = r->asInteger(name("ElementID"));
        if (!drawn.contains(elementId))
            continue;
        QString value = r->asString(field);
        if (isForeign)
            value = displayed(foreign, r.get(), field, value);
        // One project value can go to several rows: the element's own and each of its occurrences
        // in rooms. With a row of its own and occurrences in rooms 40 and 41, element 12 yields up
        // to three property rows.
        std::vector<QByteArray> targets;
        const QByteArray own = m_elements.ValueOf(elementId);
        if (!IsBlank(own))
            targets.push_back(own);
        if (const std::vector<QByteArray> *list = m_attached.Get(QByteArray::number(elementId)))
            targets.insert(targets.end(), list->begin(), list->end());
        for (const QByteArray &target : targets)
            if (m_filter->AcceptsProperty(target, captionBytes))
                AddProperty(target, field, caption, value);
    }
}

// F: the room of every attached element as its property.
void TKVQFileExtractor::WriteRoomProperties()
{
    TIntf<IKTBTable> elements = ProjectNeeded("Element");
    m_target = Work("tb_kvqelementprop");
    const QByteArray caption = kgbk::encode(kRoomCaption);
    for (const TStrKeyStrHash::TEntry *e : m_attachments.Entries()) {
        if (Cancelled())
            return;
        // Undoes the key made in AddElementRow: "12/40" splits into attached element 12 and host
        // 40. The order matters, since only the host's description is written as the value.
        const int slash = e->Key.indexOf('/');
        TIntf<IKTBRecord> attached = byId(elements.get(), e->Key.left(slash).toInt());
        TIntf<IKTBRecord> host = byId(elements.get(), e->Key.mid(slash + 1).toInt());
        if (!attached || !host)
            continue;
        // The entry's value is the new id of this one occurrence, so an element in two rooms gets
        // a different room name on each of its rows.
        if (m_filter->AcceptsProperty(e->Value, caption))
            AddProperty(e->Value, QStringLiteral("Room"), kRoomCaption, host->asString(name("description")));
    }
}

// G: the quantity dictionary by element type and code; the first row of a key wins.
void TKVQFileExtractor::IndexDictionary()
{
    m_dictionary.Clear();
    // A project without the dictionary leaves the index empty, and WriteQuantities then writes no
    // rows.
    TIntf<IKTBTable> dict = Project("QtyDict");
    if (!dict)
        return;
    for (int i = 0; i < dict->recordCount(); ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> r = recordAt(dict.get(), i);
        const QByteArray key =
            DictionaryKey(r->asInteger(name("ElementTypeID")), kgbk::encode(r->asString(name("code"))));
        // Holds the record id rather than the record; WriteQuantities fetches the entry by it for
        // the description and the unit.
        if (!m_dictionary.FindValue(key))
            m_dictionary.Add(key, r->id());
    }
}

// H: the quantities, merged per element, bill flag and code.
void TKVQFileExtractor::WriteQuantities()
{
    m_target = Work("tb_kvqelementqty");
    TIntf<IKTBTable> elements = ProjectNeeded("Element");
    TIntf<IKTBTable> dict = Project("QtyDict");
    // Maps the merge key to a position in written and quantities, which have to grow together for
    // that position to be right in both.
    TStrKeyHash merged(257, false);
    std::vector<TIntf<IKTBRecord>> written;
    std::vector<FigureTotal> quantities; // each written row's merged quantity, one total per row
    for (const TKVQQtyRecord &q : m_rows) {
        if (Cancelled())
            return;
        QByteArray target;
        // Chooses the row that gets the quantity. A host quantity goes to the host's own row; one
        // without a different host goes to the element's own row; the rest belong to an element
        // inside a host.
        if (q.IsHostElement)
            target = m_elements.ValueOf(q.HostElementID);
        else if (q.HostElementID == -1 || q.HostElementID == q.ElementID)
            target = m_elements.ValueOf(q.ElementID);
        else {
            // Attached element first, then host, the same order as in AddElementRow; swapped, the
            // pair would not be found.
            target = m_attachments.ValueOf(QByteArray::number(q.ElementID) + '/' + QByteArray::number(q.HostElementID));
            // When the host is a known room but the pair has no row, the quantity falls back to
            // the element's own row instead of being dropped.
            if (IsBlank(target) && m_rooms && m_rooms->FindValue(q.HostElementID))
                target = m_elements.ValueOf(q.ElementID);
        }
        // No row was written for this element, for instance because it is not drawn, so its
        // quantity has nothing to belong to.
        if (IsBlank(target))
            continue;
        // The element is needed for its type, which is part of the dictionary key. A record with
        // ElementID -1 concerns the host alone, so the host's type is used.
        TIntf<IKTBRecord> element = byId(elements.get(), q.ElementID == -1 ? q.HostElementID : q.ElementID);
        if (!element || !dict)
            continue;
        const QByteArray code(q.Code.data(), int(q.Code.size()));
        const qintptr dictId = m_dictionary.ValueOf(DictionaryKey(element->asInteger(name("ElementTypeID")), code));
        // A code that the dictionary does not list for this element type is dropped, since the
        // description the filter needs comes from there.
        if (dictId == -1)
            continue;
        TIntf<IKTBRecord> entry = byId(dict.get(), int(dictId));
        if (!entry)
            continue;
        const QString description = entry->asString(name("description"));
        if (!m_filter->AcceptsQuantity(target, kgbk::encode(description)))
            continue;
        // The flag is part of the key, so bill and ordinary quantities of one code stay in
        // separate rows: target/1/code and target/0/code.
        const QByteArray key = target + '/' + (q.IsBillQty ? '1' : '0') + '/' + code;
        if (const TStrKeyHash::TEntry *e = merged.FindValue(key)) {
            IKTBRecord *row = written.at(size_t(e->Value)).get();
            FigureTotal &quantity = quantities.at(size_t(e->Value));
            // A repeat adds to the row already written and makes no new one: 2.5 followed by 1.5
            // leaves one row with 4. The running total is kept outside the row, and the row's
            // value is rewritten from it each time.
            quantity += q.Value;
            row->setAsFloat(name("Value"), quantity.value());
            continue;
        }
        TIntf<IKTBRecord> row = NewTarget();
        row->setAsString(name("KVQElementQtyID"), kgbk::decode(NewGuidText()));
        row->setAsString(name("kvqfileid"), kgbk::decode(m_fileId));
        row->setAsString(name("KVQElementID"), kgbk::decode(target));
        row->setAsString(name("code"), kgbk::decode(code));
        row->setAsString(name("description"), description);
        row->setAsString(name("unit"), entry->asString(name("unit")));
        row->setAsFloat(name("Value"), q.Value);
        row->setAsString(name("IsHostElementFlag"), q.IsHostElement ? QStringLiteral("1") : QStringLiteral("0"));
        row->setAsBoolean(name("isbillqty"), q.IsBillQty != 0);
        m_target->append(row.get());
        // The size before the push is the index this row is about to take, so this line has to
        // stay ahead of the push_back.
        merged.Add(key, qintptr(written.size()));
        written.push_back(row);
        // The total starts with the first value, so a later repeat adds to it and not to 0.
        quantities.emplace_back(q.Value);
    }
}
