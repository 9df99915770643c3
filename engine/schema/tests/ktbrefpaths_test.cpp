/*
 * Builds a small two-database model in memory and checks how reference paths such as Bill.Name or
 * ~BillID.Name find their table from a starting schema. The fixture creates the tables in mode 0,
 * and the tests that resolve paths switch the model to mode 2 first. The route rules are tried on
 * field and macro codes, on bare paths with their error codes, and on expressions whose parser
 * binds several paths. The last test checks table names in friend lists and stays in mode 0. The
 * schema pointers are borrowed from the model, so they must not be used after its release.
 */
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmacrodefs.h"
#include "ktbmodel.h"
#include "ktbmodeldatatypes.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbparserfactory.h"
#include "ktbrefchecks.h"
#include "ktbschemalists.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <functional>
#include <memory>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrefpaths_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

// Runs f and turns a KVNException into its code and message so that a test can compare them. Code
// 0 stands for no exception; exceptions of other types pass through.
Raised raised(const std::function<void()> &f)
{
    Raised r;
    try {
        f();
    } catch (const KVNException &e) {
        r.code = e.code();
        r.message = e.message();
    }
    return r;
}

// Database Main: Project <- Bill <- Item (Item.BillID), Twin with two keys to Bill, and
// Other.Stock in a second database.
class RefPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelDataTypes();
        model = createModel(true, nullptr);
        model->setMode(0);
        main = database("Main");
        other = database("Other");
        project = table(main, "Project");
        bill = table(main, "Bill");
        item = table(main, "Item");
        twin = table(main, "Twin");
        stock = table(other, "Stock");
        // All five tables get a Name field, so a .Name path that finds nothing fails on its table
        // part and not on the field.
        for (CKTBTableSchema *s : {project, bill, item, twin, stock})
            field(s, fkNormalData, "Name", dtString);
        field(item, fkNormalData, "Qty", dtDouble);
        key(bill, "ProjectID", "Project");
        key(item, "BillID", "Bill");
        key(twin, "B1", "Bill");
        key(twin, "B2", "Bill");
    }
    void TearDown() override
    {
        model->Release();
    }
    // Hands back a borrowed pointer: the local reference is dropped after add(), and the cast that
    // follows relies on the model keeping the database alive.
    CKTBDatabase *database(const char *name)
    {
        IKTBDatabase *d = model->New(QString::fromUtf8(name), QString());
        model->add(d);
        d->Release();
        return dynamic_cast<CKTBDatabase *>(d);
    }
    // Ownership works as in database(): the table list keeps the table after Release(). The ID key
    // is inserted first, so it has field index 0.
    CKTBTableSchema *table(CKTBDatabase *db, const char *name)
    {
        CKTBTable *t = db->tableList()->newTable(0);
        t->setName(QString::fromUtf8(name));
        db->tableList()->add(t);
        t->Release();
        field(t->schema(), fkPrimaryKey, "ID", dtLongInt);
        return t->schema();
    }
    // Index -1 appends, so the fields stand in the order of the calls.
    CKTBFieldSchema *field(CKTBTableSchema *s, int kind, const char *name, int type)
    {
        CKTBFieldSchema *f = s->fieldSchemaList()->insertField(-1, kind);
        f->setFieldName(QString::fromUtf8(name));
        f->setDataType(type);
        return f;
    }
    // The master is given by table name, and two keys may name the same one, as those of twin do.
    void key(CKTBTableSchema *s, const char *name, const char *master)
    {
        auto *k = dynamic_cast<CKTBForeignKeyFieldSchema *>(s->fieldSchemaList()->insertField(-1, fkForeignKey));
        k->setFieldName(QString::fromUtf8(name));
        k->setMasterTableName(QString::fromUtf8(master));
    }
    // Writes the route as the key fields it follows, for example "BillID,ProjectID" from Item to
    // Project. An empty text means that no step is taken.
    QString steps(CKTBRefInfo *ref)
    {
        QStringList names;
        for (int i = 0; i < ref->stepCount(); ++i) {
            auto *f = dynamic_cast<CKTBFieldSchema *>(ref->pathField(i));
            names << (f ? f->fieldName() : QStringLiteral("-"));
        }
        return names.join(QLatin1Char(','));
    }

    CKTBModel *model = nullptr;
    CKTBDatabase *main = nullptr;
    CKTBDatabase *other = nullptr;
    CKTBTableSchema *project = nullptr;
    CKTBTableSchema *bill = nullptr;
    CKTBTableSchema *item = nullptr;
    CKTBTableSchema *twin = nullptr;
    CKTBTableSchema *stock = nullptr;
};
} // namespace

