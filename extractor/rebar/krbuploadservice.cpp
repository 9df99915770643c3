/*
 * Reads the project, its information and its index rows from the BusinessDB tables of the work
 * model, packs them into one JSON array and posts it, then sends a section update for the same
 * project. Two column lists drive the copying, and one reader turns a record field into a JSON
 * value. Collecting finishes before the post starts. A post or an update that fails is handed to
 * the task together with its status.
 */
#include "rebar/krbuploadservice.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "vasto/vastointf.h"
#include "utils/vastoktbfields.h"
#include "vasto/vastostrutils.h"

#include <QJsonObject>
#include <QUrl>

namespace {

enum Kind { Text, Integer, Number };

// The key is the name written to the JSON and the column the name looked up in the table; they can
// differ in case, as calcruleid from CalcRuleID. The kind picks the typed getter and also the
// fallback for an absent column.
struct Column {
    const char *key;
    const char *column;
    Kind kind;
};

const Column kInfoColumns[] = {
    {"structuretype", "structuretype", Text},
    {"abovegroundfloorcount", "abovegroundfloorcount", Integer},
    {"belowgroundfloorcount", "belowgroundfloorcount", Integer},
    {"protectedintensity", "protectedintensity", Integer},
    {"aseismicgrade", "AseismicGrade", Integer},
    {"wastagetemplate", "WastageTemplate", Text},
    {"calcruleid", "CalcRuleID", Text},
    {"collecttypeid", "CollectTypeID", Integer},
    {"unitindex", "unitindex", Number},
    {"denominatorunit", "DenominatorUnit", Text},
    {"floorarea", "FloorArea", Number},
    {"abovegroundfloorarea", "AboveGroundFloorArea", Number},
    {"belowgroundfloorarea", "BelowGroundFloorArea", Number},
};

const Column kElementColumns[] = {
    {"modelid", "modelid", Integer},
    {"elementcode", "elementcode", Text},
    {"elementname", "elementname", Text},
    {"measurecode", "measurecode", Text},
    {"measurevalue", "measurevalue", Number},
    {"denominator", "denominator", Text},
    {"denominatorvalue", "denominatorvalue", Number},
    {"unitindex", "unitindex", Number},
    {"othervalue1", "othervalue1", Text},
    {"othervalue2", "othervalue2", Text},
    {"othervalue3", "othervalue3", Text},
    {"percent", "Percent", Number},
    {"unit", "unit", Text},
};

QJsonValue value(IKTBRecord *r, const Column &c)
{
    const QString name = QString::fromLatin1(c.column);
    // A table without the column still yields the key, with empty text for Text and 0 for the two
    // numeric kinds, so the set of keys doesn't depend on the model's columns.
    if (!FieldOf(r, name))
        return c.kind == Text ? QJsonValue(QString()) : QJsonValue(0);
    switch (c.kind) {
    case Number: return r->asFloat(name);
    case Integer: return r->asInteger(name);
    default: return r->asString(name);
    }
}

TIntf<IKTBTable> table(IKTBModel *work, const char *name)
{
    TIntf<IKTBTable> t = TIntf<IKTBTable>::Adopt(work->findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(name)));
    // Callers use the returned table without a check of their own, so a missing one has to raise
    // here, with its name in the message.
    if (!t)
        throw EVastoError(QStringLiteral("钢筋工作模型缺少表 %1").arg(QString::fromLatin1(name)));
    return t;
}

QJsonObject tableObject(const char *name, const QJsonArray &rows)
{
    return QJsonObject{{QStringLiteral("tbname"), QString::fromLatin1(name)}, {QStringLiteral("data"), rows}};
}

} // namespace

void TKRBUploadService::Execute(IExtractorTask *task, IKTBModel *work)
{
    TKRBUploadService service(task, work);
    service.Upload();
    service.UpdateSection();
}

TKRBUploadService::TKRBUploadService(IExtractorTask *task, IKTBModel *work) : m_task(task), m_work(work) {}

void TKRBUploadService::Progress(const char *step, int percent) { m_task->ReportProgress("1", step, percent); }

