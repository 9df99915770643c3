#pragma once
// The search service: registers itself as a user service of the session's service manager, and
// when run starts the file-search loader once and waits to be stopped.
#include <QString>
#include <QStringList>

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
    // What a start does before it waits: the start entry, then the loader.
    int PreMessageLoop();

    static QString unitFile();
    static QString loaderPath();
    // The unit as written for the program at that path.
    static QString unitText(const QString &program);

private:
    bool runsAsService() const;
    void logEvent(const QString &text) const;
    int waitForStop();

    bool m_service = false;
};
