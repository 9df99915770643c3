#include "ksessionlauncher.h"

#include <QProcess>

SessionLauncher::SessionLauncher(const QString &program, const QString &arguments)
    : m_program(program), m_arguments(arguments)
{
}

bool SessionLauncher::start() const
{
    // Detached, so that stopping the host leaves the program running; it starts in the host's
    // current folder with the host's environment.
    return QProcess::startDetached(m_program, QProcess::splitCommand(m_arguments));
}
