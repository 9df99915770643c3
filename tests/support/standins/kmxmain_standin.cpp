// Stand-in of the main program for tests: a window-less process that registers the titles it is
// given and records, one JSON object a line, its arguments and every window message its
// application-wide native filter sees. Set up through the environment, since the program that
// starts it in a test (the launcher) passes only its own arguments:
//   KTB_STANDIN_RECORD  file to append the records to
//   KTB_STANDIN_TITLES  titles to register, separated by "|"
//   KTB_STANDIN_RESULT  the result the filter answers (default 1)
//   KTB_STANDIN_LOCK    a single-instance lock to take at start
// Message 0x1400 is answered "not handled" and ends the program; 0x7FFE is answered "not
// handled"; 0x7FFF never returns.
#include "kinstancelock.h"
#include "kwinmsgwindow.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <memory>
#include <vector>

namespace {

QString recordFile;

void record(const QJsonObject &object)
{
    if (recordFile.isEmpty())
        return;
    QFile file(recordFile);
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

class RecordingFilter : public QAbstractNativeEventFilter {
public:
    explicit RecordingFilter(qintptr result) : m_result(result) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override
    {
        if (eventType != kwin::kNativeEventType)
            return false;
        const auto *msg = static_cast<const kwin::MSG *>(message);
        QJsonObject entry{{"event", "message"},
                          {"title", kwin::windowTitle(msg->hwnd)},
                          {"message", double(msg->message)},
                          {"wParam", double(msg->wParam)}};
        if (msg->message == kwin::WM_COPYDATA) {
            const auto *cds = reinterpret_cast<const kwin::COPYDATASTRUCT *>(msg->lParam);
            entry.insert("tag", double(cds->dwData));
            entry.insert("count", double(cds->cbData));
            entry.insert("data", QString::fromLatin1(
                QByteArray(static_cast<const char *>(cds->lpData), int(cds->cbData)).toHex()));
        } else {
            entry.insert("lParam", double(msg->lParam));
        }
        record(entry);
        switch (msg->message) {
        case 0x1400:
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
            return false;
        case 0x7FFE:
            return false;
        case 0x7FFF:
            for (;;)
                QThread::sleep(1);
        }
        *result = long(m_result);
        return true;
    }

private:
    qintptr m_result;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    recordFile = qEnvironmentVariable("KTB_STANDIN_RECORD");

    QJsonArray args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLatin1(QByteArray(argv[i]).toHex()));
    record({{"event", "start"}, {"pid", double(QCoreApplication::applicationPid())}, {"argv", args}});

    const QString lockName = qEnvironmentVariable("KTB_STANDIN_LOCK");
    if (!lockName.isEmpty()) {
        static const char *const names[] = {"acquired", "held", "failed"};
        record({{"event", "lock"}, {"result", names[kinstance::holdForProcess(lockName)]}});
    }

    RecordingFilter filter(qEnvironmentVariableIsSet("KTB_STANDIN_RESULT") ? qEnvironmentVariableIntValue("KTB_STANDIN_RESULT") : 1);
    app.installNativeEventFilter(&filter);

    std::vector<std::unique_ptr<KWinMsgWindow>> windows;
    for (const QString &title : qEnvironmentVariable("KTB_STANDIN_TITLES").split('|', Qt::SkipEmptyParts)) {
        windows.push_back(std::make_unique<KWinMsgWindow>(title));
        const KWinMsgWindow &w = *windows.back();
        record(w.isRegistered() ? QJsonObject{{"event", "registered"}, {"title", title}}
                                : QJsonObject{{"event", "taken"}, {"title", title}, {"error", w.errorString()}});
    }
    record({{"event", "ready"}});
    const int code = app.exec();
    record({{"event", "end"}});
    return code;
}
