/*
 * Drives the In, Is and Like operators in two ways: as expression text run through a real parser,
 * and by calling KXPLikePattern directly. For the first, the Membership fixture owns an engine and
 * a parser, and Host answers their questions about variable types and values from a table the
 * constructor fills. eval sets the null mode and the text, evaluates, and turns the result into a
 * word that the case tables compare. The direct Like tests cover the matching rules, the error
 * positions, agreement with a slow reference matcher on random input, and patterns that would ruin
 * a backtracking matcher.
 */
#include "kxpmembershipops.h"
#include "kxpengine.h"
#include "kxpexception.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include <QHash>
#include <QVariant>
#include <gtest/gtest.h>
#include <random>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kxpmembershipops_test {

namespace {

// Variables of scalar and list types; a scalar with an invalid variant is null, a list takes
// its items from a variant list (an invalid item is a null item).
class Host : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent, public IKXPQueryVarValueEvent {
public:
    // The three calls go straight to the base class. Host is a plain member of the fixture, so its
    // life ends with the fixture and not with a release.
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }

    struct Var {
        uint8_t type;
        QVariant value;
    };
    QHash<QString, Var> vars;

    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override
    {
        auto it = vars.constFind(node->name());
        // A name missing from the table leaves dataType as the caller set it.
        if (it != vars.constEnd())
            dataType = it->type;
    }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        const Var v = vars.value(node->name());
        // The list test comes before the null test: an empty QVariantList is still a valid
        // variant, so ilempty becomes a list with no items and not a null.
        if (v.value.type() == QVariant::List) {
            IKXPData *data = node->data();
            IKXPListData *list = nullptr;
            data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list));
            // QueryInterface gave the list pointer a reference of its own, so the one from data()
            // can go back now; the release of list below returns the other.
            data->Release();
            list->clear();
            for (const QVariant &item : v.value.toList())
                list->add(item.isValid() ? item : QVariant());
            list->Release();
            return;
        }
        // A name missing from the table yields a default Var, whose invalid variant makes it null
        // here too.
        if (!v.value.isValid()) {
            node->setIsNull(true);
            return;
        }
        switch (v.type) {
        case edtInteger: node->setAsInteger(v.value.toInt()); break;
        case edtInt64: node->setAsInt64(v.value.toLongLong()); break;
        case edtUInt64: node->setAsUInt64(v.value.toULongLong()); break;
        // A date-time is set as a plain double, such as 45000.25 for d.
        case edtFloat: case edtDateTime: node->setAsFloat(v.value.toDouble()); break;
        case edtBoolean: node->setAsBoolean(v.value.toBool()); break;
        default: node->setAsString(v.value.toString()); break;
        }
    }
};

class Membership : public ::testing::Test {
protected:
    Membership()
    {
        engine = new CKXPEngine;
        engine->AddRef();
        parser = engine->createParserObj();
        parser->AddRef();
        parser->setOnQueryVarValue(&host);
        const QVariantList none;
        // ubig is 0x100000005, whose low 32 bits are 5, and 5 is in il: a comparison that cut it
        // to 32 bits would report a match. jl holds 2^40 next to 5, so that both a 64-bit value
        // and a plain integer can be looked up in it.
        const struct { const char *name; uint8_t type; QVariant value; } vars[] = {
            {"i", edtInteger, 5}, {"ni", edtInteger, QVariant()}, {"s", edtString, "abc"},
            {"ns", edtString, QVariant()}, {"f", edtFloat, 2.5}, {"b", edtBoolean, false},
            {"d", edtDateTime, 45000.25}, {"j", edtInt64, qint64(1) << 40}, {"u", edtUInt64, quint64(7)},
            {"ubig", edtUInt64, quint64(0x100000005ULL)},
            {"il", edtIntegerList, QVariantList{1, 5, 9}}, {"ilnull", edtIntegerList, QVariantList{1, QVariant()}},
            {"ilempty", edtIntegerList, none}, {"sl", edtStringList, QVariantList{"ABC", "x"}},
            {"fl", edtFloatList, QVariantList{2.5}}, {"bl", edtBooleanList, QVariantList{true}},
            {"dl", edtDateTimeList, QVariantList{45000.25}}, {"jl", edtInt64List, QVariantList{qint64(1) << 40, 5}},
            {"ul", edtUInt64List, QVariantList{quint64(7), quint64(5)}},
        };
        for (const auto &v : vars)
            host.vars.insert(QString::fromLatin1(v.name), {v.type, v.value});
    }
    ~Membership() override
    {
        // The parser goes before the engine that created it. Both go before host, which is
        // destroyed after this body and whose address the parser was given.
        parser->Release();
        engine->Release();
    }

