// The query library's object model, position map, parser core, bindings and text rewriting:
// tables of cases over each, and the once-only start-up.
#include "expr/kxpexception.h"
#include "kqy/kqycustomdata.h"
#include "kqy/kqyexprstatement.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyobject.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"
#include "kqy/kqyvarcodeanalyzer.h"
#include "ktbengineinterfaces.h"
#include "ktbengineutils.h"
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "kxpparserinterfaces.h"
#include "text/kgbkcodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace kqycore_test {

// Runs the work and turns an exception of one of three types into its message; other types pass
// through to the test. No exception gives a null string, so callers read an empty result as
// success, and a thrown exception with an empty message would look the same.
QString raised(const std::function<void()> &work, int *position = nullptr)
{
    try {
        work();
    } catch (const EKQYException &e) {
        // Only this exception type supplies a position. The other two handlers leave *position as
        // the caller set it, which is why the callers start from 0 and reset it for each case.
        if (position)
            *position = e.Position;
        return e.Message();
    } catch (const EVastoError &e) {
        return e.Message();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

// Builds an object from text with no owner, so the returned pointer is the one that frees it.
// Positions count from 1, hence the default. A text that the class refuses raises out of this
// call, so tests of refusals wrap it in raised().
template <class T>
std::unique_ptr<T> make(const QString &text, TKQYMapInfos *map = nullptr, int pos = 1)
{
    return std::unique_ptr<T>(TKQYObject::Create<T>(nullptr, map, pos, text));
}

// A fresh expression engine of the process-wide data-model engine.
TIntf<IKXPEngine> freshEngine()
{
    // Pointers returned by a getter or a create call are taken with Adopt throughout these tests,
    // while objects fresh from New are taken with Share. Keep to that pairing when adding calls,
    // since the two treat the reference count differently.
    TIntf<IKTBEngine> data = TIntf<IKTBEngine>::Adopt(GetEngine());
    return TIntf<IKXPEngine>::Adopt(data->createKXPEngine());
}

// Whether the engine's parser accepts the text and binds its calls (binding asks the functions
// whether they take their arguments).
bool parses(IKXPEngine *engine, const QString &text)
{
    TIntf<IKXPParser> parser = TIntf<IKXPParser>::Adopt(engine->createParser());
    try {
        // Setting the text alone is not enough for the answer: a call with the wrong arguments may
        // only come to light in the evaluate step, so both sit inside the try. Only KVNException
        // means "not accepted"; anything else escapes and fails the test.
        parser->setExpression(text, nullptr, nullptr, nullptr, nullptr, nullptr);
        parser->evaluate(nullptr, nullptr, nullptr);
        return true;
    } catch (const KVNException &) {
        return false;
    }
}

TEST(KqyCore, ObjectModelListsItemsAndPositions)
{
    // A comma separates items only at the top level: those inside round or square brackets, quotes
    // or comments belong to the item. Blank pieces are dropped, so ", ," gives an empty list and
    // "a,,b" gives two items, not three.
    struct ItemCase {
        const char *text;
        QStringList items;
    } itemCases[] = {
        {"a, (b, c), [d, e], 'x,y'", {"a", "(b, c)", "[d, e]", "'x,y'"}},
        {", ,", {}},
        {"a,,b", {"a", "b"}},
        {"a /* x, y */ , b", {"a /* x, y */", "b"}},
    };
    for (const ItemCase &c : itemCases) {
        auto list = make<TKQYStrings>(QString::fromUtf8(c.text));
        QStringList got;
        for (int i = 0; i < list->Count(); ++i)
            got << list->Strings(i);
        EXPECT_EQ(got, c.items) << c.text;
    }
    auto abc = make<TKQYStrings>(QStringLiteral("a,b ,  c"));
    // Writing back uses the library's own ", " between items, whatever blanks the source had.
    EXPECT_EQ(abc->GetText(0), QStringLiteral("a, b, c"));

    // The key ends at the first "=" outside brackets. In "a = b = c" the value is "b = c" with its
    // inner blanks kept, and in "f(x = 1) = 2" the bracketed sign is passed over. Without a sign
    // the value is empty and the item is written back without "=".
    struct KeyValueCase {
        const char *text, *key, *value, *written;
    } keyValueCases[] = {
        {" Width = 10 ", "Width", "10", "Width=10"},
        {"Visible", "Visible", "", "Visible"},
        {"a = b = c", "a", "b = c", "a=b = c"},
        {"f(x = 1) = 2", "f(x = 1)", "2", "f(x = 1)=2"},
    };
    for (const KeyValueCase &c : keyValueCases) {
        auto item = make<TKQYKeyValueItem>(QString::fromUtf8(c.text));
        EXPECT_EQ(item->Key, QString::fromUtf8(c.key)) << c.text;
        EXPECT_EQ(item->Value, QString::fromUtf8(c.value)) << c.text;
        EXPECT_EQ(item->GetText(0), QString::fromUtf8(c.written)) << c.text;
    }

    // Keys ignore case: 'x' beside 'X' is refused and the list keeps its items; once 'X' is
    // taken out the insert goes through, and the indexes follow the list.
    auto options = make<TKQYKeyValueItems>(QStringLiteral("X=1, Y=2"));
    std::unique_ptr<TKQYKeyValueItem> lower(make<TKQYKeyValueItem>(QStringLiteral("x=3")));
    // The item is passed with get(), not release(): the insert is expected to raise, and a refused
    // item still belongs to the caller.
    EXPECT_FALSE(raised([&] { options->Insert(-1, lower.get()); }).isEmpty());
    EXPECT_EQ(options->Count(), 2);
    TKQYKeyValueItem *upper = options->KeyValue(0);
    // Extract returns the index the item had, and the item is no longer the list's to free, so it
    // goes straight into a unique_ptr.
    EXPECT_EQ(options->Extract(upper), 0);
    std::unique_ptr<TKQYKeyValueItem> extracted(upper);
    // Here the insert succeeds, so release() hands the item to the list. It takes the freed place
    // 0 and "Y" stays at 1, which the Index checks below confirm.
    options->Insert(0, lower.release());
    ASSERT_EQ(options->Count(), 2);
    EXPECT_EQ(options->KeyValue(0)->Value, QStringLiteral("3"));
    EXPECT_EQ(options->KeyValue(0)->Index, 0);
    EXPECT_EQ(options->KeyValue(1)->Index, 1);
    EXPECT_EQ(options->Find(QStringLiteral("y"))->Value, QStringLiteral("2"));

    // Three leading blanks at position 10 record position 13; items record their first
    // non-blank character; a clone is a copy of its own class with the same items.
    TKQYMapInfos map;
    auto spaced = make<TKQYString>(QStringLiteral("   x"), &map, 10);
    EXPECT_EQ(GetPosition(spaced.get(), &map), 13);
    // Without a map there is nowhere to look the position up, and the answer is 0, a value no real
    // position has because they start at 1.
    EXPECT_EQ(GetPosition(spaced.get(), nullptr), 0);
    auto items = make<TKQYStrings>(QStringLiteral("a,  bc"), &map, 5);
    // Worked through: the text starts at 5, so "a" is 5, the comma 6, the two blanks 7 and 8, and
    // "bc" begins at 9.
    EXPECT_EQ(GetPosition(items->Item(1), &map), 9);
    std::unique_ptr<TKQYStrings> copy(CloneAs(items.get()));
    EXPECT_EQ(copy->GetText(0), QStringLiteral("a, bc"));
    // The copied items must name the copy as their owner. Were they still tied to the source list,
    // walks up the owners would end in the wrong tree.
    EXPECT_EQ(copy->Item(0)->Owner(), copy.get());
    // Assign insists on a matching class: a TKQYStrings cannot be assigned to a TKQYString, and
    // the refusal is an assertion, not a silent partial copy.
    EXPECT_TRUE(raised([&] { spaced->Assign(items.get()); }).startsWith(QStringLiteral("Assertion failure (KQYParser")));
}

// A scope that declares its names as symbols, or stops the walk on "@stop"; its items are
// the objects inside it.
class TScope : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TScope)
public:
    // Gives two separate answers: the return value says whether the name is a symbol, and stop
    // says whether the walk to the outer scopes ends here. "@stop" sets stop but returns false,
    // which is the case that tells the two apart.
    bool IsSymbolVariable(const QString &name, bool &stop) override
    {
        ++asked;
        stop = name == QLatin1String("@stop") || names.contains(name);
        return names.contains(name);
    }
    QStringList names;
    // Counts the questions put to this scope, so that a test can prove a walk never got this far;
    // a false result alone would not show it.
    int asked = 0;
};

