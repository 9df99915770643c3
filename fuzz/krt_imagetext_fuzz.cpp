// Reads the fuzzer's bytes as a stored image text of a template (path and Base64 data) and as
// raw picture data; bad texts and pictures raise report errors but never crash or decode a
// picture larger than the size cap.
#include "krterrors.h"
#include "krtfunctions.h"
#include <QImage>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromLatin1(bytes);
    try {
        krt::imagePath(text);
    } catch (const KRTException &) {
    }
    try {
        krt::imageClassName(krt::imagePath(text));
    } catch (const KRTException &) {
    }
    try {
        const QImage image = krt::pictureFromData(krt::imageData(text));
        if (image.width() > krt::kMaxPictureSide || image.height() > krt::kMaxPictureSide)
            __builtin_trap();
    } catch (const KRTException &) {
    }
    try {
        krt::pictureFromData(bytes);
    } catch (const KRTException &) {
    }
    return 0;
}
