/*
 * Saves models as JSON, loads them again, and compares the result with fixed texts, member layouts
 * and refusal messages. Source builds a small operating model in code; savedDocument and
 * tableObject open its saved file as JSON, and contents turns a model's records into text lines so
 * that two models can be compared. The refusal tests write small documents by hand, load them into
 * a fresh model, and check the message and what the model holds afterwards. The files go to one
 * temporary folder, so tests have to keep their file names apart.
 */
#include "ktbjsonmodel.h"
#include "ksavefile.h"
#include "kcomstream.h"
#include "kvnexception.h"
#include "text/kgbkcodec.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "ktbenumfieldschema.h"
#include "ktbexprfieldschema.h"
#include "ktbextprops.h"
#include "ktbmacrodefs.h"
#include "ktbpersisttestmodel.h"
#include "ktbrecord.h"
#include "ktbrecordtext.h"
#include "ktbruledefs.h"
#include "ktbscripts.h"
#include "ktestsupport.h"
#include "ktbxmlwriter.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbjsonmodel_test {

namespace {

QString tempPath(const char *name) { return ktest::tempDir() + QLatin1Char('/') + QString::fromUtf8(name); }

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// with expected bytes or parse the result instead of testing for emptiness.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE leaves the function with a bare return. A failed open therefore
// ends this helper but not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // The file is closed, and its bytes flushed, when this object goes out of scope, so the caller
    // can load the path right after the call.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every record of every table as its record text, with the table's name in front.
QStringList contents(CKTBModel *model)
{
    KTBXmlRecordTexts texts;
    texts.domWriter = true;
    QStringList out;
    // Lines come in table order and then record order, so comparing two lists checks the order
    // too. A table without records adds no line, so a lost empty table has to be caught by a table
    // count.
    for (CKTBTable *table : model->allTables())
        for (int i = 0; i < table->recordCount(); ++i)
            out << table->name() + QLatin1Char(':') + texts.recordText(table->recordAt(i));
    return out;
}

// An operating model with definitions at every level, a normal table Bill with a field of each
// kind that matters and a property table Info.
struct Source {
    // Owns the model. The two table pointers below point into it and are not released here.
    ktest::PersistModel m;
    CKTBTable *bill = nullptr;
    // Stays null when the model is built with full set to false, which the record step of the
    // constructor tests for.
    CKTBTable *info = nullptr;

    // full: rules and a custom macro on Bill and the property table, with which the model
    // cannot go back to the design period yet.
    explicit Source(bool full = true)
    {
        CKTBModel *model = m.model;
        model->setName(QStringLiteral("Cost"));
        // A bare carriage return, so that the round trip shows what a line break turns into: it is
        // read back as a line feed and a space.
        model->setRemark(QStringLiteral("line\rtwo"));
        model->setBizVersion(QStringLiteral("7.1"));
        CKVNExtPropDef *prop = model->extPropDefsObj()->insert(-1);
        prop->setCode(QStringLiteral("Region"));
        prop->setValue(QString::fromUtf8("华东"));
        CKTBConstDef *rate = model->constDefsObj()->insertConst(-1);
        rate->setCode(QStringLiteral("Rate"));
        rate->setValue(QStringLiteral("3"));

        m.db->setLogCommand(false);
        CKTBScript *script = m.db->scriptList()->insertScript(-1);
        script->setName(QStringLiteral("Init"));
        script->setText(QStringLiteral("a;\r\nb;"));

        // The order of the fields is fixed: ID 0, Name 1, Qty 2, Price 3, Data 4, Level 5. addBill
        // and the tests address them by these positions, so a new field belongs at the end.
        bill = m.addTable("Bill");
        ktest::PersistModel::addField(bill, "ID", fkPrimaryKey, dtLongInt);
        ktest::PersistModel::addField(bill, "Name", fkNormalData, dtString);
        ktest::PersistModel::addField(bill, "Qty", fkNormalData, dtDouble);
        ktest::PersistModel::addField(bill, "Price", fkExpr, dtDouble);
        ktest::PersistModel::addField(bill, "Data", fkNormalData, dtBlob);
        auto *level = dynamic_cast<IKTBEnumFieldSchema *>(ktest::PersistModel::addField(bill, "Level", fkEnum, dtLongInt));
        level->setEnumNames(QStringLiteral("Low|High"));
        if (full) {
            addRules();
            info = m.addTable("Info", tkPropTable);
            ktest::PersistModel::addField(info, "Title", fkNormalData, dtText);
        }

        // The definitions are complete before the model goes to loading, and the records are
        // attached in that mode. Price of the first record is 5 because its expression Qty*2 is
        // computed from a Qty of 2.5.
        model->setMode(mLoading);
        // The running model computes the expression field again: its stored value matches its text.
        addBill(1, QStringLiteral("O'Brien, Ltd"), 2.5, 5, QStringLiteral("Qty*2"), QByteArray("\x01\xfe", 2), 1);
        // The sparse record: zero quantity and price, no expression and no data. Its record text
        // is 2,'钢筋',0,0:'',,0 with nothing between the commas where the data would stand.
        addBill(2, QString::fromUtf8("钢筋"), 0, 0, QString(), QByteArray(), 0);
        if (info)
            info->recordAt(0)->storeText(info->schema()->fieldSchemaAt(0), QString::fromUtf8("项目"));
        // Back to operating before any save, which is why the saved documents carry mode 2.
        model->setMode(mOperating);
    }

