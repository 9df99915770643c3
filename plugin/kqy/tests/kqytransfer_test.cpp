// Expressions parsed by the engine over a generated model, translated to SQL text.
#include "kqy/kqyfunctiontransfers.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqystatements.h"
#include "kqy/kqyparser.h"
#include "kqy/kqytransfer.h"
#include "kxpdatatypes.h"
#include "kxpengineinterfaces.h"
#include "kxpparserinterfaces.h"
#include "kfixturedescription.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <QMap>
#include <gtest/gtest.h>

#include <memory>

namespace kqytransfer_test {

// The tables form a chain of foreign keys: Detail.BillID leads to Bill, Bill.UnitID to Unit and
// Unit.GroupID to UnitGroup, which is what lets a path such as UnitID.GroupID.Title be walked.
// Bill also carries fields named Day, User, identity and Order, so that bracketing of reserved
// names shows up in ordinary translations. The property table Option is read without any link to
// Bill. Renaming a table or field here changes the SQL text expected further down.
const char kModel[] = R"({"models": {"m": {"databases": [{"name": "BusinessDB", "tables": [
  {"name": "Bill", "fields": [
    {"name": "BillID", "kind": "key"},
    {"name": "Qty", "type": "double"},
    {"name": "Num", "type": "integer"},
    {"name": "Flag", "type": "boolean"},
    {"name": "Day", "type": "datetime"},
    {"name": "Code", "type": "string"},
    {"name": "User", "type": "string"},
    {"name": "identity", "type": "integer"},
    {"name": "Order", "type": "integer"},
    {"name": "UnitID", "kind": "foreign", "master": "Unit", "required": true}]},
  {"name": "Unit", "fields": [
    {"name": "UnitID", "kind": "key"},
    {"name": "Name", "type": "string"},
    {"name": "GroupID", "kind": "foreign", "master": "UnitGroup"}]},
  {"name": "UnitGroup", "fields": [
    {"name": "UnitGroupID", "kind": "key"},
    {"name": "Title", "type": "string"}]},
  {"name": "Option", "kind": "property", "fields": [{"name": "Rate", "type": "double"}]},
  {"name": "Detail", "fields": [
    {"name": "DetailID", "kind": "key"},
    {"name": "Amount", "type": "double"},
    {"name": "BillID", "kind": "foreign", "master": "Bill"}]}
]}]}}})";

// Expression types of the names the cases use, by their last part.
const QMap<QString, uint8_t> &nameTypes()
{
    // The keys are upper case because typeOfName() upper-cases a name before it looks here. The
    // map does not read the model, so a new model field that is not a string needs an entry here
    // too; otherwise it is typed as a string and, for example, loses the Round() that float
    // comparisons get.
    static const QMap<QString, uint8_t> types = {
        {"QTY", edtFloat},       {"NUM", edtInteger},     {"FLAG", edtBoolean},   {"DAY", edtDateTime},
        {"CODE", edtString},     {"USER", edtString},     {"IDENTITY", edtInteger}, {"ORDER", edtInteger},
        {"NAME", edtString},     {"TITLE", edtString},    {"RATE", edtFloat},     {"AMOUNT", edtFloat},
        {"@LIST", edtIntegerList}, {"@N", edtInteger},    {":P", edtInteger},     {"@S", edtString},
        {"UNITID", edtInteger},  {"BILLID", edtInteger},  {"FLAG2", edtBoolean}};
    return types;
}

// Types a name from its text alone, without looking into the model. Bill.Qty is cut to Qty, raised
// to QTY and found as edtFloat.
uint8_t typeOfName(const QString &name)
{
    // Names with a bracket are condition macros and must be caught before the split at dots.
    // Parts[x].Sum would otherwise be reduced to Sum, which is not in the map, and come out as a
    // string instead of a number.
    if (name.contains(QLatin1Char('['))) {
        // Exist is the one statistic typed as a condition. That is why Parts[x].Exist in value
        // mode is expected inside a CASE that casts it to BIT.
        if (name.endsWith(QStringLiteral(".Exist"), Qt::CaseInsensitive))
            return edtBoolean;
        return edtFloat;
    }
    QString last = name.section(QLatin1Char('.'), -1);
    // A leading question mark points to the outer table and says nothing about the type, so ?Num
    // is looked up as NUM. In a dotted name the mark has already gone with the first part.
    if (last.startsWith(QLatin1Char('?')))
        last = last.mid(1);
    // An unknown name still gets a type, so that Nothing gets through parsing and is refused by
    // the translation, whose message the cases compare.
    return nameTypes().value(last.toUpper(), edtString);
}

// Gives the parser the two answers it asks for while reading an expression: the type of a variable
// name and a function object for a call the engine does not know.
class VarTypes final : public IKXPQueryVarDataTypeEvent, public IKXPQueryFunctionEvent {
public:
    HRESULT QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // No count is kept, because the object is a plain member of Translation and ends with it.
    // Release() deletes nothing, so whoever holds a pointer to it must be gone before the
    // Translation is.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override { dataType = typeOfName(node->name()); }
    // Supplies a function for an unknown name. The prefix test is case-sensitive and selects the
    // category text, which decides the SQL form: MyFunc(Qty, 'x') becomes dbo.MYFUNC(B.Qty, 'x'),
    // while Foo() becomes FOO() without a schema.
    void onQueryFunction(const QString &name, void *, IKXPCustomFunction *&function) override
    {
        // Functions the engine does not know are the script's own, of any arguments.
        const bool custom = name.startsWith(QStringLiteral("My"));
        // Each such call returns resultType, whatever its arguments are. A test changes the type
        // of its unknown calls through that field, not through the expression.
        function = engine->createDynamicFunction(name, custom ? QStringLiteral("KQY自定义函数") : QStringLiteral("Test"),
                                                 QStringLiteral("0"), resultType, 1, QString());
    }
    // Has to be set before an expression with an unknown function is parsed, since
    // onQueryFunction() uses it without a test for null.
    IKXPEngine *engine = nullptr;
    int resultType = edtFloat;
};

