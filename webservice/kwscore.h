#pragma once
// The stand-in's routes and state, shared by the network thread and the test's thread. Every
// member that holds state is guarded by one lock; handlers run without it.
#include "kwebservicestandin.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVector>
#include <QMutex>
#include <QWaitCondition>

#include <map>
#include <mutex>
#include <optional>

class KWsCore {
public:
    using Options = KWebServiceStandin::Options;
    using Account = KWebServiceStandin::Account;
    using Upload = KWebServiceStandin::Upload;
    using Fault = KWebServiceStandin::Fault;
    using Handler = KWebServiceStandin::Handler;

    struct Route {
        KWsService service = KWsService::Product;
        QString path;
        QByteArray method;
        KWsCredential credential = KWsCredential::None;
        bool keepsUploads = false;
        KWsBodyExpectation upload = KWsBodyExpectation::Any;
        bool prefix = false;   // also answers path + "/..."
        bool serialised = false;   // a test's handler: run one at a time, as they always were
        Handler handler;
    };

    // What the connection does with a request.
    struct Outcome {
        KWsReply reply;
        enum class Action { Reply, CloseAfterHeaders, CloseBeforeReply, Never, CutWithoutLength } action = Action::Reply;
        int delayMs = 0;
    };

    explicit KWsCore(const Options &options);

    bool load(QString *error);
    void setPort(quint16 port);
    quint16 port() const;
    const Options &options() const { return m_options; }
    QString baseUrl(KWsService service) const;
    QString url(KWsService service, const QString &path) const;

    Outcome handle(const KWsHttpRequest &http);
    // What a path answers a GET with these query values, without a record: for pages that show
    // what another path would answer (the score of the check, the problem count of the review).
    // Asked for `asker`, the answer is the one that request's account would get.
    KWsReply routeReply(KWsService service, const QString &path, const QByteArray &method,
                        const QList<QPair<QString, QString>> &query, const KWsRecordedRequest *asker = nullptr);
    // What the path's fixture file answers the request: a code route that computes its reply from
    // the uploads falls back on it for a project with none.
    KWsReply fixtureReply(const KWsRecordedRequest &request) const;

    // Routes, by precedence: replies added by tests, code routes, fixture files.
    void addCodeRoute(const Route &route);
    void addTestRoute(const Route &route);
    void addTestFixture(const KWsFixture &fixture);

    // Records, uploads, faults and the log.
    QList<KWsRecordedRequest> requests() const;
    void clearRequests();
    bool waitForRequests(KWsService service, const QString &path, int count, int timeoutMs) const;
    QStringList logLines() const;
    // What the kept requests and the uploads of no account hold, about, in bytes.
    qint64 keptBytes() const;
    QStringList projectIds() const;
    QList<Upload> uploads(const QString &projectId) const;
    // The rows of the project's uploads, in order, and when its first upload arrived.
    QList<kws::UploadedRow> rowsOf(const QString &projectId, QDateTime *received = nullptr) const;
    void clearUploads();
    // A project of the tenant whose uploads were dropped to keep the stand-in within its memory:
    // its name when its head had come, when it had come and when it went.
    struct Gone {
        QString tenant;
        QString projectId;
        QString name;
        QDateTime received;
        QDateTime dropped;
    };
    std::optional<Gone> gone(const QString &tenant, const QString &projectId) const;
    QList<Gone> goneOf(const QString &tenant) const;
    // What the stand-in holds as the kernel counts it, and what it found wrong in its store.
    static qint64 residentBytes();
    QStringList storeProblems() const;
    void scriptFault(KWsService service, const QString &path, Fault fault, int times, int delayMs);
    void clearFaults();

    // What the control paths (/_standin/...) take as "Authorization: Bearer": made at random for
    // this stand-in, handed to its starter only.
    QString controlCredential() const { return m_controlCredential; }

    // Accounts and tokens.
    QString clientKey() const { return m_clientKey; }
    QString clientSecret() const { return m_clientSecret; }
    QList<Account> accounts() const;
    std::optional<Account> account(const QString &user) const;   // empty user: the demo account
    std::optional<Account> accountByGlobalId(const QString &globalId) const;
    // The form's fields that the tenant's profile holds take the form's values; false when no
    // account has that tenant or the store could not keep them.
    bool updateProfile(const QString &tenant, const QList<QPair<QString, QString>> &form);
    bool clientCredentialsMatch(const QByteArray &authorization) const;
    QPair<QString, QString> issueTokens(const QString &user);   // access, refresh
    QString userOfAccessToken(const QString &token) const;
    QString userOfRefreshToken(const QString &token) const;
    QString issueLoginToken(const QString &user);
    QString userOfLoginToken(const QString &token) const;
    void revokeTokens(const QString &user);
    // Every access, refresh and login token issued so far, revoked ones too.
    QStringList issuedTokens() const;
    void addLocation(const QString &user, const QString &location);
    void removeLocations(const QString &user);
    QStringList locations(const QString &user) const;
    // The account's avatar: a disc of avatarColour(globalId) on a light ground.
    QByteArray avatarPng(const QString &globalId) const;
    static quint32 avatarColour(const QString &globalId);
    QString avatarUrl(const Account &account) const;

