// webservice-standin: the loopback stand-in of the product's web service, for manual runs and
// `make run`. It serves until interrupted; faults are scripted through its control paths.
#include "kwebservicestandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    if (::write(g_signalPipe[1], &c, 1) < 0) {
        // Nothing to do: the loop is stopping anyway.
    }
}

// Started in the background (by a test, a script), the stand-in keeps none of its starter's files
// open: a starter that ends without stopping it leaves no lock or pipe of its own held by it.
void closeInheritedFiles()
{
    std::vector<int> inherited;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        const int listing = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != listing)
                inherited.push_back(fd);
        }
        ::closedir(dir);
    }
    for (int fd : inherited)
        ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    closeInheritedFiles();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("webservice-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback stand-in of the product's web service."));
    parser.addHelpOption();
    const QCommandLineOption portOption({QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port on 127.0.0.1 (default: a free one)."), QStringLiteral("port"));
    const QCommandLineOption fixturesOption({QStringLiteral("f"), QStringLiteral("fixtures")},
                                            QStringLiteral("Fixture folder."), QStringLiteral("folder"));
    const QCommandLineOption accountOption({QStringLiteral("a"), QStringLiteral("accounts")},
                                           QStringLiteral("Accounts file with the demo account."), QStringLiteral("file"));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Do not log requests."));
    const QCommandLineOption configOption(QStringLiteral("write-config"),
                                          QStringLiteral("Point the main program's configuration file at the stand-in."),
                                          QStringLiteral("file"));
    const QCommandLineOption exitWithOption(QStringLiteral("exit-with"),
                                            QStringLiteral("End once the process of this id has ended."), QStringLiteral("pid"));
    parser.addOptions({portOption, fixturesOption, accountOption, quietOption, configOption, exitWithOption});
    parser.process(app);

    KWebServiceStandin::Options options;
    if (parser.isSet(portOption)) {
        bool ok = false;
        const uint port = parser.value(portOption).toUInt(&ok);
        if (!ok || port > 65535) {
            std::fprintf(stderr, "webservice-standin: bad port %s\n", qPrintable(parser.value(portOption)));
            return 2;
        }
        options.port = quint16(port);
    }
    options.fixtureDir = parser.value(fixturesOption);
    options.accountsFile = parser.value(accountOption);
    options.logToStderr = !parser.isSet(quietOption);

    KWebServiceStandin standin(options);
    QString error;
    if (!standin.start(&error)) {
        std::fprintf(stderr, "webservice-standin: %s\n", qPrintable(error));
        return 1;
    }

    if (parser.isSet(configOption)) {
        // The server addresses the configuration reader takes and the account settings of the
        // process-wide services; other keys of an existing file stay.
        QSettings config(parser.value(configOption), QSettings::IniFormat);
        config.setValue(QStringLiteral("Url/KQRSUrl"), standin.productUrl());
        config.setValue(QStringLiteral("Url/KMXUrl"), standin.productUrl());
        config.setValue(QStringLiteral("Url/NetCheckUrl"), standin.address());
        config.setValue(QStringLiteral("Account/ServiceUrl"), standin.accountUrl());
        config.setValue(QStringLiteral("Account/SSOUrl"), standin.signOnTokenUrl());
        config.setValue(QStringLiteral("Account/LoginTokenUrl"), standin.loginTokenUrl());
        config.setValue(QStringLiteral("Account/AuthorizedLocationUrl"), standin.locationUrl());
        config.setValue(QStringLiteral("Account/DelAuthorizedLocationUrl"), standin.locationRemovalUrl());
        config.setValue(QStringLiteral("Account/ClientKey"), standin.clientKey());
        config.setValue(QStringLiteral("Account/ClientSecret"), standin.clientSecret());
        config.sync();
        if (config.status() != QSettings::NoError) {
            std::fprintf(stderr, "webservice-standin: cannot write %s\n", qPrintable(parser.value(configOption)));
            return 1;
        }
    }

    if (::pipe(g_signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }

    if (parser.isSet(exitWithOption)) {
        const pid_t starter = pid_t(parser.value(exitWithOption).toLongLong());
        auto *watch = new QTimer(&app);
        QObject::connect(watch, &QTimer::timeout, &app, [starter] {
            if (starter <= 0 || (::kill(starter, 0) != 0 && errno == ESRCH))
                QCoreApplication::quit();
        });
        watch->start(250);
    }

    const KWebServiceStandin::Account demo = standin.demoAccount();
    std::printf("listening on %s\n", qPrintable(standin.address()));
    std::printf("product service:  %s\n", qPrintable(standin.productUrl()));
    std::printf("account service:  %s\n", qPrintable(standin.accountUrl()));
    std::printf("static files:     %s\n", qPrintable(standin.staticUrl()));
    std::printf("sign-on token:    %s\n", qPrintable(standin.signOnTokenUrl()));
    std::printf("login locations:  %s (removal %s)\n", qPrintable(standin.locationUrl()),
                qPrintable(standin.locationRemovalUrl()));
    std::printf("login token:      %s\n", qPrintable(standin.loginTokenUrl()));
    std::printf("demo account:     %s / %s\n", qPrintable(demo.user), qPrintable(demo.password));
    // The other accounts of the file (a firm's), so that every login the README names is at hand.
    for (const KWebServiceStandin::Account &other : standin.accounts())
        if (other.user != demo.user)
            std::printf("other account:    %s / %s\n", qPrintable(other.user), qPrintable(other.password));
    std::printf("control:          http://%s/_standin/ (fault, reply, elsewhere, revoke, clear, requests, uploads)\n",
                qPrintable(standin.address()));
    std::fflush(stdout);

    const int rc = app.exec();
    standin.stop();
    return rc;
}