// The schema access is built on the model's interface. It is declared after the model and is
// therefore destroyed before it.
struct Model {
    KTBModel model;
    std::unique_ptr<TKQYModelSchemaAccess> schemas;
    Model()
    {
        QString error;
        model = kfixture::modelFromText(QString::fromUtf8(kModel), QStringLiteral("m"), &error);
        // An EXPECT is used because the ASSERT macros of GoogleTest return from the function,
        // which a constructor does not allow. The loader's error text is added so that a mistake
        // in the JSON can be found.
        EXPECT_TRUE(model.intf()) << error.toStdString();
        schemas = std::make_unique<TKQYModelSchemaAccess>(model.intf());
        // Registers Parts on Bill as a statistic over Detail.Amount. Without this entry Parts[x]
        // would be refused as an illegal statistic field, as Nope[x] is.
        schemas->AddConditionMacro(QStringLiteral("Bill"), QStringLiteral("Parts"), QStringLiteral("Detail"),
                                   QStringLiteral("Amount"));
        schemas->AddConditionMacro(QStringLiteral("Bill"), QStringLiteral("Own"), QString(), QStringLiteral("Amount"));
    }
};

Model &model()
{
    // Built on first use and shared by the tests of the process, so anything a test adds to the
    // schemas stays there for later ones. The static lifetime also keeps valid the raw schema
    // pointers that the contexts hold.
    static Model m;
    return m;
}

// One parsed expression and a context over the table Bill.
struct Translation {
    // Stands before the parser because members are destroyed in reverse order: the parser, which
    // was given pointers to this object, goes first.
    VarTypes events;
    TIntf<IKXPParser> parser;
    // Holds raw pointers to the parser and to the members below it. A copied or moved Translation
    // would still point into the old object, so it is used where it was built.
    TKQYTransferContext context;
    TStrKeyHash variables{257, false};
    TKQYDeclaredObjects declared;
    TKQYSchemaMap temps;

    // Parses at once but does not translate. A test can therefore change the context, for example
    // add a relation map or an outer table, between construction and run().
    explicit Translation(const QString &text, int resultType = edtFloat)
    {
        IKXPEngine *engine = TKQYParser::ExpressionEngine();
        // The engine and the result type must be in place before setExpression() hands the events
        // to the parser, because the callback for unknown functions reads both.
        events.engine = engine;
        events.resultType = resultType;
        parser = TIntf<IKXPParser>::Adopt(engine->createParser());
        // Keeps bracketed text after a name within that name. Parts[BillID.UnitID.Name = 'x'].Sum
        // thus arrives as a single variable, and the same full text later serves as the key for
        // its condition.
        parser->registerIgnoreCodeDelimiter('[', ']');
        // The same object is passed twice because it implements both callback interfaces, one for
        // variable types and one for functions.
        parser->setExpression(text, &events, nullptr, nullptr, nullptr, &events);
        // The translation looks variables up here, while the parser takes their types from
        // nameTypes(). A new variable needs an entry in both places, with the same type.
        variables.Add("@List", edtIntegerList);
        variables.Add("@N", edtInteger);
        variables.Add(":P", edtInteger);
        context.Parser = parser.get();
        context.Schemas = model().schemas.get();
        context.DeclaredVariables = &variables;
        context.DeclaredObjects = &declared;
        context.TempTableSchemas = &temps;
        // Makes Bill the table of unqualified names and B its alias, so Qty becomes B.Qty. A name
        // written with its table, Bill.Qty, keeps the table name, and B.Qty is refused, since the
        // alias is not a name that an expression may use.
        context.DefaultTableName = QStringLiteral("Bill");
        context.CurrentTableSchema = model().schemas->FindTableSchema(QStringLiteral("Bill"));
        context.CurrentAlias = QStringLiteral("B");
    }

    QString run(TKQYTransferMode mode = tmNeutral)
    {
        // Overwrites any RootMode set before. A condition that is attached to another context is
        // not started through run(), so its test sets the field directly.
        context.RootMode = mode;
        return context.TransferRoot();
    }
};

// Turns a refusal into text, so that one table of cases can hold both translations and error
// messages. A single mark leads the message of an EVastoError and two marks that of any other
// standard exception, so an unexpected kind of failure does not pass for an expected refusal.
QString translate(const QString &text, TKQYTransferMode mode = tmNeutral, int resultType = edtFloat)
{
    try {
        // Built inside the try block so that an exception from parsing is reported as text in the
        // same way as one from translating.
        Translation t(text, resultType);
        return t.run(mode);
    } catch (const EVastoError &e) {
        return QStringLiteral("!") + e.Message();
    } catch (const std::exception &e) {
        return QStringLiteral("!!") + QString::fromUtf8(e.what());
    }
}

struct Case {
    const char *expression;
    // The form the caller wants for the whole expression. It matters for booleans, as SQL Server
    // keeps conditions and BIT values apart: Flag is B.Flag = 1 under tmPredicate, but plain
    // B.Flag under tmValue.
    TKQYTransferMode mode;
    // Compared character by character, blanks included. The leading and trailing blanks around
    // condition macro subqueries are part of the expected text.
    const char *sql;
};

void expectCases(const Case *cases, size_t count, int resultType = edtFloat)
{
    // Each row gets its own parser and context, and a mismatch does not stop the loop, so one run
    // lists every failing expression. The result type applies to the whole table, which is why
    // rows needing another type sit in a separate test.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(translate(QString::fromUtf8(cases[i].expression), cases[i].mode, resultType).toStdString(), cases[i].sql)
            << cases[i].expression;
}

