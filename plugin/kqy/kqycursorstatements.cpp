/*
 * Parses, prints, checks and copies the cursor statements and the macro declaration. Each Parse
 * scans its text into tokens, checks the fixed words by index, stores the name and hands the
 * remaining text to a child object together with its shifted position, so that errors point into
 * the whole source. GetText rebuilds the statement from the stored fields, and Check validates
 * those fields again because they can also be set without parsing. Children are created in
 * Initialize, which therefore has to run before Parse, GetText, Check or Assign.
 */
#include "kqy/kqycursorstatements.h"

#include "kqy/kqyfunctions.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqyselect.h"
#include "kqy/kqystatements.h"
#include "shared/vastotextparser.h"

namespace {

// Token starts count from 1 and pos is the place of the text's first character, hence the minus 1.
// In "OPEN c1" with pos 100, c1 starts at 6 and gives 105. A missing token gives the end of the
// text, 107, so an error about something absent points behind the last character.
int cursorAtToken(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos)
{
    return index < tokens.size() ? pos + tokens[index].Start - 1 : pos + text.size();
}

// An index past the end is simply no match, so callers can test for a word without checking the
// token count first.
bool cursorIsWord(const std::vector<TKQYScanToken> &tokens, size_t index, const char *word)
{
    return index < tokens.size() && tokens[index].Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Returning normally proves that the token at index exists, which is why callers may then use
// t[index] directly. The message takes the whole trimmed statement, while the position marks the
// token that did not fit.
void cursorExpectWord(const std::vector<TKQYScanToken> &tokens, size_t index, const char *word, const QString &text, int pos,
                const char *message = "非法KQY语句[%s]")
{
    if (!cursorIsWord(tokens, index, word))
        RaiseKQYErrorFmt(KQYText(message), {KQYTrim(text)}, cursorAtToken(tokens, index, text, pos));
}

// A missing name becomes an empty string, which leaves the decision to the identifier check
// instead of reading past the tokens.
QString cursorTokenText(const std::vector<TKQYScanToken> &tokens, size_t index)
{
    return index < tokens.size() ? tokens[index].Text : QString();
}

} // namespace

// ---- the cursor base

void TKQYCursorStatement::TakeCursorName(const QString &name, TKQYMapInfos *map, int at)
{
    // The name is trimmed and stored first, and the check then runs on the stored form. The place
    // is recorded under the key "CursorName", the same key that Check uses to look it up.
    SetCursorName(name);
    CheckIdentifier(CursorName, KQYText("游标名"), at);
    SetPosition(this, map, QStringLiteral("CursorName"), at);
}

void TKQYCursorStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    // An empty name is reported at the statement as a whole, since there may be no name position
    // to point to. Only a name that is present goes on to the identifier check.
    TKQYStatement::Check(baseDir, context, map);
    if (CursorName.isEmpty())
        RaiseKQYError(KQYText("缺游标名"), GetPosition(this, map));
    CheckIdentifier(CursorName, KQYText("游标名"), GetPosition(this, map, QStringLiteral("CursorName")));
}

void TKQYCursorStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    // The cast is unchecked: source must be a cursor statement.
    CursorName = static_cast<const TKQYCursorStatement *>(source)->CursorName;
}

// ---- DECLARE CURSOR

TKQYDeclareCursorStatement::~TKQYDeclareCursorStatement()
{
    delete Select;
}

void TKQYDeclareCursorStatement::Initialize(TKQYMapInfos *map)
{
    TKQYCursorStatement::Initialize(map);
    // The query gets this statement as its parent and is owned by it; the destructor deletes it.
    Select = TKQYObject::Create<TKQYSelectStatement>(this, map, 0, QString());
}

void TKQYDeclareCursorStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYCursorStatement::Parse(text, map, pos);
    // Comments are left out of the tokens, so the fixed indexes below hold even when a comment
    // stands between two words.
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    cursorExpectWord(t, 0, "DECLARE", text, pos);
    cursorExpectWord(t, 1, "CURSOR", text, pos);
    TakeCursorName(cursorTokenText(t, 2), map, cursorAtToken(t, 2, text, pos));
    cursorExpectWord(t, 3, "FOR", text, pos, "非法语句[%s], 缺For子句");
    // After() is the 1-based place behind the token. In "DECLARE CURSOR c FOR SELECT ..." FOR ends
    // at 20, so After() is 21, the query text starts at offset 20 and its position is pos + 20.
    // Both expressions must use the same offset or errors in the query would be misplaced.
    Select->Parse(text.mid(t[3].After() - 1), map, pos + t[3].After() - 1);
}