    // Needs bill to be set, so the constructor calls it after the table and its fields are there.
    void addRules()
    {
        CKTBRuleDef *rule = bill->schema()->insertRuleDefsObject()->insertRule(-1);
        rule->setName(QStringLiteral("PositiveQty"));
        rule->setConstraint(QStringLiteral("Qty >= 0"));
        rule->setRemark(QStringLiteral("r\rs"));
        rule->setConstraintErrMsg(QStringLiteral("Qty below 0"));
        // insertRule gives the general rule type, while the record constraint is set through the
        // read-only one. The cast is unchecked and rests on this collection making read-only
        // rules.
        auto *readonly = static_cast<CKTBReadonlyRuleDef *>(bill->schema()->readonlyRuleDefsObject()->insertRule(-1));
        readonly->setName(QStringLiteral("Locked"));
        readonly->setRecordConstraint(QStringLiteral("Qty > 100"));
        readonly->setConstraintErrMsg(QStringLiteral("Locked"));
        IKTBCustomMacroDef *macro = bill->schema()->customMacroDefsObject()->insert(-1);
        macro->setCode(QStringLiteral("Two"));
        macro->setExpression(QStringLiteral("1 + 1"));
        // Gives back the reference that insert handed out; the macro stays in the schema's
        // collection, from which the save writes it.
        macro->Release();
    }

    void addBill(int id, const QString &name, double qty, double price, const QString &expression,
                 const QByteArray &data, int level)
    {
        CKTBTableSchema *s = bill->schema();
        CKTBRecord *r = bill->createRecord();
        r->storeInteger(s->fieldSchemaAt(0), id);
        r->storeString(s->fieldSchemaAt(1), name);
        r->storeFloat(s->fieldSchemaAt(2), qty, false);
        // Price takes two stores, its value and then the text of its expression. The record text
        // shows both, joined by a colon, as in 5:'Qty*2'.
        r->storeFloat(s->fieldSchemaAt(3), price, false);
        r->storeExpressionText(s->fieldSchemaAt(3), expression);
        // Empty data is not stored at all, so the field is left as createRecord made it.
        if (!data.isEmpty())
            r->storeBlob(s->fieldSchemaAt(4), data);
        r->storeInteger(s->fieldSchemaAt(5), level);
        // Position -1 appends, so the record with ID 1 is at index 0 and the one with ID 2 at
        // index 1. The Release after it gives back the reference from createRecord, as the table
        // now holds the record.
        bill->attachRecord(-1, r);
        r->Release();
    }
};

// Saves the model under the given name and parses the file again. A file that cannot be read or
// parsed gives an empty object, not a failure, so the caller's checks have to notice it. The file
// is left in place and can be read once more by its name.
QJsonObject savedDocument(CKTBModel *model, bool compress, const char *name)
{
    const QString path = tempPath(name);
    ktbSaveModelJsonFile(model, path, compress);
    return QJsonDocument::fromJson(readAll(path)).object();
}

// A step that is missing on the way gives an undefined value, and in the end an empty object. A
// check that some member is absent would pass on that, so it needs a check beside it that another
// member is present.
QJsonObject tableObject(const QJsonObject &root, int database, int table)
{
    return root[QStringLiteral("KTBModel")][QStringLiteral("c:Databases")][database][QStringLiteral("c:Tables")][table].toObject();
}

// The parameter is the compress argument of the save: false writes the records as a list of texts,
// true as one packed string.
class JsonRoundTrip : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(JsonRoundTrip, GivesTheSameModel)
{
    const bool compress = GetParam();
    Source source;
    // The two layouts use different files, so one run cannot read what the other wrote.
    const QString path = tempPath(compress ? "roundtrip_packed.json" : "roundtrip_text.json");
    ktbSaveModelJsonFile(source.m.model, path, compress);

