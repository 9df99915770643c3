/*
 * Turns the element-level tables of a source model into project, owner, floor, parameter and
 * quantity rows of a result model. Execute builds one executor and Run drives the steps in a fixed
 * order, because later steps read hashes and rows left by earlier ones: grouping, floors, type
 * dictionary, conditions, present types and wall flags are the lookups that Quantities joins
 * through ApplyRule. The rule tables have to be loaded into the result model before Conditions and
 * Quantities read them. Text crosses the table interface as QString but is compared and hashed as
 * GBK bytes. On cancel the looping steps return early and leave their tables partly filled.
 */
#include "civil/kvqetlexecutor.h"
#include "kvncommon/kvnfiguretext.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbtableinterfaces.h"
#include "civil/kvqdataloader.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "vasto/vastostrutils.h"

namespace {

// The order matters to ProvinceOf, which takes the first entry of this list that occurs in the
// name, not the entry that stands first in the name. A rule name holding both 广东 and 深圳 therefore
// gives 广东.
const char *const kProvinces[] = {"安徽", "北京", "重庆", "福建", "甘肃", "甘肃", "广东", "贵州", "海南", "河北", "河南",
                                  "黑龙江", "湖北", "湖南", "吉林", "江苏", "江西", "辽宁", "内蒙古", "宁夏", "青海",
                                  "山东", "山西", "陕西", "上海", "深圳", "四川", "天津", "新疆", "云南", "浙江"};

// Literals here are UTF-8 while field values are handled as GBK, so a Chinese literal has to pass
// through this before it is compared with or joined to a field value.
QByteArray gbk(const char *utf8) { return kgbk::encode(QString::fromUtf8(utf8)); }
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Hash keys and comparisons are built from the bytes returned here; set decodes the same encoding,
// so the two must be changed together.
QByteArray str(IKTBRecord *r, const char *field) { return kgbk::encode(r->asString(QString::fromLatin1(field))); }
void set(IKTBRecord *r, const char *field, const QByteArray &value)
{
    r->setAsString(QString::fromLatin1(field), kgbk::decode(value));
}

TIntf<IKTBRecord> recordAt(IKTBTable *t, int i) { return TIntf<IKTBRecord>::Adopt(t->records(i)); }

TIntf<IKTBRecord> newRow(IKTBTable *t) { return TIntf<IKTBRecord>::Adopt(t->newRecord()); }

const QString kBasement = text("基础层");

// Floor number 0 counts as below ground: -1 and 0 give 地下, 1 gives 地上. Floors and ApplyRule share
// this so that a floor row and its quantity rows agree. CountFloors goes by the position column
// instead.
QByteArray position(IKTBRecord *floor) { return floor->asInteger("startfloorno") <= 0 ? gbk("地下") : gbk("地上"); }

} // namespace

void TETLExcetuor::Execute(IKTBModel *source, IKTBModel *result, IExtractorTask *task)
{
    TETLExcetuor executor(source, result, task);
    executor.Run();
}

TETLExcetuor::TETLExcetuor(IKTBModel *source, IKTBModel *result, IExtractorTask *task)
    : m_source(source), m_result(result), m_task(task)
{
}

TETLExcetuor::~TETLExcetuor() = default;

// The result is empty when the source model lacks the table; callers test it and treat that as a
// table without rows, except ProjectRow, which insists on its one file row.
TIntf<IKTBTable> TETLExcetuor::Source(const char *name) const
{
    return TIntf<IKTBTable>::Adopt(m_source->findTable(QStringLiteral("Business"), QString::fromLatin1(name)));
}

TIntf<IKTBTable> TETLExcetuor::Result(const char *name) const
{
    TIntf<IKTBTable> t =
        TIntf<IKTBTable>::Adopt(m_result->findTable(QStringLiteral("Business"), QString::fromLatin1(name)));
    // A missing target table is an error, unlike a missing source table, since the steps that call
    // this use the returned table without a test.
    if (!t)
        throw EVastoError(QStringLiteral("ETL 结果模型缺少表 %1").arg(QString::fromLatin1(name)));
    return t;
}

// Without a task nothing can cancel the run, which lets the steps be called on bare models.
bool TETLExcetuor::Cancelled() const { return m_task && m_task->IsCancelled(); }

