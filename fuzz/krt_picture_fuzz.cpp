// Reads the fuzzer's bytes as the stored picture text the designer's picture dialogs decode;
// a bad text raises a report error, never crashes and never decodes a picture over the cap.
#include "krterrors.h"
#include "krtfunctions.h"
#include "krtpicturedialogs.h"
#include <QImage>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = QString::fromLatin1(bytes);
    try {
        const QImage image = krt::storedPicture(text);
        if (image.width() > krt::kMaxPictureSide || image.height() > krt::kMaxPictureSide)
            __builtin_trap();
        if (!image.isNull())
            krt::storedPictureText(krt::imagePath(text), image);
    } catch (const KRTException &) {
    }
    return 0;
}