bool TKRBUploadService::Document(QJsonArray &document)
{
    TIntf<IKTBTable> projects = table(m_work, "KRBProj");
    TIntf<IKTBTable> infos = table(m_work, "KRBProjInfo");
    TIntf<IKTBTable> elements = table(m_work, "KRBProjElement");
    // This check and the three lookups come before the first append, so an error here leaves the
    // caller's array as it was. It also guards the read of record 0 below.
    if (projects->recordCount() == 0)
        throw EVastoError(QStringLiteral("钢筋工作模型的 KRBProj 没有行"));
    const QString projectId = kgbk::decode(m_task->ProjectId());

    Progress("bh", 10);
    TIntf<IKTBRecord> p = TIntf<IKTBRecord>::Adopt(projects->records(0));
    const QJsonObject project{{QStringLiteral("krbprojid"), projectId},
                              {QStringLiteral("tenantid"), kgbk::decode(m_task->TenantId())},
                              {QStringLiteral("name"), value(p.get(), {"name", "name", Text})},
                              {QStringLiteral("datasource"), 0},
                              {QStringLiteral("projstatus"), m_task->SaveMode()},
                              {QStringLiteral("clientversion"), kgbk::decode(m_task->Version())}};
    document.append(tableObject("KRBProj", QJsonArray{project}));

    Progress("bh", 20);
    if (infos->recordCount() > 0) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(infos->records(0));
        // The first code is the leading three bytes and the second the whole code. A code of three
        // bytes or fewer gives the same text in both: "01" is sent as "01" twice.
        const QByteArray category = m_task->CategoryCode();
        QJsonObject info{{QStringLiteral("krbprojinfoid"), QString::fromLatin1(NewGuidText())},
                         {QStringLiteral("krbprojid"), projectId},
                         {QStringLiteral("categorycode1"), kgbk::decode(category.left(3))},
                         {QStringLiteral("categorycode2"), kgbk::decode(category)}};
        for (const Column &c : kInfoColumns)
            info.insert(QString::fromLatin1(c.key), value(r.get(), c));
        document.append(tableObject("KRBProjInfo", QJsonArray{info}));
    } else {
        // The empty object holds the second place, so the index rows stay the third entry of the
        // array when there is no information row.
        document.append(QJsonObject());
    }

    Progress("bh", 30);
    const int count = elements->recordCount();
    // Below 60 rows the division gives 0, which the remainder in the loop can't take, hence the
    // lower bound of 1.
    const int step = std::max(1, count / 60);
    int percent = 30;
    QJsonArray rows;
    for (int k = 0; k < count; ++k) {
        // By now the array already holds the project and information entries. The false result is
        // what tells Upload to drop them.
        if (m_task->IsCancelled())
            return false;
        if (k % step == 0 && percent < 89) {
            Progress("bh", percent);
            percent += step;
        }
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(elements->records(k));
        QJsonObject row{{QStringLiteral("krbprojelementid"), QString::fromLatin1(NewGuidText())},
                        {QStringLiteral("krbprojid"), projectId}};
        for (const Column &c : kElementColumns)
            row.insert(QString::fromLatin1(c.key), value(r.get(), c));
        // Unlike the listed columns, a remark has no fallback: an absent or null one leaves the
        // key out of the row.
        if (FieldOf(r.get(), QStringLiteral("remark")) && !r->isNull(QStringLiteral("remark")))
            row.insert(QStringLiteral("remark"), r->asString(QStringLiteral("remark")));
        rows.append(row);
    }
    document.append(tableObject("KRBProjElement", rows));
    // Asked once more after the loop, because a cancel during the last row, or with no rows at
    // all, would otherwise go unnoticed.
    return !m_task->IsCancelled();
}

void TKRBUploadService::Upload()
{
    QJsonArray document;
    if (!Document(document))
        return;
    Progress("bh", 90);
    int status = 0;
    // The callback lets the post ask about a cancel while it is under way; the status it fills in
    // is passed on to the task.
    if (!TKMXDataStorage::Instance()->PostObjects(document, [this] { return m_task->IsCancelled(); }, &status,
                                                      m_task->AccessToken()))
        m_task->FailAfter(status);
    Progress("bh", 100);
}

void TKRBUploadService::UpdateSection()
{
    Progress("bi", 0);
    // The ids are decoded to text first, then percent-encoded as UTF-8, so that a character such
    // as & inside an id can't split the query.
    auto encode = [](const QByteArray &v) { return QUrl::toPercentEncoding(kgbk::decode(v)); };
    const QByteArray query = "krbprojid=" + encode(m_task->ProjectId()) + "&tenantid=" + encode(m_task->TenantId());
    int status = 0;
    // The content of the reply isn't read: an empty one counts as failure, anything else as
    // success.
    if (TKMXDataStorage::Instance()->ServerGet("krb/krb-proj!updateSection.do?", query, {}, &status).isEmpty())
        m_task->FailAfter(status);
    Progress("bi", 100);
}
