#pragma once
// Replies of the web-service stand-in and the fixture format they are written in (one JSON
// object per path, see README "The web-service stand-in").
#include "kwsbodydecoder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

enum class KWsService { Product, Account, Static };
// The credential a path needs: an issued access token as "Authorization: Bearer", the client
// credentials as "Authorization: Basic", or an issued login token in the query "logintoken".
enum class KWsCredential { None, Bearer, Basic, LoginToken };

QString kwsServiceName(KWsService service);
bool kwsParseService(const QString &text, KWsService &out);
QString kwsCredentialName(KWsCredential credential);
bool kwsParseCredential(const QString &text, KWsCredential &out);

// A path as the routes know it: "%XX" decoded, the query cut off, doubled "/" collapsed and
// no "/" in front or at the end ("/api//ndb!x.do?a=1" -> "api/ndb!x.do", "/" -> "").
QString kwsNormalisePath(const QString &path);

struct KWsReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool chunked = false;         // sent in chunks, without a length

    static KWsReply json(const QJsonDocument &document, int status = 200);
    static KWsReply json(const QJsonObject &object, int status = 200);
    static KWsReply text(const QByteArray &text, int status = 200);
    static KWsReply html(const QByteArray &html, int status = 200);
    // {"error": text, "path": path} with the status.
    static KWsReply error(int status, const QString &text, const QString &path = QString());
};

struct KWsFixture {
    struct Case {
        QList<QPair<QString, QString>> query;  // every listed value must match
        QList<QPair<QString, QString>> form;
        bool hasStatus = false, hasContentType = false, hasBody = false;
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };

    KWsService service = KWsService::Product;
    QString path;                 // normalised
    QByteArray method = "GET";    // "*" for any
    KWsCredential credential = KWsCredential::None;
    bool keepsUploads = false;    // "upload" given: the body is decoded as that and kept
    KWsBodyExpectation upload = KWsBodyExpectation::Any;
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<Case> cases;

    // Reads one fixture object; false with the reason when it is not one.
    static bool fromJson(const QJsonObject &object, KWsFixture &out, QString &error);
    // The reply for a request with these query and form values: the first matching case, its
    // missing fields taken from the fixture.
    KWsReply replyFor(const QList<QPair<QString, QString>> &query,
                      const QList<QPair<QString, QString>> &form) const;
};
