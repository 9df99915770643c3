/*
 * Packs a device's whole content into a one-entry zip archive and unpacks the first entry of such
 * an archive, working on byte arrays in memory. The public functions read the source completely,
 * convert it, and touch the destination last, so an archive that fails to unpack raises before
 * anything is written. Failures in conversion leave through one raiser, which throws KVNException;
 * the pack and unpack functions therefore return true or do not return. The signature test is the
 * exception: it answers false instead of raising.
 */
#include "kvnzip.h"
#include "archive/karchivelimits.h"
#include "ktb/ktbexceptions.h"
#include <QBuffer>
#include <QCoreApplication>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace {

// Used for writing alone; reading takes the first entry whatever its name.
const char *const kEntryName = "data";

[[noreturn]] void zipFail(const char *text)
{
    throw KVNException(QCoreApplication::translate("KVNZip", text), -1);
}

// Reads from the start wherever the device stands, then puts the position back, so that a
// conversion failing later finds the device where the caller left it. A null or closed device
// raises here, before other code uses the pointer.
QByteArray wholeContent(QIODevice *device)
{
    if (!device || !device->isOpen())
        zipFail("The zip stream is not open");
    const qint64 keep = device->pos();
    if (!device->seek(0))
        zipFail("The zip stream cannot be read");
    QByteArray bytes = device->readAll();
    device->seek(keep);
    return bytes;
}

// Replaces a memory device's content; only devices whose size can be set are accepted.
void replaceContent(QIODevice *device, const QByteArray &bytes)
{
    // The array is exchanged directly because reset on a QBuffer merely rewinds: shorter new
    // content would leave the tail of the old behind.
    if (auto *buffer = qobject_cast<QBuffer *>(device)) {
        buffer->buffer() = bytes;
        buffer->seek(0);
        return;
    }
    if (!device->isWritable() || !device->seek(0))
        zipFail("The zip stream cannot be rewritten");
    // A device that can shrink (KBlockMemoryStream) is emptied first through reset.
    device->reset();
    // A device that still has a size after reset cannot shrink, and is refused before a byte is
    // written to it.
    if (device->size() != 0 || device->write(bytes) != bytes.size())
        zipFail("The zip stream cannot be rewritten");
    device->seek(0);
}

QByteArray unzipBytes(const QByteArray &archive, const QString &password)
{
    // The archive must begin with a local file header, so one without entries, which starts with
    // another signature, is refused as well.
    if (archive.size() < 4 || !archive.startsWith("PK\x03\x04"))
        zipFail("The stream holds no zip archive");
    QBuffer buffer;
    buffer.setData(archive);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip) || !zip.goToFirstFile())
        zipFail("The zip archive is damaged");
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        zipFail("The zip archive is damaged");
    // The declared sizes are judged before any memory is taken for the entry.
    if (qint64(info.compressedSize) > qint64(archive.size()))
        zipFail("The zip archive is truncated");
    const qint64 declared = qint64(info.uncompressedSize);
    // The size field is unsigned with 64 bits; a value beyond the signed range turns negative in
    // the conversion and is caught by the first test. The cap depends on the compressed size.
    if (declared < 0 || declared > karchive::entryExpansionLimit(qint64(info.compressedSize)))
        zipFail("The zip entry is too large");
    QuaZipFile file(&zip);
    const bool opened = password.isEmpty() ? file.open(QIODevice::ReadOnly)
                                           : file.open(QIODevice::ReadOnly, password.toLatin1().constData());
    if (!opened)
        zipFail("The zip archive is damaged");
    karchive::countEntryInflating();
    QByteArray out;
    out.reserve(int(declared));
    char chunk[16384];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            file.close();
            zipFail("The zip archive is damaged");
        }
        if (n == 0)
            break;
        karchive::countInflated(n);
        // The declared size is a claim, so it is enforced while reading: with 1000 declared, a
        // first read of 16384 bytes raises before anything is appended. The output thus never
        // grows past the size judged above.
        if (qint64(out.size()) + n > declared) {
            file.close();
            zipFail("The zip archive is damaged");
        }
        out.append(chunk, int(n));
    }
    file.close();
    // Asked after close because the check sum is compared when the entry is closed. Content
    // shorter than declared is refused too.
    if (file.getZipError() != UNZ_OK || qint64(out.size()) != declared)
        zipFail("The zip archive is damaged");
    return out;
}

QByteArray zipBytes(const QByteArray &content, const QString &password)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        // The block ends the life of both zip objects before the buffer's bytes are taken.
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            zipFail("The zip archive cannot be written");
        QuaZipFile file(&zip);
        const QuaZipNewInfo info(QString::fromLatin1(kEntryName));
        const bool opened = password.isEmpty()
            ? file.open(QIODevice::WriteOnly, info)
            : file.open(QIODevice::WriteOnly, info, password.toLatin1().constData());
        if (!opened || file.write(content) != content.size())
            zipFail("The zip archive cannot be written");
        // The order is fixed: closing the file completes the entry, and closing the zip writes the
        // central directory. The error codes are read after both, since either step can fail.
        file.close();
        zip.close();
        if (file.getZipError() != ZIP_OK || zip.getZipError() != ZIP_OK)
            zipFail("The zip archive cannot be written");
    }
    return buffer.data();
}

} // namespace

bool isZipStream(QIODevice *device)
{
    if (!device || !device->isOpen())
        return false;
    const qint64 keep = device->pos();
    if (!device->seek(0))
        return false;
    char head[4];
    const qint64 n = device->read(head, 4);
    device->seek(keep);
    // A device with fewer than four bytes gives a short read and so counts as no zip.
    return n == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

bool unZipStream(QIODevice *device, const QString &password)
{
    // The argument is worked out in full before replaceContent starts, so a damaged archive raises
    // while the device still holds its old bytes.
    replaceContent(device, unzipBytes(wholeContent(device), password));
    return true;
}

bool unZipStream(QIODevice *source, QIODevice *target, const QString &password)
{
    const QByteArray bytes = unzipBytes(wholeContent(source), password);
    // A null target is noticed after the source has been unpacked; a short write counts as a
    // failure.
    if (!target || target->write(bytes) != bytes.size())
        zipFail("The unpacked content cannot be written");
    return true;
}

bool zipStream(QIODevice *device, const QString &password)
{
    // Empty content is valid and becomes an archive with an empty entry.
    replaceContent(device, zipBytes(wholeContent(device), password));
    return true;
}

bool zipStream(QIODevice *source, QIODevice *target, const QString &password)
{
    // The archive is complete in memory before the target gets its first byte, so a failed packing
    // writes nothing there.
    const QByteArray bytes = zipBytes(wholeContent(source), password);
    if (!target || target->write(bytes) != bytes.size())
        zipFail("The zip archive cannot be written");
    return true;
}
