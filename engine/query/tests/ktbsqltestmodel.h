#pragma once
// An operating model with table "T" (ID key, Cat text, Qty integer, Price double) in database
// "Business", filled with the rows a test gives, and helpers that read results.
#include "kvnexception.h"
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
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace ktbsqltest {

struct Row {
    const char *cat; // null for a null value
    QVariant qty;    // invalid for null
    double price;
};

struct Raised {
    QString message;
    int code = 0;
};

inline Raised raised(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return {e.message(), e.code()};
    }
    return {};
}

// Clients reach models through the engine, which registers the model's value types first.
inline bool engineStarted()
{
    IKTBEngine *engine = nullptr;
    ktbGetEngine(&engine);
    if (engine)
        engine->Release();
    return engine != nullptr;
}

struct SqlModel : ::testing::Test {
    bool started = engineStarted();
    CKTBModel *model = createModel(true, nullptr);
    CKTBDatabase *db = nullptr;
    CKTBTable *table = nullptr;

    ~SqlModel() override { model->Release(); }

    CKTBTable *addTable(CKTBDatabase *database, const char *name)
    {
        CKTBTable *t = database->tableList()->newTable(0);
        t->setName(QString::fromLatin1(name));
        CKTBFieldSchemas *fields = t->schema()->fieldSchemaList();
        const struct {
            const char *name;
            int kind, type;
        } defs[] = {{"ID", fkPrimaryKey, dtLongInt},
                    {"Cat", fkNormalData, dtString},
                    {"Qty", fkNormalData, dtLongInt},
                    {"Price", fkNormalData, dtDouble}};
        for (const auto &d : defs) {
            CKTBFieldSchema *fs = fields->insertField(fields->count(), d.kind);
            fs->setFieldName(QString::fromLatin1(d.name));
            fs->setDataType(d.type);
        }
        database->tableList()->add(t);
        t->Release();
        return t;
    }

    void build(const std::vector<Row> &rows)
    {
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        db = dynamic_cast<CKTBDatabase *>(d);
        d->Release();
        table = addTable(db, "T");
        model->setMode(mLoading);
        fill(table, rows);
        model->setMode(mOperating);
    }

    static void fill(CKTBTable *t, const std::vector<Row> &rows)
    {
        for (const Row &row : rows) {
            IKTBRecord *r = t->newRecord();
            if (row.cat)
                r->setAsString(QStringLiteral("Cat"), QString::fromUtf8(row.cat));
            if (row.qty.isValid())
                r->setValue(QStringLiteral("Qty"), row.qty);
            r->setAsFloat(QStringLiteral("Price"), row.price);
            t->append(r);
            r->Release();
        }
    }

    // The result of a script, released by the caller through the returned pointer.
    IKTBTable *sql(const char *text) { return model->executeSQL(QString::fromUtf8(text), false); }

    // Every row of a table as texts joined by "|", a null value as "~".
    static std::vector<QString> rows(IKTBTable *t)
    {
        std::vector<QString> out;
        CKTBTable *table = dynamic_cast<CKTBTable *>(t);
        CKTBTableSchema *schema = table->schema();
        for (int i = 0; i < table->recordCount(); ++i) {
            QStringList cells;
            CKTBRecord *r = table->recordAt(i);
            for (int c = 0; c < schema->fieldCount(); ++c) {
                CKTBFieldSchema *fs = schema->fieldSchemaAt(c);
                cells << (r->isFieldNull(fs) ? QStringLiteral("~") : r->fieldAsVariant(fs).toString());
            }
            out.push_back(cells.join(QLatin1Char('|')));
        }
        return out;
    }

    static QString columns(IKTBTable *t)
    {
        CKTBTableSchema *schema = dynamic_cast<CKTBTable *>(t)->schema();
        QStringList names;
        for (int c = 0; c < schema->fieldCount(); ++c)
            names << schema->fieldSchemaAt(c)->fieldName();
        return names.join(QLatin1Char(','));
    }

    // Runs a select and gives its rows; the result is released.
    std::vector<QString> select(const char *text)
    {
        IKTBTable *t = sql(text);
        EXPECT_NE(t, nullptr) << text;
        if (!t)
            return {};
        std::vector<QString> out = rows(t);
        t->Release();
        return out;
    }
};

} // namespace ktbsqltest
