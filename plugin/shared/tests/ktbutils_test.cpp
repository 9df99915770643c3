// Text utilities of the model layer and the query language, the record list and path macros.
#include "framework/tests/kce4testengine.h"
#include "shared/ktbclasses.h"
#include "shared/ktbutils.h"
#include "vasto/vastofileutils.h"
#include "shared/vastotextparser.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace ktbutils_test {

using namespace KTBUtils;

template <class F>
std::pair<QString, int> KtbFailure(F f)
{
    try {
        f();
    } catch (const EKTBException &e) {
        return {e.Message(), e.Code()};
    }
    return {QString(), 0};
}

TEST(PluginSharedKTBUtils, SplittingRespectsQuotesAndGroups)
{
    const struct {
        QByteArray text;
        QList<QByteArray> pieces;
    } cases[] = {
        {"a, 'b,c', [d,e], (f,g)", {"a", "'b,c'", "[d,e]", "(f,g)"}},
        {"'it''s,x',y", {"'it''s,x'", "y"}},
        {"", {}},
        {" ", {""}},
        {"a,,b,", {"a", "", "b", ""}},
        {"(a,[b,c)],d", {"(a,[b,c)]", "d"}},
        {"{a,b}", {"{a", "b}"}},
        {"(open, x", {"(open, x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitText(c.text, ','), c.pieces) << c.text.constData();
    EXPECT_EQ(SplitTextBySet("a;b c", CharSet("; ")), (QList<QByteArray>{"a", "b", "c"}));
    EXPECT_TRUE(AllCharsIn("", CharSet("x")));
    EXPECT_FALSE(AllCharsIn("xy", CharSet("x")));
}

TEST(PluginSharedKTBUtils, GroupsAndComments)
{
    const struct {
        QByteArray text;
        bool enclosed;
        QByteArray stripped;
    } parens[] = {
        {"  (a + b)  ", true, "a + b"},
        {"()", true, ""},
        {"(a) + (b)", false, "(a) + (b)"},
        {"( (a))", true, "a"},
        {"((a) )", true, "a"},
        {"((a), ')')", true, "(a), ')'"},
        {"(", false, "("},
    };
    for (const auto &c : parens) {
        EXPECT_EQ(IsEnclosedInBrackets(c.text), c.enclosed) << c.text.constData();
        EXPECT_EQ(StripParens(c.text), c.stripped) << c.text.constData();
    }
    EXPECT_EQ(StripBrackets("[x]"), QByteArray("x"));
    EXPECT_FALSE(IsWrappedInBrackets("[a][b]"));
    EXPECT_EQ(ParenGroupLength("(a(b)c)d", 1, true), 5);
    EXPECT_EQ(ParenGroupLength("(a(b)c)d", 7, false), 5);
    EXPECT_EQ(ParenGroupLength("(a", 1, true), 0);
    EXPECT_THROW(ParenGroupLength("", 1, true), EAssertionFailed);
    EXPECT_THROW(BracketGroupLength("x", 1, true), EAssertionFailed);
    EXPECT_EQ(QuotedTextLength("'a''b'", 1, true), 4);
    EXPECT_EQ(QuotedTextLength("'a''b'", 6, false), 4);

    EXPECT_EQ(RemoveComments("a // x\r\nb /* y */ c {z} '//q'"), QByteArray("a b  c  '//q'"));
    EXPECT_EQ(RemoveComments("plain"), QByteArray("plain"));
    EXPECT_EQ(LineCommentLength("ab\r\nc", 1), 4);
    EXPECT_EQ(LineCommentLength("ab\nc", 1), 3);
    EXPECT_EQ(LineCommentLength("ab\rc", 1), 3);
    EXPECT_EQ(LineCommentLength("abc", 1), 3);
    EXPECT_EQ(RemoveComments("a // x\nb // y\rc"), QByteArray("a b c"));
    // The empty range comment closes at its own end mark.
    EXPECT_EQ(RangeCommentLength("/**/ a */", 3), 0);
    EXPECT_EQ(ReadNextWord("/**/ a /* b */", 1, true), QByteArray("a"));
}

TEST(PluginSharedKTBUtils, WordsOfAQueryText)
{
    const struct {
        QByteArray text;
        int position;
        bool forward;
        QByteArray word;
        int start, end;
    } cases[] = {
        {"  a[b c]d+1", 1, true, "a[b c]d", 3, 10},
        {"  a[b c]d+1", 10, true, "+", 10, 11},
        {"--", 1, true, "-", 1, 2},
        {"--", 2, true, "-", 2, 3},
        {"x // c\r\ny", 2, true, "y", 9, 10},
        {"x // c\r\ny", 2, false, "x", 0, 1},
        {"f(a, b) ", 8, false, "(a, b)", 1, 7},
        {"ab [c d]", 8, false, "[c d]", 3, 8},
        {"a.b[c d] ", 9, false, "[c d]", 3, 8},
        {"x a[b c]d ", 10, false, "a[b c]d", 2, 9},
        {"'q''r' z", 6, false, "'q''r'", 0, 6},
    };
    for (const auto &c : cases) {
        const TWord w = ReadWord(c.text, c.position, true, c.forward);
        EXPECT_EQ(w.word, c.word) << c.text.constData() << " at " << c.position;
        EXPECT_EQ(w.start, c.start) << c.text.constData() << " at " << c.position;
        EXPECT_EQ(w.end, c.end) << c.text.constData() << " at " << c.position;
    }
    EXPECT_EQ(ReadWord("// c\r\ny", 1, false, true).word, QByteArray("// c"));

    const struct {
        QByteArray text;
        int start, after;
        bool standalone;
    } words[] = {
        {"x=a", 3, 4, false}, {"1 a b", 3, 4, true}, {"a /* c */", 1, 2, true},
        {"a - 1", 1, 2, false}, {"a / 2", 1, 2, false}, {"a // c", 1, 2, true},
    };
    for (const auto &c : words)
        EXPECT_EQ(IsStandaloneWord(c.text, c.start, c.after), c.standalone) << c.text.constData();
    EXPECT_EQ(TrimTrailingSeparators("a; b ;; \r\n"), QByteArray("a; b"));
    EXPECT_EQ(TrimTrailingSeparators("a"), QByteArray("a"));
    EXPECT_EQ(SpaceStr(3), QByteArray("   "));
}

TEST(PluginSharedKTBUtils, StarExceptVersionsAndRounding)
{
    QList<QByteArray> list;
    EXPECT_TRUE(ParseStarExcept("* - [a, 'b,c']", list));
    EXPECT_EQ(list, (QList<QByteArray>{"a", "'b,c'"}));
    list.clear();
    EXPECT_FALSE(ParseStarExcept("* - [a] b", list));
    EXPECT_TRUE(ParseStarExcept(" * ", list));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(ParseStarExcept("a", list));
    EXPECT_FALSE(ParseStarExcept("", list));

    const QString versionError = QString::fromUtf8("非法版本号[%1]，版本号范围必须为[0,255]，且不允许带Build号");
    const struct {
        QByteArray text;
        int version; // -1: raises
    } versions[] = {
        {"1 . 2", 258}, {"1.11.21", 68373}, {"2.1.0", 131328}, {"5", 5}, {"", 0},
        {"256", -1}, {"1.x", -1}, {"1.2.3.4", -1}, {"-1", -1}, {"1..2", -1},
    };
    for (const auto &c : versions) {
        const auto failure = KtbFailure([&] { EXPECT_EQ(ParseVersion(c.text), c.version) << c.text.constData(); });
        if (c.version < 0) {
            EXPECT_EQ(failure.first, versionError.arg(QString::fromLatin1(c.text))) << c.text.constData();
            EXPECT_EQ(failure.second, -1);
        } else {
            EXPECT_TRUE(failure.first.isEmpty()) << c.text.constData();
        }
    }

    const auto range = KtbFailure([] { RoundDigits(9, 1.5); });
    EXPECT_EQ(range.first, QString::fromUtf8("小数位数取值范围为[0, 8]"));
    EXPECT_EQ(range.second, 14);
    EXPECT_DOUBLE_EQ(RoundDigits(2, 1.005), 1.01);
    EXPECT_DOUBLE_EQ(RoundDigits(0, -2.5), -3);
}

TEST(PluginSharedKTBUtils, StreamsAndXmlDefaults)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteTextToStream(&buffer, "abc");
    WriteTextToStream(&buffer, "");
    EXPECT_EQ(buffer.data(), QByteArray("\x03\x00\x00\x00" "abc" "\x00\x00\x00\x00", 11));

    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    XMLNodePtr root = doc->AddChild("r");
    XMLNodePtr child;
    WriteXMLBoolValue(root.get(), "b", true, true, &child);
    EXPECT_FALSE(child);
    WriteXMLBoolValue(root.get(), "b", true, false, &child);
    EXPECT_TRUE(child);
    WriteXMLStrValue(root.get(), "s", "A<", "a<");
    WriteXMLStrValue(root.get(), "t", "x", "x");
    WriteXMLIntValue(root.get(), "i", 3, 0);
    EXPECT_EQ(doc->XML(), QByteArray("<r><b>True</b><s>A&lt;</s><i>3</i></r>"));
}

TEST(PluginSharedKTBUtils, RecordListComparesReferencesAndChecksIndexes)
{
    TIntf<TKTBRecordList> list = TIntf<TKTBRecordList>::Share(TVastoRefCntIntfObject::New<TKTBRecordList>());
    EXPECT_EQ(list->insert(-1, nullptr), 0);
    EXPECT_EQ(list->count(), 1);
    EXPECT_THROW(list->records(1), EAssertionFailed);
    EXPECT_THROW(list->records(-1), EAssertionFailed);
    EXPECT_THROW(list->insert(3, nullptr), EVastoError);
    EXPECT_THROW(list->removeAt(1), EAssertionFailed);

    // A detached record of the engine: only its identity matters.
    TIntf<IKXPEngine> engine = kce4test::newExpressionEngine();
    TIntf<IKTBTable> table = TIntf<IKTBTable>::Adopt(kce4test::dataEngine()->createTempTable(QStringLiteral("T"), nullptr, engine.get()));
    TIntf<IKTBTableSchema> schema = TIntf<IKTBTableSchema>::Adopt(table->tableSchema());
    TIntf<IKTBFieldSchemas> fields = TIntf<IKTBFieldSchemas>::Adopt(schema->fieldSchemas());
    TIntf<IKTBFieldSchema> field = TIntf<IKTBFieldSchema>::Adopt(fields->add(fkNormalData));
    field->setFieldName(QStringLiteral("Qty"));
    field->setDataType(dtDouble);
    table->setMode(mOperating);
    TIntf<IKTBRecord> held = TIntf<IKTBRecord>::Adopt(table->newRecord());
    IKTBRecord *record = held.get();
    EXPECT_EQ(list->insert(0, record), 0);
    IKTBRecord *first = list->records(0);
    EXPECT_EQ(first, record);
    first->Release();
    EXPECT_EQ(list->indexOf(record), 0);
    IKTBRecordList *copy = list->clone();
    EXPECT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->indexOf(record), 0);
    EXPECT_EQ(list->ToArray().size(), 2u);
    copy->Release();
    EXPECT_EQ(list->remove(record), 0);
    EXPECT_EQ(list->remove(record), -1);

    list->clear();
    EXPECT_EQ(list->count(), 0);

    EXPECT_EQ(KTBClasses::IndexOfText("ab", {"x", "AB"}), 1);
    EXPECT_EQ(KTBClasses::IndexOfInt(4, {1, 4, 4}), 1);
    EXPECT_FALSE(KTBClasses::InIntArray(5, {1}));
}

TEST(PluginSharedKTBUtils, PathMacros)
{
    const QString exeDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    qputenv("KCE4_TEST_MACRO", "v");
    qputenv("KCE4_TEST_SELF", "[%KCE4_TEST_SELF%]");
    qunsetenv("KCE4_TEST_UNSET");
    const struct {
        QString text;
        QString expanded;
    } cases[] = {
        {QStringLiteral("%EXE%/lib"), exeDir + QStringLiteral("/lib")},
        {QStringLiteral("%exe%"), exeDir},
        {QStringLiteral("%cd%"), QDir::currentPath()},
        {QStringLiteral("a%KCE4_TEST_MACRO%b%kce4_test_macro%"), QStringLiteral("avbv")},
        {QStringLiteral("a%KCE4_TEST_UNSET%b"), QStringLiteral("ab")},
        {QStringLiteral("a%%b"), QStringLiteral("ab")},
        {QStringLiteral("50%"), QStringLiteral("50%")},
        {QStringLiteral("%KCE4_TEST_SELF%"), QStringLiteral("[%KCE4_TEST_SELF%]")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandPathMacros(c.text), c.expanded) << c.text.toStdString();
    qunsetenv("KCE4_TEST_MACRO");
    qunsetenv("KCE4_TEST_SELF");
}

} // namespace ktbutils_test
