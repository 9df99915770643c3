// Reads the fuzzer's bytes as a quantity package: the signature probe, the archive reader
// through the buffered reader that files go through, the data of every entry (also with a
// password, to reach the deciphering), and writing the archive back and reading it again.
#include "zip/vastozipfile.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {

void readAll(IZipFile *zip)
{
    for (int i = 0; i < zip->Count(); ++i) {
        try {
            zip->Entries(i)->Data();
        } catch (const EVastoError &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    {
        TBufferedStreamReader probe(&input, 1024);
        IsZipStream(&probe);
    }
    input.seek(0);
    try {
        TBufferedStreamReader reader(&input, 1024);
        TIntf<IZipFile> zip = OpenZipStream(&reader);
        readAll(zip.get());
        zip->SetPassword("secret");
        readAll(zip.get());
        zip->SetPassword(QByteArray());
        QByteArray written;
        QBuffer output(&written);
        output.open(QIODevice::WriteOnly);
        zip->SaveToStream(&output);
        QBuffer again(&written);
        again.open(QIODevice::ReadOnly);
        readAll(OpenZipStream(&again).get());
    } catch (const EVastoError &) {
    }
    return 0;
}
