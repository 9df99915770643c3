// The report value types registered with the process's expression engine: once, from the first
// of two threads too, leaving a type another party registered first to that party, and matched
// by the engine's data-type centre as the report factories say. The program runs alone: the
// registration holds for the whole process.
#include "krtmemorydatasource.h"
#include "krtrecorddata.h"
#include "krtregistration.h"
#include "krttable.h"
#include "kxpengine/kxpengine.h"
#include "kxpoperatornodeinterfaces.h"
#include "ktb/ktbexceptions.h"
#include <QHash>
#include <QStringList>
#include "ktb/ktbengine.h"
#include <gtest/gtest.h>
#include <set>
#include <typeinfo>
#include <algorithm>
#include <cstdlib>
#include <thread>

namespace krtregistration_test {

class OtherValue : public kxpx::CKXPCustomData {
public:
    uint8_t dataType() override { return 124; }
    QString asString() override { return QStringLiteral("other"); }
    CKXPCustomData *createNewData() override { return new OtherValue; }
};

class OtherFactory : public kxpx::CKXPCustomDataFactory {
public:
    uint8_t doSupportDataType() override { return 124; }
    kxpx::CKXPCustomData *doCreateData() override { return new OtherValue; }
};

const uint8_t kReportCodes[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                112, 113, 114, 120, 121, 122, 123, 124, 125, 126, 127};

// Before the first use when the test runs alone; a later test finds the types registered.
TEST(ReportRegistration, EachTypeOnceAndAnEarlierFactoryKept)
{
    const KXPDataTypeCenter center = ktbEngine().defaultKXPEngine().dataTypeCenter();
    const bool first = krtDataFactoryRegistrar() == nullptr;
    auto *other = new OtherFactory;
    if (first)
        center.Register(other);

    const KXPEngine a = reportExprEngine();
    const KXPEngine b = reportExprEngine();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, ktbEngine().defaultKXPEngine());
    ASSERT_NE(krtDataFactoryRegistrar(), nullptr);
    for (uint8_t code : kReportCodes)
        EXPECT_TRUE(center.exists(code)) << int(code);
    const auto &codes = krtDataFactoryRegistrar()->registeredCodes();
    for (uint8_t code : kReportCodes)
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), code == 124 && first ? 0 : 1) << int(code);
    if (first) {
        EXPECT_EQ(center.createData(124).asString(), "other");
    }
    other->Release();
}

