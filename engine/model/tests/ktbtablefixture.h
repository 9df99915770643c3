#pragma once
// A free keyed table in loading level with the fields a test names, references to its records
// and their fields that release themselves, and helpers that read the code and the message of a
// model failure.
#include "ktbfieldschema.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldinterfaces.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

struct FieldDef {
    const char *name;
    int kind;
    int dataType;
    std::function<void(CKTBFieldSchema *)> setup = nullptr;
};

// A free table in loading level with the given fields.
struct TableFixture {
    CKTBTable *table = nullptr;

    explicit TableFixture(const std::vector<FieldDef> &defs)
    {
        table = new CKTBTable(nullptr);
        table->AddRef();
        table->createSchema();
        table->schema()->setName(QStringLiteral("Bill"));
        CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
        std::vector<FieldDef> all = defs;
        // Every table has a primary key; a fixture without one gets it last.
        bool keyed = false;
        for (const FieldDef &d : defs)
            keyed = keyed || d.kind == fkPrimaryKey;
        if (!keyed)
            all.push_back({"ID", fkPrimaryKey, dtLongInt});
        for (const FieldDef &d : all) {
            CKTBFieldSchema *fs = list->insertField(list->count(), d.kind);
            fs->setFieldName(QString::fromUtf8(d.name));
            fs->setDataType(d.dataType);
            if (d.setup)
                d.setup(fs);
        }
        try {
            table->setMode(CKTBTable::mdLoading);
        } catch (const KVNException &e) {
            ADD_FAILURE() << "fixture: " << e.message().toStdString() << " " << e.code();
            throw;
        }
    }
    ~TableFixture() { table->Release(); }

    CKTBFieldSchema *fs(const char *name) { return table->schema()->fieldSchemaList()->findField(QString::fromUtf8(name)); }
    // One reference for the caller.
    CKTBRecord *newRecord()
    {
        CKTBRecord *r = new CKTBRecord(table);
        r->AddRef();
        return r;
    }
};

struct RecordRef {
    CKTBRecord *r;
    explicit RecordRef(CKTBRecord *record) : r(record) {}
    ~RecordRef() { r->Release(); }
    CKTBRecord *operator->() const { return r; }
};

// One record's field by name, with the caller's reference released on every road.
struct FieldRef {
    IKTBField *f;
    FieldRef(CKTBRecord *r, const char *name) : f(r->findField(QString::fromUtf8(name))) {}
    ~FieldRef() { f->Release(); }
    IKTBField *operator->() const { return f; }
};

[[maybe_unused]] int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

[[maybe_unused]] QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

} // namespace
