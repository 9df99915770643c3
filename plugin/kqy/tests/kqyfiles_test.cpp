// Script files pulled in by INCLUDE and USES: the loader reads each file once, the statement list
// pastes included statements in, function lookups search included files, and files are read only
// inside their limits.
#include "kqy/kqycursorstatements.h"
#include "kqy/kqyexprstatement.h"
#include "kqy/kqyfunctions.h"
#include "kqy/kqygetstatement.h"
#include "kqy/kqyincludes.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyschemastatements.h"
#include "kqy/kqystatements.h"
#include "text/kgbkcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kqyfiles_test {

// A void function because ASSERT_TRUE returns from the function it stands in. A file that cannot
// be opened therefore ends this helper and marks the test failed, but the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    // The bytes reach the disk at the latest when file goes out of scope at the closing brace, so
    // a loader called after this helper sees the whole content. WriteOnly also empties an existing
    // file first, which lets a test rewrite a script under the same name.
    file.write(bytes);
}

// Scripts are stored in GBK, while the literals in this source are UTF-8, hence the decoding and
// encoding. The folder must already exist; putScript further down makes missing folders as well.
void writeScript(const QTemporaryDir &dir, const char *name, const char *text)
{
    writeFile(dir.filePath(QString::fromUtf8(name)), kgbk::encode(QString::fromUtf8(text)));
}

// Parse hands back a raw pointer and the unique_ptr takes ownership of it. A statement taken from
// the list dies with the list, so tests that keep one hold the list in a variable first. Parse
// errors pass through to the caller.
std::unique_ptr<TKQYStatements> parse(const QString &text)
{
    return std::unique_ptr<TKQYStatements>(TKQYParser::Parse(text));
}

// Turns an outcome into a string that a table row can hold: an empty result means that nothing was
// raised. Just EKQYException is caught, so another kind of exception leaves the helper and fails
// the test.
QString messageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EKQYException &e) {
        return e.Message();
    }
    return QString();
}

// Starts the search at the statement with the given index, so what is found depends on where the
// caller stands in the list. The result is an empty interface when nothing matches, and tests read
// it as a bool.
TIntf<IKXPFunction> findFrom(TKQYStatements *list, int index, const QString &dir, const char *name)
{
    TIntf<IKXPFunction> function;
    list->Statement(index)->FindFunction(dir, QString::fromUtf8(name), list->Statement(index), function);
    return function;
}

TEST(KqyFiles, StatementsWrittenAndRefused)
{
    // The written column leaves out the closing semicolon, which the loop adds. A row with a parse
    // error has an empty written text, and a row that parses has an empty error.
    struct Case {
        const char *text;
        const char *written; // empty when the parse fails
        const char *error;
    } cases[] = {
        {"include    a.kqy   ", "INCLUDE a.kqy", ""},
        {"INCLUDE sub\\b c.kqy", "INCLUDE sub\\b c.kqy", ""},
        {"USES a.txt, b.txt", "USES a.txt,\r\n     b.txt", ""},
        {"DECLARE SUBMODEL S1(a, b) BEGIN @x := 1; @y := 2 END",
         "DECLARE SUBMODEL S1(a, b)\r\nBEGIN\r\n  @x := 1;\r\n  @y := 2;\r\nEND", ""},
        {"declare submodel S2 begin @x := 1 end", "DECLARE SUBMODEL S2\r\nBEGIN\r\n  @x := 1;\r\nEND", ""},
        {"DECLARE SUBMODEL S1(a) @x := 1", "", "SubModel语句体必须用Begin/End括起来"},
        {"DECLARE SUBMODEL S1 BEGIN @x := 1 END x", "", "End语句缺分号"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QString written;
        // The assignment is inside the action, so written stays empty when the parse throws and
        // the error alone is left to compare.
        const QString error = messageOf([&] { written = parse(text)->GetText(0); });
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text;
        if (*c.written) {
            EXPECT_EQ(written, QString::fromUtf8(c.written) + QLatin1Char(';')) << c.text;
            // The written form must be a fixed point: parsed and written once more, it comes out
            // unchanged. This catches a writer whose own output the parser would read differently.
            EXPECT_EQ(parse(written)->GetText(0), written) << c.text;
        }
    }
    // The list has to stay in scope to the end of the test, because model points into it. Strings
    // counts from 0, so index 1 is the second parameter, b.
    std::unique_ptr<TKQYStatements> sub = parse(QStringLiteral("DECLARE SUBMODEL S1(a, b) BEGIN @x := 1 END"));
    const auto *model = dynamic_cast<TKQYDeclareSubModelStatement *>(sub->Statement(0));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->SubModelName, QStringLiteral("S1"));
    EXPECT_EQ(model->ParamNames->Strings(1), QStringLiteral("b"));
    EXPECT_EQ(model->Body->Count(), 1);
}

TEST(KqyFiles, UsesFilesAreChecked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeScript(dir, "a.kqy", "@a := 1");
    struct Case {
        const char *text;
        const char *error;
        // The position counts characters from 1, and 0 means nothing was raised. In the third row
        // "USES a.kqy," is 11 characters, the line break 2 and the indent 2, so gone.kqy begins at
        // 16. The error points at the name, not at the statement.
        int at;
    } cases[] = {
        {"USES a.kqy", "", 0},
        {"USES", "缺Uses文件", 1},
        {"USES a.kqy,\r\n  gone.kqy", "文件[gone.kqy]不存在", 16},
        {"USES ../a.kqy", "文件[../a.kqy]不存在", 6},
    };
    for (const Case &c : cases) {
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QString::fromUtf8(c.text), &map));
        int at = 0;
        const QString error = messageOf([&] {
            // The inner catch notes the position and throws the same exception on, so that
            // messageOf still gets its message. Without the second throw a refused script would
            // look like one that passed.
            try {
                list->Check(dir.path(), nullptr, &map);
            } catch (const EKQYException &e) {
                at = e.Position;
                throw;
            }
        });
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text;
        EXPECT_EQ(at, c.at) << c.text;
    }
}