void TETLExcetuor::Progress(int percent)
{
    if (m_task)
        m_task->ReportProgress("1", "ba", percent);
}

// Only the rule load and the grouping are left out here on cancel. The later steps are still
// called, and those that loop over source or rule rows check for the cancel themselves.
void TETLExcetuor::Run()
{
    CountFloors();
    // The percentages carry on from TKVQFileExtractor::Execute, which ends at 66.
    Progress(67);
    // Has to be set before ProjectRow, because the project, owner, floor, parameter and quantity
    // rows are tied together by this id.
    m_projectId = m_task ? m_task->ProjectId() : QByteArray();
    // Without the service's rules the indices would be computed on none, and told as computed.
    int status = 0;
    // The status filled in by the load is handed to the task with the failure. Returning here
    // leaves the result model without project or quantity rows.
    if (!Cancelled() && !TKVQDataLoader::LoadQtyModel(m_result, &status)) {
        if (m_task)
            m_task->FailAfter(status);
        return;
    }
    Progress(69);
    if (!Cancelled())
        GroupElements();
    Progress(72);
    ProjectRow();
    Progress(75);
    OwnerRow();
    Progress(78);
    Floors();
    Progress(80);
    Parameters();
    Progress(83);
    TypeDictionary();
    Progress(88);
    Conditions();
    Progress(92);
    PresentTypes();
    Progress(95);
    WallFlags();
    Progress(98);
    Quantities();
    Progress(100);
}

// Needs two passes, since one flagged floor anywhere changes how all of them are counted. The
// counts wait in the members until Parameters writes them to the project row. 基础层 counts on
// neither side.
void TETLExcetuor::CountFloors()
{
    m_aboveCount = m_belowCount = 0;
    TIntf<IKTBTable> floors = Source("tb_kvqfloor");
    if (!floors)
        return;
    bool firstFloor = false;
    for (int i = 0; i < floors->recordCount() && !firstFloor; ++i)
        firstFloor = recordAt(floors.get(), i)->asString("FirstFloorFlag") == QLatin1String("1");
    for (int i = 0; i < floors->recordCount(); ++i) {
        TIntf<IKTBRecord> f = recordAt(floors.get(), i);
        if (f->asString("Description") == kBasement)
            continue;
        // WriteFloors stores position 0 for the floors of a project without a flagged first floor,
        // so going by position would count nothing; each floor is taken as above ground instead.
        // Seven such floors give 7 above and 0 below.
        if (!firstFloor) {
            ++m_aboveCount;
            continue;
        }
        // With a first floor known, 1 is above ground and 2 below, and another value counts
        // nowhere. Two floors at 2 and five at 1 give 5 above and 2 below.
        const int pos = f->asInteger("position");
        if (pos == 1)
            ++m_aboveCount;
        else if (pos == 2)
            ++m_belowCount;
    }
}

// Indexes the property and quantity records by element id first, so that joining them takes one
// lookup per element instead of a scan of both tables.
void TETLExcetuor::GroupElements()
{
    QHash<QByteArray, std::vector<TIntf<IKTBRecord>>> props;
    QHash<QByteArray, std::vector<TIntf<IKTBRecord>>> qtys;
    auto index = [&](const char *table, QHash<QByteArray, std::vector<TIntf<IKTBRecord>>> &out) {
        TIntf<IKTBTable> t = Source(table);
        for (int i = 0; t && i < t->recordCount(); ++i) {
            TIntf<IKTBRecord> r = recordAt(t.get(), i);
            // Ids are upper-cased here and again at the lookup below, so the case in which the
            // three tables hold an id does not matter.
            out[str(r.get(), "kvqelementid").toUpper()].push_back(r);
        }
    };
    index("tb_kvqelementprop", props);
    index("tb_kvqelementqty", qtys);
    TIntf<IKTBTable> elements = Source("tb_kvqelement");
    for (int i = 0; elements && i < elements->recordCount(); ++i) {
        if (Cancelled())
            return;
        TElementObject object;
        object.Element = recordAt(elements.get(), i);
        const QByteArray id = str(object.Element.get(), "kvqelementid").toUpper();
        // An element without properties or quantities gets an empty list. It still joins its
        // group, and Qualifies or the sums in ApplyRule deal with the lack.
        object.Props = props.value(id);
        object.Qtys = qtys.value(id);
        const QByteArray type = str(object.Element.get(), "elementtypeid");
        std::vector<TElementObject> *group = m_groups.Get(type);
        if (!group) {
            group = new std::vector<TElementObject>();
            // The new vector is handed to the hash, which keeps one per element type; later
            // elements of the type are pushed into it through the pointer from Get.
            m_groups.Add(type, group);
        }
        group->push_back(std::move(object));
    }
}

