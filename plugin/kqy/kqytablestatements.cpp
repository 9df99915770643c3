/*
 * Parses, checks and writes back INSERT, UPDATE and DELETE on top of a shared base that reads the
 * table name. Each Parse scans the text into tokens, expects keywords at fixed places and hands
 * the slices between them to child objects, adding each slice's offset to pos so that errors point
 * into the script. GetText rebuilds the statement from those children, and the collecting,
 * renaming and replacing calls are passed down to them. Initialize creates the children and has to
 * run before parsing, checking or writing, which use them without a null test.
 */
#include "kqy/kqytablestatements.h"

#include "kqy/kqyfields.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqyselect.h"
#include "kqy/kqytokens.h"
#include "text/kgbkcodec.h"

#include <memory>

namespace {

// Where a statement's token stands in the script; past the last token, the end of the text.
int tableTokenPos(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos)
{
    // Start counts from 1, hence the minus one: with pos 100, a token whose Start is 8 stands at
    // 107.
    return index < tokens.size() ? pos + tokens[index].Start - 1 : pos + text.size();
}

[[noreturn]] void raiseIllegalTableStatement(const QString &text, int at)
{
    RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, at);
}

void expectTableKeyword(const std::vector<TKQYScanToken> &tokens, size_t index, const char *word, const QString &text,
                        int pos)
{
    // A missing token and a wrong one raise the same error. Once this returns, tokens[index] is
    // known to exist, so callers can read it without a size test.
    if (index >= tokens.size() || !tokens[index].Is(word))
        raiseIllegalTableStatement(text, tableTokenPos(tokens, index, text, pos));
}

// Begins the token list for the Tokenize methods with the one or two leading keywords. The second
// is null for UPDATE, where the table name follows at once.
TKQYTokens *tableTokens(const QString &source, int pos, const char *first, const char *second)
{
    const QString text = KQYStripTerminators(source);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    // The smart pointer frees the list if the check of the second keyword raises.
    std::unique_ptr<TKQYTokens> tokens(new TKQYTokens());
    expectTableKeyword(t, 0, first, text, pos);
    // Token positions are relative to the text; pos goes only into error positions.
    tokens->AddToken(t[0].Text, t[0].Start, t[0].After());
    if (second) {
        expectTableKeyword(t, 1, second, text, pos);
        tokens->AddToken(t[1].Text, t[1].Start, t[1].After());
    }
    // Ownership passes to the caller, which wraps the list again while adding further tokens.
    return tokens.release();
}

} // namespace

// ---- TKQYTableStatement

void TKQYTableStatement::ReadTable(const QString &text, int index, TKQYMapInfos *map, int pos)
{
    // The index is that of the table name: 2 after INSERT INTO and DELETE FROM, 1 after UPDATE. If
    // the text ends before it, the name becomes empty and the position is the end of the text, so
    // nothing is read past the last token.
    const std::vector<TKQYScanToken> tokens = KQYScanClauseTokens(text);
    const int at = tableTokenPos(tokens, size_t(index), text, pos);
    SetTableName(size_t(index) < tokens.size() ? tokens[size_t(index)].Text : QString());
    CheckTableName(TableName, at, true, true, false, false);
    SetPosition(this, map, QStringLiteral("TableName"), at);
}

void TKQYTableStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    // Repeats the test of ReadTable with the same flags, at the position stored there. Both places
    // must use the same key, or the stored position is not found.
    CheckTableName(TableName, GetPosition(this, map, QStringLiteral("TableName")), true, true, false, false);
}

void TKQYTableStatement::CollectVariables(QStringList &names)
{
    // A table name can itself be a variable. It is appended without looking for an earlier entry,
    // so the list can hold duplicates.
    if (TableName.startsWith(QLatin1Char('@')))
        names.append(TableName);
}

void TKQYTableStatement::CollectFunctions(TKQYNameTable &names)
{
    // Only a name with a bracket counts as a function call, and names starting with @ or $ are
    // left out. The test also ensures that indexOf below finds a bracket.
    if (TableName.startsWith(QLatin1Char('@')) || TableName.startsWith(QLatin1Char('$')) || !TableName.contains(QLatin1Char('(')))
        return;
    // The part before the first bracket is the function name, so F(1, 2) gives F. It is encoded as
    // GBK bytes for the lookup and added only once.
    const QByteArray name = kgbk::encode(KQYTrim(TableName.left(TableName.indexOf(QLatin1Char('(')))));
    if (!names.FindValue(name))
        names.Add(name, 0);
}

void TKQYTableStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    // The cast is unchecked: the source has to be a table statement too.
    TableName = static_cast<const TKQYTableStatement *>(source)->TableName;
}

// ---- INSERT

TKQYInsertStatement::~TKQYInsertStatement()
{
    delete Fields;
    delete Values;
    delete Select;
}