TEST(KqyFiles, IncludePaths)
{
    // The folder need not exist, since the expected results follow from the text of the two paths.
    // In the second example the backslashes become slashes and sub/.. cancels out, which leaves
    // b.kqy directly under the base.
    const QString base = QStringLiteral("/srv/scripts");
    EXPECT_EQ(ExpandIncludePath(base, QStringLiteral("a.kqy")), QStringLiteral("/srv/scripts/a.kqy"));
    EXPECT_EQ(ExpandIncludePath(base, QStringLiteral("sub\\..\\b.kqy")), QStringLiteral("/srv/scripts/b.kqy"));
    // A colon does not make a name absolute here.
    EXPECT_EQ(ExpandIncludePath(base, QStringLiteral("C:x.kqy")), QStringLiteral("/srv/scripts/C:x.kqy"));
    // Absolute and %macro% names stay as the script gives them.
    EXPECT_EQ(ExpandIncludePath(base, QStringLiteral("/lib/shared.kqy")), QStringLiteral("/lib/shared.kqy"));
    // The macro stands for the current folder of the process, not for the base, so the expected
    // value is asked for at run time.
    EXPECT_EQ(ExpandIncludePath(base, QStringLiteral("%cd%/x.kqy")), QDir::currentPath() + QStringLiteral("/x.kqy"));
    // An empty name stays empty and does not turn into the base folder itself.
    EXPECT_EQ(ExpandIncludePath(base, QString()), QString());
    // Parent folders are the user's too.
    EXPECT_EQ(ExpandIncludePath(base, QStringLiteral("../x.kqy")), QStringLiteral("/srv/x.kqy"));
    // The first .. cancels a, and the second climbs from /srv/scripts to /srv, where lib/x.kqy is
    // added. In the next case two steps up from /srv/scripts reach the root.
    EXPECT_EQ(ExpandIncludePath(base, QStringLiteral("a/../../lib/x.kqy")), QStringLiteral("/srv/lib/x.kqy"));
    EXPECT_EQ(ExpandIncludePath(base, QStringLiteral("..\\..\\x.kqy")), QStringLiteral("/x.kqy"));
}

TEST(KqyFiles, IncludesExpandInTheirOrderAndBelongToTheList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeScript(dir, "xy.kqy", "@x := 1;\r\n@y := 2");
    writeScript(dir, "z.kqy", "@z := 3");
    std::unique_ptr<TKQYStatements> list = parse(QStringLiteral("INCLUDE xy.kqy;\r\nINCLUDE z.kqy;\r\n@w := 4"));
    TKQYIncludeLoader loader;
    // Collecting reads the included files into the loader, and expanding then takes their
    // statements from it. Both calls get the same folder, so that a relative name leads to the
    // same file in each.
    list->CollectIncludes(&loader, dir.path(), QString());
    list->ExpandIncludes(&loader, dir.path());
    // Each INCLUDE gives way to the statements of its file at the same place: two from xy.kqy, one
    // from z.kqy, then the script's own, four in all.
    EXPECT_EQ(list->GetText(0), QStringLiteral("@x := 1;\r\n@y := 2;\r\n@z := 3;\r\n@w := 4;"));
    for (int i = 0; i < list->Count(); ++i)
        EXPECT_EQ(list->Statement(i)->Owner(), list.get()) << i;
    // The loader's lists are copied, not moved.
    EXPECT_EQ(loader.StatementsOf(dir.filePath(QStringLiteral("xy.kqy")))->Count(), 2);
}

TEST(KqyFiles, UsingFilesAreEachLoadedOnce)
{
    // The two files form a ring, and b.kqy also names itself. Loading has to end all the same,
    // which it does because a file that is already loaded is not read again.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeScript(dir, "a.kqy", "USES b.kqy;\r\n@a := 1");
    writeScript(dir, "b.kqy", "INCLUDE a.kqy;\r\nUSES b.kqy");
    const QString a = dir.filePath(QStringLiteral("a.kqy"));
    const QString b = dir.filePath(QStringLiteral("b.kqy"));
    TKQYIncludeLoader loader;
    loader.LoadFile(a);
    loader.LoadFile(b);
    // Loading a.kqy has already brought in b.kqy, so the second LoadFile adds no read.
    EXPECT_EQ(loader.ReadCount(), 2);
    EXPECT_EQ(loader.Files(), QStringList({a, b}));
    EXPECT_EQ(loader.Dependencies(a), QStringList({b}));
    // INCLUDE and USES both count as dependencies, and a file that names itself is listed among
    // its own. The graph thus has three links but just two nodes.
    EXPECT_EQ(loader.Dependencies(b), QStringList({a, b}));
    EXPECT_EQ(loader.Graph().NodeCount(), 2);
    // An empty name does nothing.
    loader.LoadFile(QString());
    EXPECT_EQ(loader.ReadCount(), 2);
    // Asking for a file that was not loaded raises an error; it neither returns null nor reads the
    // file on demand.
    EXPECT_THROW(loader.StatementsOf(dir.filePath(QStringLiteral("c.kqy"))), EVastoError);
}