TEST(KqyCore, ScopesAnswerWhetherANameIsASymbol)
{
    std::unique_ptr<TScope> outer(TKQYObject::Create<TScope>(nullptr, nullptr, 1, QString()));
    outer->names = QStringList{"@s"};
    // Create receives the owner, and the separate Insert puts the object into the owner's list.
    // From then on the raw pointers middle and leaf live as long as outer does.
    auto *middle = TKQYObject::Create<TScope>(outer.get(), nullptr, 1, QString());
    middle->names = QStringList{"@m"};
    outer->Insert(-1, middle);
    auto *leaf = TKQYObject::Create<TKQYString>(middle, nullptr, 1, QStringLiteral("x"));
    middle->Insert(-1, leaf);
    // "@s" is known only to the outermost scope, so this answer needs the walk to go from the leaf
    // past the middle scope. "@m" is settled one step up.
    EXPECT_TRUE(leaf->IsSymbol(QStringLiteral("@s")));
    EXPECT_TRUE(leaf->IsSymbol(QStringLiteral("@m")));
    EXPECT_FALSE(leaf->IsSymbol(QStringLiteral("@none")));
    outer->asked = 0;
    // A name without the leading "@" is rejected before the outer scope is asked, so its counter
    // stays at 0.
    EXPECT_FALSE(leaf->IsSymbol(QStringLiteral("s")));
    EXPECT_EQ(outer->asked, 0);
    // The middle scope stops the walk for "@stop" without answering true.
    outer->asked = 0;
    EXPECT_FALSE(leaf->IsSymbol(QStringLiteral("@stop")));
    EXPECT_EQ(outer->asked, 0);
    // Being a symbol is not the same as having a declaration: the scope claims "@s", yet there is
    // no declaration object to return.
    EXPECT_EQ(leaf->FindVariableDecl(QStringLiteral("@s")), nullptr);

    // Lists of strings on their own lines keep the separator at the end of each line.
    struct TLines : TKQYStrings {
        bool ItemsOnOwnLines() const override { return true; }
    } lines;
    lines.Add(QStringLiteral("a"));
    lines.Add(QStringLiteral(" b "));
    lines.Add(QStringLiteral("c"));
    // The argument is the indent, two blanks before each line. Items are trimmed (" b " becomes
    // "b"), lines are joined with CR LF, and the last one has no comma.
    EXPECT_EQ(lines.GetText(2), QStringLiteral("  a,\r\n  b,\r\n  c"));
}