void TKQYInsertStatement::Initialize(TKQYMapInfos *map)
{
    TKQYTableStatement::Initialize(map);
    // All three children exist whichever form is written. A Select without blocks is the sign for
    // the VALUES form, which GetText and Check rely on.
    Fields = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
    Values = TKQYObject::Create<TKQYExprStatements>(this, map, 0, QString());
    Select = TKQYObject::Create<TKQYSelectStatement>(this, map, 0, QString());
}

void TKQYInsertStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYTableStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    auto at = [&](size_t k) { return tableTokenPos(t, k, text, pos); };
    expectTableKeyword(t, 0, "Insert", text, pos);
    if (t.size() < 2 || !t[1].Is("Into"))
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 当前位置应该是Into"), {KQYTrim(text)}, at(1));
    ReadTable(text, 2, map, pos);
    // The field list is optional, so k moves on only if a group follows the table. In INSERT INTO
    // T (A, B) VALUES (1, 2) the list is token 3 and VALUES token 4; without the list VALUES is
    // token 3.
    size_t k = 3;
    if (k < t.size() && t[k].IsGroup()) {
        // Cuts off both brackets, so (A, B) is parsed as A, B, and the position moves one further
        // to step over the opening one.
        Fields->Parse(t[k].Text.mid(1, t[k].Text.size() - 2), map, at(k) + 1);
        ++k;
    }
    if (k < t.size() && t[k].Is("Select")) {
        // The SELECT gets everything from its keyword to the end, so what may follow is decided by
        // its own parse.
        Select->Parse(text.mid(t[k].Start - 1), map, at(k));
        return;
    }
    if (k >= t.size() || !t[k].Is("Values"))
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，缺Values标识符"), {KQYTrim(text)}, at(k));
    ++k;
    // The closing bracket is tested as well because the slice below drops the last character
    // unseen.
    if (k >= t.size() || !t[k].IsGroup() || !t[k].Text.endsWith(QLatin1Char(')')))
        RaiseKQYError(KQYText("Values语句后必须是左右括号"), at(k));
    Values->Parse(t[k].Text.mid(1, t[k].Text.size() - 2), map, at(k) + 1);
    // Nothing may follow the value group; the error points just behind its bracket.
    if (k + 1 < t.size())
        RaiseKQYError(KQYText("Values值语句后必须是分号"), pos + t[k].After() - 1);
}

QString TKQYInsertStatement::GetText(int indent) const
{
    QString text = SpaceStr(indent) + QLatin1String("INSERT INTO ") + TableName;
    if (Fields->Count() > 0)
        text += QLatin1String(" (") + Fields->GetText(0) + QLatin1Char(')');
    const bool values = Select->BlockCount() == 0;
    if (values)
        text += QLatin1String("\r\n") + SpaceStr(indent + 2) + QLatin1String("VALUES (") + Values->GetText(0) + QLatin1Char(')');
    else
        text += QLatin1String("\r\n") + Select->GetText(indent + 2);
    if (values) {
        // A short VALUES form is pulled onto one line. The indent after each break is not counted,
        // but the break itself is, as two characters. At indent 0, INSERT INTO T (A) and VALUES
        // (1) take 31 characters with break and indent; 31 - 2 = 29 is within 100, so a space
        // replaces the break.
        const QString trimmed = KQYTrimRight(text);
        const int crs = trimmed.count(QLatin1Char('\r'));
        if (crs > 0 && trimmed.size() - (indent + 2) * crs <= 100)
            text = QString(trimmed).replace(QLatin1String("\r\n") + SpaceStr(indent + 2), QLatin1String(" "));
    }
    return FoldLines(text, indent, 100);
}

void TKQYInsertStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYTableStatement::Check(baseDir, context, map);
    // Counts are compared only for VALUES with a field list: three fields and two values raise,
    // while without a list there is nothing to compare with.
    if (Select->BlockCount() == 0 && Fields->Count() > 0 && Fields->Count() != Values->Count())
        RaiseKQYError(KQYText("Insert语句字段名和字段值个数不匹配"), GetPosition(this, map));
    for (int i = 0; i < Fields->Count(); ++i)
        CheckFieldName(this, Fields->Strings(i), GetPosition(Fields->Item(i), map), false);
    Values->Check(baseDir, context, map);
    Select->Check(baseDir, context, map);
}

void TKQYInsertStatement::Clear()
{
    TKQYTableStatement::Clear();
    // The children are null until Initialize has made them. They are made together, so testing
    // Fields stands for all three.
    if (Fields) {
        Fields->Clear();
        Values->Clear();
        Select->Clear();
    }
}

