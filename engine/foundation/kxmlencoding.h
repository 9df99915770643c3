#pragma once
// How an XML text's characters are written, judged from its first bytes once for every reader
// of the engine's documents: the stream reader, the engine's own document parser and the checks
// made before a DOM is built. Readers that judged it each their own way read one file as
// different texts (a 16-bit text as bytes, a declaration with blanks around "=" as none).
#include <QByteArray>
#include <QString>
#include <QStringView>

class QIODevice;
class QTextCodec;
class KBlockMemoryStream;

// Where a text's declaration names its encoding.
struct KXMLDeclaredEncoding {
    // The text starts (after blanks) with "<?xml", in any letter case.
    bool declared = false;
    // The name, trimmed; empty without one.
    QString name;
    // Where the name stands in the text (in characters), -1 without one.
    int from = -1;
    int length = 0;
};

// The declaration's "encoding" in the text as far as its first ">": blanks may stand around the
// "=", the value is quoted, or runs to a blank or "?" without quotes.
KXMLDeclaredEncoding xmlDeclaredEncoding(QStringView text);

struct KXMLTextEncoding {
    // How the characters are stored: in single bytes (UTF-8, or the code page the declaration
    // names), or in units of 16 or 32 bits.
    enum Form { Bytes, Utf16LE, Utf16BE, Utf32LE, Utf32BE };
    Form form = Bytes;
    // The length of the byte-order mark the text starts with (UTF-8's three bytes included), 0
    // without one.
    int mark = 0;
    // The declaration, read in the text's own form.
    KXMLDeclaredEncoding declaration;

    bool wide() const { return form != Bytes; }
    // The codec of a wide form, null for single bytes.
    QTextCodec *wideCodec() const;
    // The conventional name of a wide form ("UTF-16LE", ...), empty for single bytes.
    QString wideName() const;
};

// As Qt's stream reader judges a text: a byte-order mark (UTF-32's before UTF-16's), else the
// first "<" written in 16 or 32 bits, else single bytes with the declaration read as Latin-1.
// A text shorter than four bytes is single bytes.
KXMLTextEncoding xmlTextEncoding(const QByteArray &head);
// The same from the first bytes of a device, which is left where it was.
KXMLTextEncoding xmlTextEncoding(QIODevice *device);

// The text of a wide form from the device's start on, in UTF-8 without its mark, in a new memory
// stream positioned at 0; with declareUtf8, an encoding its declaration names becomes "UTF-8",
// so that a reader of bytes reads the new text as what it is. Null for single bytes.
KBlockMemoryStream *xmlWideTextInUtf8(QIODevice *source, const KXMLTextEncoding &encoding, bool declareUtf8);
