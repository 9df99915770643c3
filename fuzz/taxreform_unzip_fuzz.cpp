// The pricing-file handler's unzipping on archive bytes: entry names that would leave the work
// folder are refused, at most one folder level is made, entries are written in pieces under the
// suite's size rule, and whatever the bytes, nothing lands outside the file's own folder. Seeds: the
// archives of the tax-reform fixture kit.
#include "core/yfilehandler.h"
#include "core/ygzproject.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzHandler : public YFileHandler {
public:
    using YFileHandler::YFileHandler;
    using YFileHandler::unzipFile;
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static bool once = [] {
        qInstallMessageHandler(quiet);
        YGZProject::setApplicationFolder(dir.path());
        return true;
    }();
    (void)once;
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.filePath(QStringLiteral("YGZ")));
    const QString input = dir.filePath(QStringLiteral("in.KCE5"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    YGZProject project;
    const QString target = project.workFolder() + QStringLiteral("/in.KCE5");
    {
        FuzzHandler handler(&project);
        bool isBid = false;
        const QString model = handler.unzipFile(input, isBid);
        if (!model.isEmpty() && !model.startsWith(target + QLatin1Char('/')))
            abort();
    }
    // Only the input and the work folder beside it; below the file's folder one level at most.
    const QStringList top = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (top.size() != 2 || !top.contains(QStringLiteral("YGZ")) || !top.contains(QStringLiteral("in.KCE5")))
        abort();
    QDirIterator it(dir.filePath(QStringLiteral("YGZ")), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != project.workFolder() && path != target && !path.startsWith(target + QLatin1Char('/')))
            abort();
        if (path.startsWith(target + QLatin1Char('/')) && path.mid(target.size() + 1).count(QLatin1Char('/')) > 1)
            abort();
    }
    return 0;
}
