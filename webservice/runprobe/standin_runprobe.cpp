// A stand-in for the main program in the test of the run script: prints its arguments, reads the
// configuration the script wrote, fetches one product path from the address found there, reports
// and exits. With KMX_PROBE_WINDOW set it then shows a blue window instead and runs until it is stopped.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

class ProbeWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(60, 157, 246));
    }
};

} // namespace

int main(int argc, char **argv)
{
    const bool showWindow = qEnvironmentVariableIsSet("KMX_PROBE_WINDOW");
    std::unique_ptr<QCoreApplication> app(showWindow ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    const QString config = qEnvironmentVariable("KMX_CONFIG_FILE");
    const QSettings settings(config, QSettings::IniFormat);
    const QString base = settings.value(QStringLiteral("Url/KMXUrl")).toString();
    std::printf("probe config=%s cwd=%s display=%s\n", qPrintable(config), qPrintable(QDir::currentPath()),
                qPrintable(qEnvironmentVariable("DISPLAY")));
    std::printf("probe args=%s\n", qPrintable(QCoreApplication::arguments().mid(1).join(QLatin1Char('|'))));

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(base + QStringLiteral("api/ndb!init.do"), QUrl::TolerantMode));
    request.setTransferTimeout(10000);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject merge = QJsonDocument::fromJson(reply->readAll()).object();
    std::printf("probe status=%d popupversion=%s\n", status, qPrintable(merge.value(QStringLiteral("popupversion")).toString()));
    std::fflush(stdout);
    if (showWindow && status == 200) {
        ProbeWindow window;
        window.setTitle(QStringLiteral("probe window"));
        window.resize(320, 200);
        window.show();
        return app->exec();
    }
    return status == 200 ? 0 : 1;
}
