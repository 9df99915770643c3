#include "ktbrecord.h"
#include "kconvert.h"
#include "ktbdefinitionlists.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbenumfieldschema.h"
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


// One record's field by name, with the caller's reference released on every road.
struct FieldRef {
    IKTBField *f;
    FieldRef(CKTBRecord *r, const char *name) : f(r->findField(QString::fromUtf8(name))) {}
    ~FieldRef() { f->Release(); }
    IKTBField *operator->() const { return f; }
};

} // namespace

TEST(KTBField, TextAndVariantWritesByDataType)
{
    TableFixture t({{"B", fkNormalData, dtBoolean}, {"L", fkNormalData, dtLongInt}, {"BY", fkNormalData, dtByte}});
    RecordRef r(t.newRecord());
    FieldRef b(r.r, "B"), l(r.r, "L"), by(r.r, "BY");
    b->setAsString(QStringLiteral(" t "));
    EXPECT_TRUE(b->asBoolean());
    EXPECT_EQ(codeOf([&] { b->setAsString(QStringLiteral("yes")); }), KTBCode::InvalidBooleanValue);
    EXPECT_TRUE(messageOf([&] { b->setAsString(QStringLiteral("yes")); }).contains(QStringLiteral("Invalid Boolean value[YES]")));

    struct { double in; int32_t out; } truncs[] = {{2.9, 2}, {-2.9, -2}, {0.4, 0}};
    for (const auto &c : truncs) {
        l->setValue(QVariant(c.in));
        EXPECT_EQ(l->asInteger(), c.out) << c.in;
    }
    by->setAsInteger(255);
    EXPECT_EQ(codeOf([&] { by->setAsInteger(256); }), KTBCode::ValueOutOfBounds);
    EXPECT_TRUE(messageOf([&] { by->setAsInteger(256); }).contains(QStringLiteral("[0, 255]")));
    EXPECT_EQ(by->asInteger(), 255);
}

TEST(KTBField, StringOfSizeZeroTakesUpTo65535)
{
    TableFixture t({{"S", fkNormalData, dtString}});
    RecordRef r(t.newRecord());
    FieldRef s(r.r, "S");
    const QString longest(65535, QLatin1Char('x'));
    s->setAsString(longest);
    EXPECT_EQ(s->asString().size(), 65535);
    EXPECT_EQ(codeOf([&] { s->setAsString(longest + QLatin1Char('y')); }), KTBCode::StringLengthExceeded);
    EXPECT_EQ(s->asString().size(), 65535);
}

TEST(KTBField, EnumerationNamesGiveTheirValues)
{
    TableFixture t({{"E", fkEnum, dtLongInt, [](CKTBFieldSchema *fs) {
                         static_cast<IKTBEnumFieldSchema *>(static_cast<CKTBEnumFieldSchema *>(fs))
                             ->setEnumNames(QStringLiteral("10=A\r20=B"));
                     }}});
    RecordRef r(t.newRecord());
    FieldRef e(r.r, "E");
    e->setAsString(QStringLiteral(" B "));
    EXPECT_EQ(e->asInteger(), 20);
    EXPECT_EQ(codeOf([&] { e->setAsString(QStringLiteral("b")); }), KTBCode::InvalidEnumeration);
    EXPECT_EQ(e->asInteger(), 20);
}
