#include "ledgertallyrun.h"
#include "kprofileini.h"
#include "kqsrepairproxy.h"
#include "ktbfacade.h"
#include "tablemacrotoini.h"
#include "tallyextensions.h"
#include "tallyglobal.h"
#include <QFileInfo>
#include <memory>

QString LedgerTallySettingsFile() { return TGlobalInfo::ProgramFolder() + QStringLiteral("LedgerTally.ini"); }

namespace {

QString messageOf(const std::exception &e)
{
    if (auto *tool = dynamic_cast<const ELedgerTally *>(&e))
        return tool->message();
    if (auto *repair = dynamic_cast<const EKQSFileRepair *>(&e))
        return repair->message();
    return ktbf::errorText(e);
}

// The repair object when its library lies beside the program, connected with the settings.
std::unique_ptr<TKQSFileRepair> startRepair()
{
    const QString path = TKQSFileRepair::DefaultLibraryPath();
    if (!QFileInfo::exists(path))
        return {};
    std::unique_ptr<TKQSFileRepair> repair(new TKQSFileRepair(path));
    const kprofile::ProfileIni settings(LedgerTallySettingsFile());
    repair->Connect(settings.readString(QStringLiteral("RepairService"), QStringLiteral("Endpoint")),
                    settings.readString(QStringLiteral("RepairService"), QStringLiteral("ClientID")));
    return repair;
}

} // namespace

int RunLedgerTally(const QStringList &arguments)
{
    int exitCode = 0;
    std::unique_ptr<TRecordManager> log;
    auto openLog = [&log] {
        if (!log)
            log.reset(new TRecordManager(TRecordManager::DefaultFileName(), true, true));
        return log.get();
    };
    std::unique_ptr<TKQSFileRepair> repair;
    try {
        repair = startRepair();
        const QString modelFile = arguments.value(1);
        const QString scriptFile = arguments.value(2);
        TGlobalInfo::Instance()->SetWorkFolder(arguments.value(0));
        QString error;
        if (!LoadExtensions(QStringLiteral("KXPExtension.xml"), &error)) {
            openLog()->Add(QStringLiteral("扩展加载失败：") + error);
            exitCode = 1;
        } else {
            openLog()->Add(QStringLiteral("收到消息a:") + modelFile);
            if (!modelFile.isEmpty() && QFileInfo(modelFile).isFile()) {
                TTableMacroToIni run(log.get(), repair.get());
                if (!run.Run(modelFile, scriptFile))
                    exitCode = 1;
            } else {
                log->Add(QStringLiteral("文件不存在：") + modelFile);
                exitCode = 1;
            }
        }
    } catch (const std::exception &e) {
        exitCode = -1;
        openLog()->Add(QStringLiteral("解析失败:") + messageOf(e));
    } catch (...) {
        exitCode = -1;
        openLog()->Add(QStringLiteral("解析失败:"));
    }
    log.reset();
    UnloadExtensions();
    repair.reset();
    return exitCode;
}
