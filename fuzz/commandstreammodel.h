#pragma once
// The model the command-stream target reads commands into, shared with the seed writer so that
// its seeds name the tables and fields the target has; the writer's other models are made with
// the same database, table and field steps.
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"

// A model in design level holding database `name`; its table list.
inline CKTBTables *fuzzDatabase(CKTBModel *model, const char *name = "D")
{
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QString::fromLatin1(name), QString());
    model->add(d);
    d->Release();
    return model->databaseAt(0)->tableList();
}

// A table named name, added last to tables.
inline CKTBTable *fuzzTable(CKTBTables *tables, const char *name)
{
    CKTBTable *table = tables->newTable(tkNormalTable);
    table->setName(QString::fromLatin1(name));
    tables->add(table);
    table->Release();
    return table;
}

inline CKTBFieldSchema *fuzzField(CKTBTableSchema *schema, const char *name, int kind, int type)
{
    CKTBFieldSchema *f = schema->fieldSchemaList()->insertField(-1, kind);
    f->setFieldName(QString::fromLatin1(name));
    f->setDataType(type);
    return f;
}

// D with T (ID, Name) and B (ID, Name, nested Lines: ID, Qty, nested Parts: ID, Spec), operating
// and recording commands. One reference for the caller.
inline CKTBModel *commandStreamModel()
{
    CKTBModel *model = createModel(true, nullptr);
    CKTBTables *tables = fuzzDatabase(model);
    CKTBTable *table = fuzzTable(tables, "T");
    fuzzField(table->schema(), "ID", fkPrimaryKey, dtLongInt);
    fuzzField(table->schema(), "Name", fkNormalData, dtString);
    CKTBTable *bills = fuzzTable(tables, "B");
    fuzzField(bills->schema(), "ID", fkPrimaryKey, dtLongInt);
    fuzzField(bills->schema(), "Name", fkNormalData, dtString);
    CKTBTableSchema *lines = fuzzField(bills->schema(), "Lines", fkNestedTable, dtTable)->nestedTableSchema();
    fuzzField(lines, "ID", fkPrimaryKey, dtLongInt);
    fuzzField(lines, "Qty", fkNormalData, dtLongInt);
    CKTBTableSchema *parts = fuzzField(lines, "Parts", fkNestedTable, dtTable)->nestedTableSchema();
    fuzzField(parts, "ID", fkPrimaryKey, dtLongInt);
    fuzzField(parts, "Spec", fkNormalData, dtString);
    model->setMode(mOperating);
    return model;
}
