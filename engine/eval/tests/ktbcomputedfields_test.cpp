// Calculated, expression and null-expression data fields in a running model: their values
// after record changes, nulls and type conversions, and the errors their expressions raise.
#include "ktbrecalcfixture.h"
#include "ktbexprfieldschema.h"
#include "ktbcommandinterfaces.h"
#include "ktbevaluatorinterfaces.h"
#include "ktbexprfields.h"
#include "ktbmessages.h"
#include "kxpinterfaces.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbcomputedfields_test {

namespace {
// Gives each test a fresh one-table model, so changes never carry over from one test to another.
// Twice reads Amount, which makes a chain of two calculations, and Fixed reads no field at all.
// Formula has no text at the start because its text belongs to the record, while Fallback's text
// belongs to the schema and is set in SetUp. The expected numbers in the tests follow from the two
// starting rows, (Qty 2, Price 1.5) and (Qty 4, Price 0.25).
struct Computed : ::testing::Test {
    // Qty and Price are stored; the others follow from them.
    RecalcModel m{{{"T",
                    {{"Qty", fkNormalData},
                     {"Price", fkNormalData, dtDouble},
                     {"Amount", fkCalc, dtDouble, "Qty * Price"},
                     {"Whole", fkCalc, dtInt64, "Qty * 3"},
                     {"Share", fkCalc, dtDouble, "Qty + 1"},
                     {"Copy", fkCalc, dtDouble, "Price"},
                     {"Big", fkCalc, dtBoolean, "Qty > 3"},
                     {"Label", fkCalc, dtString, "'n' + IntToStr(Qty)"},
                     {"Ratio", fkCalc, dtDouble, "10 / Qty"},
                     {"Twice", fkCalc, dtDouble, "Amount * 2"},
                     {"Fixed", fkCalc, dtLongInt, "6 * 7"},
                     {"Formula", fkExpr, dtDouble},
                     {"Fallback", fkNullExprData, dtLongInt}}}}};

    // The null expression goes onto the schema before the model runs, and the rows come after, so
    // they are computed as they are inserted. Row 0 starts with Amount 2 * 1.5 = 3 and row 1 with
    // 4 * 0.25 = 1.
    void SetUp() override
    {
        dynamic_cast<CKTBNullExprDataFieldSchema *>(m.fs("T", "Fallback"))->setNullExpr(QStringLiteral("Qty + 100"));
        m.run();
        m.insert("T", {{2, 1.5}, {4, 0.25}});
    }
    CKTBRecord *record(int row) { return m.table("T")->recordAt(row); }
    QVariant value(int row, const char *field) { return record(row)->value(QString::fromLatin1(field)); }
    // Gives null when no command is waiting. Otherwise the caller receives a reference that it has
    // to release.
    IKTBCommand *fetch() { return m.model->canFetchCommand() ? m.model->fetchCommand() : nullptr; }
};
} // namespace

