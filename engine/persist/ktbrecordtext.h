#pragma once
// Reading records of a table from the text model forms: the line of field texts of one record
// (strings quoted, blobs in Base64, an expression field's own text after a colon, a nested
// table as a compressed block in brackets) and the compressed Base64 block of a whole table's
// record stream, as the DOM writer spells them, into a loading table.
#include "ktbrecordstreams.h"
#include <QString>
#include <QStringList>
#include <cstdint>

class CKTBTable;
class CKTBRecord;
class CKTBRecordProxy;
class CKTBFieldSchema;
struct IKTBIDGenerator;
struct IKXPEngine;

namespace KTBRecordTextMsg {
constexpr const char *FieldCountMismatch = "Table [%s] 's record data and the number of fields does not match";
constexpr const char *BadExprStorage = "Table %s 's Expr Field %s has invalid storage content";
// Nested tables' records spelled out where no record of the table stands before them.
constexpr const char *NestedRecordsWithoutOwner = "表[%s]的嵌套表记录前没有它们所属的记录"; // never translated
} // namespace KTBRecordTextMsg

// Reads a whole-table block into a loading table; an empty text reads nothing.
// version: the format version number the block was written under, 0 or -1 for current data.
void ktbReadTableBlockText(const QString &text, CKTBTable *table, int32_t version, bool simpleDataIntf);

// Rewrites the per-record expression texts of a table (and of its nested tables, one level down)
// that were stored under a format version older than the rewrites: aggregate suffixes (1.2.7),
// "In (...)" lists (1.3.8) and old row references (1.7.14, parsed with the engine).
void ktbConvertOldRecordExpressions(CKTBTable *table, int32_t version, IKXPEngine *engine);

// Keeps a table's primary-key provider aside while records are read, so the stored keys are
// the ones the records get.
class KTBKeyProviderPause {
public:
    explicit KTBKeyProviderPause(CKTBTable *table);
    ~KTBKeyProviderPause();
    KTBKeyProviderPause(const KTBKeyProviderPause &) = delete;
    KTBKeyProviderPause &operator=(const KTBKeyProviderPause &) = delete;

private:
    CKTBTable *m_table;
    IKTBIDGenerator *m_generator;
};

// Reads record texts into a loading table. Without simpleDataIntf piece i of a text goes to
// field i and the piece count must equal the field count; with it the pieces go to the stored
// fields of the field map, whose stored kinds decide how they are read.
class KTBRecordTextReader {
public:
    KTBRecordTextReader(CKTBTable *table, int32_t version, bool simpleDataIntf);
    ~KTBRecordTextReader();
    KTBRecordTextReader(const KTBRecordTextReader &) = delete;
    KTBRecordTextReader &operator=(const KTBRecordTextReader &) = delete;

    // A property table takes every text into its first record; any other table gets a new
    // record per text, appended once it is filled.
    void readRecordText(const QString &text);
    // Fills one record of the table; an empty text leaves the record as it is.
    void fillRecord(CKTBRecord *record, const QString &text);

private:
    void applyPiece(int fieldIndex, int kind, const QString &piece);
    void applyValue(int fieldIndex, const QString &value);

    CKTBTable *m_table;
    CKTBRecordProxy *m_proxy;
    int32_t m_version;
    bool m_simpleDataIntf;
    KTBFieldMap m_map;
};
