#include "rebar/krbcalculators.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "utils/vastoktbfields.h"
#include "kvncommon/kvnfiguretext.h"

#include <QtGlobal>
#include <cmath>

namespace {

QByteArray text(IKTBRecord *r, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return FieldOf(r, field) ? kgbk::encode(r->asString(field)) : QByteArray();
}

double number(IKTBRecord *r, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return FieldOf(r, field) ? r->asFloat(field) : 0;
}

int integer(IKTBRecord *r, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return FieldOf(r, field) ? r->asInteger(field) : 0;
}

bool boolean(IKTBRecord *r, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return FieldOf(r, field) && r->asBoolean(field);
}

TIntf<IKTBRecord> row(IKTBTable *t, int i) { return TIntf<IKTBRecord>::Adopt(t->records(i)); }

QByteArray fixed4(double v) { return figureText(v, 4).toLatin1(); }

// Conditions from the service join as "(a) and (b)"; an empty side drops out.
QByteArray joined(const QByteArray &a, const QByteArray &b)
{
    if (a.isEmpty())
        return b.isEmpty() ? QByteArray() : "(" + b + ")";
    if (b.isEmpty())
        return a.contains('(') ? a : "(" + a + ")";
    return (a.contains('(') ? a : "(" + a + ")") + " and (" + b + ")";
}

} // namespace

const TKRBColumns &KRBBarColumns()
{
    static const TKRBColumns columns = [] {
        TKRBColumns c;
        for (const char *n :
             {"isnmodel", "visible", "ownerid", "diameterid", "barlevel", "barcount", "joint", "jointtype", "barlb",
              "reportbarlb", "bartype", "enttype", "barnumindex", "precasttype", "barpicid", "singlelength", "floorid",
              "reportfloorid", "enttypeindex", "entcount", "floorindex", "stdfloorcount", "startfloorno", "diameter",
              "wastage", "singleweight", "barnum", "diametername", "params", "expr", "entname", "enttypename",
              "suminfo", "detailtype", "floorname", "groupid", "overorflow", "otherflag", "totalweight",
              "singletotalweight", "totaljoincount"})
            c.insert(n);
        return c;
    }();
    return columns;
}

QByteArray TKRBModel::Combined() const
{
    if (Filter.isEmpty())
        return DimOption;
    return (DimOption.isEmpty() ? QByteArray() : "(" + DimOption + ") and ") + "(" + Filter + ")";
}

TKRBCalculator::TKRBCalculator(TKRBFileManager *files, IExtractorTask *task, int modelId, IKTBModel *work)
    : m_files(files), m_task(task), m_modelId(modelId), m_work(work)
{
    if (TIntf<IKTBTable> extras = Select("select * from KRBExtenalProperty where ModelID = " + QByteArray::number(modelId))) {
        for (int i = 0; i < extras->recordCount(); ++i) {
            TIntf<IKTBRecord> r = row(extras.get(), i);
            const QByteArray filter = text(r.get(), "ConditionFilter");
            m_extras.emplace_back(filter, text(r.get(), "FieldName"));
        }
    }
    // The sums are read as one row of the one-row table SumValue.
    TIntf<IKTBTable> one = TIntf<IKTBTable>::Adopt(m_work->findTable(QStringLiteral("BusinessDB"), QStringLiteral("SumValue")));
    if (one && one->recordCount() == 0) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(one->newRecord());
        one->append(r.get());
    }
    TIntf<IKTBTable> infos =
        TIntf<IKTBTable>::Adopt(m_work->findTable(QStringLiteral("BusinessDB"), QStringLiteral("KRBProjInfo")));
    if (infos && infos->recordCount() > 0) {
        TIntf<IKTBRecord> r = row(infos.get(), 0);
        const char *const names[][2] = {{"建筑面积", "FloorArea"},
                                        {"地上建筑面积", "AboveGroundFloorArea"},
                                        {"地下建筑面积", "BelowGroundFloorArea"}};
        for (const auto &n : names) {
            const QByteArray area = QByteArray::number(number(r.get(), n[1]), 'g', 15); // no figure rounded: as typed
            m_denominators.Add(kgbk::encode(QString::fromUtf8(n[0])), area);
        }
    }
}

