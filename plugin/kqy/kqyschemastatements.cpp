/*
 * Parses, writes, checks and copies CREATE DATABASE, CREATE TABLE and DROP TABLE, along with the
 * bracketed file specifications of a database. Each statement scans its text, tests the leading
 * keywords, then hands the remaining text to a child list it owns, together with the script
 * position where that text begins. Positions stored in the map during Parse are read again by
 * Check for its errors. GetText rebuilds the script from the fields, leaving out file settings
 * that equal their defaults. The child lists come from Initialize, which has to run before
 * parsing.
 */
#include "kqy/kqyschemastatements.h"

#include "kqy/kqyfielddefs.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "shared/vastotextparser.h"

namespace {

// Token starts and pos both count from 1, so pos 50 and start 8 give 57. A missing token is placed
// just past the end of the text.
int schemaAtToken(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos)
{
    return index < tokens.size() ? pos + tokens[index].Start - 1 : pos + text.size();
}

void schemaExpectWord(const std::vector<TKQYScanToken> &tokens, size_t index, const char *word, const QString &text, int pos)
{
    if (index >= tokens.size() || tokens[index].Text.compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, schemaAtToken(tokens, index, text, pos));
}

// toInt fails on empty text, on stray characters such as a unit and on values beyond int, so all
// of these raise. The message shows item, the whole "key = value" text, rather than the value
// alone.
int schemaIntegerValue(const QString &value, const QString &item, int pos)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        RaiseKQYErrorFmt(KQYText("[%s]值非法"), {item}, pos);
    return number;
}

// Words are tried first, then a number: "true" and "2" give true, "0" gives false, and "yes"
// raises in schemaIntegerValue.
bool schemaBooleanValue(const QString &value, const QString &item, int pos)
{
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return schemaIntegerValue(value, item, pos) != 0;
}

} // namespace

// ---- file specifications

void TKQYFileSpec::Clear()
{
    Name.clear();
    FileName.clear();
    // GetText leaves out Size 1, MaxSize 0 and a growth of 10%, so the defaults here and the tests
    // there have to change together.
    Size = 1;
    MaxSize = 0;
    FileGrowth = 10;
    GrowthInPercent = true;
    IsPrimaryFile = false;
    IsLogFile = false;
}

// Splits the list at its top-level commas. In "(Name = a, Size = 5)" the comma is at place 9 of
// rest and place 10 of text, so the first piece is "Name = a" and start moves to 11 for the next
// one.
void TKQYFileSpec::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    if (!KQYIsParenGroup(text))
        RaiseKQYErrorFmt(KQYText("文件定义项[%s]必须用括号括起来"), {KQYTrim(text)}, pos);
    // The opening bracket is left out of the scan, since with it the entire list would come back
    // as one group token. The closing one then stands alone and ends the last item.
    int start = text.indexOf(QLatin1Char('(')) + 2; // 1-based, after "("
    const QString rest = text.mid(start - 1);
    const std::vector<TKQYScanToken> tokens =
        KQYScanTokens(rest, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::SkipComments);
    // Token places refer to rest, so base stays fixed while start moves on from item to item.
    const int base = start;
    for (const TKQYScanToken &t : tokens) {
        if (t.Text != QLatin1String(",") && t.Text != QLatin1String(")"))
            continue;
        const int at = base + t.Start - 1;
        const QString piece = text.mid(start - 1, at - start);
        // Empty pieces, as in "()", are skipped. Leading blanks are added to the position so that
        // an error points at the key.
        if (!KQYTrim(piece).isEmpty())
            ParseItem(KQYTrim(piece), pos + start - 1 + LeadingBlankCount(piece));
        start = at + 1;
    }
}

