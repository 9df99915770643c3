#include "kwsbodydecoder.h"

#include "text/kgbkcodec.h"

#include <QJsonArray>
#include <QSet>

#include <zlib.h>

namespace {

quint16 le16(const QByteArray &b, qint64 at)
{
    return quint16(quint8(b[int(at)])) | quint16(quint8(b[int(at) + 1])) << 8;
}

quint32 le32(const QByteArray &b, qint64 at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

bool looksLikeZlib(const QByteArray &body)
{
    if (body.size() < 6)
        return false;
    const quint8 cmf = quint8(body[0]);
    const quint8 flg = quint8(body[1]);
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && !(flg & 0x20);
}

bool looksLikeZip(const QByteArray &body)
{
    return body.startsWith(QByteArray("PK\x03\x04", 4)) || body.startsWith(QByteArray("PK\x05\x06", 4));
}

bool parseJson(const QByteArray &bytes, QJsonDocument &out)
{
    QJsonParseError error;
    out = QJsonDocument::fromJson(bytes, &error);
    return error.error == QJsonParseError::NoError && (out.isObject() || out.isArray());
}

// Deflate cannot expand its input by more than about 1032:1; a larger declared size lies.
constexpr qint64 kMaxDeflateRatio = 1032;

bool inflateInto(z_stream &stream, const QByteArray &in, qint64 cap, QByteArray &out, QString &error)
{
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    stream.avail_in = uInt(in.size());
    char chunk[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            error = QStringLiteral("inflate failed: %1").arg(stream.msg ? stream.msg : "truncated data");
            return false;
        }
        const qint64 produced = qint64(sizeof chunk) - stream.avail_out;
        if (out.size() + produced > cap) {
            error = QStringLiteral("inflated size above the cap of %1 bytes").arg(cap);
            return false;
        }
        out.append(chunk, int(produced));
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0) {
            error = QStringLiteral("inflate failed: truncated data");
            return false;
        }
    }
    if (stream.avail_in != 0) {
        error = QStringLiteral("bytes after the end of the compressed stream");
        return false;
    }
    return true;
}

void decodeForm(const QByteArray &body, KWsDecodedBody &out)
{
    out.kind = KWsDecodedBody::Kind::Form;
    // The JSON fields go raw ("UpdateContent=" + JSON, "content=" + a reply body) or
    // percent-encoded; raw JSON may hold '&', '%' and '=' of its own.
    static const char *const jsonFields[] = {"UpdateContent=", "content="};
    for (const char *field : jsonFields) {
        if (!body.startsWith(field))
            continue;
        const QByteArray rest = body.mid(int(qstrlen(field)));
        QJsonDocument doc;
        if (parseJson(rest, doc)) {
            QString name = QString::fromLatin1(field);
            name.chop(1);
            out.form.append(qMakePair(name, QString::fromUtf8(rest)));
            out.json = doc;
            out.hasJson = true;
            return;
        }
    }
    out.form = kws::parseForm(body);
    for (const auto &field : out.form) {
        if (field.first != QLatin1String("UpdateContent") && field.first != QLatin1String("content"))
            continue;
        QJsonDocument doc;
        if (!parseJson(field.second.toUtf8(), doc)) {
            out.kind = KWsDecodedBody::Kind::Undecodable;
            out.error = QStringLiteral("field %1 holds no JSON").arg(field.first);
            return;
        }
        out.json = doc;
        out.hasJson = true;
        out.jsonWasEncoded = true;
        return;
    }
}

bool looksLikeForm(const QByteArray &body)
{
    const int eq = body.indexOf('=');
    if (eq <= 0)
        return false;
    for (int i = 0; i < eq; ++i) {
        const char c = body[i];
        if (!(QChar::fromLatin1(c).isLetterOrNumber() || c == '_' || c == '-' || c == '.' || c == '&'))
            return false;
    }
    return true;
}

} // namespace

QString KWsDecodedBody::formValue(const QString &name) const
{
    for (const auto &f : form)
        if (f.first == name)
            return f.second;
    return QString();
}

bool KWsDecodedBody::hasFormValue(const QString &name) const
{
    for (const auto &f : form)
        if (f.first == name)
            return true;
    return false;
}

