/*
 * Parses, writes back, checks and copies the CREATE ... RULE statements; the subclasses supply the
 * keyword, the kind and whether FIELDS is read. Tokenize finds the clause words, then Parse takes
 * the text after each, filling TableName or OnSelect and building Condition as an expression or a
 * query. GetText rebuilds the script from those fields. Positions recorded in the map during Parse
 * are read again by Check for its errors. Initialize has to run before parsing, since it creates
 * OnSelect and RuleFields.
 */
#include "kqy/kqyrulestatements.h"

#include "kqy/kqyexprstatement.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqyselect.h"
#include "kqy/kqytokens.h"
#include "shared/vastotextparser.h"

#include <memory>

TKQYCreateRuleStatement::~TKQYCreateRuleStatement()
{
    delete RuleFields;
    delete Condition;
    delete OnSelect;
}

void TKQYCreateRuleStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    OnSelect = TKQYObject::Create<TKQYSelectStatement>(this, map, 0, QString());
    RuleFields = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

// Replaces the condition and frees the old one. Null is accepted and leaves the rule without a
// condition, which Check refuses.
void TKQYCreateRuleStatement::SetCondition(TKQYStatement *statement)
{
    // Ownership came with the call, so a refused statement is freed before the error leaves. The
    // condition already stored stays in place.
    if (statement && statement->Kind() != TKQYExprStatement::kKind && statement->Kind() != TKQYSelectStatement::kKind) {
        delete statement;
        RaiseKQYError(KQYText("约束条件只能是条件表达式或Select语句"), 1);
    }
    if (statement != Condition)
        delete Condition;
    Condition = statement;
}

// Returns a new list that the caller owns. A missing ON, AS or MESSAGE raises nothing here; Parse
// reports it. The unique_ptr frees the list when a head word is wrong.
TKQYTokens *TKQYCreateRuleStatement::Tokenize(const QString &source, int pos)
{
    const QString text = KQYStripTerminators(source);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    std::unique_ptr<TKQYTokens> tokens(new TKQYTokens());
    const QString heads[] = {QStringLiteral("CREATE"), RuleKeyword(), QStringLiteral("RULE")};
    // A wrong word is reported at its own place, a missing one just past the text: "CREATE INSERT"
    // with pos 1 lacks the third word, so the position is 1 + 13 = 14.
    for (size_t k = 0; k < 3; ++k) {
        if (k >= t.size() || t[k].Text.compare(heads[k], Qt::CaseInsensitive) != 0)
            RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)},
                             pos + (k < t.size() ? t[k].Start - 1 : text.size()));
        tokens->AddToken(t[k].Text, t[k].Start, t[k].After());
    }
    size_t k = 3;
    // The next stand-alone clause word from k on; a word beside an operator is an operand.
    auto find = [&](const char *word, size_t from) {
        for (size_t i = from; i < t.size(); ++i)
            if (t[i].Is(word) && KQYIsStandaloneWord(text, t[i].Start, t[i].After()))
                return i;
        return t.size();
    };
    // Groups are single tokens here, so an ON or AS inside a parenthesised query is not taken for
    // a clause of the rule.
    size_t on = find("ON", k);
    if (on < t.size()) {
        tokens->AddToken(t[on].Text, t[on].Start, t[on].After());
        k = on + 1;
    }
    size_t as = find("AS", k);
    if (as < t.size()) {
        tokens->AddToken(t[as].Text, t[as].Start, t[as].After());
        k = as + 1;
    }
    if (HasFieldsClause()) {
        const size_t fields = find("FIELDS", k);
        if (fields < t.size())
            tokens->AddToken(t[fields].Text, t[fields].Start, t[fields].After());
    }
    const size_t message = find("MESSAGE", k);
    if (message < t.size())
        tokens->AddToken(t[message].Text, t[message].Start, t[message].After());
    return tokens.release();
}

