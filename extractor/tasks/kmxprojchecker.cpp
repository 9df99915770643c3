#include "tasks/kmxprojchecker.h"

#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "packages/kmxpackagefiles.h"
#include "storage/kmxdatastorage.h"
#include "tasks/kmxwork.h"
#include "vasto/vastointf.h"
#include "utils/vastoktbfields.h"
#include "zip/vastozipfile.h"

#include <QJsonArray>
#include <memory>

namespace {

TIntf<IKTBTable> table(IKTBModel *model, const char *name)
{
    return TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("Business"), QString::fromLatin1(name)));
}

TIntf<IKTBRecord> record(IKTBTable *t, int index) { return TIntf<IKTBRecord>::Adopt(t->records(index)); }

bool hasField(IKTBRecord *r, const char *name)
{
    return bool(FieldOf(r, QString::fromLatin1(name)));
}

} // namespace

int TProjChecker::Check(const QByteArray &projectId, const TTaskInfoPtr &task, IWorkInterface *work)
{
    if (task->Stopped())
        return 0;
    std::unique_ptr<TProjChecker> checker;
    if (task->IsKind("KVQ"))
        checker = std::make_unique<TKVQChecker>(projectId, task.get(), work);
    else if (task->IsKind("KRB"))
        checker = std::make_unique<TKRBChecker>(projectId, task.get(), work);
    else
        return 99;
    checker->Progress("0", "aa", 10);
    const bool packagesOk = checker->CheckPackages();
    checker->Progress("0", "aa", 52);
    if (!packagesOk) {
        checker->Progress("0", "aa", 100);
        checker->Progress("0", "ab", 0);
        return 1;
    }
    return checker->CheckKind();
}

TProjChecker::TProjChecker(const QByteArray &projectId, TTaskInfo *task, IWorkInterface *work)
    : m_storage(TKMXDataStorage::Instance()), m_projectId(projectId), m_task(task), m_work(work)
{
}

void TProjChecker::Progress(const char *phase, const char *step, int percent) { m_work->ReportProgress(phase, step, percent); }

bool TProjChecker::CheckPackages()
{
    if (m_task->Stopped())
        return true;
    Progress("0", "aa", 30);
    for (const QString &path : m_task->Files()) {
        // A path that names no file raises here: the thread reports error 99.
        if (!IsZipFile(path)) {
            m_task->SetReportCode(TaskMsgError);
            m_task->SetResult(QJsonObject());
            return false;
        }
    }
    Progress("0", "aa", 50);
    return true;
}

QString TProjChecker::NumberText(double value)
{
    // Written with "." whatever the locale: the main program reads these texts as numbers.
    return QString::number(value, 'g', 15);
}

QJsonObject TProjChecker::CheckData(IKTBModel *model, const char *fallbackArea, const TTaskInfo *stopInLoop)
{
    QJsonObject data;
    TIntf<IKTBTable> info = table(model, "ProjInfo");
    TIntf<IKTBRecord> first;
    if (info && info->recordCount() > 0)
        first = record(info.get(), 0);
    data.insert(QStringLiteral("name"), first ? first->asString(QStringLiteral("description")) : QString());

    TIntf<IKTBTable> floors = table(model, "Floor");
    if (!floors)
        throw EVastoError(QStringLiteral("工程模型缺少楼层表 Business.Floor"));
    double total = 0;
    double under = 0;
    QJsonArray floorList;
    const int count = floors->recordCount();
    for (int i = 0; i < count; ++i) {
        if (stopInLoop && stopInLoop->Stopped())
            break;
        TIntf<IKTBRecord> r = record(floors.get(), i);
        const double area = r->asFloat(QStringLiteral("FloorArea"));
        const QString name = r->asString(QStringLiteral("description"));
        int pos = 1;
        if (name == QStringLiteral("基础层")) {
            pos = 0;
            under += area;
        } else if (r->asInteger(QStringLiteral("StartFloorNo")) < 0) {
            pos = 2;
            under += area;
        }
        floorList.append(QJsonObject{{QStringLiteral("floorname"), name},
                                     {QStringLiteral("area"), NumberText(area)},
                                     {QStringLiteral("Order"), i},
                                     {QStringLiteral("ID"), r->asInteger(QStringLiteral("FloorID"))},
                                     {QStringLiteral("pos"), pos}});
        total += area;
    }
    if (total == 0 && first && hasField(first.get(), fallbackArea))
        total = first->asFloat(QString::fromLatin1(fallbackArea));
    data.insert(QStringLiteral("floorarea"), NumberText(total));
    data.insert(QStringLiteral("underarea"), NumberText(under));
    data.insert(QStringLiteral("floor"), floorList);
    return data;
}

int TKRBChecker::CheckKind()
{
    m_task->SetResult(QJsonObject());
    const QString path = m_task->Files().value(0);
    Progress("0", "aa", 50);
    auto owned = std::make_unique<TKRBFileManager>(path);
    TKRBFileManager *manager = owned.get();
    m_task->AttachRebarManager(std::move(owned));
    int error = 0;
    if (!manager->Opened())
        error = 1;
    else if (!manager->RowsFound())
        error = 2;
    if (error) {
        m_task->SetReportCode(TaskMsgError);
        Progress("0", "aa", 100);
        Progress("0", "ab", 0);
        return error;
    }
    Progress("0", "aa", 70);
    m_task->SetResult(CheckData(manager->ProjectModel(), "ArchiArea", nullptr));
    Progress("0", "aa", 100);
    m_task->SetReportCode(TaskMsgCheckData);
    Progress("0", "ab", 0);
    return 0;
}

int TKVQChecker::CheckKind()
{
    if (m_task->Stopped())
        return 0;
    Progress("0", "aa", 60);
    m_task->SetResult(QJsonObject());
    const QString path = m_task->Files().value(0);
    std::unique_ptr<TKVQFileManager> owned;
    try {
        owned = std::make_unique<TKVQFileManager>(path);
    } catch (const EVastoError &e) {
        // A damaged package is one that cannot be read, never an unexpected error.
        qWarning("civil-works package %s cannot be read: %s", qUtf8Printable(path), e.what());
    }
    TKVQFileManager *manager = owned.get();
    if (owned)
        m_task->AttachCivilManager(std::move(owned));
    Progress("0", "aa", 70);
    int error = 0;
    if (!manager || !manager->Opened())
        error = 1;
    else if (manager->QtyRows().empty())
        error = 4;
    if (error) {
        m_task->SetReportCode(TaskMsgError);
        Progress("0", "aa", 100);
        Progress("0", "ab", 0);
        m_task->SetResult(QJsonObject());
        return error;
    }
    Progress("0", "aa", 80);
    m_task->SetResult(CheckData(manager->ProjectModel(), "projectsize", m_task));
    Progress("0", "aa", 100);
    m_task->SetReportCode(TaskMsgCheckData);
    Progress("0", "ab", 0);
    return 0;
}
