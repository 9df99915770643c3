/*
 * Decides whether a task's packages can be extracted, and leaves in the task either the project's
 * facts or the words of a refusal. Check picks the checker for the task's kind, looks at every
 * package from outside, then has the kind's file manager open the first one. The manager is handed
 * to the task, which keeps it after the checker is gone. When a manager cannot open its package,
 * the project model is read again on its own to find a more exact reason. Result and report code
 * travel through the task, the error id through the return value.
 */
#include "tasks/kmxprojchecker.h"
#include "kvncommon/kvnfiguretext.h"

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

#include "archive/kprojectfile.h"
#include "text/kgbkcodec.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <memory>

namespace {

// Looks in the "Business" group only. The result may be empty, which callers test before use.
TIntf<IKTBTable> table(IKTBModel *model, const char *name)
{
    return TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("Business"), QString::fromLatin1(name)));
}

TIntf<IKTBRecord> record(IKTBTable *t, int index) { return TIntf<IKTBRecord>::Adopt(t->records(index)); }

bool hasField(IKTBRecord *r, const char *name)
{
    return bool(FieldOf(r, QString::fromLatin1(name)));
}

// The package read whole into `package`, open for reading; false when the file cannot be read.
bool readPackage(const QString &path, QBuffer &package)
{
    // The bytes are copied out, so the file can close on return. They are set before the buffer is
    // opened because an open QBuffer does not accept setData.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    package.setData(file.readAll());
    package.open(QIODevice::ReadOnly);
    return true;
}

// Why a package is refused, in words a user reads; error 0 when nothing was found wrong.
struct TPackageFault {
    // 0 stands for no fault, so returning {} means the package passed.
    int ErrorId = 0;
    QString Message;
};

// Error ids beside the check's own: the window's texts (getExtractorErrorCode2String).
constexpr int kDamaged = 5, kNotCivil = 6, kNotRebar = 7, kLacksData = 8, kEmpty = 9;

int notThisKind(bool civil) { return civil ? kNotCivil : kNotRebar; }

QString projectModelName(const QStringList &names)
{
    // The whole name has to match, whatever its case; an entry with a folder in front does not.
    // The name returned keeps the package's own spelling.
    for (const QString &name : names)
        if (name.compare(QLatin1String("PROJDATA.KTB"), Qt::CaseInsensitive) == 0)
            return name;
    return QString();
}

// What a package is before its manager reads it: a zip container at all, and one of this road's
// kind, with its project model. A quantity project of the other product or a pricing file is
// named as what it is, never read as a project without summed quantities.
TPackageFault PackageKindFault(const QString &path, bool civil)
{
    // The state of the file is settled first, so that a missing, empty, foreign or cut file gets
    // its own words. Only a whole zip goes on to have its directory read.
    switch (karchive::fileState(path)) {
    case karchive::KFileState::Missing:
        return {1, QStringLiteral("文件不存在或无法读取")};
    case karchive::KFileState::Empty:
        return {kEmpty, QStringLiteral("文件里一个字节也没有")};
    case karchive::KFileState::NotZip:
        return {notThisKind(civil), QStringLiteral("文件内容不是算量软件保存的工程")};
    case karchive::KFileState::Cut:
        return {kDamaged, QStringLiteral("文件在结尾之前就断了，可能只复制或下载了一部分")};
    case karchive::KFileState::Zip:
        break;
    }
    // Declared outside the try block, as the names are needed after the buffer and the zip reader
    // over it are gone.
    QStringList names;
    try {
        QBuffer package;
        if (!readPackage(path, package))
            return {1, QStringLiteral("文件不存在或无法读取")};
        TIntf<IZipFile> zip = OpenZipStream(&package);
        for (int i = 0; i < zip->Count(); ++i)
            {
            TIntf<IZipFileEntry> entry = zip->Entries(i);
            names << kgbk::decode(entry->Name());
        }
    } catch (...) {
        return {kDamaged, QStringLiteral("压缩包的目录已损坏")};
    }
    const karchive::KProjectKind kind = karchive::projectKind(names);
    const karchive::KProjectKind own = civil ? karchive::KProjectKind::Civil : karchive::KProjectKind::Rebar;
    // A kind that is recognised but not this task's is refused by name: a rebar project in a
    // civil-works check gives 6, the reverse 7. An unknown kind goes on to the test for the
    // project model.
    if (kind != karchive::KProjectKind::Unknown && kind != own)
        return {notThisKind(civil), QStringLiteral("这是%1").arg(karchive::projectKindName(kind))};
    if (projectModelName(names).isEmpty())
        return {notThisKind(civil), QStringLiteral("压缩包中没有工程数据 ProjData.KTB")};
    return {};
}

