/*
 * Collects Qt log messages in one process-wide list and undoes the static settings that the suites
 * change. While a DebugLog lives, collect() appends each message under the mutex, and text() joins
 * the list under the same lock. The list and the saved handler are shared, so DebugLog objects
 * must not overlap: a second one would empty the first one's list and save collect() itself as the
 * previous handler.
 */
#include "ygzprojecttestsupport.h"
#include "ktestsupport.h"
#include "core/ygzdatagetter.h"
#include "core/ygzproject.h"
#include "core/ygzscriptsandbox.h"
#include "global/kglobalvars.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ygzprojecttest {

namespace {
QMutex g_logLock;
QStringList g_log;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_logLock);
        g_log << message;
    }
    // Qt ends the process after a fatal message, so the earlier handler still gets it. The lock is
    // already released, since QMutex is not recursive and that handler may log.
    if (type == QtFatalMsg && g_previous)
        g_previous(type, context, message);
}
} // namespace

void setUpProcess()
{
    static QTemporaryDir home;
    ktest::application<QCoreApplication>(
        "taxreform_core_tests", [] { qputenv("XDG_DATA_HOME", QFile::encodeName(home.path())); });
}

DebugLog::DebugLog()
{
    QMutexLocker lock(&g_logLock);
    g_log.clear();
    g_previous = qInstallMessageHandler(collect);
}

DebugLog::~DebugLog() { qInstallMessageHandler(g_previous); }

QString DebugLog::text() const
{
    QMutexLocker lock(&g_logLock);
    return g_log.join(QLatin1Char('\n'));
}

QStringList listTree(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting makes lists comparable.
    out.sort();
    return out;
}

} // namespace ygzprojecttest

void TaxReformPricingReaders::TearDown()
{
    g_mapProjCity.remove(QStringLiteral("bj"));
    YGZProject::setApplicationFolder(QString());
}

void TaxReformFeeLines::TearDown()
{
    YGZProject::setApplicationFolder(QString());
    YGZ::YGZDataGetter::setToolTimeout(0);
    YGZ::ScriptSandbox::setDefaultTimeLimit(0);
}

void TaxReformRegionalRules::TearDown() { YGZProject::setApplicationFolder(QString()); }