TEST(KqyCore, PositionMapRecords)
{
    TKQYMapInfos map;
    int a = 0, b = 0;
    // Records are keyed by address alone, so plain ints can stand for objects here.
    TKQYMapInfo *info = map.RegisterObject(&a);
    EXPECT_EQ(info->GetPos(QString()), 0);
    EXPECT_EQ(info->GetPos(QStringLiteral("TableName")), 0);
    info->SetPos(QStringLiteral("TableName"), 4);
    // Property names ignore case, so this overwrites the 4 stored above instead of adding a second
    // entry, and a third spelling reads back 7.
    info->SetPos(QStringLiteral("tablename"), 7);
    EXPECT_EQ(info->GetPos(QStringLiteral("TABLENAME")), 7);
    EXPECT_EQ(info->GetPos(QStringLiteral("Into")), 0);
    // A second registration discards the earlier positions.
    EXPECT_EQ(map.RegisterObject(&a)->GetPos(QStringLiteral("TableName")), 0);
    // Removing an address that was never registered does nothing. The count of 2 below is
    // therefore the record of a, registered twice but held once, plus that of b.
    map.RemoveObject(&b);
    map.RegisterObject(&b);
    EXPECT_EQ(map.Count(), 2);
    map.RemoveObject(&a);
    EXPECT_EQ(map.FindInfo(&a), nullptr);
    map.ClearAll();
    EXPECT_EQ(map.Count(), 0);
}