QString TKQYDeclareCursorStatement::GetText(int indent) const
{
    // The query starts on its own line at the same indent as DECLARE, not one level deeper.
    return SpaceStr(indent) + QLatin1String("DECLARE CURSOR ") + CursorName + QLatin1String(" FOR\r\n") +
           Select->GetText(indent);
}

void TKQYDeclareCursorStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYCursorStatement::Check(baseDir, context, map);
    Select->Check(baseDir, context, map);
}

void TKQYDeclareCursorStatement::CollectVariables(QStringList &names)
{
    // This walk and those below run the base part first and then the query, so names inside the
    // SELECT are reached through the cursor declaration.
    TKQYCursorStatement::CollectVariables(names);
    Select->CollectVariables(names);
}

void TKQYDeclareCursorStatement::CollectFunctions(TKQYNameTable &names)
{
    TKQYCursorStatement::CollectFunctions(names);
    Select->CollectFunctions(names);
}

void TKQYDeclareCursorStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    TKQYCursorStatement::RenameIdentifiers(map, secondMap);
    Select->RenameIdentifiers(map, secondMap);
}

void TKQYDeclareCursorStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    TKQYCursorStatement::ReplaceVariables(values);
    Select->ReplaceVariables(values);
}

bool TKQYDeclareCursorStatement::HasMacroReference()
{
    return TKQYCursorStatement::HasMacroReference() || Select->HasMacroReference();
}

void TKQYDeclareCursorStatement::Clear()
{
    TKQYCursorStatement::Clear();
    // Select is null until Initialize has run, so clearing before that is harmless.
    if (Select)
        Select->Clear();
}

void TKQYDeclareCursorStatement::Assign(const TKQYObject *source)
{
    TKQYCursorStatement::Assign(source);
    // Fills this statement's own query from the other one. Copying the pointer instead would make
    // both destructors delete the same object.
    Select->Assign(static_cast<const TKQYDeclareCursorStatement *>(source)->Select);
}

// ---- OPEN, CLOSE, DEALLOCATE

void TKQYCursorActionStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYCursorStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    // One parser serves the three statements; the derived class supplies the expected word through
    // Word().
    cursorExpectWord(t, 0, Word(), text, pos);
    TakeCursorName(cursorTokenText(t, 1), map, cursorAtToken(t, 1, text, pos));
    // Exactly two tokens are allowed. In "OPEN c1 CLOSE c1" the name ends at 7, so the error is
    // placed at pos + 7, right behind the name where the semicolon belongs, and not at the extra
    // word.
    if (t.size() > 2)
        RaiseKQYError(KQYText(MissingSemicolon()), pos + t[1].After() - 1);
}

QString TKQYCursorActionStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String(Word()) + QLatin1Char(' ') + CursorName;
}

// ---- FETCH

TKQYFetchCursorStatement::~TKQYFetchCursorStatement()
{
    delete VarNames;
}

void TKQYFetchCursorStatement::Initialize(TKQYMapInfos *map)
{
    TKQYCursorStatement::Initialize(map);
    VarNames = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYFetchCursorStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYCursorStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    cursorExpectWord(t, 0, "FETCH", text, pos);
    cursorExpectWord(t, 1, "FROM", text, pos, "非法语句[%s]，缺From子句");
    TakeCursorName(cursorTokenText(t, 2), map, cursorAtToken(t, 2, text, pos));
    cursorExpectWord(t, 3, "INTO", text, pos, "非法语句[%s]，缺Into子句");
    // Everything behind INTO belongs to the variable list, with the same offset used for the text
    // and for its position.
    VarNames->Parse(text.mid(t[3].After() - 1), map, pos + t[3].After() - 1);
}

QString TKQYFetchCursorStatement::GetText(int indent) const
{
    QString text = SpaceStr(indent) + QLatin1String("FETCH FROM ") + CursorName + QLatin1String(" INTO");
    // With no variables the text ends in INTO without a trailing blank, so an incomplete statement
    // can still be printed.
    if (VarNames->Count() > 0)
        text += QLatin1Char(' ') + GetObjectText(VarNames);
    return text;
}

void TKQYFetchCursorStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYCursorStatement::Check(baseDir, context, map);
    if (VarNames->Count() == 0)
        RaiseKQYError(KQYText("缺变量"), GetPosition(this, map));
    // Each name is checked with the position of its own list item, so the error marks the bad
    // variable and not the whole FETCH.
    for (int i = 0; i < VarNames->Count(); ++i)
        CheckVariableName(VarNames->Strings(i), GetPosition(VarNames->Item(i), map));
}

void TKQYFetchCursorStatement::Clear()
{
    TKQYCursorStatement::Clear();
    if (VarNames)
        VarNames->Clear();
}

void TKQYFetchCursorStatement::Assign(const TKQYObject *source)
{
    TKQYCursorStatement::Assign(source);
    VarNames->Assign(static_cast<const TKQYFetchCursorStatement *>(source)->VarNames);
}

// ---- DECLARE MACRO

TKQYDeclareMacroStatement::~TKQYDeclareMacroStatement()
{
    delete Statements;
    delete Params;
}

void TKQYDeclareMacroStatement::Initialize(TKQYMapInfos *map)
{
    // A new object starts as an ordinary macro: IsTextMacro is false and a statement list exists,
    // which is the pairing SetTextMacro maintains.
    TKQYStatement::Initialize(map);
    Params = TKQYObject::Create<TKQYFuncParams>(this, map, 0, QString());
    Statements = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
}

void TKQYDeclareMacroStatement::SetTextMacro(bool flag)
{
    // An unchanged flag leaves the body as it is. Without this return, setting the same kind again
    // would throw away the statements or the raw text.
    if (flag == IsTextMacro)
        return;
    IsTextMacro = flag;
    delete Statements;
    // Keeps the rule that a text macro has no list and an ordinary macro has one. The other
    // methods rely on it when they pick the body by IsTextMacro or by testing Statements.
    Statements = flag ? nullptr : TKQYObject::Create<TKQYStatements>(this, nullptr, 0, QString());
    MacroText.clear();
}

void TKQYDeclareMacroStatement::SetBody(const QString &text)
{
    // Raw text is only trimmed and never parsed here; for an ordinary macro the text goes to the
    // statement list.
    if (IsTextMacro)
        MacroText = KQYTrim(text);
    else
        Statements->SetText(text);
}

void TKQYDeclareMacroStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    // This scan yields a parenthesized group or a BEGIN ... END block as one token, so parameters
    // and body can each be taken by a single index.
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text, true);
    cursorExpectWord(t, 0, "DECLARE", text, pos);
    size_t k = 1;
    // The kind has to be settled before the body is read, because it decides whether Statements
    // exists. TEXT is optional, and k moves on only when it was there, so all later indexes are
    // relative to k.
    SetTextMacro(cursorIsWord(t, k, "TEXT"));
    if (IsTextMacro)
        ++k;
    cursorExpectWord(t, k, "MACRO", text, pos);
    ++k;
    const int nameAt = cursorAtToken(t, k, text, pos);
    // When the name is left out, the BEGIN block stands in its place. An empty name is then
    // stored, so that the whole body is not taken for the macro's name.
    SetMacroCode(k < t.size() && t[k].Kind != VastoToken::BeginBlock ? t[k].Text : QString());
    CheckIdentifier(MacroCode, KQYText("宏代码"), nameAt);
    SetPosition(this, map, QStringLiteral("MacroCode"), nameAt);
    ++k;
    if (k < t.size() && t[k].IsGroup() && t[k].Text.startsWith(QLatin1Char('('))) {
        // The brackets are cut off before parsing. "(a, b)" has 6 characters and gives 4 from
        // offset 1; a group without its closing bracket, "(a, b", has 5 and also gives 4. The
        // position moves by 1 for the opening bracket.
        const QString &group = t[k].Text;
        Params->Parse(group.mid(1, group.size() - (group.endsWith(QLatin1Char(')')) ? 2 : 1)), map,
                      cursorAtToken(t, k, text, pos) + 1);
        ++k;
    }
    int from = 0, to = 0;
    if (k >= t.size() || t[k].Kind != VastoToken::BeginBlock || !IsBeginEndBlock(t[k].Text, from, to))
        RaiseKQYError(KQYText("宏值必须用Begin/End括起来"), cursorAtToken(t, k, text, pos));
    // The block has to be the last token; anything behind it is reported at the place just after
    // END.
    if (k + 1 < t.size())
        RaiseKQYError(KQYText("End语句缺分号"), pos + t[k].After() - 1);
    // The bounds count from 1 and include both ends: from 7 to 10 takes 4 characters at offset 6.
    // When from is greater than to there is nothing between BEGIN and END, and the body is empty.
    const QString body = from <= to ? t[k].Text.mid(from - 1, to - from + 1) : QString();
    // Two 1-based values, Start and from, are added to pos for an ordinary body, hence the minus
    // 2. A block at 20 whose body starts at 7 lies at pos + 25.
    if (IsTextMacro)
        MacroText = KQYTrim(body);
    else
        Statements->Parse(body, map, pos + t[k].Start + from - 2);
}

