/*
 * Runs the rebar index calculation from start to end: it fills the tables of the work model and
 * then lets the five calculators run over them. LoadServerData copies two service replies into
 * dictionary and definition tables, Floors and Bars copy the project's floors and bar rows, and
 * Projects writes the project rows. The order matters, because Bars looks up the group map Run
 * builds from the loaded types and the place map of Floors, and Projects writes the floor counts
 * of Floors. Cancellation is polled between steps and ends the run with the load result; a failed
 * load marks the task as failed, yet the local steps still go on.
 */
#include "rebar/krbindexcalc.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "packages/kmxpackagefiles.h"
#include "rebar/krbcalculators.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "vasto/vastointf.h"
#include "utils/vastoktbfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Selects the conversion and the setter copyRows uses for a member; only Integer can refuse a
// value.
enum Kind { Text, Integer, Float, Boolean };

// Maps one key of a reply object to one table column. JSON keys are case-sensitive, so the key
// must be spelled as the service sends it.
struct Member {
    const char *key;
    const char *column;
    Kind kind;
};

// The result may be null; callers test it, or use needed() where the run cannot go on without the
// table.
TIntf<IKTBTable> table(IKTBModel *m, const char *db, const char *name)
{
    return TIntf<IKTBTable>::Adopt(m->findTable(QString::fromLatin1(db), QString::fromLatin1(name)));
}

TIntf<IKTBTable> needed(IKTBModel *work, const char *name)
{
    TIntf<IKTBTable> t = table(work, "BusinessDB", name);
    // The text says that the rebar work model lacks the named table. Nothing in this run catches
    // the error, so it leaves Run.
    if (!t)
        throw EVastoError(QStringLiteral("钢筋工作模型缺少表 %1").arg(QString::fromLatin1(name)));
    return t;
}

// Service values may come as numbers or as texts; a missing or other value reads as 0, false or "".
double toNumber(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    // Blanks around a number are dropped, so " 12.5 " reads as 12.5; a text that is no number
    // gives 0.
    return v.isString() ? v.toString().trimmed().toDouble() : 0;
}

QString toText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15); // no figure rounded: a reply value's 15 digits, as typed
    if (v.isBool())
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return QString();
}

bool toBool(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    // Among texts only "true" in any case and "1" count as true; "2" reads as false, while the
    // number 2 reads as true.
    if (v.isString())
        return v.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || v.toString() == "1";
    return v.isDouble() && v.toDouble() != 0;
}

// An id or a count: a whole number within the integer range; nan, infinities and fractions are
// none.
bool toInteger(const QJsonValue &v, int &out)
{
    const double number = toNumber(v);
    // The range test is negated so that nan, which fails both comparisons, is refused too. It must
    // precede the cast, since converting an out-of-range double to int is undefined. "12" gives
    // 12, 3.5 is refused, and a missing value gives 0 and is accepted.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) ||
        number != std::trunc(number))
        return false;
    out = int(number);
    return true;
}

// False when a value cannot be taken; the rows copied so far stay for the caller to take out.
bool copyRows(IKTBModel *work, const char *name, const QJsonValue &rows, std::initializer_list<Member> members,
              IExtractorTask *task)
{
    // A work model without the table is no error: the rows are skipped and the copy counts as
    // done.
    TIntf<IKTBTable> t = table(work, "BusinessDB", name);
    if (!t)
        return true;
    // A missing key or a value that is no array gives an empty array, hence no rows and success.
    for (const QJsonValue &v : rows.toArray()) {
        // Cancelling is no failure either: the caller goes on to keep the rows copied so far, and
        // Run stops at its next check.
        if (task->IsCancelled())
            return true;
        const QJsonObject o = v.toObject();
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->newRecord());
        for (const Member &m : members) {
            const QString column = QString::fromLatin1(m.column);
            const QJsonValue value = o.value(QString::fromLatin1(m.key));
            int integer = 0;
            switch (m.kind) {
            case Integer:
                if (!toInteger(value, integer))
                    return false;
                r->setAsInteger(column, integer);
                break;
            case Float: r->setAsFloat(column, toNumber(value)); break;
            case Boolean: r->setAsBoolean(column, toBool(value)); break;
            default: r->setAsString(column, toText(value)); break;
            }
        }
        // Appended only once its members are all set, so a refused value never leaves a
        // half-filled row in the table.
        t->append(r.get());
    }
    return true;
}

