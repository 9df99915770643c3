/*
 * Builds a small model from plain table descriptions, so that a test can state its schema in one
 * initialiser. The constructor leaves the model in design mode, where a test may still add rules,
 * lookups or functions; run() then switches it to operating, and insert() fills the tables. The
 * finders look tables and fields up by name and hand back plain pointers that the tests do not
 * release. Two further helpers turn a thrown KVNException into its code or its message.
 */
#pragma once
// An operating model with database "D" and tables whose fields a test names, for the
// dependency graphs and the recalculation.
#include "ktbcalcfieldschema.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

struct FieldSpec {
    const char *name;
    int kind;
    int dataType = dtLongInt;
    const char *text = nullptr; // calculation expression, or master table of a foreign key
};

struct TableSpec {
    const char *name;
    std::vector<FieldSpec> fields; // "ID" is added first
};

struct RecalcModel {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;

    explicit RecalcModel(const std::vector<TableSpec> &tables, bool recording = true)
    {
        ktbGetEngine(&engine);
        model = dynamic_cast<CKTBModel *>(engine->createModel(recording, nullptr));
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
        model->add(d);
        db = dynamic_cast<CKTBDatabase *>(d);
        // The model keeps the database after add(), so the creation reference can go while db
        // stays usable until the model is released.
        d->Release();
        for (const TableSpec &spec : tables) {
            CKTBTable *table = db->tableList()->newTable(0);
            table->setName(QString::fromLatin1(spec.name));
            CKTBFieldSchemas *list = table->schema()->fieldSchemaList();
            CKTBFieldSchema *key = list->insertField(0, fkPrimaryKey);
            key->setFieldName(QStringLiteral("ID"));
            key->setDataType(dtLongInt);
            // Fields follow the key in the order given, and insert() relies on that order when it
            // matches values to fields.
            for (const FieldSpec &f : spec.fields) {
                CKTBFieldSchema *fs = list->insertField(list->count(), f.kind);
                fs->setFieldName(QString::fromLatin1(f.name));
                fs->setDataType(f.dataType);
                if (f.kind == fkCalc && f.text)
                    dynamic_cast<CKTBCalcFieldSchema *>(fs)->setCalcExpr(QString::fromLatin1(f.text));
                if (f.kind == fkForeignKey && f.text)
                    dynamic_cast<CKTBForeignKeyFieldSchema *>(fs)->setMasterTableName(QString::fromLatin1(f.text));
            }
            db->tableList()->add(table);
            table->Release();
        }
    }
    ~RecalcModel()
    {
        // The model goes before the engine that created it.
        model->Release();
        engine->Release();
    }
    void run()
    {
        // The failure is reported first and the exception then passed on, so the output holds the
        // engine's reason and the test does not go on with a model that failed to switch.
        try {
            model->setMode(mOperating);
        } catch (const KVNException &e) {
            ADD_FAILURE() << "to operating: " << e.message().toStdString() << " " << e.code();
            throw;
        }
    }
    CKTBContext *context() const { return model->context(); }
    CKTBTable *table(const char *name) const { return db->tableList()->findTable(QString::fromLatin1(name)); }
    CKTBFieldSchema *fs(const char *table, const char *field) const
    {
        return this->table(table)->schema()->fieldSchemaList()->findField(QString::fromLatin1(field));
    }
    // Appends records with the given values, field by field in schema order after "ID".
    void insert(const char *name, const std::vector<std::vector<QVariant>> &rows)
    {
        CKTBTable *t = table(name);
        QVector<CKTBRecord *> records;
        QVariantList positions;
        for (const std::vector<QVariant> &row : rows) {
            CKTBRecord *r = t->createRecord();
            // Value i belongs to schema field i + 1, since field 0 is the ID: with fields Qty and
            // Unit, a row of 2 and "m" sets Qty to 2 and Unit to "m". An invalid QVariant, or a
            // row that ends early, leaves the field unset.
            for (size_t i = 0; i < row.size(); ++i)
                if (row[i].isValid())
                    r->setValue(t->schema()->fieldSchemaAt(int32_t(i + 1))->fieldName(), row[i]);
            records.push_back(r);
            positions.push_back(-1);
        }
        model->insertRecords(records, positions, nullptr, true);
        for (CKTBRecord *r : records)
            r->Release();
    }
    CKTBField *field(const char *table, int row, const char *name) const
    {
        return this->table(table)->recordAt(row)->fieldAt(fs(table, name)->index());
    }
};

// The unnamed namespace gives each including source its own copy, so the attribute keeps a source
// that does not call it free of warnings.
[[maybe_unused]] int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

// An empty result stands for no exception.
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
