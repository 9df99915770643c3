/*
 * Builds the models that the reader tests save and load. The Model constructor makes a design-mode
 * model with one database, addBill lays out a table field by field, and append and fillBill add
 * records once the caller has switched the model to loading mode. recordStream turns a table's
 * records into bytes, so that two tables can be compared whole.
 */
#pragma once
// A model with database "Business" and table "Bill" of ten fields of mixed types, filled in
// loading mode; and small helpers for model files in text form.
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <QBuffer>
#include <QByteArray>
#include <gtest/gtest.h>

namespace xmlfix {

struct Model {
    // The destructor releases this reference; db and bill merely point into the model and end with
    // it.
    CKTBModel *model = createModel(false, nullptr);
    CKTBDatabase *db = nullptr;
    CKTBTable *bill = nullptr;

    explicit Model(bool withBill = true)
    {
        model->setMode(mDesign);
        model->setName(QStringLiteral("Cost"));
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        db = dynamic_cast<CKTBDatabase *>(d);
        // The model holds the database after add, so the local reference is given back while db
        // goes on pointing at it.
        d->Release();
        if (withBill)
            bill = addBill(QStringLiteral("Bill"));
    }
    ~Model() { model->Release(); }

    CKTBTable *addTable(const QString &name, int kind = tkNormalTable)
    {
        CKTBTable *t = db->tableList()->newTable(kind);
        t->setName(name);
        db->tableList()->add(t);
        t->Release();
        return t;
    }
    static CKTBFieldSchema *field(CKTBTable *t, const char *name, int kind, int type)
    {
        CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
        CKTBFieldSchema *fs = list->insertField(-1, kind);
        fs->setFieldName(QString::fromUtf8(name));
        // An enum field's type argument is ignored: the dtLongInt that addBill passes for Kind has
        // no effect.
        if (kind != fkEnum)
            fs->setDataType(type);
        return fs;
    }
    CKTBTable *addBill(const QString &name)
    {
        CKTBTable *t = addTable(name);
        field(t, "ID", fkPrimaryKey, dtLongInt);
        field(t, "Name", fkNormalData, dtString)->setStrLength(40);
        field(t, "Note", fkNormalData, dtText);
        field(t, "Amount", fkNormalData, dtDouble);
        field(t, "Price", fkNormalData, dtDecimal)->setPrecision(2);
        field(t, "Done", fkNormalData, dtBoolean);
        field(t, "Data", fkNormalData, dtBlob);
        dynamic_cast<IKTBEnumFieldSchema *>(field(t, "Kind", fkEnum, dtLongInt))
            ->setEnumNames(QStringLiteral("A\rB\rC"));
        field(t, "When", fkNormalData, dtDateTime);
        field(t, "Big", fkNormalData, dtInt64);
        return t;
    }
    // Appends a record in loading mode; fields a row does not set stay null.
    static CKTBRecord *append(CKTBTable *t)
    {
        CKTBRecord *r = t->createRecord();
        t->attachRecord(-1, r);
        r->Release();
        return r;
    }
    // Fills whichever table bill points at, by field position, so the indexes must follow the
    // order in addBill. Row i = 1 gets ID 2, the name "O'Brien, 1", a null note, amount 2.5, Done
    // true and Kind 1. The quote and comma in the name and the markup characters in the note need
    // escaping in text form.
    void fillBill(int count)
    {
        CKTBTableSchema *ts = bill->schema();
        for (int i = 0; i < count; ++i) {
            CKTBRecord *r = append(bill);
            r->storeInteger(ts->fieldSchemaAt(0), i + 1);
            r->storeString(ts->fieldSchemaAt(1), QStringLiteral("O'Brien, ") + QString::number(i));
            if (i % 2 == 0)
                r->storeText(ts->fieldSchemaAt(2), QString::fromUtf8("乙 <&> \"x\""));
            r->storeFloat(ts->fieldSchemaAt(3), 1.5 + i, false);
            r->storeFloat(ts->fieldSchemaAt(4), 12.25, false);
            r->storeBoolean(ts->fieldSchemaAt(5), i % 2);
            r->storeBlob(ts->fieldSchemaAt(6), QByteArray("abc"));
            r->storeInteger(ts->fieldSchemaAt(7), i % 3);
            r->storeFloat(ts->fieldSchemaAt(8), 45000.5, false);
            r->storeInt64(ts->fieldSchemaAt(9), int64_t(1) << 40);
        }
    }
};

inline QByteArray recordStream(CKTBTable *t)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    t->saveRecordsToStream(&buffer, false, true);
    return bytes;
}

} // namespace xmlfix
