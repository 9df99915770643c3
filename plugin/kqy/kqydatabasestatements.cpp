#include "kqy/kqydatabasestatements.h"

#include "kqy/kqyfunctions.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

namespace {

int dbAtToken(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos)
{
    return index < tokens.size() ? pos + tokens[index].Start - 1 : pos + text.size();
}

void dbExpectWord(const std::vector<TKQYScanToken> &tokens, size_t index, const char *word, const QString &text, int pos)
{
    if (index >= tokens.size() || !tokens[index].Is(word))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, dbAtToken(tokens, index, text, pos));
}

QString dbToken(const std::vector<TKQYScanToken> &tokens, size_t index)
{
    return index < tokens.size() ? tokens[index].Text : QString();
}

// The script position right after the token at index.
int dbAfter(const std::vector<TKQYScanToken> &tokens, size_t index, int pos)
{
    return pos + tokens[index].After() - 1;
}

} // namespace

// ---- EXIT

void TKQYExitStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYFixedStatement::Check(baseDir, context, map);
    for (TKQYObject *o = Owner(); o; o = o->Owner())
        if (dynamic_cast<TKQYCreateFunctionStatement *>(o) || dynamic_cast<TKQYCreateProcedureStatement *>(o))
            return;
    RaiseKQYError(KQYText("Exit只能用在函数或存储过程体重"), GetPosition(this, map));
}

// ---- DROP DATABASE

TKQYDropDatabaseStatement::~TKQYDropDatabaseStatement()
{
    delete DatabaseNames;
}

void TKQYDropDatabaseStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    DatabaseNames = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYDropDatabaseStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    dbExpectWord(t, 0, "DROP", text, pos);
    dbExpectWord(t, 1, "DATABASE", text, pos);
    DatabaseNames->Parse(text.mid(t[1].After() - 1), map, dbAfter(t, 1, pos));
}

QString TKQYDropDatabaseStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("DROP DATABASE ") + DatabaseNames->GetText(0);
}

void TKQYDropDatabaseStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    if (DatabaseNames->Count() == 0)
        RaiseKQYError(KQYText("缺数据库名"), GetPosition(this, map));
    for (int i = 0; i < DatabaseNames->Count(); ++i)
        CheckDatabaseName(DatabaseNames->Strings(i), GetPosition(DatabaseNames->Item(i), map));
}

void TKQYDropDatabaseStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    DatabaseNames->Assign(static_cast<const TKQYDropDatabaseStatement *>(source)->DatabaseNames);
}

void TKQYDropDatabaseStatement::Clear()
{
    if (DatabaseNames)
        DatabaseNames->Clear();
}

// ---- USE

void TKQYUseStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    dbExpectWord(t, 0, "USE", text, pos);
    SetDatabaseName(dbToken(t, 1));
    const int at = dbAtToken(t, 1, text, pos);
    CheckDatabaseName(DatabaseName, at);
    SetPosition(this, map, QStringLiteral("DatabaseName"), at);
    if (t.size() > 2)
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 数据库名后不能再有内容"), {KQYTrim(text)}, dbAfter(t, 1, pos));
}

void TKQYUseStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckDatabaseName(DatabaseName, GetPosition(this, map, QStringLiteral("DatabaseName")));
}

void TKQYUseStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    DatabaseName = static_cast<const TKQYUseStatement *>(source)->DatabaseName;
}

// ---- EXECUTE SQL

TKQYExecuteSQLStatement::~TKQYExecuteSQLStatement()
{
    delete Command;
}

void TKQYExecuteSQLStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Command = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYExecuteSQLStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    dbExpectWord(t, 0, "EXECUTE", text, pos);
    dbExpectWord(t, 1, "SQL", text, pos);
    Command->Parse(text.mid(t[1].After() - 1), map, dbAfter(t, 1, pos));
}

QString TKQYExecuteSQLStatement::GetText(int indent) const
{
    // A command read with its parentheses keeps them; adding another pair would let them grow
    // on every round trip.
    const QString command = Command->GetText(0);
    if (KQYIsParenGroup(command))
        return SpaceStr(indent) + QLatin1String("EXECUTE SQL ") + command;
    return SpaceStr(indent) + QLatin1String("EXECUTE SQL (") + command + QLatin1Char(')');
}

void TKQYExecuteSQLStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    if (Command->Text.isEmpty())
        RaiseKQYError(KQYText("缺执行语句"), GetPosition(this, map));
    Command->Check(baseDir, context, map);
}

void TKQYExecuteSQLStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    Command->Assign(static_cast<const TKQYExecuteSQLStatement *>(source)->Command);
}

void TKQYExecuteSQLStatement::Clear()
{
    if (Command)
        Command->Clear();
}

// ---- EXECUTE PROCEDURE

TKQYExecuteProcedureStatement::~TKQYExecuteProcedureStatement()
{
    delete Args;
}

void TKQYExecuteProcedureStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Args = TKQYObject::Create<TKQYExprStatements>(this, map, 0, QString());
}

void TKQYExecuteProcedureStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    dbExpectWord(t, 0, "EXECUTE", text, pos);
    dbExpectWord(t, 1, "PROCEDURE", text, pos);
    SetProcName(dbToken(t, 2));
    const int at = dbAtToken(t, 2, text, pos);
    CheckIdentifier(ProcName, KQYText("存储过程"), at);
    SetPosition(this, map, QStringLiteral("ProcName"), at);
    if (t.size() <= 3)
        return;
    if (!t[3].IsGroup() || !t[3].Text.startsWith(QLatin1Char('(')))
        RaiseKQYError(KQYText("存储过程调用的参数值必须用括号括起来"), dbAtToken(t, 3, text, pos));
    Args->Parse(t[3].Text.mid(1, t[3].Text.size() - 2), map, pos + t[3].Start);
    if (t.size() > 4)
        RaiseKQYError(KQYText("存储过程参数最后必须是分号"), dbAfter(t, 3, pos));
}

QString TKQYExecuteProcedureStatement::GetText(int indent) const
{
    QString s = SpaceStr(indent) + QLatin1String("EXECUTE PROCEDURE ") + ProcName;
    if (Args->Count() > 0)
        s += QLatin1String(" (") + Args->GetText(0) + QLatin1Char(')');
    return s;
}

void TKQYExecuteProcedureStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckIdentifier(ProcName, KQYText("存储过程名"), GetPosition(this, map, QStringLiteral("ProcName")));
    Args->Check(baseDir, context, map);
}

void TKQYExecuteProcedureStatement::CollectFunctions(TKQYNameTable &names)
{
    Args->CollectFunctions(names);
    const QByteArray name = kgbk::encode(ProcName);
    if (!ProcName.isEmpty() && !names.FindValue(name))
        names.Add(name, 0);
}

void TKQYExecuteProcedureStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYExecuteProcedureStatement *>(source);
    ProcName = other->ProcName;
    Args->Assign(other->Args);
}

void TKQYExecuteProcedureStatement::Clear()
{
    ProcName.clear();
    if (Args)
        Args->Clear();
}

// ---- RENAME TABLE

void TKQYRenameTableStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    dbExpectWord(t, 0, "RENAME", text, pos);
    dbExpectWord(t, 1, "TABLE", text, pos);
    OldTableName = dbToken(t, 2);
    if (t.size() <= 3 || !t[3].Is("TO"))
        RaiseKQYError(KQYText("当前语句缺TO关键字"), dbAtToken(t, 3, text, pos));
    NewTableName = dbToken(t, 4);
    if (t.size() > 5)
        RaiseKQYError(KQYText("当前语句缺分号"), dbAfter(t, 4, pos));
}

QString TKQYRenameTableStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("RENAME TABLE ") + OldTableName + QLatin1String(" TO ") + NewTableName;
}

void TKQYRenameTableStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    const int at = GetPosition(this, map);
    CheckTableName(OldTableName, at, true, true, false, false);
    CheckTableName(NewTableName, at, true, true, false, false);
}

void TKQYRenameTableStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYRenameTableStatement *>(source);
    OldTableName = other->OldTableName;
    NewTableName = other->NewTableName;
}

void TKQYRenameTableStatement::Clear()
{
    OldTableName.clear();
    NewTableName.clear();
}

// ---- RENAME FIELD

void TKQYRenameFieldStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    dbExpectWord(t, 0, "RENAME", text, pos);
    dbExpectWord(t, 1, "FIELD", text, pos);
    OldFieldName = dbToken(t, 2);
    if (t.size() <= 3 || !t[3].Is("TO"))
        RaiseKQYError(KQYText("当前语句缺TO关键字"), dbAtToken(t, 3, text, pos));
    NewFieldName = dbToken(t, 4);
    if (t.size() <= 5 || !t[5].Is("ON"))
        RaiseKQYError(KQYText("当前语句缺ON关键字"), dbAtToken(t, 5, text, pos));
    TableName = dbToken(t, 6);
    if (t.size() > 7)
        RaiseKQYError(KQYText("当前语句缺分号"), dbAfter(t, 6, pos));
}

QString TKQYRenameFieldStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("RENAME FIELD ") + OldFieldName + QLatin1String(" TO ") + NewFieldName +
           QLatin1String(" ON ") + TableName;
}

void TKQYRenameFieldStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    const int at = GetPosition(this, map);
    CheckTableName(TableName, at, true, true, false, false);
    CheckFieldName(nullptr, OldFieldName, at, false);
    CheckFieldName(nullptr, NewFieldName, at, false);
}

void TKQYRenameFieldStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYRenameFieldStatement *>(source);
    TableName = other->TableName;
    OldFieldName = other->OldFieldName;
    NewFieldName = other->NewFieldName;
}

void TKQYRenameFieldStatement::Clear()
{
    TableName.clear();
    OldFieldName.clear();
    NewFieldName.clear();
}