TKRBCalculator::~TKRBCalculator() = default;

bool TKRBCalculator::Cancelled() { return m_task->IsCancelled(); }

TIntf<IKTBTable> TKRBCalculator::Select(const QByteArray &statement)
{
    return TIntf<IKTBTable>::Adopt(m_work->executeSQL(kgbk::decode(statement), false));
}

double TKRBCalculator::Denominator(const QByteArray &name) const
{
    return m_denominators.ValueOf(name).toDouble();
}

QByteArray TKRBCalculator::TranslateFilter(const QByteArray &filter)
{
    QByteArray condition;
    if (!KRBTranslateFilter(filter, KRBBarColumns(), condition)) {
        qWarning("rebar index model %d: filter skipped, it names no bar column: %s", m_modelId, filter.constData());
        return QByteArray();
    }
    return condition;
}

bool TKRBCalculator::Sum(const char *column, const QByteArray &condition, double &amount)
{
    amount = 0;
    if (!KRBConditionIsOne(condition, KRBBarColumns())) {
        qWarning("rebar index model %d: condition skipped: %s", m_modelId, condition.constData());
        return false;
    }
    // The engine reads the condition; one it cannot read counts as skipped, not as a failed run.
    try {
        TIntf<IKTBTable> sums =
            Select("select KRBBarQtyDetail." + QByteArray(column) + "[" + condition + "].sum as sumvalue FROM SumValue");
        if (!sums || sums->recordCount() == 0)
            return false;
        amount = number(row(sums.get(), 0).get(), "sumValue");
        return true;
    } catch (const std::exception &e) {
        qWarning("rebar index model %d: condition skipped (%s): %s", m_modelId, e.what(), condition.constData());
        amount = 0;
        return false;
    }
}

void TKRBCalculator::AddItem(std::unique_ptr<TKRBData> item)
{
    const QByteArray code = item->ElementCode;
    m_items.Add(code, item.get()); // raises for a second item with the code
    item.release();
}

std::unique_ptr<TKRBData> TKRBCalculator::NewItem(const QByteArray &code, const QByteArray &name, double amount)
{
    auto item = std::make_unique<TKRBData>();
    item->ElementCode = code;
    item->ElementName = name;
    item->MeasureValue = amount;
    return item;
}

void TKRBCalculator::WriteRows()
{
    TIntf<IKTBTable> t =
        TIntf<IKTBTable>::Adopt(m_work->findTable(QStringLiteral("BusinessDB"), QStringLiteral("KRBProjElement")));
    if (!t)
        return;
    for (TKRBData *item : m_items.Objects()) {
        if (Cancelled())
            return;
        if (item->MeasureValue == 0)
            continue;
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->newRecord());
        r->setAsInteger(QStringLiteral("modelid"), m_modelId);
        r->setAsString(QStringLiteral("elementcode"), kgbk::decode(item->ElementCode));
        r->setAsString(QStringLiteral("elementname"), kgbk::decode(item->ElementName));
        r->setAsString(QStringLiteral("measurecode"), kgbk::decode(item->MeasureCode));
        r->setAsString(QStringLiteral("denominator"), kgbk::decode(item->DenominatorName));
        r->setAsFloat(QStringLiteral("measurevalue"), item->MeasureValue);
        r->setAsFloat(QStringLiteral("denominatorvalue"), item->DenominatorValue);
        r->setAsFloat(QStringLiteral("Percent"), item->Percent);
        const double ratio = item->DenominatorRatio == 0 ? 1 : item->DenominatorRatio;
        r->setAsFloat(QStringLiteral("unitindex"), UnitValue(0, item->DenominatorValue, item->MeasureValue) * ratio);
        r->setAsString(QStringLiteral("unit"), kgbk::decode(item->Unit + "/" + item->DenominatorUnit));
        if (!item->Remark.isEmpty())
            r->setAsString(QStringLiteral("remark"), kgbk::decode(item->Remark));
        for (const auto &value : item->ExternalValues) {
            const TKRBExternalValue &v = *value;
            // Only the table's own columns take extra values; a definition naming another is skipped.
            const QString name = kgbk::decode(v.Name);
            if (FieldOf(r.get(), name))
                r->setAsString(name, kgbk::decode(v.Value));
            else
                qWarning("rebar index model %d: no column %s for an extra value", m_modelId, v.Name.constData());
        }
        t->append(r.get());
    }
}

