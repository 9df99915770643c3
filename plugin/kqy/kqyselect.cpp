/*
 * Splits the text of a SELECT statement into clauses, builds a tree of blocks, joins and
 * sub-selects from them, and renders, checks, copies and rewrites that tree. Tokenize marks the
 * keywords that open a clause, Parse cuts the text between the marks, and the pieces go to the
 * part objects of the current block or join. A source in parentheses sends its inner text back
 * through Parse, which is how trees nest. Script positions travel along with the pieces, and Check
 * later looks them up under the property names that Parse stored.
 */
#include "kqy/kqyselect.h"

#include "kqy/kqydeclarestatements.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqytokens.h"
#include "kqy/kqyvarcodeanalyzer.h"
#include "shared/vastotextparser.h"

#include <memory>

namespace {

// pos is the script position of the first character of the trimmed text, so both members can be
// handed to a part's Parse as they are.
struct SelectClause {
    QString text;
    int pos = 0;
};

bool nameIs(const TKQYToken *token, const char *name)
{
    return token->Name == QLatin1String(name);
}

// The text of token i's clause (positions in the script); the empty text is an error for the
// keywords that carry one.
SelectClause selectClauseAt(const TKQYTokens &tokens, int i, const QString &text, int pos)
{
    const TKQYToken *token = tokens.Token(i);
    const int count = tokens.TokenCount();
    // Token positions are one-based. Behind the last token a clause runs to size() + 1, the
    // position just after the text.
    auto startOf = [&](int k) { return k < count ? tokens.Token(k)->StartPos : text.size() + 1; };
    int from = token->ValueStart;
    int to = 0;
    if (nameIs(token, "SELECT")) {
        // ValueStart may already lie behind DISTINCT and TOP, whose tokens follow SELECT in the
        // list, so tokens up to that point are skipped. In "SELECT DISTINCT a FROM t" ValueStart
        // is 16, DISTINCT at 8 is passed over, and the field list ends at FROM, position 19.
        int k = i + 1;
        while (k < count && tokens.Token(k)->StartPos <= from)
            ++k;
        to = startOf(k);
    } else if (nameIs(token, "FROM") || nameIs(token, "AS") || nameIs(token, "ON") || nameIs(token, "JOIN") ||
               nameIs(token, "INTO") || nameIs(token, "WHERE") || nameIs(token, "HAVING")) {
        to = startOf(i + 1);
    } else if (nameIs(token, "TOP")) {
        // The field list follows the TOP value without a keyword between them, so the clause is
        // cut to the first scanned token. With nothing to scan, to equals from and the empty-value
        // error below is raised.
        const std::vector<TKQYScanToken> value = KQYScanClauseTokens(text.mid(from - 1));
        if (!value.empty()) {
            to = from + value.front().After() - 1;
            from += value.front().Start - 1;
        } else {
            to = from;
        }
    } else if (nameIs(token, "ORDER") || nameIs(token, "GROUP")) {
        // Tokenize adds ORDER and GROUP only together with BY, so script text cannot trigger this
        // assertion. The value starts after BY and ends at the token behind it.
        if (i + 1 >= count || !nameIs(tokens.Token(i + 1), "BY"))
            KQYAssertionFailure(__LINE__);
        from = tokens.Token(i + 1)->ValueStart;
        to = startOf(i + 2);
    } else {
        // Join types, UNION, ALL, DISTINCT and BY carry no text; they return here so that the
        // empty-value error is not raised for them.
        return {};
    }
    const QString raw = text.mid(from - 1, qMax(0, to - from));
    // Blanks trimmed from the front are added to the position. In "SELECT DISTINCT a FROM t" with
    // pos 1, raw is " a " from 16, which gives 1 + 16 - 1 + 1 = 17, the place of the a.
    SelectClause clause{KQYTrim(raw), pos + from - 1 + LeadingBlankCount(raw)};
    if (clause.text.isEmpty())
        RaiseKQYErrorFmt(KQYText("%s值不能为空"), {token->Name}, pos + token->StartPos - 1);
    return clause;
}

// An empty field means the clause has not been seen yet. This holds because selectClauseAt raises
// an error for empty clause text, so a clause that was stored is never empty.
void setClauseOnce(const char *label, const QString &text, int pos, QString &field)
{
    if (!field.isEmpty())
        RaiseKQYErrorFmt(KQYText("%s子句已存在"), {QLatin1String(label)}, pos);
    field = text;
}

// The counterpart of setClauseOnce for clauses kept as objects: a part that already renders to
// some text has been parsed before, and a second parse is refused.
void parseClauseOnce(const char *label, const SelectClause &clause, TKQYObject *object, TKQYMapInfos *map)
{
    if (!GetObjectText(object).isEmpty())
        RaiseKQYErrorFmt(KQYText("%s子句已存在"), {QLatin1String(label)}, clause.pos);
    object->Parse(clause.text, map, clause.pos);
}

// Whether the select field is written "@name := expression".
bool isAssignmentField(const TKQYSelectField *field)
{
    if (!field->FieldName.isEmpty())
        return false;
    // For "@n := Count(*)" the first three tokens are "@n", ":" and "=". The colon and the equals
    // sign are expected as separate tokens, and what follows them is not examined here.
    const std::vector<TKQYScanToken> tokens = KQYScanClauseTokens(field->ValueText());
    return tokens.size() >= 3 && tokens[0].Text.startsWith(QLatin1Char('@')) && tokens[1].Text == QLatin1String(":") &&
           tokens[2].Text == QLatin1String("=");
}

// A source that starts with "$" inside parentheses is a macro table; the position is that of
// the text inside.
bool isMacroSource(const QString &inner)
{
    return KQYTrim(inner).startsWith(QLatin1Char('$'));
}

void collectTableVariables(const QString &table, QStringList &names)
{
    if (!table.isEmpty())
        TKQYVarCodeAnalyzer::CollectVariableWords(table, &names);
}

// The second map is applied first and the first map works on its result, so a word renamed by
// secondMap from a to b and by map from b to c ends up as c. Either map may be null.
QString renamedTable(const QString &table, TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    QString t = table;
    if (t.isEmpty())
        return t;
    if (secondMap)
        t = TKQYVarCodeAnalyzer::RenameWords(t, secondMap);
    if (map)
        t = TKQYVarCodeAnalyzer::RenameWords(t, map);
    return t;
}

// Indexed by JoinType. The order must match the types array in TKQYSelectStatement::Parse; the
// value 5 stands for a plain JOIN and lies outside this array.
const char *const kJoinWords[] = {"INNER JOIN ", "LEFT JOIN ", "RIGHT JOIN ", "FULL JOIN ", "CROSS JOIN "};

} // namespace

