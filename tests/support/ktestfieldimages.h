#pragma once
// Record data in the field-image layout that documents of format "2.1.0" and older carry, built
// byte by byte for the readers' tests: little-endian numbers, 8-bit strings given as their
// stored bytes.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace ktest {

class FieldImage {
public:
    FieldImage &byte(int value);
    FieldImage &int16(int value);
    FieldImage &int32(int32_t value);
    FieldImage &int64(int64_t value);
    FieldImage &float64(double value);
    // One length byte, then the bytes.
    FieldImage &shortStr(const QByteArray &bytes);
    // A 32-bit byte count, then the bytes.
    FieldImage &longStr(const QByteArray &bytes);
    // A 32-bit length, then the bytes (blobs and the braced GUID text).
    FieldImage &block(const QByteArray &bytes);
    FieldImage &raw(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// The form from "1.11.21" to "2.1.0": the 32-bit length of what follows, the calculated-values
// byte, then the record images.
QByteArray sizedFieldImages(bool calcValues, const QByteArray &images);
// Base64 text of the zlib image of the data, as a document's record block holds it.
QString recordBlockText(const QByteArray &data);

} // namespace ktest