void TKQYFileSpec::ParseItem(const QString &item, int pos)
{
    const int eq = item.indexOf(QLatin1Char('='));
    if (eq < 0)
        RaiseKQYErrorFmt(KQYText("文件定义项[%s]非法，缺等于号"), {item}, pos);
    const QString key = KQYTrim(item.left(eq));
    QString value = KQYTrim(item.mid(eq + 1));
    auto is = [&](const char *word) { return key.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (is("Name")) {
        SetName(value);
    } else if (is("FileName")) {
        SetFileName(value);
    } else if (is("Size")) {
        Size = schemaIntegerValue(value, item, pos);
    } else if (is("MaxSize")) {
        MaxSize = schemaIntegerValue(value, item, pos);
    } else if (is("FileGrowth")) {
        // "20%" gives 20 with GrowthInPercent true, "20" gives 20 with it false. The sign has to
        // come off first, because the integer conversion would refuse it.
        if (value.isEmpty())
            RaiseKQYErrorFmt(KQYText("[%s]值不能为空"), {item}, pos);
        GrowthInPercent = value.endsWith(QLatin1Char('%'));
        if (GrowthInPercent)
            value = KQYTrim(value.left(value.size() - 1));
        FileGrowth = schemaIntegerValue(value, item, pos);
    } else if (is("IsPrimaryFile")) {
        IsPrimaryFile = schemaBooleanValue(value, item, pos);
    } else if (is("IsLogFile")) {
        IsLogFile = schemaBooleanValue(value, item, pos);
    } else {
        RaiseKQYErrorFmt(KQYText("文件定义项[%s]标识符非法"), {item}, pos);
    }
}

// Each part after Name starts with a comma, so when Name is empty the leading one is cut off at
// the end. A growth of 10% is left out, 20% is written with its sign, and 0 in either mode is
// written as a bare 0.
QString TKQYFileSpec::GetText(int indent) const
{
    QString t;
    if (!Name.isEmpty())
        t = QStringLiteral("Name = %1").arg(Name);
    if (!FileName.isEmpty())
        t += QStringLiteral(", FileName = %1").arg(FileName);
    if (Size != 1)
        t += QStringLiteral(", Size = %1").arg(Size);
    if (MaxSize != 0)
        t += QStringLiteral(", MaxSize = %1").arg(MaxSize);
    // A growth of 0 is written too: left out, it would read back as the default 10%.
    if (!(FileGrowth == 10 && GrowthInPercent) && !(FileGrowth == 0 && GrowthInPercent))
        t += QStringLiteral(", FileGrowth = %1").arg(FileGrowth) + (GrowthInPercent ? QStringLiteral("%") : QString());
    else if (FileGrowth == 0)
        t += QStringLiteral(", FileGrowth = 0");
    if (IsPrimaryFile)
        t += QStringLiteral(", IsPrimaryFile = True");
    if (IsLogFile)
        t += QStringLiteral(", IsLogFile = True");
    if (t.startsWith(QLatin1Char(',')))
        t = KQYTrim(t.mid(1));
    t = QLatin1Char('(') + t + QLatin1Char(')');
    return indent > 0 ? SpaceStr(indent) + t : t;
}

void TKQYFileSpec::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    const auto *other = static_cast<const TKQYFileSpec *>(source);
    Name = other->Name;
    FileName = other->FileName;
    Size = other->Size;
    MaxSize = other->MaxSize;
    FileGrowth = other->FileGrowth;
    GrowthInPercent = other->GrowthInPercent;
    IsPrimaryFile = other->IsPrimaryFile;
    IsLogFile = other->IsLogFile;
}

void TKQYFileSpecs::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    ParseItems<TKQYFileSpec>(text, map, pos);
}

// ---- CREATE DATABASE

TKQYCreateDatabaseStatement::~TKQYCreateDatabaseStatement()
{
    delete FileSpecs;
}

void TKQYCreateDatabaseStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    FileSpecs = TKQYObject::Create<TKQYFileSpecs>(this, map, 0, QString());
}

void TKQYCreateDatabaseStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    schemaExpectWord(t, 0, "CREATE", text, pos);
    schemaExpectWord(t, 1, "DATABASE", text, pos);
    const int at = schemaAtToken(t, 2, text, pos);
    DatabaseName = t.size() > 2 ? KQYTrim(t[2].Text) : QString();
    CheckIdentifier(DatabaseName, KQYText("数据库名"), at);
    SetPosition(this, map, QStringLiteral("DatabaseName"), at);
    // The list starts right after the name: in "CREATE DATABASE db (...)" with pos 1, After() is
    // 19, so the text is cut at index 18 and placed at 19.
    FileSpecs->Parse(text.mid(t[2].After() - 1), map, pos + t[2].After() - 1);
}

QString TKQYCreateDatabaseStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("CREATE DATABASE ") + DatabaseName + QLatin1String("\r\n") +
           FileSpecs->GetText(indent + 2);
}

void TKQYCreateDatabaseStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckDatabaseName(DatabaseName, GetPosition(this, map, QStringLiteral("DatabaseName")));
    FileSpecs->Check(baseDir, context, map);
}

void TKQYCreateDatabaseStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYCreateDatabaseStatement *>(source);
    DatabaseName = other->DatabaseName;
    FileSpecs->Assign(other->FileSpecs);
}

void TKQYCreateDatabaseStatement::Clear()
{
    DatabaseName.clear();
    if (FileSpecs)
        FileSpecs->Clear();
}