// ---- TKQYSelectJoin

TKQYSelectJoin::~TKQYSelectJoin()
{
    // The join owns both parts; the parent passed at creation does not relieve it of deleting
    // them.
    delete OnCondition;
    delete SubSelect;
}

void TKQYSelectJoin::Initialize(TKQYMapInfos *map)
{
    TKQYObject::Initialize(map);
    JoinType = 0;
    OnCondition = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
    // Creating a select statement creates just an empty block list, not a block, so the chain from
    // join to sub-select to block ends here instead of recursing forever.
    SubSelect = TKQYObject::Create<TKQYSelectStatement>(this, map, 0, QString());
}

// A join is not parsed from its own text. TKQYSelectStatement::Parse fills its members one by one,
// and a direct call runs into the assertion.
void TKQYSelectJoin::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    KQYAssertionFailure(__LINE__);
}

// Keeps the source either a table or a sub-select: setting one empties the other. "(SELECT a FROM
// t)" loses its outer parentheses and goes to SubSelect, anything else becomes the table name.
// Alias, join type and condition stay as they were.
void TKQYSelectJoin::SetTable(const QString &text)
{
    const QString t = KQYTrim(text);
    if (KQYIsParenGroup(t)) {
        TableName.clear();
        SubSelect->SetText(t.mid(1, t.size() - 2));
    } else {
        TableName = t;
        SubSelect->Clear();
    }
}

// Insists on a source and leaves the rendering to JoinText, which also accepts an incomplete join.
QString TKQYSelectJoin::GetText(int indent) const
{
    if (TableName.isEmpty() && SubSelect->BlockCount() == 0)
        KQYAssertionFailure(__LINE__);
    return JoinText(indent);
}

QString TKQYSelectJoin::JoinText(int indent) const
{
    // The bound check is needed because a plain join has type 5, one past the last entry of
    // kJoinWords.
    QString text = SpaceStr(indent) + QLatin1String(JoinType < 5 ? kJoinWords[JoinType] : "JOIN ");
    if (!TableName.isEmpty())
        text += TableName;
    else if (SubSelect->BlockCount() > 0)
        text += QLatin1String("(\r\n") + SubSelect->GetText(indent + 2) + QLatin1Char(')');
    if (!AliasName.isEmpty())
        text += QLatin1String(" AS ") + AliasName;
    if (!OnCondition->Text.isEmpty())
        text += QLatin1String(" ON ") + OnCondition->Text;
    return text;
}