// ---- model 1: weights of element definitions and their sums ----

double TCollectIndex::Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task)
{
    TCollectIndex c(files, task, work);
    c.Fill();
    c.WriteRows();
    return c.Summary();
}

void TCollectIndex::Fill()
{
    if (TIntf<IKTBTable> rows = Select("select * from KRBElement where (ModelID = 1) and (CompluteStyle = 1)")) {
        for (int i = 0; i < rows->recordCount() && !Cancelled(); ++i) {
            TIntf<IKTBRecord> r = row(rows.get(), i);
            const QByteArray filter = text(r.get(), "Otherdim");
            const QByteArray translated = filter.isEmpty() ? QByteArray() : TranslateFilter(filter);
            if (!filter.isEmpty() && translated.isEmpty())
                continue; // a refused filter counts as amount 0
            double amount = 0;
            if (!Sum("TotalWeight", joined(text(r.get(), "DimoptionValue"), translated), amount))
                continue;
            auto item = NewItem(text(r.get(), "ElementCode"), text(r.get(), "ElementName"), amount);
            item->DenominatorName = text(r.get(), "Denominator");
            item->DenominatorRatio = number(r.get(), "DenominatorRatio");
            item->DenominatorValue = Denominator(item->DenominatorName);
            item->Unit = text(r.get(), "Unit");
            item->DenominatorUnit = text(r.get(), "DenominatorUnit");
            AddItem(std::move(item));
        }
    }
    if (TIntf<IKTBTable> rows = Select("select * from KRBElement where (ModelID = 1) and (CompluteStyle = 2)")) {
        for (int i = 0; i < rows->recordCount() && !Cancelled(); ++i) {
            TIntf<IKTBRecord> r = row(rows.get(), i);
            FigureTotal amount;
            for (const QByteArray &code : text(r.get(), "DimoptionValue").split(','))
                if (const TKRBData *part = Item(code))
                    amount += part->MeasureValue;
            auto item = NewItem(text(r.get(), "ElementCode"), text(r.get(), "ElementName"), amount.value());
            item->DenominatorName = text(r.get(), "Denominator");
            item->DenominatorRatio = number(r.get(), "DenominatorRatio");
            item->DenominatorValue = Denominator(item->DenominatorName);
            item->Unit = text(r.get(), "Unit");
            item->DenominatorUnit = text(r.get(), "DenominatorUnit");
            AddItem(std::move(item));
        }
    }
    if (const TKRBData *total = Item("001"))
        m_summary = UnitValue(0, total->DenominatorValue, total->MeasureValue);
}

// ---- model 2: weights per floor ----

void TFloorDetailIndex::Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task)
{
    TFloorDetailIndex c(files, task, work);
    c.Fill();
    c.WriteRows();
}

void TFloorDetailIndex::Shares(TKRBData &item, const QByteArray &base)
{
    for (const TKRBExternalProperty &e : m_extras) {
        if (Cancelled())
            return;
        QByteArray condition = base;
        if (!base.isEmpty() && !e.Condition.isEmpty())
            condition += " and ";
        condition += e.Condition;
        double amount = 0;
        Sum("TotalWeight", condition, amount);
        item.ExternalValues.push_back(std::make_unique<TKRBExternalValue>(e.FieldName, fixed4(UnitValue(0, item.MeasureValue, amount))));
    }
}

