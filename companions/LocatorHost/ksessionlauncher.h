#pragma once
#include <QString>

// Starts a program in the user's active desktop session, as the login manager reports it: with
// the user's own rights (a user service needs no other user's token) and the session's display,
// run-time folder and identity.
class SessionLauncher {
public:
    enum class Result { Started, NoActiveSession, NoLoginManager, NotCreated };

    SessionLauncher(const QString &program, const QString &arguments);
    // Whether the process was created; `reason` says why not when the login manager did not
    // answer or the program could not be started.
    Result start(QString *reason = nullptr) const;

private:
    QString m_program;
    QString m_arguments;
};