void TKQYSelectJoin::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    auto illegal = [&] {
        // JoinText is used for the message because GetText would assert on the very join without a
        // source that has to be reported.
        RaiseKQYErrorFmt(KQYText("非法Join子句[%s]"), {KQYTrim(JoinText(0))}, GetPosition(this, map));
    };
    // Exactly one kind of source is accepted: a table name together with a sub-select is illegal,
    // and so is neither of them.
    if (!TableName.isEmpty()) {
        CheckTableName(TableName, GetPosition(this, map, QStringLiteral("TableName")), true, true, true, true);
        if (SubSelect->BlockCount() > 0)
            illegal();
    } else if (SubSelect->BlockCount() == 0) {
        illegal();
    } else {
        SubSelect->Check(baseDir, context, map);
    }
    if (!AliasName.isEmpty())
        CheckTableName(AliasName, GetPosition(this, map, QStringLiteral("AliasName")), true, false, false, false);
    OnCondition->Check(baseDir, context, map);
}

void TKQYSelectJoin::Clear()
{
    TableName.clear();
    AliasName.clear();
    JoinType = 0;
    // The null tests allow Clear on a join whose parts have not been created yet.
    if (OnCondition)
        OnCondition->Clear();
    if (SubSelect)
        SubSelect->Clear();
}

void TKQYSelectJoin::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    // The cast checks nothing, so source must really be a join. The parts are copied by their own
    // Assign into the objects this join already owns; the pointers are not taken over.
    const auto *s = static_cast<const TKQYSelectJoin *>(source);
    TableName = s->TableName;
    AliasName = s->AliasName;
    JoinType = s->JoinType;
    OnCondition->Assign(s->OnCondition);
    SubSelect->Assign(s->SubSelect);
}

void TKQYSelectJoin::CollectVariables(QStringList &names)
{
    SubSelect->CollectVariables(names);
    OnCondition->CollectVariables(names);
}

void TKQYSelectJoin::CollectFunctions(TKQYNameTable &names)
{
    SubSelect->CollectFunctions(names);
    OnCondition->CollectFunctions(names);
}

void TKQYSelectJoin::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    SubSelect->RenameIdentifiers(map, secondMap);
    OnCondition->RenameIdentifiers(map, secondMap);
}

void TKQYSelectJoin::ReplaceVariables(const TKQYVariableValues &values)
{
    SubSelect->ReplaceVariables(values);
    OnCondition->ReplaceVariables(values);
}

bool TKQYSelectJoin::HasMacroReference()
{
    return SubSelect->HasMacroReference() || OnCondition->HasMacroReference();
}

// ---- TKQYSelectBlock

TKQYSelectBlock::~TKQYSelectBlock()
{
    delete Fields;
    delete Assignments;
    delete FromSelect;
    delete Joins;
    delete GroupBy;
    delete OrderBy;
    delete Having;
    delete Where;
}

void TKQYSelectBlock::Initialize(TKQYMapInfos *map)
{
    TKQYObject::Initialize(map);
    // All eight parts exist from here on, even for clauses the statement lacks. Absence is
    // expressed by an empty part, so the other methods test counts or text and not pointers.
    Fields = TKQYObject::Create<TKQYSelectFields>(this, map, 0, QString());
    Assignments = TKQYObject::Create<TKQYAssignVarStatements>(this, map, 0, QString());
    FromSelect = TKQYObject::Create<TKQYSelectStatement>(this, map, 0, QString());
    Joins = TKQYObject::Create<TKQYSelectJoins>(this, map, 0, QString());
    GroupBy = TKQYObject::Create<TKQYExprStatements>(this, map, 0, QString());
    OrderBy = TKQYObject::Create<TKQYOrderBys>(this, map, 0, QString());
    Having = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
    Where = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

// Like a join, a block is filled piece by piece from TKQYSelectStatement::Parse and asserts when
// parsed directly.
void TKQYSelectBlock::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    KQYAssertionFailure(__LINE__);
}

// Runs the action on the eight owned objects only. TableName, AliasName, Top and Into are plain
// strings and are not reached, which is why callers that care about the table name handle it after
// the loop. The order here is also the order in which the parts add to the collected names.
void TKQYSelectBlock::ForEachPart(const std::function<void(TKQYObject *)> &action) const
{
    for (TKQYObject *part : std::initializer_list<TKQYObject *>{FromSelect, Joins, Where, Having, Assignments, Fields,
                                                                GroupBy, OrderBy})
        action(part);
}

