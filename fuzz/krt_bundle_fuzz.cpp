// Reads the fuzzer's bytes as a report bundle, as a file (zipped or plain XML) and as XML text:
// a bad or huge zip entry, a bad table, relations that name nothing or parameters of junk raise
// an error but never crash, a refused bundle leaves the builder's template and data as they
// were, and an accepted one can be written. The entry cap is lowered so no input can make the
// reader take much memory.
#include "krterrors.h"
#include "krtreportbuilder.h"
#include "kvnzip/kvnzip.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Template grids of many cells are legal but slow and large to fuzz; the template's own target
// and the unit tests cover them.
bool hasLargeGrid(const QByteArray &bytes)
{
    QByteArray text = bytes;
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadWrite);
    try {
        if (isZipStream(&buffer) && unZipStream(&buffer, QString()))
            text = buffer.data();
    } catch (const KVNException &) {
        return false;
    }
    for (const char *key : {"RowCount=\"", "ColCount=\""})
        for (int at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1))
            if (text.mid(at + 10, 6).toInt() > 64 || text.mid(at + 10, 1) == "-")
                return true;
    return false;
}

// A bundle the reader accepts is one the writer can write.
QString writtenOrAbort(CKRTReportBuilder &builder, const char *read)
{
    try {
        return builder.xmlString();
    } catch (const KVNException &e) {
        std::fprintf(stderr, "a bundle read from its %s cannot be written: %s\n", read, e.message().toUtf8().constData());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    if (size > (1 << 20))
        return 0;
    CKRTReportBuilder::setMaxEntrySize(qint64(8) << 20);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    if (hasLargeGrid(bytes))
        return 0;
    const QString path = dir.filePath(QStringLiteral("input.xrf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(bytes);
    }
    CKRTReportBuilder builder;
    const QString before = builder.xmlString();
    bool fileLoaded = false;
    QString fileXml;
    try {
        builder.loadFromFile(path);
        fileLoaded = true;
    } catch (const KVNException &) {
        if (builder.xmlString() != before)
            __builtin_trap();
    }
    if (fileLoaded)
        fileXml = writtenOrAbort(builder, "file");
    CKRTReportBuilder fromText;
    bool textLoaded = false;
    QString textXml;
    const QString text = QString::fromUtf8(bytes);
    try {
        fromText.setXMLString(text);
        textLoaded = true;
    } catch (const KVNException &) {
        if (fromText.xmlString() != before)
            __builtin_trap();
    }
    if (textLoaded)
        textXml = writtenOrAbort(fromText, "text");
    // A plain UTF-8 file reads through the stream pass, the text through the document model:
    // the two must agree.
    QBuffer probe(const_cast<QByteArray *>(&bytes));
    probe.open(QIODevice::ReadOnly);
    const bool comparable = !bytes.isEmpty() && text.toUtf8() == bytes && !bytes.startsWith("\xEF\xBB\xBF") &&
                            !bytes.contains("encoding") && !isZipStream(&probe);
    if (comparable && (fileLoaded != textLoaded || fileXml != textXml))
        __builtin_trap();
    return 0;
}