    ktest::PersistModel target;
    // The load is not told which layout the file has; it has to find that from the document
    // itself.
    ktbLoadModelJsonFile(target.model, path, false, false);
    CKTBModel *model = target.model;
    EXPECT_EQ(model->mode(), mOperating);
    // These two flags sit on the model's context and so outlive the load; both have to be down
    // again once it returns.
    EXPECT_FALSE(model->context()->skipFieldRefresh());
    EXPECT_FALSE(model->context()->suspendDeferredRules());
    EXPECT_EQ(model->name(), QStringLiteral("Cost"));
    // Line breaks do not come back as they were set: a lone carriage return here, and the carriage
    // return with line feed in the script text, both end as a line feed followed by a space.
    EXPECT_EQ(model->remark(), QStringLiteral("line\n two"));
    EXPECT_EQ(model->bizVersion(), QStringLiteral("7.1"));
    EXPECT_EQ(model->extPropDefsObj()->find(QStringLiteral("Region"))->value(), QString::fromUtf8("华东"));
    ASSERT_EQ(model->constDefsObj()->count(), 1);
    EXPECT_EQ(model->constDefsObj()->constAt(0)->value(), QStringLiteral("3"));
    // A new PersistModel already holds one database, so a count of 1 shows that the load replaced
    // it and did not add to it.
    ASSERT_EQ(model->databaseCount(), 1);
    CKTBDatabase *db = model->databaseAt(0);
    EXPECT_EQ(db->name(), QStringLiteral("Business"));
    EXPECT_FALSE(db->logCommandFlag());
    ASSERT_EQ(db->scriptList()->count(), 1);
    EXPECT_EQ(db->scriptList()->scriptAt(0)->text(), QStringLiteral("a;\n b;"));
    ASSERT_EQ(db->tableList()->count(), 2);
    CKTBTable *bill = db->tableList()->tableAt(0);
    CKTBTableSchema *schema = bill->schema();
    ASSERT_EQ(schema->fieldCount(), 6);
    // No declared length stays none (a 255 would refuse longer texts the field takes).
    EXPECT_EQ(schema->fieldSchemaAt(1)->strLength(), 0);
    EXPECT_EQ(schema->fieldSchemaAt(3)->fieldKind(), fkExpr);
    // The names were set with a bar between them; the schema gives them back separated by a
    // carriage return.
    EXPECT_EQ(dynamic_cast<IKTBEnumFieldSchema *>(schema->fieldSchemaAt(5))->enumNames(), QStringLiteral("Low\rHigh"));
    ASSERT_EQ(schema->insertRuleDefsObject()->ruleCount(), 1);
    EXPECT_EQ(schema->insertRuleDefsObject()->ruleAt(0)->constraint(), QStringLiteral("Qty >= 0"));
    // A rule's remark takes another path than the model's: its lone carriage return comes back as
    // a carriage return and line feed, with no space added.
    EXPECT_EQ(schema->insertRuleDefsObject()->ruleAt(0)->remark(), QStringLiteral("r\r\ns"));
    ASSERT_EQ(schema->readonlyRuleDefsObject()->ruleCount(), 1);
    EXPECT_EQ(schema->readonlyRuleDefsObject()->readonlyRuleAt(0)->recordConstraint(), QStringLiteral("Qty > 100"));
    ASSERT_EQ(schema->customMacroDefsObject()->count(), 1);
    EXPECT_EQ(schema->customMacroDefsObject()->macroAt(0)->expression(), QStringLiteral("1 + 1"));
    EXPECT_EQ(db->tableList()->tableAt(1)->tableKind(), tkPropTable);
    // Compares the two models with each other, which would also hold if the same value were lost
    // on both sides. The literal text that follows rules that out for the first record.
    EXPECT_EQ(contents(model), contents(source.m.model));
    // The parts in field order: ID 1; the name in quotes with its inner quote doubled; Qty 2.5;
    // the Price value 5 and its expression; the bytes 01 FE as base64, Af4=; Level 1. Using
    // value(0) gives an empty string for an empty list, so that case fails here without a crash.
    EXPECT_EQ(contents(model).value(0), QStringLiteral("Bill:1,'O''Brien, Ltd',2.5,5:'Qty*2',Af4=,1"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, JsonRoundTrip, ::testing::Values(false, true));

TEST(JsonModel, DocumentLayout)
{
    Source source;
    const QJsonObject root = savedDocument(source.m.model, false, "layout.json");
    EXPECT_EQ(root.keys(), QStringList{QStringLiteral("KTBModel")});
    const QJsonObject model = root[QStringLiteral("KTBModel")].toObject();
    // The member types are part of the layout: this flag is the string "False", while KTBModelNode
    // is a true JSON boolean.
    EXPECT_EQ(model[QStringLiteral("SimpleDataIntf")], QJsonValue(QStringLiteral("False")));
    EXPECT_EQ(model[QStringLiteral("DataFormatVersion")], QJsonValue(QStringLiteral("2.5.12")));
    EXPECT_EQ(model[QStringLiteral("a:Mode")], QJsonValue(2));
    EXPECT_EQ(model[QStringLiteral("KTBModelNode")], QJsonValue(true));
    const QJsonObject bill = tableObject(root, 0, 0);
    EXPECT_EQ(bill[QStringLiteral("TableKind")], QJsonValue(0));
    const QJsonObject schema = bill[QStringLiteral("o:TableSchema")].toObject();
    EXPECT_TRUE(schema[QStringLiteral("c:InsertRuleDefs")][QStringLiteral("c:RuleDefs")].isArray());
    EXPECT_TRUE(schema[QStringLiteral("c:ReadOnlyRulesDefs")][QStringLiteral("c:ReadOnlyRuleDefs")].isArray());
    // Bill has no delete rules, and a rule list without rules is left out. The database list is
    // treated differently, as the empty model at the end of this test shows.
    EXPECT_FALSE(schema.contains(QStringLiteral("c:DeleteRuleDefs")));
    const QJsonObject name = schema[QStringLiteral("c:FieldSchemas")][1].toObject();
    // No declared length is written as nothing, which reads back as no declared length.
    EXPECT_FALSE(name.contains(QStringLiteral("a:StrLength")));
    EXPECT_EQ(name[QStringLiteral("FieldKind")], QJsonValue(2));
    EXPECT_FALSE(name.contains(QStringLiteral("a:DataType"))) << "the default data type is written";
    const QJsonObject data = bill[QStringLiteral("o:TableData")].toObject();
    EXPECT_EQ(data[QStringLiteral("RecordsFormat")], QJsonValue(1));
    EXPECT_FALSE(data.contains(QStringLiteral("a:CompressData")));
    EXPECT_EQ(data[QStringLiteral("c:Records")][1], QJsonValue(QString::fromUtf8("2,'钢筋',0,0:'',,0")));

    // The text on disk is UTF-8.
    EXPECT_TRUE(readAll(tempPath("layout.json")).contains(QString::fromUtf8("钢筋").toUtf8()));

    // The packed layout swaps the member: o:Records with one string takes the place of the array
    // c:Records, and a:CompressData marks it. The plain layout leaves that mark out.
    const QJsonObject packed = tableObject(savedDocument(source.m.model, true, "layout_packed.json"), 0, 0);
    const QJsonObject packedData = packed[QStringLiteral("o:TableData")].toObject();
    EXPECT_EQ(packedData[QStringLiteral("a:CompressData")], QJsonValue(true));
    EXPECT_TRUE(packedData[QStringLiteral("o:Records")].isString());
    EXPECT_FALSE(packedData.contains(QStringLiteral("c:Records")));

    // An empty model still writes its database list.
    ktest::PersistModel empty;
    // Removes the database that a new PersistModel starts with.
    empty.model->deleteByIndex(0);
    const QJsonObject bare = savedDocument(empty.model, false, "empty.json")[QStringLiteral("KTBModel")].toObject();
    EXPECT_EQ(bare[QStringLiteral("c:Databases")], QJsonValue(QJsonArray()));
    EXPECT_FALSE(bare.contains(QStringLiteral("a:Mode")));
}

// Bytes that are no JSON model document are refused before anything is built, saying why and at
// which byte and line of the file; the model stays as it was.
TEST(JsonModel, DocumentsThatHoldNoModelAreRefused)
{
    const QString notJson = QStringLiteral("The file is not a JSON model document: ");
    const QString noModel = notJson + QStringLiteral("its top-level object has no object \"KTBModel\"");
    const struct {
        const char *text;
        QString message; // the whole refusal, or (ending in ") at ") its start
    } cases[] = {
        {"", notJson + QStringLiteral("the file is empty (byte 0, line 1)")},
        // Blanks end at byte 3; a line feed starts line 2.
        {"   ", notJson + QStringLiteral("the file is empty (byte 3, line 1)")},
        {" \n", notJson + QStringLiteral("the file is empty (byte 2, line 2)")},
        // The top-level value starts at byte 0, after the line feed at byte 1.
        {"[1, 2]", noModel + QStringLiteral(" (byte 0, line 1)")},
        {"{}", noModel + QStringLiteral(" (byte 0, line 1)")},
        {"\n{\"Other\": {\"a:Name\": \"X\"}}", noModel + QStringLiteral(" (byte 1, line 2)")},
        // "{", 10 characters of the quoted name, ":", " ": the object at byte 13.
        {"{\"KTBModel\": {}}", notJson + QStringLiteral("its object \"KTBModel\" is empty (byte 13, line 1)")},
        // Cut, and not JSON at all: the parser's reason, where it stopped (ending in ": ", the
        // refusal starts so and names a byte of line 1).
        {"{\"KTBModel\": {\"a:Name\": \"M\"", notJson},
        {"not json", notJson},
    };
    // Each case gets a model of its own, so the check that the model is unchanged cannot be upset
    // by an earlier case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ktest::PersistModel m;
        const QString path = tempPath("nothing.json");
        writeFile(path, QByteArray(c.text));
        // Stays empty if the load accepts the document, and an empty message fails both checks
        // below, so no separate failure is needed after the call.
        QString message;
        try {
            ktbLoadModelJsonFile(m.model, path, false, false);
        } catch (const KVNException &e) {
            message = e.message();
        }
        // The parser's wording and the byte where it stops are left open. The line can be fixed at
        // 1 because neither text checked this way holds a line feed.
        static const QRegularExpression parserSaid(QStringLiteral("^The file is not a JSON model document: .+ \\(byte \\d+, line 1\\)$"));
        if (c.message == notJson)
            EXPECT_TRUE(parserSaid.match(message).hasMatch()) << message.toStdString();
        else
            EXPECT_EQ(message, c.message);
        // Stops the test before databaseAt(0) is asked of a model that might hold none.
        ASSERT_EQ(m.model->databaseCount(), 1);
        EXPECT_EQ(m.model->databaseAt(0)->name(), QStringLiteral("Business"));
    }
}

TEST(JsonModel, RefusedDocumentsLeaveTheModelAlone)
{
    struct Case {
        const char *text;
        const char *message;
        const char *at; // the refusal stands at this text's first byte (all on line 1)
    } cases[] = {
        {R"({"KTBModel": {"c:Databases": {}}})", "Member [c:Databases] of the JSON model document must be an array", "{}"},
        {R"({"KTBModel": {"c:Databases": [3]}})", "Member [c:Databases] of the JSON model document must be an array of objects", "3"},
        {R"({"KTBModel": {"a:Name": 5}})", "Member [a:Name] of the JSON model document must be a string", "5"},
        {R"({"KTBModel": {"a:Mode": "2"}})", "Member [a:Mode] of the JSON model document must be a number", "\"2\""},
        // Said of the member; a mode with a fraction is none either, where its whole part would
        // be the design period.
        {R"({"KTBModel": {"a:Mode": 7}})", "Invalid model mode [7] in the JSON model document", "7}"},
        {R"({"KTBModel": {"a:Mode": 0.5}})", "Invalid model mode [0.5] in the JSON model document", "0.5}"},
        {R"({"KTBModel": {"c:Databases": [{"c:Tables": [{"o:TableData": {"c:Records": [1]}}]}]}})",
         "Member [c:Records] of the JSON model document must be an array of strings", "1]"},
        {R"({"KTBModel": {"c:Databases": [{"a:LogCommand": "True"}]}})",
         "Member [a:LogCommand] of the JSON model document must be a boolean", "\"True\""},
        {R"({"KTBModel": "x"})", "Member [KTBModel] of the JSON model document must be an object", "\"x\""},
        // A member no writer writes: its name and what it holds would be lost.
        {R"({"KTBModel": {"c:Databasez": []}})", "Member [c:Databasez] of the JSON model document is none a model document holds",
         "[]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ktest::PersistModel m;
        const QString path = tempPath("refused.json");
        writeFile(path, QByteArray(c.text));
        try {
            ktbLoadModelJsonFile(m.model, path, false, false);
            ADD_FAILURE() << "accepted";
        } catch (const KVNException &e) {
            // Takes the first match, so a marker must not occur earlier in its text than the value
            // that is refused.
            const int at = QByteArray(c.text).indexOf(c.at);
            EXPECT_EQ(e.message(), QStringLiteral("%1 (byte %2, line 1)").arg(QString::fromUtf8(c.message)).arg(at));
            EXPECT_EQ(e.code(), -1);
        }
        ASSERT_EQ(m.model->databaseCount(), 1);
        EXPECT_EQ(m.model->databaseAt(0)->name(), QStringLiteral("Business"));
    }

    // Nested-table schemas deeper than the limit.
    QByteArray deep = R"({"FieldKind": 2})";
    // Each turn wraps the field in another field that has a table schema of its own. The 40 turns
    // and the table's own schema make 41 levels, well past the limit of 32.
    for (int i = 0; i < 40; ++i)
        deep = R"({"FieldKind": 7, "o:TableSchema": {"c:FieldSchemas": [)" + deep + "]}}";
    ktest::PersistModel m;
    const QString path = tempPath("deep.json");
    writeFile(path, R"({"KTBModel": {"c:Databases": [{"a:Name": "D", "c:Tables": [{"o:TableSchema": {"c:FieldSchemas": [)" +
                        deep + "]}}]}]}}");
    try {
        ktbLoadModelJsonFile(m.model, path, false, false);
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        // Only the start is compared, so the test does not depend on the byte at which the limit
        // is passed.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Table schemas of the JSON model document are nested deeper than 32 levels (byte ")))
            << e.message().toStdString();
    }
    EXPECT_EQ(m.model->databaseCount(), 1);
}

TEST(JsonModel, MissingFile)
{
    ktest::PersistModel m;
    // No test here may write this name, as the temporary folder is shared.
    const QString path = tempPath("missing.json");
    try {
        ktbLoadModelJsonFile(m.model, path, false, false);
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("File %1 does not exist").arg(path));
        EXPECT_EQ(e.code(), -1);
    }
    EXPECT_EQ(m.model->databaseCount(), 1);
}

TEST(JsonModel, ModesOfTheLoad)
{
    // Built without rules and macro, since the first case takes the model to the design period.
    // There is then no Info table either, and Bill's two records are all that contents lists.
    Source source(false);
    const QJsonObject saved = savedDocument(source.m.model, false, "modes.json");
    struct Case {
        const char *name;
        QJsonValue mode; // undefined: member removed
        int before;
        int after;
        bool records;
        // Set for the design case, because a design document that still holds records is refused,
        // as the second half of this test checks.
        bool withoutRecords = false; // the table's data removed from the document
    } cases[] = {
        {"design", 0, mOperating, mDesign, false, true},
        {"loading", 1, mOperating, mLoading, true},
        {"no mode, back to design", QJsonValue(QJsonValue::Undefined), mDesign, mDesign, true},
        {"no mode, back to operating", QJsonValue(QJsonValue::Undefined), mOperating, mOperating, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, so the changes made for one case do not reach the next.
        QJsonObject root = saved;
        QJsonObject model = root[QStringLiteral("KTBModel")].toObject();
        if (c.mode.isUndefined())
            model.remove(QStringLiteral("a:Mode"));
        else
            model[QStringLiteral("a:Mode")] = c.mode;
        if (c.withoutRecords) {
            // The JSON classes hand out copies, so removing a member deep inside changes nothing
            // in the document by itself. Each level is taken out, changed and then put back from
            // the inside out: table, tables, database, databases.
            QJsonArray databases = model[QStringLiteral("c:Databases")].toArray();
            QJsonObject database = databases[0].toObject();
            QJsonArray tables = database[QStringLiteral("c:Tables")].toArray();
            QJsonObject table = tables[0].toObject();
            table.remove(QStringLiteral("o:TableData"));
            tables[0] = table;
            database[QStringLiteral("c:Tables")] = tables;
            databases[0] = database;
            model[QStringLiteral("c:Databases")] = databases;
        }
        root[QStringLiteral("KTBModel")] = model;
        const QString path = tempPath("modes_case.json");
        writeFile(path, QJsonDocument(root).toJson());
        ktest::PersistModel target;
        try {
            // The mode before the load matters when the document names none: the model then
            // returns to the mode it had. Otherwise the mode in the document wins, as in the
            // loading case, which starts from operating.
            target.model->setMode(c.before);
            ktbLoadModelJsonFile(target.model, path, false, false);
        } catch (const KVNException &e) {
            ADD_FAILURE() << e.message().toStdString() << " (" << e.code() << ")";
            // Goes on with the next case, as there is no loaded model to check.
            continue;
        }
        EXPECT_EQ(target.model->mode(), c.after);
        if (c.after != mDesign) {
            EXPECT_EQ(contents(target.model).size(), c.records ? 2 : 0);
        } else if (!c.records) {
            // The design period keeps no records in the tables.
            EXPECT_EQ(target.model->databaseAt(0)->tableList()->tableAt(0)->recordCount(), 0);
        }
    }

    // A document of the design period that holds records: its readers would drop them. Refused
    // naming the table, at the mode, and the held model stays as it was.
    QJsonObject root = saved;
    QJsonObject model = root[QStringLiteral("KTBModel")].toObject();
    model[QStringLiteral("a:Mode")] = 0;
    root[QStringLiteral("KTBModel")] = model;
    // Written indented over many lines, so the line number in the refusal is really put to the
    // test.
    const QByteArray text = QJsonDocument(root).toJson();
    const QString path = tempPath("modes_design.json");
    writeFile(path, text);
    ktest::PersistModel target;
    try {
        ktbLoadModelJsonFile(target.model, path, false, false);
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        // The quoted name takes 8 characters, then come the colon and a space, so adding 10 lands
        // on the digit 0. The line is the number of line feeds before that byte, plus 1.
        const int at = text.indexOf("\"a:Mode\": 0") + 10;
        EXPECT_EQ(e.message(), QStringLiteral("The JSON model document is of the design period, which holds no records, but table "
                                              "[Bill] holds records (byte %1, line %2)")
                                   .arg(QString::number(at), QString::number(text.left(at).count('\n') + 1)));
    }
    ASSERT_EQ(target.model->databaseCount(), 1);
    EXPECT_EQ(target.model->databaseAt(0)->name(), QStringLiteral("Business"));
}

// This refusal comes while the model is being built, so the model is not left as it was: its own
// database is gone, and the first database of the document stays with its table. The second one,
// whose table is refused, is not kept.
TEST(JsonModel, TableKindThatCannotStandAloneStopsTheLoad)
{
    const QString path = tempPath("kind.json");
    writeFile(path, R"({"KTBModel": {"c:Databases": [
        {"a:Name": "First", "c:Tables": [{"o:TableSchema": {"a:Name": "T", "c:FieldSchemas": [{"a:FieldName": "ID", "a:DataType": 2}]}}]},
        {"a:Name": "Second", "c:Tables": [{"TableKind": 2}]}]}})");
    ktest::PersistModel m;
    try {
        ktbLoadModelJsonFile(m.model, path, false, false);
        ADD_FAILURE() << "accepted";
    } catch (const KVNException &e) {
        // Said of the table object, on the document's third line.
        const QByteArray text = readAll(path);
        const int at = text.indexOf("{\"TableKind\": 2}");
        EXPECT_EQ(e.message(), QStringLiteral("Table of [2]type cannot be created separately (byte %1, line 3)").arg(at));
        // Carries a code of its own, where the refusals of a malformed document give -1.
        EXPECT_EQ(e.code(), 4004);
    }
    ASSERT_EQ(m.model->databaseCount(), 1);
    EXPECT_EQ(m.model->databaseAt(0)->name(), QStringLiteral("First"));
    EXPECT_EQ(m.model->databaseAt(0)->tableList()->count(), 1);
}

