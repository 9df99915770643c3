/*
 * Parses, checks, copies and writes back the statements that create and drop indexes and that
 * declare, create and drop views. Each statement scans its text into tokens, tests the leading
 * keywords, and hands the raw text of each list or subquery to a child object created in
 * Initialize, so Initialize has to run before Parse. Token offsets count from 1 within the text
 * while pos is where that text starts in the script, and every nested Parse gets a pos moved on by
 * the same amount as its text, so errors point into the whole script. Check works later from the
 * stored fields and positions, and GetText rebuilds a statement from the fields alone in one fixed
 * clause order. Copying and clearing go through the children, which the statements own and delete.
 */
#include "kqy/kqyindexviewstatements.h"

#include "kqy/kqyparser.h"
#include "kqy/kqyselect.h"
#include "shared/vastotextparser.h"

namespace {

// Turns a token index into a script position for errors. With pos 101 a token whose Start is 8
// gives 108. An index past the last token gives pos plus the text length, just behind the text, so
// a missing word is reported where it should have stood and callers need no bounds test of their
// own.
int ivAtToken(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos)
{
    return index < tokens.size() ? pos + tokens[index].Start - 1 : pos + text.size();
}

// The keyword test ignores case and counts a missing token as a mismatch. Once it returns,
// tokens[index] exists, which the DROP parsers rely on when they read t[1] unguarded.
void ivExpectWord(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &word, const QString &text, int pos)
{
    if (index >= tokens.size() || tokens[index].Text.compare(word, Qt::CaseInsensitive) != 0)
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, ivAtToken(tokens, index, text, pos));
}

// False for an index past the end, so callers may pass one and can use the token without another
// bounds test after a true result. Groups in other brackets are refused as well.
bool ivIsParenGroup(const std::vector<TKQYScanToken> &tokens, size_t index)
{
    return index < tokens.size() && tokens[index].IsGroup() && tokens[index].Text.startsWith(QLatin1Char('(')) &&
           tokens[index].Text.endsWith(QLatin1Char(')'));
}

// Strips the outer parentheses: "(a, b)" has 6 characters, and mid(1, 4) leaves "a, b". Only call
// it on a token that passed ivIsParenGroup. The result starts one character after the group, which
// is why callers pass pos + Start and not pos + Start - 1.
QString ivInner(const TKQYScanToken &group)
{
    return group.Text.mid(1, group.Text.size() - 2);
}

} // namespace

// ---- index columns

void TKQYIndexField::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    const QString t = KQYTrim(text);
    // The first blank splits the column from its direction: "Price desc" gives index 5, the name
    // "Price" and the rest "desc". Text without a blank is taken whole as the name.
    const int blank = t.indexOf(QLatin1Char(' '));
    // Reset before the early return, so that an object parsed again does not keep DESC from its
    // previous text.
    Descending = false;
    if (blank < 0) {
        FieldName = t;
        return;
    }
    FieldName = KQYTrim(t.left(blank));
    // Trimmed again because several blanks may separate the two words. ASC is accepted but not
    // stored, being the default, so "Price ASC" is written back as "Price". Any other word raises.
    const QString rest = KQYTrim(t.mid(blank + 1));
    if (rest.compare(QLatin1String("Desc"), Qt::CaseInsensitive) == 0)
        Descending = true;
    else if (rest.compare(QLatin1String("Asc"), Qt::CaseInsensitive) != 0)
        RaiseKQYErrorFmt(KQYText("非法索引字段定义[%s]"), {rest}, pos);
}

QString TKQYIndexField::GetText(int indent) const
{
    return SpaceStr(indent) + FieldName + (Descending ? QLatin1String(" DESC") : QLatin1String(""));
}

void TKQYIndexField::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    CheckFieldName(this, FieldName, GetPosition(this, map), false);
}

void TKQYIndexField::Assign(const TKQYObject *source)
{
    // The cast below has no type test: source must be an object of this same class.
    TKQYObject::Assign(source);
    const auto *other = static_cast<const TKQYIndexField *>(source);
    FieldName = other->FieldName;
    Descending = other->Descending;
}