TEST_F(RefPathTest, CodesResolveToTheirTables)
{
    model->setMode(2);
    struct Case {
        CKTBTableSchema *from;
        const char *code;
        CKTBTableSchema *target; // null: no reference
        const char *steps;
        // Expected refTableKind: 1 for the starting table itself, 4 for a table reached through
        // master keys, 13 for a table taken alone before a macro. Rows without a target do not
        // compare it.
        int route;
    };
    // A plain table name is searched along the master keys: from Item, Project is found by BillID
    // to Bill and then ProjectID to Project. A leading ~ names the key field itself, which is how
    // Twin can choose B2 where the name Bill alone is ambiguous.
    const Case cases[] = {
        {item, "Qty", item, "", 1},
        {item, "Item.Qty", item, "", 1},
        {item, "Main.Item.Qty", item, "", 1},
        {item, "Bill.Name", bill, "BillID", 4},
        {item, "Project.Name", project, "BillID,ProjectID", 4},
        {item, "~BillID.Name", bill, "BillID", 4},
        {item, "~BillID.~ProjectID.Name", project, "BillID,ProjectID", 4},
        {item, "Main.~BillID.Name", bill, "BillID", 4},
        {item, "Bill.Name[ID>1].Count", bill, "", 13}, // a macro name: the table alone
        {item, "Other.Stock.Name[ID>0].Count", stock, "", 13},
        {item, "Other.Stock.Name", nullptr, "", 0}, // a field of a table off the master route
        {twin, "Bill.Name", nullptr, "", 0},           // two keys to one master
        {twin, "~B2.Name", bill, "B2", 4},
        {item, "~Qty.Name", nullptr, "", 0},
        {item, "~Nothing.Name", nullptr, "", 0},
        {item, "Nowhere.Name", nullptr, "", 0},
        {item, "Other.Bill.Name", nullptr, "", 0},
        {project, "Bill.Name", nullptr, "", 0}, // a detail is not on a master route
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        std::unique_ptr<CKTBRefVarInfoEx> ref(c.from->createRefInfo(QString::fromUtf8(c.code)));
        // A code that cannot be resolved gives null and no exception here; the continue keeps that
        // null away from the checks below.
        if (!c.target) {
            EXPECT_EQ(ref, nullptr);
            continue;
        }
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(ref->schema(), c.target);
        EXPECT_EQ(steps(ref.get()), QString::fromUtf8(c.steps));
        EXPECT_EQ(refTableKind(c.from, ref.get()), c.route);
    }
}