TEST(JsonModel, RecordsNeedTheirFormat)
{
    // The %1 stands in front of the record list, so each format text has to end with a comma and a
    // space, or be empty, to keep the document valid JSON.
    const char *base = R"({"KTBModel": {"a:Mode": 2, "c:Databases": [{"a:Name": "D", "c:Tables": [{"o:TableSchema": {"a:Name": "T",
        "c:FieldSchemas": [{"a:FieldName": "ID", "a:DataType": 2}, {"FieldKind": 2, "a:FieldName": "Name"}]},
        "o:TableData": {%1"c:Records": ["1,'a'", "2,'b'"]}}]}]}})";
    // Records without their format, or of another, would be passed by: refused instead.
    struct Case {
        const char *format;
        int records; // -1: refused
    } cases[] = {{"", -1}, {R"("RecordsFormat": 0, )", -1}, {R"("a:CompressData": true, "RecordsFormat": 1, )", -1},
                 {R"("RecordsFormat": 1, )", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const QString path = tempPath("format.json");
        // The same two records are used in each case; only the members in front of them differ.
        // The third case names format 1 but marks the data as compressed, which does not fit a
        // plain list of records.
        writeFile(path, QString::fromUtf8(base).arg(QString::fromUtf8(c.format)).toUtf8());
        ktest::PersistModel m;
        QString message;
        try {
            ktbLoadModelJsonFile(m.model, path, false, false);
        } catch (const KVNException &e) {
            message = e.message();
        }
        if (c.records < 0) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("The records of a table's data in the JSON model document are in no form a writer writes (byte ")))
                << message.toStdString();
            continue;
        }
        ASSERT_TRUE(message.isEmpty()) << message.toStdString();
        ASSERT_EQ(m.model->databaseCount(), 1);
        EXPECT_EQ(m.model->databaseAt(0)->tableList()->tableAt(0)->recordCount(), c.records);
    }
}

