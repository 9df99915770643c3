/*
 * Checks the comparison operators from two sides: which class the parser binds for given operand
 * types, and what the bound class answers. A host object supplies the variables, their types while
 * an expression is parsed and their values while it is evaluated. The fixture holds the engine and
 * the parser and turns each outcome into a word, so that tests can be written as tables. A
 * variable must be set before the expression that uses it is parsed, and parsing must come before
 * evaluation. The last test needs no engine and reads the descriptive texts straight from operator
 * objects.
 */
#include "kxpcompareops.h"
#include "kxpengine.h"
#include "kxpexception.h"
#include "kxpnodes.h"
#include "kxpoperatornodeinterfaces.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include <QHash>
#include <QVariant>
#include <gtest/gtest.h>
#include <cstdint>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpcompareops_test {

namespace {

// Variables of any scalar type, each with a value or null.
class Host : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent, public IKXPQueryVarValueEvent {
public:
    // These three overrides send calls made through either event interface to the one
    // implementation in KNoRefInterfaceObject.
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }

    struct Var {
        uint8_t type;
        QVariant value; // invalid variant: null
    };
    QHash<QString, Var> vars;

    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override
    {
        // An unknown name leaves dataType as the caller set it.
        auto it = vars.constFind(node->name());
        if (it != vars.constEnd())
            dataType = it->type;
    }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        // For an unknown name QHash::value returns a default Var, whose variant is invalid, so the
        // variable reads as null rather than failing.
        const Var v = vars.value(node->name());
        if (!v.value.isValid()) {
            node->setIsNull(true);
            return;
        }
        // Date-times travel as floating day numbers and share the Float setter. Types without a
        // case of their own, such as GUID, are handed over as text.
        switch (v.type) {
        case edtInteger: node->setAsInteger(v.value.toInt()); break;
        case edtInt64: node->setAsInt64(v.value.toLongLong()); break;
        case edtUInt64: node->setAsUInt64(v.value.toULongLong()); break;
        case edtFloat: case edtDateTime: node->setAsFloat(v.value.toDouble()); break;
        case edtBoolean: node->setAsBoolean(v.value.toBool()); break;
        default: node->setAsString(v.value.toString()); break;
        }
    }
};

class Compare : public ::testing::Test {
protected:
    Compare()
    {
        engine = new CKXPEngine;
        engine->AddRef();
        parser = engine->createParserObj();
        parser->AddRef();
        parser->setOnQueryVarValue(&host);
        // One variable per type; the "n" ones are null.
        const struct { const char *name; uint8_t type; QVariant value; } vars[] = {
            {"i", edtInteger, 5}, {"ni", edtInteger, QVariant()}, {"f", edtFloat, 1.5},
            {"j", edtInt64, qint64(-1)}, {"nj", edtInt64, QVariant()}, {"u", edtUInt64, quint64(0)},
            {"d", edtDateTime, 45000.5}, {"s", edtString, "abc"}, {"b", edtBoolean, true},
            {"g", edtGUID, "{00000000-0000-0000-0000-000000000001}"}, {"blob", edtBlob, QVariant()},
        };
        for (const auto &v : vars)
            host.vars.insert(QString::fromLatin1(v.name), {v.type, v.value});
    }
    ~Compare() override
    {
        // The parser goes before the engine that created it. Both are released in the destructor
        // body, while host, a member that the parser still points to, is alive.
        parser->Release();
        engine->Release();
    }

    // Operand types are settled here: chosen() reads the bound operator after this call without
    // evaluating anything. Changing a variable's type therefore needs a new parse.
    void parse(const QString &text) { parser->setExpression(text, &host, nullptr, nullptr, nullptr, nullptr); }

    // Class-name text of the operator at the root.
    QString chosen(const QString &text)
    {
        parse(text);
        IKXPNode *root = parser->root();
        IKXPBinaryOperatorNode *bin = nullptr;
        // bin stays null when the root is no binary operator. On success it holds a reference of
        // its own, so root can be released at once.
        root->QueryInterface(IID_IKXPBinaryOperatorNode, reinterpret_cast<void **>(&bin));
        root->Release();
        if (!bin)
            return QStringLiteral("<not binary>");
        IKXPBinaryOperator *op = bin->binaryOperator();
        bin->Release();
        // The interface has to be cast down to the concrete operator base before going up to
        // CKXPFunctionBase. static_cast checks nothing at run time, so this relies on the operator
        // deriving from CKXPCustomBinaryOperator. The name is read before op is released.
        const QString name = static_cast<CKXPFunctionBase *>(static_cast<CKXPCustomBinaryOperator *>(op))->className();
        op->Release();
        return name;
    }

