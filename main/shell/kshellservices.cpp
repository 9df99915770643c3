#include "kshellservices.h"

#include "global/kglobalfuncs.h"
#include "compare/kcomparemodelmanager.h"
#include "service/kactionservice.h"
#include "service/kreferencedata.h"
#include "flows/kopenprojfile.h"

#include <QCoreApplication>

#include <cstdio>

namespace kshell {

namespace {
KShellJobOpener *g_opener = nullptr;
LoginStarter g_loginStarter;
LoginStopper g_loginStopper;

bool withOpener(const char *what, const QString &path)
{
    if (!g_opener) {
        reportMissing(QStringLiteral("%1(%2)").arg(QLatin1String(what), path), QStringLiteral("the job opener"));
        return false;
    }
    return true;
}
} // namespace

void reportMissing(const QString &what, const QString &piece)
{
    const QString line = QStringLiteral("%1: %2 is not built yet").arg(what, piece);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    writeLog(line);
}

KShellJobOpener *jobOpener() { return g_opener; }
void setJobOpener(KShellJobOpener *opener) { g_opener = opener; }

namespace {
// The shell's view of the process-wide job opener.
class KOpenProjFileOpener final : public KShellJobOpener {
public:
    explicit KOpenProjFileOpener(KOpenProjFile *opener) : m_opener(opener) {}
    void openKCE5File(const QString &path) override { m_opener->openKCE5File(path); }
    void openKVQFile(const QString &path) override { m_opener->openKVQFile(path); }
    void openKRBFile(const QString &path) override { m_opener->openKRBFile(path); }
    void checkAndOpenKCE5File(const QString &path) override { m_opener->checkAndOpenKCE5File(path); }
    void checkAndOpenFile(const QString &path, int kind) override { m_opener->checkAndOpenFile(path, kind); }

private:
    KOpenProjFile *m_opener;
};
} // namespace

bool createJobOpener(QCoreApplication *app, bool connectQuit)
{
    if (g_opener)
        return true;
    // Lives as long as the process: jobs and windows reach it until the program ends.
    auto *opener = new KOpenProjFile;
    KOpenProjFile::setInstance(opener);
    static KOpenProjFileOpener shellOpener(opener);
    g_opener = &shellOpener;
    if (connectQuit && app)
        QObject::connect(app, &QCoreApplication::aboutToQuit, opener, &KOpenProjFile::slot_freeExtractorDll);
    return true;
}

bool openKCE5File(const QString &path)
{
    if (!withOpener("openKCE5File", path))
        return false;
    g_opener->openKCE5File(path);
    return true;
}

bool openKVQFile(const QString &path)
{
    if (!withOpener("openKVQFile", path))
        return false;
    g_opener->openKVQFile(path);
    return true;
}

bool openKRBFile(const QString &path)
{
    if (!withOpener("openKRBFile", path))
        return false;
    g_opener->openKRBFile(path);
    return true;
}

bool checkAndOpenKCE5File(const QString &path)
{
    if (!withOpener("checkAndOpenKCE5File", path))
        return false;
    g_opener->checkAndOpenKCE5File(path);
    return true;
}

bool checkAndOpenFile(const QString &path, int kind)
{
    if (!withOpener("checkAndOpenFile", path))
        return false;
    g_opener->checkAndOpenFile(path, kind);
    return true;
}

void endSessionJobs(std::function<void(int left, int total)> progress, std::function<void()> done)
{
    if (KOpenProjFile *opener = KOpenProjFile::instance()) {
        opener->endSessionJobs(std::move(progress), std::move(done));
        return;
    }
    if (done)
        done();
}

bool startNetworkDetect()
{
    KActionService::getInstance()->startNetworkDectect();
    return true;
}

bool loadCompareModel()
{
    // The comparison-model manager registers as the model's observer before the request.
    KActionService *service = KActionService::getInstance();
    service->addCompareModelObserver(KCompareModelManager::getInstance());
    service->loadCompareModel();
    return true;
}

bool loadPricingReferenceData()
{
    KActionService *service = KActionService::getInstance();
    // Each sends its request when made; they live for the run.
    new KGetAdSystemVertion;
    service->loadCategory();
    new KGetCategoryFeature;
    service->loadKeyword();
    new KGetUnitconversion;
    return true;
}

void setLoginHooks(LoginStarter starter, LoginStopper stopper)
{
    g_loginStarter = std::move(starter);
    g_loginStopper = std::move(stopper);
}

bool startLogin(ILoginActionObserver *observer, const QString &user, const QString &password)
{
    if (g_loginStarter)
        return g_loginStarter(observer, user, password);
    KActionService *service = KActionService::getInstance();
    service->addLoginObserver(observer);
    service->login(user, password);
    return true;
}

void stopLogin(ILoginActionObserver *observer)
{
    if (g_loginStopper) {
        g_loginStopper(observer);
        return;
    }
    KActionService::getInstance()->removeLoginObserver(observer);
}

void freeActionService()
{
    KActionService::freeInstance();
}

} // namespace kshell