// The rows one reply adds: unless kept, they are taken out again, so a reply whose copy fails
// half-way leaves the work tables as they were.
class ReplyRows {
public:
    // Must be constructed before the first row is copied, as the counts taken here are what the
    // destructor goes back to. Tables the model lacks are passed over.
    ReplyRows(IKTBModel *work, std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            if (TIntf<IKTBTable> t = table(work, "BusinessDB", name)) {
                // Read while t still holds the table; the next statement moves it away.
                const int count = t->recordCount();
                m_tables.push_back({std::move(t), count});
            }
    }
    ~ReplyRows()
    {
        if (m_kept)
            return;
        // Nothing may leave a destructor: it is implicitly noexcept, so an escaping error would
        // end the program. Rows are taken from the end, so with 3 rows before and 2 added, indexes
        // 4 and 3 go and the first three stay in place.
        try {
            for (auto &entry : m_tables)
                while (entry.first->recordCount() > entry.second)
                    entry.first->removeAt(entry.first->recordCount() - 1);
        } catch (...) {
            // Unwinding already: the first error is the one to report.
        }
    }
    // To be called after the last copy of a reply; a return or an error before it undoes the rows
    // of the tables named in the constructor.
    void keep() { m_kept = true; }

private:
    std::vector<std::pair<TIntf<IKTBTable>, int>> m_tables;
    bool m_kept = false;
};

// Element 0 of a reply array, or none when the reply is no array or an empty one.
bool firstElement(const QByteArray &reply, QJsonObject &first)
{
    if (reply.isEmpty())
        return false;
    // Replies are GBK bytes, but the JSON parser takes UTF-8 only, hence the way through decode.
    const QJsonDocument doc = QJsonDocument::fromJson(kgbk::decode(reply).toUtf8());
    if (!doc.isArray() || doc.array().isEmpty())
        return false;
    first = doc.array().at(0).toObject(); // no object: every array reads as empty
    return true;
}

// For the texts of the bar rows, which are held as GBK bytes.
QString gbk(const std::string &s) { return kgbk::decode(QByteArray::fromStdString(s)); }

} // namespace

// The maps, floor counts and summary live in this local object, so nothing carries over from one
// run to the next.
bool TKRBIndexCalc::Execute(IExtractorTask *task, TKRBFileManager *files, IKTBModel *work)
{
    TKRBIndexCalc calc(task, files, work);
    return calc.Run();
}

TKRBIndexCalc::TKRBIndexCalc(IExtractorTask *task, TKRBFileManager *files, IKTBModel *work)
    : m_task(task), m_files(files), m_work(work)
{
}

bool TKRBIndexCalc::Cancelled() { return m_task->IsCancelled(); }

void TKRBIndexCalc::Progress(const char *step, int percent) { m_task->ReportProgress("1", step, percent); }

// Fills both dictionaries from one reply or, if a value is refused, neither. False also means a
// reply that is empty, no array or an array without elements.
bool TKRBIndexCalc::CopyModelReply(const QByteArray &reply, IKTBModel *work, IExtractorTask *task)
{
    QJsonObject model;
    if (!firstElement(reply, model))
        return false;
    // Must name the tables copied below; rows of a table left out here would stay after a failure.
    ReplyRows rows(work, {"ElementTypeDict", "ElementGroupDict"});
    task->ReportProgress("1", "ba", 7);
    if (!copyRows(work, "ElementTypeDict", model.value("type"),
                  {{"elementtypeid", "elementtypeid", Integer}, {"elementtypepid", "elementtypepid", Integer},
                   {"elementgroupid", "elementgroupid", Integer}, {"description", "description", Text}},
                  task))
        return false;
    task->ReportProgress("1", "ba", 8);
    if (!copyRows(work, "ElementGroupDict", model.value("group"),
                  {{"elementgroupid", "elementgroupid", Integer}, {"description", "description", Text}}, task))
        return false;
    rows.keep();
    return true;
}

