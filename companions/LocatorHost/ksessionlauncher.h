#pragma once
#include <QString>

// Starts a program in the user's session. Here that is the session the host runs in, with the
// user's own rights and environment: a user service needs no other user's token.
class SessionLauncher {
public:
    SessionLauncher(const QString &program, const QString &arguments);
    // Whether the process was created.
    bool start() const;

private:
    QString m_program;
    QString m_arguments;
};