    QString eval(const QString &text, bool ansiNulls = false)
    {
        // The engine serves all evaluations of a test, so the mode is set on every call; otherwise
        // the previous case's setting would carry over.
        engine->setAnsiNulls(ansiNulls);
        parser->setExpression(text, &host, nullptr, nullptr, nullptr, nullptr);
        parser->evaluate(&host, nullptr, nullptr);
        IKXPData *r = parser->result();
        // Invalid is asked before null, and null before the boolean, so that neither is reported
        // as a plain false.
        QString out = r->isInvalid() ? QStringLiteral("invalid")
                      : r->isNull()  ? QStringLiteral("null")
                      : r->asBoolean() ? QStringLiteral("true")
                                       : QStringLiteral("false");
        r->Release();
        return out;
    }

    CKXPEngine *engine = nullptr;
    CKXPParser *parser = nullptr;
    Host host;
};

TEST_F(Membership, InAndIs)
{
    // In treats null as a value to look for: ni is found in ilnull, which has a null item, but not
    // in il. A null in place of the list gives false, not null. Every row must give the same
    // answer in both null modes.
    const struct { const char *text; const char *want; } cases[] = {
        {"i In il", "true"},         {"4 In il", "false"},         {"i In ilempty", "false"},
        {"ni In ilnull", "true"},    {"ni In il", "false"},        {"i In ilnull", "false"},
        {"s In sl", "true"},         {"'X' In sl", "true"},        {"'ab' In sl", "false"},
        {"ns In sl", "false"},       {"f In fl", "true"},          {"b In bl", "false"},
        {"d In dl", "true"},         {"j In jl", "true"},          {"i In jl", "true"},
        {"u In ul", "true"},         {"i In ul", "true"},          {"ubig In il", "false"},
        {"f In il", "false"},        {"5.0 In il", "true"},        {"j In il", "false"},
        {"i In null", "false"},      {"ni In null", "false"},
        {"ni Is Null", "true"},      {"i Is Null", "false"},       {"i Is Not Null", "true"},
        {"ni Is Not Null", "false"}, {"i is not null", "true"},    {"ns IS NOT NULL", "false"},
        {"null Is Null", "true"},
    };
    for (bool ansi : {false, true})
        for (const auto &c : cases)
            EXPECT_EQ(eval(QString::fromLatin1(c.text), ansi), QString::fromLatin1(c.want)) << c.text << " ansi " << ansi;
}

TEST_F(Membership, LikeThroughTheParser)
{
    // Unlike In, Like depends on the mode: a null on either side gives false with ANSI nulls off
    // and null with them on.
    const struct { const char *text; bool ansi; const char *want; } cases[] = {
        {"s Like 'a%'", false, "true"}, {"'ABC' Like 'a%'", false, "true"}, {"s Like '_b_'", false, "true"},
        {"ns Like '%'", false, "false"}, {"ns Like '%'", true, "null"}, {"s Like ns", true, "null"},
        {"s Like ns", false, "false"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(QString::fromLatin1(c.text), c.ansi), QString::fromLatin1(c.want)) << c.text;
}

TEST(LikePattern, Matches)
{
    // Running out of text is not always a failure: `_` and a negated set also match past the end,
    // so `ab` fits `ab_` and `ab[!x]`. `a_` still rejects `abc`, because the c is left over. Empty
    // text matches neither `%` nor an empty pattern. An underscore right after `%` demands no
    // character of its own, so `x` fits `%_x`.
    const struct { const char *text; const char *pattern; bool want; } cases[] = {
        {"abc", "a%", true},     {"ABC", "a%", true},     {"abc", "%c", true},     {"abc", "_b_", true},
        {"abc", "a_", false},    {"ab", "ab_", true},     {"ab", "ab[!x]", true},  {"ab", "ab%c", false},
        {"", "%", false},        {"", "", false},         {"abc", "", false},      {"a", "_____", true},
        {"zzx", "%_x", true},    {"x", "%_x", true},      {"b", "[a-c]", true},    {"d", "[a-c]", false},
        {"d", "[!a-c]", true},   {"xyz", "%[a]", false},  {"xya", "%[a]", true},   {"B", "[a-c]", true},
        {"abc", "abc", true},    {"abcd", "abc", false},  {"abc", "a%%c", true},   {"abc", "%", true},
        {"aXb", "a[xyz]b", true}, {"a-b", "a[!x]b", true},
        {"\xD0\xB4", "\xD0\xB4", true}, {"\xD0\x94", "\xD0\xB4", false},  // Cyrillic: case matters
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T%", true},                        // Latin-1 letters do not
        {"\xE4\xB8\xAD\xE6\x96\x87", "_\xE6\x96\x87", true},
    };
    // Both strings are decoded as UTF-8 so that `_` covers one whole Chinese character and not one
    // of its three bytes.
    for (const auto &c : cases)
        EXPECT_EQ(KXPLikePattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.text)), c.want)
            << c.text << " Like " << c.pattern;
}