QString TKQYSelectBlock::GetText(int indent) const
{
    const QString I = SpaceStr(indent);
    QString text = I + QLatin1String("SELECT");
    if (Distinct)
        text += QLatin1String(" DISTINCT");
    if (!Top.isEmpty())
        text += QLatin1String(" TOP ") + Top;
    // A block has either assignments or fields. Assignments go on a line each, with the comma
    // closing the line before.
    if (Assignments->Count() == 0) {
        // Rendered without indent first to see whether the list spans lines. If it does, it is
        // rendered again two columns deeper below SELECT, otherwise it stays on the SELECT line.
        const QString fields = Fields->GetText(0);
        if (fields.contains(QLatin1Char('\r')) || fields.contains(QLatin1Char('\n')))
            text += QLatin1String("\r\n") + Fields->GetText(indent + 2);
        else
            text += QLatin1Char(' ') + fields;
    } else {
        for (int i = 0; i < Assignments->Count(); ++i)
            text += QLatin1String(i == 0 ? "\r\n" : ",\r\n") + Assignments->Item(i)->GetText(indent + 2);
    }
    if (!Into.isEmpty())
        text += QLatin1String("\r\n") + I + QLatin1String("INTO ") + Into;
    // The source has three forms. A sub-select is written in parentheses; a macro table such as
    // "$x" gets back the parentheses that Parse removed, so "FROM ($x)" survives a round trip; any
    // other name is written bare. A block without a source writes no FROM.
    if (FromSelect->BlockCount() > 0)
        text += QLatin1String("\r\n") + I + QLatin1String("FROM (\r\n") + FromSelect->GetText(indent + 2) + QLatin1Char(')');
    else if (TableName.startsWith(QLatin1Char('$')))
        text += QLatin1String("\r\n") + I + QLatin1String("FROM (") + TableName + QLatin1Char(')');
    else if (!TableName.isEmpty())
        text += QLatin1String("\r\n") + I + QLatin1String("FROM ") + TableName;
    if (!AliasName.isEmpty())
        text += QLatin1String(" AS ") + AliasName;
    if (Joins->Count() > 0)
        text += QLatin1String("\r\n") + Joins->GetText(indent);
    if (!Where->Text.isEmpty())
        text += QLatin1String("\r\n") + I + QLatin1String("WHERE ") + Where->Text;
    if (GroupBy->Count() > 0)
        text += QLatin1String("\r\n") + I + QLatin1String("GROUP BY ") + GroupBy->GetText(0);
    if (OrderBy->Count() > 0)
        text += QLatin1String("\r\n") + I + QLatin1String("ORDER BY ") + OrderBy->GetText(0);
    if (!Having->Text.isEmpty())
        text += QLatin1String("\r\n") + I + QLatin1String("HAVING ") + Having->Text;
    return FoldLines(text, indent, 100);
}

void TKQYSelectBlock::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    if (!TableName.isEmpty())
        CheckTableName(TableName, GetPosition(this, map, QStringLiteral("TableName")), true, true, true, true);
    if (!AliasName.isEmpty())
        CheckTableName(AliasName, GetPosition(this, map, QStringLiteral("AliasName")), true, false, false, false);
    bool integer = false;
    // Top may be a number or a variable. "10" converts and passes, while other text that is not
    // empty must be a valid variable name.
    Top.toInt(&integer);
    if (!Top.isEmpty() && !integer)
        CheckVariableName(Top, GetPosition(this, map, QStringLiteral("Top")));
    if (!Into.isEmpty())
        CheckTableName(Into, GetPosition(this, map, QStringLiteral("Into")), true, true, false, false);
    if (FromSelect->BlockCount() > 0)
        FromSelect->Check(baseDir, context, map);
    // Fields and assignments exclude each other: without assignments at least one field is
    // required, with assignments none may be left. Parse keeps to this by clearing the fields once
    // it has filled the assignments.
    if (Assignments->Count() == 0) {
        if (Fields->Count() == 0)
            RaiseKQYError(KQYText("Select语句缺字段定义"), GetPosition(this, map));
        Fields->Check(baseDir, context, map);
    } else {
        if (Fields->Count() > 0)
            RaiseKQYError(KQYText("批量赋值的Select语句不允许定义字段"), GetPosition(this, map));
        Assignments->Check(baseDir, context, map);
    }
    GroupBy->Check(baseDir, context, map);
    OrderBy->Check(baseDir, context, map);
    Joins->Check(baseDir, context, map);
    Where->Check(baseDir, context, map);
    Having->Check(baseDir, context, map);
}

void TKQYSelectBlock::Clear()
{
    UnionAll = Distinct = false;
    TableName.clear();
    AliasName.clear();
    Top.clear();
    Into.clear();
    // Fields is tested on behalf of all eight parts, since Initialize creates them together.
    // Before that, ForEachPart would hand null pointers to the action.
    if (Fields)
        ForEachPart([](TKQYObject *part) { part->Clear(); });
}

void TKQYSelectBlock::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    const auto *s = static_cast<const TKQYSelectBlock *>(source);
    UnionAll = s->UnionAll;
    Distinct = s->Distinct;
    TableName = s->TableName;
    AliasName = s->AliasName;
    Top = s->Top;
    Into = s->Into;
    // The parts of both blocks exist even when empty, so an empty part in the source also empties
    // the one here.
    Fields->Assign(s->Fields);
    Assignments->Assign(s->Assignments);
    FromSelect->Assign(s->FromSelect);
    Joins->Assign(s->Joins);
    GroupBy->Assign(s->GroupBy);
    OrderBy->Assign(s->OrderBy);
    Having->Assign(s->Having);
    Where->Assign(s->Where);
}