TEST(KqyFiles, FunctionsOfIncludedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeScript(dir, "f.kqy", "DECLARE FUNCTION Twice(@a: Integer): Integer");
    // The indexes used below are 0 for the first call, 1 for the INCLUDE and 2 for the second
    // call.
    const QString script = QStringLiteral("@p := Twice(1);\r\nINCLUDE f.kqy;\r\n@q := Twice(2)");
    // Searched in place: found after the INCLUDE, not before it.
    {
        std::unique_ptr<TKQYStatements> list = parse(script);
        EXPECT_FALSE(findFrom(list.get(), 0, dir.path(), "Twice"));
        EXPECT_TRUE(findFrom(list.get(), 2, dir.path(), "Twice"));
        EXPECT_FALSE(findFrom(list.get(), 2, dir.path(), "Thrice"));
    }
    // Pasted in: the copy of the declaration is in the list's scope, and the check knows it.
    {
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(script, &map));
        TKQYIncludeLoader loader;
        list->CollectIncludes(&loader, dir.path(), QString());
        list->ExpandIncludes(&loader, dir.path());
        // The count is still 3 because f.kqy holds a single statement, which takes the place of
        // the INCLUDE.
        ASSERT_EQ(list->Count(), 3);
        // The empty folder shows that no file is needed any more: the declaration now stands in
        // the list itself, ahead of statement 2 and behind statement 0.
        EXPECT_TRUE(findFrom(list.get(), 2, QString(), "Twice"));
        EXPECT_FALSE(findFrom(list.get(), 0, QString(), "Twice"));
        // The first statement calls Twice before it is declared and would make the check fail, so
        // it goes before Check runs.
        list->Delete(0);
        TKQYFunctionRegistry registry;
        EXPECT_NO_THROW(list->Check(QString(), &registry, &map));
    }
}

TEST(KqyFiles, MissingAndMutualIncludes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file: the lookup finds nothing, the collection refuses.
    std::unique_ptr<TKQYStatements> list = parse(QStringLiteral("INCLUDE gone.kqy;\r\n@q := F(2)"));
    EXPECT_FALSE(findFrom(list.get(), 1, dir.path(), "F"));
    TKQYIncludeLoader loader;
    int at = 0;
    const QString error = messageOf([&] {
        try {
            list->CollectIncludes(&loader, dir.path(), QString());
        } catch (const EKQYException &e) {
            at = e.Position;
            throw;
        }
    });
    // The message carries the full expanded path, whereas a missing USES file is named as the
    // script wrote it.
    EXPECT_EQ(error, QStringLiteral("文件[%1]不存在").arg(dir.filePath(QStringLiteral("gone.kqy"))));
    EXPECT_EQ(at, 1);
    // Two files that include each other and lack the function: the lookup ends with nothing.
    writeScript(dir, "a.kqy", "INCLUDE b.kqy");
    writeScript(dir, "b.kqy", "INCLUDE a.kqy;\r\nINCLUDE b.kqy");
    // From here the lookup goes to a.kqy, on to b.kqy, and from there back to a.kqy and to b.kqy
    // itself. It must notice files it has already visited, or it would never return.
    std::unique_ptr<TKQYStatements> mutual = parse(QStringLiteral("INCLUDE a.kqy;\r\n@q := Unknown(2)"));
    EXPECT_FALSE(findFrom(mutual.get(), 1, dir.path(), "Unknown"));
    // ... and one declared at the end of the ring is still found.
    writeScript(dir, "b.kqy", "INCLUDE a.kqy;\r\nDECLARE FUNCTION Known(@a: Integer): Integer");
    // The same parsed list is asked again after b.kqy was rewritten. That Known is found shows
    // that the lookup works from the file as it is now and not from what the earlier search saw.
    EXPECT_TRUE(findFrom(mutual.get(), 1, dir.path(), "Known"));
}

TEST(KqyFiles, FileLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.kqy")));
    writeFile(dir.filePath(QStringLiteral("empty.kqy")), QByteArray());
    // One byte over the limit, the smallest size that must be refused.
    writeFile(dir.filePath(QStringLiteral("big.kqy")), QByteArray(int(kKQYMaxScriptFileSize) + 1, ' '));
    // "@a := 1" is 7 bytes long, so the file is exactly as large as the limit. It must still load,
    // with the padding ignored and one statement found.
    writeFile(dir.filePath(QStringLiteral("edge.kqy")), QByteArray(int(kKQYMaxScriptFileSize) - 7, ' ') + "@a := 1");
    // Both temporary folders are made under the system's temporary path and so are siblings. That
    // is why a name of the form ../folder/f.kqy leads from one to the other.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeScript(outside, "f.kqy", "DECLARE FUNCTION F(@a: Integer): Integer");
    // A name the statement ran on to the next line names no file, even one of that name.
    writeScript(dir, "two\nlines.kqy", "DECLARE FUNCTION F(@a: Integer): Integer");
    struct Case {
        QString include;
        QString error; // empty when the file loads
        // The number of statements expected in the loaded file. It is compared just for rows
        // without an error; an empty file loads as a list of none.
        int statements;
    } cases[] = {
        {QStringLiteral("empty.kqy"), QString(), 0},
        {QStringLiteral("edge.kqy"), QString(), 1},
        {QStringLiteral("folder.kqy"), QStringLiteral("文件[%1]不存在").arg(dir.filePath(QStringLiteral("folder.kqy"))), 0},
        {QStringLiteral("/dev/zero"), QStringLiteral("文件[/dev/zero]不存在"), 0},
        {QStringLiteral("big.kqy"), QStringLiteral("文件[%1]超过16MB，不能读取").arg(dir.filePath(QStringLiteral("big.kqy"))), 0},
        {QStringLiteral("two\nlines.kqy"), QStringLiteral("文件[%1]不存在").arg(dir.filePath(QStringLiteral("two\nlines.kqy"))), 0},
        // A folder beside the script's, through its parent.
        {QStringLiteral("../%1/f.kqy").arg(QDir(outside.path()).dirName()), QString(), 1},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TKQYStatements> list = parse(QStringLiteral("INCLUDE ") + c.include + QStringLiteral(";\r\n@q := F(2)"));
        TKQYIncludeLoader loader;
        EXPECT_EQ(messageOf([&] { list->CollectIncludes(&loader, dir.path(), QString()); }), c.error) << qPrintable(c.include);
        if (c.error.isEmpty()) {
            // None of the loadable files names another, so the loader holds exactly the one the
            // INCLUDE asked for. The assertion also guards the front() call that follows.
            ASSERT_EQ(loader.Files().size(), 1);
            EXPECT_EQ(loader.StatementsOf(loader.Files().front())->Count(), c.statements) << qPrintable(c.include);
        }
        // A lookup reads what the collection reads, and never what it refuses.
        EXPECT_EQ(bool(findFrom(list.get(), 1, dir.path(), "F")), c.include.startsWith(QLatin1String("..")))
            << qPrintable(c.include);
    }
}

