#pragma once
// The process-wide helper functions. All may be called from any thread unless noted.
#include "kglobalexport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QFont;
class QNetworkRequest;
class QObject;
class KTBModel;
struct KJobAccount;

// ---- Start-up ----
// Fills g_strAppPath (the program's folder) and g_strConfigFileName, and reads the [Account]
// group of the configuration file into the account settings.
KGLOBAL_EXPORT void getPathOrFileName();
// True when another instance of the main program holds its single-instance lock "KMXMain".
// The first call takes the lock for the rest of the process.
KGLOBAL_EXPORT bool existProcess();
// The version the running program carries (its version section), else the suite's version.
KGLOBAL_EXPORT QString getVersion();
// Hardware address of the first non-loopback interface ("AA:BB:CC:DD:EE:FF"); empty when none.
KGLOBAL_EXPORT QString getMac();
// Deletes the folder with its content; never follows a link out of it. Paths under the work
// folder "C:/KMXCalculate/" name this process's work folder (kmxLocalPath); deleting that folder
// itself also removes what ended processes of this user left there.
KGLOBAL_EXPORT bool DeleteTempDir(const QString &folder);
// Fill the pricing program's cost-type (g_mapQ5CostType, g_mapQ5KMXCost, g_mapKMXCostType) and
// structure-type tables from <program folder>/kmxdata/q5kmx.json; false (tables unchanged, the
// reason in the log) when the file is missing or malformed.
KGLOBAL_EXPORT bool setQ5KMXCost();
KGLOBAL_EXPORT bool setQ5KMXStructor();

// ---- Records ----
// Appends the lines, each followed by "\n" (UTF-8). The lines of one call stay together even
// when several threads write the same file.
KGLOBAL_EXPORT bool writeTxtFile(const QString &path, const QStringList &lines);
// Appends one time-stamped line to g_strLogPathFileName; nothing when that is empty.
KGLOBAL_EXPORT void writeLog(const QString &line);
// Usage events, recorded in the user's usage log (see kglobal::usageLogFile).
KGLOBAL_EXPORT void doUserBehavior(const QString &event, const QString &detail);
// A cancelled or failed job: kind 0 pricing, 1 civil works, 2 rebar; the stage it reached; the
// reason kind (1 cancelled by the user, 2 an error) and its text.
KGLOBAL_EXPORT void doProjCancelBehavior(int kind, int stage, int reason, const QString &text);
KGLOBAL_EXPORT void doUserLoginSource(const QString &source);
KGLOBAL_EXPORT void sendSearchData();

// ---- Account ----
// true: text to its cipher text (Base64); false: cipher text back to the text. A cipher text
// that is malformed, changed or made with another key gives "".
KGLOBAL_EXPORT QString aesEncrypt(const QString &text, bool encrypt);
// The logged-in flag of g_pUserInfo.
KGLOBAL_EXPORT bool isLoginSuccess();
// The last result of the background reachability check of g_strCheckNetUrl; never blocks.
// True until the first check has ended.
KGLOBAL_EXPORT bool isNetOK();
// The login token the message centre received last (slot_loginToken); "" before.
KGLOBAL_EXPORT QString getLoginToken();
// Stores one setting of the account with the web service ("api/ndb!KMXUserSetting.do"),
// asynchronously on the calling thread's event loop.
KGLOBAL_EXPORT void saveUserSetting(const QString &key, const QString &value);
// True when the log-in start entry of that name is present and enabled.
KGLOBAL_EXPORT bool isAutoStart(const QString &name);

// ---- Texts and data ----
// The file's lines (UTF-8, line ends removed); empty when it cannot be read.
KGLOBAL_EXPORT QStringList readTxtFile(const QString &path);
// The whole file as text (UTF-8); empty when it cannot be read.
KGLOBAL_EXPORT QString readAllTxtFile(const QString &path);
// The text escaped for a JSON string value spliced into a request body: quotes, backslashes and
// control characters as JSON escapes, and "&", "+", "%" and "=" as \u escapes so a form body
// ("UpdateContent=" + JSON) keeps its fields. Place it between quotes in JSON text; do not hand
// it to a JSON writer, which would escape the backslashes again.
KGLOBAL_EXPORT QString changeHttpCode(const QString &text);
// A zlib stream (RFC 1950) of the bytes.
KGLOBAL_EXPORT QByteArray zipData(const QByteArray &data);
// A path of the product web site ("/helpcenter.html") as an address under g_strZbUrl.
KGLOBAL_EXPORT QString getPopNewLink(const QString &path);
// The text elided at its end to fit width pixels in the font. Needs a QGuiApplication.
KGLOBAL_EXPORT QString geteElidedText(const QFont &font, const QString &text, int width);
// Denominator description of a category code (g_mapProjTypeUint) and its unit through unit;
// "建筑面积" and "m2" for a code without an entry.
KGLOBAL_EXPORT QString categoryInfo(const QString &code, QString &unit);
// Message of a job error code and of an extraction-library error id; always at least two lines
// separated by "\n", also for an unknown code.
KGLOBAL_EXPORT QString getErrorCode2String(int code);
KGLOBAL_EXPORT QString getExtractorErrorCode2String(int code);
// Reads the floor data of a project check (the JSON object of report 5215: "projid", "name",
// "floorarea", "underarea", "floor"), stores them in g_mapFloorFromExtractor under "projid" and
// returns the id; "" and nothing stored for a text that is not such an object.
KGLOBAL_EXPORT QString setFloorInfos(const QString &text);
// A fresh uuid text on every call (36 characters, no braces).
KGLOBAL_EXPORT QString setUuid();
KGLOBAL_EXPORT QString setCommonUuid();
// Loads the model file into a new model in model. False on any failure, with the reason in the
// log; model is then a null handle. delayBuildParser leaves the expression parsers to be built
// on first use.
KGLOBAL_EXPORT bool getKTBModel(KTBModel &model, const QString &path);
KGLOBAL_EXPORT bool getKTBModel1(KTBModel &model, const QString &path, bool delayBuildParser);

