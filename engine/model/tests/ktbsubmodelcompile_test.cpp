// Building sub-models from an operating model and a configuration.
#include "ktbsubmodelcompile.h"
#include "kvnexception.h"
#include "ktbcalcfieldschema.h"
#include "ktbconstdefs.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbeventcontainers.h"
#include "ktbeventlists.h"
#include "ktbfieldschema.h"
#include "ktbmacrodefs.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodeltables.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbvariables.h"
#include "ktestsupport.h"
#include "kxpinterfaces.h"
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

inline void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsubmodelcompile_test {

namespace {

QString messageOf(const std::function<void()> &run, int *code = nullptr)
{
    try {
        run();
    } catch (const KVNException &e) {
        if (code)
            *code = e.code();
        return e.message();
    }
    return QString();
}

class Refuser : public KInterfaceObject, public IKTBBeforeGetSubModelEvent {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBModel *, IKTBSubModelInfo *, bool *accept) override { *accept = false; }
};

// Reads what the compilation declared on the source while it runs.
class Watcher : public KInterfaceObject, public IKTBBeforeGetSubModelEvent {
public:
    explicit Watcher(CKTBModel *model) : m_model(model) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBModel *, IKTBSubModelInfo *, bool *) override
    {
        if (IKTBVariable *variable = m_model->findVariable(QStringLiteral("Limit"))) {
            IKXPData *value = variable->value();
            limit = value ? value->asFloat() : -1;
            kSafeRelease(value);
            variable->Release();
        }
        if (IKTBVariable *variable = m_model->findVariable(QStringLiteral("_ResultModel"))) {
            IKXPData *value = variable->value();
            IUnknown *held = value ? value->asInterface() : nullptr;
            result = held;
            kSafeRelease(held);
            kSafeRelease(value);
            variable->Release();
        }
    }
    double limit = -1;
    IUnknown *result = nullptr;

private:
    CKTBModel *m_model;
};