// Works like CopyModelReply, for the three definition tables. A fraction in a single "ord", for
// example, takes out the elements and features already copied as well.
bool TKRBIndexCalc::CopyElementReply(const QByteArray &reply, IKTBModel *work, IExtractorTask *task)
{
    QJsonObject elements;
    if (!firstElement(reply, elements))
        return false;
    ReplyRows rows(work, {"KRBElement", "KRBFeature", "KRBExtenalProperty"});
    task->ReportProgress("1", "ba", 12);
    if (!copyRows(work, "KRBElement", elements.value("krbElement"),
                  {{"modelid", "ModelID", Integer}, {"elementcode", "ElementCode", Text},
                   {"elementname", "ElementName", Text}, {"denominator", "Denominator", Text},
                   {"denominatorratio", "DenominatorRatio", Float}, {"unit", "Unit", Text},
                   {"denominatorunit", "DenominatorUnit", Text}, {"dimoptionvalue", "DimoptionValue", Text},
                   {"otherdim", "Otherdim", Text}, {"complutestyle", "CompluteStyle", Integer}},
                  task))
        return false;
    task->ReportProgress("1", "ba", 15);
    if (!copyRows(work, "KRBFeature", elements.value("krbFeature"),
                  {{"elementcode", "ElementCode", Text}, {"elementname", "ElementName", Text},
                   {"level", "level", Integer}, {"modelid", "ModelID", Integer},
                   {"dimoptionvalue", "DimOptionValue", Text}, {"appendchild", "AppendChild", Boolean},
                   {"ord", "ord", Integer}},
                  task))
        return false;
    task->ReportProgress("1", "ba", 17);
    if (!copyRows(work, "KRBExtenalProperty", elements.value("krbExtProperty"),
                  {{"modelid", "ModelID", Integer}, {"propertyname", "PropertyName", Text},
                   {"fieldname", "FieldName", Text}, {"conditionfilter", "ConditionFilter", Text}},
                  task))
        return false;
    task->ReportProgress("1", "ba", 19);
    rows.keep();
    return true;
}

// Fetches the definitions only if the dictionaries were taken. The result tells whether both
// replies were loaded, and Run hands it to its caller.
bool TKRBIndexCalc::LoadServerData()
{
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    Progress("ba", 5);
    const bool modelLoaded = CopyModelReply(storage->ServerGet("krb/krb-proj!krbModelData.do", QByteArray()), m_work, m_task);
    // Leaves before Fail(), so a run the user cancelled is not marked as failed as well.
    if (Cancelled())
        return modelLoaded;
    Progress("ba", 10);
    bool elementsLoaded = false;
    if (modelLoaded) {
        // Cancelled just before the second request: counted as loaded, so that the test below does
        // not call Fail().
        if (Cancelled())
            elementsLoaded = true;
        else
            elementsLoaded = CopyElementReply(storage->ServerGet("krb/krb-proj!krbElementData.do", QByteArray()), m_work, m_task);
    }
    if (!modelLoaded || !elementsLoaded)
        m_task->Fail();
    return modelLoaded && elementsLoaded;
}

