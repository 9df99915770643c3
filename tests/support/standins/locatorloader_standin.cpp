// Stand-in of the file-search loader: records its arguments and pid to $KTB_STANDIN_RECORD,
// then stays until it is stopped (at most two minutes, so that no test leaves it behind).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QJsonArray args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLatin1(QByteArray(argv[i]).toHex()));
    QFile file(qEnvironmentVariable("KTB_STANDIN_RECORD"));
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(QJsonObject{{"event", "start"},
                                             {"pid", double(QCoreApplication::applicationPid())},
                                             {"cwd", QDir::currentPath()},
                                             {"argv", args}})
                       .toJson(QJsonDocument::Compact) +
                   '\n');
    file.close();
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}