    // Registered comparisons: the tenant's id to project ids; another tenant's id is none.
    // False when the store could not keep it.
    bool setComparison(const QString &tenant, const QString &id, const QStringList &projectIds);
    QStringList comparison(const QString &tenant, const QString &id) const;

    // Whose data a request asks for: the tenant of the account whose valid bearer token it
    // carries, else the tenant it names ("tenantid" of its query or form); empty when it names
    // none. A firm's members share their firm's tenant, and so its data.
    QString callerTenant(const KWsRecordedRequest &request) const;
    QString tenantOfUser(const QString &user) const;
    // Whose projects a request may read and save: the tenant of the account whose valid bearer
    // token it carries. Without a token, a tenant it names counts only when it is no account's
    // (a made-up tenant of a test): an account's data go to its credential alone, since a tenant
    // id is no secret. Empty: no one's.
    QString readerTenant(const KWsRecordedRequest &request) const;
    // Whose records a write adds to, by the reader's rule: the account of a valid bearer token
    // (every tenant the request names, in its address, form or body, must be that account's),
    // else a named tenant of no account. Refused: a token never issued or revoked, or an
    // account's tenant named without its token (401); another tenant named beside the token's
    // (Foreign, answered as the route answers another account's data).
    struct Writer {
        enum class Verdict { Allowed, Unauthorised, Foreign } verdict = Verdict::Allowed;
        QString tenant;
    };
    Writer writer(const KWsRecordedRequest &request) const;
    // The 401 of a write or read without the account's credential.
    static KWsReply credentialRefusal(const QString &path);
    bool isAccountTenant(const QString &tenant) const;
    // The request brings a bearer token the service did not issue or has revoked.
    static bool bearerRefused(const KWsRecordedRequest &request);
    // The tenant the project's uploads came under; empty when none of them named one.
    QString ownerOf(const QString &projectId) const;
    QStringList projectIdsOf(const QString &tenant) const;
    // The reader of the tenant sees its own projects and those of no account; a reader of no
    // tenant sees only the latter.
    bool visibleTo(const QString &tenant, const QString &projectId) const;
    // Tokens were issued to the tenant's accounts and every one of them is revoked: the
    // tenant's sessions have ended.
    bool sessionsEnded(const QString &tenant) const;

    // The index libraries: projects saved from a result page, per tenant, in order of arrival.
    bool addToIndexLibrary(const QString &tenant, const QString &projectId);
    QStringList indexLibrary() const;                       // every tenant's
    QStringList indexLibrary(const QString &tenant) const;

private:
    struct FaultEntry {
        KWsService service;
        QString path;
        Fault fault;
        int remaining;
        int delayMs;
    };
    struct Token {
        QString user;
        bool revoked = false;
    };

    bool loadAccounts(QString *error);
    bool loadFixtures(QString *error);
    bool resolve(const QByteArray &rawPath, KWsService &service, QString &path) const;
    const Route *findRoute(KWsService service, const QString &path, const QByteArray &method, bool &pathKnown) const;
    Outcome handleControl(const KWsHttpRequest &http, const QString &path);
    KWsReply runHandler(const Route &route, const KWsRecordedRequest &request);
    // The literal prefix of the service's paths ("/kmx/").
    QString prefixOf(KWsService service) const;
    // Drops the oldest of what is kept until the process's resident memory is within its bound,
    // and each account's share of it within the account's.
    void holdWithinMemory();
    // Under the lock: the upload goes, with every other upload of the projects it holds; they
    // are noted as gone for their tenants when `tell`. The uploads dropped are moved to `out`,
    // to be freed outside the lock.
    void dropUploadLocked(quint64 key, bool tell, QList<Upload> *out);
    // The store in the run folder (Options::storeDir): each upload a file of its own, the rest
    // one state file, each written whole beside its place and renamed over it.
    bool loadStore(QString *error);
    bool storeUpload(quint64 key, const Upload &upload, QString *why);
    void removeStoredUpload(quint64 key);
    // The state file's text as it is now, under the lock, and its writing after the lock is let
    // go: a later state is never overwritten by an earlier one.
    QByteArray stateLocked(quint64 *version);
    // False when the store could not take it.
    bool writeState(const QByteArray &state, quint64 version);
    // The settings' fields the tenant's profile holds take the form's values; false when no
    // account has that tenant.
    bool applyProfile(const QString &tenant, const QList<QPair<QString, QString>> &form);
    void reportStoreProblem(const QString &problem);
    // Kept under the tenant its writer was found to be, and in the store when there is one;
    // false when another tenant's upload of the same project came first (refusal empty) or the
    // store could not take it (refusal says why).
    bool keepUpload(KWsRecordedRequest &record, const QString &tenant, QString *refusal);
    // Takes the upload in under its key; under the lock.
    void insertUploadLocked(quint64 key, const Upload &upload);
    // No project of the upload's rows came under another tenant than the writer's before.
    bool ownsEveryProject(const QList<kws::UploadedRow> &rows, const QString &tenant) const;
    bool ownsEveryProjectLocked(const QList<kws::UploadedRow> &rows, const QString &tenant) const;
    QString ownerOfLocked(const QString &projectId) const;
    // The request's line of the log, every secret masked; and its place in the log, under the lock.
    static QString logLine(const KWsRecordedRequest &record);
    void appendLogLocked(const QString &line);
    // Appends the record and drops the oldest beyond the caps; under the lock.
    void keepRecord(const KWsRecordedRequest &record, bool countsForWaits);
    // Under the lock, in whatever changes what a reader of the stand-in sees (an upload, an index
    // library, tokens, locations, settings, comparisons): on a handler thread, the request it
    // answers has changed something before its record is kept.
    void changedLocked();
    // Under the lock, before the records are read: waits for the record of every request whose
    // change is seen already (each is a few steps from it, none of them a wait), so that whoever
    // saw what a request changed finds its record. The calling request's own is not waited for.
    void awaitRecordsLocked() const;
    static qint64 keptSize(const KWsRecordedRequest &record);
    static qint64 uploadSize(const Upload &upload);
    bool accountTenantLocked(const QString &tenant) const;
    static QString randomToken();
    static bool sameSecret(const QByteArray &given, const QByteArray &secret);