TEST(LikePattern, InvalidPatterns)
{
    QString thirty, thirtyOne, tail31;
    for (int i = 0; i < 30; ++i)
        thirty += QStringLiteral("%a");
    // Thirty skips are the most a pattern may hold. thirty is 60 characters long; another `%a`
    // makes 62 and fails at 62, while a bare `%` makes 61 and fails at 62 as well, one past its
    // end.
    thirtyOne = thirty + QStringLiteral("%a");
    tail31 = thirty + QStringLiteral("%");
    EXPECT_NO_THROW(KXPLikePattern{thirty});
    // Positions count from 1 and point at the character that cannot be accepted, or one past the
    // end when the pattern breaks off: 5 for the bracket that closes the empty set in `ab[!]`, 4
    // for `[ab`.
    const struct { QString pattern; int position; } cases[] = {
        {QStringLiteral("["), 2},        {QStringLiteral("[]"), 2},     {QStringLiteral("[-a]"), 2},
        {QStringLiteral("ab[!]"), 5},    {QStringLiteral("[ab"), 4},    {QStringLiteral("[a-"), 4},
        {thirtyOne, 62},                 {tail31, 62},
    };
    for (const auto &c : cases) {
        try {
            KXPLikePattern p(c.pattern);
            ADD_FAILURE() << c.pattern.toStdString() << " accepted";
        } catch (const KXPException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1'' is an invalid mask at (%2)").arg(c.pattern).arg(c.position));
            EXPECT_EQ(e.code(), -1);
        }
    }
    // A "%d" inside the pattern is not taken for the position.
    try {
        KXPLikePattern p(QStringLiteral("%d["));
        ADD_FAILURE();
    } catch (const KXPException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'%d['' is an invalid mask at (4)"));
    }
}

// The step-by-step search over skipped characters, with its stack of retries: slow on some
// patterns but plainly right, to check the fast matcher against.
struct RefState {
    // Set when a `%` stood before this state: any number of characters may be passed over before
    // it matches.
    bool skip = false;
    int kind = 0; // 0 literal, 1 any, 2 set
    QChar ch;     // literal; null: end of the text
    QString set;
    bool negated = false;
};

// Turns a pattern into states closed by an end state, a literal whose character is null.
// Precondition: every set has its closing bracket, as the scan for it has no other stop. Ranges
// are not expanded: `[a-b]` is kept as A, dash and B, which equals the range because a and b are
// neighbours and the random texts hold no dash.
std::vector<RefState> refCompile(const QString &p)
{
    std::vector<RefState> out;
    bool skip = false;
    for (int i = 0; i < p.size(); ++i) {
        RefState s;
        if (p[i] == QLatin1Char('%')) {
            skip = true;
            continue;
        }
        if (p[i] == QLatin1Char('_')) {
            // The skip stays pending for the next state, so `%_x` compiles to the same states as
            // `%x`.
            if (skip)
                continue;
            s.kind = 1;
        } else if (p[i] == QLatin1Char('[')) {
            s.kind = 2;
            ++i;
            if (p[i] == QLatin1Char('!')) {
                s.negated = true;
                ++i;
            }
            while (p[i] != QLatin1Char(']'))
                s.set += p[i++].toUpper();
        } else {
            s.ch = p[i].toUpper();
        }
        s.skip = skip;
        skip = false;
        out.push_back(s);
    }
    RefState end;
    // A `%` at the end of the pattern hands its skip to the end state, which lets refMatch accept
    // whatever text remains.
    end.skip = skip;
    out.push_back(end);
    return out;
}

