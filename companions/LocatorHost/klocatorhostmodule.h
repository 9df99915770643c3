#pragma once
// The search service: registers itself as a user service of the session's service manager, and
// when run starts the file-search loader once, in the user's active desktop session (at once, or
// when a session becomes active), and waits to be stopped.
#include <QString>
#include <QStringList>

#include <memory>

class QFileSystemWatcher;
class QTimer;

class CLocatorHostModule {
public:
    static const QString kServiceName;
    static const QString kDescription;
    static const QString kAppIdKey;

    // The whole program: a registration switch, or a run; the exit code.
    int run(const QStringList &arguments);

    // Registration as a service (true) or as a plain local server (false); 0 on success.
    int RegisterAppId(bool service);
    int unregisterServer();
    // What a start does before it waits: the start entry, then the loader, or the watch for an
    // active session to start it in.
    int PreMessageLoop();

    static QString unitFile();
    static QString loaderPath();
    // The unit as written for the program at that path.
    static QString unitText(const QString &program);

    CLocatorHostModule();
    ~CLocatorHostModule();

private:
    bool runsAsService() const;
    void logEvent(const QString &text) const;
    int waitForStop();
    // Starts the loader when the user has an active desktop session; true once it was tried.
    bool startLoaderInActiveSession();
    void watchSessions();
    // Watches logind's state folders that exist, or the nearest parent of the state folder while
    // it does not: inotify, never a poll.
    void watchStateFolders();
    void sessionsChanged();

    bool m_service = false;
    bool m_loaderTried = false;
    // A question to the login manager is under way (it waits in an event loop of its own, where
    // a change or a stop may arrive), or a stop was asked for.
    bool m_asking = false;
    bool m_stopping = false;
    // The last note on why the loader waits, so that a change that alters nothing writes none.
    QString m_waitingNote;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_settle;
};
