/*
 * Cuts statement text into tokens with 1-based places and answers the small questions that clause
 * parsing asks about them. The clause scan keeps parentheses and brackets whole, so a caller walks
 * the top-level words. The group helpers build on the same scan, and a per-thread counter bounds
 * nesting through the lifetime of the guards.
 */
#include "kqy/kqyscan.h"

#include "kqy/kqyparser.h"
#include "shared/vastotextparser.h"

bool TKQYScanToken::Is(const char *word) const
{
    return Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool TKQYScanToken::IsGroup() const
{
    return Kind == VastoToken::ParenGroup;
}

std::vector<TKQYScanToken> KQYScanTokens(const QString &text, uint8_t options)
{
    std::vector<TKQYScanToken> tokens;
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, options);
    for (;;) {
        QString token = parser->nextToken();
        const int kind = parser->tokenKind();
        if (kind == VastoToken::End)
            break;
        tokens.push_back({std::move(token), kind, parser->tokenStart(), parser->tokenEnd()});
    }
    return tokens;
}

std::vector<TKQYScanToken> KQYScanClauseTokens(const QString &text, bool blocks)
{
    uint8_t options = VastoOption::Parentheses | VastoOption::Brackets | VastoOption::SkipComments;
    if (blocks)
        options |= VastoOption::Blocks;
    return KQYScanTokens(text, options);
}

// Only the end is cut, so places found in the result also fit the original: "a; ;" becomes "a".
QString KQYStripTerminators(const QString &text)
{
    int n = text.size();
    while (n > 0 && (text.at(n - 1).unicode() <= 32 || text.at(n - 1) == QLatin1Char(';')))
        --n;
    return text.left(n);
}

// In "x = ON" the nearest character before ON is "=", so the word is an operand. "*" is in neither
// list, so FROM in "SELECT * FROM t" still stands alone.
bool KQYIsStandaloneWord(const QString &text, int wordStart, int afterWord)
{
    const int n = text.size();
    int i = qMin(wordStart - 1, n);
    while (i >= 1 && text.at(i - 1).unicode() <= 32)
        --i;
    if (i >= 1 && QStringLiteral("%+,-/<=>").contains(text.at(i - 1)))
        return false;
    int j = qMax(afterWord, 1);
    while (j <= n && text.at(j - 1).unicode() <= 32)
        ++j;
    if (j > n)
        return true;
    const QChar c = text.at(j - 1);
    if (QStringLiteral("%,<=>+-").contains(c))
        return false;
    if (c == QLatin1Char('/'))
        return j < n && (text.at(j) == QLatin1Char('*') || text.at(j) == QLatin1Char('/'));
    return true;
}

bool KQYIsParenGroup(const QString &text)
{
    const QString t = KQYTrim(text);
    if (!t.startsWith(QLatin1Char('(')))
        return false;
    const std::vector<TKQYScanToken> tokens = KQYScanTokens(t, VastoOption::Parentheses | VastoOption::Brackets);
    // "(a)(b)" gives two tokens and fails; the last test refuses a group left unclosed.
    return tokens.size() == 1 && tokens.front().Kind == VastoToken::ParenGroup && t.endsWith(QLatin1Char(')'));
}

QString KQYStripParenGroups(const QString &text, int &offset)
{
    QString body = text;
    offset = 0;
    // For " ((a))" the first round adds 1 + 1 and the second 0 + 1, leaving "a" with offset 3.
    while (KQYIsParenGroup(body)) {
        const int lead = LeadingBlankCount(body);
        const QString inner = KQYTrim(body);
        body = inner.mid(1, inner.size() - 2);
        offset += lead + 1;
    }
    return body;
}

namespace {
thread_local int t_nestingDepth = 0;
}

TKQYNestingGuard::TKQYNestingGuard(int pos)
{
    // Tested before counting: a constructor that throws runs no destructor, so a count raised
    // earlier would not come down again.
    if (t_nestingDepth >= kMaxDepth)
        RaiseKQYErrorFmt(KQYText("语句嵌套超过%d层"), {QString::number(kMaxDepth)}, pos);
    ++t_nestingDepth;
}

TKQYNestingGuard::~TKQYNestingGuard()
{
    --t_nestingDepth;
}

int TKQYNestingGuard::Depth()
{
    return t_nestingDepth;
}
