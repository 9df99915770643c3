#pragma once
// The one process-wide object through which the extraction library reaches the data-model
// engine (models loaded from work files and from package streams) and the web service (GET of
// data, POST of index tables).
#include "storage/kmxhttpclient.h"

#include <QByteArray>
#include <QJsonValue>
#include <QMutex>
#include <QString>

struct IKTBModel;

class TKMXDataStorage {
public:
    // Created on first use; creation and lookup under one process-wide lock.
    static TKMXDataStorage *Instance();
    // Frees the singleton (from UnInitilizeData); the engine library is released through the
    // loader only when a model was loaded.
    static void FreeInstance();

    // Every request address is this text followed by a path, so it ends with "/".
    void SetServerUrl(const QByteArray &url);
    QByteArray ServerUrl() const;
    QString ModuleFolder() const;
    QString EngineLibraryPath() const;
    // Moves the folder the work files, the adapters and the engine library are taken from (the
    // library's own folder until then); tests lay out a folder of their own.
    void SetModuleFolder(const QString &folder);
    bool EngineUsed() const;

    // Time-out of each request in milliseconds: "Network/RequestTimeoutMs" of MetricExtractor.ini
    // beside the library, 60000 when not set.
    int RequestTimeout() const;
    void SetRequestTimeout(int milliseconds);

    // The model file at module folder + relative name ("\\" read as "/"), or none when it cannot
    // be read. The caller owns one reference. Errors of the engine loader pass through.
    IKTBModel *LoadWorkModel(const QString &relativeName);
    // A model from the bytes of a model file, or none when they cannot be read.
    IKTBModel *LoadModelFromStream(const QByteArray &bytes);

    // GET of base URL + path + query: the reply decoded from UTF-8 into GBK; empty on any failure.
    // The reply's HTTP status (0 when none came) goes to status when given.
    QByteArray ServerGet(const QByteArray &path, const QByteArray &query,
                         const TKMXCancelTest &cancelled = TKMXCancelTest(), int *status = nullptr);
    // POST of the value as ASCII JSON in a one-entry archive to "api/ndb!insertObjs.do?"; true
    // only when the service answered with a 2xx status, which goes to status as above. The
    // account's access token, when given, goes as a bearer header.
    bool PostObjects(const QJsonValue &value, const TKMXCancelTest &cancelled = TKMXCancelTest(),
                     int *status = nullptr, const QByteArray &accessToken = QByteArray());
    // The request body PostObjects sends; empty when it cannot be packed.
    static QByteArray PostBody(const QJsonValue &value);

private:
    TKMXDataStorage();
    IKTBModel *LoadModel(const QString &path, const QByteArray *bytes);
    ~TKMXDataStorage();

    mutable QMutex m_lock;
    QByteArray m_serverUrl;
    bool m_engineUsed = false;
    QString m_engineLibraryPath;
    QString m_moduleFolder;
    int m_requestTimeout = 60000;
};
