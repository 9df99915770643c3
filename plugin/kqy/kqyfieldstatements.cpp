/*
 * Parses, checks and prints the statements that create, drop and alter fields of a table. Each
 * Parse lets fieldReadFrame check the fixed words, store the table name and cut out the text
 * between FIELD and ON. That body goes, with its own source position, to an owned child object: a
 * definition list, a name list or a single definition. GetText puts the same frame back around the
 * child's text.
 */
#include "kqy/kqyfieldstatements.h"

#include "kqy/kqyfielddefs.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "shared/vastotextparser.h"

namespace {

// Word, FIELD, body, ON, table and nothing after; groups are single tokens unless plain.
TKQYFieldFrame fieldReadFrame(TKQYTableStatement *statement, const char *word, bool groups, const QString &text,
                              TKQYMapInfos *map, int pos)
{
    // CREATE and ALTER bodies hold definitions and are scanned with groups kept whole, so an ON
    // inside a group does not end the body. DROP lists bare names and uses the plain scan.
    const std::vector<TKQYScanToken> t =
        groups ? KQYScanClauseTokens(text) : KQYScanTokens(text, VastoOption::SkipComments);
    // Gives the source position of token i, or the position just past the text if there is no such
    // token. Errors about an absent word therefore still have a place to point to.
    auto at = [&](size_t i) { return i < t.size() ? pos + t[i].Start - 1 : pos + text.size(); };
    if (t.empty() || !t[0].Is(word))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, at(0));
    if (t.size() < 2 || !t[1].Is("FIELD"))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, at(1));
    const int from = t[1].After();
    // Starts behind the two fixed words and stops at the first ON token.
    size_t on = 2;
    while (on < t.size() && !t[on].Is("ON"))
        ++on;
    if (on == t.size())
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，缺On子句"), {KQYTrim(text)}, pos);
    // An absent table name is stored as empty and raises nothing here.
    statement->SetTableName(on + 1 < t.size() ? t[on + 1].Text : QString());
    // The table is checked where it stands, as in every other statement.
    SetPosition(statement, map, QStringLiteral("TableName"), at(on + 1));
    if (on + 2 < t.size())
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，On子句必须在最后"), {KQYTrim(text)}, at(on));
    // For "DROP FIELD A, B ON T" at pos 1, FIELD ends before 11 and ON starts at 17. The body is
    // the 6 characters " A, B " and its position is 11. Blanks stay in the body so that positions
    // inside it remain exact.
    return {text.mid(from - 1, t[on].Start - from), pos + from - 1};
}

} // namespace

// ---- CREATE FIELD

TKQYCreateFieldStatement::~TKQYCreateFieldStatement()
{
    // The statement owns its definition list, which Initialize creates.
    delete FieldDefs;
}

void TKQYCreateFieldStatement::Initialize(TKQYMapInfos *map)
{
    TKQYTableStatement::Initialize(map);
    FieldDefs = TKQYObject::Create<TKQYFieldDefs>(this, map, 0, QString());
}

void TKQYCreateFieldStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYTableStatement::Parse(text, map, pos);
    // Reading the frame also sets TableName on this statement, so the call is needed for more than
    // its result.
    const TKQYFieldFrame f = fieldReadFrame(this, "CREATE", true, text, map, pos);
    FieldDefs->Parse(f.Body, map, f.BodyPos);
}

QString TKQYCreateFieldStatement::GetText(int indent) const
{
    // The list is printed with indent 0 because the statement has already written the indent.
    return SpaceStr(indent) + QLatin1String("CREATE FIELD ") + FieldDefs->GetText(0) + QLatin1String(" ON ") + TableName;
}

void TKQYCreateFieldStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYTableStatement::Check(baseDir, context, map);
    FieldDefs->Check(baseDir, context, map);
}

void TKQYCreateFieldStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    TKQYTableStatement::RenameIdentifiers(map, secondMap);
    FieldDefs->RenameIdentifiers(map, secondMap);
}

void TKQYCreateFieldStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    TKQYTableStatement::ReplaceVariables(values);
    FieldDefs->ReplaceVariables(values);
}

void TKQYCreateFieldStatement::Assign(const TKQYObject *source)
{
    TKQYTableStatement::Assign(source);
    // The cast is unchecked, so source must be a TKQYCreateFieldStatement. The definitions are
    // copied into this statement's own list.
    FieldDefs->Assign(static_cast<const TKQYCreateFieldStatement *>(source)->FieldDefs);
}

void TKQYCreateFieldStatement::Clear()
{
    TKQYTableStatement::Clear();
    // The null test lets Clear run before Initialize has created the list.
    if (FieldDefs)
        FieldDefs->Clear();
}

