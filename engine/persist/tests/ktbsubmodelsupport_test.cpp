/*
 * Checks the helpers around sub-models on a model that the fixture builds: asking event handlers
 * for leave, finding a foreign-key field by its path, asking whether a property was given, and
 * stripping a table schema. The model's mode steers the tests, since handlers are asked only in
 * the operating mode and the schemas are edited in the design mode. Errors are compared by their
 * full message text.
 */
#include "ktbsubmodelsupport.h"
#include "ktbeventcontainers.h"
#include "ktbeventlists.h"
#include "ktbmacrodefs.h"
#include "ktbmodelfixture.h"
#include "ktbnestedtableschema.h"
#include "ktbruledefs.h"
#include "ktbsubmodelfields.h"
#include "kvnexception.h"
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsubmodelsupport_test {

namespace {
// Counts its calls and refuses each one. The counter is borrowed, so it must outlive the handler,
// which the model's event list may hold longer than the test's own pointer.
class Refuser : public KInterfaceObject, public IKTBBeforeGetSubModelEvent {
public:
    explicit Refuser(int *calls) : m_calls(calls) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBModel *, IKTBSubModelInfo *, bool *accept) override
    {
        ++*m_calls;
        *accept = false;
    }

private:
    int *m_calls;
};

QString messageOf(const std::function<void()> &run)
{
    // Returns a null string when nothing is thrown, so a missing exception shows up as a mismatch
    // with the expected message. Exceptions of other types pass through.
    try {
        run();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

struct SubModelSupport : ktbtest::ModelFixture {};
} // namespace

TEST_F(SubModelSupport, BeforeEventAnswersTheHandlersOnlyWhenRunning)
{
    int calls = 0;
    Refuser *handler = new Refuser(&calls);
    model->modelEventContainer()->beforeGetSubModelList()->add(handler, QStringLiteral("h"), false);
    model->setMode(mDesign);
    EXPECT_TRUE(fireBeforeGetSubModel(model, nullptr));
    EXPECT_EQ(calls, 0);
    model->setMode(mOperating);
    EXPECT_FALSE(fireBeforeGetSubModel(model, nullptr));
    EXPECT_EQ(calls, 1);
    // With events suspended the answer falls back to true, although the refusing handler is still
    // in the list.
    model->suspendEvents();
    EXPECT_TRUE(fireBeforeGetSubModel(model, nullptr));
    model->resumeEvents();
    EXPECT_FALSE(model->inTrigger());
}

TEST_F(SubModelSupport, ForeignKeyPathsResolveInTheSchemaAndInNestedSchemas)
{
    CKTBTable *bill = model->databaseAt(0)->tableList()->tableAt(0);
    model->setMode(mDesign);
    CKTBTableSchema *schema = bill->schema();
    CKTBFieldSchema *fk = field(bill, fkForeignKey, "RateKey", dtString);
    CKTBFieldSchema *nested = field(bill, fkNestedTable, "Items", dtTable);
    ASSERT_NE(nested->nestedTableSchema(), nullptr);
    CKTBFieldSchema *inner = nested->nestedTableSchema()->fieldSchemaList()->insertField(-1, fkForeignKey);
    inner->setFieldName(QStringLiteral("Up"));
    EXPECT_EQ(findForeignKeyFieldSchema(schema, QStringLiteral("RateKey"), "A", "B"), fk);
    EXPECT_EQ(findForeignKeyFieldSchema(schema, QStringLiteral(" Items . Up "), "A", "B"), inner);
    struct Case {
        const char *path;
        const char *message;
    };
    // A path that leads to no field is reported as invalid, while Qty is found but has the wrong
    // kind and gets a message of its own. The last two arguments only fill in the "in Filter
    // of[Business.Bill]" part.
    for (const Case &c : {Case{"Name.Up", "Invalid FieldName:[Name.Up] in Filter of[Business.Bill]"},
                          Case{"Missing", "Invalid FieldName:[Missing] in Filter of[Business.Bill]"},
                          Case{"Items.None", "Invalid FieldName:[Items.None] in Filter of[Business.Bill]"},
                          Case{"Qty", "Need ForeignKeyFieldName:[Qty] in Filter of[Business.Bill]"}})
        EXPECT_EQ(messageOf([&] { findForeignKeyFieldSchema(schema, QString::fromLatin1(c.path), "Filter", "Business.Bill"); }),
                  QString::fromLatin1(c.message));
}

TEST_F(SubModelSupport, GivenPropertiesAreTrimmedNames)
{
    KTBSubModelFieldInfo info(nullptr);
    info.usedPropNames()->add(QStringLiteral("DataType"));
    // Blanks around the name asked for are ignored but case counts, and a null info gives no
    // property.
    EXPECT_TRUE(givesProperty(&info, QStringLiteral(" DataType ")));
    EXPECT_FALSE(givesProperty(&info, QStringLiteral("datatype")));
    EXPECT_FALSE(givesProperty(nullptr, QStringLiteral("DataType")));
}

TEST_F(SubModelSupport, StrippingEmptiesRulesAndOnRequestTheMacros)
{
    model->setMode(mDesign);
    CKTBTableSchema *schema = model->databaseAt(0)->tableList()->tableAt(0)->schema();
    auto fill = [&] {
        // insert hands back a counted reference that the caller releases; the list keeps its own,
        // as the counts below show.
        IKTBRuleDef *rule = schema->insertRuleDefsObject()->insert(-1);
        rule->Release();
        IKTBReadonlyRuleDef *readonly = schema->readonlyRuleDefsObject()->insert(-1);
        readonly->Release();
        IKTBCustomMacroDef *macro = schema->customMacroDefsObject()->insert(-1);
        macro->setCode(QStringLiteral("M"));
        macro->Release();
        schema->setRowRefEnable(true);
        schema->keyValueMacroSchema()->setCodeFieldName(QStringLiteral("Name"));
        schema->setKeyValueMacroFriendTableNames(QStringLiteral("Rate"));
    };
    fill();
    stripTableSchema(schema, false);
    EXPECT_EQ(schema->insertRuleDefsObject()->count(), 0);
    EXPECT_EQ(schema->readonlyRuleDefsObject()->count(), 0);
    EXPECT_EQ(schema->customMacroDefsObject()->count(), 1);
    EXPECT_TRUE(schema->rowRefEnable());
    // The first call removed the rules and left the rest; the flag adds the macros, the row
    // reference switch and the key-value macro settings.
    stripTableSchema(schema, true);
    EXPECT_EQ(schema->customMacroDefsObject()->count(), 0);
    EXPECT_FALSE(schema->rowRefEnable());
    EXPECT_TRUE(schema->keyValueMacroSchema()->codeFieldName().isEmpty());
    EXPECT_TRUE(schema->keyValueMacroFriendTableNames().isEmpty());
}

} // namespace ktbsubmodelsupport_test
