#pragma once
// The one 8-bit code page of the suite: GBK (code page 936), made lossless. The single byte 0x80
// is the euro sign; every other byte that is not part of a valid GBK character decodes to
// U+F700 + byte and encodes back to that byte, so binary data carried in 8-bit texts survives a
// round trip through QString.
#include <QByteArray>
#include <QString>

namespace kgbk {

QString decode(const char *data, int size);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }
QByteArray encode(const QString &text);
QByteArray encode(const QChar *text, int size);
// The index of the first character that encode writes as "?" for want of a code (a surrogate
// pair counts as its first unit); -1 when every character has one.
int firstUnencodable(const QChar *text, int size);
inline int firstUnencodable(const QString &text) { return firstUnencodable(text.constData(), text.size()); }
// Writes the text's bytes to out, which has room for twice its size; returns how many it wrote.
int encodeTo(const QChar *text, int size, char *out);

// Decodes a stream of pieces; a lead byte at the end of one piece pairs with the next piece.
class Decoder {
public:
    QString decode(const char *data, int size);
    QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }
    // Returns what is still pending (a lone lead byte) and resets.
    QString flush();

private:
    int m_pending = -1;
};

} // namespace kgbk
