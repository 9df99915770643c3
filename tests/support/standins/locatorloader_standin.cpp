// Stand-in of the file-search loader: records its arguments, pid and the session variables of its
// environment to $KTB_STANDIN_RECORD, then stays until it is stopped (at most two minutes, so
// that no test leaves it behind).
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
    QJsonObject env;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "XDG_SESSION_ID",
                             "XDG_SESSION_TYPE", "XDG_SESSION_CLASS", "XDG_SEAT", "XDG_SESSION_DESKTOP"})
        if (qEnvironmentVariableIsSet(name))
            env.insert(QLatin1String(name), qEnvironmentVariable(name));
    QFile file(qEnvironmentVariable("KTB_STANDIN_RECORD"));
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(QJsonObject{{"event", "start"},
                                             {"pid", double(QCoreApplication::applicationPid())},
                                             {"cwd", QDir::currentPath()},
                                             {"argv", args},
                                             {"env", env}})
                       .toJson(QJsonDocument::Compact) +
                   '\n');
    file.close();
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}
