// The tokenizer: token kinds and options, and each place where the plug-in's tokenizer differs
// from the engine's scanner it is built on.
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace vastotextparser_test {

// Kinds are compared as plain numbers, so a renumbered token kind shows up as a failure.
struct Token {
    int kind;
    QString text;
    bool operator==(const Token &o) const { return kind == o.kind && text == o.text; }
};

// Lets a failed comparison print tokens readably, for example 8:1E5.
std::ostream &operator<<(std::ostream &os, const Token &t)
{
    return os << t.kind << ":" << t.text.toStdString();
}

// Collects the tokens including the closing end token, so expected lists finish with kind 1 and an
// empty text. The guard of 100 steps keeps a scan that never reaches its end from hanging the
// test.
std::vector<Token> Tokens(const QByteArray &text, uint8_t options)
{
    TIntf<TVastoTextParser> p = CreateTextParser(text, options);
    std::vector<Token> out;
    for (int guard = 0; guard < 100; ++guard) {
        const QString t = p->nextToken();
        // The kind belongs to the token just read, so it is asked for after nextToken.
        out.push_back({p->tokenKind(), t});
        if (p->tokenKind() == VastoToken::End)
            break;
    }
    return out;
}

// The option bits combine: 1 joins a parenthesised group into one token, 2 keeps brackets inside a
// word, 4 gives braces a kind of their own instead of a comment, 8 joins blocks and 16 leaves out
// the line comment. Nested groups and blocks are counted, so in the Begin case the first End
// closes the inner Try. A minus always splits a number: 1.5E-3 becomes 1.5E, the sign and 3.
// Doubled single quotes stay within one token, doubled double quotes start a second one.
TEST(PluginSharedTokenizer, KindsAndOptions)
{
    const struct {
        QByteArray text;
        uint8_t options;
        std::vector<Token> tokens;
    } cases[] = {
        {"1E5", 0, {{8, "1E5"}, {1, ""}}},
        {"1.5E-3", 0, {{9, "1.5E"}, {14, "-"}, {8, "3"}, {1, ""}}},
        {"'it''s' x", 0, {{11, "'it''s'"}, {15, "x"}, {1, ""}}},
        {"\"a\"\"b\"", 0, {{12, "\"a\""}, {12, "\"b\""}, {1, ""}}},
        {"f(a, (b)) // note", 1 | 16, {{15, "f"}, {6, "(a, (b))"}, {1, ""}}},
        {"Begin a; Try b; End; End x", 8, {{4, "Begin a; Try b; End; End"}, {15, "x"}, {1, ""}}},
        {"try x end", 8, {{5, "try x end"}, {1, ""}}},
        {"// a\nb", 0, {{2, "// a\n"}, {15, "b"}, {1, ""}}},
        {"// a\rb", 0, {{2, "// a\r"}, {15, "b"}, {1, ""}}},
        {"// a\r\nb", 0, {{2, "// a\r\n"}, {15, "b"}, {1, ""}}},
        {"/* a */b", 0, {{3, "/* a */"}, {15, "b"}, {1, ""}}},
        {"{c} x", 0, {{3, "{c}"}, {15, "x"}, {1, ""}}},
        {"{c} x", 4, {{7, "{c}"}, {15, "x"}, {1, ""}}},
        {"a[b c]d", 2, {{15, "a[b c]d"}, {1, ""}}},
        {"[x]", 0, {{14, "["}, {15, "x"}, {14, "]"}, {1, ""}}},
        {"True false", 0, {{10, "True"}, {10, "false"}, {1, ""}}},
        // Unterminated quotes, groups and comments end at the end of the text.
        {"'open", 0, {{11, "'open"}, {1, ""}}},
        {"(a (b", 1, {{6, "(a (b"}, {1, ""}}},
        {"/* open", 0, {{3, "/* open"}, {1, ""}}},
        {"Begin a", 8, {{4, "Begin a"}, {1, ""}}},
        {"", 0, {{1, ""}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tokens(c.text, c.options), c.tokens) << c.text.constData() << " options " << int(c.options);
}

TEST(PluginSharedTokenizer, PositionsCountFromOne)
{
    TIntf<TVastoTextParser> p = CreateTextParser("ab cd", 0);
    EXPECT_EQ(p->position(), 1);
    // Zero means no token has been read yet, since real positions start at 1.
    EXPECT_EQ(p->tokenStart(), 0);
    p->nextToken();
    p->nextToken();
    EXPECT_EQ(p->tokenStart(), 4);
    // The end is the token's last character, not the one after it: cd covers 4 and 5, and the scan
    // stands at 6.
    EXPECT_EQ(p->tokenEnd(), 5);
    EXPECT_EQ(p->position(), 6);
    // The offset is added to the reported positions, 4 + 10 = 14, without moving the scan.
    p->setOffset(10);
    EXPECT_EQ(p->tokenStart(), 14);
    p->setOffset(0);

    // SetPosition past the end: the next token is the end at once.
    p->setPosition(9);
    EXPECT_EQ(p->tokenKind(), VastoToken::End);
    // The 9 was cut to one past the five characters. In the same way the 0 below is raised to 1.
    EXPECT_EQ(p->position(), 6);
    p->nextToken();
    EXPECT_EQ(p->tokenKind(), VastoToken::End);
    p->setPosition(0);
    EXPECT_EQ(p->position(), 1);
    EXPECT_EQ(p->nextToken(), QStringLiteral("ab"));
    p->setPosition(4);
    EXPECT_EQ(p->nextToken(), QStringLiteral("cd"));
}

TEST(PluginSharedTokenizer, StopCharacterAndPeeking)
{
    TIntf<TVastoTextParser> p = CreateTextParser("a /*x*/ :b c", 0);
    // Peeking reads a token ahead and puts the scan back, which the unchanged position confirms.
    EXPECT_EQ(p->peekToken(), QStringLiteral("a"));
    EXPECT_EQ(p->peekChar(), 'a');
    EXPECT_EQ(p->position(), 1);
    p->setStopChar(':');
    // ":" is a delimiter, so no word starts with it: the scan runs to the end.
    p->nextToken();
    EXPECT_EQ(p->tokenKind(), VastoToken::End);
    p->setText("a xb cx");
    // With a stop character set, nextToken passes over words until one begins with it: a and xb
    // are skipped, although cx is the third word.
    p->setStopChar('c');
    EXPECT_EQ(p->nextToken(), QStringLiteral("cx"));
}

// Each difference from the engine's scanner: the interface identifier, 1-based positions, the
// backward reads, the keep flag of MatchWords, the default delimiter set and 8-bit texts.
TEST(PluginSharedTokenizer, DifferencesFromTheEngineScanner)
{
    TIntf<TVastoTextParser> p = CreateTextParser("select a from", 0);
    void *out = nullptr;
    // Both identifiers must be answered, and each successful query hands out a reference that has
    // to be released.
    ASSERT_EQ(p->QueryInterface(IID_IVastoTextParserPlugin, &out), S_OK);
    static_cast<IUnknown *>(out)->Release();
    ASSERT_EQ(p->QueryInterface(IID_IVastoTextParser, &out), S_OK);
    static_cast<IUnknown *>(out)->Release();

    TIntf<CVastoTextParser> engine = TIntf<CVastoTextParser>::Share(createTextParser(QStringLiteral("select a from"), 0));
    EXPECT_EQ(engine->position(), 0);
    EXPECT_EQ(p->position(), 1);

    // Reading backward isn't supported and raises. ADD_FAILURE catches the case where the call
    // returns quietly, which the handler alone would let pass.
    try {
        p->PrevToken();
        ADD_FAILURE();
    } catch (const EAssertionFailed &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("VastoTextParser"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QLatin1String("654")));
    }
    EXPECT_THROW(p->PeekPrevToken(), EAssertionFailed);

    const QStringList words{QStringLiteral("SELECT"), QStringLiteral("a")};
    // Words match without regard to case. The flag decides whether a successful match moves the
    // scan: false leaves it at 1, true leaves it behind the a, at 9.
    EXPECT_TRUE(p->matchTokens(words, false));
    EXPECT_EQ(p->position(), 1);
    EXPECT_TRUE(p->matchTokens(words, true));
    EXPECT_EQ(p->position(), 9);
    // A failed match moves nothing, even with the flag set.
    EXPECT_FALSE(p->matchTokens({QStringLiteral("x")}, true));
    EXPECT_EQ(p->position(), 9);
    EXPECT_TRUE(engine->matchTokens(words, true));
    // The engine's scanner finds the same words but stays at 0 whatever the flag says.
    EXPECT_EQ(engine->position(), 0);

    QString expected = QStringLiteral("\"%'()*+,-/:;<=>[]^{|}");
    QString got = p->delimiters();
    // Sorted on both sides because the sets are compared for content, not for the order in which
    // they are listed.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    QString engineSet = engine->delimiters();
    std::sort(engineSet.begin(), engineSet.end());
    EXPECT_EQ(engineSet, expected);

    // An 8-bit text: a double-byte character is one character of a word.
    const QByteArray gbk = kgbk::encode(QString::fromUtf8("材料 x"));
    TIntf<TVastoTextParser> g = CreateTextParser(gbk, 0);
    EXPECT_EQ(g->NextToken8(), kgbk::encode(QString::fromUtf8("材料")));
    // Positions count characters, not bytes: the word takes four bytes in GBK and ends at 2.
    EXPECT_EQ(g->tokenEnd(), 2);
    // The engine's blanks: a full-width comma separates words, and PeekChar answers 0 for
    // characters beyond ASCII.
    TIntf<TVastoTextParser> w = CreateTextParser(kgbk::encode(QString::fromUtf8("a\xEF\xBC\x8C" "b")), 0);
    // The literal above is split before the b because a hex escape would otherwise take it as
    // another digit.
    EXPECT_EQ(w->nextToken(), QStringLiteral("a"));
    EXPECT_EQ(w->nextToken(), QStringLiteral("b"));
    TIntf<TVastoTextParser> c = CreateTextParser(kgbk::encode(QString::fromUtf8("材")), 0);
    // A 0 from peekChar is therefore no sign of the end of the text; the next call still reads a
    // word here.
    EXPECT_EQ(c->peekChar(), '\0');
    EXPECT_EQ(c->nextToken(), QString::fromUtf8("材"));
}

TEST(PluginSharedTokenizer, BlockBodyMatchAndReplace)
{
    TIntf<TVastoTextParser> p = CreateTextParser("Begin  a; b  End", 8);
    p->nextToken();
    // The body is the text between the two keywords with its outer blanks removed, and asking for
    // it leaves the current token's kind alone.
    EXPECT_EQ(p->blockBody(), QStringLiteral("a; b"));
    EXPECT_EQ(p->tokenKind(), VastoToken::BeginBlock);

    // Changes words and lets other kinds through. The added underscore makes each replacement
    // longer than its token, so the result also shows that the scan goes on behind the new text.
    struct Upper : IVastoTokenReplacer {
        void replaceToken(QString &token, int kind, int32_t) override
        {
            if (kind == VastoToken::Word)
                token = token.toUpper() + QLatin1Char('_');
        }
    } upper;
    TIntf<TVastoTextParser> r = CreateTextParser("a+bc", 0);
    r->replaceTokens(&upper, 0);
    // The plus is a delimiter and stays as it was.
    EXPECT_EQ(r->text(), QStringLiteral("A_+BC_"));

    EKTBException e(QStringLiteral("m"), 7);
    EXPECT_EQ(e.Code(), 7);
    EXPECT_EQ(e.Message(), QStringLiteral("m"));
}

} // namespace vastotextparser_test