TEST(JsonModel, SimpleDataLoadTurnsComputedFieldsIntoDataAndReadsNoMacrosOrRules)
{
    Source source;
    const QString path = tempPath("simple.json");
    ktbSaveModelJsonFile(source.m.model, path, false);
    ktest::PersistModel target;
    ktbLoadModelJsonFile(target.model, path, true, false);
    EXPECT_TRUE(target.model->simpleDataIntf());
    CKTBTable *bill = target.model->databaseAt(0)->tableList()->tableAt(0);
    CKTBTableSchema *schema = bill->schema();
    // Seven fields instead of six: Price is split into a value field at 3 and a text field at 4,
    // which moves Data to 5 and Level to 6.
    ASSERT_EQ(schema->fieldCount(), 7);
    CKTBFieldSchema *value = schema->fieldSchemaAt(3);
    CKTBFieldSchema *text = schema->fieldSchemaAt(4);
    EXPECT_EQ(value->fieldKind(), fkNormalData);
    EXPECT_EQ(value->fieldName(), QStringLiteral("_Price_Value"));
    // The kind the field had before is kept as text in an extended property, since its present
    // kind is now plain data.
    EXPECT_EQ(value->extPropDefsObject()->find(QStringLiteral("_OriginFieldKind"))->value(), QStringLiteral("4"));
    EXPECT_EQ(text->fieldName(), QStringLiteral("Price"));
    EXPECT_NE(text->extPropDefsObject()->find(QStringLiteral("_IsExtField")), nullptr);
    EXPECT_EQ(schema->customMacroDefsObject()->count(), 0);
    EXPECT_EQ(schema->insertRuleDefsObject()->ruleCount(), 0);
    EXPECT_EQ(schema->readonlyRuleDefsObject()->ruleCount(), 0);
    ASSERT_EQ(bill->recordCount(), 2);
    // The record's 5:'Qty*2' is shared out between the two fields, 5 to the value field and the
    // expression to the text field.
    EXPECT_DOUBLE_EQ(bill->recordAt(0)->fieldAsFloat(value), 5);
    EXPECT_EQ(bill->recordAt(0)->fieldAsString(text), QStringLiteral("Qty*2"));
    EXPECT_EQ(bill->recordAt(0)->fieldAsInteger(schema->fieldSchemaAt(6)), 1);
}