void TKQYInsertStatement::Assign(const TKQYObject *source)
{
    TKQYTableStatement::Assign(source);
    const auto *s = static_cast<const TKQYInsertStatement *>(source);
    // Contents are copied child into child and the pointers stay as they are, so each statement
    // goes on deleting only its own children.
    Fields->Assign(s->Fields);
    Values->Assign(s->Values);
    Select->Assign(s->Select);
}

void TKQYInsertStatement::CollectVariables(QStringList &names)
{
    TKQYTableStatement::CollectVariables(names);
    Values->CollectVariables(names);
    Select->CollectVariables(names);
}

void TKQYInsertStatement::CollectFunctions(TKQYNameTable &names)
{
    TKQYTableStatement::CollectFunctions(names);
    Values->CollectFunctions(names);
    Select->CollectFunctions(names);
}

void TKQYInsertStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    Values->RenameIdentifiers(map, secondMap);
    Select->RenameIdentifiers(map, secondMap);
}

void TKQYInsertStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Values->ReplaceVariables(values);
    Select->ReplaceVariables(values);
}

bool TKQYInsertStatement::HasMacroReference()
{
    return Values->HasMacroReference() || Select->HasMacroReference();
}

TKQYTokens *TKQYInsertStatement::Tokenize(const QString &source, int pos)
{
    // Raises unless the text starts with both keywords; what follows them is optional here, unlike
    // in Parse.
    std::unique_ptr<TKQYTokens> tokens(tableTokens(source, pos, "Insert", "Into"));
    const QString text = KQYStripTerminators(source);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    size_t k = 3;
    if (k < t.size() && t[k].IsGroup()) {
        // A marker rather than written text: start and end are equal, so it has no width. In
        // INSERT INTO T (A) it stands at 15, the opening bracket.
        tokens->AddToken(QStringLiteral("_FIELDS"), t[k].Start, t[k].Start);
        ++k;
    }
    if (k < t.size() && (t[k].Is("Select") || t[k].Is("Values")))
        tokens->AddToken(t[k].Text, t[k].Start, t[k].After());
    return tokens.release();
}

// ---- UPDATE

TKQYUpdateStatement::~TKQYUpdateStatement()
{
    delete Fields;
    delete Where;
}

void TKQYUpdateStatement::Initialize(TKQYMapInfos *map)
{
    TKQYTableStatement::Initialize(map);
    Fields = TKQYObject::Create<TKQYUpdateFields>(this, map, 0, QString());
    Where = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYUpdateStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYTableStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    expectTableKeyword(t, 0, "Update", text, pos);
    ReadTable(text, 1, map, pos);
    if (t.size() < 3 || !t[2].Is("Set"))
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺Set子句"), {KQYTrim(text)}, tableTokenPos(t, 2, text, pos));
    // The position just after SET, again counted from 1; the SET items start here.
    const int from = t[2].After();
    // A column named Where inside an expression does not end the SET items.
    size_t where = 3;
    while (where < t.size() && !(t[where].Is("Where") && KQYIsStandaloneWord(text, t[where].Start, t[where].After())))
        ++where;
    QString items;
    if (where < t.size()) {
        // In UPDATE T SET A=1 WHERE B=2, from is 13 and WHERE starts at 18, so five characters are
        // taken: A=1 with the space on either side.
        items = text.mid(from - 1, t[where].Start - from);
        Where->Parse(text.mid(t[where].After() - 1), map, pos + t[where].After() - 1);
    } else {
        items = text.mid(from - 1);
        // An empty expression stands for no condition, and GetText then leaves out the WHERE.
        Where->SetExpression(QString());
    }
    // The items are parsed after the condition, so if both are faulty the error in the condition
    // is the one raised.
    Fields->Parse(items, map, pos + from - 1);
}

QString TKQYUpdateStatement::GetText(int indent) const
{
    // Items are laid out four columns deeper, the width of SET and its space, so that further
    // lines align under the first item. The first line's own indent is cut because SET is written
    // there: at indent 2, six characters are dropped.
    const QString items = Fields->GetText(indent + 4).mid(indent + 4);
    QString text = SpaceStr(indent) + QLatin1String("UPDATE ") + TableName + QLatin1String("\r\n") + SpaceStr(indent) +
                   QLatin1String("SET ") + items;
    if (!Where->Text.isEmpty())
        text += QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("WHERE ") + Where->Text;
    return FoldLines(text, indent, 100);
}

void TKQYUpdateStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYTableStatement::Check(baseDir, context, map);
    Fields->Check(baseDir, context, map);
    Where->Check(baseDir, context, map);
}

void TKQYUpdateStatement::Clear()
{
    TKQYTableStatement::Clear();
    // As for INSERT, one test covers both children, which are null before Initialize.
    if (Fields) {
        Fields->Clear();
        Where->Clear();
    }
}

void TKQYUpdateStatement::Assign(const TKQYObject *source)
{
    TKQYTableStatement::Assign(source);
    const auto *s = static_cast<const TKQYUpdateStatement *>(source);
    Fields->Assign(s->Fields);
    Where->Assign(s->Where);
}