// Walks states and text together. When a skipping state finds its character, the place after it is
// pushed, and a later failure resumes from the newest such place. For `aab` Like `%ab`, A matches
// at 0 and pushes 1; B fails on the second a; the search resumes at 1, finds A there, and B
// matches at 2.
bool refMatch(const QString &text, const QString &pattern)
{
    if (text.isEmpty())
        return false;
    const std::vector<RefState> st = refCompile(pattern);
    const QString t = text.toUpper();
    const int len = t.size();
    auto satisfies = [](const RefState &s, QChar c) { return s.set.contains(c) != s.negated; };
    std::vector<std::pair<int, size_t>> stack;
    int pos = 0;
    size_t from = 0;
    for (;;) {
        bool ok = true;
        for (size_t k = from; k < st.size() && ok; ++k) {
            const RefState &s = st[k];
            const bool end = s.kind == 0 && s.ch.isNull();
            if (s.skip) {
                if (end)
                    return true;
                while (pos < len && !(s.kind == 0 ? t[pos] == s.ch : satisfies(s, t[pos])))
                    ++pos;
                if (pos == len) {
                    ok = false;
                    break;
                }
                // The retry starts one character further on, at the same state; starting at pos
                // would find the same match again without end.
                stack.push_back({pos + 1, k});
            } else if (s.kind == 0) {
                ok = end ? pos == len : (pos < len && t[pos] == s.ch);
            } else if (s.kind == 2) {
                // Past the end of the text a negated set holds and a plain one fails. The any kind
                // has no branch, so it holds there too.
                ok = pos < len ? satisfies(s, t[pos]) : s.negated;
            }
            // pos stops at len, so several underscores in a row can match past the end and the end
            // state still sees pos == len.
            if (ok && pos < len)
                ++pos;
        }
        if (ok)
            return true;
        if (stack.empty())
            return false;
        pos = stack.back().first;
        from = stack.back().second;
        stack.pop_back();
    }
}

TEST(LikePattern, AgreesWithStepwiseSearchOnRandomPatterns)
{
    // A fixed seed gives the same sequence on each run, so a mismatch can be reproduced.
    std::mt19937 rng(20240607);
    const char *pieces[] = {"a", "b", "A", "%", "_", "[ab]", "[!a]", "[a-b]"};
    const char textChars[] = {'a', 'b', 'A', 'c'};
    for (int round = 0; round < 20000; ++round) {
        QString pattern, text;
        // Up to six pieces stay far below the limit of thirty skips. Both counts start at zero, so
        // empty patterns and empty texts are tried as well.
        const int pn = int(rng() % 7), tn = int(rng() % 8);
        for (int k = 0; k < pn; ++k)
            pattern += QLatin1String(pieces[rng() % 8]);
        for (int k = 0; k < tn; ++k)
            text += QLatin1Char(textChars[rng() % 4]);
        ASSERT_EQ(KXPLikePattern(pattern).matches(text), refMatch(text, pattern))
            << text.toStdString() << " Like " << pattern.toStdString();
    }
}

TEST(LikePattern, HostilePatternsStayFast)
{
    // Backtracking over every choice would take hundreds of millions of steps here.
    const QString as(80, QLatin1Char('a'));
    // Five a's can be placed among 80 in about 24 million ways, and no b follows any of them.
    EXPECT_FALSE(KXPLikePattern(QStringLiteral("%a%a%a%a%a%b")).matches(as));
    QString many;
    for (int i = 0; i < 30; ++i)
        many += QStringLiteral("%a");
    // No time is measured here; a matcher that backtracks shows itself by a run that does not end
    // soon.
    EXPECT_FALSE(KXPLikePattern(many + QStringLiteral("b")).matches(QString(200000, QLatin1Char('a'))));
    // No `%` follows the last a of the pattern, so it has to land on the final character of the
    // text.
    EXPECT_TRUE(KXPLikePattern(many).matches(QString(200000, QLatin1Char('a'))));
    // A wide range is held as a range, not as every character in it.
    EXPECT_TRUE(KXPLikePattern(QString::fromUtf8("[\x01-\xEF\xBF\xBF]")).matches(QStringLiteral("z")));
}

TEST(MembershipTexts, FamilyTexts)
{
    CKXPInInt64Operator in;
    CKXPIsOperator is;
    CKXPLikeOperator like;
    // A braced list needs one element type, hence the casts to the shared base class.
    for (CKXPFunctionBase *op : {static_cast<CKXPFunctionBase *>(&in), static_cast<CKXPFunctionBase *>(&is),
                                 static_cast<CKXPFunctionBase *>(&like)}) {
        EXPECT_EQ(op->catalog(), QLatin1String("Compare operator"));
        EXPECT_EQ(op->priority(), 10);
        EXPECT_EQ(op->resultDataType(), edtBoolean);
        EXPECT_TRUE(op->className().isEmpty());
    }
    EXPECT_EQ(in.name(), QLatin1String("In"));
    EXPECT_EQ(in.description(), QLatin1String("Determine whether the elements in the collection"));
    EXPECT_EQ(is.name(), QLatin1String("Is"));
    EXPECT_EQ(like.name(), QLatin1String("Like"));
    EXPECT_TRUE(like.description().startsWith(QLatin1String("In a character field to retrieve")));
}

} // namespace

} // namespace kxpmembershipops_test
