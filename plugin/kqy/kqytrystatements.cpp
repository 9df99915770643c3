/*
 * Turns TRY ... EXCEPT ... END and RAISE statements from script text into objects and back. Parse
 * cuts a TRY statement at its EXCEPT and END words and hands the two pieces, with their script
 * positions, to TKQYParser, which fills two nested statement lists. Initialize creates those
 * lists, so it has to run before Parse and before the tree walks, which go on into both lists.
 * RAISE holds just one variable name.
 */
#include "kqy/kqytrystatements.h"

#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqystatements.h"
#include "shared/vastotextparser.h"

namespace {

// pos is the script position of the first character of text and Start counts from 1, so one is
// taken off their sum: pos 10 and Start 3 give 12. Text without a token is reported after its
// leading blanks.
void tryExpectFirst(const std::vector<TKQYScanToken> &tokens, const char *word, const QString &text, int pos)
{
    if (tokens.empty() || !tokens[0].Is(word))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)},
                         tokens.empty() ? pos + LeadingBlankCount(text) : pos + tokens[0].Start - 1);
}

} // namespace

// ---- TRY ... EXCEPT ... END

TKQYTryExceptStatement::~TKQYTryExceptStatement()
{
    delete ExceptBody;
    delete TryBody;
}

void TKQYTryExceptStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    TryBody = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
    ExceptBody = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
}

void TKQYTryExceptStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> head = KQYScanClauseTokens(text);
    tryExpectFirst(head, "TRY", text, pos);
    // After TRY, nested BEGIN ... END and TRY ... END blocks are single tokens, so their words
    // do not end this statement's blocks.
    const int from = head[0].After(); // 1-based, in text
    const QString rest = text.mid(from - 1);
    // Only the part after TRY is scanned with blocks as single tokens. The statement is such a
    // block itself, so scanning it whole that way would hide its own EXCEPT and END.
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(rest, true);
    size_t k = 0;
    while (k < t.size() && !t[k].Is("EXCEPT"))
        ++k;
    if (k == t.size())
        RaiseKQYError(KQYText("Try语句缺Except子句"), pos);
    // Start counts from 1, so left(Start - 1) stops right before EXCEPT. In "Try @a := 1; Except
    // @b := 2; End" at pos 1, from is 4 and Start is 11: the block gets the ten characters after
    // Try and position 4.
    TKQYParser::ParseInto(rest.left(t[k].Start - 1), TryBody, map, pos + from - 1);
    const int from2 = t[k].After();
    size_t e = k + 1;
    while (e < t.size() && !t[e].Is("END"))
        ++e;
    if (e == t.size())
        RaiseKQYError(KQYText("Try语句缺End子句"), pos);
    // In the same example from2 is 17 and END starts at 27, so the block gets ten characters and
    // position 1 + 4 - 1 + 17 - 1 = 20. Both offsets are needed because the tokens in t count
    // within rest, not within text.
    TKQYParser::ParseInto(rest.mid(from2 - 1, t[e].Start - from2), ExceptBody, map, pos + from - 1 + from2 - 1);
    if (e + 1 < t.size())
        RaiseKQYError(KQYText("Try语句End子句后面必须是分号"), pos + from - 1 + t[e].After() - 1);
}

QString TKQYTryExceptStatement::GetText(int indent) const
{
    const QString lead = SpaceStr(indent);
    return lead + QLatin1String("TRY\r\n") + TryBody->GetText(indent + 2) + QLatin1String("\r\n") + lead +
           QLatin1String("EXCEPT\r\n") + ExceptBody->GetText(indent + 2) + QLatin1String("\r\n") + lead +
           QLatin1String("END");
}

void TKQYTryExceptStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    TryBody->Check(baseDir, context, map);
    ExceptBody->Check(baseDir, context, map);
}

void TKQYTryExceptStatement::CollectVariables(QStringList &names)
{
    TKQYStatement::CollectVariables(names);
    TryBody->CollectVariables(names);
    ExceptBody->CollectVariables(names);
}

void TKQYTryExceptStatement::CollectFunctions(TKQYNameTable &names)
{
    TKQYStatement::CollectFunctions(names);
    TryBody->CollectFunctions(names);
    ExceptBody->CollectFunctions(names);
}

void TKQYTryExceptStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    TKQYStatement::RenameIdentifiers(map, secondMap);
    TryBody->RenameIdentifiers(map, secondMap);
    ExceptBody->RenameIdentifiers(map, secondMap);
}

void TKQYTryExceptStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    TKQYStatement::ReplaceVariables(values);
    TryBody->ReplaceVariables(values);
    ExceptBody->ReplaceVariables(values);
}

bool TKQYTryExceptStatement::HasMacroReference()
{
    return TKQYStatement::HasMacroReference() || TryBody->HasMacroReference() || ExceptBody->HasMacroReference();
}

void TKQYTryExceptStatement::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    TryBody->ExpandIncludes(loader, baseDir);
    ExceptBody->ExpandIncludes(loader, baseDir);
}

void TKQYTryExceptStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile)
{
    TryBody->CollectIncludes(loader, baseDir, parentFile);
    ExceptBody->CollectIncludes(loader, baseDir, parentFile);
}

// source must be a TKQYTryExceptStatement with both blocks created, because the cast tests
// nothing. The contents are copied and not the pointers: each destructor deletes its own blocks,
// so shared ones would be deleted twice.
void TKQYTryExceptStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYTryExceptStatement *>(source);
    TryBody->Assign(other->TryBody);
    ExceptBody->Assign(other->ExceptBody);
}

void TKQYTryExceptStatement::Clear()
{
    // The null tests let Clear run before Initialize has created the blocks.
    if (TryBody)
        TryBody->Clear();
    if (ExceptBody)
        ExceptBody->Clear();
}

// ---- RAISE

void TKQYRaiseStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    tryExpectFirst(t, "RAISE", text, pos);
    VarName = t.size() > 1 ? t[1].Text : QString();
    // Without a second token VarName is empty and the position is one past the text, which is 6
    // for a bare RAISE at pos 1.
    CheckVariableName(VarName, t.size() > 1 ? pos + t[1].Start - 1 : pos + text.size());
    // In "RAISE @a @b" at pos 1 the variable covers 7 and 8, so After is 9 and the error points at
    // the blank before @b.
    if (t.size() > 2)
        RaiseKQYError(KQYText("异常变量后面必须是分号"), pos + t[1].After() - 1);
}

void TKQYRaiseStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    // VarName is public and Assign sets it without a test, so the name is tested again here.
    CheckVariableName(VarName, GetPosition(this, map));
}

void TKQYRaiseStatement::CollectVariables(QStringList &names)
{
    TKQYStatement::CollectVariables(names);
    names.append(VarName);
}

void TKQYRaiseStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    VarName = static_cast<const TKQYRaiseStatement *>(source)->VarName;
}