// Brings the structure type to the wording used in the result. A listed value is replaced, for
// example 筒中筒结构 by 筒体结构, and an unlisted one passes unchanged, so a value already in the target
// wording stays as it is.
QByteArray TETLExcetuor::NormalStructureType(const QByteArray &value)
{
    static const char *const pairs[][2] = {
        {"框架-剪力墙结构", "框架剪力墙结构"}, {"框支-剪力墙结构", "短肢剪力墙结构"}, {"框架-核心筒结构", "框架筒体结构"},
        {"筒中筒结构", "筒体结构"},           {"单层厂房", "其他结构"},           {"其他", "其他结构"},
    };
    // An empty source value gets a definite type, so the project row is not left without one.
    if (value.isEmpty())
        return gbk("钢结构");
    for (const auto &p : pairs) {
        if (vastohash::SameText(value, gbk(p[0])))
            return gbk(p[1]);
    }
    return value;
}

QByteArray TETLExcetuor::NormalFoundationType(const QByteArray &value)
{
    if (value.isEmpty())
        return gbk("混合基础");
    // An exact comparison; a value other than this spelling is returned untouched.
    if (value == gbk("满堂红基础"))
        return gbk("满堂基础");
    return value;
}

QByteArray TETLExcetuor::ProvinceOf(const QByteArray &calcRuleName)
{
    // The search runs on decoded text: in GBK bytes the second byte of one character and the first
    // of the next could pass for a different character.
    const QString name = kgbk::decode(calcRuleName);
    for (const char *p : kProvinces) {
        if (name.contains(text(p)))
            return gbk(p);
    }
    return QByteArray();
}

void TETLExcetuor::ProjectRow()
{
    TIntf<IKTBTable> files = Source("tb_kvqfile");
    // The step copies record 0 as the whole project, so exactly one file row must exist.
    // WriteProject appends one per extraction, and none when the project model has no ProjInfo
    // table.
    VastoAssert(files && files->recordCount() == 1, "tb_kvqfile must hold exactly one row");
    TIntf<IKTBRecord> file = recordAt(files.get(), 0);
    TIntf<IKTBTable> projects = Result("tb_qtyproj");
    TIntf<IKTBRecord> row = newRow(projects.get());
    set(row.get(), "qtyprojid", m_projectId);
    // These columns carry over under the same name. ProjectSize is provisional: Parameters
    // overwrites it when it finds a total area.
    for (const char *field : {"qtyprojcategoryid", "Description", "ArchiFeature", "ProjectSize", "Owner",
                              "DesigningCompany", "Contractor", "EditingGroup", "preparingtime", "bqcalcrulename",
                              "normcalcrulename", "createdate"})
        set(row.get(), field, str(file.get(), field));
    set(row.get(), "KVQFileID", str(file.get(), "KVQFileID"));
    set(row.get(), "StructureType", NormalStructureType(str(file.get(), "StructureType")));
    set(row.get(), "FDType", NormalFoundationType(str(file.get(), "FDType")));
    set(row.get(), "basement", str(file.get(), "BelowGroundFloorCount"));
    set(row.get(), "floorcount", str(file.get(), "AboveGroundFloorCount"));
    // The bill rule name takes precedence and the norm rule name serves only when it is empty. The
    // province is drawn from whichever was chosen.
    QByteArray rule = str(file.get(), "bqcalcrulename");
    if (rule.isEmpty())
        rule = str(file.get(), "normcalcrulename");
    set(row.get(), "calcrulename", rule);
    set(row.get(), "province", ProvinceOf(rule));
    set(row.get(), "providedbykvnflag", str(file.get(), "providedbykvnflag") == "1" ? "True" : "False");
    // The two flags are independent. Quantities of both kinds set both, and a missing or empty
    // quantity table leaves both 0.
    bool hasBill = false;
    bool hasNorm = false;
    TIntf<IKTBTable> flags =
        TIntf<IKTBTable>::Adopt(m_source->executeSQL(QStringLiteral("select distinct isbillqty FROM tb_kvqelementqty"), false));
    for (int i = 0; flags && i < flags->recordCount(); ++i) {
        if (recordAt(flags.get(), i)->asBoolean("isbillqty"))
            hasBill = true;
        else
            hasNorm = true;
    }
    row->setAsInteger("hasbill", hasBill ? 1 : 0);
    row->setAsInteger("hasnorm", hasNorm ? 1 : 0);
    // Parameters expects this row at index 0 and fills in its areas and floor counts.
    projects->append(row.get());
}

