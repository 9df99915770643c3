// webservice-standin: the loopback stand-in of the product's web service, for manual runs and
// `make run`. It serves until interrupted; faults are scripted through its control paths.
#include "kwebservicestandin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/resource.h>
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

// The file made anew, readable and writable by this process's user alone, with the bytes; a
// file of another user or a link in its place is refused.
bool writeOwnerOnlyFile(const QString &path, const QByteArray &bytes, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && S_ISREG(info.st_mode) && ::fchmod(fd, 0600) == 0 &&
              ::ftruncate(fd, 0) == 0;
    if (!ok)
        *why = QStringLiteral("the file is not this user's own");
    for (qint64 at = 0; ok && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            ok = false;
        } else {
            at += n;
        }
    }
    if (::close(fd) != 0 && ok) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    return ok;
}

// Each connection takes a descriptor: as many as the system lets this process have.
void raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char **argv)
{
    closeInheritedFiles();
    raiseDescriptorLimit();
    // Large buffers (bodies, documents, pages) come from the system and go back to it when freed,
    // and the handler threads share few heaps: what the process holds as the kernel counts it is
    // what it keeps, not what it once needed.
    ::mallopt(M_MMAP_THRESHOLD, 256 << 10);
    ::mallopt(M_ARENA_MAX, 2);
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
    const QCommandLineOption controlFileOption(QStringLiteral("control-file"),
                                               QStringLiteral("Write the control credential into this file, readable by its owner "
                                                              "alone, instead of printing it."),
                                               QStringLiteral("file"));
    const QCommandLineOption keepBytesOption(QStringLiteral("keep-bytes"),
                                             QStringLiteral("Bytes of requests and of uploads of no account kept (default 64 MiB)."),
                                             QStringLiteral("bytes"));
    const QCommandLineOption requestTimeoutOption(QStringLiteral("request-timeout-ms"),
                                                  QStringLiteral("Time a request begun has to arrive whole (default 30000)."),
                                                  QStringLiteral("ms"));
    const QCommandLineOption residentOption(QStringLiteral("resident-bytes"),
                                            QStringLiteral("Resident memory it holds at most, the oldest projects dropped first "
                                                           "(default 1 GiB)."),
                                            QStringLiteral("bytes"));
    const QCommandLineOption accountBytesOption(QStringLiteral("account-bytes"),
                                                QStringLiteral("Memory an account's uploads hold at most (default 384 MiB)."),
                                                QStringLiteral("bytes"));
    const QCommandLineOption readingBytesOption(QStringLiteral("reading-bytes"),
                                                QStringLiteral("Bodies being read held at most in all (default 256 MiB)."),
                                                QStringLiteral("bytes"));
    const QCommandLineOption storeOption(QStringLiteral("store"),
                                         QStringLiteral("Folder where it keeps what it received across a restart."),
                                         QStringLiteral("folder"));
    parser.addOptions({portOption, fixturesOption, accountOption, quietOption, configOption, exitWithOption, controlFileOption,
                       keepBytesOption, requestTimeoutOption, residentOption, accountBytesOption, readingBytesOption, storeOption});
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
    if (parser.isSet(keepBytesOption)) {
        bool ok = false;
        options.maxKeptBytes = parser.value(keepBytesOption).toLongLong(&ok);
        if (!ok || options.maxKeptBytes <= 0) {
            std::fprintf(stderr, "webservice-standin: bad --keep-bytes %s\n", qPrintable(parser.value(keepBytesOption)));
            return 2;
        }
    }
    options.maxResidentBytes = qint64(1) << 30;
    options.maxAccountBytes = qint64(384) << 20;
    const struct {
        const QCommandLineOption &option;
        qint64 &value;
    } sizes[] = {{residentOption, options.maxResidentBytes}, {accountBytesOption, options.maxAccountBytes},
                 {readingBytesOption, options.maxReadingBytes}};
    for (const auto &size : sizes) {
        if (!parser.isSet(size.option))
            continue;
        bool ok = false;
        size.value = parser.value(size.option).toLongLong(&ok);
        if (!ok || size.value <= 0) {
            std::fprintf(stderr, "webservice-standin: bad --%s %s\n", qPrintable(size.option.names().constFirst()),
                         qPrintable(parser.value(size.option)));
            return 2;
        }
    }
    options.storeDir = parser.value(storeOption);
    if (parser.isSet(requestTimeoutOption)) {
        bool ok = false;
        options.requestTimeoutMs = parser.value(requestTimeoutOption).toInt(&ok);
        if (!ok || options.requestTimeoutMs <= 0) {
            std::fprintf(stderr, "webservice-standin: bad --request-timeout-ms %s\n", qPrintable(parser.value(requestTimeoutOption)));
            return 2;
        }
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

    // The control credential goes to whoever started the stand-in: on its standard output, or
    // into a file only its owner may read, written before the stand-in says it listens.
    const QString controlFile = parser.value(controlFileOption);
    if (!controlFile.isEmpty()) {
        QString why;
        if (!writeOwnerOnlyFile(controlFile, standin.controlCredential().toLatin1() + '\n', &why)) {
            std::fprintf(stderr, "webservice-standin: cannot write the control credential into %s: %s\n", qPrintable(controlFile),
                         qPrintable(why));
            return 1;
        }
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
    std::printf("control:          http://%s/_standin/ (fault, reply, elsewhere, revoke, clear, requests, kept, uploads), "
                "with \"Authorization: Bearer\" and the control credential\n",
                qPrintable(standin.address()));
    if (controlFile.isEmpty())
        std::printf("control credential: %s\n", qPrintable(standin.controlCredential()));
    else
        std::printf("control credential in %s (readable by its owner alone)\n", qPrintable(controlFile));
    // What the store held that could not be read is said where the user sees it, not only in the
    // log; the store's own line ends what the program says as it starts.
    for (const QString &problem : standin.storeProblems())
        std::printf("%s\n", qPrintable(problem));
    if (!options.storeDir.isEmpty())
        std::printf("store:            %s (projects kept: %d)\n", qPrintable(options.storeDir), int(standin.projectIds().size()));
    std::fflush(stdout);

    const int rc = app.exec();
    standin.stop();
    return rc;
}
