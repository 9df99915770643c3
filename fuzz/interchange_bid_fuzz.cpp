// gDoXMLFileToKTB on arbitrary bytes with the shipped configuration, through the library as the
// pricing-file library loads it: the result is 0 or 1, and nothing is written outside the
// output folder.
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
using DoXMLFileToKTB = int32_t (*)(const char *, const char *);

struct Setup {
    QTemporaryDir dir;
    QLibrary library{QStringLiteral(XML2KTB_LIBRARY)};
    DoXMLFileToKTB convert = nullptr;
    QString xml, out;
    Setup()
    {
        if (!library.load())
            std::abort();
        convert = reinterpret_cast<DoXMLFileToKTB>(library.resolve("gDoXMLFileToKTB"));
        xml = dir.path() + QStringLiteral("/bid.xml");
        out = dir.path() + QStringLiteral("/out");
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Setup &s = setup();
    QDir(s.out).removeRecursively();
    QDir().mkpath(s.out);
    QFile f(s.xml);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    f.close();
    const int32_t result = s.convert(QFile::encodeName(s.xml).constData(), QFile::encodeName(s.out).constData());
    if (result != 0 && result != 1)
        std::abort();
    // Only the document and the output folder stand in the work folder.
    const QStringList beside = QDir(s.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (beside != QStringList({QStringLiteral("bid.xml"), QStringLiteral("out")}))
        std::abort();
    for (const QString &name : QDir(s.out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!QFileInfo(s.out + QLatin1Char('/') + name).isFile())
            std::abort();
    return 0;
}
