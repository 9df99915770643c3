#pragma once
// What a page of the product service asks of the program: the command text its "GetPopUrl()"
// returns, split at "|@|" and read into one action. Reading a text has no effect of its own; the
// web frame carries the action out. Also the rules every frame applies to addresses: which hosts
// are the configured service, and the time-out of its requests.
#include <QString>
#include <QStringList>

class QUrl;

struct KPageCommand {
    enum Action {
        None,           // no command: empty, or no "|@|"
        Download,       // "Pop": url is the download address, fileName the proposed name
        AddLog,         // "ADDLOG": detail in values[0]
        OpenUrl,        // "blank"
        LoadInPlace,    // "NoPop"
        SaveIndex,      // "success" / "error": values (field 2, "success" or "error")
        GoList,         // "golist": sig_webChanged(1, "ok")
        Login,          // "login"
        PopClose,       // "popclose"
        RefreshTab1,    // "ReFreshTab1"
        CloseConfirm,   // "saveMciOk1": values[0] the uuid (field 3), may be empty; logs the text
        QuitConfirm,    // "saveMciOk0" with a field 3
        NoSave,         // "saveMciOk2" with a field 3
        WarningNums,    // "changewarningnums": values (uuid, number), both trimmed
        CompareResult,  // "hxdb": values the comparison ids in order, url the address
        WebChanged,     // anything else: sig_webChanged(1, url)
    };
    Action action = None;
    QString command;      // field 0
    QString url;          // the service address followed by field 1 trimmed (Download: cut)
    QStringList values;
    QString text;         // the whole command text
};

namespace kshellweb {

// Reads the command text against the service address (g_strServerUrl as configured).
KPageCommand parsePageCommand(const QString &text, const QString &serverUrl);

// The value of key ("mcisingleprojid=") in the address: after its first occurrence up to the next
// "&", percent-decoded; empty when the key is missing.
QString addressValue(const QString &address, const QString &key);
// The name the download proposes: the project name in the address, else the job's name held for
// the project id ("mcisingleprojid" in the job data, "krbprojid"/"qtyprojid" in the quantity
// projects), with path separators made "_".
QString downloadFileName(const QString &address);

// True when the address has the scheme, host and port of g_strServerUrl or g_strZbUrl.
bool isConfiguredHost(const QUrl &url);
// Every request of a web frame ends after this long without data ("Network/WebRequestTimeoutMs"
// of the configuration file, default 30000).
int requestTimeoutMs();
// The largest download a frame writes (512 MiB); tests make it smaller.
qint64 downloadLimit();
void setDownloadLimit(qint64 bytes);

} // namespace kshellweb