// Ties the project to its tenant through a row with its own fresh id; without a task the tenant id
// is empty.
void TETLExcetuor::OwnerRow()
{
    TIntf<IKTBTable> owners = Result("tb_ownqtyproj");
    TIntf<IKTBRecord> row = newRow(owners.get());
    set(row.get(), "ownqtyprojid", NewGuidText());
    set(row.get(), "qtyprojid", m_projectId);
    set(row.get(), "tenantid", m_task ? m_task->TenantId() : QByteArray());
    owners->append(row.get());
}

void TETLExcetuor::Floors()
{
    // The areas are only kept here; Parameters writes them, so it must run after this step.
    // Without a task they stay 0, which sends Parameters to the areas of the source model.
    if (m_task) {
        m_floorArea = m_task->FloorArea();
        m_underArea = m_task->UnderArea();
        m_aboveArea = m_task->AboveArea();
    }
    TIntf<IKTBTable> source = Source("tb_kvqfloor");
    TIntf<IKTBTable> target = Result("tb_floor");
    for (int i = 0; source && i < source->recordCount(); ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> f = recordAt(source.get(), i);
        TIntf<IKTBRecord> row = newRow(target.get());
        // Floors get a new id in the result, while the source id is kept in kvqfloorid. Elements
        // still name the source id, hence the map filled below.
        const QByteArray floorId = NewGuidText();
        set(row.get(), "FloorID", floorId);
        set(row.get(), "qtyprojid", m_projectId);
        set(row.get(), "kvqfloorid", str(f.get(), "kvqfloorid"));
        set(row.get(), "Code", str(f.get(), "Code"));
        set(row.get(), "Description", str(f.get(), "Description"));
        row->setAsFloat("FloorArea", f->asFloat("FloorArea"));
        set(row.get(), "verticalposition", position(f.get()));
        row->setAsInteger("Ord", f->asInteger("Ord"));
        target->append(row.get());
        // The first row of a repeated source id wins, so quantity rows of that floor all point to
        // one FloorID.
        if (!m_floorIds.FindValue(str(f.get(), "kvqfloorid")))
            m_floorIds.Add(str(f.get(), "kvqfloorid"), floorId);
    }
}

