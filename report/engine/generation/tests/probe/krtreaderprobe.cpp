// The report readers' files in a process of their own, for the tests of what a refused file
// costs (a process forked from a test program would inherit its heap).
//   krt_reader_probe make <shape> <bytes> <path>
// writes a file of at least that many bytes: a template of many cells or many formats (every cell
// its own), a result container of many pages or many formats, a list of containers, a bundle of
// many cells, formats or records.
//   krt_reader_probe read <shape> <warm-up file> <file> <room in bytes>
// reads the small whole file first with the shape's reader (what a first load sets up once is
// then in place), bounds the address space to what the process holds and the given room, and
// reads the file. Prints the growth of the peak resident memory during that read, then what the
// reader raised (or "loaded").
#include "krterrors.h"
#include "krtlargefiles.h"
#include "ktestsupport.h"
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <new>

namespace {

QByteArray shapeText(const QString &shape, qint64 size)
{
    const bool formats = shape.endsWith(QLatin1String("formats"));
    if (shape.startsWith(QLatin1String("template")))
        return krtfixture::largeTemplateTextOfSize(size, formats);
    if (shape == QLatin1String("container_list"))
        return krtfixture::largeContainerListText(size);
    if (shape.startsWith(QLatin1String("container")))
        return krtfixture::largeContainerText(size, formats);
    if (shape == QLatin1String("bundle_records"))
        return krtfixture::largeRecordsBundleText(size);
    return krtfixture::largeBundleText(size, formats);
}

QByteArray readAs(const QString &shape, const QString &path)
{
    try {
        if (!krtfixture::loadReportFile(shape, path))
            return "no such shape";
    } catch (const KVNException &e) {
        return "refused: " + e.message().toUtf8();
    } catch (const std::bad_alloc &) {
        return "out of memory";
    }
    return "loaded";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("make")) {
        QFile f(args[4]);
        if (!f.open(QIODevice::WriteOnly) || f.write(shapeText(args[2], args[3].toLongLong())) < 0)
            return 3;
        return 0;
    }
    if (args.size() != 6 || args[1] != QLatin1String("read")) {
        std::fprintf(stderr, "usage: krt_reader_probe make <shape> <bytes> <path>\n"
                             "       krt_reader_probe read <shape> <warm-up file> <file> <room in bytes>\n");
        return 2;
    }
    return ktest::probeRead([&](const QString &path) { return readAs(args[2], path); }, args[3], args[4],
                            args[5].toLongLong());
}