// Why a package of this road's kind could not be opened: its project model damaged, or whole but
// without the floor table every check and extraction reads.
TPackageFault ProjectModelFault(const QString &path, TKMXDataStorage *storage)
{
    QString entryName;
    QByteArray data;
    try {
        QBuffer package;
        if (!readPackage(path, package))
            return {1, QStringLiteral("文件不存在或无法读取")};
        TIntf<IZipFile> zip = OpenZipStream(&package);
        for (int i = 0; i < zip->Count(); ++i) {
            TIntf<IZipFileEntry> entry = zip->Entries(i);
            const QString name = kgbk::decode(entry->Name());
            if (name.compare(QLatin1String("PROJDATA.KTB"), Qt::CaseInsensitive) != 0)
                continue;
            // Kept as the package spells it, for the messages below; a name still empty after the
            // loop means no such entry.
            entryName = name;
            // A try of its own tells a damaged entry from a damaged directory, so the message can
            // name the entry.
            try {
                data = entry->Data();
            } catch (...) {
                return {kDamaged, QStringLiteral("压缩包中的 %1 已损坏").arg(name)};
            }
            break;
        }
    } catch (...) {
        return {kDamaged, QStringLiteral("压缩包的目录已损坏")};
    }
    if (entryName.isEmpty())
        return {kLacksData, QStringLiteral("压缩包中没有工程数据 ProjData.KTB")};
    IKTBModel *model = nullptr;
    // An exception and a null model mean the same here: the entry was unpacked but holds no
    // readable model.
    try {
        model = storage->LoadModelFromStream(data);
    } catch (...) {
        model = nullptr;
    }
    if (!model)
        return {kDamaged, QStringLiteral("工程数据 %1 已损坏，无法读取").arg(entryName)};
    // Owns the model from here, so both returns below let it go.
    TIntf<IKTBModel> owned = TIntf<IKTBModel>::Adopt(model);
    if (!table(model, "Floor"))
        return {kLacksData, QStringLiteral("工程数据 %1 缺少楼层表（Business.Floor）").arg(entryName)};
    // Nothing wrong with the model; the caller then uses its own fallback reason.
    return {};
}

} // namespace

// Runs the steps in order of cost: kind, outer look at the packages, opening. A task already
// stopped gives 0 with its result untouched, so 0 alone does not mean that check data exists. A
// kind other than KVQ or KRB gives 99 before anything is read.
int TProjChecker::Check(const QByteArray &projectId, const TTaskInfoPtr &task, IWorkInterface *work)
{
    if (task->Stopped())
        return 0;
    std::unique_ptr<TProjChecker> checker;
    // The checker keeps a bare pointer to the task; the caller's shared pointer has to keep the
    // task alive until the check returns.
    if (task->IsKind("KVQ"))
        checker = std::make_unique<TKVQChecker>(projectId, task.get(), work);
    else if (task->IsKind("KRB"))
        checker = std::make_unique<TKRBChecker>(projectId, task.get(), work);
    else
        return 99;
    checker->Progress("0", "aa", 10);
    const int packagesError = checker->CheckPackages();
    checker->Progress("0", "aa", 52);
    // A refusal ends the progress as a finished check does, with "aa" at 100 and then "ab" at 0.
    if (packagesError != 0) {
        checker->Progress("0", "aa", 100);
        checker->Progress("0", "ab", 0);
        return packagesError;
    }
    return checker->CheckKind();
}

// Turns the task's report into an error and hands the id back, so callers can refuse and return in
// one statement. With no message the result is an empty object, which still counts as a result and
// replaces what an earlier check left.
int TProjChecker::Refuse(int errorId, const QString &message)
{
    m_task->SetReportCode(TaskMsgError);
    // The window shows the message under the error id's text.
    m_task->SetResult(message.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("errormsg"), message}});
    return errorId;
}

TProjChecker::TProjChecker(const QByteArray &projectId, TTaskInfo *task, IWorkInterface *work)
    : m_storage(TKMXDataStorage::Instance()), m_projectId(projectId), m_task(task), m_work(work)
{
}