TEST(KqyCore, ScriptsCutAndRecognised)
{
    // A semicolon ends a piece only outside brackets, quotes and BEGIN ... END. A trailing comment
    // is a piece of its own. For "a; 2 * (3" the unclosed rest is not returned at all; it is
    // Parse, tested further down, that refuses such a script.
    struct SplitCase {
        const char *script;
        QStringList pieces;
    } splitCases[] = {
        {"a; b", {"a", "b"}},
        {"a; b;", {"a", "b"}},
        {"a;", {"a"}},
        {"   \r\n  ", {}},
        {"@x := F(1; 2);", {"@x := F(1; 2)"}},
        {"BEGIN a; b; END; c", {"BEGIN a; b; END", "c"}},
        {"a; // c", {"a", "// c"}},
        {"a; 2 * (3", {"a"}},
        {"x := 'a;b' + [c;d]", {"x := 'a;b' + [c;d]"}},
    };
    for (const SplitCase &c : splitCases) {
        const QString script = QString::fromUtf8(c.script);
        QStringList got;
        // From counts from 1 and To is the position just after the piece. For "a; b" the second
        // piece has From 4 and To 5, so mid(3, 1) yields "b".
        for (const TKQYLineScope &s : SplitStatements(script))
            got << script.mid(s.From - 1, s.To - s.From);
        EXPECT_EQ(got, c.pieces) << c.script;
    }

    struct KindCase {
        const char *text;
        int kind;
    } kindCases[] = {
        {"DECLARE TEXT MACRO m", 23}, {"declare @x Integer", 17}, {"Insert t", 0}, {"insert into t", 7},
        {"@x := 1", 5}, {"@x = 1", 0}, {"Create Insert Rule", 37}, {"Create Insert Table", 0},
        {"// c", 3}, {"/* c */", 4}, {"/* c */ Select", 4}, {"Drop Table t", 42}, {"BREAK", 13},
        {"F(1)", 0}, {"{ c } While", 11},
    };
    for (const KindCase &c : kindCases)
        EXPECT_EQ(TKQYParser::StatementKind(QString::fromUtf8(c.text)), c.kind) << c.text;

    // A BEGIN ... END statement is flattened into the list, its statements placed in the script.
    TKQYMapInfos map;
    // The block itself leaves no item behind. "b" is the tenth character of the script (BEGIN
    // takes 1 to 5, "a" is 7, its semicolon 8), and that is the position its item must keep.
    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral("BEGIN a; b; END;"), &map));
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(GetPosition(list->Item(1), &map), 10);
    // A statement's own error points into the whole script.
    int at = 0;
    EXPECT_EQ(raised([] { std::unique_ptr<TKQYStatements> l(TKQYParser::Parse(QStringLiteral("a;\r\n Commit c"))); }, &at),
              QStringLiteral("COMMIT语句后缺分号"));
    // The error points just after the keyword: CR and LF are 3 and 4, the blank is 5, "Commit"
    // runs from 6 to 11, so the report is at 12.
    EXPECT_EQ(at, 12);
    // Comments go from a statement's text without joining the words on either side.
    std::unique_ptr<TKQYStatements> joined(TKQYParser::Parse(QStringLiteral("BE/* c */GIN x;  a /* c */ b // d")));
    // A blank is put in only where two words would otherwise touch, giving "BE GIN", which must
    // not turn into a BEGIN keyword. Between "a" and "b" the two existing blanks simply remain.
    EXPECT_EQ(joined->GetText(0), QStringLiteral("BE GIN x;\r\na  b;"));
    // Text that an unclosed group or quote swallows with the terminator is refused, not dropped;
    // so is a statement whose comment hides a closing bracket from the cut.
    for (const char *script : {"a; 2 * (3", "a; (b;", "a;  'b; c", "a;  x + (y /* ) */;"}) {
        at = 0;
        EXPECT_TRUE(raised([&] { std::unique_ptr<TKQYStatements> l(TKQYParser::Parse(QString::fromUtf8(script))); }, &at)
                        .startsWith(QStringLiteral("非法KQY语句[")))
            << script;
        // Each script begins with the valid statement "a;", which fills positions 1 and 2, so a
        // report from 3 on blames the part after it.
        EXPECT_GE(at, 3) << script;
    }
}