QString KWsDecodedBody::kindName(Kind kind)
{
    switch (kind) {
    case Kind::None: return QStringLiteral("none");
    case Kind::Zlib: return QStringLiteral("zlib");
    case Kind::Zip: return QStringLiteral("zip");
    case Kind::Form: return QStringLiteral("form");
    case Kind::Json: return QStringLiteral("json");
    case Kind::Text: return QStringLiteral("text");
    case Kind::Undecodable: return QStringLiteral("undecodable");
    }
    return QString();
}

bool kwsParseExpectation(const QString &text, KWsBodyExpectation &out)
{
    static const QPair<const char *, KWsBodyExpectation> names[] = {
        {"any", KWsBodyExpectation::Any},   {"zlib", KWsBodyExpectation::Zlib},
        {"zip", KWsBodyExpectation::Zip},   {"form", KWsBodyExpectation::Form},
        {"json", KWsBodyExpectation::Json},
    };
    for (const auto &n : names) {
        if (text == QLatin1String(n.first)) {
            out = n.second;
            return true;
        }
    }
    return false;
}

namespace kws {

bool inflateZlib(const QByteArray &in, qint64 cap, QByteArray &out, QString &error)
{
    out.clear();
    if (!looksLikeZlib(in)) {
        error = QStringLiteral("no zlib header");
        return false;
    }
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK) {
        error = QStringLiteral("inflate could not start");
        return false;
    }
    const bool ok = inflateInto(stream, in, cap, out, error);
    inflateEnd(&stream);
    if (!ok)
        out.clear();
    return ok;
}

