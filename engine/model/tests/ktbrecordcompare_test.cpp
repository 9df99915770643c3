#include "ktbrecord.h"
#include "ktbrecordcompare.h"
#include "kconvert.h"
#include "ktbdefinitionlists.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <cmath>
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

int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.code();
    }
    return 0;
}

QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(KTBRecordCompare, MixedNumericTypesAgreeInBothOrders)
{
    TableFixture t({{"L", fkNormalData, dtLongInt}, {"D", fkNormalData, dtDouble}, {"I64", fkNormalData, dtInt64},
                    {"U64", fkNormalData, dtUInt64}});
    RecordRef a(t.newRecord()), b(t.newRecord());
    struct Case { const char *x; QVariant xv; const char *y; QVariant yv; int expected; } cases[] = {
        {"L", 3, "D", 3.5, -1},
        {"L", 4, "D", 4.0, 0},
        {"L", -2, "D", -2.5, 1},
        {"I64", qint64(-1), "U64", quint64(5), -1},
        {"L", -1, "U64", quint64(0), -1},
        {"U64", quint64(7), "I64", qint64(7), 0},
    };
    for (const Case &c : cases) {
        a->storeVariant(t.fs(c.x), c.xv);
        b->storeVariant(t.fs(c.y), c.yv);
        EXPECT_EQ(KTBRecordCompare::compareFields(a.r, t.fs(c.x), b.r, t.fs(c.y)), c.expected) << c.x << " " << c.y;
        EXPECT_EQ(KTBRecordCompare::compareFields(b.r, t.fs(c.y), a.r, t.fs(c.x)), -c.expected) << c.y << " " << c.x;
    }
    a->setNull(t.fs("L"), true);
    b->storeVariant(t.fs("D"), 0.0);
    EXPECT_EQ(KTBRecordCompare::compareFields(a.r, t.fs("L"), b.r, t.fs("D")), -1);
    EXPECT_EQ(KTBRecordCompare::compareFields(b.r, t.fs("D"), a.r, t.fs("L")), 1);
}
