#pragma once
// The receiver of the window messages that reach the program from outside: the extraction
// library's reports (copy-data with the report code as first parameter), the plain quit message
// and the launcher's "|||" hand-over of a producing program's arguments. Installed once as the
// application's native event filter, it sees the messages of every window of the process; it
// also owns the windows the library and the launcher send to (reportTitles()).
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class KWinMsgWindow;
class KFromOtherAppArgument;

namespace kflows {

constexpr quint32 kQuitMessage = 0x1400;
enum ReportCode { kReportError = 5213, kReportProgress = 5214, kReportCheckData = 5215, kReportCancelled = 5216,
                  kReportFinished = 5217 };

// The first items of a launcher hand-over text and how many it has. Items past the fifth decide
// nothing, so they are counted (up to six, "more than five") but never kept.
struct HandOverItems {
    QStringList items; // at most five
    int count = 0;     // at most six
};
HandOverItems splitHandOver(const QString &text);

// The hand-over as a log line: kind, start tag, path and item count; the account name and the
// password of a quantity program's hand-over never appear.
QString handOverLogLine(const HandOverItems &handOver);

} // namespace kflows

class KGetExtractorMessage : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The message centre must exist: the signals are relayed to it.
    explicit KGetExtractorMessage(QObject *parent = nullptr);
    ~KGetExtractorMessage() override;

    // The titles the extraction library reports to and the launcher hands over to: the main
    // window's, the pop-up pricing flow's and the two quantity flows'.
    static QStringList reportTitles();
    // Makes the process reachable under the title; what arrives runs through this filter. False
    // (and logged) when another live window holds it.
    bool listen(const QString &title);
    QStringList listeningTitles() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // One message: its number, first parameter, copy-data tag and record bytes, with the length
    // the record declares (a length beyond the bytes that arrived is never read). True when it
    // counts as handled.
    bool handleMessage(quint32 message, quintptr wParam, quintptr tag, const QByteArray &bytes, qint64 declaredLength);
    bool handleMessage(quint32 message, quintptr wParam, quintptr tag, const QByteArray &bytes)
    {
        return handleMessage(message, wParam, tag, bytes, bytes.size());
    }

Q_SIGNALS:
    void sig_finalQuitApp();
    void sig_extractorCheckData(const QString &uuid);
    void sig_popExtractorError(const QString &uuid, int code);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
    void sig_cancelExtractorThreadMsg(const QString uuid);
    void sig_updateWebView(const QString strUUID);

private:
    bool handleReport(int code, const QByteArray &text);
    bool handleHandOver(const QByteArray &text);
    void endJob(const QString &projId);

    std::vector<std::unique_ptr<KWinMsgWindow>> m_windows;
};

namespace kflows {
// The process's receiver, made and installed on first call (after the message centre), with
// every report title it can take.
KGetExtractorMessage *installExtractorMessageFilter();
} // namespace kflows
