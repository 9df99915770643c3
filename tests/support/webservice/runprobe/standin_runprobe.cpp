// A stand-in for the main program in the test of the run script: reads the configuration the
// script wrote, fetches one product path from the address found there, reports and exits.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString config = qEnvironmentVariable("KMX_CONFIG_FILE");
    const QSettings settings(config, QSettings::IniFormat);
    const QString base = settings.value(QStringLiteral("Url/KMXUrl")).toString();
    std::printf("probe config=%s cwd=%s display=%s\n", qPrintable(config), qPrintable(QDir::currentPath()),
                qPrintable(qEnvironmentVariable("DISPLAY")));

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
    return status == 200 ? 0 : 1;
}
