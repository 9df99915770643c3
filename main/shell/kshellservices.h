#pragma once
// What the shell asks of the job opener and the web-action service. Both live in other areas of
// the program; until they are connected each request says so on stderr and in the log, and
// reports false, so nothing is silently taken for done.
#include <QString>

#include <functional>

class ILoginActionObserver;
class QCoreApplication;

// The calls the shell makes on the job opener.
class KShellJobOpener {
public:
    virtual ~KShellJobOpener() = default;
    virtual void openKCE5File(const QString &path) = 0;
    virtual void openKVQFile(const QString &path) = 0;
    virtual void openKRBFile(const QString &path) = 0;
    // After the account check of kind 0.
    virtual void checkAndOpenKCE5File(const QString &path) = 0;
    // kind 1 civil works, 2 rebar.
    virtual void checkAndOpenFile(const QString &path, int kind) = 0;
};

namespace kshell {

// The process-wide opener the shell talks to; not owned. Null until one is connected.
KShellJobOpener *jobOpener();
void setJobOpener(KShellJobOpener *opener);

// Creates the process-wide job opener; with connectQuit the application's aboutToQuit frees the
// extraction libraries through it. Made once; later calls keep the first.
bool createJobOpener(QCoreApplication *app, bool connectQuit);

// Each forwards to the opener; false (and a log line) without one.
bool openKCE5File(const QString &path);
bool openKVQFile(const QString &path);
bool openKRBFile(const QString &path);
bool checkAndOpenKCE5File(const QString &path);
bool checkAndOpenFile(const QString &path, int kind);

// Ends the session and every job of it (KOpenProjFile::endSessionJobs): progress hears
// (left, total) as their threads end, done comes once none runs (at once without a job opener).
void endSessionJobs(std::function<void(int left, int total)> progress, std::function<void()> done);

// The web-action service's start-up calls; false for a part that is not in this build yet.
bool startNetworkDetect();
bool loadCompareModel();
// The pricing start's reference data: ad-system version, category list, category features,
// keyword list and unit conversions, in this order.
bool loadPricingReferenceData();
void freeActionService();

// The login: the observer hears onLoginStatus once. False when no login could be started.
bool startLogin(ILoginActionObserver *observer, const QString &user, const QString &password);
// The observer no longer wants an answer.
void stopLogin(ILoginActionObserver *observer);
// Tests answer the login themselves; empty functions go back to the action service.
using LoginStarter = std::function<bool(ILoginActionObserver *, const QString &, const QString &)>;
using LoginStopper = std::function<void(ILoginActionObserver *)>;
void setLoginHooks(LoginStarter starter, LoginStopper stopper);

// Reports on stderr and in the log that a piece of the program is missing.
void reportMissing(const QString &what, const QString &piece);

} // namespace kshell