void TETLExcetuor::Parameters()
{
    double firstFloorArea = 0; // no flagged first floor: 0
    if (TIntf<IKTBTable> floors = Source("tb_kvqfloor")) {
        const QString condition = QStringLiteral("firstfloorflag = %1").arg(QStringLiteral("'1'"));
        // This list comes back as a raw pointer, so it is released by hand on the way out, also
        // when it is empty.
        IKTBRecordList *list = floors->createRecordList(condition, nullptr);
        if (list) {
            if (list->count() > 0)
                firstFloorArea = TIntf<IKTBRecord>::Adopt(list->records(0))->asFloat("floorarea");
            list->Release();
        }
    }
    TIntf<IKTBTable> params = Result("tb_qtyparam");
    // Each call appends one row without looking for an equal name, so the callers below decide how
    // often a parameter appears.
    auto add = [&](const QByteArray &name, double value) {
        TIntf<IKTBRecord> row = newRow(params.get());
        set(row.get(), "qtyparamid", NewGuidText());
        set(row.get(), "qtyprojid", m_projectId);
        set(row.get(), "paramname", name);
        row->setAsFloat("paramvalue", value);
        set(row.get(), "Unit", "m2");
        row->setAsInteger("Ord", 1);
        params->append(row.get());
    };
    // The total area decides for all three: above 0, the task's values are written as a set;
    // otherwise the parameters of the source model are copied, whatever their names and number.
    // The two sources are not mixed.
    if (m_floorArea > 0) {
        add(gbk("建筑面积"), m_floorArea);
        add(gbk("地上建筑面积"), m_aboveArea);
        add(gbk("地下建筑面积"), m_underArea);
    } else if (TIntf<IKTBTable> source = Source("tb_kvqparam")) {
        for (int i = 0; i < source->recordCount(); ++i) {
            TIntf<IKTBRecord> p = recordAt(source.get(), i);
            add(str(p.get(), "paramname"), p->asFloat("paramvalue"));
        }
    }
    // Written in both cases, also as 0 when no floor is flagged.
    add(gbk("首层建筑面积"), firstFloorArea);

    TIntf<IKTBTable> projects = Result("tb_qtyproj");
    if (projects->recordCount() == 0)
        return;
    TIntf<IKTBRecord> project = recordAt(projects.get(), 0);
    // Reads back the parameter rows just written, so the project row is filled alike from either
    // source of the areas. A name that is not found leaves the column as ProjectRow set it.
    auto copy = [&](const char *name, const char *column) {
        TIntf<IKTBRecord> p = TIntf<IKTBRecord>::Adopt(params->locate(QStringLiteral("paramname"), text(name)));
        if (p)
            project->setAsFloat(QString::fromLatin1(column), p->asFloat("paramvalue"));
    };
    copy("地上建筑面积", "abovegroundfloorarea");
    copy("地下建筑面积", "belowgroundfloorarea");
    copy("建筑面积", "projectsize");
    // These are the counts from CountFloors, not the counts that ProjectRow copied from the file
    // row into basement and floorcount.
    project->setAsInteger("abovegroundfloorcount", m_aboveCount);
    project->setAsInteger("belowgroundfloorcount", m_belowCount);
}

void TETLExcetuor::TypeDictionary()
{
    TIntf<IKTBTable> dict = Result("tb_elementtypedict");
    for (int i = 0; i < dict->recordCount(); ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> r = recordAt(dict.get(), i);
        const QByteArray type = str(r.get(), "elementtypeid");
        // The first dictionary row of a type wins; later rows are ignored.
        if (m_types.Get(type))
            continue;
        auto entry = std::make_unique<TElementTypeDic>();
        entry->TypeName = str(r.get(), "Description");
        // A null group becomes empty text, which ApplyRule then writes as the group name.
        entry->GroupName = r->isNull("elementgroupname") ? QByteArray() : str(r.get(), "elementgroupname");
        m_types.Add(type, entry.get());
        // Released only after Add has returned, so the entry is still freed if Add throws; from
        // then on the hash holds it.
        entry.release();
    }
}

// Prepares the rules in two forms: m_conditions keeps, per quantity type and element type, which
// properties and quantities to look at, and m_allowed is a flat set of permitted values, so that
// Qualifies tests a property with a single lookup.
void TETLExcetuor::Conditions()
{
    m_allowed.Clear();
    m_conditions.Clear();
    TIntf<IKTBTable> rules = Result("tb_etlcondition");
    for (int i = 0; i < rules->recordCount(); ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> r = recordAt(rules.get(), i);
        const QByteArray key = str(r.get(), "Description") + str(r.get(), "elementtypeid");
        const QByteArray propCode = str(r.get(), "propcode");
        const QByteArray propValues = str(r.get(), "propvalues");
        const QList<QByteArray> names = SplitDelimited(propCode, ';');
        const QList<QByteArray> groups = SplitDelimited(propValues, ';');
        // Names and value groups pair up by position, and a surplus on either side is ignored. For
        // description D, type 6, propcode "A;B" and propvalues "x,y;z", the entries are D6Ax, D6Ay
        // and D6Bz.
        for (int j = 0; j < names.size() && j < groups.size(); ++j) {
            for (const QByteArray &value : SplitDelimited(groups.at(j), ',')) {
                const QByteArray entry = key + names.at(j) + value;
                if (!m_allowed.FindValue(entry))
                    m_allowed.Add(entry, 1);
            }
        }
        // Further rows of the same key add their properties to the condition, so an element has to
        // meet those too: "A" followed by "B" becomes "A;B". The quantity names stay those of the
        // first row.
        if (TCondition *c = m_conditions.Get(key)) {
            c->PropCode += ";" + propCode;
            c->PropValues += ";" + propValues;
        } else {
            auto c2 = std::make_unique<TCondition>();
            c2->QtyCode = str(r.get(), "qtycode");
            c2->PropCode = propCode;
            c2->PropValues = propValues;
            m_conditions.Add(key, c2.get());
            c2.release();
        }
    }
}