bool unpackSingleEntryZip(const QByteArray &in, qint64 cap, QByteArray &name, bool &utf8Name, QByteArray &data,
                          QString &error)
{
    data.clear();
    name.clear();
    utf8Name = false;
    const qint64 size = in.size();
    if (size < 22) {
        error = QStringLiteral("too short for a zip archive");
        return false;
    }
    qint64 eocd = -1;
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at) {
        if (le32(in, at) == 0x06054b50 && at + 22 + le16(in, at + 20) == size) {
            eocd = at;
            break;
        }
    }
    if (eocd < 0) {
        error = QStringLiteral("no end of central directory");
        return false;
    }
    const quint16 disk = le16(in, eocd + 4);
    const quint16 cdDisk = le16(in, eocd + 6);
    const quint16 entriesHere = le16(in, eocd + 8);
    const quint16 entries = le16(in, eocd + 10);
    const qint64 cdSize = le32(in, eocd + 12);
    const qint64 cdOffset = le32(in, eocd + 16);
    if (disk != 0 || cdDisk != 0 || entriesHere != entries) {
        error = QStringLiteral("multi-part archive");
        return false;
    }
    if (entries != 1) {
        error = QStringLiteral("%1 entries where one is expected").arg(entries);
        return false;
    }
    if (cdOffset + cdSize > eocd || cdSize < 46) {
        error = QStringLiteral("central directory outside the archive");
        return false;
    }
    const qint64 c = cdOffset;
    if (le32(in, c) != 0x02014b50) {
        error = QStringLiteral("bad central directory signature");
        return false;
    }
    const quint16 flags = le16(in, c + 8);
    const quint16 method = le16(in, c + 10);
    const quint32 crc = le32(in, c + 16);
    const qint64 compressed = le32(in, c + 20);
    const qint64 uncompressed = le32(in, c + 24);
    const qint64 nameLength = le16(in, c + 28);
    const qint64 extraLength = le16(in, c + 30);
    const qint64 commentLength = le16(in, c + 32);
    const qint64 localOffset = le32(in, c + 42);
    if (46 + nameLength + extraLength + commentLength > cdSize) {
        error = QStringLiteral("central directory entry outside the directory");
        return false;
    }
    if (flags & 0x0001) {
        error = QStringLiteral("encrypted entry");
        return false;
    }
    if (method != 0 && method != 8) {
        error = QStringLiteral("compression method %1 not supported").arg(method);
        return false;
    }
    if (compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF || localOffset == 0xFFFFFFFF) {
        error = QStringLiteral("zip64 entry not supported");
        return false;
    }
    if (uncompressed > cap) {
        error = QStringLiteral("declared entry size %1 above the cap of %2 bytes").arg(uncompressed).arg(cap);
        return false;
    }
    if ((method == 0 && compressed != uncompressed) ||
        (method == 8 && uncompressed > compressed * kMaxDeflateRatio + 64)) {
        error = QStringLiteral("declared entry size %1 does not fit its %2 compressed bytes").arg(uncompressed).arg(compressed);
        return false;
    }
    name = in.mid(int(c + 46), int(nameLength));
    utf8Name = flags & 0x0800;

    if (localOffset + 30 > cdOffset || le32(in, localOffset) != 0x04034b50) {
        error = QStringLiteral("bad local header");
        return false;
    }
    const qint64 localName = le16(in, localOffset + 26);
    const qint64 localExtra = le16(in, localOffset + 28);
    const qint64 dataStart = localOffset + 30 + localName + localExtra;
    if (dataStart + compressed > cdOffset) {
        error = QStringLiteral("entry data runs past the archive");
        return false;
    }
    if (in.mid(int(localOffset + 30), int(localName)) != name) {
        error = QStringLiteral("local and central entry names differ");
        return false;
    }
    // The entry's own record, and the descriptor after its data where its flag says one follows,
    // tell the same method, check sum and sizes as the directory: a reader that goes by either
    // gets the same entry.
    const quint16 localFlags = le16(in, localOffset + 6);
    const quint16 localMethod = le16(in, localOffset + 8);
    const quint32 localCrc = le32(in, localOffset + 14);
    const qint64 localCompressed = le32(in, localOffset + 18);
    const qint64 localUncompressed = le32(in, localOffset + 22);
    if (localMethod != method || (localFlags & 0x0008) != (flags & 0x0008)) {
        error = QStringLiteral("local and central records differ in method or flags");
        return false;
    }
    if (flags & 0x0008) {
        qint64 at = dataStart + compressed;
        if (at + 4 <= cdOffset && le32(in, at) == 0x08074b50)
            at += 4;
        if (at + 12 > cdOffset) {
            error = QStringLiteral("entry descriptor missing");
            return false;
        }
        const bool zeroOrSame = (localCrc == 0 || localCrc == crc) && (localCompressed == 0 || localCompressed == compressed) &&
                                (localUncompressed == 0 || localUncompressed == uncompressed);
        if (le32(in, at) != crc || le32(in, at + 4) != compressed || le32(in, at + 8) != uncompressed || !zeroOrSame) {
            error = QStringLiteral("entry descriptor and central record disagree in check sum or sizes");
            return false;
        }
    } else if (localCrc != crc || localCompressed != compressed || localUncompressed != uncompressed) {
        error = QStringLiteral("local and central records disagree in check sum or sizes");
        return false;
    }
    const QByteArray packed = in.mid(int(dataStart), int(compressed));
    if (method == 0) {
        data = packed;
    } else {
        z_stream stream = {};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            error = QStringLiteral("inflate could not start");
            return false;
        }
        const bool ok = inflateInto(stream, packed, uncompressed, data, error);
        inflateEnd(&stream);
        if (!ok) {
            data.clear();
            return false;
        }
    }
    if (data.size() != uncompressed) {
        error = QStringLiteral("entry holds %1 bytes, %2 declared").arg(data.size()).arg(uncompressed);
        data.clear();
        return false;
    }
    if (crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())) != crc) {
        error = QStringLiteral("entry checksum differs");
        data.clear();
        return false;
    }
    return true;
}