namespace kglobal {

// The deployment's defaults of the configured addresses.
KGLOBAL_EXPORT QString defaultServerUrl();
KGLOBAL_EXPORT QString defaultCheckNetUrl();
// The ini file to hand to QSettings: path itself, or an empty name (defaults only, nothing
// written) when QSettings may not read it (kreg::iniFileReadable: a serialised object in it).
KGLOBAL_EXPORT QString readableIniFile(const QString &path);
// Reads the [Account] group of g_strConfigFileName (missing keys keep their defaults).
KGLOBAL_EXPORT void readAccountSettings();

// This process's work folder, standing for "C:/KMXCalculate/": a 0700 folder of the user under
// the temporary folder, ending with "/", created on demand.
KGLOBAL_EXPORT QString kmxCalculateDir();
// A path under "C:/KMXCalculate/" (any letter case, either slash) mapped into kmxCalculateDir();
// any other path with back-slashes made "/".
KGLOBAL_EXPORT QString kmxLocalPath(const QString &path);

// One usage event as recorded.
struct KUsageEvent {
    QString event;
    QString detail;
};
// <user configuration folder>/KMXMain/usage.log: one JSON object a line with "time", "event",
// "detail" and "user" (the account's user id, empty when logged out).
KGLOBAL_EXPORT QString usageLogFile();
// Called with every event as well (tests); an empty function removes it.
KGLOBAL_EXPORT void setUsageRecorder(std::function<void(const KUsageEvent &)> recorder);

// The round avatar of the logged-in account: the login writes it here and the windows read it
// from here. <user configuration folder>/KMXMain/user.png unless a setter chose another file.
KGLOBAL_EXPORT QString userIconFile();
// An empty path goes back to the default.
KGLOBAL_EXPORT void setUserIconFile(const QString &path);
// The program's log (g_strLogPathFileName): <user configuration folder>/KMXMain/log.txt, its
// folder made on demand; the program's own folder may not be writable.
KGLOBAL_EXPORT QString programLogFile();

// <user configuration folder>/KMXMain/aes.key: the random key of aesEncrypt, made on first use.
KGLOBAL_EXPORT QString cipherKeyFile();
// Drops the key read so far; the next call reads (or makes) the key file again.
KGLOBAL_EXPORT void forgetCipherKey();

// Runs one reachability check now on the calling thread (up to timeoutMs) and stores its
// result for isNetOK.
KGLOBAL_EXPORT bool checkNetNow(int timeoutMs = 2000);
// Interval of the background check (5000 ms unless changed).
KGLOBAL_EXPORT void setNetCheckInterval(int ms);
// Ends the background check (it starts again on the next isNetOK).
KGLOBAL_EXPORT void stopNetCheck();

// The message centre's login token (its slot_loginToken calls this).
KGLOBAL_EXPORT void setLoginToken(const QString &token, int type);
// The message centre registers itself here, so this library can raise its signals by name
// without linking it; a destroyed centre unregisters itself.
KGLOBAL_EXPORT void attachNoticeBoard(QObject *centre);
KGLOBAL_EXPORT QObject *noticeBoardObject();

// A service refused the credential a request carried (HTTP 401 outside the sign-on): the message
// centre's sig_loginExpired is raised on its thread, once until clearRefusedCredential. Safe on
// any thread; whether a session was running is for the receiver to judge.
KGLOBAL_EXPORT void reportRefusedCredential();
KGLOBAL_EXPORT bool credentialRefused();
KGLOBAL_EXPORT void clearRefusedCredential();


// The session: a number that grows by one each time a session ends (a log-out, an expired login).
// A job keeps the number of the session it was started in (KJobAccount::session); once that
// session has ended the job sends nothing more. jobAccount and endSession belong to the GUI
// thread; sessionNumber and sessionGoesOn are safe on any thread.
KGLOBAL_EXPORT KJobAccount jobAccount();
KGLOBAL_EXPORT quint64 sessionNumber();
KGLOBAL_EXPORT void endSession();
KGLOBAL_EXPORT bool sessionGoesOn(const KJobAccount &account);
// The account's access token as a bearer header, none when it holds no token: the service
// takes a write for an account only with that account's credential. GUI thread for the
// one-argument form (the account logged in now).
KGLOBAL_EXPORT void addBearer(QNetworkRequest &request, const KJobAccount &account);
KGLOBAL_EXPORT void addBearer(QNetworkRequest &request);

} // namespace kglobal