    // "true", "false", "null" or "invalid".
    QString eval(const QString &text, bool ansiNulls = false)
    {
        // Set on every call, so that the ANSI setting of one case does not carry over into the
        // next.
        engine->setAnsiNulls(ansiNulls);
        parse(text);
        parser->evaluate(&host, nullptr, nullptr);
        IKXPData *r = parser->result();
        // Invalid is asked first, then null; the boolean is read only when there is a real value.
        QString out = r->isInvalid() ? QStringLiteral("invalid")
                      : r->isNull()  ? QStringLiteral("null")
                      : r->asBoolean() ? QStringLiteral("true")
                                       : QStringLiteral("false");
        r->Release();
        return out;
    }

    void setVar(const char *name, uint8_t type, const QVariant &value)
    {
        // insert replaces an entry of the same name, so a test can redefine a variable, type
        // included, between expressions.
        host.vars.insert(QString::fromLatin1(name), {type, value});
    }

    CKXPEngine *engine = nullptr;
    CKXPParser *parser = nullptr;
    Host host;
};

TEST_F(Compare, MemberChosenByOperandTypesAndOrder)
{
    // The bound class does not tell which values compare correctly: "i = u" takes the Integer
    // member, yet NumbersAndTolerances expects 5 to differ from a UInt64 whose low 32 bits are 5.
    const struct { const char *text; const char *member; } cases[] = {
        {"i = i", "CKXPEqualIOperator"},
        {"1 = 1.5", "CKXPEqualFOperator"},      // Float does not convert to Integer
        {"i = j", "CKXPEqualInt64Operator"},    // Integer with Int64
        {"j = j", "CKXPEqualInt64Operator"},
        {"j = u", "CKXPEqualFOperator"},        // neither 64-bit member fits
        {"i = u", "CKXPEqualIOperator"},        // UInt64 converts to Integer
        {"u = u", "CKXPEqualUInt64Operator"},
        {"d = f", "CKXPEqualFOperator"},
        {"d = d", "CKXPEqualDOperator"},
        {"g = s", "CKXPEqualSOperator"},        // GUIDs compare by their text
        {"b = b", "CKXPEqualBOperator"},
        {"i = null", "CKXPEqualIOperator"},     // Null fits the first member exactly
        {"blob = null", "CKXPEqualNOperator"},
        {"j = null", "CKXPEqualNOperator"},
        {"i == i", "CKXPEqualIOperator"},
        {"i != i", "CKXPNotEqualIOperator"},
        {"u <> u", "CKXPNotEqualUInt64Operator"},
        {"f > i", "CKXPGreaterThanFOperator"},
        {"d >= d", "CKXPGreaterEqualDOperator"},
        {"s < s", "CKXPLessThanSOperator"},
        {"j <= i", "CKXPLessEqualInt64Operator"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chosen(QString::fromLatin1(c.text)), QString::fromLatin1(c.member)) << c.text;
}

TEST_F(Compare, OperandsThatFitNoMemberAreRefused)
{
    // Booleans have equality but no order, and a blob is accepted against the null literal but not
    // against another blob. The refusal comes from parsing, so nothing is evaluated.
    for (const char *text : {"blob = blob", "b > b", "b <= b", "blob < i"}) {
        try {
            parse(QString::fromLatin1(text));
            ADD_FAILURE() << text << " was accepted";
        } catch (const KXPException &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("parameter does not match"))) << text;
        }
    }
}

