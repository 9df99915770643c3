#pragma once
// Free operations of the model shared by tables, views, commands and the query language:
// resolving a table from a database name and a table path, locating records, walking references
// back to the records and tables they start from, and copying one field's value between records.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class CKTBModel;
class CKTBTable;
class CKTBRecord;
class CKTBRecordObjectList;
class CKTBFieldSchema;
class CKTBTableSchema;
class CKTBRefInfo;

// The table named by a database name (empty: the model's first database) and a table path:
// a table name, or "table,recordID,field" naming a nested table, or for a table nested deeper
// "table,recordID,field,recordID,field..." down from the top table. Raises on any unknown part.
CKTBTable *resolveTablePath(CKTBModel *model, const QString &databaseName, const QString &tablePath);

// The table path a command keeps for the table: its full name, or for a table nested below a
// nested table the path down from the top table, which resolveTablePath finds again.
QString ktbCommandTablePath(CKTBTable *table);

// The first record whose named fields equal the values, or null. With a list value the field
// names are split at ";" and must match it in number. No reference added.
CKTBRecord *locateRecordByValues(CKTBTable *table, CKTBRecordObjectList *records, bool useIndex,
                                 const QString &fieldNames, const QVariant &value);

// The first record at or after start that matches the condition, or null.
CKTBRecord *locateRecordByCondition(CKTBTable *table, CKTBRecordObjectList *records, const QString &condition,
                                    int32_t start);

// Copies the value (and state flags) of one field of source into one field of target,
// converting by the target's data type.
void copyFieldValue(CKTBRecord *source, CKTBRecord *target, CKTBFieldSchema *sourceField,
                    CKTBFieldSchema *targetField);
void copyFieldValueAt(CKTBRecord *source, CKTBRecord *target, uint8_t sourcePosition, uint8_t targetPosition);

// The records of targetSchema (only of targetTable when given) that reach record, or a record of
// table, along ref; the visitor's false ends the walk.
void visitRefRecords(CKTBRecord *record, CKTBRefInfo *ref, CKTBTableSchema *targetSchema, CKTBTable *targetTable,
                     std::function<bool(CKTBRecord *)> visitor);
void visitTableRefRecords(CKTBTable *table, CKTBRefInfo *ref, CKTBTableSchema *targetSchema, CKTBTable *targetTable,
                          std::function<bool(CKTBRecord *)> visitor);
// The tables of targetSchema concerned by record, or by table, along ref.
void visitRefTables(CKTBRecord *record, CKTBRefInfo *ref, CKTBTableSchema *targetSchema,
                    std::function<bool(CKTBTable *)> visitor);
void visitTableRefTables(CKTBTable *table, CKTBRefInfo *ref, CKTBTableSchema *targetSchema,
                         std::function<bool(CKTBTable *)> visitor);