// Copies the project's floors into KRBFloor and sorts them into above and below ground. Without a
// project model it returns at once and the table gets no rows.
void TKRBIndexCalc::Floors()
{
    IKTBModel *project = m_files ? m_files->ProjectModel() : nullptr;
    if (!project)
        return;
    TIntf<IKTBTable> target = needed(m_work, "KRBFloor");
    m_places.Clear();
    m_above = m_below = 0;
    // Stays 0 when no floor is flagged as the first; floors are then sorted by the sign of their
    // elevation.
    double ground = 0;
    TIntf<IKTBTable> first = TIntf<IKTBTable>::Adopt(
        project->executeSQL(QStringLiteral("select StructuralElevation from Floor where FirstFloorFlag = true"), false));
    if (first && first->recordCount() > 0) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(first->records(0));
        ground = r->asFloat(QStringLiteral("StructuralElevation"));
    }
    Progress("ba", 26);
    TIntf<IKTBTable> floors = table(project, "Business", "Floor");
    for (int i = 0; floors && i < floors->recordCount(); ++i) {
        if (Cancelled())
            break;
        TIntf<IKTBRecord> f = TIntf<IKTBRecord>::Adopt(floors->records(i));
        const int id = f->asInteger(QStringLiteral("FloorID"));
        const bool firstFloor = f->asBoolean(QStringLiteral("FirstFloorFlag"));
        const double elevation = f->asFloat(QStringLiteral("StructuralElevation"));
        const QString description = f->asString(QStringLiteral("Description"));
        // 1 is at or above ground, 2 below. With ground at -0.1, a floor at 3.5 gets 1 and one at
        // -4.2 gets 2; a flagged first floor gets 1 whatever its elevation.
        const int place = firstFloor || elevation >= ground ? 1 : 2;
        // The first floor row with an ID decides; later rows with the same ID are still written
        // and counted.
        if (!m_places.FindValue(id))
            m_places.Add(id, QByteArray::number(place));
        int written = place;
        // The foundation floor is written with place 0 and left out of both counts. The map above
        // keeps its 1 or 2, so bars on that floor still get a place above or below ground.
        if (description.compare(QStringLiteral("基础层"), Qt::CaseInsensitive) == 0)
            written = 0;
        else
            ++(place == 1 ? m_above : m_below);
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(target->newRecord());
        r->setAsInteger(QStringLiteral("FloorID"), id);
        r->setAsString(QStringLiteral("Description"), description);
        r->setAsBoolean(QStringLiteral("FirstFloorFlag"), firstFloor);
        r->setAsFloat(QStringLiteral("StructuralElevation"), elevation);
        r->setAsFloat(QStringLiteral("FloorArea"), m_task->AreaOfFloor(id));
        r->setAsInteger(QStringLiteral("Place"), written);
        target->append(r.get());
    }
    Progress("ba", 29);
}

// Copies the bar rows into the table the calculators sum, adding group, place and a flag for
// unknown types. Needs m_types and m_places filled beforehand; otherwise the rows get the fallback
// values -1 and 0.
void TKRBIndexCalc::Bars()
{
    TIntf<IKTBTable> target = needed(m_work, "KRBBarQtyDetail");
    TIntf<IKTBTable> types = table(m_work, "BusinessDB", "ElementTypeDict");
    static const TKRBBarQtyDetailRecordDynArray none;
    // The static empty list gives the reference something lasting to bind to when there are no
    // files, without copying the bars.
    const TKRBBarQtyDetailRecordDynArray &bars = m_files ? m_files->Rows().Bars : none;
    const int n = int(bars.size());
    // At least 1, since k % 0 is undefined for fewer than 60 bars. With 600 bars the step is 10:
    // bar 0 reports 60, bar 350 reports 95, and the rest report nothing, leaving 96 to Run.
    const int step = std::max(1, n / 60);
    int percent = 60;
    for (int k = 0; k < n; ++k) {
        if (Cancelled())
            return;
        if (k % step == 0 && percent < 96)
            Progress("ba", percent++);
        const TKRBBarQtyDetailRecord &b = bars[size_t(k)];
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(target->newRecord());
        // The three helpers write to the record of this pass, so they are made anew for each bar.
        auto i = [&](const char *name, int v) { r->setAsInteger(QString::fromLatin1(name), v); };
        auto f = [&](const char *name, double v) { r->setAsFloat(QString::fromLatin1(name), v); };
        auto s = [&](const char *name, const std::string &v) { r->setAsString(QString::fromLatin1(name), gbk(v)); };
        r->setAsBoolean(QStringLiteral("IsNModel"), b.IsNModel != 0);
        r->setAsBoolean(QStringLiteral("Visible"), b.Visible != 0);
        i("OwnerID", b.OwnerID), i("DiameterID", b.DiameterID), i("BarLevel", b.BarLevel), i("BarCount", b.BarCount);
        i("Joint", b.Joint), i("JointType", b.JointType), i("BarLB", b.BarLB), i("ReportBarLB", b.ReportBarLB);
        i("BarType", b.BarType), i("EntType", b.EntType), i("BarNumIndex", b.BarNumIndex);
        i("PrecastType", b.PrecastType), i("BarPicID", b.BarPicID), i("SingleLength", b.SingleLength);
        i("FloorID", b.FloorID), i("ReportFloorID", b.ReportFloorID), i("EntTypeIndex", b.EntTypeIndex);
        i("EntCount", b.EntCount), i("FloorIndex", b.FloorIndex), i("StdFloorCount", b.StdFloorCount);
        i("StartFloorNo", b.StartFloorNo);
        f("Diameter", b.Diameter), f("Wastage", b.Wastage), f("SingleWeight", b.SingleWeight);
        s("BarNum", b.BarNum), s("DiameterName", b.DiameterName), s("Params", b.Params), s("Expr", b.Expr);
        s("EntName", b.EntName), s("EntTypeName", b.EntTypeName), s("SumInfo", b.SumInfo);
        s("DetailType", b.DetailType), s("FloorName", b.FloorName);
        const auto *group = m_types.FindValue(b.EntType);
        // -1 marks a type without a group; it cannot be mixed up with an ID of 0, which a missing
        // service value turns into.
        i("GroupID", group ? group->Value.toInt() : -1);
        const auto *place = m_places.FindValue(b.FloorID);
        // 0 means the floor ID is not in the map, as opposed to 1 above and 2 below ground.
        i("OverOrFlow", place ? place->Value.toInt() : 0);
        bool known = false;
        if (types) {
            // Looked up in the dictionary itself; a type not found there, or a work model without
            // the dictionary, sets OtherFlag.
            TIntf<IKTBRecord> t = TIntf<IKTBRecord>::Adopt(types->locate(QStringLiteral("elementtypeid"), b.EntType));
            known = bool(t);
        }
        r->setAsBoolean(QStringLiteral("OtherFlag"), !known);
        target->append(r.get());
    }
}