TEST(KqyFiles, SchemaCursorAndMacroStatements)
{
    struct Case {
        const char *text;
        const char *written; // empty when the parse fails
        const char *error;
        // Counted from 1, with 0 for rows that parse. In the row with Size = abc the text up to
        // the bracket takes 19 characters and "Name = a, " another 10, so the faulty item begins
        // at 30 and not at its value.
        int at;
    } cases[] = {
        {"CREATE DATABASE d (Name = a)", "CREATE DATABASE d\r\n  (Name = a)", "", 0},
        {"create database d (Name = a, FileGrowth = 20), (name = b, Size = 5, FileGrowth = 0, IsLogFile = true)",
         "CREATE DATABASE d\r\n  (Name = a, FileGrowth = 20),\r\n  (Name = b, Size = 5, FileGrowth = 0, IsLogFile = True)", "", 0},
        {"CREATE DATABASE d (Name = a, FileGrowth = 10%, Size = 1)", "CREATE DATABASE d\r\n  (Name = a)", "", 0},
        {"CREATE DATABASE d (Name = a, Size = abc)", "", "[Size = abc]值非法", 30},
        {"CREATE DATABASE d (FileGrowth = )", "", "[FileGrowth =]值不能为空", 20},
        {"CREATE DATABASE d (Colour = 1)", "", "文件定义项[Colour = 1]标识符非法", 20},
        {"CREATE DATABASE d (Size 5)", "", "文件定义项[Size 5]非法，缺等于号", 20},
        {"CREATE DATABASE d Name = a", "", "文件定义项[Name = a]必须用括号括起来", 18},
        {"CREATE TABLE #t (ID: Integer, Code: String(20))", "CREATE TABLE #t\r\n(\r\n  ID: Integer,\r\n  Code: String(20)\r\n)", "", 0},
        {"CREATE TABLE t", "", "Table后面必须是括号", 15},
        {"CREATE TABLE t (ID: Integer) x", "", "表定义最后必须是分号", 29},
        {"drop table a, b", "DROP TABLE a, b", "", 0},
        {"declare cursor C1 for select * from T", "DECLARE CURSOR C1 FOR\r\nSELECT * FROM T", "", 0},
        {"DECLARE CURSOR C1 select * from T", "", "非法语句[DECLARE CURSOR C1 select * from T], 缺For子句", 19},
        {"open C1", "OPEN C1", "", 0},
        {"CLOSE C1", "CLOSE C1", "", 0},
        {"Deallocate C1", "DEALLOCATE C1", "", 0},
        {"OPEN C1 C2", "", "Open语句的游标名后缺分号", 8},
        {"FETCH FROM C1 INTO @a, @b", "FETCH FROM C1 INTO @a, @b", "", 0},
        {"FETCH C1 INTO @a", "", "非法语句[FETCH C1 INTO @a]，缺From子句", 7},
        {"FETCH FROM C1 @a", "", "非法语句[FETCH FROM C1 @a]，缺Into子句", 15},
        // A macro body closes its last statement with the list around the macro.
        {"DECLARE MACRO M BEGIN @x := 1; @y := 2 END", "DECLARE MACRO M\r\nBEGIN\r\n  @x := 1;\r\n  @y := 2\r\nEND", "", 0},
        {"declare text macro T1(@a: Integer) begin  a +  b  end", "DECLARE TEXT MACRO T1(@a: Integer)\r\nBEGIN\r\n  a +  b\r\nEND", "", 0},
        {"IF 1 = 1 THEN DECLARE MACRO M BEGIN @x := 1 END", "IF 1 = 1 THEN\r\n  DECLARE MACRO M\r\n  BEGIN\r\n    @x := 1\r\n  END", "", 0},
        {"DECLARE MACRO M @x := 1", "", "宏值必须用Begin/End括起来", 17},
        {"DECLARE MACRO M BEGIN @x := 1 END y", "", "End语句缺分号", 34},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QString written;
        int at = 0;
        const QString error = messageOf([&] {
            try {
                written = parse(text)->GetText(0);
            } catch (const EKQYException &e) {
                at = e.Position;
                throw;
            }
        });
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text;
        EXPECT_EQ(at, c.at) << c.text;
        // Tests the first character, so rows whose expected text is empty skip the comparison of
        // written forms.
        if (*c.written) {
            EXPECT_EQ(written, QString::fromUtf8(c.written) + QLatin1Char(';')) << c.text << "\n" << qPrintable(written);
            EXPECT_EQ(parse(written)->GetText(0), written) << c.text;
        }
    }
    // Words out of place, given to the statement class itself.
    EXPECT_EQ(messageOf([] { TKQYObject::Create<TKQYDeclareCursorStatement>(nullptr, nullptr, 1, QStringLiteral("DECLARE C1 CURSOR FOR select * from T")); }),
              QStringLiteral("非法KQY语句[DECLARE C1 CURSOR FOR select * from T]"));
    // TEXT without MACRO behind it is refused by the class while it is being created, without the
    // parser having chosen the class first.
    EXPECT_EQ(messageOf([] { TKQYObject::Create<TKQYDeclareMacroStatement>(nullptr, nullptr, 1, QStringLiteral("DECLARE TEXT M BEGIN a END")); }),
              QStringLiteral("非法KQY语句[DECLARE TEXT M BEGIN a END]"));
    // Parsed, then refused by the check.
    struct CheckCase {
        // These rows hold scripts that are well formed enough to parse but have an empty or wrong
        // part. No position is compared here.
        const char *text;
        const char *error;
    } checks[] = {
        {"CREATE TABLE #t ()", "缺字段定义"},
        {"DROP TABLE", "缺表名"},
        {"FETCH FROM C1 INTO", "缺变量"},
        {"FETCH FROM C1 INTO a", "非法变量[a]，变量必须以@打头"},
    };
    for (const CheckCase &c : checks) {
        TKQYMapInfos map;
        // Parse stands outside messageOf on purpose of the table: if it raised, the exception
        // would leave the loop and fail the test. An error that matches below therefore comes from
        // Check.
        std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QString::fromUtf8(c.text), &map));
        EXPECT_EQ(messageOf([&] { list->Check(QString(), nullptr, &map); }), QString::fromUtf8(c.error)) << c.text;
    }
    // Any message will do here. The row above with #t shows a temporary table being accepted,
    // while a name with @ is refused during parsing.
    EXPECT_FALSE(messageOf([] { parse(QStringLiteral("CREATE TABLE @t (ID: Integer)")); }).isEmpty());
    std::unique_ptr<TKQYStatements> db = parse(QStringLiteral("CREATE DATABASE d (Name = a)"));
    // With nothing but a name given, the item gets a size of 1 and a growth of 10 percent. These
    // are the values the writer leaves out, which is why the row with FileGrowth = 10% and Size =
    // 1 comes back as (Name = a). The spec belongs to db and lives as long as it.
    const TKQYFileSpec *spec = static_cast<TKQYCreateDatabaseStatement *>(db->Statement(0))->FileSpecs->Spec(0);
    EXPECT_EQ(spec->Size, 1);
    EXPECT_EQ(spec->FileGrowth, 10);
    EXPECT_TRUE(spec->GrowthInPercent);
}