void TKQYIndexField::Clear()
{
    FieldName.clear();
    Descending = false;
}

void TKQYIndexFields::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    ParseItems<TKQYIndexField>(text, map, pos);
}

// ---- CREATE INDEX

TKQYCreateIndexStatement::~TKQYCreateIndexStatement()
{
    // Both lists are created by Initialize and belong to this statement alone.
    delete IncludeFields;
    delete IndexFields;
}

void TKQYCreateIndexStatement::Initialize(TKQYMapInfos *map)
{
    TKQYTableStatement::Initialize(map);
    IndexFields = TKQYObject::Create<TKQYIndexFields>(this, map, 0, QString());
    IncludeFields = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYCreateIndexStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYTableStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    ivExpectWord(t, 0, QStringLiteral("CREATE"), text, pos);
    ivExpectWord(t, 1, QStringLiteral("INDEX"), text, pos);
    // A missing name is stored as an empty string and goes through the same identifier check as a
    // bad one, with the position just behind the text.
    SetIndexName(t.size() > 2 ? t[2].Text : QString());
    const int nameAt = ivAtToken(t, 2, text, pos);
    CheckIdentifier(IndexName, KQYText("索引名"), nameAt);
    // Stored under its own key so that Check, which has no statement text, can still report at the
    // name instead of at the start of the statement.
    SetPosition(this, map, QStringLiteral("IndexName"), nameAt);
    // The clauses after the name may come in any order. Each branch leaves k on the last token it
    // used and the loop steps past it: in "CREATE INDEX i ON t (a) UNIQUE" the ON branch moves k
    // from 3 to 5, and the next round reads UNIQUE at 6. A branch that stopped one token off would
    // make the loop skip a clause or read a column group as an unknown word.
    for (size_t k = 3; k < t.size(); ++k) {
        const int at = ivAtToken(t, k, text, pos);
        if (t[k].Is("UNIQUE")) {
            // The flag also serves as the mark that the clause has been seen, so a second UNIQUE
            // raises instead of being ignored.
            if (IsUnique)
                RaiseKQYError(KQYText("Unique子句重复定义"), at);
            IsUnique = true;
        } else if (t[k].Is("CLUSTERED")) {
            if (IsClustered)
                RaiseKQYError(KQYText("Clustered子句重复定义"), at);
            IsClustered = true;
        } else if (t[k].Is("ON")) {
            // A table name that is already set shows that an ON clause was read before.
            if (!TableName.isEmpty())
                RaiseKQYError(KQYText("On子句重复定义"), at);
            ++k;
            // ON may be the last token; the name is then empty and its position falls at the end
            // of the text.
            SetTableName(k < t.size() ? t[k].Text : QString());
            const int tableAt = ivAtToken(t, k, text, pos);
            CheckTableName(TableName, tableAt, true, true, false, false);
            SetPosition(this, map, QStringLiteral("TableName"), tableAt);
            ++k;
            if (!ivIsParenGroup(t, k))
                RaiseKQYError(KQYText("索引列定义必须用()扩起来"), ivAtToken(t, k, text, pos));
            // In "CREATE INDEX i ON t (a)" with pos 1 the group starts at 21, so the list is
            // parsed from "a" with position 22, exactly where that letter stands.
            IndexFields->Parse(ivInner(t[k]), map, pos + t[k].Start);
        } else if (t[k].Is("INCLUDE")) {
            ++k;
            if (!ivIsParenGroup(t, k))
                RaiseKQYError(KQYText("Include列定义必须用()扩起来"), ivAtToken(t, k, text, pos));
            IncludeFields->Parse(ivInner(t[k]), map, pos + t[k].Start);
        } else {
            RaiseKQYErrorFmt(KQYText("非法标识符[%s]"), {t[k].Text}, at);
        }
    }
}