TEST(KqyCore, NamesAndDataTypesChecked)
{
    // CheckIdentifierText returns its complaint instead of raising it, and an empty text means the
    // name is fine. The second argument is the label that opens or fills the message, so one check
    // serves tables, fields and functions.
    struct IdentifierCase {
        const char *name;
        const char *message;
    } identifierCases[] = {
        {"1abc", "[1abc]错误，表名只能由字母/下划线开头"},
        {"true", "[true]错误，表名与保留字冲突"},
        {"表名", "[表名]错误，表名只能包含字母/数字/下划线"},
        {"", "表名不能为空"},
        {"_a1", ""},
    };
    for (const IdentifierCase &c : identifierCases)
        EXPECT_EQ(CheckIdentifierText(QString::fromUtf8(c.name), QStringLiteral("表名")), QString::fromUtf8(c.message)) << c.name;
    EXPECT_TRUE(CheckIdentifierText(QString(256, QLatin1Char('a')), QStringLiteral("表名")).endsWith(QStringLiteral("表名长度必须<=255")));

    // Limits are inclusive: String takes 8000 and refuses 8001. Integer accepts only listed sizes,
    // so 3 fails although 4 passes, and Boolean takes no size at all.
    struct TypeCase {
        const char *name;
        int size;
        const char *message; // empty: accepted
    } typeCases[] = {
        {"datetime", 0, ""},
        {"Integer", 3, "数据类型[Integer(3)]扩展信息非法，只允许1、2、4"},
        {"Integer", 4, ""},
        {"String", 8000, ""},
        {"String", 8001, "数据类型[String(8001)]扩展信息非法，必须在0和8000之间"},
        {"Decimal", 11, "数据类型[Decimal(11)]扩展信息非法，必须在0和10之间"},
        {"Exception", 99, ""},
        {"Boolean", 1, "数据类型[Boolean(1)]扩展信息非法，该类型不支持扩展信息"},
        {"Bool", 0, "数据类型[Bool]非法"},
    };
    for (const TypeCase &c : typeCases) {
        int at = 0;
        // Both the name lookup and the size check are given position 7, so whichever of them
        // raises must report 7.
        const QString message = raised([&] { CheckDataTypeSize(DataTypeOf(QString::fromUtf8(c.name), 7), c.size, 7); }, &at);
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name << c.size;
        if (!message.isEmpty()) {
            EXPECT_EQ(at, 7);
        }
    }
    EXPECT_EQ(DataTypeOfName(QStringLiteral("datetime")), kqyDatetime);
    EXPECT_EQ(EngineDataType(kqyTable), kKXPTableDataType);

    QString field;
    // Each step before the field needs its "~"; "A.Name" and a bare "Name" are refused. The field
    // comes back without the ":[x]" that follows it.
    EXPECT_TRUE(ParseReferencePath(QStringLiteral("~A.~B.Name:[x]"), field));
    EXPECT_EQ(field, QStringLiteral("Name"));
    EXPECT_FALSE(ParseReferencePath(QStringLiteral("A.Name"), field));
    EXPECT_FALSE(ParseReferencePath(QStringLiteral("Name"), field));

    // Checks raise at the position plus the blanks before the name.
    int at = 0;
    EXPECT_EQ(raised([] { CheckVariableName(QStringLiteral("  x"), 10); }, &at), QStringLiteral("非法变量[x]，变量必须以@打头"));
    EXPECT_EQ(at, 12);
    // The fourth argument admits names starting with "#"; with it false, in the next check, the
    // same sign counts as an illegal character. Blanks and square brackets around the name are
    // tolerated.
    EXPECT_EQ(raised([] { CheckTableName(QStringLiteral(" [#t1]"), 1, false, true, false, false); }), QString());
    EXPECT_EQ(raised([] { CheckTableName(QStringLiteral("#t1"), 1, false, false, false, false); }),
              QStringLiteral("[#t1]错误，表名只能包含字母/数字/下划线"));
    // The pattern is a star, optionally after a table name and a dot, optionally followed by a
    // minus and a bracketed list. The refused texts each break one part: no dot, no minus, text
    // after the list, an empty table name.
    for (const char *star : {"*", "T.*", "* - [A, B]", "T.*-[A]"})
        EXPECT_TRUE(IsStarFieldPattern(QString::fromUtf8(star))) << star;
    for (const char *notStar : {"A*", "* [A]", "*-[A] x", ".*"})
        EXPECT_FALSE(IsStarFieldPattern(QString::fromUtf8(notStar))) << notStar;
    // The names in the exclusion list are checked one by one, so the message names "1b" alone and
    // not the whole pattern.
    EXPECT_EQ(raised([] { CheckFieldName(nullptr, QStringLiteral("T.*-[A, 1b]"), 3, true); }),
              QStringLiteral("[1b]错误，字段名只能由字母/下划线开头"));
}