void TFloorDetailIndex::Fill()
{
    if (TIntf<IKTBTable> rows = Select("select * FROM KRBElement where ModelID = 2")) {
        for (int i = 0; i < rows->recordCount() && !Cancelled(); ++i) {
            TIntf<IKTBRecord> r = row(rows.get(), i);
            TKRBModel m{text(r.get(), "ElementCode"), text(r.get(), "ElementName"), text(r.get(), "Unit"),
                        text(r.get(), "DenominatorUnit"), text(r.get(), "DimoptionValue"), QByteArray()};
            const QByteArray filter = text(r.get(), "Otherdim");
            m.Filter = filter.isEmpty() ? QByteArray() : TranslateFilter(filter);
            if (!filter.isEmpty() && m.Filter.isEmpty())
                continue; // a refused filter counts as amount 0: the definition gives no rows
            m_models.push_back(m);
        }
    }
    if (TIntf<IKTBTable> floors = Select("select * from KRBFloor order by StructuralElevation desc")) {
        for (int i = 0; i < floors->recordCount() && !Cancelled(); ++i) {
            TIntf<IKTBRecord> f = row(floors.get(), i);
            const QByteArray id = QByteArray::number(integer(f.get(), "FloorID"));
            double amount = 0;
            Sum("TotalWeight", "FloorID=" + id, amount);
            const QByteArray description = text(f.get(), "Description");
            auto floor = NewItem("001" + QByteArray::number(i + 1).rightJustified(3, '0'), description, amount);
            floor->DenominatorName = description + kgbk::encode(QStringLiteral("面积"));
            const double area = number(f.get(), "FloorArea");
            floor->DenominatorValue = area >= 1 ? area : 0;
            floor->Unit = "kg";
            floor->DenominatorUnit = "m2";
            floor->Remark = "Place:" + QByteArray::number(integer(f.get(), "Place"));
            const QByteArray base = "(FloorID=" + id + ")";
            Shares(*floor, base);
            const TKRBData &proto = *floor;
            AddItem(std::move(floor)); // the table owns it now; proto stays valid
            for (const TKRBModel &m : m_models) {
                if (Cancelled())
                    break;
                const QByteArray combined = m.Combined();
                const QByteArray condition = combined.isEmpty() ? base : base + " and (" + combined + ")";
                double part = 0;
                Sum("TotalWeight", condition, part);
                if (part == 0)
                    continue;
                auto item = NewItem(proto.ElementCode + m.ElementCode, m.ElementName, part);
                item->DenominatorName = proto.DenominatorName;
                item->DenominatorValue = proto.DenominatorValue;
                item->Unit = proto.Unit;
                item->DenominatorUnit = proto.DenominatorUnit;
                item->Remark = proto.Remark;
                Shares(*item, condition);
                AddItem(std::move(item));
            }
        }
    }
    if (Cancelled())
        return;
    double amount = 0;
    Sum("TotalWeight", QByteArray(), amount);
    auto total = NewItem("001", kgbk::encode(QStringLiteral("钢筋总量")), amount);
    total->DenominatorName = kgbk::encode(QStringLiteral("总面积"));
    total->DenominatorValue = Denominator(kgbk::encode(QStringLiteral("建筑面积")));
    total->Unit = "kg";
    total->DenominatorUnit = "m2";
    Shares(*total, QByteArray());
    AddItem(std::move(total));
}

// ---- model 3: a tree of feature categories ----

void TCategoryIndex::Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task)
{
    TCategoryIndex c(files, task, work);
    c.Fill();
    c.WriteRows();
}