void TProjChecker::Progress(const char *phase, const char *step, int percent) { m_work->ReportProgress(phase, step, percent); }

int TProjChecker::CheckPackages()
{
    if (m_task->Stopped())
        return 0;
    Progress("0", "aa", 30);
    // Every package is looked at, though the kind's check opens just the first. The first fault
    // ends the loop, so later packages go unnamed.
    for (const QString &path : m_task->Files()) {
        // Check lets only KVQ and KRB through, so "not KVQ" means rebar here.
        const TPackageFault fault = PackageKindFault(path, m_task->IsKind("KVQ"));
        if (fault.ErrorId != 0)
            return Refuse(fault.ErrorId, fault.Message);
    }
    Progress("0", "aa", 50);
    return 0;
}

// Reads the package anew, apart from the manager that failed, and prefers what it finds to the
// caller's guess. If TKRBChecker passes 1 but the model lacks its floor table, the user gets 8 and
// the words for it. Without files the path is empty and the fault is 1.
int TProjChecker::RefuseUnopened(int fallbackId, const QString &fallback)
{
    const TPackageFault fault = ProjectModelFault(m_task->Files().value(0), m_storage);
    Progress("0", "aa", 100);
    Progress("0", "ab", 0);
    return fault.ErrorId != 0 ? Refuse(fault.ErrorId, fault.Message) : Refuse(fallbackId, fallback);
}

// Trailing zeros are dropped and binary noise past the 15th digit vanishes: 0.1 + 0.2 gives "0.3".
// From 1e15 on the text has an exponent.
QString TProjChecker::NumberText(double value)
{
    // Written with "." whatever the locale: the main program reads these texts as numbers.
    return QString::number(value, 'g', 15); // no figure rounded: 15 digits, as typed
}

// Adds up the floor areas and lists the floors in table order. For a foundation floor of 100, a
// floor starting at -1 of 200 and one starting at 1 of 300, the pos values are 0, 2 and 1,
// "floorarea" is "600" and "underarea" is "300".
QJsonObject TProjChecker::CheckData(IKTBModel *model, const char *fallbackArea, const TTaskInfo *stopInLoop)
{
    QJsonObject data;
    TIntf<IKTBTable> info = table(model, "ProjInfo");
    // Stays empty when the table is missing or has no rows; the name is then empty and the
    // fallback area is not tried.
    TIntf<IKTBRecord> first;
    if (info && info->recordCount() > 0)
        first = record(info.get(), 0);
    data.insert(QStringLiteral("name"), first ? first->asString(QStringLiteral("description")) : QString());

    TIntf<IKTBTable> floors = table(model, "Floor");
    // Without floors there is nothing to confirm. TKVQChecker catches this exception and makes a
    // refusal of it.
    if (!floors)
        throw EVastoError(QStringLiteral("工程模型缺少楼层表 Business.Floor"));
    FigureTotal floorsTotal, underTotal;
    QJsonArray floorList;
    const int count = floors->recordCount();
    for (int i = 0; i < count; ++i) {
        // Leaving early keeps the floors read so far, so the object returned after a cancel may be
        // partial.
        if (stopInLoop && stopInLoop->Stopped())
            break;
        TIntf<IKTBRecord> r = record(floors.get(), i);
        const double area = r->asFloat(QStringLiteral("FloorArea"));
        const QString name = r->asString(QStringLiteral("description"));
        int pos = 1;
        // The foundation floor is known by its name, tested before the floor number. One with a
        // negative number therefore keeps pos 0 and its area counts below ground once.
        if (name == QStringLiteral("基础层")) {
            pos = 0;
            underTotal += area;
        } else if (r->asInteger(QStringLiteral("StartFloorNo")) < 0) {
            pos = 2;
            underTotal += area;
        }
        floorList.append(QJsonObject{{QStringLiteral("floorname"), name},
                                     {QStringLiteral("area"), NumberText(area)},
                                     {QStringLiteral("Order"), i},
                                     {QStringLiteral("ID"), r->asInteger(QStringLiteral("FloorID"))},
                                     {QStringLiteral("pos"), pos}});
        floorsTotal += area;
    }
    double total = floorsTotal.value();
    const double under = underTotal.value();
    // Only a total of exactly 0 calls for the project's own figure, and only if the record has
    // that field. "underarea" stays as summed from the floors.
    if (total == 0 && first && hasField(first.get(), fallbackArea))
        total = first->asFloat(QString::fromLatin1(fallbackArea));
    data.insert(QStringLiteral("floorarea"), NumberText(total));
    data.insert(QStringLiteral("underarea"), NumberText(under));
    data.insert(QStringLiteral("floor"), floorList);
    return data;
}