QString TKQYCreateIndexStatement::GetText(int indent) const
{
    QString s = SpaceStr(indent) + QLatin1String("CREATE INDEX ") + IndexName;
    // The options follow the name, as Parse expects: directly after INDEX they would be read as
    // the index name. Whatever order the script used, the output has UNIQUE, CLUSTERED, ON,
    // INCLUDE.
    if (IsUnique)
        s += QLatin1String(" UNIQUE");
    if (IsClustered)
        s += QLatin1String(" CLUSTERED");
    // Without an ON clause nothing is written for it: " ON  ()" would not read back.
    if (!TableName.isEmpty() || IndexFields->Count() > 0)
        s += QLatin1String(" ON ") + TableName + QLatin1String(" (") + IndexFields->GetText(0) + QLatin1Char(')');
    if (IncludeFields->Count() > 0)
        s += QLatin1String(" INCLUDE (") + IncludeFields->GetText(0) + QLatin1Char(')');
    return s;
}

void TKQYCreateIndexStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYTableStatement::Check(baseDir, context, map);
    CheckIdentifier(IndexName, KQYText("索引名"), GetPosition(this, map, QStringLiteral("IndexName")));
    IndexFields->Check(baseDir, context, map);
}

void TKQYCreateIndexStatement::Assign(const TKQYObject *source)
{
    TKQYTableStatement::Assign(source);
    const auto *other = static_cast<const TKQYCreateIndexStatement *>(source);
    IndexName = other->IndexName;
    IsUnique = other->IsUnique;
    IsClustered = other->IsClustered;
    // The contents are assigned list to list. Copying the pointers would leave two statements
    // deleting the same lists.
    IndexFields->Assign(other->IndexFields);
    IncludeFields->Assign(other->IncludeFields);
}

void TKQYCreateIndexStatement::Clear()
{
    TKQYTableStatement::Clear();
    IndexName.clear();
    IsUnique = false;
    IsClustered = false;
    // The lists exist only after Initialize, so the null tests allow a Clear that comes earlier.
    if (IndexFields)
        IndexFields->Clear();
    if (IncludeFields)
        IncludeFields->Clear();
}

// ---- qualified index names

void TKQYIndexNameDef::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, VastoOption::SkipComments);
    // The dot has to be a delimiter to come back as a token of its own, which the comparison in
    // the loop depends on.
    parser->setDelimiters(parser->delimiters() + QLatin1Char('.'));
    for (;;) {
        const QString token = parser->nextToken();
        if (parser->tokenKind() == VastoToken::End)
            break;
        if (token == QLatin1String(".")) {
            // Splits the raw text at the first dot token. tokenStart counts from 1 and tokenEnd is
            // the last character of the token: for "Orders.ix1" both are 7, so left(6) gives
            // "Orders" and mid(7) gives "ix1". With "a.b.c" the table is "a" and the rest, "b.c",
            // goes to the index name.
            TableName = KQYTrim(text.left(parser->tokenStart() - 1));
            IndexName = KQYTrim(text.mid(parser->tokenEnd()));
            return;
        }
    }
    // No dot was found: the whole text is the index name. The table name is cleared so that none
    // survives from an earlier parse.
    TableName.clear();
    IndexName = KQYTrim(text);
}

QString TKQYIndexNameDef::GetText(int indent) const
{
    return SpaceStr(indent) + TableName + QLatin1Char('.') + IndexName;
}

void TKQYIndexNameDef::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    // Only the start of the whole definition is known, so errors in either half are reported
    // there. The table part is optional and is checked only when present.
    const int at = GetPosition(this, map);
    if (!TableName.isEmpty())
        CheckTableName(TableName, at, true, false, false, false);
    CheckIdentifier(IndexName, KQYText("索引名"), at);
}

void TKQYIndexNameDef::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    const auto *other = static_cast<const TKQYIndexNameDef *>(source);
    TableName = other->TableName;
    IndexName = other->IndexName;
}

void TKQYIndexNameDef::Clear()
{
    TableName.clear();
    IndexName.clear();
}

void TKQYIndexNameDefs::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    ParseItems<TKQYIndexNameDef>(text, map, pos);
}

// ---- DROP INDEX

TKQYDropIndexStatement::~TKQYDropIndexStatement()
{
    delete IndexNames;
}

void TKQYDropIndexStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    IndexNames = TKQYObject::Create<TKQYIndexNameDefs>(this, map, 0, QString());
}

void TKQYDropIndexStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    ivExpectWord(t, 0, QStringLiteral("DROP"), text, pos);
    ivExpectWord(t, 1, QStringLiteral("INDEX"), text, pos);
    // The list is parsed from the raw text behind INDEX, not from the tokens. For "DROP INDEX
    // Orders.ix1" After() is 11, so the list gets " Orders.ix1" and pos + 10, the place of that
    // leading blank. Both values must shift together or item positions drift.
    IndexNames->Parse(text.mid(t[1].After() - 1), map, pos + t[1].After() - 1);
}

QString TKQYDropIndexStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("DROP INDEX ") + IndexNames->GetText(0);
}

void TKQYDropIndexStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    // Parse does not itself test for an empty list; a statement without names is refused here.
    if (IndexNames->Count() == 0)
        RaiseKQYError(KQYText("缺索引名"), GetPosition(this, map));
    IndexNames->Check(baseDir, context, map);
}

void TKQYDropIndexStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    IndexNames->Assign(static_cast<const TKQYDropIndexStatement *>(source)->IndexNames);
}

void TKQYDropIndexStatement::Clear()
{
    if (IndexNames)
        IndexNames->Clear();
}

// ---- DECLARE VIEW and CREATE VIEW

TKQYDeclareViewStatement::~TKQYDeclareViewStatement()
{
    delete ColumnNames;
}

void TKQYDeclareViewStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    ColumnNames = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYDeclareViewStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    // The verb comes from the virtual Verb(), so this one parser serves both the declaring and the
    // creating statement; GetText uses the same call to write it back.
    ivExpectWord(t, 0, Verb(), text, pos);
    ivExpectWord(t, 1, QStringLiteral("VIEW"), text, pos);
    SetViewName(t.size() > 2 ? t[2].Text : QString());
    const int nameAt = ivAtToken(t, 2, text, pos);
    CheckIdentifier(ViewName, KQYText("视图名"), nameAt);
    SetPosition(this, map, QStringLiteral("ViewName"), nameAt);
    size_t k = 3;
    // The column list is optional. The tail therefore starts at token 3 without it and at token 4
    // with it.
    if (ivIsParenGroup(t, k)) {
        ColumnNames->Parse(ivInner(t[k]), map, pos + t[k].Start);
        ++k;
    }
    ParseTail(text, t, k, map, pos);
}

void TKQYDeclareViewStatement::ParseTail(const QString &text, const std::vector<TKQYScanToken> &tokens, size_t index,
                                         TKQYMapInfos *, int pos)
{
    // A plain declaration must end here. The error points just behind the last accepted token: in
    // "DECLARE VIEW v (a, b) x" the group ends at 21, so with pos 1 it is reported at 22. Reading
    // tokens[index - 1] needs an index of at least 1, and Parse passes 3 or 4.
    if (index < tokens.size())
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 列定义后面不允许再有内容"), {KQYTrim(text)},
                         pos + tokens[index - 1].After() - 1);
}

QString TKQYDeclareViewStatement::GetText(int indent) const
{
    QString s = SpaceStr(indent) + Verb() + QLatin1String(" VIEW ") + ViewName;
    if (ColumnNames->Count() > 0)
        s += QLatin1String(" (") + ColumnNames->GetText(0) + QLatin1Char(')');
    return s;
}

void TKQYDeclareViewStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckIdentifier(ViewName, KQYText("视图名"), GetPosition(this, map, QStringLiteral("ViewName")));
    // Each column is reported at its own item's position, not at the start of the statement.
    for (int i = 0; i < ColumnNames->Count(); ++i)
        CheckIdentifier(ColumnNames->Strings(i), KQYText("列名"), GetPosition(ColumnNames->Item(i), map));
}

void TKQYDeclareViewStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYDeclareViewStatement *>(source);
    ViewName = other->ViewName;
    ColumnNames->Assign(other->ColumnNames);
}

void TKQYDeclareViewStatement::Clear()
{
    ViewName.clear();
    if (ColumnNames)
        ColumnNames->Clear();
}

