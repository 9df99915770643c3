// The workbook reader that "append" and "safelyappend" use, on arbitrary packages: a package it
// takes gets a new sheet; the book it writes then reads again with one sheet more, the package
// read stays as it was, the new sheet's name is not taken, and a package it refuses leaves no
// file behind.
#include "kxlsxbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static bool once = [] {
        qInstallMessageHandler(quiet);
        return true;
    }();
    (void)once;
    const QString input = dir.filePath(QStringLiteral("in.xlsx"));
    const QString output = dir.filePath(QStringLiteral("out.xlsx"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(bytes);
    }
    QFile::remove(output);
    KXlsxBook book(output);
    if (!book.load(input)) {
        if (book.isLoaded() || book.sheetCount() != 0)
            abort();
        return 0;
    }
    const int before = book.sheetCount();
    KXlsxSheet *sheet = book.addSheet(book.sheetName(0));
    if (!sheet)
        abort();
    // A spreadsheet refuses two sheets of one name, in any letter case.
    for (int i = 0; i < before; ++i)
        if (book.sheetName(i).compare(book.sheetName(before), Qt::CaseInsensitive) == 0)
            abort();
    KXlsxFormat *format = book.addFormat();
    sheet->writeString(0, 0, QStringLiteral("合计"), format);
    sheet->writeNumber(1, 1, 12345.67, format);
    sheet->setMerge(2, 3, 0, 1);
    const bool saved = book.save();
    if (bytesOf(input) != bytes)
        abort();
    if (!saved) {
        if (QFile::exists(output))
            abort();
        return 0;
    }
    KXlsxBook again;
    if (!again.load(output) || again.sheetCount() != before + 1)
        abort();
    return 0;
}