// Collects the element types that occur in the source, so that Quantities can pass over rules for
// types the project does not have.
void TETLExcetuor::PresentTypes()
{
    TIntf<IKTBTable> elements = Source("tb_kvqelement");
    for (int i = 0; elements && i < elements->recordCount(); ++i) {
        if (Cancelled())
            return;
        const QByteArray type = str(recordAt(elements.get(), i).get(), "elementtypeid");
        if (!m_presentTypes.FindValue(type))
            m_presentTypes.Add(type, type);
    }
}

void TETLExcetuor::WallFlags()
{
    // Only the elements of type "0" are read, the same type for which ApplyRule later writes the
    // wall type name.
    const std::vector<TElementObject> *group = m_groups.Get("0");
    if (!group)
        return;
    const QString wallFlag = text("内/外墙标志");
    for (const TElementObject &e : *group) {
        if (Cancelled())
            return;
        for (const TIntf<IKTBRecord> &p : e.Props) {
            if (p->asString("Description") == wallFlag) {
                const QByteArray id = str(e.Element.get(), "kvqelementid");
                if (!m_walls.FindValue(id))
                    m_walls.Add(id, str(p.get(), "Value"));
                // The first property with this caption settles the element; later ones are not
                // read.
                break;
            }
        }
    }
}

// Each named property must be present with a permitted value, and one match per name is enough. If
// A allows x or y and B allows z, an element with A = y and B = z passes, while one with only A =
// y fails. An empty name list accepts the element.
bool TETLExcetuor::Qualifies(const TElementObject &element, const QByteArray &key, const QList<QByteArray> &names) const
{
    for (const QByteArray &rawName : names) {
        const QByteArray name = rawName.trimmed();
        bool satisfied = false;
        for (const TIntf<IKTBRecord> &p : element.Props) {
            if (vastohash::SameText(str(p.get(), "Description"), name)
                && m_allowed.FindValue(key + name + str(p.get(), "Value"))) {
                satisfied = true;
                break;
            }
        }
        if (!satisfied)
            return false;
    }
    return true;
}

