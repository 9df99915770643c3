#include "civil/kvqdatauploader.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "utils/vastoktbfields.h"
#include "vasto/vastostrutils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

enum Kind { Text, Number, Integer };
enum Rule { Always, WhenSet, New, ProjectId, Stored };

struct Member {
    const char *name;
    Kind kind;
    Rule rule;
};

struct TableSpec {
    const char *name;
    std::vector<Member> members;
};

const TableSpec kTables[] = {
    {"tb_projqtyelement",
     {{"projqtyelementid", Text, New}, {"qtyprojid", Text, ProjectId}, {"qtymodelid", Text, Always},
      {"qtyelementcode", Text, Always}, {"qtyelementname", Text, Always}, {"measurevalue", Number, WhenSet},
      {"billmeasurevalue", Number, WhenSet}, {"denominator", Text, WhenSet}, {"denominatorvalue", Number, WhenSet},
      {"unit", Text, WhenSet}, {"unitqty", Number, WhenSet}, {"billunitqty", Number, WhenSet},
      {"percent", Number, WhenSet}, {"billpercent", Number, WhenSet}, {"dimname", Text, WhenSet},
      {"dimoptionvalue", Text, WhenSet}, {"otherdim", Text, WhenSet}, {"remark", Text, WhenSet}}},
    {"tb_sctqtyelement",
     {{"sctqtyelementid", Text, New}, {"qtyprojid", Text, ProjectId}, {"qtymodelid", Text, Always},
      {"qtyelementcode", Text, Always}, {"qtyelementname", Text, Always}, {"steelquantity", Number, WhenSet},
      {"concretequantity", Number, WhenSet}, {"billconcretequantity", Number, WhenSet},
      {"templatequantity", Number, WhenSet}, {"billtemplatequantity", Number, WhenSet},
      {"denominator", Text, WhenSet}, {"denominatorvalue", Number, WhenSet}, {"unit", Text, WhenSet},
      {"steelunitqty", Number, WhenSet}, {"concreteunitqty", Number, WhenSet},
      {"billconcreteunitqty", Number, WhenSet}, {"templateunitqty", Number, WhenSet},
      {"billtemplateunitqty", Number, WhenSet}, {"templateratio", Number, WhenSet},
      {"billtemplateratio", Number, WhenSet}, {"steelratio", Number, WhenSet}, {"dimname", Text, WhenSet},
      {"dimoptionvalue", Text, WhenSet}, {"otherdim", Text, WhenSet}}},
    {"tb_pivottable",
     {{"pivottableid", Text, Stored}, {"qtyprojid", Text, ProjectId}, {"qtymodelid", Text, Always},
      {"rowcount", Integer, WhenSet}, {"colcount", Integer, WhenSet}}},
    {"tb_pivottablecell",
     {{"pivottablecellid", Text, New}, {"qtyprojid", Text, ProjectId}, {"pivottableid", Text, Stored},
      {"row", Integer, WhenSet}, {"col", Integer, WhenSet}, {"value", Text, WhenSet}}},
    {"tb_pivotbillcell",
     {{"pivotbillcellid", Text, New}, {"qtyprojid", Text, ProjectId}, {"pivottableid", Text, Stored},
      {"row", Integer, WhenSet}, {"col", Integer, WhenSet}, {"value", Text, WhenSet}}},
};

QString text(IKTBRecord *r, const char *column)
{
    return FieldOf(r, QString::fromLatin1(column)) ? r->asString(QString::fromLatin1(column)) : QString();
}

bool isSet(IKTBRecord *r, const char *column)
{
    return FieldOf(r, QString::fromLatin1(column)) && !r->isNull(QString::fromLatin1(column));
}

QJsonValue value(IKTBRecord *r, const char *column, Kind kind)
{
    const QString name = QString::fromLatin1(column);
    if (!FieldOf(r, name))
        return kind == Text ? QJsonValue(QString()) : QJsonValue(0);
    switch (kind) {
    case Number: return r->asFloat(name);
    case Integer: return r->asInteger(name);
    default: return r->asString(name);
    }
}

} // namespace