void TKQYSelectBlock::CollectVariables(QStringList &names)
{
    ForEachPart([&](TKQYObject *part) { part->CollectVariables(names); });
    collectTableVariables(TableName, names);
}

void TKQYSelectBlock::CollectFunctions(TKQYNameTable &names)
{
    ForEachPart([&](TKQYObject *part) { part->CollectFunctions(names); });
}

void TKQYSelectBlock::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    ForEachPart([&](TKQYObject *part) { part->RenameIdentifiers(map, secondMap); });
    TableName = renamedTable(TableName, map, secondMap);
}

void TKQYSelectBlock::ReplaceVariables(const TKQYVariableValues &values)
{
    ForEachPart([&](TKQYObject *part) { part->ReplaceVariables(values); });
    if (!TableName.isEmpty())
        TableName = TKQYVarCodeAnalyzer::ReplaceVariableWords(TableName, values);
}

bool TKQYSelectBlock::HasMacroReference()
{
    bool any = false;
    // Once a part has reported a macro, the remaining ones are visited but no longer asked.
    ForEachPart([&](TKQYObject *part) { any = any || part->HasMacroReference(); });
    return any || TableName.startsWith(QLatin1Char('$'));
}

// ---- TKQYSelectStatement

TKQYSelectStatement::~TKQYSelectStatement()
{
    delete Blocks;
}

void TKQYSelectStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    // The list starts empty, and BlockCount() == 0 is how owners recognise that there is no
    // sub-select.
    Blocks = TKQYObject::Create<TKQYItemList>(this, map, 0, QString());
}

void TKQYSelectStatement::Clear()
{
    if (Blocks)
        Blocks->Clear();
}

void TKQYSelectStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    Blocks->Assign(static_cast<const TKQYSelectStatement *>(source)->Blocks);
}