// "Business": Head (ID, Code, Up: a tree) and Line (ID, HID -> Head, Qty, Price, Amount = Qty*Price);
// "Rates": Rate (ID, Code). The model is operating.
struct SubModels : ::testing::Test {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBSubModelInfo *info = nullptr;
    CKTBTable *head = nullptr;
    CKTBTable *line = nullptr;
    CKTBTable *note = nullptr;
    CKTBTable *bid = nullptr;
    CKTBFieldSchema *items = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(ktbGetEngine(&engine), 0);
        model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        model->setMode(mDesign);
        model->setName(QStringLiteral("Project"));
        model->setAliasName(QStringLiteral("P"));
        CKTBDatabase *business = addDatabase("Business");
        head = addTable(business, "Head");
        field(head, fkPrimaryKey, "ID", dtLongInt);
        field(head, fkNormalData, "Code", dtString);
        key(head, "Up", "Head");
        line = addTable(business, "Line");
        field(line, fkPrimaryKey, "ID", dtLongInt);
        key(line, "HID", "Head");
        field(line, fkNormalData, "Qty", dtDouble);
        field(line, fkNormalData, "Price", dtDouble);
        dynamic_cast<IKTBCalcFieldSchema *>(field(line, fkCalc, "Amount", dtDouble))->setCalcExpr(QStringLiteral("Qty*Price"));
        // Note: texts that reach Head through its key.
        note = addTable(business, "Note");
        field(note, fkPrimaryKey, "ID", dtLongInt);
        key(note, "HID", "Head");
        dynamic_cast<IKTBCalcFieldSchema *>(field(note, fkCalc, "HCode", dtString))->setCalcExpr(QStringLiteral("~HID.Code"));
        dynamic_cast<IKTBCalcFieldSchema *>(field(note, fkCalc, "Twice", dtLongInt))->setCalcExpr(QStringLiteral("ID*2"));
        field(note, fkNormalData, "Txt", dtString)->setReadonlyExpr(QStringLiteral("~HID.Code = 'Z'"));
        IKTBCustomMacroDef *macro = note->schema()->customMacroDefsObject()->insert(-1);
        macro->setCode(QStringLiteral("HeadCode"));
        macro->setExpression(QStringLiteral("~HID.ID + 1"));
        macro->Release();
        // Bid: rows of its own in the nested table Items (ID, Name).
        bid = addTable(business, "Bid");
        field(bid, fkPrimaryKey, "ID", dtLongInt);
        items = field(bid, fkNestedTable, "Items", dtTable);
        CKTBFieldSchema *itemKey = items->nestedTableSchema()->fieldSchemaList()->insertField(-1, fkPrimaryKey);
        itemKey->setFieldName(QStringLiteral("ID"));
        itemKey->setDataType(dtLongInt);
        CKTBFieldSchema *itemName = items->nestedTableSchema()->fieldSchemaList()->insertField(-1, fkNormalData);
        itemName->setFieldName(QStringLiteral("Name"));
        itemName->setDataType(dtString);
        CKTBConstDef *c = model->constDefsObj()->insertConst(-1);
        c->setCode(QStringLiteral("Rate"));
        c->setValue(QStringLiteral("3"));
        CKTBTable *rate = addTable(addDatabase("Rates"), "Rate");
        field(rate, fkPrimaryKey, "ID", dtLongInt);
        field(rate, fkNormalData, "Code", dtString);
        model->setMode(mLoading);
        // Heads 1 A, 2 B (child of 1), 3 C (child of 2), 4 D.
        row(head, {1, "A", QVariant()});
        row(head, {2, "B", 1});
        row(head, {3, "C", 2});
        row(head, {4, "D", QVariant()});
        row(line, {10, 1, 2.0, 3.0});
        row(line, {11, 2, 6.0, 1.0});
        row(line, {12, 4, 8.0, 0.5});
        row(rate, {1, "R"});
        row(bid, {1});
        CKTBTable *inner = bid->recordAt(0)->nestedTable(items);
        row(inner, {1, "a"});
        row(inner, {2, "b"});
        model->setMode(mOperating);
        info = new CKTBSubModelInfo(model->engineObj());
        info->AddRef();
    }
    void TearDown() override
    {
        if (info)
            info->Release();
        if (model)
            model->Release();
        engine->Release();
    }

    CKTBDatabase *addDatabase(const char *name)
    {
        IKTBDatabase *d = model->New(QString::fromLatin1(name), QString());
        model->add(d);
        d->Release();
        return model->databaseAt(model->databaseCount() - 1);
    }
    static CKTBTable *addTable(CKTBDatabase *db, const char *name)
    {
        CKTBTable *table = db->tableList()->newTable(tkNormalTable);
        table->setName(QString::fromLatin1(name));
        db->tableList()->add(table);
        table->Release();
        return table;
    }
    static CKTBFieldSchema *field(CKTBTable *table, int kind, const char *name, int type)
    {
        CKTBFieldSchema *fs = table->schema()->fieldSchemaList()->insertField(-1, kind);
        fs->setFieldName(QString::fromLatin1(name));
        fs->setDataType(type);
        return fs;
    }
    static void key(CKTBTable *table, const char *name, const char *master)
    {
        CKTBFieldSchema *fs = field(table, fkForeignKey, name, dtLongInt);
        dynamic_cast<IKTBForeignKeyFieldSchema *>(fs)->setMasterTableName(QString::fromLatin1(master));
    }
    static void row(CKTBTable *table, const QVariantList &values)
    {
        CKTBRecord *r = table->createRecord();
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull())
                r->storeVariant(table->schema()->fieldSchemaAt(i), values[i]);
        table->attachRecord(-1, r);
        r->Release();
    }

    KTBSubModelTableInfo *describe(const char *database, const char *table, const char *filter = "")
    {
        KTBSubModelTableInfo *t = info->tableInfos()->add(QString::fromLatin1(database), QString::fromLatin1(table));
        t->setFilter(QString::fromLatin1(filter));
        return t;
    }
    static KTBSubModelFieldInfo *all(KTBSubModelTableInfo *table, const char *entry = "*")
    {
        return table->fieldInfos()->add(QString::fromLatin1(entry));
    }

    // One reference for the test; released by the holder.
    struct Result {
        CKTBModel *m = nullptr;
        ~Result()
        {
            if (m)
                m->Release();
        }
        CKTBTable *table(const char *database, const char *name) const
        {
            return m ? m->findTable(QString::fromLatin1(database), QString::fromLatin1(name), nullptr) : nullptr;
        }
    };
    void compile(Result &out, bool schemaOnly = false, bool reconcile = true)
    {
        out.m = compileSubModel(model, info, true, schemaOnly, reconcile);
    }

    // The values of one field of every record, as text.
    static QStringList column(CKTBTable *table, const char *name)
    {
        QStringList out;
        if (!table)
            return {QStringLiteral("<no table>")};
        CKTBFieldSchema *fs = table->schema()->fieldSchemaList()->findField(QString::fromLatin1(name));
        if (!fs)
            return {QStringLiteral("<no field>")};
        for (int i = 0; i < table->recordCount(); ++i)
            out << (table->recordAt(i)->isFieldNull(fs) ? QStringLiteral("null") : table->recordAt(i)->fieldAsString(fs));
        return out;
    }
    static QStringList fieldNames(CKTBTable *table)
    {
        QStringList out;
        for (int i = 0; table && i < table->schema()->fieldCount(); ++i)
            out << table->schema()->fieldSchemaAt(i)->fieldName();
        return out;
    }
};

} // namespace

