// One script as a user saves it with Windows (CR LF), Unix (LF) or old Mac (CR) line ends: a
// line comment ends with its line either way, so every statement after it is read, checked
// through the engine that the plug-in's loader loads, and written back alike.
#include "kqy/kqyfunctions.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kqylineendings_test {

const char *const kLineEnds[] = {"\r\n", "\n", "\r"};

// The script written with CR LF, its lines ended the other way.
QString endedWith(const char *crlfScript, const char *lineEnd)
{
    return QString::fromUtf8(crlfScript).replace(QLatin1String("\r\n"), QLatin1String(lineEnd));
}

std::string shown(const char *lineEnd)
{
    return lineEnd[0] == '\n' ? "LF" : lineEnd[1] ? "CR LF" : "CR";
}

TEST(KqyLineEndings, WhatFollowsALineCommentIsRead)
{
    // Read as one long comment, the DROP and the broken FOR would vanish and the check pass.
    const char *script = "DELETE FROM Bill WHERE Qty < 0; // drop bad rows\r\n"
                         "DROP TABLE Bill;\r\n"
                         "FOR @i := 1 TO;";
    for (const char *end : kLineEnds) {
        const QString text = endedWith(script, end);
        const int forAt = text.indexOf(QLatin1String("FOR")) + 1;
        try {
            std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(text));
            ADD_FAILURE() << shown(end) << ": read as " << statements->Count() << " statements";
        } catch (const EKQYException &e) {
            EXPECT_GE(e.Position, forAt) << shown(end) << ": " << qPrintable(e.Message());
        }
        // Without the broken loop every statement and comment is there.
        const QString fine = text.left(forAt - 1) + QStringLiteral("// last\r@a := 1");
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(fine));
        std::vector<int> kinds;
        for (int i = 0; i < statements->Count(); ++i)
            kinds.push_back(statements->Statement(i)->Kind());
        EXPECT_EQ(kinds, std::vector<int>({8, 3, 42, 3, 5})) << shown(end);
    }
}

TEST(KqyLineEndings, AScriptChecksAndWritesBackAlikeWithEveryLineEnd)
{
    const char *script = "DECLARE @total: Float = 0; // running sum\r\n"
                         "declare function Rate(@code: String, @qty: Integer): Float;\r\n"
                         "// the rows that count\r\n"
                         "select a.Code, Rate(a.Code, a.Qty) AS R // one rate a row\r\n"
                         "from Items a\r\n"
                         "where a.Qty > 0;\r\n"
                         "for @i := 1 to 10 do\r\n"
                         "begin\r\n"
                         "  @total := @total + Rate('a', @i); // add it\r\n"
                         "end";
    const char *written = "DECLARE @total: Float = 0; // running sum\r\n"
                          "DECLARE FUNCTION Rate (@code: String, @qty: Integer): Float;\r\n"
                          "\r\n"
                          "// the rows that count\r\n"
                          "SELECT a.Code, Rate(a.Code, a.Qty) AS R FROM Items AS a WHERE a.Qty > 0;\r\n"
                          "\r\n"
                          "FOR @i := 1 TO 10 DO\r\n"
                          "BEGIN\r\n"
                          "  @total := @total + Rate('a', @i); // add it\r\n"
                          "END;";
    for (const char *end : kLineEnds) {
        const QString text = endedWith(script, end);
        TKQYMapInfos map;
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(text, &map));
        TKQYFunctionRegistry registry;
        EXPECT_NO_THROW(statements->Check(QString(), &registry, &map)) << shown(end);
        EXPECT_EQ(registry.Count(), 1) << shown(end);
        EXPECT_EQ(statements->GetText(0), QString::fromUtf8(written)) << shown(end);
    }
}

} // namespace kqylineendings_test
