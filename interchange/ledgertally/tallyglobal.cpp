/*
 * Keeps the process-wide folders and writes the run log. One mutex guards the singleton pointer
 * and the cached program folder. SetWorkFolder joins its argument to ProgramFolder at the moment
 * of the call, so a program folder set later leaves a work folder already computed as it was.
 * TRecordManager gathers its lines in memory and writes them all anew on each save.
 */
#include "tallyglobal.h"
#include "lib/klibraryloader.h"
#include "text/kgbkcodec.h"
#include <QDir>
#include <QFile>
#include <memory>
#include <mutex>

namespace {
// Not recursive: code that holds it must not call Instance, Free, ProgramFolder or
// SetProgramFolder.
std::mutex g_lock;
std::unique_ptr<TGlobalInfo> g_info;
QString g_programFolder;

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

TGlobalInfo *TGlobalInfo::Instance()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_info)
        g_info.reset(new TGlobalInfo);
    return g_info.get();
}

void TGlobalInfo::Free()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // Pointers from earlier Instance calls dangle after this; the next Instance makes a new object
    // whose work folder is empty.
    g_info.reset();
}

QString TGlobalInfo::ProgramFolder()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_programFolder.isEmpty())
        g_programFolder = withSlash(klib::programFolder());
    return g_programFolder;
}

void TGlobalInfo::SetProgramFolder(const QString &folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_programFolder = folder.isEmpty() ? QString() : withSlash(folder);
}

void TGlobalInfo::SetWorkFolder(const QString &subFolder)
{
    QString sub = subFolder;
    // Done before the split, so that "a\..\.." falls into the steps "a", "..", ".." and is
    // refused.
    sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The engine and the plug-ins of this folder are loaded and run: it must stay below ours.
    if (QDir::isAbsolutePath(sub))
        throw ELedgerTally(QStringLiteral("工作文件夹 %1 必须是程序文件夹下的相对路径").arg(subFolder));
    for (const QString &step : sub.split(QLatin1Char('/')))
        if (step == QLatin1String(".."))
            throw ELedgerTally(QStringLiteral("工作文件夹 %1 不能离开程序文件夹").arg(subFolder));
    const QString program = ProgramFolder();
    m_workFolder = sub.isEmpty() ? program : withSlash(program + sub);
}

TRecordManager::TRecordManager(const QString &fileName, bool collect, bool saveEachLine)
    : m_fileName(fileName), m_collect(collect), m_saveEachLine(saveEachLine)
{
}

TRecordManager::~TRecordManager() { Save(); }

void TRecordManager::Add(const QString &line)
{
    if (!m_collect)
        return;
    m_lines.append(line);
    if (m_saveEachLine)
        Save();
}

void TRecordManager::Save() const
{
    QFile::remove(m_fileName);
    QFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return;
    for (const QString &line : m_lines)
        f.write(kgbk::encode(line) + "\r\n");
}

QString TRecordManager::DefaultFileName()
{
    const QString folder = TGlobalInfo::ProgramFolder() + QStringLiteral("Temp");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/executeInfo.txt");
}