TEST_F(SubModels, OnlyAnOperatingModelGivesSubModels)
{
    CKTBModel *design = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
    design->setMode(mDesign);
    int code = 0;
    EXPECT_EQ(messageOf([&] { compileSubModel(design, info, true, false, true); }, &code),
              QStringLiteral("Current operation can be executed in operating period only"));
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(design->inTransaction());
    design->Release();
}

TEST_F(SubModels, AnEmptyConfigurationGivesAnEmptyModelWithTheNames)
{
    Result r;
    compile(r);
    ASSERT_NE(r.m, nullptr);
    EXPECT_EQ(r.m->databaseCount(), 0);
    EXPECT_EQ(r.m->name(), QStringLiteral("Project"));
    EXPECT_EQ(r.m->aliasName(), QStringLiteral("P"));
    ASSERT_EQ(r.m->constDefsObj()->count(), 1);
    EXPECT_EQ(r.m->mode(), mLoading);
    EXPECT_FALSE(model->inTransaction());
}

TEST_F(SubModels, FiltersAndLinksChooseTheRecords)
{
    struct Case {
        const char *name;
        const char *headFilter;
        const char *lineFilter;
        const char *byMaster;  // of Line
        const char *master;    // of Line
        QStringList heads;
        QStringList lines;
        QStringList lineHeads;
    } cases[] = {
        {"no filter, no links", "", "", "", "", {"1", "2", "3", "4"}, {"10", "11", "12"}, {"1", "2", "4"}},
        {"filters alone", "Code = 'A'", "Qty > 5", "", "", {"1"}, {"11", "12"}, {"null", "null"}},
        {"details of the chosen masters", "Code = 'B'", "", "HID", "", {"2"}, {"11"}, {"2"}},
        {"masters of the chosen details", "", "Qty > 7", "", "HID", {"4"}, {"12"}, {"4"}},
        {"both links", "Code = 'A'", "Qty > 7", "HID", "HID", {"1", "4"}, {"10", "12"}, {"1", "4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        info->tableInfos()->clear();
        all(describe("Business", "Head", c.headFilter));
        KTBSubModelTableInfo *lines = describe("Business", "Line", c.lineFilter);
        all(lines);
        if (*c.byMaster)
            lines->setFilterByMasterFieldNames({QString::fromLatin1(c.byMaster)});
        if (*c.master)
            lines->setFilterMasterFieldNames({QString::fromLatin1(c.master)});
        Result r;
        compile(r);
        ASSERT_NE(r.m, nullptr);
        EXPECT_EQ(column(r.table("Business", "Head"), "ID"), c.heads);
        EXPECT_EQ(column(r.table("Business", "Line"), "ID"), c.lines);
        EXPECT_EQ(column(r.table("Business", "Line"), "HID"), c.lineHeads) << "a key whose master was not taken is null";
        EXPECT_EQ(fieldNames(r.table("Business", "Line")), (QStringList{"ID", "HID", "Qty", "Price", "Amount"}));
    }
}

TEST_F(SubModels, TreeKeysSpreadDownAndUp)
{
    for (bool down : {true, false}) {
        SCOPED_TRACE(down);
        info->tableInfos()->clear();
        KTBSubModelTableInfo *heads = describe("Business", "Head", "Code = 'B'");
        all(heads);
        if (down)
            heads->setFilterByMasterFieldNames({QStringLiteral("Up")});
        else
            heads->setFilterMasterFieldNames({QStringLiteral("Up")});
        Result r;
        compile(r);
        ASSERT_NE(r.m, nullptr);
        EXPECT_EQ(column(r.table("Business", "Head"), "ID"), down ? QStringList({"2", "3"}) : QStringList({"1", "2"}));
    }
}

TEST_F(SubModels, ForeignKeysOutsideTheSubModel)
{
    // A key kept without its master can only be looked at in the design period.
    struct Case {
        bool reconcile;
        bool force;
        int kind;
    } cases[] = {{true, false, fkNormalData}, {true, true, fkForeignKey}, {false, false, fkForeignKey}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.reconcile << c.force);
        info->tableInfos()->clear();
        info->tableInfos()->setForceForeignKey(c.force);
        all(describe("Business", "Line"));
        Result r;
        compile(r, c.kind == fkForeignKey, c.reconcile);
        ASSERT_NE(r.m, nullptr);
        CKTBTable *lines = r.table("Business", "Line");
        ASSERT_NE(lines, nullptr);
        CKTBFieldSchema *hid = lines->schema()->fieldSchemaAt(1);
        EXPECT_EQ(hid->fieldKind(), c.kind);
        if (c.kind == fkNormalData) {
            EXPECT_EQ(hid->dataType(), dtLongInt);
            EXPECT_EQ(column(lines, "HID"), (QStringList{"1", "2", "4"})) << "a plain field keeps the stored key";
        }
    }
}

TEST_F(SubModels, ReconcilingDropsWhatPointsOutside)
{
    all(describe("Business", "Note"));
    for (bool reconcile : {true, false}) {
        SCOPED_TRACE(reconcile);
        Result r;
        compile(r, true, reconcile);
        ASSERT_NE(r.m, nullptr);
        CKTBTableSchema *schema = r.table("Business", "Note")->schema();
        ASSERT_EQ(fieldNames(r.table("Business", "Note")), (QStringList{"ID", "HID", "HCode", "Twice", "Txt"}));
        EXPECT_EQ(schema->fieldSchemaAt(1)->fieldKind(), reconcile ? fkNormalData : fkForeignKey);
        EXPECT_EQ(schema->fieldSchemaAt(2)->fieldKind(), reconcile ? fkNormalData : fkCalc);
        EXPECT_EQ(schema->fieldSchemaAt(3)->fieldKind(), fkCalc) << "a calculation inside the table stays";
        EXPECT_EQ(schema->fieldSchemaAt(4)->readonlyExpr().isEmpty(), reconcile);
        EXPECT_EQ(schema->customMacroDefsObject()->count(), reconcile ? 0 : 1);
    }
    // With the master taken over too, everything resolves.
    all(describe("Business", "Head"));
    Result r;
    compile(r, true, true);
    CKTBTableSchema *schema = r.table("Business", "Note")->schema();
    EXPECT_EQ(schema->fieldSchemaAt(1)->fieldKind(), fkForeignKey);
    EXPECT_EQ(schema->fieldSchemaAt(2)->fieldKind(), fkCalc);
    EXPECT_FALSE(schema->fieldSchemaAt(4)->readonlyExpr().isEmpty());
    EXPECT_EQ(schema->customMacroDefsObject()->count(), 1);
}

TEST_F(SubModels, NestedRowsTravelWithTheirRecord)
{
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited);
        info->tableInfos()->clear();
        KTBSubModelTableInfo *bids = describe("Business", "Bid");
        if (edited)
            bids->fieldInfos()->add(QStringLiteral("Items"));
        all(bids);
        Result r;
        compile(r);
        CKTBTable *copy = r.table("Business", "Bid");
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(copy->recordCount(), 1);
        CKTBFieldSchema *copyItems = copy->schema()->fieldSchemaList()->findField(QStringLiteral("Items"));
        ASSERT_NE(copyItems, nullptr);
        CKTBTable *inner = copy->recordAt(0)->nestedTable(copyItems);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(column(inner, "Name"), (QStringList{"a", "b"}));
        EXPECT_NE(inner, bid->recordAt(0)->nestedTable(items));
    }
}

