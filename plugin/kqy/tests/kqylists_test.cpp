// Statement lists written back with their layout, and the comment statements in them.
#include "kqy/kqycommentstatement.h"
#include "kqy/kqyexprstatement.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"

#include <gtest/gtest.h>

#include <memory>

namespace kqylists_test {

QString rewritten(const QString &script)
{
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script));
    return statements->GetText(0);
}

TEST(KqyLists, ScriptsWrittenWithTheirLayout)
{
    struct Case {
        const char *script, *written;
    } cases[] = {
        {"", ""},
        {"a", "a;"},
        {"a; b", "a;\r\nb;"},
        {"a; // note\r\nb", "a; // note\r\nb;"},
        {"a;    //   note  \r\nb", "a;    // note\r\nb;"},
        {"// first\r\na", "// first\r\na;"},
        {"a;\r\n// own line\r\nb", "a;\r\n\r\n// own line\r\nb;"},
        {"a; /**/", "a; /**/"},
        {"/* one */ a", "/*one*/\r\na;"},
        {"a;\r\n/* one\r\n     two\r\n  three */", "a;\r\n\r\n/*one\r\ntwo\r\nthree*/"},
        {"BEGIN a; // in\r\n b; END; break", "a; // in\r\nb;\r\nBREAK;"},
        {"a; /* left open", "a; /*left open*/"},
    };
    for (const Case &c : cases) {
        const QString written = rewritten(QString::fromUtf8(c.script));
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.script << " -> " << qPrintable(written);
        EXPECT_EQ(rewritten(written), written) << c.script;
    }
}

TEST(KqyLists, CommentStatements)
{
    std::unique_ptr<TKQYStatements> list(TKQYParser::Parse(QStringLiteral("x;   // note  \r\n/* a\r\n   b */")));
    ASSERT_EQ(list->Count(), 3);
    auto *line = static_cast<TKQYLineCommentStatement *>(list->Item(1));
    EXPECT_EQ(line->Kind(), 3);
    EXPECT_EQ(line->CommentText, QStringLiteral("note"));
    EXPECT_TRUE(line->TrailsCode());
    EXPECT_EQ(line->GapWidth(), 3);
    auto *range = static_cast<TKQYRangeCommentStatement *>(list->Item(2));
    EXPECT_FALSE(range->TrailsCode());
    EXPECT_EQ(range->GetCommentText(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(range->GetText(2), QStringLiteral("  /*a\r\n  b*/"));

    // A copy keeps where the comment stood; clearing a line comment keeps it too.
    std::unique_ptr<TKQYLineCommentStatement> copy(CloneAs(line));
    EXPECT_TRUE(copy->TrailsCode());
    EXPECT_EQ(copy->GapWidth(), 3);
    EXPECT_EQ(copy->CommentText, QStringLiteral("note"));
    copy->Clear();
    EXPECT_TRUE(copy->TrailsCode());
    std::unique_ptr<TKQYRangeCommentStatement> rangeCopy(CloneAs(range));
    EXPECT_EQ(rangeCopy->GetText(0), QStringLiteral("/*a\r\nb*/"));
    rangeCopy->SetCommentText(QStringLiteral(" x \r\ny\nz"));
    EXPECT_EQ(rangeCopy->GetCommentText(), QStringLiteral("x\r\ny\r\nz"));
}

} // namespace kqylists_test