QString TKQYDeclareMacroStatement::GetText(int indent) const
{
    QString head = SpaceStr(indent) + (IsTextMacro ? QLatin1String("DECLARE TEXT MACRO ") : QLatin1String("DECLARE MACRO ")) +
                   MacroCode;
    // Raw text is indented only at its beginning; its further lines are printed as stored. A
    // statement list lays out its own lines at indent + 2.
    const QString body = IsTextMacro ? SpaceStr(indent + 2) + MacroText : Statements->GetText(indent + 2);
    if (Params->Count() > 0)
        head += QLatin1Char('(') + Params->GetText(0) + QLatin1Char(')');
    return head + QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("BEGIN\r\n") + body + QLatin1String("\r\n") +
           SpaceStr(indent) + QLatin1String("END");
}

void TKQYDeclareMacroStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckIdentifier(MacroCode, KQYText("宏代码"), GetPosition(this, map, QStringLiteral("MacroCode")));
    // Parameters are checked for both kinds, but the body only when there is a statement list. Raw
    // text is not examined at this point.
    Params->Check(baseDir, context, map);
    if (Statements)
        Statements->Check(baseDir, context, map);
}

bool TKQYDeclareMacroStatement::IsSymbolVariable(const QString &name, bool &stop)
{
    // Set even when nothing matches, so names outside the macro are not searched on its behalf.
    stop = true;
    for (int i = 0; i < Params->Count(); ++i) {
        const TKQYFuncParam *param = Params->Param(i);
        // A parameter with the right name but another data type does not count as a symbol;
        // FindVariable, in contrast, accepts parameters of any type. Case is ignored in both.
        if (param->DataType == kqySymbol && param->Name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TKQYObject *TKQYDeclareMacroStatement::FindVariable(const QString &name, bool &stop)
{
    stop = true;
    for (int i = 0; i < Params->Count(); ++i)
        if (Params->Param(i)->Name.compare(name, Qt::CaseInsensitive) == 0)
            return Params->Param(i);
    return nullptr;
}

void TKQYDeclareMacroStatement::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    if (Statements)
        Statements->ExpandIncludes(loader, baseDir);
}

void TKQYDeclareMacroStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir,
                                                const QString &parentFile)
{
    if (Statements)
        Statements->CollectIncludes(loader, baseDir, parentFile);
}

bool TKQYDeclareMacroStatement::HasMacroReference()
{
    // A text macro has no tree to ask, so its raw text is searched instead.
    return Statements ? Statements->HasMacroReference() : HasMacroText(MacroText);
}

void TKQYDeclareMacroStatement::Clear()
{
    MacroCode.clear();
    if (Params)
        Params->Clear();
    // Skipped only before Initialize, when an ordinary macro has no list yet and SetBody would use
    // a null pointer.
    if (Statements || IsTextMacro)
        SetBody(QString());
    // Comes after the body is emptied. A text macro becomes an ordinary one with a fresh empty
    // list; an ordinary one keeps its list, since the flag does not change.
    SetTextMacro(false);
}

void TKQYDeclareMacroStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYDeclareMacroStatement *>(source);
    MacroCode = other->MacroCode;
    Params->Assign(other->Params);
    // Has to come before the body is copied: it creates or deletes Statements to suit the source's
    // kind and empties MacroText when the kind changes.
    SetTextMacro(other->IsTextMacro);
    if (IsTextMacro)
        MacroText = other->MacroText;
    else
        Statements->Assign(other->Statements);
}
