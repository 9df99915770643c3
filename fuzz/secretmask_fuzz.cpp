// Passes the fuzzer's bytes through the log's mask: nothing may crash, a masked text passes the
// mask unchanged, a secret written after a secret's name between two pieces of the input is gone
// from the result, whatever stands around it, and the input repeated sixteen times as often costs
// the mask about sixteen times the work, not the square of it.
#include "text/ksecretmask.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The forms a secret is planted in; "~" stands for it.
const char *const kForms[] = {
    "password=~",
    "\"access_token\":\"~\"",
    "Authorization: Bearer ~",
    "<password>~</password>",
    "?token=~",
    "https://u:~@host/",
    "--password ~",
    "密码：~",
    "password:\n   ~",
    "%70assword%3D~",
    "{\"name\":\"password\",\"value\":\"~\"}",
    "&lt;password&gt;~&lt;/password&gt;",
    "{\\\"password\\\":\\\"~\\\"}",
    "client_secret = ~",
    "proxy=user:~@host:3128",
    "-----BEGIN RSA PRIVATE KEY-----\n~\n-----END RSA PRIVATE KEY-----",
    "-----BEGIN OPENSSH PRIVATE KEY-----\r\nMIIE\r\n~\r\n-----END OPENSSH PRIVATE KEY-----",
    "QMap((\"password\", QVariant(QString, \"~\")))",
    "(\"--password\", \"~\")",
    "<ns:password>~</ns:password>",
    "Ocp-Apim-Subscription-Key: ~",
    "/password ~",
    "jwt=~",
    "credentials=user:~",
    "GET /sso/account/logintoken//~ HTTP/1.1",
    "GET /sso/account/logintoken/x/../~ HTTP/1.1",
    "GET /sso/account/logintoken%2F.%2F~",
    "\npassword: |\n  ~\n  more\n",
    "-----BEGIN ENCRYPTED PRIVATE KEY----- MIIE ~ -----END ENCRYPTED PRIVATE KEY-----",
    "<wsse:Password Type=\"t#PasswordText\">~</wsse:Password>",
};

void expectIdempotent(const QString &masked)
{
    if (ksecret::mask(masked) != masked)
        abort();
}

qint64 looksAt(const QString &unit, int count)
{
    const QString text = unit.repeated(count);
    const qint64 before = ksecret::charactersExamined();
    ksecret::mask(text);
    return ksecret::charactersExamined() - before;
}

// The work of 1 KiB of repeats and of sixteen times as many: a walk that grows with the square of
// the text's length shows as 256 times the work. A text may need more passes than its shorter
// self (three times at most), so 64 times passes.
void expectLinear(const QString &unit)
{
    const int count = (1024 + unit.size() - 1) / unit.size();
    const qint64 shorter = looksAt(unit, count);
    const qint64 longer = looksAt(unit, 16 * count);
    if (longer > 64 * shorter + 4096)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromUtf8(bytes);
    expectIdempotent(ksecret::mask(text));
    // One input in sixteen, as a repeated text costs its length many times over.
    if (!text.isEmpty() && text.size() <= 256 && data[0] % 16 == 0)
        expectLinear(text);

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
    const QString form = QString::fromUtf8(kForms[data[0] % forms]).replace(QLatin1Char('~'), secret);
    const QString masked = ksecret::mask(before + QLatin1Char(' ') + form + QLatin1Char('\n') + after);
    if (masked.contains(secret))
        abort();
    expectIdempotent(masked);
    return 0;
}