int TKRBChecker::CheckKind()
{
    // Clears what an earlier check left, so a check that ends early shows no old facts.
    m_task->SetResult(QJsonObject());
    const QString path = m_task->Files().value(0);
    Progress("0", "aa", 50);
    auto owned = std::make_unique<TKRBFileManager>(path);
    // Taken before the move, which empties the owner. The pointer stays good because the task owns
    // the manager, and sets it aside rather than deleting it if a later check attaches another.
    TKRBFileManager *manager = owned.get();
    m_task->AttachRebarManager(std::move(owned));
    if (!manager->Opened())
        return RefuseUnopened(1, QStringLiteral("钢筋算量工程的数据无法读取"));
    // The package opened but gave no bar rows: unreadable results are reported as damage (5),
    // absent ones as 2 without words of their own.
    if (!manager->RowsFound()) {
        Progress("0", "aa", 100);
        Progress("0", "ab", 0);
        // Results no adapter can read are damaged; results without bars were never summed.
        if (manager->RowsUnreadable())
            return Refuse(kDamaged, QStringLiteral("钢筋汇总结果 COLLECTRESULT.QTY 已损坏，无法读取"));
        return Refuse(2, QString());
    }
    Progress("0", "aa", 70);
    // The null pointer means a cancel does not cut the floor loop short here.
    m_task->SetResult(CheckData(manager->ProjectModel(), "ArchiArea", nullptr));
    Progress("0", "aa", 100);
    m_task->SetReportCode(TaskMsgCheckData);
    Progress("0", "ab", 0);
    return 0;
}

// Unlike the rebar check, this one handles a manager whose constructor throws, and lets a cancel
// end the floor loop.
int TKVQChecker::CheckKind()
{
    if (m_task->Stopped())
        return 0;
    Progress("0", "aa", 60);
    m_task->SetResult(QJsonObject());
    const QString path = m_task->Files().value(0);
    std::unique_ptr<TKVQFileManager> owned;
    // Remembers that the constructor threw, which decides between two fallback reasons below.
    bool raised = false;
    try {
        owned = std::make_unique<TKVQFileManager>(path);
    } catch (const EVastoError &e) {
        // A damaged package is one that cannot be read, never an unexpected error.
        qWarning("civil-works package %s cannot be read: %s", qUtf8Printable(path), e.what());
        raised = true;
    }
    // Null after an exception, so nothing is attached then; the task keeps a manager only if it
    // was built.
    TKVQFileManager *manager = owned.get();
    if (owned)
        m_task->AttachCivilManager(std::move(owned));
    Progress("0", "aa", 70);
    // Both ways of failing are first looked into through the project model. If that is whole, an
    // exception points to the quantity data (5), while a manager that merely did not open gives 1.
    if (!manager || !manager->Opened()) {
        // With its project model whole, what no adapter could read are the quantity parts.
        return raised ? RefuseUnopened(kDamaged, QStringLiteral("工程量数据（ProjData_ N.Qty）已损坏，无法读取"))
                      : RefuseUnopened(1, QStringLiteral("土建算量工程的数据无法读取"));
    }
    // Opened, but without quantity rows: 4, with no words beside the id's own text.
    if (manager->QtyRows().empty()) {
        Progress("0", "aa", 100);
        Progress("0", "ab", 0);
        return Refuse(4, QString());
    }
    Progress("0", "aa", 80);
    QJsonObject data;
    // A missing floor table raises here, and RefuseUnopened then finds it and gives 8. The 99
    // remains for a failure its second reading cannot explain.
    try {
        data = CheckData(manager->ProjectModel(), "projectsize", m_task);
    } catch (const EVastoError &) {
        // A whole model without the floors the check reads lacks data; it is not damaged.
        return RefuseUnopened(99, QString());
    }
    m_task->SetResult(data);
    Progress("0", "aa", 100);
    // Marks the result as check data, where a refusal would have marked it as an error.
    m_task->SetReportCode(TaskMsgCheckData);
    Progress("0", "ab", 0);
    return 0;
}