// Changes one input at a time and reads both the direct result and the one built on it, so a
// change that stops at the first calculated field shows up in Twice.
TEST_F(Computed, CalculatedFieldsFollowTheirInputs)
{
    EXPECT_DOUBLE_EQ(value(0, "Amount").toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(value(0, "Twice").toDouble(), 6.0) << "a calculated field over a calculated field";
    EXPECT_EQ(value(0, "Fixed").toInt(), 42) << "a constant expression";
    EXPECT_DOUBLE_EQ(value(1, "Amount").toDouble(), 1.0);

    // Amount becomes 10 * 1.5 = 15, and Twice has to follow through Amount to 30, although its own
    // text does not mention Qty.
    record(0)->setValue(QStringLiteral("Qty"), 10);
    EXPECT_DOUBLE_EQ(value(0, "Amount").toDouble(), 15.0);
    EXPECT_DOUBLE_EQ(value(0, "Twice").toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(value(1, "Amount").toDouble(), 1.0) << "another record is untouched";

    // The same null input gives two outcomes: Copy is the bare field and turns null, while Amount
    // multiplies and gets 4 * 0 = 0.
    record(1)->setIsNull(QStringLiteral("Price"), true);
    EXPECT_TRUE(record(1)->isNull(QStringLiteral("Copy"))) << "a null result makes the field null";
    EXPECT_DOUBLE_EQ(value(1, "Amount").toDouble(), 0.0) << "outside ANSI nulls a null operand counts as 0";
    // A field that went null has to come back with a value: Copy is 2 again and Twice is 4 * 2 * 2
    // = 16.
    record(1)->setValue(QStringLiteral("Price"), 2.0);
    EXPECT_DOUBLE_EQ(value(1, "Copy").toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(value(1, "Twice").toDouble(), 16.0);
}

// The variant's type is checked beside its value, since 6 held as a plain integer would compare
// equal to the expected Whole. Share matters most here: Qty + 1 works on integers, yet the field
// has to deliver a double.
TEST_F(Computed, ResultsAreConvertedToTheFieldType)
{
    struct Case {
        int qty;
        qlonglong whole;
        double share;
        bool big;
        const char *label;
    } cases[] = {{2, 6, 3.0, false, "n2"}, {-5, -15, -4.0, false, "n-5"}, {7, 21, 8.0, true, "n7"}};
    // The cases all reuse row 0 and need no reset, because they write Qty, the one input of the
    // four fields read here.
    for (const Case &c : cases) {
        record(0)->setValue(QStringLiteral("Qty"), c.qty);
        EXPECT_EQ(value(0, "Whole").userType(), int(QMetaType::LongLong)) << c.qty;
        EXPECT_EQ(value(0, "Whole").toLongLong(), c.whole) << c.qty;
        EXPECT_EQ(value(0, "Share").userType(), int(QMetaType::Double)) << c.qty;
        EXPECT_DOUBLE_EQ(value(0, "Share").toDouble(), c.share) << c.qty;
        EXPECT_EQ(value(0, "Big").toBool(), c.big) << c.qty;
        EXPECT_EQ(value(0, "Label").toString(), QString::fromLatin1(c.label)) << c.qty;
    }
}

// Follows Ratio into the illegal state and out again: 10 / 2 = 5, then a division by zero, then 10
// / 4 = 2.5. The error stays with the field and does not stop the write to Qty.
TEST_F(Computed, AFailingExpressionMakesTheFieldIllegal)
{
    EXPECT_DOUBLE_EQ(value(0, "Ratio").toDouble(), 5.0);
    record(0)->setValue(QStringLiteral("Qty"), 0);
    EXPECT_TRUE(record(0)->isInvalid(QStringLiteral("Ratio")));
    // Reading an illegal value raises an error that names the field. The next check shows that
    // even asking whether its data is null raises one.
    const QString message = messageOf([&] { value(0, "Ratio"); });
    EXPECT_EQ(codeOf([&] { record(0)->fieldByName(QStringLiteral("Ratio"))->dataIsNull(); }), KTBCode::FieldValueIllegal);
    EXPECT_TRUE(message.contains(QStringLiteral("Ratio"))) << message.toStdString();
    EXPECT_DOUBLE_EQ(value(0, "Amount").toDouble(), 0.0) << "the other fields are computed";
    record(0)->setValue(QStringLiteral("Qty"), 4);
    EXPECT_FALSE(record(0)->isInvalid(QStringLiteral("Ratio")));
    EXPECT_DOUBLE_EQ(value(0, "Ratio").toDouble(), 2.5);
}

// The ways of writing differ on a running calculated field: the typed setters and clear raise an
// error, whereas setValue with a variant does nothing and reports nothing.
TEST_F(Computed, CalculatedFieldsTakeNoValuesWhileRunning)
{
    CKTBField *amount = record(0)->fieldByName(QStringLiteral("Amount"));
    EXPECT_EQ(amount->fieldKind(), fkCalc);
    EXPECT_TRUE(static_cast<IKTBField *>(amount)->isReadOnly());
    EXPECT_EQ(codeOf([&] { amount->setAsFloat(9); }), KTBCode::LoadingPeriodOnly);
    EXPECT_EQ(codeOf([&] { amount->setAsString(QStringLiteral("9")); }), KTBCode::LoadingPeriodOnly);
    EXPECT_EQ(codeOf([&] { amount->clear(); }), KTBCode::LoadingPeriodOnly);
    amount->setValue(QVariant(9.0)); // ignored
    EXPECT_DOUBLE_EQ(value(0, "Amount").toDouble(), 3.0);

    // A detached record takes them.
    CKTBRecord *detached = m.table("T")->createRecord();
    // This record was created but never inserted, so no calculation replaces the 9 and it can be
    // read back.
    CKTBField *free = detached->fieldByName(QStringLiteral("Amount"));
    free->setValue(QVariant(9.0));
    EXPECT_DOUBLE_EQ(detached->value(QStringLiteral("Amount")).toDouble(), 9.0);
    detached->Release();
}

// Takes one field through its possible texts: none, a valid one, two refused ones, a constant,
// none again, and one written as a value.
TEST_F(Computed, AnExpressionFieldComputesItsOwnText)
{
    CKTBRecord *r = record(0);
    EXPECT_TRUE(r->isNull(QStringLiteral("Formula"))) << "no text, no value";
    r->setExpression(QStringLiteral("Formula"), QStringLiteral("  Qty * 3  "));
    // The text is stored without its outer spaces, and the inner ones stay.
    EXPECT_EQ(r->expression(QStringLiteral("Formula")), QStringLiteral("Qty * 3"));
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Formula")).toDouble(), 6.0);
    r->setValue(QStringLiteral("Qty"), 5);
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Formula")).toDouble(), 15.0);
    // Row 1 has no text, so its value is null, and a null variant converts to 0.0.
    EXPECT_DOUBLE_EQ(value(1, "Formula").toDouble(), 0.0) << "each record has its own text";

    // A text of the wrong result type changes nothing.
    EXPECT_EQ(codeOf([&] { r->setExpression(QStringLiteral("Formula"), QStringLiteral("'abc'")); }),
              KTBCode::DataTypeMismatch);
    // A refused text must leave the old one in force, so both the text and its value, 5 * 3 = 15,
    // are checked after the failures.
    EXPECT_EQ(r->expression(QStringLiteral("Formula")), QStringLiteral("Qty * 3"));
    EXPECT_NE(codeOf([&] { r->setExpression(QStringLiteral("Formula"), QStringLiteral("Qty +")); }), 0);
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Formula")).toDouble(), 15.0);

    // A constant and then no text at all.
    r->setExpression(QStringLiteral("Formula"), QStringLiteral("1.25"));
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Formula")).toDouble(), 1.25);
    // Setting the field to null removes its text as well, not just the value computed from it.
    r->setIsNull(QStringLiteral("Formula"), true);
    EXPECT_EQ(r->expression(QStringLiteral("Formula")), QString());
    EXPECT_TRUE(r->isNull(QStringLiteral("Formula")));

    // Values are written through the text.
    r->fieldByName(QStringLiteral("Formula"))->setValue(QVariant(QStringLiteral("Price + 1")));
    // The string was taken as an expression and not as data: 1.5 + 1 = 2.5. A number through
    // setAsFloat is refused, as the next check shows.
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Formula")).toDouble(), 2.5);
    EXPECT_EQ(codeOf([&] { r->setAsFloat(QStringLiteral("Formula"), 3); }), KTBCode::LoadingPeriodOnly);
}

// Undo and redo have to restore the text and the value computed from it together, so both are read
// after each.
TEST_F(Computed, TheSameTextChangesNothingAndUndoBringsTheOldTextBack)
{
    CKTBRecord *r = record(0);
    r->setExpression(QStringLiteral("Formula"), QStringLiteral("Qty + 1"));
    // Empties the queue of commands recorded by the setup and the first text. Otherwise the
    // fetches below could return one of those instead of the change under test.
    while (IKTBCommand *c = fetch())
        c->Release();
    r->setExpression(QStringLiteral("Formula"), QStringLiteral(" Qty + 1 "));
    // The new text differs from the stored one by its outer spaces alone, which are trimmed, so
    // there is no change to record.
    EXPECT_EQ(fetch(), nullptr) << "the same text records nothing";

    r->setExpression(QStringLiteral("Formula"), QStringLiteral("Qty * 10"));
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Formula")).toDouble(), 20.0);
    IKTBCommand *change = fetch();
    ASSERT_NE(change, nullptr);
    // Qty is still 2, so undo gives 2 + 1 = 3 and redo gives 2 * 10 = 20.
    change->undo();
    EXPECT_EQ(r->expression(QStringLiteral("Formula")), QStringLiteral("Qty + 1"));
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Formula")).toDouble(), 3.0);
    change->redo();
    EXPECT_EQ(r->expression(QStringLiteral("Formula")), QStringLiteral("Qty * 10"));
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Formula")).toDouble(), 20.0);
    change->Release();
}

// The requirement is tested at both points where a text can be missing: when a record is inserted
// and when the text of an inserted record is replaced.
TEST_F(Computed, ARequiredExpressionNeedsAText)
{
    RecalcModel req{{{"R", {{"Qty", fkNormalData}, {"F", fkExpr, dtLongInt}, {"G", fkExpr, dtLongInt}}}}};
    req.fs("R", "F")->setRequired(true);
    req.fs("R", "G")->setRequired(true);
    req.fs("R", "G")->setDisplayName(QStringLiteral("Gauge"));
    req.run();
    // Builds a record with Qty 1 and the two texts, tries to insert it and returns the error code,
    // 0 for success. The reference from createRecord is released in either case; an inserted
    // record lives on in the table.
    auto insert = [&](const char *f, const char *g) {
        CKTBRecord *made = req.table("R")->createRecord();
        made->setValue(QStringLiteral("Qty"), 1);
        made->setExpression(QStringLiteral("F"), QString::fromLatin1(f));
        made->setExpression(QStringLiteral("G"), QString::fromLatin1(g));
        const int code = codeOf([&] { req.model->insertRecords({made}, {-1}, nullptr, true); });
        made->Release();
        return code;
    };
    EXPECT_EQ(insert("Qty", ""), KTBCode::Unnumbered) << "a record without the text is refused";
    // A refused record must not be left behind in the table.
    EXPECT_EQ(req.table("R")->recordCount(), 0);
    EXPECT_EQ(insert("Qty * 2", "Qty + 1"), 0);
    CKTBRecord *r = req.table("R")->recordAt(0);
    EXPECT_EQ(r->value(QStringLiteral("F")).toInt(), 2);
    // Spaces alone count as no text, because the text is trimmed before it is checked.
    EXPECT_EQ(codeOf([&] { r->setExpression(QStringLiteral("F"), QStringLiteral("   ")); }), KTBCode::FieldCannotBeNull);
    // The message has to name the field by its display name, Gauge, and not by G.
    EXPECT_EQ(messageOf([&] { r->setExpression(QStringLiteral("G"), QString()); }),
              QStringLiteral("Gauge") + QString::fromUtf8("\xe4\xb8\x8d\xe8\x83\xbd\xe4\xb8\xba\xe7\xa9\xba"));
    // Both refusals leave the record as it was: F keeps its text, and G is still 1 + 1 = 2.
    EXPECT_EQ(r->expression(QStringLiteral("F")), QStringLiteral("Qty * 2"));
    EXPECT_EQ(r->value(QStringLiteral("G")).toInt(), 2);
}

// The data can be null while the value is not: dataIsNull tells whether something is stored, and
// value gives Qty + 100 when nothing is.
TEST_F(Computed, ANullExpressionDataFieldComputesWhileItsDataIsNull)
{
    CKTBRecord *r = record(0);
    EXPECT_EQ(value(0, "Fallback").toInt(), 102);
    EXPECT_TRUE(r->dataIsNull(QStringLiteral("Fallback")));
    r->setValue(QStringLiteral("Fallback"), 7);
    EXPECT_FALSE(r->dataIsNull(QStringLiteral("Fallback")));
    // With 7 stored, a new Qty must not show through. Once the data is null again the expression
    // uses the current Qty, giving 3 + 100 = 103.
    r->setValue(QStringLiteral("Qty"), 3);
    EXPECT_EQ(value(0, "Fallback").toInt(), 7) << "stored data wins over the expression";
    r->setIsNull(QStringLiteral("Fallback"), true);
    EXPECT_TRUE(r->dataIsNull(QStringLiteral("Fallback")));
    EXPECT_EQ(value(0, "Fallback").toInt(), 103);
    r->setValue(QStringLiteral("Qty"), 8);
    EXPECT_EQ(value(0, "Fallback").toInt(), 108);
}

// Walks through the combinations of the null flag and the DataIsNull flag. Three are valid; a
// field marked null whose data is not marked null is the one refused.
TEST_F(Computed, ANullExpressionDataFieldNeedsDataIsNullWhileNull)
{
    CKTBRecord *r = record(0);
    CKTBFieldSchema *fs = m.fs("T", "Fallback");
    // Field objects come and go with the record's changes: fetched for each check.
    auto check = [&] { r->fieldByName(QStringLiteral("Fallback"))->validateStored(0); };
    EXPECT_EQ(codeOf(check), 0) << "computed: null flag off, DataIsNull on";
    r->setValue(QStringLiteral("Fallback"), 7);
    EXPECT_EQ(codeOf(check), 0) << "stored data";
    r->setIsNull(QStringLiteral("Fallback"), true);
    r->setNull(fs, true);
    EXPECT_EQ(codeOf(check), 0) << "null with DataIsNull";

    // Clears the DataNull bit alone and keeps the others, so the null flag set above stays on. The
    // status byte is written directly to produce this mismatch.
    r->setStatusByte(fs, r->statusByte(fs) & ~KTBSlot::DataNull);
    EXPECT_EQ(codeOf(check), KTBCode::NullStatusMismatch);
    EXPECT_EQ(messageOf(check),
              QStringLiteral("Null status and DataIsNull status of Field[Fallback] are not matched"));
}

// The filters read calculated fields while the changes go to stored ones, so a record can join or
// leave only after the calculation has been redone.
TEST_F(Computed, ADynamicViewFollowsComputedValuesItsFilterReads)
{
    // Identifies the members by their Qty, in view order. Each record obtained from the view is a
    // reference and is released after reading.
    auto members = [](IKTBView *view) {
        std::vector<int> qty;
        for (int32_t i = 0; i < view->recordCount(); ++i) {
            IKTBRecord *r = view->records(i);
            qty.push_back(r->asInteger(QStringLiteral("Qty")));
            r->Release();
        }
        return qty;
    };
    struct Case {
        const char *filter;
        int row;
        const char *field;
        double value;
        std::vector<int> expected;
    } cases[] = {
        {"Amount > 2", 1, "Qty", 40, {2, 40}},   // a calculated value rises: the record joins
        {"Amount > 2", 0, "Price", 0.5, {}},     // and falls: it leaves
        {"Twice > 4", 1, "Price", 2, {2, 4}},    // through a calculated field over another
        {"Ratio < 3", 0, "Qty", 5, {5, 4}},
    };
    // For example, with Ratio < 3 the view starts with row 1 alone (10 / 4 = 2.5). Qty 5 in row 0
    // gives 10 / 5 = 2, so that row joins and the result is {5, 4}.
    for (const Case &c : cases) {
        // Both rows go back to their starting values, since the case before has changed one of
        // them.
        const double start[2][2] = {{2, 1.5}, {4, 0.25}};
        for (int row = 0; row < 2; ++row) {
            record(row)->setValue(QStringLiteral("Qty"), start[row][0]);
            record(row)->setValue(QStringLiteral("Price"), start[row][1]);
        }
        // The view is made before the change, so its members must be updated and not merely
        // filtered once at creation.
        IKTBView *view = m.table("T")->createView(QString::fromLatin1(c.filter), nullptr);
        record(c.row)->setValue(QString::fromLatin1(c.field), c.value);
        EXPECT_EQ(members(view), c.expected) << c.filter << " " << c.field;
        view->Release();
    }
}

// Each text is computed in two ways, by a single evaluation and by an evaluator object, and both
// must agree. Row 0 has Qty 2, Price 1.5 and Whole 6, so IIF(Qty > 3, 1, Qty > 1, Price * 2, 0)
// passes over the first condition, takes the second and gives 3.
TEST_F(Computed, ConditionalFunctionsReadFieldValues)
{
    struct Case {
        const char *text;
        double expected;
    } cases[] = {
        {"IIF(Qty > 3, Price, Qty)", 2.0},
        {"IIF(Qty < 3, Price, Qty)", 1.5},
        {"IIF(Qty > 3, 1, Qty > 1, Price * 2, 0)", 3.0},
        // A 64-bit integer field beside an integer one, either way round.
        {"IIF(Qty > 3, Whole, Qty)", 2.0},
        {"IIF(Qty < 3, Whole, Qty)", 6.0},
        {"IIF(Qty < 3, Qty, Whole)", 2.0},
        {"IIF(Qty > 3, Qty, Whole) + 1", 7.0},
    };
    for (const Case &c : cases) {
        IKXPData *v = nullptr;
        // An error is caught and reported with the text of its case; v then stays null and the
        // assertion below ends the test before it is used.
        EXPECT_EQ(codeOf([&] { v = record(0)->evalExpr(QString::fromLatin1(c.text)); }), 0) << c.text;
        ASSERT_NE(v, nullptr) << c.text;
        EXPECT_DOUBLE_EQ(v->asFloat(), c.expected) << c.text;
        v->Release();
        // An evaluator first works out which references its branches read.
        IKTBExprEvaluator *e = nullptr;
        EXPECT_EQ(codeOf([&] { e = record(0)->createExprEvaluator(QString::fromLatin1(c.text)); }), 0) << c.text;
        ASSERT_NE(e, nullptr) << c.text;
        v = e->value();
        ASSERT_NE(v, nullptr) << c.text;
        EXPECT_DOUBLE_EQ(v->asFloat(), c.expected) << c.text;
        v->Release();
        e->Release();
    }
    IKTBExprEvaluator *text = record(0)->createExprEvaluator(QStringLiteral("IIF(Qty > 1, Label, 'none')"));
    IKXPData *v = text->value();
    EXPECT_EQ(v->asString(), QStringLiteral("n2"));
    v->Release();
    // The same evaluator is asked again after the change. Qty 1 fails the condition, so the result
    // must switch from the Label branch to the constant.
    record(0)->setValue(QStringLiteral("Qty"), 1);
    v = text->value();
    EXPECT_EQ(v->asString(), QStringLiteral("none")) << "the evaluator follows the deciding field";
    v->Release();
    text->Release();
    // Restores Qty so that the condition holds when Formula gets its text; the field then gives
    // Price, 1.5, and drops to 0 once Qty is 1.
    record(0)->setValue(QStringLiteral("Qty"), 2);
    record(0)->setExpression(QStringLiteral("Formula"), QStringLiteral("IIF(Qty > 1, Price, 0)"));
    EXPECT_DOUBLE_EQ(value(0, "Formula").toDouble(), 1.5);
    record(0)->setValue(QStringLiteral("Qty"), 1);
    EXPECT_DOUBLE_EQ(value(0, "Formula").toDouble(), 0.0);
}

// Leaving and re-entering the operating mode must keep the records, bring back their computed
// values and keep the links from inputs to results: with Qty 4, Amount becomes 4 * 1.5 = 6.
TEST_F(Computed, AModelBackFromDesignComputesAgain)
{
    EXPECT_EQ(messageOf([&] { m.model->setMode(mDesign); }), QString());
    EXPECT_EQ(messageOf([&] { m.model->setMode(mOperating); }), QString()) << "the calculations compile again";
    EXPECT_DOUBLE_EQ(value(0, "Amount").toDouble(), 3.0);
    EXPECT_FALSE(record(0)->fieldAt(m.fs("T", "Amount")->index())->isIllegal());
    record(0)->setValue(QStringLiteral("Qty"), 4);
    EXPECT_DOUBLE_EQ(value(0, "Amount").toDouble(), 6.0) << "and follow their inputs";
}

// The order is the point here: the rows are inserted while the model is loading, and run comes
// afterwards. No input changes after that, so Amount, 4 * 0.25 = 1, has to come from the start
// itself.
TEST(ComputedFromLoading, RecordsLoadedBeforeOperatingAreComputedWhenItStarts)
{
    RecalcModel m{{{"T", {{"Qty", fkNormalData}, {"Price", fkNormalData, dtDouble}, {"Amount", fkCalc, dtDouble, "Qty * Price"}}}}};
    m.model->setMode(mLoading);
    m.insert("T", {{2, 1.5}, {4, 0.25}});
    CKTBRecord *r = m.table("T")->recordAt(1);
    ASSERT_NE(r, nullptr);
    m.run();
    EXPECT_FALSE(r->fieldAt(m.fs("T", "Amount")->index())->isIllegal());
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("Amount")).toDouble(), 1.0);
}

// Row references in expression texts follow the rows they name when rows are deleted, and undo
// brings the texts back.
TEST(ComputedRowRefs, ExpressionTextsFollowDeletedRows)
{
    RecalcModel m{{{"T", {{"Qty", fkNormalData}, {"Formula", fkExpr, dtDouble}}}}};
    // Row references are enabled on the schema before the model runs and before any text uses one.
    m.table("T")->schema()->setRowRefEnable(true);
    m.run();
    m.insert("T", {{10}, {20}, {30}, {40}});
    CKTBTable *t = m.table("T");
    CKTBRecord *last = t->recordAt(3);
    // The test keeps its own reference to the record across the deletions, undo and redo, and
    // releases it at the end.
    last->AddRef();
    // Row numbers in texts count from 1, so Qty3 is the row holding 30 and the result is 31.
    last->setExpression(QStringLiteral("Formula"), QStringLiteral("Qty3 + 1"));
    EXPECT_DOUBLE_EQ(last->value(QStringLiteral("Formula")).toDouble(), 31.0);
    auto drain = [&] {
        while (IKTBCommand *c = m.model->canFetchCommand() ? m.model->fetchCommand() : nullptr)
            c->Release();
    };
    // Leaves the queue empty, so that the command fetched after the deletion is the deletion.
    drain();

    m.model->deleteRecords(QVector<CKTBRecord *>{t->recordAt(0)});
    // Spaces and case are evened out before comparing, so the check covers which row is named and
    // not how the rewritten text is laid out.
    EXPECT_EQ(last->expression(QStringLiteral("Formula")).remove(QLatin1Char(' ')).toUpper(), QStringLiteral("QTY2+1"))
        << "the named row moved up";
    // The text changed but the row it means did not: Qty2 is now the row holding 30, so the value
    // is still 31.
    EXPECT_DOUBLE_EQ(last->value(QStringLiteral("Formula")).toDouble(), 31.0);
    IKTBCommand *removal = m.model->canFetchCommand() ? m.model->fetchCommand() : nullptr;
    ASSERT_NE(removal, nullptr);
    removal->undo();
    EXPECT_EQ(last->expression(QStringLiteral("Formula")).remove(QLatin1Char(' ')).toUpper(), QStringLiteral("QTY3+1"))
        << "undo brings the former text back";
    EXPECT_DOUBLE_EQ(last->value(QStringLiteral("Formula")).toDouble(), 31.0);
    removal->redo();
    EXPECT_EQ(last->expression(QStringLiteral("Formula")).remove(QLatin1Char(' ')).toUpper(), QStringLiteral("QTY2+1"));
    removal->Release();

    // After the redo the rows hold 20, 30 and 40, so index 1 is the very row that the text names.
    // With no row left to point to, the number gives way to a question mark.
    m.model->deleteRecords(QVector<CKTBRecord *>{t->recordAt(1)});
    EXPECT_EQ(last->expression(QStringLiteral("Formula")).remove(QLatin1Char(' ')).toUpper(), QStringLiteral("QTY?+1"))
        << "a named row that is gone";
    last->Release();
}

} // namespace ktbcomputedfields_test
