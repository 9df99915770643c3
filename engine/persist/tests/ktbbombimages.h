#pragma once
// Images that expand without end, made without expanding them: the zlib image of many MiB of
// zeros and the enciphered container around an image.
#include "kdescipher.h"
#include "ktbcontainer.h"
#include <QByteArray>
#include <zlib.h>

namespace ktbbombs {

// The zlib image of `megabytes` MiB of one byte (zeros unless told), made without deflating them
// all: every MiB after a full flush compresses to the same bytes, so those bytes are repeated.
// `prefix` comes first.
inline QByteArray zerosBomb(int megabytes, const QByteArray &prefix = QByteArray(), char fill = '\0')
{
    const QByteArray zeros(1 << 20, fill);
    z_stream zs{};
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_RLE);
    auto piece = [&](const QByteArray &input, int flush) {
        QByteArray out(int(deflateBound(&zs, uLong(input.size()))) + 64, '\0');
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        zs.avail_in = uInt(input.size());
        zs.next_out = reinterpret_cast<Bytef *>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, flush);
        out.resize(out.size() - int(zs.avail_out));
        return out;
    };
    QByteArray body = piece(prefix + zeros, Z_FULL_FLUSH);
    const QByteArray repeated = piece(zeros, Z_FULL_FLUSH);
    body += repeated.repeated(megabytes - 1);
    body += piece(QByteArray(), Z_FINISH);
    deflateEnd(&zs);
    uLong adler = adler32(0, nullptr, 0);
    adler = adler32(adler, reinterpret_cast<const Bytef *>(prefix.constData()), uInt(prefix.size()));
    for (int i = 0; i < megabytes; ++i)
        adler = adler32(adler, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    QByteArray image("\x78\x9C", 2);
    image += body;
    for (int shift = 24; shift >= 0; shift -= 8)
        image += char((adler >> shift) & 0xFF);
    return image;
}

// The enciphered container around a zlib image, byte for byte as the container writer frames it.
inline QByteArray container(const QByteArray &zlibImage)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(kKTBContainerMark >> (8 * i));
    bytes += kKTBContainerFiller;
    const QByteArray key = ktbContainerKey();
    bytes += tripleDesCryptData(zlibImage.constData(), zlibImage.size(), reinterpret_cast<const quint8 *>(key.constData()),
                                true);
    return bytes;
}

} // namespace ktbbombs
