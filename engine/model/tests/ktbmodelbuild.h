#pragma once
// An engine's model, recording commands, with one database whose tables a test designs (each
// keyed by ID) and fills with rows of name/value pairs, each row list inserted through the model
// as one insertion.
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtestmodel.h"
#include <vector>

namespace {

struct ModelBuild {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBDatabase *db = nullptr;

    // The model in design level, holding database `database`.
    void open(const QString &database)
    {
        ktbGetEngine(&engine);
        model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        model->setMode(mDesign);
        db = ktest::addDatabase(model, database);
    }
    void close()
    {
        model->Release();
        engine->Release();
    }

    CKTBTable *table(const char *name) { return ktest::addTable(db, QString::fromLatin1(name), {{"ID", fkPrimaryKey, dtLongInt}}); }
    static CKTBFieldSchema *field(CKTBTableSchema *schema, const char *name, int kind, int type)
    {
        CKTBFieldSchemas *list = schema->fieldSchemaList();
        CKTBFieldSchema *f = list->insertField(list->count(), kind);
        f->setFieldName(QString::fromLatin1(name));
        f->setDataType(type);
        return f;
    }
    // Rows of name/value pairs, appended in one insertion.
    void insert(CKTBTable *t, const std::vector<QVariantList> &rows)
    {
        QVector<CKTBRecord *> records;
        QVariantList positions;
        for (const QVariantList &row : rows) {
            CKTBRecord *r = t->createRecord();
            for (int i = 0; i + 1 < row.size(); i += 2)
                r->setValue(row[i].toString(), row[i + 1]);
            records << r;
            positions << -1;
        }
        model->insertRecords(records, positions, nullptr, true);
        for (CKTBRecord *r : records)
            r->Release();
    }
};

} // namespace