TEST(JsonModel, OlderFilesInTheLocalCodePageAndStreams)
{
    Source source;
    const QString path = tempPath("gbk.json");
    ktbSaveModelJsonFile(source.m.model, path, false);
    const QByteArray utf8 = readAll(path);
    writeFile(path, kgbk::encode(QString::fromUtf8(utf8)));
    // Makes sure the recoding changed the bytes. With ASCII text alone both encodings would be the
    // same and the load below would prove nothing.
    ASSERT_NE(readAll(path), utf8);
    ktest::PersistModel fromGbk;
    ktbLoadModelJsonFile(fromGbk.model, path, false, false);
    EXPECT_EQ(contents(fromGbk.model), contents(source.m.model));

    // Through the model's interface, from a component-object stream.
    QByteArray bytes = "\xEF\xBB\xBF" + utf8;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    // Leaves the stream at its end, so the load succeeds only if it goes back to the start itself.
    // The bytes also begin with a UTF-8 byte order mark, which it has to pass over.
    buffer.seek(bytes.size());
    KIStreamImpl *stream = new KIStreamImpl(&buffer);
    // Holds a reference of the test's own during the load, so the stream cannot be destroyed by a
    // release inside it. The matching Release ends its use, while the buffer beneath it is still
    // alive.
    stream->KInterfaceObject::AddRef();
    ktest::PersistModel fromStream;
    fromStream.model->loadJsonFromStream(stream, false, 0);
    stream->KInterfaceObject::Release();
    EXPECT_EQ(contents(fromStream.model), contents(source.m.model));
}