void TKQYCreateRuleStatement::Parse(const QString &source, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(source, map, pos);
    // Tokenize strips the same source in the same way, so its 1-based places fit this text.
    const QString text = KQYStripTerminators(source);
    std::unique_ptr<TKQYTokens> tokens(Tokenize(source, pos));
    SetRuleName(tokens->ClauseText(text, QStringLiteral("RULE")));
    const TKQYToken *on = tokens->FindToken(QStringLiteral("ON"));
    if (!on)
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺On子句"), {KQYTrim(source)}, pos);
    const QString onText = on->ValueText(text);
    // Both pos and StartPos count from 1, hence the - 1: pos 101 and StartPos 22 give 122.
    SetPosition(this, map, QStringLiteral("On"), pos + on->StartPos - 1);
    if (KQYIsParenGroup(onText)) {
        int offset = 0;
        OnSelect->SetText(KQYStripParenGroups(onText, offset));
    } else {
        SetTableName(onText);
    }
    const TKQYToken *as = tokens->FindToken(QStringLiteral("AS"));
    if (!as)
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺As子句"), {KQYTrim(source)}, pos);
    const QString asText = as->ValueText(text);
    SetPosition(this, map, QStringLiteral("As"), pos + as->StartPos - 1);

    QString condText = asText;
    int offset = 0;
    bool wrapped = false;
    const std::vector<TKQYScanToken> c = KQYScanClauseTokens(KQYStripTerminators(asText));
    size_t k = 0;
    bool negated = false;
    if (k < c.size() && c[k].Is("NOT")) {
        negated = true;
        ++k;
    }
    // The brackets come off only when the whole condition is [NOT] EXISTS and one group. "NOT
    // EXISTS(SELECT ...)" has three tokens and k is 1, so 1 + 2 == 3 holds and Exists becomes
    // false. "EXISTS(...) AND a = 1" has more tokens and stays whole in condText.
    if (k + 2 == c.size() && c[k].Is("EXISTS") && c[k + 1].IsGroup() && c[k + 1].Text.startsWith(QLatin1Char('('))) {
        condText = c[k + 1].Text.mid(1, c[k + 1].Text.size() - 2);
        Exists = !negated;
        offset = 1;
        wrapped = true;
    }
    const int condPos = pos - 1 + as->ValueStart + offset;
    // The kind is read from the unwrapped text: a SELECT becomes a query condition, anything else
    // an expression. It gets no owner here because SetCondition takes it over.
    TKQYStatement *condition = nullptr;
    if (TKQYParser::StatementKind(condText) == TKQYSelectStatement::kKind)
        condition = TKQYObject::Create<TKQYSelectStatement>(nullptr, map, condPos, condText);
    else
        condition = TKQYObject::Create<TKQYExprStatement>(nullptr, map, condPos, condText);
    SetCondition(condition);
    BareQuery = !wrapped && condition->Kind() == TKQYSelectStatement::kKind;
    if (BareQuery)
        Exists = false;

    const TKQYToken *fields = HasFieldsClause() ? tokens->FindToken(QStringLiteral("FIELDS")) : nullptr;
    if (fields)
        RuleFields->Parse(fields->ValueText(text), map, pos - 1 + fields->ValueStart);
    const TKQYToken *message = tokens->FindToken(QStringLiteral("MESSAGE"));
    if (!message)
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺Message子句"), {KQYTrim(source)}, pos);
    SetMessage(message->ValueText(text));
    SetPosition(this, map, QStringLiteral("Message"), pos + message->StartPos - 1);
}

// Exists and BareQuery matter only for a query condition: a bare one follows AS directly, others
// go inside EXISTS or NOT EXISTS. An expression is written with indent 0, since lead already
// stands before AS.
QString TKQYCreateRuleStatement::GetText(int indent) const
{
    const QString lead = SpaceStr(indent);
    QString s = lead + QLatin1String("CREATE ") + RuleKeyword() + QLatin1String(" RULE ");
    if (!RuleName.isEmpty())
        s += RuleName;
    if (!TableName.isEmpty())
        s += QLatin1String(" ON ") + TableName;
    else
        s += QLatin1String(" ON (\r\n") + OnSelect->GetText(indent + 2) + QLatin1Char(')');
    if (Condition) {
        if (Condition->Kind() != TKQYExprStatement::kKind) {
            if (BareQuery)
                s += QLatin1String(" AS\r\n") + Condition->GetText(indent + 2);
            else
                s += (Exists ? QLatin1String(" AS EXISTS(") : QLatin1String(" AS NOT EXISTS(")) + QLatin1String("\r\n") +
                     Condition->GetText(indent + 2) + QLatin1Char(')');
        } else {
            s += QLatin1String("\r\n") + lead + QLatin1String("AS ") + Condition->GetText(0);
        }
    }
    if (RuleFields->Count() > 0)
        s += QLatin1String("\r\n") + lead + QLatin1String("FIELDS ") + RuleFields->GetText(0);
    if (!Message.isEmpty())
        s += QLatin1String("\r\n") + lead + QLatin1String("MESSAGE ") + Message;
    return s;
}

void TKQYCreateRuleStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    // The table may be a variable, a function or a macro, but not a temporary table. Without a
    // table name, the ON query is checked if it has blocks.
    if (!TableName.isEmpty())
        CheckTableName(TableName, GetPosition(this, map, QStringLiteral("On")), true, false, true, true);
    else if (OnSelect->Blocks->Count() > 0)
        OnSelect->Check(baseDir, context, map);
    if (!Condition)
        RaiseKQYError(KQYText("缺约束条件"), 1);
    Condition->Check(baseDir, context, map);
}

void TKQYCreateRuleStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    TKQYStatement::RenameIdentifiers(map, secondMap);
    if (OnSelect->Blocks->Count() > 0)
        OnSelect->RenameIdentifiers(map, secondMap);
    if (Condition)
        Condition->RenameIdentifiers(map, secondMap);
}

void TKQYCreateRuleStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    TKQYStatement::ReplaceVariables(values);
    if (Condition)
        Condition->ReplaceVariables(values);
}

bool TKQYCreateRuleStatement::HasMacroReference()
{
    return Condition && Condition->HasMacroReference();
}

void TKQYCreateRuleStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYCreateRuleStatement *>(source);
    RuleName = other->RuleName;
    TableName = other->TableName;
    OnSelect->Assign(other->OnSelect);
    // The condition is cloned so that each rule owns its own object; a source without one removes
    // this rule's condition.
    SetCondition(other->Condition ? static_cast<TKQYStatement *>(Clone(other->Condition)) : nullptr);
    Exists = other->Exists;
    BareQuery = other->BareQuery;
    RuleFields->Assign(other->RuleFields);
    Message = other->Message;
}

// Condition is emptied but not deleted, so its kind stays until SetCondition replaces it. The null
// tests allow a call before Initialize has created the parts.
void TKQYCreateRuleStatement::Clear()
{
    TableName.clear();
    RuleName.clear();
    Message.clear();
    if (OnSelect)
        OnSelect->Clear();
    if (Condition)
        Condition->Clear();
    if (RuleFields)
        RuleFields->Clear();
    Exists = false;
    BareQuery = false;
}
