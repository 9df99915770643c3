// Passes the fuzzer's bytes through the log's mask: nothing may crash, a masked text passes the
// mask unchanged, and a secret written after a secret's name between two pieces of the input is
// gone from the result, whatever stands around it.
#include "text/ksecretmask.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The forms a secret is planted in; "V" stands for it.
const char *const kForms[] = {
    "password=V",
    "\"access_token\":\"V\"",
    "Authorization: Bearer V",
    "<password>V</password>",
    "?token=V",
    "https://u:V@host/",
    "--password V",
    "密码：V",
    "password:\n   V",
    "%70assword%3DV",
    "{\"name\":\"password\",\"value\":\"V\"}",
    "&lt;password&gt;V&lt;/password&gt;",
    "{\\\"password\\\":\\\"V\\\"}",
    "client_secret = V",
};

void expectIdempotent(const QString &masked)
{
    if (ksecret::mask(masked) != masked)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    expectIdempotent(ksecret::mask(QString::fromUtf8(bytes)));

    // First byte: the form; eight more: the secret; the rest: what stands before and after it.
    const int forms = int(sizeof kForms / sizeof kForms[0]);
    if (size < 9)
        return 0;
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString secret = QStringLiteral("Qz");
    for (size_t k = 1; k < 9; ++k)
        secret += QLatin1Char(alphabet[data[k] % 62]);
    const QByteArray rest = bytes.mid(9);
    const QString before = QString::fromUtf8(rest.left(rest.size() / 2));
    const QString after = QString::fromUtf8(rest.mid(rest.size() / 2));
    if (before.contains(secret) || after.contains(secret))
        return 0;
    const QString form = QString::fromUtf8(kForms[data[0] % forms]).replace(QLatin1Char('V'), secret);
    const QString masked = ksecret::mask(before + QLatin1Char(' ') + form + QLatin1Char('\n') + after);
    if (masked.contains(secret))
        abort();
    expectIdempotent(masked);
    return 0;
}