TEST(JsonModel, SaveThatCannotWriteRaisesAndKeepsTheOldFile)
{
    Source source;
    EXPECT_THROW(ktbSaveModelJsonFile(source.m.model, tempPath("no/such/folder/model.json"), false), KVNException);
    const QString path = tempPath("kept.json");
    writeFile(path, "old");
    {
        // The limit applies within this block only, so the save after it can write the whole
        // document.
        ktest::FileSizeCap full(100); // the disk is full after 100 bytes
        // If the limit could not be set, the save would succeed and the test would blame the wrong
        // thing, so it stops here.
        ASSERT_TRUE(full.active());
        EXPECT_THROW(ktbSaveModelJsonFile(source.m.model, path, false), KVNException);
    }
    // The earlier bytes survive a save that broke off, so the target must not be truncated before
    // the new document is complete.
    EXPECT_EQ(readAll(path), QByteArray("old"));
    // The same path takes a save once there is room, so the failed one left nothing behind that
    // blocks it.
    source.m.model->saveJsonToFile(path, true, false);
    EXPECT_TRUE(QJsonDocument::fromJson(readAll(path)).isObject());
}

TEST(JsonModel, LogFileBesideTheModelFile)
{
    Source source;
    const QString path = tempPath("logged.json");
    ktbSaveModelJsonFile(source.m.model, path, false);
    // The name is the whole model file name with .log added, so the file is logged.json.log.
    writeFile(path + QStringLiteral(".log"), "log");
    ktest::PersistModel target;
    // The reader is used directly here because whether a log file exists and which version was
    // read are asked of it after the load.
    CKTBModelJSONReader reader(false);
    reader.loadFile(target.model, path, false);
    EXPECT_TRUE(reader.logFileExists());
    EXPECT_EQ(reader.versionText(), QStringLiteral("2.5.12"));
    EXPECT_EQ(target.model->mode(), mOperating);
    EXPECT_FALSE(target.model->context()->skipFieldRefresh());
    // Removed so that a later load of the same path in this folder does not find it.
    QFile::remove(path + QStringLiteral(".log"));
}

} // namespace ktbjsonmodel_test