TEST(ReportRegistration, TheCentreMatchesAsTheReportFactoriesSay)
{
    const KXPDataTypeCenter center = reportExprEngine().dataTypeCenter();
    struct Case {
        int actual, wanted, want;
    } cases[] = {{100, 101, 2}, {101, 100, 0}, {110, 20, 0}, {110, 10, 2}, {114, 109, 2}, {107, 107, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(center.matchDataType(uint8_t(c.actual), uint8_t(c.wanted)), c.want) << c.actual << " as " << c.wanted;
    EXPECT_EQ(center.createData(105).asString(), "");
}

TEST(ReportFunctions, RegisteredCounts)
{
    reportExprEngine();
    reportExprEngine();
    ASSERT_NE(krtFunctionRegistrar(), nullptr);
    const auto &functions = krtFunctionRegistrar()->functions();
    EXPECT_EQ(functions.size(), 63u);
    std::set<std::string> classes;
    for (IKXPCustomFunction *f : functions)
        classes.insert(typeid(*f).name());
    EXPECT_EQ(classes.size(), 63u);
    const KXPDataTypeCenter center = reportExprEngine().dataTypeCenter();
    int types = 0;
    for (uint8_t code : kReportCodes)
        types += center.exists(code) ? 1 : 0;
    EXPECT_EQ(types, 23);
}

TEST(ReportRegistration, FirstUseFromTwoThreadsRegistersOnce)
{
    KXPEngine seen[2];
    std::thread one([&] { seen[0] = reportExprEngine(); });
    std::thread two([&] { seen[1] = reportExprEngine(); });
    one.join();
    two.join();
    EXPECT_EQ(seen[0], seen[1]);
    const auto &codes = krtDataFactoryRegistrar()->registeredCodes();
    for (uint8_t code : codes)
        EXPECT_EQ(std::count(codes.begin(), codes.end(), code), 1) << int(code);
    EXPECT_GE(codes.size(), 22u);
}


// Variables of a plain engine parser filled with values of the Orders fixture: record values
// bound to a field of a record, Booleans and integers. Every evaluated variable is noted.
struct FixtureVariables {
    KRTMemoryDataSource *source = krtfixture::orders();
    CKRTTable *table;
    struct Var {
        uint8_t type;
        int record = -1; // a record value of this record
        const char *field = nullptr;
        QVariant value;  // else this value; invalid is null
    };
    QHash<QString, Var> vars;
    QStringList asked;

    class Types : public kxpx::KXPQueryVarDataTypeEvent {
    public:
        FixtureVariables *owner;
        void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override
        {
            dataType = owner->vars.value(node->name()).type;
        }
    };
    class Values : public kxpx::KXPQueryVarValueEvent {
    public:
        FixtureVariables *owner;
        void onQueryVarValue(IKXPVarNode *node, void *) override { owner->fill(node); }
    };
    Types *types = new Types;
    Values *values = new Values;

    FixtureVariables()
    {
        table = new CKRTTable(source);
        table->AddRef();
        source->Release();
        types->owner = this;
        values->owner = this;
        vars["A"] = {rdtStringRecord, 0, "City", QVariant()};
        vars["B"] = {rdtStringRecord, 1, "City", QVariant()};
        vars["C"] = {rdtStringRecord, 2, "Date", QVariant()};
        vars["R"] = {rdtIntegerRecord, 2, "ID", QVariant()};
        vars["t"] = {13, -1, nullptr, true};
        vars["f"] = {13, -1, nullptr, false};
        vars["n"] = {10, -1, nullptr, 7};
        vars["m"] = {10, -1, nullptr, QVariant()};
        vars["x"] = {11, -1, nullptr, 1.5};
    }
    ~FixtureVariables()
    {
        types->Release();
        values->Release();
        table->Release();
    }
    void fill(IKXPVarNode *node)
    {
        asked << node->name();
        const Var v = vars.value(node->name());
        IKXPData *data = node->data();
        if (v.record >= 0) {
            // The engine wraps values of outside factories; the record value is behind it.
            CKRTRecordData *value = krtRecordDataOf(data);
            EXPECT_NE(value, nullptr) << node->name().toStdString();
            if (value)
                value->setRecord(new CKRTDataWithRecord(table, source->recordObjs(v.record),
                                                        source->fieldSchemasByNameObj(v.field)));
            data->setIsAssigned(true);
            data->setIsNull(false);
        } else if (v.value.isValid()) {
            data->setAsVariant(v.value);
            data->setIsNull(false);
        } else {
            data->setIsNull(true);
        }
        data->Release();
    }
    // Parses and evaluates the text; the result's text, or "refused" when it does not parse.
    QString evaluate(const QString &text, uint8_t *type = nullptr, bool *null = nullptr)
    {
        asked.clear();
        const KXPParser parser = reportExprEngine().createParser();
        try {
            parser.setExpression(text, types);
        } catch (const KXPException &) {
            return QStringLiteral("refused");
        }
        parser.setOnQueryVarValue(values);
        parser.evaluate(types);
        if (type)
            *type = parser.resultDataType();
        if (null)
            *null = parser.result().valueIsNull();
        return parser.result().asString();
    }
};

TEST(ReportIIF, EvaluatesTheConditionsUpToTheFirstTrueAndTheChosenValueOnly)
{
    FixtureVariables v;
    struct Case {
        const char *text;
        QString want;
        QStringList asked;
    } cases[] = {
        {"IIF(f, A, t, B, C)", "Shanghai", {"f", "t", "B"}},
        {"IIF(t, A, C)", "Beijing", {"t", "A"}},
        {"IIF(f, A, C)", "2024-03-05 09:30:00", {"f", "C"}},
        {"IIF(f, A, f, B, C)", "2024-03-05 09:30:00", {"f", "f", "C"}},
    };
    for (const Case &c : cases) {
        uint8_t type = 0;
        EXPECT_EQ(v.evaluate(c.text, &type), c.want) << c.text;
        EXPECT_EQ(v.asked, c.asked) << c.text;
        EXPECT_EQ(type, rdtStringRecord) << c.text;
    }
}

TEST(ReportIIF, UnevenArgumentsOrAScalarElseDoNotMatch)
{
    FixtureVariables v;
    for (const char *text : {"IIF(t, A, f, B)", "IIF(t, A, x)", "IIF(t, A)", "IIF(x, A, B)"})
        EXPECT_EQ(v.evaluate(text), "refused") << text;
    EXPECT_EQ(v.evaluate("IIF(t, R, R)"), "3");
}

TEST(ReportIIF, PercentHandsTheOperandOnWithTheClassType)
{
    FixtureVariables v;
    uint8_t type = 0;
    bool null = true;
    EXPECT_EQ(v.evaluate("%n", &type, &null), "7");
    EXPECT_EQ(type, 10);
    EXPECT_FALSE(null);
    EXPECT_EQ(v.evaluate("%m", &type, &null), "");
    EXPECT_EQ(type, 10);
    EXPECT_TRUE(null);
    // An integer record stands where an integer is wanted.
    EXPECT_EQ(v.evaluate("%R + 1", &type, &null), "4");
    EXPECT_FALSE(null);
    EXPECT_EQ(v.evaluate("%x", &type), "1.5");
    EXPECT_EQ(type, 11);
}

// A program that registers, lets go of every engine handle of its own and exits: the registrar
// takes its codes back from a live centre at exit, and the exit status stays 0.
TEST(ReportRegistration, ExitAfterTheEngineIsFreed)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            {
                KXPEngine engine = reportExprEngine();
                KTBEngine model = ktbEngine();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace krtregistration_test