TKQYCreateViewStatement::~TKQYCreateViewStatement()
{
    delete Select;
}

void TKQYCreateViewStatement::Initialize(TKQYMapInfos *map)
{
    // The base call creates the column list, which the inherited Parse fills before it reaches
    // ParseTail and the query.
    TKQYDeclareViewStatement::Initialize(map);
    Select = TKQYObject::Create<TKQYSelectStatement>(this, map, 0, QString());
}

void TKQYCreateViewStatement::ParseTail(const QString &text, const std::vector<TKQYScanToken> &tokens, size_t index,
                                        TKQYMapInfos *map, int pos)
{
    // AS is required, with or without a column list. If the text ends too early the error is
    // placed just behind it.
    if (index >= tokens.size() || !tokens[index].Is("AS"))
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，缺AS子句"), {KQYTrim(text)}, ivAtToken(tokens, index, text, pos));
    const int after = tokens[index].After();
    // Everything after AS belongs to the query and is passed on as raw text with its matching
    // position, so errors inside the query still point into the script.
    Select->Parse(text.mid(after - 1), map, pos + after - 1);
}

QString TKQYCreateViewStatement::GetText(int indent) const
{
    // The query starts on a new line at the statement's own indent, since the first line already
    // ends with AS.
    return TKQYDeclareViewStatement::GetText(indent) + QLatin1String(" AS \r\n") + Select->GetText(indent);
}

void TKQYCreateViewStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYDeclareViewStatement::Check(baseDir, context, map);
    Select->Check(baseDir, context, map);
}

void TKQYCreateViewStatement::CollectVariables(QStringList &names)
{
    // Variables, functions and macro references are looked for in the query alone.
    Select->CollectVariables(names);
}

void TKQYCreateViewStatement::CollectFunctions(TKQYNameTable &names)
{
    Select->CollectFunctions(names);
}

void TKQYCreateViewStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    // Renaming reaches only the query: the view's own name and its column names stay as they are.
    Select->RenameIdentifiers(map, secondMap);
}

void TKQYCreateViewStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Select->ReplaceVariables(values);
}

bool TKQYCreateViewStatement::HasMacroReference()
{
    return Select->HasMacroReference();
}

void TKQYCreateViewStatement::Assign(const TKQYObject *source)
{
    TKQYDeclareViewStatement::Assign(source);
    // The base call has copied the name and columns; the query is assigned into this statement's
    // own object, which its destructor deletes.
    Select->Assign(static_cast<const TKQYCreateViewStatement *>(source)->Select);
}

void TKQYCreateViewStatement::Clear()
{
    TKQYDeclareViewStatement::Clear();
    if (Select)
        Select->Clear();
}

// ---- DROP VIEW

TKQYDropViewStatement::~TKQYDropViewStatement()
{
    delete ViewNames;
}

void TKQYDropViewStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    ViewNames = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYDropViewStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    ivExpectWord(t, 0, QStringLiteral("DROP"), text, pos);
    ivExpectWord(t, 1, QStringLiteral("VIEW"), text, pos);
    // As with DROP INDEX, the names are parsed from the text behind the second keyword, and the
    // position moves on by the same After() - 1. The keyword tests above guarantee that t[1]
    // exists.
    ViewNames->Parse(text.mid(t[1].After() - 1), map, pos + t[1].After() - 1);
}

QString TKQYDropViewStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("DROP VIEW ") + ViewNames->GetText(0);
}

void TKQYDropViewStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    // An empty list is tested separately because the loop below would pass it without any error.
    if (ViewNames->Count() == 0)
        RaiseKQYError(KQYText("缺视图名"), GetPosition(this, map));
    for (int i = 0; i < ViewNames->Count(); ++i)
        CheckIdentifier(ViewNames->Strings(i), KQYText("视图名"), GetPosition(ViewNames->Item(i), map));
}

void TKQYDropViewStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    ViewNames->Assign(static_cast<const TKQYDropViewStatement *>(source)->ViewNames);
}

void TKQYDropViewStatement::Clear()
{
    // Initialize creates the list, so it may still be null here.
    if (ViewNames)
        ViewNames->Clear();
}