// ---- CREATE TABLE

TKQYCreateTableStatement::~TKQYCreateTableStatement()
{
    delete FieldDefs;
}

void TKQYCreateTableStatement::Initialize(TKQYMapInfos *map)
{
    TKQYTableStatement::Initialize(map);
    FieldDefs = TKQYObject::Create<TKQYCreateTableFieldDefs>(this, map, 0, QString());
}

void TKQYCreateTableStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYTableStatement::Parse(text, map, pos);
    // The clause scan returns the field list as one token, whatever commas and brackets it holds,
    // so a complete statement has exactly four tokens.
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    schemaExpectWord(t, 0, "CREATE", text, pos);
    schemaExpectWord(t, 1, "TABLE", text, pos);
    const int at = schemaAtToken(t, 2, text, pos);
    SetTableName(t.size() > 2 ? t[2].Text : QString());
    // Of the special forms only a temporary table is accepted; variables, functions and macros are
    // refused.
    CheckTableName(TableName, at, false, true, false, false);
    SetPosition(this, map, QStringLiteral("TableName"), at);
    if (t.size() < 4 || !t[3].IsGroup() || !t[3].Text.startsWith(QLatin1Char('(')))
        RaiseKQYError(KQYText("Table后面必须是括号"), schemaAtToken(t, 3, text, pos));
    // An unclosed group loses just its opening bracket: "(Id Integer)" is shortened by 2, "(Id
    // Integer" by 1, and both give "Id Integer". The + 1 moves the position past the bracket.
    const QString &group = t[3].Text;
    FieldDefs->Parse(group.mid(1, group.size() - (group.endsWith(QLatin1Char(')')) ? 2 : 1)), map, schemaAtToken(t, 3, text, pos) + 1);
    if (t.size() > 4)
        RaiseKQYError(KQYText("表定义最后必须是分号"), pos + t[3].After() - 1);
}

QString TKQYCreateTableStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("CREATE TABLE ") + TableName + QLatin1String("\r\n") + SpaceStr(indent) +
           QLatin1String("(\r\n") + FieldDefs->GetText(indent + 2) + QLatin1String("\r\n") + SpaceStr(indent) +
           QLatin1Char(')');
}

void TKQYCreateTableStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYTableStatement::Check(baseDir, context, map);
    if (FieldDefs->Count() == 0)
        RaiseKQYError(KQYText("缺字段定义"), GetPosition(this, map));
    FieldDefs->Check(baseDir, context, map);
}

void TKQYCreateTableStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    FieldDefs->RenameIdentifiers(map, secondMap);
}

// Parse does not allow a variable as the table name, so values are put only into the field
// definitions.
void TKQYCreateTableStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    FieldDefs->ReplaceVariables(values);
}

void TKQYCreateTableStatement::Assign(const TKQYObject *source)
{
    TKQYTableStatement::Assign(source);
    FieldDefs->Assign(static_cast<const TKQYCreateTableStatement *>(source)->FieldDefs);
}

void TKQYCreateTableStatement::Clear()
{
    TKQYTableStatement::Clear();
    if (FieldDefs)
        FieldDefs->Clear();
}

// ---- DROP TABLE

TKQYDropTableStatement::~TKQYDropTableStatement()
{
    delete TableNames;
}

void TKQYDropTableStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    TableNames = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYDropTableStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    schemaExpectWord(t, 0, "DROP", text, pos);
    schemaExpectWord(t, 1, "TABLE", text, pos);
    // Everything after TABLE is the name list, so one statement can name several tables. The table
    // names are validated in Check.
    TableNames->Parse(text.mid(t[1].After() - 1), map, pos + t[1].After() - 1);
}

QString TKQYDropTableStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("DROP TABLE ") + TableNames->GetText(0);
}

void TKQYDropTableStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    if (TableNames->Count() == 0)
        RaiseKQYError(KQYText("缺表名"), GetPosition(this, map));
    // Each name is reported at its own place. Variables are accepted here, unlike in CREATE TABLE,
    // and so are temporary tables; functions and macros are not.
    for (int i = 0; i < TableNames->Count(); ++i)
        CheckTableName(TableNames->Strings(i), GetPosition(TableNames->Item(i), map), true, true, false, false);
}

void TKQYDropTableStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    TableNames->Assign(static_cast<const TKQYDropTableStatement *>(source)->TableNames);
}

void TKQYDropTableStatement::Clear()
{
    if (TableNames)
        TableNames->Clear();
}