void TKVQDataUploder::Execute(IExtractorTask *task, IKTBModel *etl, IKTBModel *index)
{
    TKVQDataUploder uploader(task, etl, index);
    uploader.Upload();
    if (!task->IsCancelled())
        uploader.Examine();
}

TKVQDataUploder::TKVQDataUploder(IExtractorTask *task, IKTBModel *etl, IKTBModel *index)
    : m_task(task), m_etl(etl), m_index(index), m_projectId(task->ProjectId())
{
}

void TKVQDataUploder::Progress(const char *step, int percent) { m_task->ReportProgress("1", step, percent); }

void TKVQDataUploder::CategoryCodes(const QByteArray &categoryId, QByteArray &code1, QByteArray &code2,
                                    QByteArray &code3)
{
    code1 = categoryId.size() > 2 ? categoryId.left(3) : QByteArray();
    code2 = categoryId.size() > 5 ? categoryId.left(6) : QByteArray();
    code3 = categoryId.size() > 8 ? categoryId : QByteArray();
}

QJsonValue TKVQDataUploder::Rows(IKTBModel *model, int table, int from, int band)
{
    const TableSpec &spec = kTables[table];
    TIntf<IKTBTable> t =
        TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("Business"), QString::fromLatin1(spec.name)));
    if (!t || t->recordCount() == 0)
        return QJsonValue(QJsonValue::Null);
    const int count = t->recordCount();
    const int step = std::max(1, band / count);
    int percent = from + step;
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(t->records(i));
        QJsonObject row;
        for (const Member &m : spec.members) {
            const QString name = QString::fromLatin1(m.name);
            switch (m.rule) {
            case New: row.insert(name, QString::fromLatin1(NewGuidText())); break;
            case ProjectId: row.insert(name, kgbk::decode(m_projectId)); break;
            case Always:
            case Stored: row.insert(name, value(r.get(), m.name, m.kind)); break;
            case WhenSet:
                if (isSet(r.get(), m.name))
                    row.insert(name, value(r.get(), m.name, m.kind));
                break;
            }
        }
        rows.append(row);
        if (band > 0 && percent < from + band) {
            Progress("bf", percent);
            percent += step;
        }
    }
    return QJsonObject{{QStringLiteral("tbname"), QString::fromLatin1(spec.name)}, {QStringLiteral("data"), rows}};
}

