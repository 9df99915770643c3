/*
 * Turns the text a web page sends into a command with an action, an address and values, and holds
 * the helpers for downloads and requests. The parser splits the text at the separator, builds the
 * address from the server address and field 1, then tests the command names in turn. A download
 * command also gets a proposed file name, looked up from the address and, failing that, from the
 * global job tables. The origin check, the timeout and the download limit stand apart from
 * parsing.
 */
#include "kpagecommand.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSettings>
#include <QUrl>

#include <atomic>

namespace {

const QString kSeparator = QStringLiteral("|@|");
constexpr qint64 kDefaultDownloadLimit = qint64(512) * 1024 * 1024;
// Atomic, so the limit can be read and set from different threads without a lock.
std::atomic<qint64> g_downloadLimit{kDefaultDownloadLimit};

// A command with too few fields reads the missing ones as empty instead of indexing past the list.
QString field(const QStringList &fields, int i) { return i < fields.size() ? fields.at(i) : QString(); }

// The address cut before the first occurrence of marker, or whole.
QString cutBefore(const QString &address, const QString &marker)
{
    const int at = address.indexOf(marker);
    return at < 0 ? address : address.left(at);
}

bool sameOrigin(const QUrl &url, const QUrl &configured)
{
    // Without a configured host nothing matches, so an unset address admits no page.
    if (!configured.isValid() || configured.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != configured.scheme().toLower())
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return url.host().compare(configured.host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort) == configured.port(defaultPort);
}

} // namespace

namespace kshellweb {

KPageCommand parsePageCommand(const QString &text, const QString &serverUrl)
{
    KPageCommand out;
    out.text = text;
    // Text without a separator is no command: only the text field is filled in and the action
    // keeps its default.
    if (text.isEmpty() || !text.contains(kSeparator))
        return out;
    const QStringList fields = text.split(kSeparator, Qt::KeepEmptyParts);
    out.command = fields.at(0);
    const QString f1 = field(fields, 1).trimmed();
    const QString f2 = field(fields, 2);
    const QString f3 = field(fields, 3);
    out.url = serverUrl + f1;

    struct Plain {
        const char *command;
        KPageCommand::Action action;
    };
    static const Plain plain[] = {
        {"ADDLOG", KPageCommand::AddLog},      {"blank", KPageCommand::OpenUrl},
        {"NoPop", KPageCommand::LoadInPlace},  {"golist", KPageCommand::GoList},
        {"login", KPageCommand::Login},        {"popclose", KPageCommand::PopClose},
        {"ReFreshTab1", KPageCommand::RefreshTab1},
    };
    const QString &c = out.command;
    // The two cuts together end the address at whichever marker comes first:
    // "/f?id=1&type=2&personFlag=3" becomes "/f?id=1". The file name is then taken from the cut
    // address.
    if (c == QLatin1String("Pop")) {
        out.action = KPageCommand::Download;
        out.url = cutBefore(cutBefore(out.url, QStringLiteral("&personFlag=")), QStringLiteral("&type="));
        out.values = QStringList{downloadFileName(out.url)};
        return out;
    }
    for (const Plain &p : plain) {
        if (c == QLatin1String(p.command)) {
            out.action = p.action;
            if (p.action == KPageCommand::AddLog)
                out.values = QStringList{f1};
            return out;
        }
    }
    if (c == QLatin1String("success") || c == QLatin1String("error")) {
        out.action = KPageCommand::SaveIndex;
        out.values = QStringList{f2, c};
        return out;
    }
    if (c == QLatin1String("saveMciOk1")) {
        out.action = KPageCommand::CloseConfirm;
        out.values = QStringList{f3};
        return out;
    }
    if (c == QLatin1String("saveMciOk0") || c == QLatin1String("saveMciOk2")) {
        // Without a job uuid there is no one to tell.
        if (!f3.isEmpty()) {
            out.action = c == QLatin1String("saveMciOk0") ? KPageCommand::QuitConfirm : KPageCommand::NoSave;
            out.values = QStringList{f3};
        }
        return out;
    }
    // The values are in reverse field order: field 3 first, then field 1.
    if (c == QLatin1String("changewarningnums")) {
        out.action = KPageCommand::WarningNums;
        out.values = QStringList{f3.trimmed(), f1};
        return out;
    }
    if (c == QLatin1String("hxdb")) {
        out.action = KPageCommand::CompareResult;
        const QString key = QStringLiteral("compareid=");
        // Collects each matching part in order: "/c?a=1&compareid=3&compareid=7" gives 3 and 7.
        // With no match the values stay empty.
        for (const QString &part : out.url.split(QLatin1Char('&'), Qt::KeepEmptyParts)) {
            if (part.startsWith(key))
                out.values.append(QString(part).remove(key));
        }
        return out;
    }
    // Any other command name that came with a separator ends up here, so new names need their own
    // test above.
    out.action = KPageCommand::WebChanged;
    return out;
}

// The key includes its equals sign. For "/f?projname=a%20b&x=1" and "projname=" the value runs up
// to the next ampersand and decodes to "a b"; a missing key gives a null string.
QString addressValue(const QString &address, const QString &key)
{
    const int at = address.indexOf(key);
    if (at < 0)
        return QString();
    const int start = at + key.size();
    const int end = address.indexOf(QLatin1Char('&'), start);
    const QString raw = address.mid(start, end < 0 ? -1 : end - start);
    return QUrl::fromPercentEncoding(raw.toUtf8());
}

QString downloadFileName(const QString &address)
{
    QString name;
    const QString projName = QStringLiteral("projname=");
    if (address.contains(QLatin1String("mcisingleprojid="))) {
        const QString id = addressValue(address, QStringLiteral("mcisingleprojid="));
        name = addressValue(address, projName);
        // The name in the address wins; the job table is asked only when that is empty, and an
        // unknown id leaves the name empty.
        if (name.isEmpty() && g_pMapThreadData) {
            const KThreadData *job = g_pMapThreadData->value(id, nullptr);
            if (job && job->matchResult)
                name = job->matchResult->name;
        }
    } else {
        for (const char *key : {"krbprojid=", "qtyprojid="}) {
            if (!address.contains(QLatin1String(key)))
                continue;
            const QString id = addressValue(address, QLatin1String(key));
            name = addressValue(address, projName);
            if (name.isEmpty())
                name = g_hashSteelCalProject.value(id);
            // Only the first key present counts, even if its lookup yields no name.
            break;
        }
    }
    // A proposed name never points into another folder.
    for (QChar &ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() == 0)
            ch = QLatin1Char('_');
    }
    return name;
}

bool isConfiguredHost(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return sameOrigin(url, QUrl(g_strServerUrl)) || sameOrigin(url, QUrl(g_strZbUrl));
}

// Reads the ini file on every call, so a changed setting applies to the next request. A missing,
// non-numeric, zero or negative value gives 30000 ms.
int requestTimeoutMs()
{
    bool ok = false;
    const int ms = QSettings(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat)
                       .value(QStringLiteral("Network/WebRequestTimeoutMs"))
                       .toInt(&ok);
    return ok && ms > 0 ? ms : 30000;
}

qint64 downloadLimit() { return g_downloadLimit.load(); }
// Zero or a negative number restores the default of 512 MiB; it does not mean unlimited.
void setDownloadLimit(qint64 bytes) { g_downloadLimit.store(bytes > 0 ? bytes : kDefaultDownloadLimit); }

} // namespace kshellweb
