#include "kmxreportreceiver.h"

#include "kwinmsg.h"
#include "kwinmsgwindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTextCodec>
#include <QThread>

KMXReportReceiver::KMXReportReceiver(const QString &title)
    : m_title(title), m_window(std::make_unique<KWinMsgWindow>(title))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

KMXReportReceiver::~KMXReportReceiver()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool KMXReportReceiver::isRegistered() const { return m_window->isRegistered(); }

bool KMXReportReceiver::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    if (eventType != kwin::kNativeEventType)
        return false;
    const auto *msg = static_cast<const kwin::MSG *>(message);
    if (msg->hwnd != m_window->handle() || msg->message != kwin::WM_COPYDATA)
        return false;
    const auto *cds = reinterpret_cast<const kwin::COPYDATASTRUCT *>(msg->lParam);
    KMXReport report;
    report.code = int(msg->wParam);
    const char *data = static_cast<const char *>(cds->lpData);
    if (cds->cbData > 0) {
        report.text = QByteArray(data, int(cds->cbData) - 1);
        report.terminated = data[cds->cbData - 1] == '\0';
    }
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    report.json = QJsonDocument::fromJson(gbk->toUnicode(report.text).toUtf8()).object();
    m_reports.append(report);
    if (m_stallMs > 0)
        QThread::msleep(m_stallMs);
    if (m_onReport)
        m_onReport(m_reports.last());
    *result = 1;
    return true;
}

bool KMXReportReceiver::spinUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void KMXReportReceiver::spin(int ms)
{
    spinUntil([] { return false; }, ms);
}

bool KMXReportReceiver::waitFor(int code, int timeoutMs)
{
    return spinUntil([&] { return count(code) > 0; }, timeoutMs);
}

int KMXReportReceiver::count(int code) const
{
    int n = 0;
    for (const KMXReport &r : m_reports)
        n += r.code == code;
    return n;
}

QList<int> KMXReportReceiver::percents() const
{
    QList<int> result;
    for (const KMXReport &r : m_reports) {
        if (r.code == 5214)
            result.append(r.percent());
    }
    return result;
}

QList<int> KMXReportReceiver::finals() const
{
    QList<int> result;
    for (const KMXReport &r : m_reports) {
        if (r.code != 5214)
            result.append(r.code);
    }
    return result;
}
