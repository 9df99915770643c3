#pragma once
// A window of the test process, found by its title, that takes the extraction library's reports
// as the main program's message filter does: the code from the first parameter, the text from
// the first (length - 1) bytes, copied before the send is acknowledged.
#include <QAbstractNativeEventFilter>
#include "ktestsupport.h"
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class KWinMsgWindow;

struct KMXReport {
    int code = 0;
    QByteArray text;    // the GBK bytes before the terminator
    bool terminated = false; // the last byte of the record was the terminating zero
    QJsonObject json;   // parsed from the text (5215 decoded from GBK first)
    int percent() const { return json.value(QStringLiteral("percent")).toInt(-1); }
};

class KMXReportReceiver : public QAbstractNativeEventFilter {
public:
    // Needs a QCoreApplication. The title should be unique to the test.
    explicit KMXReportReceiver(const QString &title);
    ~KMXReportReceiver() override;

    QString title() const { return m_title; }
    bool isRegistered() const;
    const QList<KMXReport> &reports() const { return m_reports; }
    void clear() { m_reports.clear(); }

    // Called on the GUI thread for each report after it was recorded, before the send returns.
    void setOnReport(std::function<void(const KMXReport &)> action) { m_onReport = std::move(action); }
    // Keeps the GUI thread busy that long before answering each report (a window that hangs).
    void setStallMs(int ms) { m_stallMs = ms; }

    // Runs the event loop until a report of that code arrives (true) or timeoutMs passes.
    bool waitFor(int code, int timeoutMs = ktest::kEventWaitMs);
    // Runs the event loop until the predicate holds or timeoutMs passes.
    static bool spinUntil(const std::function<bool()> &done, int timeoutMs = ktest::kEventWaitMs);
    // Runs the event loop for that long.
    static void spin(int ms);

    int count(int code) const;
    // The percents of the progress reports, in order.
    QList<int> percents() const;
    // Codes of the reports other than progress.
    QList<int> finals() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

private:
    QString m_title;
    std::unique_ptr<KWinMsgWindow> m_window;
    QList<KMXReport> m_reports;
    std::function<void(const KMXReport &)> m_onReport;
    int m_stallMs = 0;
};
