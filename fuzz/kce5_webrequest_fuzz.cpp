// The reply envelope every request of the pricing-file library reads, on arbitrary bodies: the
// body parsed as one JSON document, the typed reads of its fields, and the "result" envelope. A
// success is an object whose "result" is the text "success"; a typed read of a field of another
// type is empty text, 0 or false. A value encoded for a query decodes back. The first byte picks
// the status.
#include "service/kwebrequest.h"

#include <QJsonArray>
#include <QUrl>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int status = (data[0] & 1) ? 200 : 404;
    const kwebreq::Reply reply = kwebreq::Reply::ok(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)), status);
    if (reply.transportFailure() != (status != 200))
        abort();
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok && !document.isNull())
        abort();
    const bool success = kwebreq::isSuccess(document);
    if (success && (!document.isObject() || document.object().value(QLatin1String("result")).toString() != QLatin1String("success")))
        abort();
    const QJsonObject object = document.isObject() ? document.object()
                                                   : document.array().first().toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString text = kwebreq::text(object, it.key());
        const int integer = kwebreq::integer(object, it.key());
        const double number = kwebreq::number(object, it.key());
        if (!it.value().isString() && !text.isEmpty())
            abort();
        if (!it.value().isDouble() && (integer != 0 || number != 0))
            abort();
    }
    // A value sent back in a query: only unreserved characters and escapes, and it decodes to
    // what was encoded.
    const QString value = QString::fromUtf8(reply.body.left(256));
    const QString encoded = kwebreq::encode(value);
    for (const QChar c : encoded)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QStringLiteral("-._~%").contains(c))
            abort();
    if (QUrl::fromPercentEncoding(encoded.toLatin1()) != value)
        abort();
    return 0;
}
