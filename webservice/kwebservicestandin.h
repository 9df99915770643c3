#pragma once
// The web-service stand-in: an HTTP/1.1 server on 127.0.0.1 that plays the product service, the
// account and sign-on service and the static files, each under a prefix of one port. It runs on
// a thread of its own, so a test may block (a synchronous client, a child process) while it
// serves. See README "The web-service stand-in" for the fixture format and the paths.
#include "kwsbodydecoder.h"
#include "kwsfixture.h"
#include "kwsrequestparser.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class KWsCore;
class QThread;

// One request as it arrived and how it was answered.
struct KWsRecordedRequest {
    int sequence = 0;                 // 1, 2, ... in order of arrival
    QByteArray method;
    QByteArray rawPath;               // the target before '?', exactly as sent ("//" kept)
    QByteArray query;                 // after the first '?', as sent
    bool hasQuery = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray rawBody;
    KWsDecodedBody body;              // decoded: zlib inflated, zip unpacked, form split
    QList<QPair<QString, QString>> queryItems;
    bool isService = false;           // under one of the three prefixes
    KWsService service = KWsService::Product;
    QString path;                     // normalised, relative to the service's prefix
    QString user;                     // the account of a valid credential, if any
    QString credentialSent;           // "none", "bearer", "basic"
    bool credentialValid = false;     // the bearer or basic credential was accepted
    QString fault;                    // the scripted fault that answered, if one did
    int status = 0;                   // the status answered (0: none, the connection closed)

    QByteArray header(const QByteArray &name) const;
    QString queryValue(const QString &name) const;
};

class KWebServiceStandin {
public:
    enum class Fault { Http500, Http404, Html, Empty, Delay, CloseAfterHeaders, CloseBeforeReply, Never, CutWithoutLength };

    struct Options {
        quint16 port = 0;             // 0: a free one
        QString fixtureDir;           // empty: the source tree's tests/fixtures/webservice
        QString accountsFile;         // empty: fixtureDir + "/accounts.json"
        QString productPrefix = QStringLiteral("/kmx/");
        QString accountPrefix = QStringLiteral("/sso/");
        QString staticPrefix = QStringLiteral("/files/");
        KWsRequestParser::Limits limits;
        KWsDecodeLimits decodeLimits;
        bool logToStderr = false;     // the program's log; tests read logLines()
        // What it keeps of the requests (requests(), logLines()) and of the uploads of no account:
        // the oldest go first once either cap is passed (the newest request stays whatever its
        // size).
        int maxKeptRequests = 2000;
        qint64 maxKeptBytes = qint64(64) << 20;
        // What its process holds in all as the kernel counts it (resident memory), and each
        // account's share of what it keeps: past either, the oldest projects go first, the
        // requests' records with them, and an account is told of its projects that went (their
        // pages and 我的指标 say so). 0: no bound, as in a test's process, whose memory is the
        // test's; the program bounds both (1 GiB, 384 MiB).
        qint64 maxResidentBytes = 0;
        qint64 maxAccountBytes = 0;
        // The bodies being read, and those read whole and not answered yet, in all: past it a
        // connection is read no further than a request's head, but for the one whose request
        // began first.
        qint64 maxReadingBytes = qint64(256) << 20;
        // Where it keeps what it received across a restart (the uploads, the projects saved and
        // compared, the settings, the projects that went); empty: nowhere.
        QString storeDir;
        // A request begun must arrive whole within this, else it is answered 408 and its
        // connection closes; a connection that sends nothing for the idle time-out is closed.
        int requestTimeoutMs = 30000;
        int idleTimeoutMs = 120000;
    };

    struct Account {
        QString user;
        QString password;
        QString globalId;
        QString strId;
        QString id;
        QJsonObject profile;          // the client-login fields (tenantid, tenanttype, ...)
        QJsonArray projectLists;      // the account login's project lists
    };

    struct Upload {
        int sequence = 0;             // of the request that brought it
        QString path;
        QString encoding;             // zlib, zip, form, json
        QString zipEntryName;
        QJsonDocument document;
        QList<kws::UploadedRow> rows;
        QDateTime received;           // when it arrived, local time
        QString tenant;               // the account's tenant it came under; empty when it named none
        qint64 bytes = 0;             // of the opened body it came in
    };

    // Answers a path in code; runs on one of the stand-in's threads, the handlers a test adds
    // one at a time.
    using Handler = std::function<KWsReply(const KWsRecordedRequest &)>;

    KWebServiceStandin();
    explicit KWebServiceStandin(const Options &options);
    ~KWebServiceStandin();
    KWebServiceStandin(const KWebServiceStandin &) = delete;
    KWebServiceStandin &operator=(const KWebServiceStandin &) = delete;