    Options m_options;
    const QString m_controlCredential;
    QString m_clientKey;
    QString m_clientSecret;
    QList<Account> m_accounts;

    mutable QMutex m_lock;
    mutable QWaitCondition m_handled;
    quint16 m_port = 0;
    bool m_loaded = false;
    QList<Route> m_testRoutes;
    QList<Route> m_codeRoutes;
    QList<Route> m_fileRoutes;
    QList<FaultEntry> m_faults;
    QList<KWsRecordedRequest> m_requests;
    qint64 m_keptBytes = 0;                 // of m_requests, as keptSize counts
    qint64 m_anonymousUploadBytes = 0;      // of the uploads of no account
    QHash<QString, int> m_answered;         // "service path" of known paths: requests answered
    QSet<int> m_unrecorded;                 // requests whose changes are seen, their records not kept yet
    int m_sequence = 0;
    QStringList m_log;
    // The uploads by arrival (their keys grow), and per project the rows each upload holds of it.
    struct KeptUpload {
        Upload upload;
        qint64 size = 0;            // as the stand-in counts it (uploadSize)
    };
    std::map<quint64, KeptUpload> m_kept;
    quint64 m_lastUploadKey = 0;
    struct ProjectEntry {
        quint64 first = 0;          // the key of its first upload: the projects' order
        QString owner;              // the tenant of its first upload that named one
        QVector<QPair<quint64, QVector<int>>> rows;   // per upload, its rows of the project
    };
    QHash<QString, ProjectEntry> m_projects;
    QHash<QString, QHash<QString, quint64>> m_tenantProjects;   // owner: its projects and their first keys
    QHash<QString, qint64> m_tenantBytes;   // of each tenant's uploads, as uploadSize counts
    qint64 m_uploadBytes = 0;               // of all uploads
    QList<Gone> m_gone;
    qint64 m_baseResident = 0;              // measured once loaded: what it holds with nothing kept
    QStringList m_storeProblems;
    std::recursive_mutex m_testHandlers;
    quint64 m_stateVersion = 0;
    std::mutex m_storeLock;                 // the state file's writing
    quint64 m_stateWritten = 0;
    bool m_stateWriteOk = true;
    QHash<QString, QList<QPair<QString, QString>>> m_settings;   // the settings each tenant sent
    QHash<QString, Token> m_accessTokens;
    QHash<QString, Token> m_refreshTokens;
    QHash<QString, Token> m_loginTokens;
    QHash<QString, QStringList> m_locations;
    QHash<QPair<QString, QString>, QStringList> m_comparisons;   // (tenant, id)
    QList<QPair<QString, QString>> m_indexLibrary;   // tenant, project id
};

// A code route of the account or product service.
KWsCore::Route kwsRoute(KWsService service, const char *path, const char *method, KWsCredential credential,
                        KWsBodyExpectation body, KWsCore::Handler handler);

// The code routes of the account service and the login chain (kwsaccountroutes.cpp).
void kwsAddAccountRoutes(KWsCore &core);
// The pages, downloads, settings and comparisons of the product service (kwsproductroutes.cpp).
void kwsAddProductRoutes(KWsCore &core);