void TKQYUpdateStatement::CollectVariables(QStringList &names)
{
    TKQYTableStatement::CollectVariables(names);
    // The condition comes before the SET items, so names are not gathered in the order they are
    // written.
    Where->CollectVariables(names);
    Fields->CollectVariables(names);
}

void TKQYUpdateStatement::CollectFunctions(TKQYNameTable &names)
{
    TKQYTableStatement::CollectFunctions(names);
    Where->CollectFunctions(names);
    Fields->CollectFunctions(names);
}

void TKQYUpdateStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    Where->RenameIdentifiers(map, secondMap);
    Fields->RenameIdentifiers(map, secondMap);
}

void TKQYUpdateStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Where->ReplaceVariables(values);
    Fields->ReplaceVariables(values);
}

bool TKQYUpdateStatement::HasMacroReference()
{
    return Where->HasMacroReference() || Fields->HasMacroReference();
}

TKQYTokens *TKQYUpdateStatement::Tokenize(const QString &source, int pos)
{
    std::unique_ptr<TKQYTokens> tokens(tableTokens(source, pos, "Update", nullptr));
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(KQYStripTerminators(source));
    // Only the leading UPDATE is required; without SET the list simply ends after that keyword.
    if (t.size() > 2 && t[2].Is("Set")) {
        tokens->AddToken(t[2].Text, t[2].Start, t[2].After());
        for (size_t k = 3; k < t.size(); ++k) {
            if (t[k].Is("Where")) {
                tokens->AddToken(t[k].Text, t[k].Start, t[k].After());
                break;
            }
        }
    }
    return tokens.release();
}

// ---- DELETE

TKQYDeleteStatement::~TKQYDeleteStatement()
{
    delete Where;
}

void TKQYDeleteStatement::Initialize(TKQYMapInfos *map)
{
    TKQYTableStatement::Initialize(map);
    Where = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYDeleteStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYTableStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    expectTableKeyword(t, 0, "DELETE", text, pos);
    if (t.size() < 2 || !t[1].Is("FROM"))
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺From子句"), {KQYTrim(text)}, tableTokenPos(t, 1, text, pos));
    ReadTable(text, 2, map, pos);
    // DELETE, FROM and the table are tokens 0 to 2, so a text of three tokens has no condition. A
    // fourth token has to be WHERE.
    if (t.size() <= 3)
        return;
    if (!t[3].Is("WHERE"))
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 当前位置应该是Where"), {KQYTrim(text)}, pos + t[3].Start - 1);
    // All text behind the keyword is the condition, with its offset added to pos for errors inside
    // it.
    Where->Parse(text.mid(t[3].After() - 1), map, pos + t[3].After() - 1);
}

QString TKQYDeleteStatement::GetText(int indent) const
{
    // Written on one line and not folded here, unlike INSERT and UPDATE, however long the
    // condition is.
    QString text = SpaceStr(indent) + KQYFormat(QStringLiteral("DELETE FROM %s"), {TableName});
    if (!Where->Text.isEmpty())
        text += QLatin1String(" WHERE ") + Where->Text;
    return text;
}

void TKQYDeleteStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYTableStatement::Check(baseDir, context, map);
    Where->Check(baseDir, context, map);
}

void TKQYDeleteStatement::Clear()
{
    TKQYTableStatement::Clear();
    // Guards a call made before Initialize has created the condition.
    if (Where)
        Where->Clear();
}

void TKQYDeleteStatement::Assign(const TKQYObject *source)
{
    TKQYTableStatement::Assign(source);
    Where->Assign(static_cast<const TKQYDeleteStatement *>(source)->Where);
}

void TKQYDeleteStatement::CollectVariables(QStringList &names)
{
    TKQYTableStatement::CollectVariables(names);
    Where->CollectVariables(names);
}

void TKQYDeleteStatement::CollectFunctions(TKQYNameTable &names)
{
    TKQYTableStatement::CollectFunctions(names);
    Where->CollectFunctions(names);
}

void TKQYDeleteStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    Where->RenameIdentifiers(map, secondMap);
}

void TKQYDeleteStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Where->ReplaceVariables(values);
}

bool TKQYDeleteStatement::HasMacroReference()
{
    return Where->HasMacroReference();
}

TKQYTokens *TKQYDeleteStatement::Tokenize(const QString &source, int pos)
{
    std::unique_ptr<TKQYTokens> tokens(tableTokens(source, pos, "Delete", "From"));
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(KQYStripTerminators(source));
    // Any other fourth token is passed over without an error, whereas Parse raises on it.
    if (t.size() > 3 && t[3].Is("Where"))
        tokens->AddToken(t[3].Text, t[3].Start, t[3].After());
    return tokens.release();
}
