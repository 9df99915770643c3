#pragma once
// What every request of this library shares: the address built as text from the base, the path
// and percent-encoded values; a time-out and a size cap on every reply; and the reply read in one
// order (transport failure, empty body, JSON, typed reads, the "result" envelope).
#include "kdokce5file_global.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkRequest;
class QThread;
struct KJobAccount;

namespace kwebreq {

using Fields = QList<QPair<QString, QString>>;

// Selects the constructor of a request object that sends nothing (tests and fuzz targets feed its
// reply handler directly).
struct NoRequest {
};

// The value percent-encoded: letters, digits and "-", ".", "_", "~" stay, every other UTF-8 byte
// becomes "%" and two hexadecimal digits.
KDOKCE5FILE_EXPORT QString encode(const QString &value);
// Each item encoded, joined with ",".
KDOKCE5FILE_EXPORT QString encodeList(const QStringList &items);
// base + path + the fields as name=value joined with "&" (a "?" is added only when the path has
// none). Nothing is added or removed between base and path.
KDOKCE5FILE_EXPORT QString url(const QString &base, const QString &path, const Fields &query = Fields());
// A form body: name=value joined with "&", values percent-encoded, UTF-8.
KDOKCE5FILE_EXPORT QByteArray form(const Fields &fields);
// A request for the address text, parsed in tolerant mode.
KDOKCE5FILE_EXPORT QNetworkRequest request(const QString &address);
// The same, sent for a job's account: its access token as "Authorization: Bearer" (none without a
// token).
KDOKCE5FILE_EXPORT QNetworkRequest request(const QString &address, const KJobAccount &account);

// Send the request; the reply is armed (see arm).
KDOKCE5FILE_EXPORT QNetworkReply *get(QNetworkAccessManager *manager, const QNetworkRequest &request,
                                      QObject *owner);
// Without a content type of its own the request goes out as a form.
KDOKCE5FILE_EXPORT QNetworkReply *post(QNetworkAccessManager *manager, const QNetworkRequest &request,
                                       const QByteArray &body, QObject *owner);
KDOKCE5FILE_EXPORT QNetworkReply *deleteResource(QNetworkAccessManager *manager,
                                                 const QNetworkRequest &request, QObject *owner);
// The reply is aborted (a transport failure) when the request time-out runs out, when the body
// grows past the reply cap, or when the owner is destroyed first.
KDOKCE5FILE_EXPORT void arm(QNetworkReply *reply, QObject *owner);
// True when the reply was aborted for its size.
KDOKCE5FILE_EXPORT bool wasTooLarge(const QNetworkReply *reply);
// Aborts every reply armed on the calling thread that still runs: a job's thread that ends
// leaves no request of it going on. Each aborted reply finishes (with a transport failure, read
// as Reply::ended) before this returns.
KDOKCE5FILE_EXPORT void abortRequestsOfThisThread();
// As the thread finishes, on the thread itself, its requests are aborted as above.
KDOKCE5FILE_EXPORT void abortRequestsWhenEnded(QThread *thread);
// The sender is a reply aborted because its thread ended.
KDOKCE5FILE_EXPORT bool endedWithThread(const QObject *sender);

// A finished reply as the handlers judge it.
struct KDOKCE5FILE_EXPORT Reply {
    // The signal came from a network reply.
    bool isReply = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    // Aborted because the job's thread ended (abortRequestsOfThisThread): nobody waits for it.
    bool ended = false;
    // Aborted by the request time-out, or for its size.
    bool timedOut = false;
    bool tooLarge = false;

    // A network error (tested first) or a status other than 200.
    bool transportFailure() const { return !isReply || error != QNetworkReply::NoError || status != 200; }
    bool isEmpty() const { return body.isEmpty(); }

    // Replies made by tests and fuzz targets.
    static Reply ok(const QByteArray &body, int status = 200);
    static Reply failed(QNetworkReply::NetworkError error = QNetworkReply::ConnectionRefusedError);
};

// Reads the sender: status, error and the whole body. A sender that is no network reply gives
// isReply false.
KDOKCE5FILE_EXPORT Reply read(QObject *sender);
// The same without the body, for a reply that has not finished (its error signal).
KDOKCE5FILE_EXPORT Reply state(QObject *sender);

// Why a reply cannot be used, in Chinese, as a user reads it: the service away (no answer, the
// connection refused or closed, the time-out) or what it answered (an HTTP status, nothing, a web
// page or other text instead of data, a refusal with its message). `answered` tells the two apart.
struct KDOKCE5FILE_EXPORT ReplyFault {
    bool answered = false;
    QString reason; // empty: the reply can be read
};
// Transport and body: a reply of status 200 whose body is a JSON object has no fault here.
KDOKCE5FILE_EXPORT ReplyFault replyFault(const Reply &reply);
// The command's envelope as well: an object whose "result" is not "success" is a refusal, said
// with the service's own "msg" (cut to a line, plain text).
KDOKCE5FILE_EXPORT ReplyFault commandFault(const Reply &reply);

// A reply a job's request handler keeps to itself: it came (or was aborted) after its job's thread
// or its session ended. The sender form is for handlers of errorOccurred.
KDOKCE5FILE_EXPORT bool tellsNothing(const Reply &reply, const KJobAccount &account);
KDOKCE5FILE_EXPORT bool tellsNothing(const QObject *sender, const KJobAccount &account);

// The body as one JSON document; ok is false on a parse error.
KDOKCE5FILE_EXPORT QJsonDocument parse(const QByteArray &body, bool *ok);
// Typed reads: a value of another JSON type reads as empty text, 0 or false.
KDOKCE5FILE_EXPORT QString text(const QJsonObject &object, const QString &key);
KDOKCE5FILE_EXPORT int integer(const QJsonObject &object, const QString &key);
KDOKCE5FILE_EXPORT double number(const QJsonObject &object, const QString &key);
// The envelope of a command: an object whose "result" is the text "success".
KDOKCE5FILE_EXPORT bool isSuccess(const QJsonDocument &document);

} // namespace kwebreq