TEST(KqyFiles, MacroParametersOfTypeSymbolNameFields)
{
    std::unique_ptr<TKQYStatements> list =
        parse(QStringLiteral("@f := 1;\r\nDECLARE MACRO M(@f: Symbol, @g: Integer) BEGIN @x := 1 END"));
    auto *macro = dynamic_cast<TKQYDeclareMacroStatement *>(list->Statement(1));
    ASSERT_TRUE(macro);
    // The lookups below start at this statement in the body and work outward, so they meet the
    // parameters of the macro around it.
    TKQYObject *inside = macro->Statements->Statement(0);
    EXPECT_NO_THROW(CheckFieldName(inside, QStringLiteral("@f"), 1, false));
    // Another type does not name a field, and the lookup ends at the macro.
    EXPECT_THROW(CheckFieldName(inside, QStringLiteral("@g"), 1, false), EKQYException);
    // Started outside the macro, the same name is refused: the parameter does not reach past its
    // macro, and assigning to @f in the script does not make it a field name.
    EXPECT_THROW(CheckFieldName(list->Statement(0), QStringLiteral("@f"), 1, false), EKQYException);
    // A TEXT macro keeps its body; turned into a statement macro it starts empty.
    std::unique_ptr<TKQYStatements> text = parse(QStringLiteral("DECLARE TEXT MACRO T BEGIN select $x; y END"));
    auto *textMacro = static_cast<TKQYDeclareMacroStatement *>(text->Statement(0));
    // The body is kept as plain text between BEGIN and END. The semicolon inside it does not split
    // it into statements.
    EXPECT_EQ(textMacro->MacroText, QStringLiteral("select $x; y"));
    EXPECT_TRUE(textMacro->HasMacroReference());
    // Clone returns a new object that the caller owns. The texts are compared now because the next
    // step changes the original.
    std::unique_ptr<TKQYObject> copy(Clone(textMacro));
    EXPECT_EQ(copy->GetText(0), textMacro->GetText(0));
    // Switching the kind changes which member holds the body: an empty statement list appears and
    // the text is dropped, so anything needed from the text must be read before this call.
    textMacro->SetTextMacro(false);
    ASSERT_TRUE(textMacro->Statements);
    EXPECT_EQ(textMacro->Statements->Count(), 0);
    EXPECT_TRUE(textMacro->MacroText.isEmpty());
}