TEST_F(SubModels, FieldDescriptions)
{
    KTBSubModelTableInfo *lines = describe("Business", "Line", "ID = 10");
    lines->setResultTableName(QStringLiteral("Extract.Items"));
    lines->setDisplayName(QStringLiteral("Items"));
    lines->fieldInfos()->add(QStringLiteral("ID"));
    KTBSubModelFieldInfo *amount = lines->fieldInfos()->add(QStringLiteral("Amount"));
    amount->setFieldKind(fkNormalData);
    amount->usedPropNames()->add(QStringLiteral("FieldKind"));
    KTBSubModelFieldInfo *price = lines->fieldInfos()->add(QStringLiteral("Price"));
    price->setDataType(dtString);
    price->usedPropNames()->add(QStringLiteral("DataType"));
    KTBSubModelFieldInfo *tenfold = lines->fieldInfos()->add(QStringLiteral("Tenfold"));
    tenfold->setIsNewField(true);
    tenfold->setFieldKind(fkNormalData);
    tenfold->setDataType(dtDouble);
    tenfold->setExpression(QStringLiteral("Qty*10"));
    all(lines, "*-[Price,Amount]");
    Result r;
    compile(r);
    ASSERT_NE(r.m, nullptr);
    CKTBTable *items = r.table("Extract", "Items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->schema()->displayName(), QStringLiteral("Items"));
    // Described fields first, then the rest of the source in its order.
    EXPECT_EQ(fieldNames(items), (QStringList{"ID", "Amount", "Price", "Tenfold", "HID", "Qty"}));
    // A calculation taken over as data keeps its type; a changed data type converts the values.
    EXPECT_EQ(items->schema()->fieldSchemaAt(1)->fieldKind(), fkNormalData);
    EXPECT_EQ(items->schema()->fieldSchemaAt(1)->dataType(), dtDouble);
    EXPECT_EQ(items->schema()->fieldSchemaAt(2)->dataType(), dtString);
    EXPECT_FALSE(items->schema()->fieldSchemaAt(2)->applyUpdateEnabled());
    EXPECT_EQ(column(items, "Price"), QStringList{"3"});
    EXPECT_EQ(column(items, "Tenfold"), QStringList{"20"});
    EXPECT_EQ(column(items, "Qty"), QStringList{"2"});
    EXPECT_EQ(column(items, "Amount"), QStringList{"6"}) << "the computed value, taken over as data";
}

TEST_F(SubModels, ASourceBackFromDesignComputesAgain)
{
    CKTBTable *line = model->findTable(QStringLiteral("Business"), QStringLiteral("Line"), nullptr);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(column(line, "Amount"), (QStringList{"6", "6", "4"})) << "computed when loading ended";
    int code = 0;
    EXPECT_EQ(messageOf([&] { model->setMode(mDesign); }, &code), QString());
    EXPECT_EQ(messageOf([&] { model->setMode(mOperating); }, &code), QString()) << code;
    EXPECT_EQ(column(line, "Amount"), (QStringList{"6", "6", "4"}));
    Result r;
    all(describe("Business", "Line", "ID = 12"));
    compile(r);
    ASSERT_NE(r.m, nullptr);
    EXPECT_EQ(column(r.table("Business", "Line"), "Amount"), QStringList{"null"}) << "calculations are not copied";
    EXPECT_EQ(messageOf([&] { r.m->setMode(mOperating); }, &code), QString()) << code;
    EXPECT_EQ(column(r.table("Business", "Line"), "Amount"), QStringList{"4"}) << "the result computes its own";
}

TEST_F(SubModels, RefusedConfigurations)
{
    struct Case {
        const char *name;
        std::function<void()> describe;
        const char *message;
    } cases[] = {
        {"wildcard with letters", [&] { all(describe("Business", "Line"), "*A"); }, "Invalid Edit Field Name[*A] of Table[Line]"},
        {"missing field", [&] { describe("Business", "Line")->fieldInfos()->add(QStringLiteral("Nope")); },
         "Invalid Edit Field Name[Nope] of Table[Line]"},
        {"missing table", [&] { describe("Business", "None"); }, "Table name Business.None invalid"},
        {"new table with an edited field",
         [&] {
             KTBSubModelTableInfo *t = describe("", "");
             t->setResultTableName(QStringLiteral("Fresh"));
             t->fieldInfos()->add(QStringLiteral("ID"));
         },
         "新表只允许定义新字段"},
        {"same result twice",
         [&] {
             describe("Business", "Line");
             describe("Business", "Line");
         },
         "Table name[Business.Line] has existed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        info->tableInfos()->clear();
        c.describe();
        int code = 0;
        EXPECT_EQ(messageOf([&] { compileSubModel(model, info, true, false, true); }, &code), QString::fromUtf8(c.message));
        EXPECT_EQ(code, -1);
        EXPECT_FALSE(model->inTransaction()) << "the transaction is rolled back";
        EXPECT_EQ(model->mode(), mOperating);
    }
}

TEST_F(SubModels, SchemaOnlyAndSorting)
{
    KTBSubModelTableInfo *lines = describe("Business", "Line");
    all(lines);
    lines->setSortFieldNames({QStringLiteral("Price")});
    {
        Result r;
        compile(r, true);
        ASSERT_NE(r.m, nullptr);
        EXPECT_EQ(r.m->mode(), mDesign);
        ASSERT_NE(r.table("Business", "Line"), nullptr);
        EXPECT_EQ(r.table("Business", "Line")->recordCount(), 0);
    }
    Result r;
    compile(r);
    EXPECT_EQ(column(r.table("Business", "Line"), "ID"), (QStringList{"12", "11", "10"}));
}

TEST_F(SubModels, ARefusingHandlerGivesNoModel)
{
    all(describe("Business", "Line"));
    model->modelEventContainer()->beforeGetSubModelList()->add(new Refuser, QStringLiteral("h"), false);
    Result r;
    compile(r);
    EXPECT_EQ(r.m, nullptr);
    EXPECT_FALSE(model->inTransaction());
}

TEST_F(SubModels, ParametersAreDeclaredOnTheSource)
{
    info->parameters()->add(new KTBSubModelParameter(info->parameters(), QStringLiteral("Limit"), 11));
    info->parameters()->setAsFloat(QStringLiteral("Limit"), 5);
    all(describe("Business", "Line"));
    Watcher *watcher = new Watcher(model);
    watcher->AddRef();
    model->modelEventContainer()->beforeGetSubModelList()->add(watcher, QStringLiteral("w"), false);
    Result r;
    compile(r);
    ASSERT_NE(r.m, nullptr);
    EXPECT_DOUBLE_EQ(watcher->limit, 5);
    EXPECT_EQ(watcher->result, static_cast<IUnknown *>(r.m->modelIntf()));
    // Withdrawn once the sub-model is built.
    EXPECT_EQ(model->findVariable(QStringLiteral("Limit")), nullptr);
    EXPECT_EQ(model->findVariable(QStringLiteral("_ResultModel")), nullptr);
    watcher->Release();
}

TEST_F(SubModels, TheModelEntriesAndTheFitTest)
{
    all(describe("Business", "Line", "ID = 11"));
    const QString path = ktest::tempDir() + QStringLiteral("/submodel.xml");
    KTBSubModelCfgXML().saveToFile(path, info);
    IKTBModel *fromFile = model->getSubModel(path, true, false, true);
    ASSERT_NE(fromFile, nullptr);
    CKTBModel *sub = ktbModelFromInterface(fromFile);
    EXPECT_EQ(column(sub->findTable(QStringLiteral("Business"), QStringLiteral("Line"), nullptr), "ID"), QStringList{"11"});
    fromFile->Release();
    IKTBModel *fromInfo = model->getSubModel(static_cast<IKTBSubModelInfo *>(info), true, false, true);
    ASSERT_NE(fromInfo, nullptr);
    fromInfo->Release();
    const QString missing = ktest::tempDir() + QStringLiteral("/none.xml");
    EXPECT_EQ(messageOf([&] { model->getSubModel(missing, true, false, true); }),
              QStringLiteral("SubModelInfo configuration file %1 does not exist").arg(missing));

    EXPECT_TRUE(canExtractSubModel(model, info));
    info->tableInfos()->item(0)->fieldInfos()->add(QStringLiteral("Nope"));
    EXPECT_FALSE(canExtractSubModel(model, info));
    info->tableInfos()->clear();
    describe("Business", "None");
    EXPECT_FALSE(canExtractSubModel(model, info));
    EXPECT_FALSE(model->inUpdate());
}

} // namespace ktbsubmodelcompile_test