TEST_F(RefPathTest, PathErrorsCarryTheirCodes)
{
    model->setMode(2);
    struct Case {
        CKTBTableSchema *from;
        const char *path;
        int code;
    };
    // In order: two keys lead to Bill, Qty is not a foreign key, no such table exists, and Item is
    // a detail of Bill and so not on Bill's master route.
    const Case cases[] = {
        {twin, "Bill", 5013}, {item, "~Qty", 5009}, {item, "Nowhere", 5039}, {item, "~BillID.Item", 5039},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        CKTBRefVarInfo ref;
        ref.setName(QStringLiteral("Name")); // a field code chooses the route through masters
        QString text;
        int32_t code = 0;
        // resolvePath does not throw for these: it returns false and fills in the text and the
        // code.
        EXPECT_FALSE(c.from->resolvePath(QString::fromUtf8(c.path), &ref, true, text, code));
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(text.isEmpty());
    }
    // An empty step between two dots throws, whereas an unknown table name in the same call gives
    // null.
    EXPECT_EQ(raised([&] { item->createRefInfo(QStringLiteral("Bill..Name")); }).code, 5039);

    // Without a field code the table is taken alone, so the step count is 0 although a key route
    // from Item to Bill exists.
    std::unique_ptr<CKTBRefInfo> table(item->resolveRefInfo(QStringLiteral("Bill"), false, false));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->schema(), bill);
    EXPECT_EQ(table->stepCount(), 0);
    // The last argument chooses how failure is reported: false gives null, true throws with the
    // path in the message.
    EXPECT_EQ(item->resolveRefInfo(QStringLiteral("Nowhere"), true, false), nullptr);
    const Raised r = raised([&] { item->resolveRefInfo(QStringLiteral("Nowhere"), true, true); });
    EXPECT_EQ(r.code, 5039);
    EXPECT_EQ(r.message, QStringLiteral("Reference path of Code[Nowhere] invalid"));
    EXPECT_EQ(item->resolveTableSchema(QStringLiteral("Other.Stock")), stock);
}

TEST_F(RefPathTest, ExpressionsBindDottedPaths)
{
    model->setMode(2);
    std::unique_ptr<CKTBParser> p(
        CKTBParserFactory::createSchemaExprParser(QStringLiteral("Project.Name + Bill.Name"), true, false, item));
    // References are numbered as they appear in the text, Project first. The assertion guards the
    // indexed access below.
    ASSERT_EQ(p->refInfoCount(), 2);
    EXPECT_EQ(p->refInfos(0)->schema(), project);
    EXPECT_EQ(p->refVarInfos(0)->kind(), rkField);
    EXPECT_EQ(p->refInfos(1)->schema(), bill);
    EXPECT_EQ(p->refInfos(1)->stepCount(), 1);
    // A calculation over a master path needs the record context.
    EXPECT_EQ(raised([&] { checkSchemaReferences(p.get(), item, item, false, false, false, true); }).code, -1);
    // The same parser passes once the fourth and fifth arguments are true; an exception here would
    // fail the test.
    checkSchemaReferences(p.get(), item, item, true, true, false, true);

    const Raised unbound = raised([&] {
        delete CKTBParserFactory::createSchemaExprParser(QStringLiteral("Nowhere.Name"), true, false, item);
    });
    EXPECT_TRUE(unbound.message.contains(QStringLiteral("Nowhere.Name"))) << unbound.message.toStdString();
    // The parser reports an unbound name with an error of its own, not with the path code 5039.
    EXPECT_NE(unbound.code, 5039);
}

TEST_F(RefPathTest, FriendTables)
{
    struct Case {
        const char *names;
        int code;
    };
    // Bill gets a code field and Project does not, which separates the accepted name from the one
    // refused with 5054.
    bill->keyValueMacroSchema()->setCodeFieldName(QStringLiteral("Name"));
    const Case cases[] = {
        {"Item", 5053}, {"Nowhere", 5053}, {"Bill;;Project", 5053}, {"Project", 5054}, {"Bill", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names);
        item->setKeyValueMacroFriendTableNames(QString::fromUtf8(c.names));
        EXPECT_EQ(raised([&] { item->buildFriendTables(); }).code, c.code);
        // A failed build leaves no list, even for "Bill;;Project", where the first name is good
        // and the empty entry fails.
        if (c.code)
            EXPECT_EQ(item->friendTables(), nullptr);
    }
    // These checks read the state left by the last case, so the accepted name "Bill" has to stay
    // at the end of the table.
    ASSERT_EQ(item->friendTableSchemas().size(), 1u);
    EXPECT_EQ(item->friendTableSchemas().front(), bill);
    EXPECT_TRUE(item->referencedTables().contains(bill));
}

} // namespace ktbrefpaths_test
