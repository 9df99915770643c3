#pragma once
// Token reading shared by the statement classes: a statement's text cut into tokens once, with
// their 1-based places, the stand-alone keyword test and the guard that bounds how deeply
// statements and sub-queries nest.
#include <QString>
#include <vector>

struct TKQYScanToken {
    QString Text;
    int Kind = 0;
    int Start = 0; // 1-based, first character
    int End = 0;   // 1-based, last character
    int After() const { return End + 1; }
    bool Is(const char *word) const;
    bool IsGroup() const;
};

// Every token of the text but the end (options as for the tokenizer).
std::vector<TKQYScanToken> KQYScanTokens(const QString &text, uint8_t options);
// The groups and blocks a clause reads as single tokens, comments skipped.
std::vector<TKQYScanToken> KQYScanClauseTokens(const QString &text, bool blocks = false);
// The text without trailing blanks and semicolons.
QString KQYStripTerminators(const QString &text);
// No operator character is the nearest non-blank character before the word or after it; a "/"
// after it counts only when it does not open a comment.
bool KQYIsStandaloneWord(const QString &text, int wordStart, int afterWord);
// Whether the trimmed text is one parenthesised group.
bool KQYIsParenGroup(const QString &text);
// The text inside its enclosing parentheses, taken off while the text still is one group;
// offset receives how many characters lie before the inner text.
QString KQYStripParenGroups(const QString &text, int &offset);

// Counts how deeply statement lists and sub-queries nest while a script is parsed; past the
// limit the parse stops with an error instead of exhausting the stack.
class TKQYNestingGuard {
public:
    static constexpr int kMaxDepth = 1000;
    explicit TKQYNestingGuard(int pos);
    ~TKQYNestingGuard();
    TKQYNestingGuard(const TKQYNestingGuard &) = delete;
    TKQYNestingGuard &operator=(const TKQYNestingGuard &) = delete;
    static int Depth();
};
