#pragma once
// Field values of the JSON model form: each value travels as a text that these turn back into
// the value of a field object.
#include <QByteArray>
#include <QString>
#include <cstdint>

class CKTBField;

// The version a JSON model document states.
struct KTBJsonVersion {
    bool flag = false;
    QString text;
    int32_t number = 0; // evaluateVersion of text
    static KTBJsonVersion fromText(const QString &text, bool flag);
};

// Empty: null. Strings lose their quotes, blobs are Base64 bytes, Booleans are "1" or not.
void setFieldFromJsonText(CKTBField *field, const QByteArray &text);
// As above after an optional leading "1:" mark; marked tells whether it was there.
void setFieldFromMarkedJsonText(CKTBField *field, const QByteArray &text, bool &marked);