TEST(KqyFiles, GetStatements)
{
    // The written form has a fixed order of clauses and spelling of keywords whatever the input.
    // FILTER BY given ahead of ORDER BY is written after it, and INTERSECTION moves before
    // ISPROPTABLE. For the temporary table #T, NOT APPLYUPDATEENABLE is left out.
    struct Case {
        const char *text;
        const char *written; // empty when the parse fails
        const char *error;
    } cases[] = {
        {"get a, b from T", "GET a, b FROM T", ""},
        {"GET a FROM T INTO @R", "GET a FROM T INTO @R", ""},
        {"GET TOP -5 a FROM T", "GET TOP -5 a FROM T", ""},
        {"GET a FROM T NOT COMMANDENABLE NOT APPLYUPDATEENABLE", "GET a FROM T NOT CommandEnable NOT ApplyUpdateEnable", ""},
        {"GET a FROM #T NOT APPLYUPDATEENABLE", "GET a FROM #T", ""},
        {"GET a FROM T PRIMARYKEYMINVAL 0 ISPROPTABLE INTERSECTION", "GET a FROM T PrimaryKeyMinVal 0 Intersection IsPropTable", ""},
        {"GET a FROM T PRIMARYKEYMINVAL -1", "", "非法PrimaryKeyMinVal值[-1]，必须>=0"},
        {"GET a FROM T PRIMARYKEYMINVAL x", "", "非法PrimaryKeyMinVal值[x]"},
        {"GET a FROM T INTO @R:[DisplayName=结果]", "GET a FROM T INTO @R:[DisplayName=结果]", ""},
        {"GET a FROM T INTO @R:DisplayName=x", "", "扩展属性必须用[]括起来"},
        // An alias is written before the extended properties, and that text reads back.
        {"GET a FROM T INTO @R AS A:[k=v]", "GET a FROM T INTO @R AS A:[k=v]", ""},
        {"GET a FROM T INTO @R:[k=v] AS A", "GET a FROM T INTO @R AS A:[k=v]", ""},
        {"GET a FROM T FILTER BY MASTER m ORDER BY a DESC WHERE a > 1", "GET a FROM T ORDER BY a Desc FILTER BY MASTER m WHERE a > 1", ""},
        // Past the width the clauses go on lines of their own.
        {"GET LongFieldNumberOne, LongFieldNumberTwo, LongFieldNumberThree FROM SomeRatherLongTableName INTO @ResultTable WHERE a > 1",
         "GET LongFieldNumberOne, LongFieldNumberTwo, LongFieldNumberThree\r\nFROM SomeRatherLongTableName\r\nINTO @ResultTable\r\nWHERE a > 1", ""},
        {"GET a FROM T GET b", "", "非法语句[GET a FROM T GET b]，Get标识符只能在语句最前面"},
        {"GET a FROM T WHERE", "", "WHERE值不能为空"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QString written;
        const QString error = messageOf([&] { written = parse(text)->GetText(0); });
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text << "\n" << qPrintable(error);
        if (*c.written) {
            EXPECT_EQ(written, QString::fromUtf8(c.written) + QLatin1Char(';')) << c.text << "\n" << qPrintable(written);
            // Reading back matters here because the writer moves clauses about: the text it makes
            // is often not the text it was given, yet it must mean the same to the parser.
            EXPECT_EQ(parse(written)->GetText(0), written) << c.text;
        }
    }
    std::unique_ptr<TKQYStatements> top = parse(QStringLiteral("GET DISTINCT TOP -5 a FROM T"));
    auto *get = static_cast<TKQYGetTableStatement *>(top->Statement(0));
    // Top is held as text with its sign, so -5 survives parsing, checking and cloning unchanged.
    EXPECT_EQ(get->Top, QStringLiteral("-5"));
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> checked(TKQYParser::Parse(QStringLiteral("GET TOP -5 a FROM T"), &map));
    EXPECT_NO_THROW(checked->Check(QString(), nullptr, &map));
    std::unique_ptr<TKQYObject> copy(Clone(get));
    EXPECT_EQ(static_cast<TKQYGetTableStatement *>(copy.get())->Top, QStringLiteral("-5"));
    EXPECT_TRUE(static_cast<TKQYGetTableStatement *>(copy.get())->Distinct);
    // Clear comes after the clone has been examined. It returns the fields to their defaults, and
    // for PrimaryKeyMinVal that is 1, not 0.
    get->Clear();
    EXPECT_TRUE(get->Top.isEmpty());
    EXPECT_FALSE(get->Distinct);
    EXPECT_EQ(get->PrimaryKeyMinVal, 1);
    TKQYMapInfos noInto;
    std::unique_ptr<TKQYStatements> sub(TKQYParser::Parse(QStringLiteral("GET a FROM (SELECT a FROM T)"), &noInto));
    // The parser accepts a subquery after FROM; it is the check that refuses it, saying that the
    // table name is empty.
    EXPECT_EQ(messageOf([&] { sub->Check(QString(), nullptr, &noInto); }), QStringLiteral("表名不能为空"));
}

// A script file under the root, its folders made on the way.
QString putScript(const QTemporaryDir &root, const char *name, const char *text)
{
    const QString path = root.filePath(QString::fromUtf8(name));
    // Makes the missing parent folders and is content when they exist. The path is absolute, so
    // the current folder of the process plays no part.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, kgbk::encode(QString::fromUtf8(text)));
    // Returned so that a test can compare it with the file an error or a statement names.
    return path;
}

// What a check of a script raises, with the file it names (empty when it passes).
struct Raised {
    QString message;
    // Also empty when the error lies in the script itself and not in a file it includes, so an
    // empty name alone does not mean success; the message decides that.
    QString file;
    int position = 0;
};

Raised raisedBy(const std::function<void()> &action)
{
    Raised raised;
    try {
        action();
    } catch (const EKQYException &e) {
        // The values are matched by order, so this list has to follow the order of the members in
        // Raised.
        raised = {e.Message(), e.FileName, e.Position};
    }
    return raised;
}

// The user's own folders: scripts/main.kqy beside shared/up.kqy, and scripts/sub/ with a script
// that names its files from there.
class KqyRelativeIncludes : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can rely on the
    // folder and its scripts.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        putScript(root, "shared/up.kqy", "DECLARE FUNCTION Up(@a: Integer): Integer");
        putScript(root, "scripts/sub/helper.kqy", "@h := 1");
        // Both names count from scripts/sub, where this file lies. Two steps up lead to the root,
        // so taken from the scripts folder the second name would miss shared/up.kqy.
        putScript(root, "scripts/sub/inc.kqy", "USES helper.kqy;\r\nINCLUDE ../../shared/up.kqy");
        scripts = root.filePath(QStringLiteral("scripts"));
    }

    // Parsed, checked against the scripts folder; then loaded as main.kqy with everything it
    // pulls in, expanded and checked again.
    Raised checked(const char *script)
    {
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QString::fromUtf8(script), &map));
        TKQYFunctionRegistry registry;
        // This first pass leaves the INCLUDE statements in place, so functions are found by
        // searching the files. The pass after it works on pasted statements, and a script has to
        // satisfy both.
        const Raised first = raisedBy([&] { list->Check(scripts, &registry, &map); });
        if (!first.message.isEmpty())
            return first;
        // Written into the scripts folder so that relative names mean the same as in the first
        // pass. Each call overwrites main.kqy.
        const QString main = putScript(root, "scripts/main.kqy", script);
        TKQYIncludeLoader loader;
        return raisedBy([&] {
            loader.LoadFile(main);
            const QStringList files = loader.Files();
            // Goes from the last file loaded to the first, so that an included file is already
            // expanded when it is pasted into the one above it. Each list is expanded against the
            // folder of its own file, not against scripts.
            for (int i = files.size() - 1; i >= 0; --i)
                loader.StatementsOf(files.at(i))->ExpandIncludes(&loader, QFileInfo(files.at(i)).absolutePath());
            // A fresh registry, so that nothing registered in the first pass can help the second.
            TKQYFunctionRegistry again;
            loader.StatementsOf(main)->Check(scripts, &again, nullptr);
        });
    }

    QTemporaryDir root;
    QString scripts;
};

