/*
 * Converts JSON texts into field values according to the field's data type, and a stated version
 * into its text and number. The marked form strips its prefix and then shares the plain
 * conversion.
 */
#include "ktbjsonvalues.h"
#include "ktbfield.h"
#include "ktbfileforms.h"
#include "ktbmodelenums.h"
#include "ktextfuncs.h"

KTBJsonVersion KTBJsonVersion::fromText(const QString &text, bool flag)
{
    KTBJsonVersion version;
    version.flag = flag;
    version.text = text;
    version.number = evaluateVersion(text);
    return version;
}

void setFieldFromJsonText(CKTBField *field, const QByteArray &text)
{
    if (text.isEmpty()) {
        field->setIsNull(true);
        return;
    }
    switch (field->dataType()) {
    case dtString:
    case dtText:
        field->setAsString(QString::fromUtf8(dequotedStr(text, '\'')));
        return;
    case dtBlob:
        // The bytes themselves: a blob is no text.
        field->setBlob(QByteArray::fromBase64(text));
        return;
    case dtBoolean:
        field->setAsBoolean(text == "1");
        return;
    default:
        field->setAsString(QString::fromUtf8(text));
        return;
    }
}

void setFieldFromMarkedJsonText(CKTBField *field, const QByteArray &text, bool &marked)
{
    // "1:25" sets marked and passes on "25"; a bare "1:" leaves an empty text and so a null field.
    marked = text.startsWith("1:");
    setFieldFromJsonText(field, marked ? text.mid(2) : text);
}