TEST_F(Compare, NullOperands)
{
    // With ANSI nulls off, a null Integer orders like 0 and not as the smallest value: "5 >= ni"
    // is true, and so is "-3 < ni". Two nulls are equal, so "ni >= ni" holds as well. With ANSI
    // nulls on, a null on either side makes the result null.
    const struct { const char *text; const char *off; const char *on; } cases[] = {
        {"ni = ni", "true", "null"},   {"ni = 5", "false", "null"},  {"5 = ni", "false", "null"},
        {"ni <> ni", "false", "null"}, {"ni <> 5", "true", "null"},  {"5 <> ni", "true", "null"},
        {"5 >= ni", "true", "null"},   {"ni >= ni", "true", "null"}, {"ni > 5", "false", "null"},
        {"ni >= 5", "false", "null"},  {"ni <= 5", "true", "null"},  {"5 <= ni", "false", "null"},
        {"-3 < ni", "true", "null"},   {"nj = nj", "true", "null"},  {"j = null", "false", "null"},
        {"null = null", "true", "null"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(eval(QString::fromLatin1(c.text), false), QString::fromLatin1(c.off)) << c.text;
        EXPECT_EQ(eval(QString::fromLatin1(c.text), true), QString::fromLatin1(c.on)) << c.text << " (ANSI)";
    }
}

TEST_F(Compare, NumbersAndTolerances)
{
    const double ms = 1.0 / 86400000.0;
    setVar("f1", edtFloat, 1.0);
    // These two values enclose the Float tolerance: a difference of 5e-13 still counts as equal,
    // one of 2e-12 does not.
    setVar("f2", edtFloat, 1.0 + 5e-13);
    setVar("f3", edtFloat, 1.0 + 2e-12);
    setVar("d1", edtDateTime, 45000.0);
    // Half a millisecond is about 5.8e-9 of a day: within the tolerance of date equality but far
    // above that of Float. So "d1 = d2" and "d1 < d2" are both true.
    setVar("d2", edtDateTime, 45000.0 + ms / 2);
    setVar("jmin", edtInt64, std::numeric_limits<qint64>::min());
    setVar("umax", edtUInt64, std::numeric_limits<quint64>::max());
    setVar("ubig", edtUInt64, quint64(0x100000005ULL)); // low 32 bits: 5
    setVar("u5", edtUInt64, quint64(5));
    // Several rows would fail if the sign of a difference decided the order: 2147483647 -
    // (-2147483648) wraps to -1 in 32 bits. "-1 = umax" has the same 64 bits on both sides and
    // must still be false.
    const struct { const char *text; const char *want; } cases[] = {
        {"f1 = f2", "true"},   {"f1 <> f2", "false"}, {"f1 >= f2", "true"}, {"f1 < f2", "false"},
        {"f1 = f3", "false"},  {"f3 > f1", "true"},   {"f1 < f3", "true"},  {"f3 <= f1", "false"},
        {"d1 = d2", "true"},   {"d1 <= d2", "true"},  {"d2 >= d1", "true"}, {"d1 <> d2", "false"},
        {"d2 > d1", "true"},   {"d1 < d2", "true"},   // the strict orders use the float tolerance
        {"j < 0", "true"},     {"jmin < j", "true"},  {"j >= jmin", "true"},
        {"umax > u", "true"},  {"u < umax", "true"},  {"umax <= u", "false"},
        {"i = ubig", "false"}, {"ubig = i", "false"}, {"i <> ubig", "true"}, {"ubig > i", "true"},
        {"i = u5", "true"},    {"-1 < umax", "true"}, {"-1 = umax", "false"},
        {"2147483647 > -2147483648", "true"}, {"i = 5", "true"}, {"i >= 6", "false"},
        {"1 = 1.5", "false"},  {"1.5 > 1", "true"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(QString::fromLatin1(c.text)), QString::fromLatin1(c.want)) << c.text;
}

TEST_F(Compare, Texts)
{
    setVar("sl", edtString, "abc");
    setVar("su", edtString, "ABC");
    setVar("sx", edtString, "abd");
    const struct { const char *text; const char *want; } cases[] = {
        {"sl = su", "false"}, {"sl <> su", "true"}, {"sl = 'abc'", "true"},
        {"sl < sx", "true"},  {"sx > sl", "true"},  {"sl >= sx", "false"}, {"sx <= sl", "false"},
        {"sl <= sl", "true"}, {"sl >= sl", "true"}, {"sl < sl", "false"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(QString::fromLatin1(c.text)), QString::fromLatin1(c.want)) << c.text;

    // "<" and ">" are one order read from both sides, whatever the locale makes of letter case.
    const char *words[] = {"abc", "ABC", "Abc", "abd", "", "b", "a b", "\xC3\xA9t\xC3\xA9"};
    for (const char *a : words)
        for (const char *b : words) {
            setVar("p", edtString, QString::fromUtf8(a));
            setVar("q", edtString, QString::fromUtf8(b));
            EXPECT_EQ(eval(QStringLiteral("p < q")), eval(QStringLiteral("q > p"))) << a << " " << b;
            // Pairs that are not in "<" order get only the mirror check above; for the others "<="
            // must follow and ">=" must not.
            if (eval(QStringLiteral("p < q")) == QLatin1String("true")) {
                EXPECT_EQ(eval(QStringLiteral("p <= q")), QStringLiteral("true")) << a << " " << b;
                EXPECT_EQ(eval(QStringLiteral("p >= q")), QStringLiteral("false")) << a << " " << b;
            }
        }
}

TEST_F(Compare, InvalidOperandGivesInvalidResult)
{
    // Integer division by zero is not what is tested here; an invalid variable value is.
    class InvalidHost : public Host {
    public:
        void onQueryVarValue(IKXPVarNode *node, void *ctx) override
        {
            if (node->name() == QLatin1String("bad"))
                node->setIsInvalid(true);
            else
                Host::onQueryVarValue(node, ctx);
        }
    } bad;
    bad.vars = host.vars;
    // The entry lets the parser learn that "bad" is an Integer. Its value 1 is never delivered,
    // because the override marks the node invalid first.
    bad.vars.insert(QStringLiteral("bad"), {edtInteger, 1});
    parser->setOnQueryVarValue(&bad);
    for (const char *text : {"bad = 1", "1 <> bad", "bad >= ni", "ni <= bad", "bad > 1", "1 < bad"}) {
        for (bool ansi : {false, true}) {
            engine->setAnsiNulls(ansi);
            // The fixture's eval() would pass host, so the steps are repeated here with the other
            // one. Invalid wins over null: "bad >= ni" is invalid under both settings.
            parser->setExpression(QString::fromLatin1(text), &bad, nullptr, nullptr, nullptr, nullptr);
            parser->evaluate(&bad, nullptr, nullptr);
            IKXPData *r = parser->result();
            EXPECT_TRUE(r->isInvalid()) << text;
            r->Release();
        }
    }
    // The parser outlives this test body while bad is a local, so the pointer is set back before
    // bad is destroyed.
    parser->setOnQueryVarValue(&host);
}

TEST(CompareTexts, FamilyTexts)
{
    // The table holds bare new objects; the AddRef and Release in the loop own and free each of
    // them.
    const struct { CKXPFunctionBase *op; const char *name; const char *alias; const char *description; } cases[] = {
        {new CKXPEqualSOperator, "=", "==", "Equal"},
        {new CKXPNotEqualNOperator, "<>", "!=", "Not Equal"},
        {new CKXPGreaterThanDOperator, ">", "", "More than"},
        {new CKXPGreaterEqualIOperator, ">=", "", "More or Equal than"},
        {new CKXPLessThanUInt64Operator, "<", "", "Less than"},
        {new CKXPLessEqualFOperator, "<=", "", "Less or Equal than"},
    };
    for (const auto &c : cases) {
        c.op->AddRef();
        EXPECT_EQ(c.op->name(), QLatin1String(c.name));
        EXPECT_EQ(c.op->aliasName(), QLatin1String(c.alias));
        EXPECT_EQ(c.op->description(), QLatin1String(c.description));
        EXPECT_EQ(c.op->catalog(), QLatin1String("Compare operator"));
        EXPECT_EQ(c.op->priority(), 10);
        EXPECT_EQ(c.op->resultDataType(), edtBoolean);
        EXPECT_EQ(c.op->funcType(), ftBinaryOperator);
        c.op->Release();
    }
    // A stack object must not pass through AddRef and Release, since the last Release would try to
    // delete it.
    CKXPGreaterEqualSOperator ge;
    EXPECT_EQ(ge.className(), QLatin1String("CKXPGreaterEqualSOperator"));
}

} // namespace

} // namespace kxpcompareops_test
