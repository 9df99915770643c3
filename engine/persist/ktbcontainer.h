#pragma once
// The two framings of model data on their way to a file, both zlib-compressed and optionally
// enciphered with two-key triple DES:
// - the enciphered container: a 20-byte header (mark word, 16 filler bytes) and the enciphered
//   zlib image of a whole model stream, up to the end of the device;
// - the stream block: a signed 64-bit length and the (optionally enciphered) zlib image.
//
// The cipher key is built into the file format and shipped with every copy of the engine: the
// container obscures model files, it does not protect them.
#include <QByteArray>
#include <QtGlobal>

class QIODevice;
class KBlockMemoryStream;

// Bytes 00 00 00 01 at offset 0.
constexpr quint32 kKTBContainerMark = 0x01000000u;
constexpr int kKTBContainerHeaderSize = 20;
// What writers put after the mark; readers ignore it.
constexpr const char *kKTBContainerFiller = "1234567812345678";

// The 16-byte key of containers and enciphered blocks. Defaults to the GBK bytes of the
// format's built-in key text; files written elsewhere depend on that default.
QByteArray ktbContainerKey();
QByteArray ktbDefaultContainerKey();
// Replaces the key for every later pack and unpack; a key of any other length than 16 bytes
// is refused (false). An empty key restores the default.
bool setKtbContainerKey(const QByteArray &key);

// Writes the container for the whole content of image into device from position 0.
void packEncipheredStream(QIODevice *image, QIODevice *device);

// Appends one block holding the whole content of source at the device's position; the source
// is emptied.
void writeStreamBlock(KBlockMemoryStream *source, QIODevice *device, bool encipher);
// Reads one block at the device's position; the device is left just behind it. The caller owns
// the result, positioned at 0.
QIODevice *readStreamBlock(QIODevice *device, bool encipher);