void TCategoryIndex::Level(const QByteArray &prefix, const QByteArray &parent, int level)
{
    TIntf<IKTBTable> rows = Select("select * FROM KRBFeature where (ModelID=3) and (level=" + QByteArray::number(level) + ")");
    if (!rows)
        return;
    const QByteArray area = kgbk::encode(QStringLiteral("建筑面积"));
    for (int i = 0; i < rows->recordCount() && !Cancelled(); ++i) {
        TIntf<IKTBRecord> r = row(rows.get(), i);
        QByteArray condition = parent.isEmpty() || parent.contains('(') ? parent : "(" + parent + ")";
        const QByteArray dim = text(r.get(), "DimOptionValue");
        if (!dim.isEmpty())
            condition += (condition.isEmpty() ? "" : " and ") + ("(" + dim + ")");
        double amount = 0;
        Sum("SingleTotalWeight", condition, amount);
        if (amount == 0)
            continue;
        auto item = NewItem(prefix + text(r.get(), "ElementCode"), text(r.get(), "ElementName"), amount);
        item->DenominatorName = area;
        item->DenominatorValue = Denominator(area);
        item->DenominatorUnit = "m2";
        item->Unit = "kg";
        const QByteArray code = item->ElementCode;
        AddItem(std::move(item));
        if (boolean(r.get(), "AppendChild"))
            Level(code, condition, level + 1);
    }
}

void TCategoryIndex::Fill()
{
    Level(QByteArray(), QByteArray(), 1);
    for (const QByteArray &key : m_items.Keys()) {
        if (Cancelled())
            return;
        if (key.size() <= 3)
            continue;
        if (const TKRBData *parent = Item(key.left(key.size() - 3))) {
            TKRBData *item = Item(key);
            item->Percent = UnitValue(0, parent->MeasureValue, item->MeasureValue);
        }
    }
}

// ---- model 4: weights per bar diameter ----

void TDiameterLevelIndex::Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task)
{
    TDiameterLevelIndex c(files, task, work);
    c.Fill();
    c.WriteRows();
}

void TDiameterLevelIndex::Fill()
{
    TIntf<IKTBTable> rows = Select("select distinct Diameter FROM KRBBarQtyDetail order by Diameter");
    if (!rows)
        return;
    const QByteArray area = kgbk::encode(QStringLiteral("建筑面积"));
    for (int i = 0; i < rows->recordCount() && !Cancelled(); ++i) {
        const double d = number(row(rows.get(), i).get(), "Diameter");
        const QByteArray diameter = "Diameter=" + figureText(d, 2).toLatin1();
        double amount = 0;
        Sum("TotalWeight", diameter, amount);
        auto item = NewItem(QByteArray::number(i + 1).rightJustified(3, '0'), figureText(d, 0).toLatin1(), amount);
        item->DenominatorName = area;
        item->DenominatorValue = Denominator(area);
        item->Unit = "kg";
        item->DenominatorUnit = "m2";
        for (const TKRBExternalProperty &e : m_extras) {
            if (Cancelled())
                break;
            double part = 0;
            Sum("TotalWeight", "(" + diameter + ") and " + e.Condition, part);
            item->ExternalValues.push_back(std::make_unique<TKRBExternalValue>(e.FieldName, fixed4(part)));
        }
        AddItem(std::move(item));
    }
}

// ---- model 5: joints per element definition ----

void TKRBBarIndex::Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task)
{
    TKRBBarIndex c(files, task, work);
    c.Fill();
    c.WriteRows();
}

void TKRBBarIndex::Fill()
{
    TIntf<IKTBTable> rows = Select("select * from KRBElement where ModelID=5 order by ElementCode");
    if (!rows)
        return;
    const QByteArray area = kgbk::encode(QStringLiteral("建筑面积"));
    for (int i = 0; i < rows->recordCount() && !Cancelled(); ++i) {
        TIntf<IKTBRecord> r = row(rows.get(), i);
        double amount = 0;
        Sum("TotalJoinCount", text(r.get(), "DimoptionValue"), amount);
        auto item = NewItem(text(r.get(), "ElementCode"), text(r.get(), "ElementName"), amount);
        item->DenominatorName = area;
        item->DenominatorValue = Denominator(area);
        item->Unit = text(r.get(), "Unit");
        item->DenominatorRatio = number(r.get(), "DenominatorRatio");
        item->DenominatorUnit = text(r.get(), "DenominatorUnit");
        AddItem(std::move(item));
    }
}