TEST(KqyCore, StartUpAndEngineBuiltOnce)
{
    // Several hosts loading the library at once build the tables once; a second build of a
    // keyword table is the unit's assertion.
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { KQYParserStartup(); });
    for (std::thread &t : threads)
        t.join();
    EXPECT_TRUE(IsSelectKeyword(QStringLiteral("having")));
    EXPECT_TRUE(IsGetKeyword(QStringLiteral("IsPropTable")));
    EXPECT_TRUE(IsFieldAttributeName(QStringLiteral("enumnames")));
    EXPECT_EQ(StatementKeyKind(QStringLiteral("rename field")), 58);
    // Called directly, each of these raises because its table is already filled. So the four
    // concurrent start-ups above passed only because KQYParserStartup lets a single caller
    // through.
    for (void (*init)() : {InitSelectKeywords, InitGetKeywords, InitStatementKeys, InitFieldAttributeNames})
        EXPECT_TRUE(raised(init).startsWith(QStringLiteral("Assertion failure (KQYParser, line ")));

    // Each thread writes its own slot and the slots are read only after the joins, so the array
    // needs no lock.
    IKXPEngine *engines[4] = {};
    threads.clear();
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&engines, i] { engines[i] = TKQYParser::ExpressionEngine(); });
    for (std::thread &t : threads)
        t.join();
    ASSERT_NE(engines[0], nullptr);
    for (IKXPEngine *e : engines)
        EXPECT_EQ(e, engines[0]);
    // The built-in functions went in once: "Rand" has its two forms only.
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engines[0]->functionCenter());
    EXPECT_TRUE(center->exists(QStringLiteral("FetchStatus")));
    EXPECT_TRUE(parses(engines[0], QStringLiteral("Rand() + Rand(1)")));
    EXPECT_FALSE(parses(engines[0], QStringLiteral("Rand(1, 2)")));
    EXPECT_TRUE(engines[0]->ansiNulls());
}