// Every form the node translation writes; "!" leads the message of a refused expression.
TEST(KqyTransferNodes, ExpressionsBecomeTheirSqlText)
{
    // Brackets are written where dropping them would change the value: Qty - (Num - 1) keeps them,
    // whereas Qty + (Num - 1) may lose them. A null inside a list constant is left out, so [1,
    // Null, 3] becomes (1, 3). An empty list becomes (NULL), because IN () is not valid SQL and IN
    // (NULL) matches no row. The test of an IIF is translated as a condition and its results as
    // values, so Flag appears there in both forms.
    const Case cases[] = {
        // Is Null on lists: a declared list variable, a list constant, a NullList operand.
        {"@List Is Null", tmNeutral, "((SELECT COUNT(DATA) FROM @List) = 0)"},
        {"@List Is Not Null", tmNeutral, "((SELECT COUNT(DATA) FROM @List) > 0)"},
        {"[1, 2] Is Null", tmNeutral, "1=2"},
        {"[1, 2] Is Not Null", tmNeutral, "1=1"},
        {"[] Is Null", tmNeutral, "1=1"},
        {"[] Is Not Null", tmNeutral, "1=2"},
        {"Num Is Null", tmNeutral, "B.Num IS Null"},
        {"@List = Null", tmNeutral,
         "!列表[@List]错误，不能使用@List=Null、@List<>Null，请使用@List Is Null、@List Is Not Null"},
        {"@List <> Null", tmNeutral,
         "!列表[@List]错误，不能使用@List=Null、@List<>Null，请使用@List Is Null、@List Is Not Null"},
        // Floats compare rounded unless a date takes part; integers combine bitwise.
        {"Qty = 1", tmNeutral, "Round(B.Qty, 12) = Round(1, 12)"},
        {"Qty > Num", tmNeutral, "Round(B.Qty, 12) > Round(B.Num, 12)"},
        {"Qty >= 1", tmNeutral, "Round(B.Qty, 12) >= Round(1, 12)"},
        {"Qty < 1", tmNeutral, "Round(B.Qty, 12) < Round(1, 12)"},
        {"Qty <= 1", tmNeutral, "Round(B.Qty, 12) <= Round(1, 12)"},
        {"Qty <> 1", tmNeutral, "Round(B.Qty, 12) <> Round(1, 12)"},
        {"Day = Qty", tmNeutral, "B.[Day] = B.Qty"},
        {"Num = 1", tmNeutral, "B.Num = 1"},
        {"Num And Num", tmNeutral, "B.Num & B.Num"},
        {"Num Or 4", tmNeutral, "B.Num | 4"},
        // Priorities: lower-priority operands are enclosed, higher ones never.
        {"(Num > 1) And (Num < 5)", tmPredicate, "(B.Num > 1) AND (B.Num < 5)"},
        {"Not (Num > 1)", tmPredicate, "NOT (B.Num > 1)"},
        {"Qty + Num * 2", tmNeutral, "B.Qty + B.Num * 2"},
        {"(Qty + Num) * 2", tmNeutral, "(B.Qty + B.Num) * 2"},
        {"Qty - (Num - 1)", tmNeutral, "B.Qty - (B.Num - 1)"},
        {"Qty - Num - 1", tmNeutral, "B.Qty - B.Num - 1"},
        {"Qty / (Num * 2)", tmNeutral, "B.Qty / (B.Num * 2)"},
        {"Qty + (Num - 1)", tmNeutral, "B.Qty + B.Num - 1"},
        // Booleans as values and as conditions.
        {"Flag And (Qty > 1)", tmPredicate, "B.Flag = 1 AND (Round(B.Qty, 12) > Round(1, 12))"},
        {"Not Flag", tmPredicate, "NOT B.Flag = 1"},
        {"Flag = (Num > 1)", tmPredicate, "B.Flag = CAST(CASE WHEN B.Num > 1 THEN 1 ELSE 0 END AS BIT)"},
        {"Num > 1", tmPredicate, "B.Num > 1"},
        {"Num > 1", tmValue, "CAST(CASE WHEN B.Num > 1 THEN 1 ELSE 0 END AS BIT)"},
        {"Flag", tmPredicate, "B.Flag = 1"},
        {"Flag", tmValue, "B.Flag"},
        {"IIF(Flag, 1, 2)", tmNeutral, "CASE WHEN B.Flag = 1 THEN 1 ELSE 2 END"},
        {"IIF(Num > 1, Num > 2, Flag)", tmNeutral,
         "CASE WHEN B.Num > 1 THEN CAST(CASE WHEN B.Num > 2 THEN 1 ELSE 0 END AS BIT) ELSE B.Flag END"},
        {"IIF(Num > 1, 1, Num < 0, 2, 3)", tmNeutral, "CASE WHEN B.Num > 1 THEN 1 WHEN B.Num < 0 THEN 2 ELSE 3 END"},
        {"iif(Num > 1, 1, 2)", tmNeutral, "CASE WHEN B.Num > 1 THEN 1 ELSE 2 END"},
        // Constants, typed nulls, lists and variables.
        {"True", tmNeutral, "1"},
        {"False", tmNeutral, "0"},
        {"NullString", tmNeutral, "CAST(NULL AS VARCHAR(255))"},
        {"NullInteger", tmNeutral, "CAST(NULL AS INT)"},
        {"NullInt64", tmNeutral, "CAST(NULL AS BIGINT)"},
        {"NullFloat", tmNeutral, "CAST(NULL AS FLOAT)"},
        {"NullBoolean", tmNeutral, "CAST(NULL AS BIT)"},
        {"NullDatetime", tmNeutral, "CAST(NULL AS DATETIME)"},
        {"\"2020-01-02\"", tmNeutral, "'2020-01-02'"},
        {"Code + 'a''b'", tmNeutral, "B.Code + 'a''b'"},
        {"['a''b', 'c']", tmNeutral, "('a''b', 'c')"},
        {"[1, Null, 3]", tmNeutral, "(1, 3)"},
        {"[True, False]", tmNeutral, "(1, 0)"},
        {"[]", tmNeutral, "(NULL)"},
        {"@List", tmNeutral, "(SELECT Data FROM @List)"},
        {"@N + 1", tmNeutral, "@N + 1"},
        {":P", tmNeutral, ":P"},
        // Calls without a translator, of the script's own functions and of others.
        {"Foo(Num > 1)", tmNeutral, "FOO(CAST(CASE WHEN B.Num > 1 THEN 1 ELSE 0 END AS BIT))"},
        {"Foo()", tmNeutral, "FOO()"},
        {"MyFunc(Qty, 'x')", tmNeutral, "dbo.MYFUNC(B.Qty, 'x')"},
        {"Foo(Qty + 1, Foo())", tmNeutral, "FOO(B.Qty + 1, FOO())"},
        // Fields: of the table, of another table, of a property table, reserved names.
        {"Order + identity", tmNeutral, "B.[Order] + B.[identity]"},
        {"User", tmNeutral, "B.[User]"},
        {"Unit.Name", tmNeutral, "Unit.Name"},
        {"Bill.Qty", tmNeutral, "Bill.Qty"},
        {"Option.Rate", tmNeutral, "(SELECT TOP 1 Rate FROM [Option])"},
        {"UnitID.Name", tmNeutral, "UnitID.Name"},
        {"?Qty", tmNeutral, "?Qty"},
        {"Nothing", tmNeutral, "!非法变量Nothing"},
        {"B.Qty", tmNeutral, "!非法变量B.Qty"},
        // Condition macros without a condition.
        {"Parts[x]", tmNeutral, " (SELECT MT_0.Amount AS MT_0_Amount_NONE FROM Detail AS MT_0  WHERE MT_0.Amount IS NOT NULL) "},
        {"Parts[x].Sum", tmNeutral, " ISNULL((SELECT SUM(MT_0.Amount) AS MT_0_Amount_SUM FROM Detail AS MT_0 ), 0) "},
        {"Parts[x].average", tmNeutral, " ISNULL((SELECT AVG(MT_0.Amount) AS MT_0_Amount_AVERAGE FROM Detail AS MT_0 ), 0) "},
        {"Parts[x].Max", tmNeutral, " (SELECT MAX(MT_0.Amount) AS MT_0_Amount_MAX FROM Detail AS MT_0 ) "},
        {"Parts[x].Min", tmNeutral, " (SELECT MIN(MT_0.Amount) AS MT_0_Amount_MIN FROM Detail AS MT_0 ) "},
        {"Parts[x].Count", tmNeutral, " ISNULL((SELECT COUNT(MT_0.Amount) AS MT_0_Amount_COUNT FROM Detail AS MT_0 ), 0) "},
        {"Parts[x].Exist", tmPredicate, " EXISTS(SELECT TOP 1 MT_0.Amount AS MT_0_Amount_EXIST FROM Detail AS MT_0 ) "},
        {"Parts[x].Exist", tmValue,
         "CAST(CASE WHEN  EXISTS(SELECT TOP 1 MT_0.Amount AS MT_0_Amount_EXIST FROM Detail AS MT_0 )  THEN 1 ELSE 0 END AS BIT)"},
        {"Parts[x].Distinct", tmNeutral,
         " (SELECT DISTINCT MT_0.Amount AS MT_0_Amount_DISTINCT FROM Detail AS MT_0  WHERE MT_0.Amount IS NOT NULL) "},
        {"Parts[x].First", tmNeutral, " (SELECT TOP 1 MT_0.Amount AS MT_0_Amount_FIRST FROM Detail AS MT_0 ) "},
        {"Parts[x].DistinctSum", tmNeutral, " ISNULL((SELECT SUM(DISTINCT MT_0.Amount) AS MT_0_Amount_SUM FROM Detail AS MT_0 ), 0) "},
        {"Parts[x].DistinctCount", tmNeutral,
         " ISNULL((SELECT COUNT(DISTINCT MT_0.Amount) AS MT_0_Amount_COUNT FROM Detail AS MT_0 ), 0) "},
        {"Parts[x].DistinctAverage", tmNeutral,
         " ISNULL((SELECT AVG(DISTINCT MT_0.Amount) AS MT_0_Amount_AVERAGE FROM Detail AS MT_0 ), 0) "},
        // Without a statistic table the macro's own table is queried.
        {"Bill.Own[x].Max", tmNeutral, " (SELECT MAX(MT_0.Amount) AS MT_0_Amount_MAX FROM Bill AS MT_0 ) "},
        {"A.B.C[x]", tmNeutral, "!字段名[A.B.C]错误"},
        {"Parts[x].Bogus", tmNeutral, "!非法的条件宏统计类型[Bogus]"},
        {"Nope[x]", tmNeutral, "!条件宏统计字段[Nope]非法"},
        {"a[b]]", tmNeutral, "!非法变量a[b]]"},
    };
    // As every row starts with a new context, subquery numbering begins at zero each time, and
    // each condition macro above is expected under the alias MT_0.
    expectCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(KqyTransferNodes, ErrorsOfAConditionMacroCarryTheStatementsPosition)
{
    // Filled by Parse() and read again by the translation to find a position. It is declared first
    // so that it outlives the statements.
    TKQYMapInfos map;
    // The two leading blanks put the statement at position 3, counted from one. Without them the
    // statement's position would be 1 as well, and the two groups of cases below could not be told
    // apart.
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(QStringLiteral("  Qty;"), &map));
    const struct {
        const char *expression;
        int position;
    } cases[] = {{"Parts[x].Bogus", 3}, {"Nope[x]", 3}, {"A.B.C[x]", 1}, {"Nothing", 1}};
    for (const auto &c : cases) {
        Translation t(QString::fromUtf8(c.expression));
        // The statement only supplies the place for the error; the expression under test is parsed
        // separately. The pointer still belongs to the statement list.
        t.context.Statement = statements->Item(0);
        t.context.MapInfos = &map;
        try {
            t.run();
            // Reached when the expression was translated without complaint. Without this line such
            // a case would pass unnoticed.
            ADD_FAILURE() << c.expression;
        } catch (const EKQYException &e) {
            // The two errors about the statistic itself carry the statement's position. A
            // malformed field name and an unknown variable are expected at 1.
            EXPECT_EQ(e.Position, c.position) << c.expression;
        }
    }
}