bool TKVQDataUploder::Body(QJsonArray &body)
{
    if (m_task->IsCancelled())
        return false;
    Progress("bf", 0);
    body.append(Rows(m_index, 0, 0, 40));
    if (m_task->IsCancelled())
        return false;
    Progress("bf", 40);
    body.append(Rows(m_index, 1, 40, 36));
    if (m_task->IsCancelled())
        return false;
    Progress("bf", 76);
    body.append(Rows(m_index, 2, 76, 0));
    if (m_task->IsCancelled())
        return false;
    Progress("bf", 78);
    body.append(Rows(m_index, 3, 78, 16));
    if (m_task->IsCancelled())
        return false;
    Progress("bf", 86);
    body.append(Rows(m_index, 4, 78, 16));
    if (m_task->IsCancelled())
        return false;
    Progress("bf", 94);
    TIntf<IKTBTable> projects = TIntf<IKTBTable>::Adopt(m_etl->findTable(QStringLiteral("Business"), QStringLiteral("tb_qtyproj")));
    if (projects && projects->recordCount() > 0) {
        TIntf<IKTBRecord> p = TIntf<IKTBRecord>::Adopt(projects->records(0));
        QJsonObject row;
        for (const char *c : {"qtyprojid", "qtyprojcategoryid", "description", "province", "structuretype", "fdtype",
                              "archifeature", "basement", "floorcount", "owner", "designingcompany", "contractor",
                              "editinggroup", "preparingtime", "calcrulename", "bqcalcrulename", "normcalcrulename",
                              "providedbykvnflag", "createdate", "filterstr"})
            row.insert(QString::fromLatin1(c), text(p.get(), c));
        // The name the user confirmed before the calculation, as the rebar upload sends it; the
        // package's own name only when none came.
        const QByteArray confirmed = m_task->ProjectName();
        if (!confirmed.isEmpty())
            row.insert(QStringLiteral("description"), kgbk::decode(confirmed));
        row.insert(QStringLiteral("kvqfileid"), text(p.get(), "KVQFileID"));
        QByteArray c1, c2, c3;
        CategoryCodes(kgbk::encode(text(p.get(), "qtyprojcategoryid")), c1, c2, c3);
        row.insert(QStringLiteral("categorycode1"), kgbk::decode(c1));
        row.insert(QStringLiteral("categorycode2"), kgbk::decode(c2));
        row.insert(QStringLiteral("categorycode3"), kgbk::decode(c3));
        for (const char *c : {"projectsize", "abovegroundfloorarea", "belowgroundfloorarea"})
            row.insert(QString::fromLatin1(c), value(p.get(), c, Number));
        for (const char *c : {"abovegroundfloorcount", "belowgroundfloorcount", "hasbill", "hasnorm"})
            row.insert(QString::fromLatin1(c), value(p.get(), c, Integer));
        body.append(QJsonObject{{QStringLiteral("tbname"), QStringLiteral("tb_qtyproj")},
                                {QStringLiteral("data"), QJsonArray{row}}});
    } else {
        body.append(QJsonValue(QJsonValue::Null));
    }
    if (m_task->IsCancelled())
        return false;
    Progress("bf", 95);
    const QJsonObject owner{{QStringLiteral("ownqtyprojid"), QString::fromLatin1(NewGuidText())},
                            {QStringLiteral("qtyprojid"), kgbk::decode(m_projectId)},
                            {QStringLiteral("tenantid"), kgbk::decode(m_task->TenantId())},
                            {QStringLiteral("datasource"), 0},
                            {QStringLiteral("clientversion"), kgbk::decode(m_task->Version())},
                            {QStringLiteral("projstatus"), m_task->SaveMode()}};
    body.append(QJsonObject{{QStringLiteral("tbname"), QStringLiteral("tb_ownqtyproj")},
                            {QStringLiteral("data"), QJsonArray{owner}}});
    Progress("bf", 96);
    return true;
}

void TKVQDataUploder::Upload()
{
    QJsonArray body;
    if (!Body(body) || m_task->IsCancelled())
        return;
    int status = 0;
    const bool posted = TKMXDataStorage::Instance()->PostObjects(body, [this] { return m_task->IsCancelled(); }, &status,
                                                                 m_task->AccessToken());
    if (!posted)
        m_task->FailAfter(status);
    Progress("bf", 100);
}

void TKVQDataUploder::Examine()
{
    Progress("bg", 0);
    auto encode = [](const QByteArray &v) { return QUrl::toPercentEncoding(kgbk::decode(v)); };
    const QByteArray query = "qtyprojid=" + encode(m_projectId) + "&isClient=true&providedbykvnflag=false&tenantid=" +
                             encode(m_task->TenantId()) + "&qtyproj.qtyprojcategoryid=" + encode(m_task->CategoryCode());
    int status = 0;
    const QByteArray reply = TKMXDataStorage::Instance()->ServerGet("qty/proj-examine!aginExamine.do?", query, {}, &status);
    if (!ExamineAccepted(reply))
        m_task->FailAfter(status);
    Progress("bg", 100);
}

bool TKVQDataUploder::ExamineAccepted(const QByteArray &reply)
{
    if (reply.isEmpty() || reply.contains("<html>"))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(kgbk::decode(reply).toUtf8());
    return doc.object().value(QStringLiteral("success")).toBool(false);
}