TEST(KqyCore, FunctionsAndValuesOfTheBindings)
{
    // "Pairs" goes into an engine of its own so that the shared query engine, used further down
    // and by other tests, does not gain the function.
    TIntf<IKXPEngine> engine = freshEngine();
    const uint8_t pair[] = {10, 12};
    TIntf<TKQYCustomFunction> repeating = TIntf<TKQYCustomFunction>::Share(
        TVastoRefCntIntfObject::New<TKQYCustomFunction>(QStringLiteral("Pairs"), true, uint8_t(13), 1, pair,
                                                         QStringLiteral("A: Integer, B: string"), QStringLiteral("t")));
    TIntf<IKXPFunctionCenter> center = TIntf<IKXPFunctionCenter>::Adopt(engine->functionCenter());
    center->Register(static_cast<IKXPFunction *>(repeating.get()));
    EXPECT_TRUE(repeating->IsDynamic());
    EXPECT_EQ(repeating->paramProposal(), QStringLiteral("A: Integer, B: string"));

    // The parameter pair may repeat any number of times, including none, but only whole: "Pairs(1,
    // 'a', 3)" fails because the 3 has no second half. Swapping the two types fails as well.
    struct CallCase {
        const char *text;
        bool accepted;
    } calls[] = {
        {"Pairs()", true}, {"Pairs(1, 'a')", true}, {"Pairs(1, 'a', 2, 'b')", true}, {"Pairs(1, 'a', 3)", false},
        {"Pairs('a', 1)", false},
    };
    for (const CallCase &c : calls)
        EXPECT_EQ(parses(engine.get(), QString::fromUtf8(c.text)), c.accepted) << c.text;
    center->unregister(static_cast<IKXPFunction *>(repeating.get()));

    IKXPEngine *query = TKQYParser::ExpressionEngine();
    for (const CallCase &c : {CallCase{"Identity(1, 2)", true}, CallCase{"Identity(1)", false},
                              CallCase{"Identity(1, 2, 3)", false}, CallCase{"Identity(Identity(1, 2), 3)", true},
                              CallCase{"Identity('a', 2)", false}})
        EXPECT_EQ(parses(query, QString::fromUtf8(c.text)), c.accepted) << c.text;

    // The name is checked while the function is being built, so a bad one never reaches a function
    // center.
    EXPECT_EQ(raised([] { TVastoRefCntIntfObject::New<TKQYCustomFunction>(QStringLiteral("1f"), false, uint8_t(12), -1,
                                                                         nullptr, QString(), QString()); }),
              QStringLiteral("[1f]错误，函数名只能由字母/下划线开头"));

    // The two value types live in the engine's data-type centre and make placeholders.
    TIntf<IKXPDataTypeCenter> types = TIntf<IKXPDataTypeCenter>::Adopt(query->dataTypeCenter());
    for (uint8_t code : {kKXPTableDataType, kKXPCursorDataType}) {
        TIntf<IKXPData> value = TIntf<IKXPData>::Adopt(types->createData(code));
        ASSERT_TRUE(value) << int(code);
        EXPECT_EQ(value->dataType(), code);
        EXPECT_TRUE(value->isNull());
        // The null mark is cleared first so that the getter below is tried on a value that is not
        // null.
        value->setIsNull(false);
        EXPECT_FALSE(value->isNull());
        EXPECT_EQ(raised([&] { value->asString(); }), QStringLiteral("方法[GetAsString]未实现"));
        EXPECT_EQ(raised([&] { value->setAsInteger(1); }), QStringLiteral("方法[SetAsInteger]未实现"));
        value->setIsNull(true);
        value->setIsInvalid(true);
        // The value is null and invalid at once, and the invalid mark wins: asVariant raises here,
        // whereas a value that is merely null gives a null variant, as the factory's table shows
        // below.
        EXPECT_EQ(raised([&] { value->asVariant(); }), QStringLiteral("节点值非法"));
    }
    TIntf<TKXPTableDataFactory> factory = TIntf<TKXPTableDataFactory>::Share(TVastoRefCntIntfObject::New<TKXPTableDataFactory>());
    EXPECT_EQ(factory->matchType(kKXPTableDataType), dmtExact);
    EXPECT_EQ(factory->matchType(kKXPCursorDataType), dmtNone);
    TIntf<IKXPData> table = TIntf<IKXPData>::Adopt(factory->createData());
    TIntf<IKXPData> other = TIntf<IKXPData>::Adopt(factory->createData());
    // Both values are null. With false as the second argument two nulls count as equal; with true
    // they do not.
    EXPECT_TRUE(table->isEqual(other.get(), false));
    EXPECT_FALSE(table->isEqual(other.get(), true));
    EXPECT_TRUE(table->asVariant().isNull());
    table->setIsNull(false);
    EXPECT_EQ(raised([&] { table->asVariant(); }), QStringLiteral("非法数据类型"));
}

