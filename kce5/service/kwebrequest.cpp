/*
 * Builds addresses, forms and requests, sends them, and turns a QNetworkReply into a plain Reply
 * value. get, post and deleteResource pass their reply to arm, which adds a time limit, a size cap
 * and an abort when the owner goes. The cause of an abort is left on the reply as a dynamic
 * property; state and read copy it into the Reply, and replyFault and commandFault make a readable
 * reason of it. Armed replies are listed per thread, so a thread that ends can abort its own.
 */
#include "service/kwebrequest.h"

#include "service/kservicesettings.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"

#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QVariant>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Names of dynamic properties on a reply. An abort by itself shows just OperationCanceledError, so
// its cause is marked here; kCap holds the size limit the reply was armed with.
const char *const kTooLarge = "kwebreq_tooLarge";
const char *const kCap = "kwebreq_cap";
const char *const kEnded = "kwebreq_ended";

// The replies armed on this thread; those gone are dropped as new ones come.
std::vector<QPointer<QNetworkReply>> &armedHere()
{
    // One list per thread needs no lock. The QPointers turn null when their replies are deleted.
    thread_local std::vector<QPointer<QNetworkReply>> replies;
    return replies;
}
const char *const kTimedOut = "kwebreq_timedOut";
}

namespace kwebreq {

// The encoded text is pure ASCII, so fromLatin1 loses nothing: "a b&c" becomes a%20b%26c.
QString encode(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Items are encoded before they are joined, so a comma inside one cannot be taken for a separator:
// "a,b" and "c" give a%2Cb,c.
QString encodeList(const QStringList &items)
{
    QStringList encoded;
    encoded.reserve(items.size());
    for (const QString &item : items)
        encoded << encode(item);
    return encoded.join(QLatin1Char(','));
}

// Continues a query that path already has: "/list?type=1" with page 2 ends in ?type=1&page=2,
// while a path ending in ? or & gets no further sign. The names are written as they are, so they
// must be fit for an address.
QString url(const QString &base, const QString &path, const Fields &query)
{
    QString text = base + path;
    if (query.isEmpty())
        return text;
    if (!path.contains(QLatin1Char('?')))
        text += QLatin1Char('?');
    else if (!text.endsWith(QLatin1Char('?')) && !text.endsWith(QLatin1Char('&')))
        text += QLatin1Char('&');
    QStringList pairs;
    for (const auto &field : query)
        pairs << field.first + QLatin1Char('=') + encode(field.second);
    return text + pairs.join(QLatin1Char('&'));
}

// Fields keep their order and an empty value keeps its name: a = "x y" and b = "" give a=x%20y&b=.
// Names are not encoded.
QByteArray form(const Fields &fields)
{
    QByteArray body;
    for (const auto &field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += field.first.toUtf8() + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

QNetworkRequest request(const QString &address)
{
    return QNetworkRequest(QUrl(address, QUrl::TolerantMode));
}

QNetworkRequest request(const QString &address, const KJobAccount &account)
{
    QNetworkRequest made = request(address);
    kglobal::addBearer(made, account);
    return made;
}

void arm(QNetworkReply *reply, QObject *owner)
{
    if (!reply)
        return;
    std::vector<QPointer<QNetworkReply>> &armed = armedHere();
    armed.erase(std::remove_if(armed.begin(), armed.end(), [](const QPointer<QNetworkReply> &r) { return r.isNull(); }),
                armed.end());
    armed.emplace_back(reply);
    // A child of the reply, so it goes when the reply goes and cannot fire on a deleted one.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isRunning()) {
            // Marked before the abort, since abort can run the finished handlers before it returns
            // and they read this mark.
            reply->setProperty(kTimedOut, true);
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    // Started once and not restarted by progress, so it limits the whole request and not just a
    // silence.
    timer->start(kce5settings::requestTimeoutMs());

    const qint64 cap = kce5settings::maxReplyBytes();
    // Remembered on the reply so that wasTooLarge later measures against the same limit.
    reply->setProperty(kCap, cap);
    // An announced length above the cap stops the transfer at the first progress signal; total is
    // -1 when no length was given, and the received bytes decide then.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
        if ((received > cap || total > cap) && reply->isRunning()) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    if (owner) {
        QObject::connect(owner, &QObject::destroyed, reply, [reply, owner] {
            // The owner is half destroyed: its slots must not hear the finished of the abort.
            QObject::disconnect(reply, nullptr, owner, nullptr);
            if (reply->isRunning())
                reply->abort();
        });
    }
}

void abortRequestsOfThisThread()
{
    // A handler of an abort may arm a request of its own: it is aborted in the next round.
    for (int round = 0; round < 8 && !armedHere().empty(); ++round) {
        // The list is taken out before the aborts, because a handler that arms a new request would
        // change the vector being walked. The bound of eight rounds ends the loop even if handlers
        // keep sending.
        const std::vector<QPointer<QNetworkReply>> armed = std::exchange(armedHere(), {});
        for (const QPointer<QNetworkReply> &reply : armed)
            if (reply && reply->isRunning()) {
                reply->setProperty(kEnded, true);
                reply->abort();
            }
    }
}

void abortRequestsWhenEnded(QThread *thread)
{
    // No context object: the call is direct, on the finishing thread, before its objects go.
    if (thread)
        QObject::connect(thread, &QThread::finished, [] { abortRequestsOfThisThread(); });
}

bool endedWithThread(const QObject *sender)
{
    return sender && sender->property(kEnded).toBool();
}

// True when a result should be dropped without a word: its thread has ended, or the account's
// session no longer goes on. The overload below serves error slots, which have the sender but no
// Reply yet.
bool tellsNothing(const Reply &reply, const KJobAccount &account)
{
    return reply.ended || !kglobal::sessionGoesOn(account);
}

bool tellsNothing(const QObject *sender, const KJobAccount &account)
{
    return endedWithThread(sender) || !kglobal::sessionGoesOn(account);
}

bool wasTooLarge(const QNetworkReply *reply)
{
    if (!reply)
        return false;
    if (reply->property(kTooLarge).toBool())
        return true;
    // A body can arrive whole before the progress check runs; it is measured once it is here.
    const QVariant cap = reply->property(kCap);
    const qint64 limit = cap.isValid() ? cap.toLongLong() : kce5settings::maxReplyBytes();
    // bytesAvailable counts what is still unread, so this has to be asked before the body is
    // taken.
    return reply->isOpen() && reply->bytesAvailable() > limit;
}

QNetworkReply *get(QNetworkAccessManager *manager, const QNetworkRequest &request, QObject *owner)
{
    QNetworkReply *reply = manager->get(request);
    arm(reply, owner);
    return reply;
}

QNetworkReply *post(QNetworkAccessManager *manager, const QNetworkRequest &request, const QByteArray &body,
                    QObject *owner)
{
    QNetworkRequest sent(request);
    // The form type is a default; a type the caller has set, such as JSON, is kept.
    if (!sent.header(QNetworkRequest::ContentTypeHeader).isValid())
        sent.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = manager->post(sent, body);
    arm(reply, owner);
    return reply;
}

QNetworkReply *deleteResource(QNetworkAccessManager *manager, const QNetworkRequest &request, QObject *owner)
{
    QNetworkReply *reply = manager->deleteResource(request);
    arm(reply, owner);
    return reply;
}

// Makes an answer without any request, which lets an evaluate method be called directly.
Reply Reply::ok(const QByteArray &body, int status)
{
    Reply reply;
    reply.isReply = true;
    reply.status = status;
    reply.body = body;
    return reply;
}

Reply Reply::failed(QNetworkReply::NetworkError error)
{
    Reply reply;
    reply.isReply = true;
    reply.error = error;
    return reply;
}

// Gathers everything but the body without consuming anything, so an error slot can call it before
// finished. A sender that is null or no QNetworkReply gives a default Reply.
Reply state(QObject *sender)
{
    Reply result;
    auto *reply = qobject_cast<QNetworkReply *>(sender);
    if (!reply)
        return result;
    result.isReply = true;
    result.ended = endedWithThread(reply);
    result.error = reply->error();
    // Becomes 0 when no HTTP answer came, which is why replyFault asks for a status above 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.timedOut = reply->property(kTimedOut).toBool();
    result.tooLarge = reply->property(kTooLarge).toBool();
    // A refusal's reason, for the error signal that comes before the body is read: looked at,
    // not taken, so the finished reply still reads it whole.
    if (result.status == 403 && reply->isOpen())
        result.body = reply->peek(4096);
    return result;
}

// Takes the body out of the reply, so a second call on the same reply finds it empty. The 401 test
// comes before the size test, so a refused credential is reported even when its body is too large.
Reply read(QObject *sender)
{
    Reply result = state(sender);
    auto *reply = qobject_cast<QNetworkReply *>(sender);
    if (!reply)
        return result;
    // A refused credential ends the session wherever it is met; the sign-on's own refusal (client
    // credentials, a wrong password) is the login's answer.
    if (result.status == 401 && !reply->request().rawHeader("Authorization").startsWith("Basic "))
        kglobal::reportRefusedCredential();
    if (wasTooLarge(reply)) {
        reply->setProperty(kTooLarge, true);
        result.tooLarge = true;
        // A body that is not read must not look like a success to callers that check the error
        // alone.
        if (result.error == QNetworkReply::NoError)
            result.error = QNetworkReply::OperationCanceledError;
        return result;
    }
    if (reply->isOpen())
        result.body = reply->readAll();
    return result;
}

namespace {

QString awayReason(const Reply &reply)
{
    if (!reply.isReply)
        return QStringLiteral("没有收到服务的回复");
    // Asked before the error code, because a request stopped by the timer carries
    // OperationCanceledError and would be described as aborted.
    if (reply.timedOut)
        return QStringLiteral("服务在规定的时间内没有回复");
    switch (reply.error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务没有应答（连接被拒绝）");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务没有回复就中断了连接");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务的地址");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("连接服务超时");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("请求在收到回复之前被中止");
    default:
        return QStringLiteral("网络连接失败，没有收到服务的回复");
    }
}

} // namespace

// An empty reason means no fault; the flag is true when the service answered and false when
// nothing usable came over the network. The order matters: Qt reports an HTTP 500 as a network
// error too, so the status is looked at before transportFailure, and the size before both, since
// read turns it into a cancelled request.
ReplyFault replyFault(const Reply &reply)
{
    if (reply.isReply && reply.tooLarge)
        return {true, QStringLiteral("服务的回复超出了可以读取的大小")};
    if (reply.isReply && reply.status == 403) {
        // A refusal says why in the service's words (one short line), when it gives them.
        bool ok = false;
        // A refusal cut off at the 4096 bytes state peeks does not parse. The object is then empty
        // and the general sentence is used.
        const QJsonObject object = parse(reply.body, &ok).object();
        QString why = text(object, QStringLiteral("msg")).simplified();
        if (why.isEmpty())
            why = text(object, QStringLiteral("error")).simplified();
        // A reason of 200 characters is shown as its first 120 and an ellipsis.
        if (why.size() > 120)
            why = why.left(120) + QStringLiteral("…");
        return {true, why.isEmpty() ? QStringLiteral("服务拒绝了请求（HTTP 403）") : QStringLiteral("服务拒绝了请求：") + why};
    }
    if (reply.isReply && reply.status > 0 && reply.status != 200)
        return {true, QStringLiteral("服务返回了错误（HTTP %1）").arg(reply.status)};
    if (reply.transportFailure())
        return {false, awayReason(reply)};
    if (reply.isEmpty())
        return {true, QStringLiteral("服务的回复是空的")};
    bool ok = false;
    const QJsonDocument document = parse(reply.body, &ok);
    if (!ok || !document.isObject()) {
        if (reply.body.trimmed().startsWith('<'))
            return {true, QStringLiteral("服务返回了一个网页，而不是数据")};
        return {true, QStringLiteral("服务的回复不是可以读取的数据")};
    }
    return {};
}

// Adds the service's own verdict to replyFault: {"result":"fail","msg":"x"} is a readable reply,
// yet it gives a fault that quotes x.
ReplyFault commandFault(const Reply &reply)
{
    ReplyFault fault = replyFault(reply);
    if (!fault.reason.isEmpty())
        return fault;
    bool ok = false;
    const QJsonDocument document = parse(reply.body, &ok);
    if (isSuccess(document))
        return {};
    // The service's words, on one line and not too long for a box.
    QString message = text(document.object(), QStringLiteral("msg")).simplified();
    if (message.size() > 120)
        message = message.left(120) + QStringLiteral("…");
    if (message.isEmpty())
        return {true, QStringLiteral("服务拒绝了请求，没有说明原因")};
    return {true, QStringLiteral("服务拒绝了请求：") + message};
}

// ok may be null. On a parse error the document is null, and its object() is empty, so the readers
// below return their defaults.
QJsonDocument parse(const QByteArray &body, bool *ok)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (ok)
        *ok = error.error == QJsonParseError::NoError;
    return document;
}

// No conversion is made: a missing key, a null and the number 5 all give an empty string.
QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// The string "3" gives 0, and so does 2.5, because toInt accepts whole numbers and otherwise falls
// back to its default.
int integer(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toInt() : 0;
}

// A result of 0.0 can mean a real zero, a missing key or a value of another type.
double number(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

// The match is exact: "Success" or the boolean true does not count, and neither does an array at
// the top level.
bool isSuccess(const QJsonDocument &document)
{
    return document.isObject() && text(document.object(), QStringLiteral("result")) == QLatin1String("success");
}

} // namespace kwebreq
