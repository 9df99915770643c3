/*
 * Builds a model through the engine's own interfaces: the constructor fills engine, model and db
 * in that order, and the add methods then grow databases, tables and fields from them. The struct
 * holds one reference each to engine and model; the pointers it hands out carry none.
 */
#pragma once
// A model of the engine in the design period with one database, for the tests of the text
// model forms.
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Stands in the global namespace, as QString does, so that GoogleTest finds it by
// argument-dependent lookup.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace ktest {

struct PersistModel {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;

    PersistModel()
    {
        ktbGetEngine(&engine);
        model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        model->setMode(mDesign);
        db = addDatabase("Business");
    }
    ~PersistModel()
    {
        // The model goes before the engine that created it; db is the model's and is not released
        // here.
        model->Release();
        engine->Release();
    }
    // A copy would release the same two references a second time.
    PersistModel(const PersistModel &) = delete;
    PersistModel &operator=(const PersistModel &) = delete;

    CKTBDatabase *addDatabase(const char *name)
    {
        IKTBDatabase *d = model->New(QString::fromUtf8(name), QString());
        model->add(d);
        d->Release();
        // New gives only the interface, so the concrete database is fetched back as the model's
        // last.
        return model->databaseAt(model->databaseCount() - 1);
    }
    // A table of the database, without a reference added.
    CKTBTable *addTable(const char *name, int kind = 0, CKTBDatabase *database = nullptr)
    {
        CKTBDatabase *owner = database ? database : db;
        CKTBTable *table = owner->tableList()->newTable(kind);
        table->setName(QString::fromUtf8(name));
        owner->tableList()->add(table);
        // From here the list's reference keeps the table alive for the caller.
        table->Release();
        return table;
    }
    static CKTBFieldSchema *addField(CKTBTable *table, const char *name, int kind, int type)
    {
        CKTBFieldSchema *fs = table->schema()->fieldSchemaList()->insertField(-1, kind);
        fs->setFieldName(QString::fromUtf8(name));
        fs->setDataType(type);
        return fs;
    }
};

} // namespace ktest
