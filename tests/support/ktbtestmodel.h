#pragma once
// The models the engine's own tests run on: a database added to a model in design mode, a table
// of the fields a test names added to a database (which holds it), and the commands a model has
// queued dropped, so that a test undoes only its own.
#include "ktbcommandinterfaces.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QString>
#include <functional>
#include <initializer_list>

namespace ktest {

struct FieldLayout {
    const char *name;
    int kind;     // fkPrimaryKey, fkNormalData, fkExpr, ...
    int dataType; // dtLongInt, dtString, ...
};

inline CKTBDatabase *addDatabase(CKTBModel *model, const QString &name)
{
    IKTBDatabase *d = model->New(name, QString());
    model->add(d);
    auto *db = dynamic_cast<CKTBDatabase *>(d);
    d->Release();
    return db;
}

// The fields in their order; `prepare` sets the schema up further before the table joins the
// database.
inline CKTBTable *addTable(CKTBDatabase *db, const QString &name, std::initializer_list<FieldLayout> fields,
                           const std::function<void(CKTBTableSchema *)> &prepare = nullptr)
{
    CKTBTable *table = db->tableList()->newTable(0);
    table->setName(name);
    CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
    for (const FieldLayout &f : fields) {
        CKTBFieldSchema *field = list->insertField(list->count(), f.kind);
        field->setFieldName(QString::fromUtf8(f.name));
        field->setDataType(f.dataType);
    }
    if (prepare)
        prepare(table->schema());
    db->tableList()->add(table);
    table->Release();
    return table;
}

// Once the engine is up, the switch to operating mode is itself an undoable command.
inline void dropCommands(CKTBModel *model)
{
    while (model->canFetchCommand())
        model->fetchCommand()->Release();
}

} // namespace ktest
