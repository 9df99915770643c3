#include "comparetestsupport.h"

#include "kdiffdatasource.h"

#include "compare/kcomparemodelmanager.h"
#include "compare/kcompareopen.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "ktb/ktb.h"
#include "noticeboard/noticeboard.h"
#include "ktestsupport.h"
#include "kwebservicestandin.h"
#include "service/kactionservice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace kcomparetest {

namespace {
QTemporaryDir &scratch()
{
    // Made on first use and removed with its contents when the process ends, so paths under it
    // hold for the whole run.
    static QTemporaryDir dir;
    return dir;
}
} // namespace

void ensureApp()
{
    // The static initialiser runs the set-up once per process; later calls fall straight through,
    // so every test may call this.
    static const bool made = [] {
        const QString root = scratch().path();
        ktest::application<QApplication>("compare_tests", [&root] {
            qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
            qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
            qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/run")).toUtf8());
            QDir().mkpath(root + QStringLiteral("/run"));
            // The XDG rules want the run-time folder open to its owner alone.
            QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        g_strAppPath = QCoreApplication::applicationDirPath();
        g_strLogPathFileName = root + QStringLiteral("/kmx.log");
        // Nothing here may reach a real server; the end-to-end test points it at the stand-in.
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        g_pNoticeBoard = new NoticeBoard;
        g_mapProjCity.insert(QStringLiteral("sd"), QStringLiteral("山东"));
        kcompareopen::setWorkRoot(root + QStringLiteral("/calc"));
        return true;
    }();
    Q_UNUSED(made);
}

QString pricing(const char *relative)
{
    // Keeps only the part after the last slash: "a/b.KCE5" gives "b.KCE5" in the fixtures folder.
    return QStringLiteral(KMX_PRICING_FIXTURES "/") + QString::fromUtf8(relative).section(QLatin1Char('/'), -1);
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with ms at
    // 0.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QStringList rows(const KTBTable &table, const QStringList &fields)
{
    QStringList out;
    for (int i = 0; i < table.recordCount(); ++i) {
        const KTBRecord r = table.records(i);
        QStringList cells;
        for (const QString &f : fields)
            cells << f + QLatin1Char('=') + (r.isNull(f) ? QStringLiteral("~") : r.asString(f));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QString templateWithout(const QString &table)
{
    KTBModel model;
    getKTBModel1(model, KDiffDataSource::templateModelPath(), false);
    model.setMode(mDesign);
    model.find(QStringLiteral("DB")).tables().remove(table);
    model.setMode(mOperating);
    // The name depends on the table alone, so a second call for the same table writes to the same
    // path.
    const QString path = scratch().path() + QStringLiteral("/without-") + table + QStringLiteral(".ktb");
    KTBModelPersistent(model).saveAs(path, ffPlainXml);
    return path;
}

void startStandinWithCompareModel(KWebServiceStandin &standin, bool keepObserving)
{
    QString error;
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    g_strServerUrl = standin.productUrl();
    KCompareModelManager::freeInstance();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    KActionService::getInstance()->addCompareModelObserver(model);
    KActionService::getInstance()->loadCompareModel();
    // The load ends later, through events; a filled trade list is the sign that it arrived, so the
    // observer stays registered until then.
    ASSERT_TRUE(waitFor([&] { return !model->getTradeList().isEmpty(); }));
    if (!keepObserving)
        KActionService::getInstance()->removeCompareModelObserver(model);
}

} // namespace kcomparetest