    // Reads the accounts and fixtures and listens; false with the reason when that fails. Started
    // again after stop(), it listens on the port it had, keeping its accounts, tokens and uploads.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    quint16 port() const;
    QString address() const;                  // "127.0.0.1:PORT"
    QString productUrl() const;               // "http://127.0.0.1:PORT/kmx/" (ends in "/")
    QString accountUrl() const;               // "http://127.0.0.1:PORT/sso" (paths add "/...")
    QString staticUrl() const;                // "http://127.0.0.1:PORT/files/"
    QString url(KWsService service, const QString &path) const;
    // The account settings of the clients' configuration.
    QString signOnTokenUrl() const;           // POST: the sign-on token
    QString locationUrl() const;              // POST "?location=": register (DELETE: remove)
    QString locationRemovalUrl() const;       // DELETE: remove every location of the account
    QString loginTokenUrl() const;            // GET, the access token appended
    QString clientKey() const;
    QString clientSecret() const;
    // What the control paths take as "Authorization: Bearer": random, made as the stand-in is
    // made, never served.
    QString controlCredential() const;
    Account demoAccount() const;
    QList<Account> accounts() const;
    // The colour (0xRRGGBB) of the disc in the avatar the service sends for the account.
    static quint32 avatarColour(const QString &globalId);

    // What arrived.
    QList<KWsRecordedRequest> requests() const;
    QList<KWsRecordedRequest> requests(const QString &path, KWsService service = KWsService::Product) const;
    void clearRequests();
    // Waits until that many requests of the path have been answered (or closed); the default bound is
    // the tests' bound of a wait for an event (ktest::kEventWaitMs), which only a fault reaches.
    bool waitForRequests(const QString &path, int count = 1, int timeoutMs = 120000,
                         KWsService service = KWsService::Product) const;
    QStringList logLines() const;
    // About how many bytes the kept requests and the uploads of no account hold (both capped).
    qint64 keptBytes() const;
    // What the store of Options::storeDir held that could not be read, a line each (the file
    // and why); such a file is left where it is.
    QStringList storeProblems() const;

    // What was uploaded, by project id ("mcisingleprojid", "projid", "qtyprojid", "krbprojid",
    // "kceprojid" of the rows).
    QStringList projectIds() const;
    // Projects a result page's saveProjectForKMXClient(id) stored in an index library
    // ("api/ndb!saveIndexLibrary.do"; script a fault there to make the save fail): every
    // account's, or the one of the tenant (an account and the members of its firm).
    QStringList indexLibrary() const;
    QStringList indexLibrary(const QString &tenant) const;
    // The tenant the project's uploads came under (empty when none named one), and the projects
    // that came under the tenant.
    QString ownerOf(const QString &projectId) const;
    QStringList projectIdsOf(const QString &tenant) const;
    QList<Upload> uploads(const QString &projectId) const;
    QList<kws::UploadedRow> rows(const QString &projectId, const QString &table = QString()) const;
    // The tenant's projects whose uploads were dropped to keep within the memory bounds.
    QStringList goneProjectIds(const QString &tenant) const;
    void clearUploads();

    // The next `times` requests of the path are answered by the fault instead.
    void scriptFault(const QString &path, Fault fault, int times = 1, int delayMs = 0,
                     KWsService service = KWsService::Product);
    void clearFaults();
    static bool parseFault(const QString &text, Fault &out);
    static QString faultName(Fault fault);

    // A reply in the fixture format, or one made in code; either wins over the built-in routes
    // and the fixture files for its path and method, the latest added first.
    bool addReply(const QJsonObject &fixture, QString *error = nullptr);
    void addRoute(KWsService service, const QString &path, const QByteArray &method, Handler handler,
                  KWsCredential credential = KWsCredential::None);

    // The account's registered login locations are dropped, as when it logs in elsewhere.
    void loggedInElsewhere(const QString &user = QString());
    QStringList locations(const QString &user = QString()) const;
    // Every access and login token of the account stops being valid.
    void revokeTokens(const QString &user = QString());
    bool isValidAccessToken(const QString &token) const;
    // Every access, refresh and login token it issued, revoked ones too.
    QStringList issuedTokens() const;
    bool isValidLoginToken(const QString &token) const;

    // The core routes and state; for the route modules of this folder.
    KWsCore &core();

private:
    std::shared_ptr<KWsCore> m_core;
    QThread *m_thread = nullptr;
};

using KWsFault = KWebServiceStandin::Fault;
