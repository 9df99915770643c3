#pragma once
// The steps of one select run, shared by select, update and create table.
#include "ktbsqlexecutor.h"
#include "ktbtable.h"
#include <QStringList>

class CKTBTempTable;
class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBRecord;
class CKTBRecordObjectList;

// Evaluates a compiled expression of the record's table over the record's fields; the result
// belongs to the parser.
IKXPData *sqlEvaluateOnRecord(CKTBParser *parser, CKTBRecord *record);
// An expression over the table's fields (bound live), evaluated with sqlEvaluateOnRecord.
CKTBParser *sqlCompileExpression(CKTBTable *table, const QString &text);
// The field a text names when it is nothing but a field name (optionally in brackets), else null.
CKTBFieldSchema *plainFieldOf(CKTBTableSchema *schema, const QString &text);
// Marks in first the first record of each class of records equal on the fields (as the field
// comparison finds them); false when a field's values have no key form.
bool sqlFirstOfEqualRecords(const CKTBRecordObjectList &records, const std::vector<CKTBFieldSchema *> &fields,
                            std::vector<bool> &first);
// Stores a value into a record outside the operating period, converting by the field's type.
void sqlStoreValue(CKTBRecord *record, CKTBFieldSchema *field, IKXPData *value);

class CSQLAttributeList;
// The table properties of a create-table member's attribute list, in the order of the table.
void applyTableProperties(CKTBTable *table, const CSQLAttributeList &attributes);
// One field property of a definition.
void applyFieldProperty(CKTBTable *table, int fieldIndex, const QString &name, const QString &value);

struct CSQLSelectRunner {
    explicit CSQLSelectRunner(CSQLExecutor *e) : executor(e) {}

    // The member's result with one reference for the caller.
    CKTBTable *runSelectPart(CKTBTable *source, CSQLSelectInfo *member, int &keyMode);
    static int aggregateKind(QString &text, CSQLSelectInfo *member);
    void compileSelectFields(KTBSelectFieldInfos &infos, CSQLSelectInfo *member, CKTBTable *source);
    void buildResultSchema(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member, CKTBTable *source,
                           int &keyMode);
    // True when it grouped the rows as well (see groupSourceRecords).
    bool fillResult(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member, CKTBTable *source);
    // Builds the grouped result straight from the selected source records, one record per group,
    // when every column is a plain copy of a source field or a Count; false, with nothing done,
    // when the rows must be copied and grouped.
    bool groupSourceRecords(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member, CKTBTable *source,
                            const CKTBRecordObjectList &selected);
    // The order in which to copy the selected source records so that the result stands in the
    // order asked for without a sort of its own: when every column is a plain copy of a source
    // field, the order keys among them, and nothing the copy does depends on the order. Empty
    // when that does not hold.
    std::vector<int> sourceOrder(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member,
                                 CKTBTable *source, const CKTBRecordObjectList &selected);
    static void applyFieldInfos(const std::vector<KTBUpdateFieldInfo *> &infos, CKTBRecord *source,
                                CKTBRecord *target);
    static void copyFieldSchema(CKTBFieldSchema *source, CKTBTable *target, const QString &name);
    static void copyFieldProperties(CKTBFieldSchema *source, CKTBFieldSchema *field);

    void groupResult(CKTBTable *result, KTBSelectFieldInfos &infos, CSQLSelectInfo *member);
    void filterHaving(CKTBTable *result, CSQLSelectInfo *member);
    void removeDuplicates(CKTBTable *result, CSQLSelectInfo *member);
    void orderResult(CKTBTable *result, CSQLSelectInfo *member);
    void applyTop(CKTBTable *result, CSQLSelectInfo *member);
    static bool needsOperatingMode(CKTBTable *table, const QStringList *names);
    void appendUnion(CKTBTable *member, CKTBTable *result, bool removeDuplicates);
    void checkUnionCompatible(CKTBTable *result, CKTBTable *member);
    // The new table of the database, with one reference for the caller; not yet in its list.
    CKTBTable *copyResultToNewTable(CKTBTable *result, CKTBDatabase *database, const QString &name,
                                    CSQLCreateTableInfo *statement);

    CSQLExecutor *executor;
    // The member's result was filled in its order-by order.
    bool resultOrdered = false;
};