// A condition attached to the reference is translated over the statistic table, its master
// references joined level by level.
TEST(KqyTransferNodes, AConditionMacroJoinsItsMasterReferences)
{
    Translation outer(QStringLiteral("Parts[BillID.UnitID.Name = 'x'].Sum + 1"));
    // The number becomes part of the aliases: MT_4 for the subquery's table, then MT_4_Join_1 and
    // MT_4_Join_2 for the joined ones. A value other than zero shows that it is carried through.
    outer.context.SubQueryNumber = 4;
    // This text is what gets translated. The text in the outer brackets only identifies the macro,
    // so the two need not agree.
    Translation condition(QStringLiteral("(BillID.UnitID.Name = 'x') And (BillID.Num > ?Num)"));
    // Inside the condition, plain names belong to the statistic table Detail, and names with a
    // question mark belong to Bill. BillID.Num therefore becomes MT_4_Join_1.Num, and ?Num becomes
    // B.Num.
    condition.context.CurrentTableSchema = model().schemas->FindTableSchema(QStringLiteral("Detail"));
    condition.context.OuterTableSchema = model().schemas->FindTableSchema(QStringLiteral("Bill"));
    condition.context.RootMode = tmPredicate;
    QString copy;
    // Receives the translated condition on its own, apart from the subquery around it. The string
    // has to live until the outer run() has returned.
    condition.context.ResultCopy = &copy;
    // The lists in an entry run in parallel, one element per step of the path: reference field,
    // inner join flag, master table and key field; the field to read comes last. The flags true
    // and false give an INNER JOIN to Bill and a LEFT JOIN to Unit. Both paths start with BillID,
    // so they share the join MT_4_Join_1 instead of adding Bill twice.
    condition.context.MasterRefParserInfos = {
        {QStringLiteral("BillID.UnitID.Name"), {QStringLiteral("BillID"), QStringLiteral("UnitID")}, {true, false},
         {QStringLiteral("Bill"), QStringLiteral("Unit")}, {QStringLiteral("BillID"), QStringLiteral("UnitID")},
         QStringLiteral("Name")},
        {QStringLiteral("BillID.Num"), {QStringLiteral("BillID")}, {true}, {QStringLiteral("Bill")},
         {QStringLiteral("BillID")}, QStringLiteral("Num")}};
    // The key has to be the macro's text as it stands in the outer expression. Only a pointer to
    // the condition's context is handed over, so that object must still exist when outer is run.
    outer.context.AttachCondition(QStringLiteral("Parts[BillID.UnitID.Name = 'x'].Sum"), &condition.context);
    const std::string where = "(MT_4_Join_2.Name = 'x') AND (MT_4_Join_1.Num > B.Num)";
    // Each join text opens with the joins before it and a blank, so the blanks pile up.
    EXPECT_EQ(outer.run().toStdString(), " ISNULL((SELECT SUM(MT_4.Amount) AS MT_4_Amount_SUM FROM Detail AS MT_4 "
                                         "   INNER JOIN Bill AS MT_4_Join_1 ON MT_4.BillID = MT_4_Join_1.BillID "
                                         " LEFT JOIN Unit AS MT_4_Join_2 ON MT_4_Join_1.UnitID = MT_4_Join_2.UnitID "
                                         " WHERE " +
                                             where + "), 0)  + 1");
    EXPECT_EQ(copy.toStdString(), where);
}

