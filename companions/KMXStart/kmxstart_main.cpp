// The launcher: the first one starts the main program and waits for it; a later one hands its
// arguments to a running window and ends.
#include "kinstancelock.h"
#include "kstart.h"
#include "kstartlog.h"
#include "kwinmsg.h"
#include "text/kgbkcodec.h"

#include "kqttranslator.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kMainWindow = QStringLiteral("KMXMain");

// How a hand-over went: not sent (no such window), sent, or sent without an answer in time.
enum class HandOver { NoWindow, Sent, NotAnswered };

HandOver sendTo(const QString &title, quintptr tag, const QByteArray &bytes)
{
    const kwin::HWND window = kwin::findWindow(title);
    if (!window)
        return HandOver::NoWindow;
    switch (kwin::sendCopyData(window, 0, tag, bytes).status) {
    case kwin::SendStatus::Delivered: return HandOver::Sent;
    case kwin::SendStatus::NoWindow: return HandOver::NoWindow; // gone since it was found
    default: return HandOver::NotAnswered;
    }
}

// Every argument of the command line, under its position, and "argc"; compact, then one blank.
QByteArray argumentJson()
{
    const QStringList args = QCoreApplication::arguments();
    QJsonObject object;
    object.insert(QStringLiteral("argc"), args.size());
    for (int i = 0; i < args.size(); ++i)
        object.insert(QString::number(i), args.at(i));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + ' ';
}

// The argument list joined by "|||" in GBK, with its zero counted.
QByteArray argumentText(const QStringList &list)
{
    return kgbk::encode(list.join(QLatin1String("|||"))) + '\0';
}

HandOver handOverText(const QStringList &list, const QStringList &titles)
{
    for (const QString &title : titles) {
        const HandOver result = sendTo(title, 0, argumentText(list));
        if (result != HandOver::NoWindow)
            return result;
    }
    return HandOver::NoWindow;
}

} // namespace

// Sends the argument JSON to the main window; false when there is none. *notAnswered tells a
// window that did not answer in time.
bool handOverArgumentsJson(int argc, bool *notAnswered)
{
    Q_UNUSED(argc); // the JSON is built from the whole command line
    const HandOver result = sendTo(kMainWindow, 10, argumentJson());
    *notAnswered = result == HandOver::NotAnswered;
    return result != HandOver::NoWindow;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ktb::installQtTranslator(app);
    // The log holds at most the line of the launcher that started the main program.
    QFile(startLogPath()).open(QIODevice::WriteOnly | QIODevice::Truncate);

    const QStringList args = QCoreApplication::arguments();
    const QString startKind = args.value(1);
    const bool producing = startKind == QLatin1String("KCE") || startKind == QLatin1String("KRB") ||
                           startKind == QLatin1String("KVQ");
    const QStringList list = producing ? args.mid(1) : QStringList{startKind};

    const bool anotherLauncher = kinstance::holdForProcess(QStringLiteral("KMXStart")) == KInstanceLock::HeldElsewhere;

    if (anotherLauncher && args.size() < 2)
        return 0;
    if (anotherLauncher && producing) {
        // A calculation window of the caller's kind first; the main window takes the quantity
        // programs' files too, never the pricing program's.
        QStringList titles{startKind + QLatin1String("CalculateWindow")};
        if (startKind != QLatin1String("KCE"))
            titles << kMainWindow;
        return handOverText(list, titles) == HandOver::NotAnswered ? 1 : 0;
    }

    bool notAnswered = false;
    if (handOverArgumentsJson(argc, &notAnswered))
        return notAnswered ? 1 : 0;

    KStart start(list, startKind);
    QObject::connect(&start, &KStart::sig_quitApp, &app, &QCoreApplication::quit);
    return app.exec();
}
