#include "kstart.h"
#include "kstartlog.h"

#include <QCoreApplication>

KStart::KStart(const QStringList &arguments, const QString &startKind, QObject *parent)
    : QObject(parent), m_arguments(arguments), m_startKind(startKind)
{
    const QString folder = QCoreApplication::applicationDirPath();
    m_process = new QProcess(this);
    m_process->setWorkingDirectory(folder);
    // The main program's output goes where the launcher's own goes instead of piling up unread
    // in the launcher for the whole session.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Reported from the event loop, so that its line follows the start line.
    connect(m_process, &QProcess::errorOccurred, this, &KStart::failedToStart, Qt::QueuedConnection);
    m_process->start(folder + QLatin1String("/KMXMain"), m_arguments);
    writeStartLog(QStringLiteral("startKMXMain ok."));
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &KStart::slot_KMXMainQuit);
}

void KStart::slot_KMXMainQuit(int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitCode);
    Q_UNUSED(exitStatus);
    Q_EMIT sig_quitApp();
}

void KStart::failedToStart(QProcess::ProcessError error)
{
    // Without a main program nothing would ever end the launcher.
    if (error != QProcess::FailedToStart)
        return;
    writeStartLog(QStringLiteral("startKMXMain failed: ") + m_process->errorString());
    QCoreApplication::exit(1);
}