TEST_F(KqyRelativeIncludes, NamesAreTakenFromTheIncludingScriptsFolderParentsIncluded)
{
    for (const char *script : {"USES ../shared/up.kqy",
                               "INCLUDE ../shared/up.kqy;\r\n@a := Up(1)",
                               "INCLUDE ./../shared/./up.kqy;\r\n@a := Up(1)",
                               // inc.kqy names helper.kqy and ../../shared/up.kqy from sub/.
                               "INCLUDE sub/inc.kqy;\r\n@a := Up(1)",
                               "INCLUDE sub/../sub/inc.kqy;\r\n@a := Up(2) + Up(3)"})
        EXPECT_EQ(checked(script).message, QString()) << script;
    // A name that leads nowhere still says so.
    EXPECT_EQ(checked("USES ../shared/gone.kqy").message, QStringLiteral("文件[../shared/gone.kqy]不存在"));
    // A missing INCLUDE shows up differently from a missing USES: the lookup passes over the file
    // without an error, and what is reported is the function that could not be found. The helper
    // returns after this first check, before anything is loaded.
    const Raised gone = checked("INCLUDE ../gone.kqy;\r\n@a := Up(1)");
    EXPECT_TRUE(gone.message.contains(QLatin1String("Invalid Function Name"))) << qPrintable(gone.message);
}

TEST_F(KqyRelativeIncludes, AnExpandedStatementKeepsItsFileAndPlace)
{
    const QString inc = root.filePath(QStringLiteral("scripts/sub/inc.kqy"));
    const QString main = putScript(root, "scripts/main.kqy", "@x := 1;\r\nINCLUDE sub/inc.kqy;\r\n@a := Up(1)");
    TKQYIncludeLoader loader;
    loader.LoadFile(main);
    TKQYStatements *list = loader.StatementsOf(main);
    list->ExpandIncludes(&loader, scripts);
    // The one INCLUDE of the script's three statements is replaced by the two of inc.kqy, which
    // makes four. Because inc.kqy itself was not expanded, its own INCLUDE arrives as statement 2.
    ASSERT_EQ(list->Count(), 4);
    EXPECT_EQ(list->Statement(0)->SourceFile, QString());
    EXPECT_EQ(list->Statement(1)->SourceFile, inc);
    EXPECT_EQ(list->Statement(1)->SourcePos, 1);
    EXPECT_EQ(list->Statement(2)->SourceFile, inc);
    // Places count from 1 within the included file: the first line and its break take 18
    // characters, so the second statement begins at 19.
    EXPECT_EQ(list->Statement(2)->SourcePos, int(QStringLiteral("USES helper.kqy;\r\n").size()) + 1);
    TKQYFunctionRegistry registry;
    // The check is given the scripts folder, yet helper.kqy lies in sub. It passes because a
    // pasted statement remembers its source file and its names are taken from there.
    EXPECT_EQ(raisedBy([&] { list->Check(scripts, &registry, nullptr); }).message, QString());
    // The written script stands in the scripts folder, where helper.kqy is not.
    EXPECT_EQ(raisedBy([&] { parse(list->GetText(0))->Check(scripts, nullptr, nullptr); }).message,
              QStringLiteral("文件[helper.kqy]不存在"));
}