TEST(KqyTransferNodes, CompileInfosShareAReferenceFieldOfTheSamePath)
{
    // The first steps are spelled R1 and r1 on purpose: they must count as the same reference. The
    // paths part at the second step, R2 against R3.
    TKQYMasterRefParserInfoDynArray infos = {
        {QStringLiteral("a"), {QStringLiteral("R1"), QStringLiteral("R2")}, {true, true}, {QStringLiteral("M1"), QStringLiteral("M2")},
         {QStringLiteral("K1"), QStringLiteral("K2")}, QStringLiteral("F")},
        {QStringLiteral("b"), {QStringLiteral("r1"), QStringLiteral("R3")}, {true, false}, {QStringLiteral("M1"), QStringLiteral("M3")},
         {QStringLiteral("K1"), QStringLiteral("K3")}, QStringLiteral("G")}};
    TKQYMasterRefCompileInfos level0;
    // At level 0 both paths take the same step, so they merge into one item whose NextNames
    // gathers the following step of each, in the order of the infos. With no step before it, its
    // source table is the name passed in, S.
    level0.Build(QStringLiteral("S"), infos, 0);
    ASSERT_EQ(level0.Count(), 1);
    EXPECT_TRUE(level0.Items(0)->InnerJoin);
    EXPECT_EQ(level0.Items(0)->SourceTableName, QStringLiteral("S"));
    EXPECT_EQ(level0.Items(0)->NextNames, (QStringList{QStringLiteral("R2"), QStringLiteral("R3")}));
    TKQYMasterRefCompileInfos level1;
    // At level 1 the paths differ and each has an item of its own. The inner join flag is taken
    // from the second element, true for R2 and false for R3, and the source table is now M1, the
    // master reached at level 0.
    level1.Build(QStringLiteral("S"), infos, 1);
    ASSERT_EQ(level1.Count(), 2);
    EXPECT_TRUE(level1.Items(0)->InnerJoin);
    EXPECT_FALSE(level1.Items(1)->InnerJoin);
    EXPECT_EQ(level1.Items(1)->SourceTableName, QStringLiteral("M1"));
    // After the last step there is no further reference, so the next name is the field to read.
    EXPECT_EQ(level1.Items(1)->NextNames, QStringList{QStringLiteral("G")});
    TKQYMasterRefCompileInfos level2;
    // Neither path has a third step, which gives an empty level rather than an error. Asking that
    // empty level for an item raises an assertion.
    level2.Build(QStringLiteral("S"), infos, 2);
    EXPECT_EQ(level2.Count(), 0);
    EXPECT_THROW(level2.Items(0), EAssertionFailed);
}

// Collect mode: fields are recorded, reference paths become correlated subqueries.
TEST(KqyTransferNodes, CollectModeRecordsFieldsAndCorrelatesReferencePaths)
{
    Translation t(QStringLiteral("Qty + Foo(UnitID.GroupID.Title) + Option.Rate"));
    TKQYTableRelationMap map;
    // The alias recorded here wins over the context's own alias B, so Qty is expected as T1.Qty.
    map.Add(QStringLiteral("Bill"), QStringLiteral("T1"), {});
    t.context.CurrentRelationMap = &map;
    t.context.CurrentCollectRefs = true;
    // The reference path is turned round: the subquery selects from the last table, UnitGroup,
    // joins back to Unit, and its WHERE ties Unit to the UnitID of Bill. The property field keeps
    // its usual TOP 1 form.
    EXPECT_EQ(t.run().toStdString(),
              "T1.Qty + FOO((SELECT UnitGroup.Title FROM UnitGroup LEFT JOIN Unit ON UnitGroup.UnitGroupID = Unit.GroupID"
              " WHERE Bill.UnitID = Unit.UnitID)) + (SELECT TOP 1 Rate FROM [Option])");
    // Of the three operands only the plain field Qty is recorded; the reference path and the
    // property field leave no entry. The ASSERT protects the element access that follows.
    ASSERT_EQ(t.context.CollectedRefs.size(), 1u);
    EXPECT_EQ(t.context.CollectedRefs[0].Name, QStringLiteral("Qty"));
    EXPECT_EQ(t.context.CollectedRefs[0].TableName, QStringLiteral("Bill"));
}