// Appends one row to KRBProj and one to KRBProjInfo. Both tables must exist, while the project's
// own tables are optional and merely add fields.
void TKRBIndexCalc::Projects()
{
    TIntf<IKTBTable> projects = needed(m_work, "KRBProj");
    TIntf<IKTBTable> infos = needed(m_work, "KRBProjInfo");
    TIntf<IKTBRecord> p = TIntf<IKTBRecord>::Adopt(projects->newRecord());
    p->setAsString(QStringLiteral("name"), kgbk::decode(m_task->ProjectName()));
    projects->append(p.get());
    Progress("ba", 98);
    TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(infos->newRecord());
    r->setAsInteger(QStringLiteral("abovegroundfloorcount"), m_above);
    r->setAsInteger(QStringLiteral("belowgroundfloorcount"), m_below);
    if (IKTBModel *project = m_files ? m_files->ProjectModel() : nullptr) {
        TIntf<IKTBTable> info = table(project, "Business", "ProjInfo");
        if (info && info->recordCount() > 0) {
            TIntf<IKTBRecord> i = TIntf<IKTBRecord>::Adopt(info->records(0));
            // The field is tested before it is read; where the project's table lacks it, the
            // target column is simply not set. The fields below follow the same pattern.
            if (FieldOf(i.get(), QStringLiteral("StructureType")))
                r->setAsString(QStringLiteral("structuretype"), i->asString(QStringLiteral("StructureType")));
            if (FieldOf(i.get(), QStringLiteral("ProtectedIntensity")))
                r->setAsInteger(QStringLiteral("protectedintensity"), i->asInteger(QStringLiteral("ProtectedIntensity")));
            if (FieldOf(i.get(), QStringLiteral("AseismicGrade")))
                r->setAsInteger(QStringLiteral("AseismicGrade"), i->asInteger(QStringLiteral("AseismicGrade")));
        }
        TIntf<IKTBTable> setting = table(project, "KRB", "ProjSetting");
        if (setting && setting->recordCount() > 0) {
            TIntf<IKTBRecord> s = TIntf<IKTBRecord>::Adopt(setting->records(0));
            if (FieldOf(s.get(), QStringLiteral("WastageTempName")))
                r->setAsString(QStringLiteral("WastageTemplate"), s->asString(QStringLiteral("WastageTempName")));
            if (FieldOf(s.get(), QStringLiteral("CalcRuleID")))
                r->setAsInteger(QStringLiteral("CalcRuleID"), s->asInteger(QStringLiteral("CalcRuleID")));
            if (FieldOf(s.get(), QStringLiteral("CollectTypeID")))
                r->setAsInteger(QStringLiteral("CollectTypeID"), s->asInteger(QStringLiteral("CollectTypeID")));
        }
    }
    // The areas come from the task and are not summed from the KRBFloor rows.
    r->setAsFloat(QStringLiteral("FloorArea"), m_task->FloorArea());
    r->setAsFloat(QStringLiteral("AboveGroundFloorArea"), m_task->AboveArea());
    r->setAsFloat(QStringLiteral("BelowGroundFloorArea"), m_task->UnderArea());
    infos->append(r.get());
}