TEST(KqyCore, ExpressionTextsRewritten)
{
    TKQYRenameMap renames(10, false);
    std::unique_ptr<TKQYKeyValueItem> toX(make<TKQYKeyValueItem>(QStringLiteral("A=X")));
    // The map stores a plain integer, so the pointer is first converted to TKQYObject, fixing
    // which base the number refers to. toX still owns the item and has to outlive the use of the
    // map.
    renames.Add("a", reinterpret_cast<qintptr>(static_cast<TKQYObject *>(toX.get())));
    TKQYRenameMap empty(10, false);
    // Only whole identifiers are renamed. A name after a dot, in quotes or in a comment stays,
    // "AA" is not touched, and "[A]" keeps its brackets around the new name. The map's key is "a",
    // so the match ignores case.
    struct RenameCase {
        const char *text, *renamed;
    } renameCases[] = {
        {"A + B.A + F(A)", "X + B.A + F(X)"},
        {"'A' + A // A", "'A' + X // A"},
        {"AA + [A] + 'A'", "AA + [X] + 'A'"},
        {"   ", "   "},
    };
    for (const RenameCase &c : renameCases)
        EXPECT_EQ(TKQYVarCodeAnalyzer::RenameWords(QString::fromUtf8(c.text), &renames), QString::fromUtf8(c.renamed)) << c.text;
    EXPECT_EQ(TKQYVarCodeAnalyzer::RenameWords(QStringLiteral("A"), &empty), QStringLiteral("A"));

    TKQYVariableValues values(10, false);
    values.Add("@n", "10");
    // Variables too are replaced as whole words: "@nn" is not read as "@n" plus a letter, while
    // "@N" matches in spite of its case.
    EXPECT_EQ(TKQYVarCodeAnalyzer::ReplaceVariableWords(QStringLiteral("@n * @nn + @N"), values), QStringLiteral("10 * @nn + 10"));

    QStringList names;
    TKQYVarCodeAnalyzer::CollectVariableWords(QStringLiteral("@a + @b + @a"), &names);
    EXPECT_EQ(names, (QStringList{"@a", "@b", "@a"}));
    // The collector appends to the list it is given, keeping repeats and order, and never clears
    // it. This text has no "@" word, so the size stays 3.
    TKQYVarCodeAnalyzer::CollectVariableWords(QStringLiteral("a + b"), &names);
    EXPECT_EQ(names.size(), 3);

    TKQYNameTable functions(10, false);
    TKQYVarCodeAnalyzer::CollectFunctionCalls(QStringLiteral("Foo(1) + Bar() + foo(2) + Identity(1, 2)"), &functions);
    EXPECT_NE(functions.FindValue("Foo"), nullptr);
    EXPECT_NE(functions.FindValue("Bar"), nullptr);
    // "Identity", a function the query engine already has, is not collected. "Foo" and "foo" share
    // one entry, which leaves two in all.
    EXPECT_EQ(functions.FindValue("Identity"), nullptr);
    EXPECT_EQ(functions.Count(), 2);

    struct FixedCase {
        const char *text;
        const char *message;
        int position;
    } fixedCases[] = {
        {"BREAK", "", 0},
        {" break /* c */", "", 0},
        {"BREAK x", "BREAK语句后缺分号", 6},
        {"  BREAK(1)", "BREAK语句后缺分号", 8},
    };
    for (const FixedCase &c : fixedCases) {
        int at = 0;
        std::unique_ptr<TKQYBreakStatement> s;
        // When the constructor raises, s is never assigned, hence the test of s before its text is
        // read. In "  BREAK(1)" the keyword ends at 7, so the error is at 8.
        EXPECT_EQ(raised([&] { s = make<TKQYBreakStatement>(QString::fromUtf8(c.text)); }, &at), QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(at, c.position) << c.text;
        if (s) {
            // The statement writes no semicolon of its own; the terminator comes from the
            // statement list's GetText.
            EXPECT_EQ(s->GetText(2), QStringLiteral("  BREAK"));
        }
    }
    EXPECT_EQ(make<TKQYContinueStatement>(QStringLiteral("continue"))->GetText(4), QStringLiteral("    CONTINUE"));

    // Brackets around the whole list are peeled off, here two layers, before it is cut at the
    // top-level commas; those inside "f(b, c)" stay with the call.
    auto expressions = make<TKQYExprStatements>(QStringLiteral("((a, f(b, c),  d))"));
    ASSERT_EQ(expressions->Count(), 3);
    EXPECT_EQ(expressions->GetText(0), QStringLiteral("a, f(b, c), d"));
    EXPECT_EQ(make<TKQYExprStatements>(QStringLiteral("((a))"))->GetText(0), QStringLiteral("a"));
}

TEST(KqyCore, EngineErrorsPlacedInsideTheExpression)
{
    // The engine's offset lands on the faulty character; an offset the engine cannot give, or
    // one beyond the text, stays inside the expression.
    struct ErrorCase {
        const char *script;
        int position;
    } cases[] = {
        {"  1 + )", 7},
        {"a;\r\n 2 * (3))", 13},
        {"x;  1 + 2)", 10},
        {"Rand(1 +)", 8},
        {"[1,,2] + 1", 1},
        {"Nope(1)", 1},
    };
    for (const ErrorCase &c : cases) {
        const QString script = QString::fromUtf8(c.script);
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(script, &map));
        // The cast is unchecked, so each script in the table must end in an expression statement.
        TKQYExprStatement *last = static_cast<TKQYExprStatement *>(list->Item(list->Count() - 1));
        int at = 0;
        const QString message = raised([&] { last->Check(QString(), nullptr, &map); }, &at);
        EXPECT_TRUE(message.startsWith(QStringLiteral("表达式[%1]错误\r\n\r\n详细信息：").arg(last->Text))) << qPrintable(message);
        EXPECT_EQ(at, c.position) << c.script;
        const int start = GetPosition(last, &map);
        EXPECT_GE(at, start);
        // With the bounds taken together, "  1 + )" starts at 3 and has 5 characters, so 3 to 7 is
        // allowed and the reported 7 is the last place that still fits.
        EXPECT_LT(at, start + last->Text.size());
    }
}

} // namespace kqycore_test