// Without collecting, a reference path takes the alias the relation map recorded for its path.
TEST(KqyTransferNodes, ReferencePathsTakeTheAliasOfTheirPath)
{
    Translation t(QStringLiteral("UnitID.Name + ?Code"));
    TKQYTableRelationMap map;
    // The blanks around the table name and the alias are deliberate. The lookups below find this
    // entry as Unit and return U1, so both texts are trimmed when added.
    map.Add(QStringLiteral(" Unit "), QStringLiteral(" U1"), {{QStringLiteral("Other")}});
    // Three entries share the table Unit and differ only in their path. UnitID.Name takes the path
    // UnitID and so must pick U2, neither the first nor the last entry.
    map.Add(QStringLiteral("Unit"), QStringLiteral("U2"), {{QStringLiteral("UnitID")}});
    map.Add(QStringLiteral("Unit"), QStringLiteral("U3"), {{QStringLiteral("Third")}});
    t.context.CurrentRelationMap = &map;
    // With an outer table and alias set, ?Code becomes O.Code. Without them a name such as ?Qty is
    // passed through unchanged.
    t.context.OuterTableSchema = model().schemas->FindTableSchema(QStringLiteral("Bill"));
    t.context.OuterAlias = QStringLiteral("O");
    EXPECT_EQ(t.run(), QStringLiteral("U2.Name + O.Code"));
    // The fallbacks differ. With no path at all the last entry for the table, U3, is returned;
    // with a path that matches none it is the first, U1; a table that is not in the map gives back
    // its own name. Case is ignored. The cast gives the null argument its pointer type.
    EXPECT_EQ(map.AliasOf(QStringLiteral("unit"), static_cast<const QStringList *>(nullptr)), QStringLiteral("U3"));
    const QStringList none{QStringLiteral("Nowhere")};
    EXPECT_EQ(map.AliasOf(QStringLiteral("Unit"), &none), QStringLiteral("U1"));
    EXPECT_EQ(map.AliasOf(QStringLiteral("Absent"), &none), QStringLiteral("Absent"));
    // The reverse lookup also ignores case and hands back an alias it does not know unchanged, so
    // a caller cannot tell a miss from the result alone.
    EXPECT_EQ(map.TableNameOfAlias(QStringLiteral("u2")), QStringLiteral("Unit"));
    EXPECT_EQ(map.TableNameOfAlias(QStringLiteral("U9")), QStringLiteral("U9"));
    // Both table and alias have to match; the index counts from zero in the order of adding, and a
    // missing pair gives -1.
    EXPECT_EQ(map.IndexOf(QStringLiteral("UNIT"), QStringLiteral("U3")), 2);
    EXPECT_EQ(map.IndexOf(QStringLiteral("Unit"), QStringLiteral("U9")), -1);
    EXPECT_THROW(map.Items(3), EAssertionFailed);
}

TEST(KqyTransferNodes, PlainValueArgumentsRefuseExpressions)
{
    // A call typed as a table takes bare values only.
    const Case cases[] = {{"Foo(Num + 1)", tmNeutral, "!函数[Foo]调用错误，参数不能是表达式"},
                          {"Foo(NullString, 2)", tmNeutral, "FOO(NULL, 2)"}};
    // The last argument travels through translate() into VarTypes and becomes the result type of
    // Foo. With the default float type, Foo(Qty + 1, Foo()) is accepted. The typed null also
    // changes here, from a CAST to a bare NULL.
    expectCases(cases, sizeof(cases) / sizeof(cases[0]), 3);
}

