/*
 * Runs the tokenizer over short texts and checks the tokens, their kinds and the positions it
 * reports. Most kind checks go through expectTokens, which reads a text to its end and compares
 * the list with the expected one. The other tests drive a parser by hand, because they depend on
 * the state it keeps between calls. The option bits decide whether brackets, braces, parentheses
 * and blocks come out as one group token.
 */
#include "kvastotextparser.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvastotextparser_test {

namespace {
struct Tok {
    QString text;
    int kind;
};

std::vector<Tok> tokens(const QString &text, uint8_t options)
{
    // Owned and deleted directly, with no counted reference taken on it.
    std::unique_ptr<CVastoTextParser> p(createTextParser(text, options));
    std::vector<Tok> out;
    for (;;) {
        const QString t = p->nextToken();
        // tokenKind describes the token just read, so the end can be recognised only after
        // nextToken has been called.
        if (p->tokenKind() == VastoToken::End)
            break;
        out.push_back({t, p->tokenKind()});
    }
    return out;
}

void expectTokens(const QString &text, uint8_t options, const std::vector<Tok> &want)
{
    const auto got = tokens(text, options);
    // Stops before the loop can index past a shorter result. It leaves just this helper, so the
    // calling test goes on with its next text.
    ASSERT_EQ(got.size(), want.size()) << text.toStdString();
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << text.toStdString() << " #" << i;
        EXPECT_EQ(got[i].kind, want[i].kind) << text.toStdString() << " #" << i;
    }
}
} // namespace

TEST(VastoTextParser, TokenKinds)
{
    using namespace VastoToken;
    expectTokens("", 0, {});
    expectTokens("[a[b]] x", VastoOption::Brackets, {{"[a[b]]", BracketGroup}, {"x", Word}});
    // A doubled quote stays inside the literal. One that is never closed runs to the end of the
    // text and keeps its kind.
    expectTokens("'it''s' 'open", 0, {{"'it''s'", SingleQuoted}, {"'open", SingleQuoted}});
    // An exponent sign is not part of a number, so 2e-4 falls into three tokens. A dot makes the
    // token a Float, even when it has no digits.
    expectTokens("1.5e3 2e-4 ..", 0,
                 {{"1.5e3", Float}, {"2e", Integer}, {"-", Delimiter}, {"4", Integer}, {"..", Float}});
    expectTokens("true FALSE Truex", 0, {{"true", Boolean}, {"FALSE", Boolean}, {"Truex", Word}});
    // A line comment ends at whichever line break the file uses.
    expectTokens("a // c\nd", 0, {{"a", Word}, {"// c\n", LineComment}, {"d", Word}});
    expectTokens("a // c\r\nd", 0, {{"a", Word}, {"// c\r\n", LineComment}, {"d", Word}});
    expectTokens("a // c\rd", 0, {{"a", Word}, {"// c\r", LineComment}, {"d", Word}});
    // Only the first break belongs to the comment; the following \r\n is skipped as white space.
    expectTokens("a // c\n\r\nd", 0, {{"a", Word}, {"// c\n", LineComment}, {"d", Word}});
    expectTokens("{x} /* y */", 0, {{"{x}", BlockComment}, {"/* y */", BlockComment}});
    // The same text is a comment without the Braces option and a group with it.
    expectTokens("{x}", VastoOption::Braces, {{"{x}", BraceGroup}});
    expectTokens("f(a, (b)) \"q(\"", VastoOption::Parentheses,
                 {{"f", Word}, {"(a, (b))", ParenGroup}, {"\"q(\"", DoubleQuoted}});
    // A parenthesis inside quotes neither opens nor closes a group.
    expectTokens("(')')", VastoOption::Parentheses, {{"(')')", ParenGroup}});
    expectTokens("a+b", 0, {{"a", Word}, {"+", Delimiter}, {"b", Word}});
    // The literal is split because the b would otherwise be read as part of the hex escape. The
    // character between the letters separates two words and gives no token of its own.
    expectTokens("a\xe9" "b", 0, {{"a", Word}, {"b", Word}});
}

TEST(VastoTextParser, ChineseNamesStayWhole)
{
    expectTokens(QString::fromUtf8("单价 * 数量"), 0,
                 {{QString::fromUtf8("单价"), VastoToken::Word}, {"*", VastoToken::Delimiter},
                  {QString::fromUtf8("数量"), VastoToken::Word}});
}

