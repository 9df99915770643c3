// The data check of a table entering the operating level: unique values, foreign keys, parent
// chains and the values every field checks itself.
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbenumfieldschema.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbvalidatedata_test {

namespace {

// Database "D": table "Head" (ID) and table "Bill" (ID, Code unique, HeadRef -> Head, Parent ->
// Bill, Kind enumeration 1=A 2=B, Qty required), loaded with rows a case gives.
struct LoadedModel {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBTable *head = nullptr;
    CKTBTable *bill = nullptr;

    explicit LoadedModel(const std::function<void(CKTBTableSchema *)> &design)
    {
        ktbGetEngine(&engine);
        model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
        model->add(d);
        auto *db = dynamic_cast<CKTBDatabase *>(d);
        d->Release();
        head = db->tableList()->newTable(0);
        head->setName(QStringLiteral("Head"));
        add(head, fkPrimaryKey, "ID", dtLongInt);
        bill = db->tableList()->newTable(0);
        bill->setName(QStringLiteral("Bill"));
        add(bill, fkPrimaryKey, "ID", dtLongInt);
        add(bill, fkNormalData, "Code", dtString)->setIsUnique(true);
        dynamic_cast<CKTBForeignKeyFieldSchema *>(add(bill, fkForeignKey, "HeadRef", dtLongInt))
            ->setMasterTableName(QStringLiteral("Head"));
        dynamic_cast<CKTBForeignKeyFieldSchema *>(add(bill, fkForeignKey, "Parent", dtLongInt))
            ->setMasterTableName(QStringLiteral("Bill"));
        static_cast<IKTBEnumFieldSchema *>(dynamic_cast<CKTBEnumFieldSchema *>(add(bill, fkEnum, "Kind", dtLongInt)))
            ->setEnumNames(QStringLiteral("1=A\r2=B"));
        add(bill, fkNormalData, "Qty", dtLongInt)->setRequired(true);
        if (design)
            design(bill->schema());
        db->tableList()->add(head);
        db->tableList()->add(bill);
        head->Release();
        bill->Release();
        model->setMode(mLoading);
        row(head, {{"ID", 1}});
    }
    ~LoadedModel()
    {
        model->Release();
        engine->Release();
    }
    static CKTBFieldSchema *add(CKTBTable *t, int kind, const char *name, int type)
    {
        CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
        CKTBFieldSchema *fs = list->insertField(list->count(), kind);
        fs->setFieldName(QString::fromLatin1(name));
        fs->setDataType(type);
        return fs;
    }
    // Placed without checks, as a loader places them.
    static void row(CKTBTable *t, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        CKTBRecord *r = t->createRecord();
        for (const auto &v : values)
            r->storeVariant(t->schema()->fieldSchemaList()->findField(QString::fromLatin1(v.first)), v.second);
        t->attachRecord(-1, r);
        r->Release();
    }
    void bills(const std::vector<std::vector<std::pair<const char *, QVariant>>> &rows)
    {
        for (const auto &r : rows)
            row(bill, r);
    }
};

struct Refusal {
    int code = 0;
    QString message;
};

Refusal toOperating(LoadedModel &m)
{
    try {
        m.model->setMode(mOperating);
    } catch (const KVNException &e) {
        return {e.code(), e.message()};
    }
    return {};
}

using Row = std::vector<std::pair<const char *, QVariant>>;
Row bill(int id, const char *code, int qty = 1) { return {{"ID", id}, {"Code", QString::fromLatin1(code)}, {"Qty", qty}}; }

} // namespace

TEST(ValidateData, RepeatedUniqueValuesNameTheSecondRecordOrTheSchemaText)
{
    const struct {
        const char *label;
        std::function<void(CKTBTableSchema *)> design;
        QString message;
    } cases[] = {
        {"plain", nullptr,
         QStringLiteral("Data in No.1 record in Table[Bill] in error: data in field[Code] are not unique")},
        {"display name",
         [](CKTBTableSchema *s) { s->fieldSchemaList()->findField(QStringLiteral("Code"))->setDisplayName(QString::fromUtf8("编码")); },
         QString::fromUtf8("编码") + QStringLiteral("value can not be repeated")},
        {"own text",
         [](CKTBTableSchema *s) {
             CKTBFieldSchema *code = s->fieldSchemaList()->findField(QStringLiteral("Code"));
             code->setDisplayName(QStringLiteral("Code"));
             code->setIsUniqueErrMsg(QStringLiteral("Codes must differ"));
         },
         QStringLiteral("Codes must differ")},
    };
    for (const auto &c : cases) {
        LoadedModel m(c.design);
        m.bills({bill(1, "A"), bill(2, "A")});
        const Refusal refusal = toOperating(m);
        EXPECT_EQ(refusal.code, 4006) << c.label;
        EXPECT_EQ(refusal.message, c.message) << c.label;
        EXPECT_EQ(m.bill->mode(), CKTBTable::mdLoading) << c.label;
    }
}

// A primary key held twice is refused on the way up, and the table stays loading.
TEST(ValidateData, ARepeatedKeyIsRefused)
{
    LoadedModel m(nullptr);
    m.bills({bill(1, "A"), bill(2, "B"), bill(1, "C")});
    const Refusal refusal = toOperating(m);
    EXPECT_EQ(refusal.code, int(KTBCode::RecordOfIDExists));
    EXPECT_EQ(m.bill->mode(), CKTBTable::mdLoading);
}

TEST(ValidateData, ForeignKeysParentChainsAndOwnChecks)
{
    const struct {
        const char *label;
        std::vector<Row> rows;
        int code;
    } cases[] = {
        {"valid", {bill(1, "A"), {{"ID", 2}, {"Code", "B"}, {"HeadRef", 1}, {"Parent", 1}, {"Kind", 2}, {"Qty", 0}}}, 0},
        {"missing master", {bill(1, "A"), {{"ID", 2}, {"HeadRef", 5}, {"Qty", 1}}}, KTBCode::MasterValueNotExist},
        {"parent cycle",
         {{{"ID", 1}, {"Parent", 2}, {"Qty", 1}}, {{"ID", 2}, {"Parent", 1}, {"Qty", 1}}},
         KTBCode::CircularForeignKeyValue},
        {"required value missing", {bill(1, "A"), {{"ID", 2}, {"Code", "B"}}}, KTBCode::FieldCannotBeNull},
        {"unknown enumeration value", {{{"ID", 1}, {"Kind", 7}, {"Qty", 1}}}, KTBCode::EnumValueNotExist},
    };
    for (const auto &c : cases) {
        LoadedModel m(nullptr);
        m.bills(c.rows);
        const Refusal refusal = toOperating(m);
        EXPECT_EQ(refusal.code, c.code) << c.label << ": " << refusal.message.toStdString();
        EXPECT_EQ(m.model->mode(), c.code == 0 ? mOperating : mLoading) << c.label;
    }
}

} // namespace ktbvalidatedata_test
