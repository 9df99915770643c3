#pragma once
// Decoding of the bodies the suite sends to the web service: zlib streams, one-entry zip
// archives (entry names in GBK), form bodies with JSON in a field, plain JSON. Everything is
// opened in memory within a size cap; declared sizes are checked before memory is reserved.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct KWsDecodeLimits {
    // Largest inflated or unpacked body.
    qint64 maxInflatedBytes = qint64(256) << 20;
    // Largest for a request without a valid credential: only a write of no account's data may
    // come so, and what it costs to find that out stays small.
    qint64 maxInflatedWithoutCredential = qint64(8) << 20;
};

struct KWsDecodedBody {
    enum class Kind { None, Zlib, Zip, Form, Json, Text, Undecodable };
    Kind kind = Kind::None;
    QByteArray bytes;                          // inflated, unpacked or raw bytes
    QByteArray zipEntryNameBytes;              // zip: the entry name as stored
    QString zipEntryName;                      // zip: decoded (GBK unless flagged UTF-8)
    QList<QPair<QString, QString>> form;       // form: the fields, decoded as UTF-8
    QJsonDocument json;                        // the JSON carried, when there is one
    bool hasJson = false;
    bool jsonWasEncoded = false;               // form: the JSON field was percent-encoded
    QString error;                             // Undecodable: why

    QString formValue(const QString &name) const;
    bool hasFormValue(const QString &name) const;
    static QString kindName(Kind kind);
};

// What a path takes; Any guesses from the bytes.
enum class KWsBodyExpectation { Any, Zlib, Zip, Form, Json };
bool kwsParseExpectation(const QString &text, KWsBodyExpectation &out);

namespace kws {

KWsDecodedBody decodeBody(const QByteArray &body, KWsBodyExpectation expected,
                          const KWsDecodeLimits &limits = KWsDecodeLimits());

// A zlib stream (RFC 1950) that ends where the bytes end.
bool inflateZlib(const QByteArray &in, qint64 cap, QByteArray &out, QString &error);
// The one entry of a zip archive, stored or deflated, unencrypted.
bool unpackSingleEntryZip(const QByteArray &in, qint64 cap, QByteArray &name, bool &utf8Name,
                          QByteArray &data, QString &error);

// Name/value pairs split at '&' and the first '='; "%XX" decoded, '+' kept, texts as UTF-8.
QList<QPair<QString, QString>> parseForm(const QByteArray &text);
QString percentDecode(const QByteArray &text);

// The keys that name the project a row belongs to.
const QStringList &projectIdKeys();

struct UploadedRow {
    QString table;       // the enclosing "tbname" or "TableName", empty when none
    QJsonObject row;
    QStringList projectIds;  // every distinct value of a project-id key of the row
};
// Every object of the document that holds a project-id key, in document order.
QList<UploadedRow> projectRows(const QJsonDocument &document);

} // namespace kws