// Returns a new list that the caller must delete. Only keywords that matter to Parse become
// tokens; other words are passed over and stay inside the text of the clause before them.
// Positions count in the text without its terminators, so clauses must be cut from that same text.
TKQYTokens *TKQYSelectStatement::Tokenize(const QString &source, int pos)
{
    const QString text = KQYStripTerminators(source);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    const int n = int(t.size());
    if (n == 0 || !t[0].Is("SELECT"))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)},
                         pos + (n == 0 ? LeadingBlankCount(text) : t[0].Start - 1));
    // Held by a smart pointer until the end so that an exception on the way does not leak the
    // list.
    std::unique_ptr<TKQYTokens> tokens(new TKQYTokens());
    auto add = [&](int k) { return tokens->AddToken(t[size_t(k)].Text, t[size_t(k)].Start, t[size_t(k)].After()); };
    auto has = [&](int k) { return k < n; };
    auto isAt = [&](int k, const char *word) { return k < n && t[size_t(k)].Is(word); };
    // Looks back at tokens already accepted, not at words scanned; back == 1 is the latest one. ON
    // and AS depend on this to tell their clause use from other uses.
    auto lastIs = [&](int back, const char *name) {
        const int count = tokens->TokenCount();
        return count >= back && tokens->Token(count - back)->Name == QLatin1String(name);
    };
    // A word after the source that is none of these is an alias written without AS.
    auto endsSource = [&](int k) {
        for (const char *word : {"WHERE", "AS", "INTO", "LEFT", "RIGHT", "FULL", "INNER", "CROSS", "JOIN", "GROUP",
                                 "ORDER", "HAVING", "UNION", ")"})
            if (t[size_t(k)].Is(word))
                return true;
        return false;
    };
    // Gives an alias without AS the same token as one with it. The value starts at the token
    // itself: in "SELECT a FROM t x" an AS token is placed at 17 with its value at 17, so FROM
    // ends before the x and the alias clause is "x".
    auto addAlias = [&](int k) { tokens->AddToken(QStringLiteral("AS"), t[size_t(k)].Start, t[size_t(k)].Start); };
    // Points to the SELECT of the current block so that DISTINCT and TOP can move its ValueStart.
    // It is used after further AddToken calls, so the list must keep its tokens at fixed
    // addresses.
    TKQYToken *select = nullptr;
    int i = 0;
    while (i < n) {
        const TKQYScanToken &token = t[size_t(i)];
        if (!IsSelectKeyword(token.Text)) {
            ++i;
            continue;
        }
        const QString word = token.Text.toUpper();
        if (word == QLatin1String("SELECT")) {
            select = add(i++);
        } else if (word == QLatin1String("DISTINCT")) {
            add(i);
            // Moves the start of the field list behind the word, otherwise DISTINCT would be read
            // as part of the first field.
            if (select)
                select->ValueStart = token.After();
            ++i;
        } else if (word == QLatin1String("TOP")) {
            add(i++);
            if (has(i)) {
                // The TOP value is stepped over as well, so the field list of "SELECT TOP 10 a"
                // starts after the 10.
                if (select)
                    select->ValueStart = t[size_t(i)].After();
                ++i;
            }
        } else if (word == QLatin1String("ORDER") || word == QLatin1String("GROUP")) {
            // Steps over ORDER, BY and the first token of the expression, so that this token is
            // not tested as a keyword. Without BY the word is taken as ordinary text.
            if (isAt(i + 1, "BY")) {
                add(i);
                add(i + 1);
                i += 3;
            } else {
                ++i;
            }
        } else if (word == QLatin1String("UNION")) {
            // UNION ALL is added whatever follows, and Parse then reports a missing SELECT. A bare
            // UNION counts only directly before SELECT.
            if (isAt(i + 1, "ALL")) {
                add(i);
                add(i + 1);
                i += 2;
            } else {
                if (isAt(i + 1, "SELECT"))
                    add(i);
                ++i;
            }
        } else if (word == QLatin1String("FROM") || word == QLatin1String("JOIN")) {
            // The source must be stepped over before looking for an alias, together with any
            // argument group, so that in "FROM f(1) x" the x is found and not the group.
            add(i++);
            if (has(i))
                ++i; // the source
            if (has(i) && t[size_t(i)].IsGroup())
                ++i; // the arguments of a table-valued call
            // A keyword after a joined source ends it as after FROM: otherwise a join written
            // before WHERE would read WHERE as its alias.
            if (has(i) && !endsSource(i) && !(word == QLatin1String("JOIN") && t[size_t(i)].Is("ON")))
                addAlias(i++);
        } else if (word == QLatin1String("INTO") || word == QLatin1String("WHERE") || word == QLatin1String("HAVING")) {
            // The token after the keyword begins the value and is skipped without being tested as
            // a keyword.
            add(i);
            i += 2;
        } else if (word == QLatin1String("ON")) {
            // ON belongs to a join only directly after its source or the alias of that source, so
            // the last tokens must be JOIN or JOIN and AS.
            if (lastIs(1, "JOIN") || (tokens->TokenCount() >= 3 && lastIs(2, "JOIN") && lastIs(1, "AS"))) {
                add(i);
                i += 2;
            } else {
                ++i;
            }
        } else if (word == QLatin1String("AS")) {
            // Only a table alias is of interest. In "SELECT a AS b FROM t" the latest token is
            // still SELECT, so the field's AS is left in the field list.
            if (tokens->TokenCount() >= 2 && (lastIs(1, "FROM") || lastIs(1, "JOIN"))) {
                add(i);
                i += 2;
            } else {
                ++i;
            }
        } else if (word == QLatin1String("INNER") || word == QLatin1String("CROSS")) {
            // The join type is a token of its own and the JOIN word is handled in the next round.
            // Parse relies on the type standing directly before JOIN in the list.
            if (isAt(i + 1, "JOIN"))
                add(i);
            ++i;
        } else if (word == QLatin1String("LEFT") || word == QLatin1String("RIGHT") || word == QLatin1String("FULL")) {
            // LEFT and RIGHT count only before JOIN, so a call such as LEFT(a, 2) in the field
            // list is left alone. An OUTER between them is dropped, which keeps LEFT next to JOIN
            // in the token list.
            if (isAt(i + 1, "JOIN")) {
                add(i);
            } else if (isAt(i + 1, "OUTER") && isAt(i + 2, "JOIN")) {
                add(i);
                ++i;
            }
            ++i;
        } else {
            ++i;
        }
    }
    return tokens.release();
}

