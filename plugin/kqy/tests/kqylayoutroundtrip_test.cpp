// A script of the declaring, assigning and comment statements, as a user writes it: checked
// through the engine, written back with the library's layout, and written the same way again.
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"

#include <gtest/gtest.h>

#include <memory>

namespace kqylayoutroundtrip_test {

TEST(KqyLayoutRoundTrip, AScriptWrittenTwiceGivesTheSameText)
{
    const QString script = QStringLiteral(
        "// rates of the project\r\n"
        "declare parameter @rate: Float = 0.09;\r\n"
        "Declare Parameter @name: String(40);\r\n"
        "define Base = 100;   // the base amount\r\n"
        "DECLARE @a, @b: Integer = Base;\r\n"
        "DECLARE @list: IntegerList = 1, 2, 3;\r\n"
        "DECLARE @t: Table (ID: Integer Identity Primary Key, Name: String(20) not null default 'x');\r\n"
        "/* the sums\r\n"
        "     follow */\r\n"
        "@a := Base * (1 + @rate);\r\n"
        "@b:=Identity(@a, 2)   /* inline */ ;\r\n"
        "BEGIN\r\n"
        "  @a := @a + 1;\r\n"
        "  break;\r\n"
        "END;\r\n"
        "continue");
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script, &map));
    statements->Check(QString(), nullptr, &map);
    const QString first = statements->GetText(0);
    EXPECT_EQ(first, QStringLiteral("// rates of the project\r\n"
                                    "DECLARE PARAMETER @rate: Float = 0.09;\r\n"
                                    "DECLARE PARAMETER @name: String(40);\r\n"
                                    "\r\n"
                                    "DEFINE Base = 100;   // the base amount\r\n"
                                    "DECLARE @a, @b: Integer = Base;\r\n"
                                    "DECLARE @list: IntegerList = (1, 2, 3);\r\n"
                                    "DECLARE @t: Table\r\n"
                                    "(\r\n"
                                    "  ID: Integer IDENTITY(1, 1) PRIMARY KEY, Name: String(20) NOT NULL DEFAULT ('x')\r\n"
                                    ");\r\n"
                                    "\r\n"
                                    "/*the sums\r\n"
                                    "follow*/\r\n"
                                    "@a := Base * (1 + @rate);\r\n"
                                    "@b := Identity(@a, 2);\r\n"
                                    "@a := @a + 1;\r\n"
                                    "BREAK;\r\n"
                                    "CONTINUE;"))
        << qPrintable(first);

    std::unique_ptr<TKQYStatements> again(TKQYParser::Parse(first, &map));
    again->Check(QString(), nullptr, &map);
    EXPECT_EQ(again->GetText(0), first);
}

} // namespace kqylayoutroundtrip_test
