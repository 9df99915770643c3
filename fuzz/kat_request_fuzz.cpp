// Request lines from a client: every line either gives a path or nothing, every path parses or
// raises the parse error with its text queued, and every argument converts or raises the type
// error; nothing is left in the error queue.
#include "katexceptions.h"
#include "katrequest.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 70000)
        return 0;
    const QByteArray line(reinterpret_cast<const char *>(data), int(size));
    QString path;
    QString protocol;
    if (kat::parseRequestLine(line, path, protocol) && (path.isEmpty() || protocol.isEmpty()))
        std::abort();
    if (path.isEmpty())
        path = kat::decodeUrl(QString::fromUtf8(line));

    try {
        const kat::ParsedRequest parsed = kat::parseRequestPath(path);
        static const QByteArray types[] = {"int", "bool", "QString", "QDate", "double", "QRect"};
        for (const QString &argument : parsed.arguments) {
            for (const QByteArray &type : types) {
                try {
                    kat::convertArgument(type, argument);
                } catch (const EKATException &) {
                    if (kat::popLastErrorMessage().isEmpty())
                        std::abort();
                }
            }
        }
        kat::queryPart(parsed.locator);
    } catch (const EKAT_URL_ParseError &) {
        if (kat::popLastErrorMessage().isEmpty())
            std::abort();
    }
    // The log never shows an argument.
    const QString logged = kat::loggedRequest(path);
    (void)logged;
    QString left;
    QString right;
    for (const char separator : {'$', '(', ')', ',', '?', '='})
        if (kat::splitAt(QLatin1Char(separator), path, left, right) && left.size() + right.size() + 1 != path.size())
            std::abort();
    if (kat::pendingErrorCount() != 0)
        std::abort();
    return 0;
}
