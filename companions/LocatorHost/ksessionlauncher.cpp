#include "ksessionlauncher.h"

#include "kloginsessions.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

SessionLauncher::SessionLauncher(const QString &program, const QString &arguments)
    : m_program(program), m_arguments(arguments)
{
}

SessionLauncher::Result SessionLauncher::start(QString *reason) const
{
    const klogin::Answer answer = klogin::ask();
    if (!answer.answered) {
        if (reason)
            *reason = answer.reason;
        return Result::NoLoginManager;
    }
    if (answer.session.id.isEmpty())
        return Result::NoActiveSession;

    const QStringList entries =
        answer.runtimePath.isEmpty() ? QStringList() : QDir(answer.runtimePath).entryList(QDir::Files | QDir::System);
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(QProcess::splitCommand(m_arguments));
    process.setProcessEnvironment(klogin::sessionEnvironment(QProcessEnvironment::systemEnvironment(), answer.session,
                                                             answer.runtimePath, klogin::managerEnvironment(), entries));
    // Detached, so that stopping the host leaves the program running; it starts in the host's
    // current folder.
    if (process.startDetached())
        return Result::Started;
    if (reason) {
        const QFileInfo file(m_program);
        *reason = !file.exists()       ? QStringLiteral("文件不存在")
                  : !file.isExecutable() ? QStringLiteral("文件不可执行")
                                         : process.errorString();
    }
    return Result::NotCreated;
}
