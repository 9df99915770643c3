#pragma once
// A look at XML text before a document model is built from it. Qt's DOM parser recurses once per
// element level and keeps bytes its codec cannot decode as U+FFFD; the check refuses both
// without building anything, in one pass over the bytes.
#include <QByteArray>
#include <QString>

class QDomDocument;

// The deepest element nesting the suite's document readers take.
constexpr int kXMLMaxNesting = 256;

// True when no element nests deeper than maxDepth and the text is valid in its declared encoding
// (a byte order mark, else the declaration's encoding, else UTF-8); otherwise false with the reason
// in *error. Elements that internal entities would add are counted too.
bool checkXMLText(const QByteArray &bytes, QString *error, int maxDepth);

// The nesting part of checkXMLText for text already decoded.
bool checkXMLNesting(const QString &text, QString *error, int maxDepth);

// Qt's DOM parser keeps only the low 16 bits of a character reference, so a reference to a
// character beyond the basic plane reads as another character. The text with such references in
// content and attribute values written as the characters themselves; comments, sections,
// instructions and the document type stay as written. Bytes in a declared code page other than
// UTF-8 are decoded to be resolved and, when a reference was resolved, come back as
// xmlTextAsUtf8 of the text; UTF-16 and bytes the code page does not decode come back unchanged.
QString withWideCharReferencesResolved(const QString &text);
QByteArray withWideCharReferencesResolved(const QByteArray &bytes);

// The UTF-8 bytes of a text already decoded, with a declared encoding other than UTF-8 renamed
// UTF-8: a parser of bytes would otherwise read them as the encoding the declaration names.
QByteArray xmlTextAsUtf8(const QString &text);

// checkXMLText with kXMLMaxNesting, then QDomDocument::setContent. With a root name, a document element of another
// name is refused too. False leaves the document empty and the reason in *error.
bool setCheckedXMLContent(QDomDocument &document, const QByteArray &bytes, QString *error,
                          const QString &rootName);