TEST(KqyIncludeErrorPlaces, AnErrorInAnIncludedFileNamesThatFileAndItsPlace)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const char *bad = "@x := 1;\r\nFOR @i := 1 TO;";
    const QString badPath = putScript(root, "lib/bad.kqy", bad);
    // "@x := 1;" and its line break take 10 characters, so FOR stands at 11 counting from 1. The
    // comparison below is a lower bound, as the error may point further into the statement.
    const int forAt = QString::fromUtf8(bad).indexOf(QLatin1String("FOR")) + 1;
    const QString lost = putScript(root, "lib/lost.kqy", "@y := 2;\r\n@z := Nope(1)");
    const QString main = putScript(root, "main.kqy", "INCLUDE lib/bad.kqy");

    // Loading and expanding: the parse error of bad.kqy.
    TKQYIncludeLoader loader;
    // Loading main.kqy also parses what it includes, so the error comes up here, before any
    // expansion, and names bad.kqy although main.kqy was asked for.
    const Raised loading = raisedBy([&] { loader.LoadFile(main); });
    EXPECT_FALSE(loading.message.isEmpty());
    EXPECT_EQ(loading.file, badPath);
    EXPECT_GE(loading.position, forAt);

    // A function lookup through the include: the same error, the same file.
    TKQYMapInfos map;
    // Parsing does not open the included file, so this line succeeds. The file is read when Check
    // looks for F.
    std::unique_ptr<TKQYStatements> calling(TKQYParser::Parse(QStringLiteral("INCLUDE lib/bad.kqy;\r\n@a := F(1)"), &map));
    const Raised lookup = raisedBy([&] { calling->Check(root.path(), nullptr, &map); });
    EXPECT_EQ(lookup.message, loading.message);
    EXPECT_EQ(lookup.file, badPath);
    EXPECT_EQ(lookup.position, loading.position);

    // A statement pasted in from lost.kqy is checked there and its error points there.
    const QString second = putScript(root, "second.kqy", "@a := 1;\r\nINCLUDE lib/lost.kqy");
    TKQYIncludeLoader secondLoader;
    secondLoader.LoadFile(second);
    TKQYStatements *list = secondLoader.StatementsOf(second);
    list->ExpandIncludes(&secondLoader, root.path());
    const Raised check = raisedBy([&] { list->Check(root.path(), nullptr, nullptr); });
    EXPECT_TRUE(check.message.contains(QLatin1String("Nope"))) << qPrintable(check.message);
    EXPECT_EQ(check.file, lost);
    // This is place 11 in lost.kqy. The INCLUDE in second.kqy also stands at 11, so the file name
    // compared above is what tells the two apart.
    EXPECT_EQ(check.position, int(QStringLiteral("@y := 2;\r\n").size()) + 1);
    // Errors of the script itself name no other file.
    const Raised own = raisedBy([&] { parse(QStringLiteral("USES gone.kqy"))->Check(root.path(), nullptr, nullptr); });
    EXPECT_EQ(own.message, QStringLiteral("文件[gone.kqy]不存在"));
    EXPECT_EQ(own.file, QString());
}

TEST(KqyIncludeErrorPlaces, AnUnfinishedStatementIsNamedByItsOwnRule)
{
    const struct {
        const char *script;
        const char *message;
        // The place where the unfinished statement begins, not where the text runs out. In the
        // second row the first line takes 10 characters, so Try is at 11.
        int at;
    } cases[] = {
        {"Try @a := 1; Except @b := 2;", "Try语句缺End子句", 1},
        {"@x := 1;\r\nTry @a := 1; Except @b := 2", "Try语句缺End子句", 11},
        {"Try @a := 1;", "Try语句缺Except子句", 1},
        {"BEGIN @a := 1;", "非法KQY语句[BEGIN @a := 1;]", 1},
    };
    for (const auto &c : cases) {
        const Raised raised = raisedBy([&] { parse(QString::fromUtf8(c.script)); });
        EXPECT_EQ(raised.message, QString::fromUtf8(c.message)) << c.script;
        EXPECT_EQ(raised.position, c.at) << c.script;
    }
}

TEST(KqyIncludeFolder, AFolderOfScriptsIsLoadedExpandedCheckedAndWrittenBack)
{
    // main.kqy is UTF-8 with its mark and includes lib.kqy; lib.kqy (GBK) includes util.kqy,
    // which (GBK) uses lib.kqy again.
    const QString folder = QStringLiteral(KQY_FIXTURE_DIR "/includes");
    const QString main = folder + QStringLiteral("/main.kqy");
    const QString lib = folder + QStringLiteral("/lib.kqy");
    const QString util = folder + QStringLiteral("/util.kqy");
    TKQYIncludeLoader loader;
    loader.LoadFile(main);
    // Three reads for three files, although lib.kqy is named twice, once by main.kqy and once by
    // util.kqy.
    EXPECT_EQ(loader.ReadCount(), 3);
    EXPECT_EQ(loader.Files(), QStringList({main, lib, util}));
    EXPECT_EQ(loader.Dependencies(main), QStringList({lib}));
    EXPECT_EQ(loader.Dependencies(lib), QStringList({util}));
    EXPECT_EQ(loader.Dependencies(util), QStringList({lib}));
    // Included lists first, so that what they include is pasted in too.
    const QStringList files = loader.Files();
    // The order is util, lib, main, the reverse of loading. Taken the other way round, main.kqy
    // would receive lib.kqy with its INCLUDE still inside. One folder serves for all, since the
    // three files lie side by side.
    for (int i = files.size() - 1; i >= 0; --i)
        loader.StatementsOf(files.at(i))->ExpandIncludes(&loader, folder);
    TKQYStatements *script = loader.StatementsOf(main);
    const QString written = script->GetText(0);
    // INCLUDE lines are gone from the result, but the USES line of util.kqy is pasted in like any
    // other statement. Half comes before Twice because the statements of util.kqy take the place
    // of the INCLUDE in lib.kqy.
    EXPECT_EQ(written, QStringLiteral("// 主脚本：单价汇总\r\n"
                                      "// 库：翻倍\r\n"
                                      "USES lib.kqy;\r\n\r\n"
                                      "// 工具：减半\r\n"
                                      "DECLARE FUNCTION Half (@a: Integer): Integer;\r\n"
                                      "DECLARE FUNCTION Twice (@a: Integer): Integer;\r\n"
                                      "@total := Twice(2) + Half(4);"));
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> reread(TKQYParser::Parse(written, &map));
    TKQYFunctionRegistry registry;
    // The folder is still needed for the written script, because its USES line names lib.kqy and
    // the check looks for that file.
    EXPECT_NO_THROW(reread->Check(folder, &registry, &map));
    EXPECT_EQ(reread->GetText(0), written);
}

} // namespace kqyfiles_test
