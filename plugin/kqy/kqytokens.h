#pragma once
// The clause keywords of one statement with where they stand, so that a statement can cut
// itself into clauses.
#include <QString>
#include <memory>
#include <vector>

class TKQYTokens;

class TKQYToken {
public:
    TKQYTokens *Tokens = nullptr;
    // Upper-cased when the token is made.
    QString Name;
    // 1-based in the statement text: the keyword, and where the clause's own text begins.
    int StartPos = 0;
    int ValueStart = 0;
    int Index = 0;

    // The clause's text, trimmed: from ValueStart up to the next keyword, or to the end.
    QString ValueText(const QString &text) const;
};

class TKQYTokens {
public:
    TKQYToken *AddToken(const QString &name, int startPos, int valueStart);
    void DeleteToken(int index);
    int TokenCount() const { return int(m_tokens.size()); }
    // An index outside the list is an internal error.
    TKQYToken *Token(int index) const;
    TKQYToken *FindToken(const QString &name) const;
    QString ClauseText(const QString &text, const QString &name) const;

private:
    std::vector<std::unique_ptr<TKQYToken>> m_tokens;
};