// The return value speaks of the service data only: a run cancelled later, or one that completes,
// still returns what LoadServerData gave.
bool TKRBIndexCalc::Run()
{
    Progress("ba", 2);
    const bool loaded = LoadServerData();
    Progress("ba", 20);
    if (Cancelled())
        return loaded;
    // Builds the map from type to group that Bars reads, so it must follow the load and precede
    // Bars. For a repeated type the first row wins.
    if (TIntf<IKTBTable> types = table(m_work, "BusinessDB", "ElementTypeDict")) {
        Progress("ba", 21);
        for (int i = 0; i < types->recordCount() && !Cancelled(); ++i) {
            TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(types->records(i));
            const int id = r->asInteger(QStringLiteral("elementtypeid"));
            if (!m_types.FindValue(id))
                m_types.Add(id, QByteArray::number(r->asInteger(QStringLiteral("elementgroupid"))));
        }
        Progress("ba", 24);
    }
    Progress("ba", 25);
    if (Cancelled())
        return loaded;
    Floors();
    Progress("ba", 30);
    if (Cancelled())
        return loaded;
    Bars();
    Progress("ba", 96);
    if (Cancelled())
        return loaded;
    Projects();
    Progress("ba", 100);
    if (Cancelled())
        return loaded;

    // One calculator call with the step codes reported before and after it. The lambdas capture
    // nothing, which is what lets them convert to plain function pointers.
    struct Step {
        const char *start, *end;
        int endPercent;
        void (*run)(TKRBIndexCalc *, TKRBFileManager *, IKTBModel *, IExtractorTask *);
    };
    Progress("bb", 0);
    // Kept out of the table below because its result is needed: the summary goes into the project
    // row at the end.
    m_summary = TCollectIndex::Execute(m_files, m_work, m_task);
    Progress("bb", 10);
    const Step steps[] = {
        {"bc", "bc", 100, [](TKRBIndexCalc *, TKRBFileManager *f, IKTBModel *w, IExtractorTask *t) { TFloorDetailIndex::Execute(f, w, t); }},
        {"bd", "bd", 100, [](TKRBIndexCalc *, TKRBFileManager *f, IKTBModel *w, IExtractorTask *t) { TCategoryIndex::Execute(f, w, t); }},
        {"be", "bf", 100, [](TKRBIndexCalc *, TKRBFileManager *f, IKTBModel *w, IExtractorTask *t) { TDiameterLevelIndex::Execute(f, w, t); }},
        {"bg", "bg", 100, [](TKRBIndexCalc *, TKRBFileManager *f, IKTBModel *w, IExtractorTask *t) { TKRBBarIndex::Execute(f, w, t); }},
    };
    for (const Step &s : steps) {
        // Checked before each calculator; rows written by those already run are left in the work
        // model.
        if (Cancelled())
            return loaded;
        Progress(s.start, 0);
        s.run(this, m_files, m_work, m_task);
        Progress(s.end, s.endPercent);
    }
    if (Cancelled())
        return loaded;
    // Relies on the row Projects appended. It is written last, so a cancelled run leaves unitindex
    // unset here.
    TIntf<IKTBTable> infos = needed(m_work, "KRBProjInfo");
    if (infos->recordCount() > 0) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(infos->records(0));
        r->setAsFloat(QStringLiteral("unitindex"), m_summary);
    }
    return loaded;
}
