/*
 * Keeps the clause keywords of a statement in order and cuts out the text between them, with
 * positions counted from 1.
 */
#include "kqy/kqytokens.h"

#include "kqy/kqyobject.h"

QString TKQYToken::ValueText(const QString &text) const
{
    const bool last = Index + 1 >= Tokens->TokenCount();
    // In "FROM A WHERE B" FROM has ValueStart 5 and WHERE starts at 8, so mid(4, 3) gives " A ",
    // trimmed to "A"; the last token ends at size + 1 = 15.
    const int end = last ? text.size() + 1 : Tokens->Token(Index + 1)->StartPos;
    return KQYTrim(text.mid(ValueStart - 1, qMax(0, end - ValueStart)));
}

TKQYToken *TKQYTokens::AddToken(const QString &name, int startPos, int valueStart)
{
    auto token = std::make_unique<TKQYToken>();
    token->Tokens = this;
    token->Name = name.toUpper();
    token->StartPos = startPos;
    token->ValueStart = valueStart;
    token->Index = TokenCount();
    m_tokens.push_back(std::move(token));
    return m_tokens.back().get();
}

void TKQYTokens::DeleteToken(int index)
{
    // Called for its range check alone, before erase could be handed a bad iterator.
    Token(index);
    m_tokens.erase(m_tokens.begin() + index);
    // ValueText finds the end of a clause through Index + 1, so the numbers must stay without
    // gaps.
    for (int i = index; i < TokenCount(); ++i)
        m_tokens[size_t(i)]->Index = i;
}

TKQYToken *TKQYTokens::Token(int index) const
{
    if (index < 0 || index >= TokenCount())
        KQYAssertionFailure(__LINE__);
    return m_tokens[size_t(index)].get();
}

TKQYToken *TKQYTokens::FindToken(const QString &name) const
{
    for (const auto &t : m_tokens)
        if (t->Name.compare(name, Qt::CaseInsensitive) == 0)
            return t.get();
    return nullptr;
}

QString TKQYTokens::ClauseText(const QString &text, const QString &name) const
{
    const TKQYToken *token = FindToken(name);
    return token ? token->ValueText(text) : QString();
}
