#pragma once
// Free operations between tables, records, fields and the expression engine: a key's values
// encoded for the indexes and as text, compiling conditions and expressions for a table or a
// record, and copying field values into expression values.
#include <QString>
#include <vector>

class CKTBTable;
class CKTBRecord;
class CKTBField;
class CKTBFieldSchema;
class CKTBRefInfo;
class CKTBRefParamInfo;
class CKTBParser;
class CKTBConditionParser;
class CKTBIndexFile;
struct IKXPData;

// One entry per key field: null for a null, invalid or empty value; a Boolean entry is the
// pointer value 1 (false) or 2 (true) and owns nothing.
typedef void **KTBKeyValues;

KTBKeyValues encodeRecordKeyValues(CKTBRecord *record, const std::vector<CKTBRefParamInfo *> &key);
KTBKeyValues encodeRecordKeyValues(CKTBTable *table, const std::vector<CKTBRefParamInfo *> &key);
// Frees every owned entry and the array.
void freeKeyValues(const std::vector<CKTBRefParamInfo *> &key, KTBKeyValues values);
QString keyValuesText(const std::vector<CKTBRefParamInfo *> &key, KTBKeyValues values);

bool allFieldReferences(const std::vector<CKTBRefInfo *> &references);
bool allStoredFieldReferences(const std::vector<CKTBRefInfo *> &references);
bool isStoredFieldKind(CKTBFieldSchema *field);

// The compiled result belongs to the caller; a failed compile leaves nothing behind.
CKTBConditionParser *createTableConditionParser(CKTBTable *table, const QString &text, bool allowFolding,
                                                bool foldConstants);
CKTBParser *createTableExprParser(CKTBTable *table, const QString &text, bool allowFolding, bool foldConstants,
                                  bool binding);
CKTBParser *createRecordExprParser(CKTBRecord *record, const QString &text, bool allowFolding, bool foldConstants);

// The first record whose primary key, as text, is the key text; null when none.
CKTBRecord *findRecordByKeyText(CKTBTable *table, const QString &keyText);
// The first record whose text field holds code, through the field's index when it has one.
CKTBRecord *ktbFindKeyValueRecord(CKTBTable *table, CKTBFieldSchema *codeField, const QString &code);
// No reference added; null when the field has no index.
CKTBIndexFile *indexFileOfField(CKTBTable *table, int32_t fieldIndex);

class CKTBContext;
class CKTBRefVarInfo;

void fieldToExprValue(CKTBField *field, IKXPData *value);
void recordFieldToExprValue(IKXPData *value, CKTBRecord *record, CKTBFieldSchema *fieldSchema);

// The run-time macro behind a macro reference, found or created for the source (a record, else
// the table), becomes the value's provider (provider types), its list (provider-list types) or
// its current value (plain types). Other reference kinds bind nothing.
void bindMacroReference(CKTBContext *context, IKXPData *value, CKTBRefInfo *ref, CKTBRecord *record,
                        CKTBTable *table);
// The value of a variable reference from the context's variable register: the variable's
// value, or with a field part the field of the record the variable holds. An undeclared
// variable raises.
void variableToExprValue(CKTBContext *context, IKXPData *value, CKTBRefVarInfo *ref);