QString percentDecode(const QByteArray &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QList<QPair<QString, QString>> parseForm(const QByteArray &text)
{
    QList<QPair<QString, QString>> fields;
    if (text.isEmpty())
        return fields;
    for (const QByteArray &part : text.split('&')) {
        if (part.isEmpty())
            continue;
        const int eq = part.indexOf('=');
        if (eq < 0)
            fields.append(qMakePair(percentDecode(part), QString()));
        else
            fields.append(qMakePair(percentDecode(part.left(eq)), percentDecode(part.mid(eq + 1))));
    }
    return fields;
}

KWsDecodedBody decodeBody(const QByteArray &body, KWsBodyExpectation expected, const KWsDecodeLimits &limits)
{
    KWsDecodedBody out;
    out.bytes = body;
    auto undecodable = [&](const QString &why) {
        out.kind = KWsDecodedBody::Kind::Undecodable;
        out.error = why;
        out.hasJson = false;
        out.json = QJsonDocument();
        return out;
    };
    if (body.isEmpty()) {
        if (expected == KWsBodyExpectation::Any || expected == KWsBodyExpectation::Form)
            return out;
        return undecodable(QStringLiteral("empty body"));
    }

    KWsBodyExpectation kind = expected;
    if (kind == KWsBodyExpectation::Any) {
        QJsonDocument doc;
        if (looksLikeZip(body))
            kind = KWsBodyExpectation::Zip;
        else if (looksLikeZlib(body))
            kind = KWsBodyExpectation::Zlib;
        else if (parseJson(body, doc))
            kind = KWsBodyExpectation::Json;
        else if (looksLikeForm(body))
            kind = KWsBodyExpectation::Form;
        else {
            out.kind = KWsDecodedBody::Kind::Text;
            return out;
        }
    }

    QString error;
    switch (kind) {
    case KWsBodyExpectation::Zlib: {
        QByteArray inflated;
        if (!inflateZlib(body, limits.maxInflatedBytes, inflated, error))
            return undecodable(error);
        out.kind = KWsDecodedBody::Kind::Zlib;
        out.bytes = inflated;
        if (!parseJson(inflated, out.json))
            return undecodable(QStringLiteral("inflated body is no JSON"));
        out.hasJson = true;
        return out;
    }
    case KWsBodyExpectation::Zip: {
        QByteArray data;
        bool utf8 = false;
        if (!unpackSingleEntryZip(body, limits.maxInflatedBytes, out.zipEntryNameBytes, utf8, data, error))
            return undecodable(error);
        out.kind = KWsDecodedBody::Kind::Zip;
        out.bytes = data;
        out.zipEntryName = utf8 ? QString::fromUtf8(out.zipEntryNameBytes) : kgbk::decode(out.zipEntryNameBytes);
        if (!parseJson(data, out.json))
            return undecodable(QStringLiteral("zip entry holds no JSON"));
        out.hasJson = true;
        return out;
    }
    case KWsBodyExpectation::Json:
        if (!parseJson(body, out.json))
            return undecodable(QStringLiteral("body is no JSON"));
        out.kind = KWsDecodedBody::Kind::Json;
        out.hasJson = true;
        return out;
    case KWsBodyExpectation::Form:
        decodeForm(body, out);
        return out;
    case KWsBodyExpectation::Any:
        break;
    }
    return out;
}

const QStringList &projectIdKeys()
{
    static const QStringList keys{QStringLiteral("mcisingleprojid"), QStringLiteral("projid"),
                                  QStringLiteral("qtyprojid"), QStringLiteral("krbprojid"),
                                  QStringLiteral("kceprojid"), QStringLiteral("ygzprojectid")};
    return keys;
}

namespace {

void collectRows(const QJsonValue &value, const QString &table, QList<UploadedRow> &rows, int depth, QStringList &lastIds)
{
    // Uploads are a few levels deep; a deeper document is walked no further.
    if (depth > 64)
        return;
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            collectRows(v, table, rows, depth + 1, lastIds);
        return;
    }
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    QString inner = table;
    if (object.value(QLatin1String("tbname")).isString())
        inner = object.value(QLatin1String("tbname")).toString();
    else if (object.value(QLatin1String("TableName")).isString())
        inner = object.value(QLatin1String("TableName")).toString();
    UploadedRow row;
    for (const QString &key : projectIdKeys()) {
        const QJsonValue id = object.value(key);
        QString text;
        if (id.isString())
            text = id.toString();
        else if (id.isDouble())
            text = QString::number(id.toDouble(), 'g', 17); // no figure rounded: an id, every digit
        if (!text.isEmpty() && !row.projectIds.contains(text))
            row.projectIds.append(text);
    }
    if (!row.projectIds.isEmpty()) {
        // The rows of one project share one list of its ids.
        if (row.projectIds == lastIds)
            row.projectIds = lastIds;
        else
            lastIds = row.projectIds;
        row.table = table;
        row.row = object;
        rows.append(row);
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isArray() || it.value().isObject())
            collectRows(it.value(), inner, rows, depth + 1, lastIds);
}

} // namespace

QList<UploadedRow> projectRows(const QJsonDocument &document)
{
    QList<UploadedRow> rows;
    QStringList lastIds;
    if (document.isArray())
        collectRows(document.array(), QString(), rows, 0, lastIds);
    else if (document.isObject())
        collectRows(document.object(), QString(), rows, 0, lastIds);
    return rows;
}

} // namespace kws