void TKQYSelectStatement::Parse(const QString &source, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(source, map, pos);
    // Sub-selects bring this method back into itself through FromSelect and SubSelect, so the
    // guard has to live for the whole call.
    TKQYNestingGuard guard(pos + LeadingBlankCount(source));
    if (KQYTrim(source).isEmpty())
        RaiseKQYError(KQYText("非法Select语句，不能为空"), pos);
    const QString text = KQYStripTerminators(source);
    // Tokenize gets the stripped text, the one selectClauseAt cuts from below; its positions would
    // not fit any other string.
    std::unique_ptr<TKQYTokens> tokens(Tokenize(text, pos));
    const int count = tokens->TokenCount();
    auto at = [&](int k) { return pos + tokens->Token(k)->StartPos - 1; };
    // The sequence around each UNION is verified before a block is built, so the main loop can
    // rely on a SELECT following it.
    for (int k = 0; k < count; ++k) {
        if (!nameIs(tokens->Token(k), "UNION"))
            continue;
        const bool ok = (k + 1 < count && nameIs(tokens->Token(k + 1), "SELECT")) ||
                        (k + 2 < count && nameIs(tokens->Token(k + 1), "ALL") && nameIs(tokens->Token(k + 2), "SELECT"));
        if (!ok)
            RaiseKQYError(KQYText("Union后面必须是All或Select"), at(k));
    }
    std::unique_ptr<TKQYSelectBlock> block;
    // The ALL of a UNION describes the block after it, but is read before that block exists. It
    // waits here until the block is finished. For "A UNION ALL B", A gets false and B gets true,
    // which is what GetText reads when it writes the separator before B.
    bool pendingAll = false;
    for (int k = 0; k < count; ++k) {
        const TKQYToken *token = tokens->Token(k);
        const QString &name = token->Name;
        const SelectClause clause = selectClauseAt(*tokens, k, text, pos);
        if (name == QLatin1String("SELECT")) {
            // UNION hands the current block over and leaves block empty, so a block still open
            // here means that no UNION came between.
            if (block)
                RaiseKQYError(KQYText("两个Select语句之间缺Union标识符"), at(k));
            block.reset(TKQYObject::Create<TKQYSelectBlock>(this, map, 0, QString()));
            SetPosition(block.get(), map, QString(), at(k));
            parseClauseOnce("Select", clause, block->Fields, map);
            TKQYSelectFields *fields = block->Fields;
            // The list counts as assignments only if it is not empty and every field is one; a
            // mixed list stays a list of fields.
            bool assignments = fields->Count() > 0;
            for (int f = 0; f < fields->Count() && assignments; ++f)
                assignments = isAssignmentField(fields->Field(f));
            if (assignments) {
                // The same text is parsed a second time with the same position, now as
                // assignments.
                block->Assignments->Parse(clause.text, map, clause.pos);
                // The first parse left entries for the fields and their values in the map. They
                // have to be removed before Clear, after which the objects can no longer be
                // reached through the list.
                if (map) {
                    for (int f = 0; f < fields->Count(); ++f) {
                        map->RemoveObject(fields->Field(f)->Value);
                        map->RemoveObject(fields->Field(f));
                    }
                }
                fields->Clear();
            }
            continue;
        }
        // Handled ahead of the test for an open block, because after UNION there is none until the
        // next SELECT.
        if (name == QLatin1String("ALL")) {
            pendingAll = true;
            continue;
        }
        if (!block)
            RaiseKQYError(KQYText("前面缺Select标识符"), at(k));
        if (name == QLatin1String("UNION")) {
            block->UnionAll = pendingAll;
            pendingAll = false;
            // The smart pointer gives up the block only after AddBlock has returned, so a failure
            // before that still frees it.
            AddBlock(block.get());
            block.release();
        } else if (name == QLatin1String("DISTINCT")) {
            if (block->Distinct)
                RaiseKQYError(KQYText("Distinct标识符已存在"), at(k));
            block->Distinct = true;
        } else if (name == QLatin1String("FROM")) {
            // One source per block, a table or a sub-select.
            if (!block->TableName.isEmpty() || block->FromSelect->BlockCount() > 0)
                RaiseKQYErrorFmt(KQYText("%s子句已存在"), {QStringLiteral("From")}, clause.pos);
            if (KQYIsParenGroup(clause.text)) {
                // offset is the distance from the opening parenthesis to the inner text; adding it
                // keeps positions inside a sub-select relative to the whole script.
                int offset = 0;
                const QString inner = KQYStripParenGroups(clause.text, offset);
                const int innerPos = clause.pos + offset;
                // A macro table is kept as a name without its parentheses; any other text in
                // parentheses must be a SELECT, and parsing it raises an error if it is not.
                if (isMacroSource(inner)) {
                    CheckTableName(inner, innerPos, true, true, true, true);
                    block->TableName = KQYTrim(inner);
                    SetPosition(block.get(), map, QStringLiteral("TableName"), innerPos + LeadingBlankCount(inner));
                } else {
                    block->FromSelect->Parse(inner, map, innerPos);
                }
            } else {
                CheckTableName(clause.text, clause.pos, true, true, true, true);
                block->TableName = clause.text;
                SetPosition(block.get(), map, QStringLiteral("TableName"), clause.pos);
            }
        } else if (name == QLatin1String("AS")) {
            CheckIdentifier(clause.text, KQYText("表别名"), clause.pos);
            // The token before AS tells whose alias it is: after FROM it names the block's source,
            // after JOIN the join added last. Tokenize produces AS in no other place.
            const TKQYToken *before = tokens->Token(k - 1);
            if (nameIs(before, "FROM")) {
                setClauseOnce("AS", clause.text, clause.pos, block->AliasName);
                SetPosition(block.get(), map, QStringLiteral("AliasName"), clause.pos);
            } else if (nameIs(before, "JOIN") && block->Joins->Count() > 0) {
                TKQYSelectJoin *join = block->Joins->Join(block->Joins->Count() - 1);
                setClauseOnce("AS", clause.text, clause.pos, join->AliasName);
                SetPosition(join, map, QStringLiteral("AliasName"), clause.pos);
            } else {
                KQYAssertionFailure(__LINE__);
            }
        } else if (name == QLatin1String("JOIN")) {
            // Right after the field list ("SELECT a JOIN u") the join is a plain one.
            if (k < 1)
                KQYAssertionFailure(__LINE__);
            std::unique_ptr<TKQYSelectJoin> join(TKQYObject::Create<TKQYSelectJoin>(block.get(), map, 0, QString()));
            SetPosition(join.get(), map, QString(), at(k));
            if (KQYIsParenGroup(clause.text)) {
                int offset = 0;
                const QString inner = KQYStripParenGroups(clause.text, offset);
                const int innerPos = clause.pos + offset;
                if (isMacroSource(inner)) {
                    CheckTableName(inner, innerPos, true, true, true, true);
                    join->TableName = KQYTrim(inner);
                    SetPosition(join.get(), map, QStringLiteral("TableName"), innerPos + LeadingBlankCount(inner));
                } else {
                    join->SubSelect->Parse(inner, map, innerPos);
                }
            } else {
                CheckTableName(clause.text, clause.pos, true, true, true, true);
                join->TableName = clause.text;
                SetPosition(join.get(), map, QStringLiteral("TableName"), clause.pos);
            }
            // The word before JOIN gives the type. In "FROM t LEFT JOIN u" it is LEFT and the type
            // becomes 1; after FROM, AS or SELECT nothing matches and 5, the plain join, remains.
            const QString &type = tokens->Token(k - 1)->Name;
            const char *const types[] = {"INNER", "LEFT", "RIGHT", "FULL", "CROSS"};
            join->JoinType = 5;
            for (uint8_t j = 0; j < 5; ++j)
                if (type == QLatin1String(types[j]))
                    join->JoinType = j;
            // The join must be in the list before its alias and condition are read, since AS and
            // ON look for the last join there.
            block->Joins->AddJoin(join.get());
            join.release();
        } else if (name == QLatin1String("ON")) {
            if (block->Joins->Count() == 0)
                KQYAssertionFailure(__LINE__);
            // A second condition for the same join is refused, but each new join starts with an
            // empty one.
            parseClauseOnce("On", clause, block->Joins->Join(block->Joins->Count() - 1)->OnCondition, map);
        } else if (name == QLatin1String("TOP")) {
            setClauseOnce("Top", clause.text, clause.pos, block->Top);
            SetPosition(block.get(), map, QStringLiteral("Top"), clause.pos);
        } else if (name == QLatin1String("INTO")) {
            CheckTableName(clause.text, clause.pos, true, true, false, false);
            setClauseOnce("Into", clause.text, clause.pos, block->Into);
            SetPosition(block.get(), map, QStringLiteral("Into"), clause.pos);
        } else if (name == QLatin1String("WHERE")) {
            parseClauseOnce("Where", clause, block->Where, map);
        } else if (name == QLatin1String("ORDER")) {
            parseClauseOnce("Order By", clause, block->OrderBy, map);
        } else if (name == QLatin1String("GROUP")) {
            parseClauseOnce("Group By", clause, block->GroupBy, map);
        } else if (name == QLatin1String("HAVING")) {
            parseClauseOnce("Having", clause, block->Having, map);
        }
    }
    // The last block has no UNION behind it to close it, so it is added here and takes over an ALL
    // read before it.
    if (block) {
        block->UnionAll = pendingAll;
        AddBlock(block.get());
        block.release();
    }
}

QString TKQYSelectStatement::GetText(int indent) const
{
    if (BlockCount() == 0)
        return QString();
    // The first block has no separator; each later one is preceded by a line chosen from its own
    // UnionAll, so the flag of block 0 has no effect on the text.
    QString text = Block(0)->GetText(indent);
    for (int i = 1; i < BlockCount(); ++i)
        text += QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String(Block(i)->UnionAll ? "UNION ALL\r\n" : "UNION\r\n") +
                Block(i)->GetText(indent);
    return text;
}

void TKQYSelectStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    // INTO is accepted only in a statement with a single block; with a UNION, an INTO in any block
    // is an error, the first block included.
    if (BlockCount() > 1) {
        for (int i = 0; i < BlockCount(); ++i)
            if (!Block(i)->Into.isEmpty())
                RaiseKQYError(KQYText("带Union的Select不允许有Into子句"), GetPosition(Block(i), map, QStringLiteral("Into")) - 4);
    }
    Blocks->Check(baseDir, context, map);
}