TEST(VastoTextParser, BlocksAndBody)
{
    // Try opens an inner block, so the first End closes that one and the second closes Begin.
    // Matching the first End to Begin would cut the token short.
    std::unique_ptr<CVastoTextParser> p(createTextParser("Begin x; Try y End; z End w", VastoOption::Blocks));
    EXPECT_EQ(p->nextToken(), "Begin x; Try y End; z End");
    EXPECT_EQ(p->tokenKind(), VastoToken::BeginBlock);
    EXPECT_EQ(p->blockBody(), "x; Try y End; z");
    // Asked again to show that blockBody leaves the current token as it was.
    EXPECT_EQ(p->tokenKind(), VastoToken::BeginBlock);
    EXPECT_EQ(p->nextToken(), "w");
}

TEST(VastoTextParser, LookAheadRestoresState)
{
    std::unique_ptr<CVastoTextParser> p(createTextParser("select a from t", 0));
    // The offset shifts the reported token bounds but not position. The word select covers 0 to 5,
    // so it is reported as 10 to 15 with the end inclusive, while position stays at 6.
    p->setOffset(10);
    EXPECT_EQ(p->nextToken(), "select");
    EXPECT_EQ(p->tokenStart(), 10);
    EXPECT_EQ(p->tokenEnd(), 15);
    EXPECT_EQ(p->peekToken(), "a");
    EXPECT_EQ(p->peekChar(), 'a');
    // Compares the coming tokens without regard to case and, whether it matches or not, puts the
    // parser back where it was.
    EXPECT_TRUE(p->matchTokens({"A", "FROM"}, false));
    EXPECT_FALSE(p->matchTokens({"a", "to"}, false));
    EXPECT_EQ(p->tokenText(), "select");
    EXPECT_EQ(p->position(), 6);
    // With t as the stop character, the words a and from are passed over and the t at the end is
    // returned.
    p->setStopChar('t');
    EXPECT_EQ(p->nextToken(), "t");
    // Positions outside the text are clamped: 100 becomes 15, the text length, and -3 becomes 0.
    // The token kind follows the end reached.
    p->setPosition(100);
    EXPECT_EQ(p->tokenKind(), VastoToken::End);
    EXPECT_EQ(p->position(), 15);
    p->setPosition(-3);
    EXPECT_EQ(p->tokenKind(), VastoToken::None);
    EXPECT_EQ(p->position(), 0);
}

TEST(VastoTextParser, ReplaceTokensRewritesInPlace)
{
    struct Upper : IVastoTokenReplacer {
        void replaceToken(QString &token, int kind, int32_t arg) override
        {
            if (kind == VastoToken::Word && token == "x")
                token = QString("value%1").arg(arg);
        }
    } upper;
    std::unique_ptr<CVastoTextParser> p(createTextParser("x + y * x", 0));
    // The replacement is longer than the token, so the second x is found correctly only if the
    // scan allows for the shifted text. Spaces and other tokens stay unchanged.
    p->replaceTokens(&upper, 7);
    EXPECT_EQ(p->text(), "value7 + y * value7");
    p->replaceTokens(nullptr, 0);
    EXPECT_EQ(p->text(), "value7 + y * value7");
}

TEST(VastoTextParser, QueryAndCounting)
{
    // A raw pointer, since this test manages the object's life through its reference count; a
    // unique_ptr would compete with the final Release.
    CVastoTextParser *p = createTextParser("a", 0);
    void *out = nullptr;
    ASSERT_EQ(p->KInterfaceObject::QueryInterface(IID_IVastoTextParser, &out), S_OK);
    // The void pointer carries no type, so it must be cast to exactly the interface that was asked
    // for.
    auto *itf = static_cast<IVastoTextParser *>(out);
    EXPECT_EQ(itf->nextToken(), "a");
    void *unk = nullptr;
    ASSERT_EQ(itf->QueryInterface(IID_IUnknown, &unk), S_OK);
    // COM identity: a query for IUnknown has to give the same pointer whichever interface it
    // starts from. The cast through KInterfaceObject names which IUnknown base that is.
    EXPECT_EQ(unk, static_cast<IUnknown *>(static_cast<KInterfaceObject *>(p)));
    // The count starts at 0 and each of the two queries adds one, so two Release calls bring it
    // back to 0.
    EXPECT_EQ(p->refCount(), 2);
    itf->Release();
    EXPECT_EQ(itf->Release(), 0u);
}

} // namespace kvastotextparser_test