// Writes one result row for each element of the type that meets the rule, also when its quantities
// add up to 0. Without elements or without a condition there is nothing to write.
void TETLExcetuor::ApplyRule(const QByteArray &type, const QByteArray &description)
{
    const std::vector<TElementObject> *group = m_groups.Get(type);
    const QByteArray key = description + type;
    const TCondition *condition = m_conditions.Get(key);
    if (!group || !condition)
        return;
    // The separators differ: property names are split at semicolons, quantity names at commas.
    const QList<QByteArray> propNames = SplitDelimited(condition->PropCode, ';');
    const QList<QByteArray> qtyNames = SplitDelimited(condition->QtyCode, ',');
    TIntf<IKTBTable> target = Result("tb_elementqty");
    TIntf<IKTBTable> kvqFloors = Source("tb_kvqfloor");
    const TElementTypeDic *dict = m_types.Get(type);
    QByteArray unit;
    QByteArray billUnit;
    for (const TElementObject &e : *group) {
        if (Cancelled())
            return;
        if (!Qualifies(e, key, propNames))
            continue;
        // A rule may name several quantities, which are summed per element with ordinary and bill
        // values kept apart. Names A and B with ordinary values 3 and 4.5 give 7.5.
        FigureTotal quantities, billQuantities;
        for (const QByteArray &rawName : qtyNames) {
            const QByteArray name = rawName.trimmed();
            double value = 0;
            double billValue = 0;
            // Takes at most one ordinary and one bill value per name and stops once both are
            // non-zero. A repeated match met before that replaces the value rather than adding to
            // it; summing records of the same code is done earlier, in WriteQuantities.
            for (const TIntf<IKTBRecord> &q : e.Qtys) {
                if (!vastohash::SameText(str(q.get(), "Description"), name))
                    continue;
                if (q->asBoolean("isbillqty")) {
                    billValue = q->asFloat("Value");
                    billUnit = str(q.get(), "Unit");
                    if (value != 0)
                        break;
                } else {
                    value = q->asFloat("Value");
                    unit = str(q.get(), "Unit");
                    if (billValue != 0)
                        break;
                }
            }
            quantities += value;
            billQuantities += billValue;
        }
        const double quantity = quantities.value(), billQuantity = billQuantities.value();
        const QByteArray kvqFloorId = str(e.Element.get(), "kvqfloorid");
        const TStrKeyStrHash::TEntry *floorId = m_floorIds.FindValue(kvqFloorId);
        // Two lookups for one floor: the map gives the new id for the result row, the source
        // record gives the name and the position.
        TIntf<IKTBRecord> floor = kvqFloors ? TIntf<IKTBRecord>::Adopt(kvqFloors->locate(
                                                  QStringLiteral("kvqfloorid"), kgbk::decode(kvqFloorId)))
                                            : TIntf<IKTBRecord>();
        // A quantity without a floor ends the step with an error that names the element, rather
        // than going into the result unplaced.
        if (!floorId || !floor)
            throw EVastoError(QStringLiteral("构件 %1 的楼层 %2 不存在")
                                  .arg(kgbk::decode(str(e.Element.get(), "description")), kgbk::decode(kvqFloorId)));
        // Tested only after an element has qualified, so a type missing from the dictionary does
        // no harm while no row is needed for it.
        if (!dict)
            throw EVastoError(QStringLiteral("构件类型 %1 不在构件类型字典中").arg(kgbk::decode(type)));
        TIntf<IKTBRecord> row = newRow(target.get());
        set(row.get(), "ElementQtyID", NewGuidText());
        set(row.get(), "qtyprojid", m_projectId);
        if (type == "0") {
            if (const TStrKeyStrHash::TEntry *wall = m_walls.FindValue(str(e.Element.get(), "kvqelementid")))
                set(row.get(), "walltypename", wall->Value);
        }
        set(row.get(), "FloorID", floorId->Value);
        set(row.get(), "elementtypename", dict->TypeName);
        set(row.get(), "elementgroupname", dict->GroupName);
        set(row.get(), "elementname", str(e.Element.get(), "Description"));
        set(row.get(), "Unit", unit);
        set(row.get(), "qtytypename", description);
        row->setAsFloat("quantity", quantity);
        row->setAsInteger("Ord", e.Element->asInteger("Ord"));
        set(row.get(), "floorname", str(floor.get(), "Description"));
        set(row.get(), "verticalposition", position(floor.get()));
        row->setAsFloat("billquantity", billQuantity);
        set(row.get(), "billunit", billUnit);
        target->append(row.get());
    }
}

void TETLExcetuor::Quantities()
{
    // Conditions has merged the rule rows that share a description and a type, so each pair may be
    // applied only once; without distinct, a rule spread over two rows would write its quantity
    // rows twice.
    TIntf<IKTBTable> rules = TIntf<IKTBTable>::Adopt(m_result->executeSQL(
        QStringLiteral("select distinct Description,elementtypeid FROM tb_etlcondition where not isnull(elementtypeid) "
                       "order by elementtypeid"),
        false));
    for (int i = 0; rules && i < rules->recordCount(); ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> r = recordAt(rules.get(), i);
        const QByteArray type = str(r.get(), "elementtypeid").trimmed();
        if (type.isEmpty() || !m_presentTypes.FindValue(type))
            continue;
        ApplyRule(type, str(r.get(), "Description"));
    }
}