// ---- DROP FIELD

TKQYDropFieldStatement::~TKQYDropFieldStatement()
{
    delete FieldNames;
}

void TKQYDropFieldStatement::Initialize(TKQYMapInfos *map)
{
    TKQYTableStatement::Initialize(map);
    FieldNames = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYDropFieldStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYTableStatement::Parse(text, map, pos);
    const TKQYFieldFrame f = fieldReadFrame(this, "DROP", false, text, map, pos);
    // Passing BodyPos gives each name its own source position, which Check later reads from the
    // item.
    FieldNames->Parse(f.Body, map, f.BodyPos);
}

QString TKQYDropFieldStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("DROP FIELD ") + FieldNames->GetText(0) + QLatin1String(" ON ") + TableName;
}

void TKQYDropFieldStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYTableStatement::Check(baseDir, context, map);
    // The frame accepts an empty body, as in "DROP FIELD ON T", so an empty name list is caught
    // here.
    if (FieldNames->Count() == 0)
        RaiseKQYError(KQYText("缺字段名"), GetPosition(this, map));
    // Each name is checked at its own position, so an error points at the name concerned and not
    // at the statement.
    for (int i = 0; i < FieldNames->Count(); ++i)
        CheckFieldName(this, FieldNames->Strings(i), GetPosition(FieldNames->Item(i), map), false);
}

void TKQYDropFieldStatement::Assign(const TKQYObject *source)
{
    TKQYTableStatement::Assign(source);
    FieldNames->Assign(static_cast<const TKQYDropFieldStatement *>(source)->FieldNames);
}

void TKQYDropFieldStatement::Clear()
{
    TKQYTableStatement::Clear();
    if (FieldNames)
        FieldNames->Clear();
}

// ---- ALTER FIELD

TKQYAlterFieldStatement::~TKQYAlterFieldStatement()
{
    delete FieldDef;
}

void TKQYAlterFieldStatement::Initialize(TKQYMapInfos *map)
{
    TKQYTableStatement::Initialize(map);
    FieldDef = TKQYObject::Create<TKQYFieldDef>(this, map, 0, QString());
}

// Accepts a definition alone, or an old name and AS in front of it. The old name must be one
// token, since AS is recognised only as the second token of the body.
void TKQYAlterFieldStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYTableStatement::Parse(text, map, pos);
    const TKQYFieldFrame f = fieldReadFrame(this, "ALTER", true, text, map, pos);
    const std::vector<TKQYScanToken> b = KQYScanClauseTokens(f.Body);
    if (b.size() > 1 && b[1].Is("AS")) {
        SetOldFieldName(b[0].Text);
        // For "ALTER FIELD A AS B:Int ON T" at pos 1 the body starts at 12 and AS ends before
        // offset 6 within it. The definition " B:Int " is therefore parsed at 12 + 6 - 1 = 17.
        FieldDef->Parse(f.Body.mid(b[1].After() - 1), map, f.BodyPos + b[1].After() - 1);
    } else {
        // Drops an old name left from an earlier parse. Otherwise GetText would write an AS that
        // the new text does not have.
        OldFieldName.clear();
        FieldDef->Parse(f.Body, map, f.BodyPos);
    }
}

QString TKQYAlterFieldStatement::GetText(int indent) const
{
    QString s = SpaceStr(indent) + QLatin1String("ALTER FIELD ");
    // An empty OldFieldName means that the statement had no AS part, so none is written.
    if (!OldFieldName.isEmpty())
        s += OldFieldName + QLatin1String(" AS ");
    return s + FieldDef->GetText(0) + QLatin1String(" ON ") + TableName;
}

void TKQYAlterFieldStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYTableStatement::Check(baseDir, context, map);
    FieldDef->Check(baseDir, context, map);
}

void TKQYAlterFieldStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    TKQYTableStatement::RenameIdentifiers(map, secondMap);
    FieldDef->RenameIdentifiers(map, secondMap);
}

void TKQYAlterFieldStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    TKQYTableStatement::ReplaceVariables(values);
    FieldDef->ReplaceVariables(values);
}

void TKQYAlterFieldStatement::Assign(const TKQYObject *source)
{
    TKQYTableStatement::Assign(source);
    const auto *other = static_cast<const TKQYAlterFieldStatement *>(source);
    OldFieldName = other->OldFieldName;
    // FieldDef is copied by content, so both statements keep their own object and each can delete
    // it.
    FieldDef->Assign(other->FieldDef);
}

void TKQYAlterFieldStatement::Clear()
{
    TKQYTableStatement::Clear();
    OldFieldName.clear();
    if (FieldDef)
        FieldDef->Clear();
}
