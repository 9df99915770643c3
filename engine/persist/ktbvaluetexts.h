#pragma once
// Value texts of the model's text forms stored into records. Each column gets one routine,
// chosen once from its field schema; while a record takes values unchecked (its table is
// loading or the record is detached) the texts a routine reads as plain go straight into the
// record's slots. Every other text, and every record on the checked road, goes through the
// column's field object, whose rules and errors are the ones that count.
#include <QStringView>
#include <QVector>
#include <cstdint>

class CKTBRecord;
class CKTBField;
class CKTBFieldSchema;
class CKTBTableSchema;
class CKTBRecordProxy;
class QString;

class KTBValueTexts {
public:
    // proxy: the field objects that texts not read here go through, when it serves the
    // record's schema; otherwise the record's own. direct false sends every text through the
    // field objects.
    KTBValueTexts(CKTBTableSchema *schema, CKTBRecordProxy *proxy, bool direct = true);

    // What the field's setAsString does with the text.
    void setString(CKTBRecord *r, int index, QStringView text);
    // A value of a record line: an empty text is null, strings are quoted, blobs are Base64,
    // "1" is true, dates may be "yyyy-MM-dd" with an optional " hh:mm:ss"; everything else as
    // setString.
    void setLineValue(CKTBRecord *r, int index, QStringView text);
    // The stored integer of an enumeration: the text as a decimal integer.
    void setInteger(CKTBRecord *r, int index, QStringView text);

    CKTBField *field(CKTBRecord *r, int index);

private:
    enum Op : uint8_t { Fallback, String, Text, Skip, Boolean, Integer, Float, DateTime, Int64, Blob };
    struct Column {
        CKTBFieldSchema *fs = nullptr;
        Op op = Fallback;
        bool trimSpace = false;
        bool primaryKey = false; // integers also raise the table's next ID
        bool blobDirect = false; // Base64 lines may be stored without the field
        bool integerCategory = false;
    };
    bool unchecked(CKTBRecord *r) const;
    void storeInteger(CKTBRecord *r, const Column &c, int32_t value);
    void setStringFallback(CKTBRecord *r, int index, QStringView text);

    CKTBRecordProxy *m_proxy;
    CKTBTableSchema *m_schema;
    bool m_direct;
    QVector<Column> m_columns;
};

// The field's own text form of a date ("yyyy-MM-dd" and an optional " hh:mm:ss") as a day
// number, read without the general parser; false for any other text.
bool ktbFastDateTime(QStringView text, double &value);
// A truth value as a file gives it: 1, 0, T, F, True or False in any letter case, which the
// writers write; -1 for any other text.
int ktbBooleanText(QStringView text);
// Refuses a value text of a truth-value field that is none, naming the field: read as false it
// would be a value the file never held, one changed byte of a type making texts into flags.
// The field's name is asked for only to refuse: the check runs on every truth value read.
constexpr const char *kKTBNoTruthValue = "Value [%s] of field [%s] is no truth value";
void ktbCheckBooleanText(QStringView text, CKTBFieldSchema *fs);
// Refuses a value text of a record line that is none the writers write for the field's type,
// naming the field: a text unquoted, a blob that is no Base64, a GUID that is none, a truth
// value that is none. A type changed by one digit would read the texts of another type.
constexpr const char *kKTBValueNotOfType = "Value [%s] of field [%s] is no value of its type";
void ktbCheckLineValue(CKTBFieldSchema *fs, QStringView text);
// The same for a caller that holds the field's type already: the check runs on every value.
void ktbCheckLineValue(CKTBFieldSchema *fs, int dataType, QStringView text);

// The value-line pieces of a text split at the separator outside quotes, brackets and
// parentheses, each trimmed, as splitOutsideBrackets gives them; parts point into text.
void ktbSplitOutsideBrackets(QStringView text, QChar separator, QVector<QStringView> &parts);