// The translators, each by one call.
TEST(KqyTransferFunctions, CallsBecomeTheirSqlText)
{
    // Some forms depend on the argument count: Max with one argument is the aggregate, with two a
    // CASE, and with three it is refused. EncodeDate builds on SQL Server's day 0, which is 1
    // January 1900. For 2020, 1, 2 it adds 2020 - 1900 = 120 years, then 1 - 1 = 0 months, then 2
    // - 1 = 1 day, giving 2 January 2020. Today() counts the whole days since day 0 and adds them
    // back, which drops the time.
    const Case cases[] = {
        {"Pos('a', Code)", tmNeutral, "CHARINDEX(CAST('a' AS VARCHAR(255)), B.Code, 1)"},
        {"Copy(Code, 1, 2)", tmNeutral, "SUBSTRING(B.Code, 1, 2)"},
        {"Length(Code)", tmNeutral, "LEN(B.Code)"},
        {"UpperCase(Code)", tmNeutral, "UPPER(B.Code)"},
        {"LowerCase(Code)", tmNeutral, "LOWER(B.Code)"},
        {"Max(Qty)", tmNeutral, "MAX(B.Qty)"},
        {"Max(Qty, Num)", tmNeutral, "CASE WHEN B.Qty >= B.Num THEN B.Qty ELSE B.Num END"},
        {"Max(Qty, Num, 1)", tmNeutral, "!MAX函数参数错误"},
        {"Min(Qty)", tmNeutral, "MIN(B.Qty)"},
        {"Min(Qty, Num)", tmNeutral, "CASE WHEN B.Qty <= B.Num THEN B.Qty ELSE B.Num END"},
        {"Min(Qty, Num, 1)", tmNeutral, "!MIN函数参数错误"},
        {"Num Div 2", tmNeutral, "CONVERT(INT, B.Num/2)"},
        {"Num Mod 2", tmNeutral, "B.Num%2"},
        {"(Num + 1) Div (Num - 1)", tmNeutral, "CONVERT(INT, (B.Num + 1)/(B.Num - 1))"},
        {"Num Mod (Num + 1)", tmNeutral, "B.Num%(B.Num + 1)"},
        {"Div(Num, 2)", tmNeutral, ""},
        {"Identity(1, 2)", tmNeutral, "IDENTITY(INT, 1, 2)"},
        {"ObjectID('T')", tmNeutral, "OBJECT_ID('T')"},
        {"CastBoolean(Num)", tmNeutral, "CAST(B.Num AS BIT)"},
        {"CastCurrency(Qty)", tmNeutral, "CAST(B.Qty AS MONEY)"},
        {"CastDatetime(Code)", tmNeutral, "CAST(B.Code AS DATETIME)"},
        {"CastFloat(Num > 1)", tmNeutral, "CAST(CAST(CASE WHEN B.Num > 1 THEN 1 ELSE 0 END AS BIT) AS FLOAT)"},
        {"CastDecimal(Qty)", tmNeutral, "CAST(B.Qty AS DECIMAL(18, 0))"},
        {"CastDecimal(Qty, 4)", tmNeutral, "CAST(B.Qty AS DECIMAL(18, 4))"},
        {"CastInteger(Qty)", tmNeutral, "CAST(B.Qty AS INT)"},
        {"CastInteger(Qty, 0)", tmNeutral, "CAST(B.Qty AS INT)"},
        {"CastInteger(Qty, 1)", tmNeutral, "CAST(B.Qty AS TINYINT)"},
        {"CastInteger(Qty, 2)", tmNeutral, "CAST(B.Qty AS SMALLINT)"},
        {"CastInteger(Qty, 4)", tmNeutral, "CAST(B.Qty AS INT)"},
        {"CastInteger(Qty, 8)", tmNeutral, "CAST(B.Qty AS BIGINT)"},
        {"CastInteger(Qty, 3)", tmNeutral, "!CastInteger函数的第二个参数[3]非法"},
        {"CastString(Qty)", tmNeutral, "CAST(B.Qty AS VARCHAR(255))"},
        {"CastString(Qty, 20)", tmNeutral, "CAST(B.Qty AS VARCHAR(20))"},
        {"IntToStr(Num)", tmNeutral, "CAST(B.Num AS VARCHAR(255))"},
        {"Coalesce(Qty)", tmNeutral, "COALESCE(B.Qty)"},
        {"Coalesce(Qty, Num, 0)", tmNeutral, "COALESCE(B.Qty, B.Num, 0)"},
        {"TableExists('T')", tmNeutral, "(OBJECT_ID('T') IS NOT NULL)"},
        {"TableExists('#T')", tmNeutral, "(OBJECT_ID('TEMPDB..#T') IS NOT NULL)"},
        {"ViewExists('V')", tmNeutral, "(OBJECT_ID('V') IS NOT NULL)"},
        {"IndexExists('I')", tmNeutral, "EXISTS(SELECT top 1 name FROM sysindexes WHERE name = 'I')"},
        {"CursorExists('C')", tmNeutral, "CURSOR_STATUS('global', 'C') <> -3"},
        {"FunctionExists('F')", tmNeutral, "OBJECT_ID (N'F') IS NOT NULL"},
        {"ProcedureExists('P')", tmNeutral, "OBJECT_ID (N'P') IS NOT NULL"},
        {"FieldExists('T', 'F')", tmNeutral,
         "EXISTS(SELECT 1 FROM SYS.COLUMNS AS C  JOIN SYS.OBJECTS AS O  ON C.OBJECT_ID = O.OBJECT_ID  WHERE O.NAME = 'T' AND "
         "C.NAME = 'F')"},
        {"Today()", tmNeutral, "DATEADD(DAY, 0, DATEDIFF(DAY, 0, GETDATE()))"},
        {"Now()", tmNeutral, "GETDATE()"},
        {"YearOf(Day)", tmNeutral, "YEAR(B.[Day])"},
        {"MonthOf(Day)", tmNeutral, "MONTH(B.[Day])"},
        {"DayOf(Day)", tmNeutral, "DAY(B.[Day])"},
        {"DayOfWeek(Day)", tmNeutral, "DATEPART(DW, B.[Day])"},
        {"EncodeDate(2020, 1, 2)", tmNeutral,
         "DATEADD(DAY, 2-DAY(0), DATEADD(MONTH, 1-MONTH(0), DATEADD(YEAR, 2020-YEAR(0), 0)))"},
        {"YearsBetween(Day, Now())", tmNeutral, "DATEDIFF(YEAR, B.[Day], GETDATE())"},
        {"MonthsBetween(Day, Day)", tmNeutral, "DATEDIFF(MONTH, B.[Day], B.[Day])"},
        {"DaysBetween(Day, Day)", tmNeutral, "DATEDIFF(DAY, B.[Day], B.[Day])"},
        {"WeeksBetween(Day, Day)", tmNeutral, "DATEDIFF(WEEK, B.[Day], B.[Day])"},
        {"HoursBetween(Day, Day)", tmNeutral, "DATEDIFF(HOUR, B.[Day], B.[Day])"},
        {"MinutesBetween(Day, Day)", tmNeutral, "DATEDIFF(MINUTE, B.[Day], B.[Day])"},
        {"SecondsBetween(Day, Day)", tmNeutral, "DATEDIFF(SECOND, B.[Day], B.[Day])"},
        {"MilliSecondsBetween(Day, Day)", tmNeutral, "DATEDIFF(MILLISECOND, B.[Day], B.[Day])"},
        {"IncYear(Day, 2)", tmNeutral, "DATEADD(YEAR, 2, B.[Day])"},
        {"IncMonth(Day, 2)", tmNeutral, "DATEADD(MONTH, 2, B.[Day])"},
        {"IncDay(Day, 2)", tmNeutral, "DATEADD(DAY, 2, B.[Day])"},
        {"IncHour(Day, 2)", tmNeutral, "DATEADD(HOUR, 2, B.[Day])"},
        {"IncMinute(Day, 2)", tmNeutral, "DATEADD(MINUTE, 2, B.[Day])"},
        {"IncSecond(Day, 2)", tmNeutral, "DATEADD(SECOND, 2, B.[Day])"},
        {"IsNull(Qty)", tmNeutral, "(B.Qty) IS NULL"},
        {"Rand()", tmNeutral, "RAND()"},
        {"Rand(7)", tmNeutral, "RAND(7)"},
        {"Round(Qty)", tmNeutral, "Round(B.Qty, 0)"},
        {"ROUND(Qty)", tmNeutral, "Round(B.Qty, 0)"},
        {"FRound(Qty, 2)", tmNeutral, "Round(B.Qty, 2)"},
        {"NullOrEqual(Num, 1)", tmNeutral, "((B.Num IS NULL) OR (B.Num = 1))"},
        {"NullOrNotEqual(Num, 1)", tmNeutral, "((B.Num IS NULL) OR (B.Num <> 1))"},
        {"NullOrGreaterThan(Num, 1)", tmNeutral, "((B.Num IS NULL) OR (B.Num > 1))"},
        {"NullOrGreaterEqual(Num, 1)", tmNeutral, "((B.Num IS NULL) OR (B.Num >= 1))"},
        {"NullOrLessThan(Num, 1)", tmNeutral, "((B.Num IS NULL) OR (B.Num < 1))"},
        {"NullOrLessEqual(Num, 1)", tmNeutral, "((B.Num IS NULL) OR (B.Num <= 1))"},
        {"IsSubStr('a', Code)", tmNeutral, "(CHARINDEX('a', B.Code, 1) > 0)"},
        {"ContainText(Code, 'a')", tmNeutral, "(CHARINDEX('a', B.Code, 1) > 0)"},
        {"NullOrIsSubstr(Null, Code)", tmNeutral, "1=1"},
        {"NullOrIsSubstr('a', Code)", tmNeutral, "(('a' IS NULL) OR (CHARINDEX('a', B.Code, 1) > 0))"},
        {"NullOrContainText(Null, 'a')", tmNeutral, "1=1"},
        {"NullOrContainText(Code, 'a')", tmNeutral, "((B.Code IS NULL) OR (CHARINDEX('a', B.Code, 1) > 0))"},
        {"NullOrInList(Num, [1, 2])", tmNeutral, "((B.Num IS NULL) OR (B.Num IN (1, 2)))"},
        {"NullOrNotInList(Num, [1, 2])", tmNeutral, "((B.Num IS NULL) OR NOT (B.Num IN (1, 2)))"},
        {"NullOrInclude([], Num)", tmNeutral, "(1=1)"},
        {"NullOrInclude([1, 2], Num)", tmNeutral, "(B.Num IN (1, 2))"},
        {"NullOrNotInclude([1, 2], Num)", tmNeutral, "NOT (B.Num IN (1, 2))"},
        {"NullOrInclude(@List, Num)", tmNeutral,
         "(NOT EXISTS(SELECT TOP 1 * FROM @List) OR (B.Num IN (SELECT Data FROM @List)))"},
        {"NullOrNotInclude(@List, Num)", tmNeutral,
         "(NOT EXISTS(SELECT TOP 1 * FROM @List) OR NOT (B.Num IN (SELECT Data FROM @List)))"},
        {"NullOrInclude(Foo(), Num)", tmNeutral, "(NOT EXISTS(FOO()) OR (B.Num IN FOO()))"},
        {"NullOrNotInclude(Foo(), Num)", tmNeutral, "(NOT EXISTS(FOO()) OR NOT (B.Num IN FOO()))"},
        {"List(1, Num, 3)", tmNeutral, "(1,B.Num,3)"},
        {"Average(Qty)", tmNeutral, "AVG(B.Qty)"},
        {"RowCount()", tmNeutral, "@@ROWCOUNT"},
        {"FetchStatus()", tmNeutral, "@@FETCH_STATUS"},
        {"RowNumber('Code')", tmNeutral, "ROW_NUMBER() OVER(Order By Code)"},
    };
    // For the NullOrInclude rows, a list constant is decided during translation: an empty one
    // gives 1=1 and a filled one needs no guard. A variable or a call is known only when the SQL
    // runs, so its text carries a NOT EXISTS test that accepts every row when the list is empty.
    expectCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Values put into quoted text double their quotes, as FunctionExists always did.
TEST(KqyTransferFunctions, QuotedValuesDoubleTheirQuotes)
{
    // The expression language doubles quotes as well, so 'O''Neil' stands for a value with one
    // quote, which has to be doubled again on its way into an SQL literal. Written singly, that
    // quote would end the literal after the O, and the rest would be read as SQL.
    const Case cases[] = {
        {"TableExists('O''Neil')", tmNeutral, "(OBJECT_ID('O''Neil') IS NOT NULL)"},
        {"TableExists('#O''Neil')", tmNeutral, "(OBJECT_ID('TEMPDB..#O''Neil') IS NOT NULL)"},
        {"ViewExists('O''Neil')", tmNeutral, "(OBJECT_ID('O''Neil') IS NOT NULL)"},
        {"IndexExists('O''Neil')", tmNeutral, "EXISTS(SELECT top 1 name FROM sysindexes WHERE name = 'O''Neil')"},
        {"CursorExists('O''Neil')", tmNeutral, "CURSOR_STATUS('global', 'O''Neil') <> -3"},
        {"FunctionExists('O''Neil')", tmNeutral, "OBJECT_ID (N'O''Neil') IS NOT NULL"},
        {"FieldExists('O''T', 'x'' OR 1=1 --')", tmNeutral,
         "EXISTS(SELECT 1 FROM SYS.COLUMNS AS C  JOIN SYS.OBJECTS AS O  ON C.OBJECT_ID = O.OBJECT_ID  WHERE O.NAME = 'O''T' AND "
         "C.NAME = 'x'' OR 1=1 --')"},
        {"RowNumber('a''b')", tmNeutral, "ROW_NUMBER() OVER(Order By a''b)"},
    };
    expectCases(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST(KqyTransferFunctions, TheCentreHoldsTheSeventyTwoTranslatorsByName)
{
    TKQYFuncionClassCenter *center = TKQYFuncionClassCenter::Instance();
    ASSERT_NE(center, nullptr);
    // A new translator changes this count, the count of the name list below and, if it is
    // appended, the last name checked at index 71.
    EXPECT_EQ(center->Count(), 72);
    int count = 0;
    const char *const *names = KQYFunctionTransferNames(count);
    ASSERT_EQ(count, 72);
    EXPECT_STREQ(names[0], "IIF");
    EXPECT_STREQ(names[71], "RowNumber");
    for (int i = 0; i < count; ++i) {
        // The lower-case key shows that the lookup ignores case, while the class name is then
        // compared in the exact spelling of the list: IIF gives TKQYIIFTransfer.
        const TKQYFunctionTransferClass *c = center->FindClass(QString::fromLatin1(names[i]).toLower());
        ASSERT_NE(c, nullptr) << names[i];
        EXPECT_EQ(QString::fromLatin1(c->ClassName()), QStringLiteral("TKQY%1Transfer").arg(QLatin1String(names[i])));
    }
    // An unknown name yields null and no exception, so a caller has to test the result.
    EXPECT_EQ(center->FindClass(QStringLiteral("Nothing")), nullptr);
    try {
        // Keys that differ only in case collide, and the message quotes the key as it was passed.
        // The centre is shared, so a registration that went through would remain for the tests
        // that follow.
        center->Register(QStringLiteral("iif"), center->FindClass(QStringLiteral("IIF")));
        ADD_FAILURE() << "a second IIF was taken";
    } catch (const EVastoError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("键[iif]对应的节点已存在"));
    }
}

// The listed words first, then the standard's words that break a column name; others never.
TEST(KqyTransferQuoteName, ReservedWordsAreBracketed)
{
    const QStringList &listed = KQYTransferReservedWords();
    // Ties the test to the size of the list, so a word added or removed there must be changed here
    // deliberately.
    ASSERT_EQ(listed.size(), 49);
    for (const QString &word : listed) {
        // Words are recognised in either case but keep the spelling they came with; the brackets
        // are the only change.
        EXPECT_EQ(QuoteName(word.toLower()), QLatin1Char('[') + word.toLower() + QLatin1Char(']')) << word.toStdString();
        EXPECT_EQ(QuoteName(word), QLatin1Char('[') + word + QLatin1Char(']')) << word.toStdString();
    }
    for (const char *word : {"Order", "Key", "select", "From", "Group", "TABLE", "Values"})
        EXPECT_EQ(QuoteName(QLatin1String(word)), QStringLiteral("[%1]").arg(QLatin1String(word))) << word;
    // Whole names are compared, not parts of them: Users and Ordered contain reserved words and
    // stay bare. An empty name stays empty and gets no brackets.
    for (const char *word : {"Qty", "Code", "UnitID", "Amount", "Users", "Ordered", "MT_0", ""})
        EXPECT_EQ(QuoteName(QLatin1String(word)), QLatin1String(word)) << word;
}

} // namespace kqytransfer_test
