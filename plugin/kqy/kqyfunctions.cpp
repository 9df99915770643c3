/*
 * Parses, checks, prints and copies the DECLARE, CREATE and DROP statements for functions and
 * procedures, and turns function declarations into objects the expression engine can call.
 * Initialize builds the child objects a statement owns, so it has to run before Parse or Assign.
 * Parse reads the header from scanned tokens and hands what remains to ParseTail, where a
 * declaration refuses further text and a CREATE statement reads its BEGIN ... END body. Token
 * offsets count from 1 and are turned into script positions for error reports. GetText writes the
 * statement back from the parsed fields, and the registry finds declarations by name without
 * regard to case.
 */
#include "kqy/kqyfunctions.h"

#include "kqy/kqycustomdata.h"
#include "kqy/kqyfielddefs.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqystatements.h"
#include "kxpengineinterfaces.h"
#include "shared/vastotextparser.h"

#include <QCoreApplication>

namespace {

// Turns a token index into a script position. Start counts from 1, so with pos 100 a token
// starting at 5 gives 104. An index past the last token gives the position just behind the text,
// which lets callers report a missing token without testing the index first.
int routineTokenPos(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos)
{
    return index < tokens.size() ? pos + tokens[index].Start - 1 : pos + text.size();
}

// Does not return, so callers can go on as if the condition they tested holds.
[[noreturn]] void raiseIllegalRoutine(const QString &text, int at)
{
    RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, at);
}

// A missing token counts as a mismatch, so after this returns the token at index exists and
// callers may use it directly.
void expectRoutineWord(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &word, const QString &text,
                       int pos)
{
    if (index >= tokens.size() || tokens[index].Text.compare(word, Qt::CaseInsensitive) != 0)
        raiseIllegalRoutine(text, routineTokenPos(tokens, index, text, pos));
}

// Returns false for anything that is not a whole number in int range, including blank text; value
// is then 0 and must not be used.
bool readInt32(const QString &text, int &value)
{
    bool ok = false;
    value = KQYTrim(text).toInt(&ok);
    return ok;
}

// Strips the parentheses of a group token. The closing one is removed only if present, so both
// "(10)" and an unclosed "(10" give "10".
QString groupInside(const TKQYScanToken &token)
{
    return token.Text.mid(1, token.Text.size() - (token.Text.endsWith(QLatin1Char(')')) ? 2 : 1));
}

// A BEGIN ... END body: its inner text and where that starts in the script.
void parseRoutineBody(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos,
                      const char *missing, TKQYStatements *body, TKQYMapInfos *map)
{
    // from and to count from 1 within the block token and are filled in by IsBeginEndBlock.
    int from = 0, to = 0;
    if (index >= tokens.size() || tokens[index].Kind != VastoToken::BeginBlock || !IsBeginEndBlock(tokens[index].Text, from, to))
        RaiseKQYError(KQYText(missing), routineTokenPos(tokens, index, text, pos));
    // The block has to be the last token. The error is placed directly behind END, where the
    // separator was expected, and not at the token that follows.
    if (index + 1 < tokens.size())
        RaiseKQYError(KQYText("End语句缺分号"), pos + tokens[index].After() - 1);
    // from greater than to means there is nothing between BEGIN and END; the body is then parsed
    // from an empty string.
    const QString inner = from <= to ? tokens[index].Text.mid(from - 1, to - from + 1) : QString();
    // Two offsets that both count from 1 are added, hence the 2: with pos 1, a block starting at
    // 30 and from 6, the inner text starts at script position 35.
    body->Parse(inner, map, pos + tokens[index].Start + from - 2);
}

// head arrives already indented by the caller, so only BEGIN, END and the body get their indent
// here, the body two columns deeper.
QString bodyText(const QString &head, const TKQYStatements *body, int indent)
{
    return head + QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("BEGIN\r\n") + body->GetText(indent + 2) +
           QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("END");
}

} // namespace

// ---- TKQYFuncParam

TKQYFuncParam::~TKQYFuncParam()
{
    delete DefaultValue;
}

void TKQYFuncParam::Initialize(TKQYMapInfos *map)
{
    TKQYObject::Initialize(map);
    // The default value object exists even for a parameter without a default; an empty Text in it
    // is what marks "no default".
    DefaultValue = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

// Changing the type drops the size, because a size belongs to the type it was given for. Set
// DataSize after calling this, not before. Setting the same type again keeps the size.
void TKQYFuncParam::SetDataType(uint8_t type)
{
    if (type == DataType)
        return;
    // There is no script position to report here, so 1 is used. Parse makes the same test
    // beforehand to be able to point at the type name.
    if (type == kqyText || type == kqyBlob || type == kqyTable)
        RaiseKQYError(KQYText("函数参数不允许使用Table、Text、Blob数据类型"), 1);
    DataType = type;
    DataSize = 0;
}

// Reads one parameter of the form [OUT] name : type [(size)] [= default]. k walks over the tokens,
// and each optional part advances it only when found.
void TKQYFuncParam::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    if (KQYTrim(text).isEmpty())
        RaiseKQYError(KQYText("参数定义项不能为空"), pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    if (t.empty())
        RaiseKQYError(KQYText("参数定义项不能为空"), pos);
    auto at = [&](size_t k) { return routineTokenPos(t, k, text, pos); };
    size_t k = 0;
    // OUT is taken as the direction word only if something follows it; standing alone it is read
    // as the name.
    if (t[0].Is("Out") && t.size() > 1) {
        IsOut = true;
        k = 1;
    }
    Name = KQYTrim(t[k].Text);
    ++k;
    if (k >= t.size() || t[k].Text != QLatin1String(":"))
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺变量数据类型声明"), {KQYTrim(text)}, pos);
    ++k;
    const QString typeName = k < t.size() ? t[k].Text : QString();
    const uint8_t type = DataTypeOf(typeName, at(k));
    if (type == kqyText || type == kqyBlob || type == kqyTable)
        RaiseKQYError(KQYText("参数不允许使用Table、Text、Blob数据类型"), at(k));
    SetDataType(type);
    ++k;
    if (k < t.size() && t[k].IsGroup()) {
        const QString inner = groupInside(t[k]);
        int size = 0;
        if (!readInt32(inner, size))
            RaiseKQYErrorFmt(KQYText("数据类型[%s]扩展信息非法"), {typeName + QLatin1Char('(') + inner + QLatin1Char(')')},
                             at(k) + 1);
        // The reported position is one past the parenthesis, on the first character inside it.
        // DataSize is stored after SetDataType above, which would have reset it.
        CheckDataTypeSize(DataType, size, at(k) + 1);
        DataSize = size;
        ++k;
    }
    if (k >= t.size())
        return;
    // The default is passed on as raw text rather than as tokens. In "A: Integer = 5" the "=" is
    // character 12, so After() is 13 and the expression is parsed from " 5" at pos + 12. Anything
    // other than "=" after the type or size is an error.
    if (t[k].Text == QLatin1String("="))
        DefaultValue->Parse(text.mid(t[k].After() - 1), map, pos + t[k].After() - 1);
    else
        RaiseKQYErrorFmt(KQYText("非法参数定义[%s]"), {KQYTrim(text)}, pos + t[k].After() - 1);
}

// The size is checked again because the fields can be set without going through Parse. It is
// checked with position 0, as no position was recorded for it.
void TKQYFuncParam::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    CheckVariableName(Name, GetPosition(this, map));
    CheckDataTypeSize(DataType, DataSize, 0);
    DefaultValue->Check(baseDir, context, map);
}

void TKQYFuncParam::Clear()
{
    Name.clear();
    IsOut = false;
    SetDataType(0);
    // Needed besides SetDataType(0), which returns early and leaves the size alone when the type
    // is already 0.
    DataSize = 0;
    if (DefaultValue)
        DefaultValue->Clear();
}

// Type and size are copied directly, not through SetDataType, so neither resets the other. The
// default is copied into this object's own child, so the two parameters share no expression.
void TKQYFuncParam::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    const auto *s = static_cast<const TKQYFuncParam *>(source);
    Name = s->Name;
    IsOut = s->IsOut;
    DataType = s->DataType;
    DataSize = s->DataSize;
    DefaultValue->Assign(s->DefaultValue);
}

// nameText comes from the caller instead of Name, so that one declaration can cover several names,
// as in "OUT A, B: Integer".
QString TKQYFuncParam::ParamText(const QString &nameText, int indent) const
{
    QString text = nameText + QLatin1String(": ") + DataTypeText(DataType, DataSize);
    if (IsOut)
        text = QLatin1String("OUT ") + text;
    if (!DefaultValue->Text.isEmpty())
        text += QLatin1String(" = ") + DefaultValue->Text;
    return indent > 0 ? SpaceStr(indent) + text : text;
}

// ---- TKQYFuncParams

bool TKQYFuncParams::SameDeclaration(const TKQYFuncParam *a, const TKQYFuncParam *b)
{
    // Decides which neighbouring parameters GetText may write under one type. Names are left out
    // of the comparison on purpose of that grouping: only direction, type, size and default count.
    return a->IsOut == b->IsOut && a->DataType == b->DataType && a->DataSize == b->DataSize &&
           a->DefaultValue->Text.compare(b->DefaultValue->Text, Qt::CaseInsensitive) == 0;
}

// Splits the list into groups of names that share a type. For "A, B: Integer, C: Text(5)"-like
// input, a group's names run up to ":" and its type runs to the next "," token; the comma after
// the type, not a semicolon, starts the next group. Blank text leaves the list without parameters.
void TKQYFuncParams::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    if (KQYTrim(text).isEmpty())
        return;
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    size_t k = 0;
    while (k < t.size()) {
        const int s = t[k].Start;
        while (k < t.size() && t[k].Text != QLatin1String(":"))
            ++k;
        // Without a ":" the end of the text stands in for it, which leaves typeText empty and
        // leads to the error below.
        const int colon = k < t.size() ? t[k].Start : text.size() + 1;
        QString names = KQYTrim(text.mid(s - 1, colon - s));
        int namesAt = s; // where names starts in text
        QString typeText;
        int typeEnd = colon;
        if (k < t.size()) {
            ++k;
            const int t0 = k < t.size() ? t[k].Start : text.size() + 1;
            // A parenthesised part is a single token here, so a comma inside it does not end the
            // type.
            while (k < t.size() && t[k].Text != QLatin1String(","))
                ++k;
            const int end = k < t.size() ? t[k].Start : text.size() + 1;
            typeText = KQYTrim(text.mid(t0 - 1, end - t0));
            typeEnd = end;
            if (k < t.size())
                ++k; // the ","
        }
        // A group of names without a type would be dropped without a word.
        if (names.isEmpty() || typeText.isEmpty())
            RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺变量数据类型声明"), {KQYTrim(text)}, pos + s - 1);
        QString prefix;
        if (names.left(4).compare(QLatin1String("Out "), Qt::CaseInsensitive) == 0) {
            prefix = QStringLiteral("OUT ");
            const QString rest = names.mid(4);
            // Keeps namesAt on the first name after OUT is cut off. For "Out  A" starting at 1,
            // four characters and one more blank are skipped, giving 6, the place of A.
            namesAt += 4 + LeadingBlankCount(rest);
            names = KQYTrim(rest);
        }
        // Each name gets the shared declaration from ":" on as written, placed so that the
        // positions of its errors fall on the script's text.
        const QString declaration = text.mid(colon - 1, typeEnd - colon);
        const std::vector<TKQYScanToken> n = KQYScanTokens(names, VastoOption::SkipComments);
        // Names sit at the even token indexes and commas at the odd ones, hence the step of 2; the
        // token after each name is tested at the end of the loop.
        for (size_t j = 0; j < n.size(); j += 2) {
            // Script position of the name itself. With pos 100 and "A, B: Integer", B has Start 4
            // and namesAt is 1, so the result is 103.
            const int at = pos + namesAt + n[j].Start - 2;
            const QString head = prefix + n[j].Text;
            // The start is moved back by the length of head so that ":" lands on its real
            // position. With pos 100, ":" at 5 and head "OUT B" the text is placed at 99, and its
            // ":" at offset 5 falls on 104, as in the script. The smart pointer frees the
            // parameter if a step before release throws.
            std::unique_ptr<TKQYFuncParam> param(
                TKQYObject::Create<TKQYFuncParam>(this, map, pos + colon - 1 - head.size(), head + declaration));
            // Replaces the shifted start with the true position of the name, which Check later
            // reports for a bad name.
            SetPosition(param.get(), map, QString(), at);
            Add(param.get());
            param.release();
            if (j + 1 < n.size() && n[j + 1].Text != QLatin1String(","))
                RaiseKQYErrorFmt(KQYText("非法语句[%s], 变量名之间必须用逗号分隔"), {KQYTrim(text)}, at);
        }
    }
}

// Joins consecutive parameters with the same declaration, so A and B of one type followed by C of
// another become two groups, "A, B: ..." and "C: ...". Order is kept: equal declarations that are
// not neighbours stay apart.
QString TKQYFuncParams::GetText(int indent) const
{
    if (Count() == 0)
        return QString();
    QString result;
    QString names = Param(0)->Name;
    int group = 0;
    for (int i = 1; i < Count(); ++i) {
        if (SameDeclaration(Param(group), Param(i))) {
            names += QLatin1String(", ") + Param(i)->Name;
        } else {
            result += QLatin1String(", ") + Param(group)->ParamText(names, indent);
            names = Param(i)->Name;
            // group is the index of the first parameter in the current run; its declaration speaks
            // for the whole run.
            group = i;
        }
    }
    result += QLatin1String(", ") + Param(group)->ParamText(names, indent);
    // Each group was added with a leading ", ", and the first of these is cut off here.
    return result.mid(2);
}

// ---- DECLARE / CREATE FUNCTION

TKQYDeclareFunctionStatement::~TKQYDeclareFunctionStatement()
{
    delete Params;
    delete ResultFields;
}

void TKQYDeclareFunctionStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Params = TKQYObject::Create<TKQYFuncParams>(this, map, 0, QString());
    ResultFields = TKQYObject::Create<TKQYFieldDefs>(this, map, 0, QString());
}

// As with a parameter, a new type discards the old size, so ReturnSize has to be set afterwards.
// ResultFields are not touched.
void TKQYDeclareFunctionStatement::SetReturnType(uint8_t type)
{
    if (type == ReturnType)
        return;
    ReturnType = type;
    ReturnSize = 0;
}

// Reads verb, FUNCTION, name, an optional parameter group, ":" and the return type with an
// optional group. The return type is mandatory. What follows goes to ParseTail, which is where
// declaring and creating differ.
void TKQYDeclareFunctionStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text, true);
    auto at = [&](size_t k) { return routineTokenPos(t, k, text, pos); };
    expectRoutineWord(t, 0, Verb(), text, pos);
    expectRoutineWord(t, 1, QStringLiteral("FUNCTION"), text, pos);
    SetFuncName(t.size() > 2 ? t[2].Text : QString());
    CheckFunctionName(FuncName, at(2));
    // Stored under its own key so that Check can later point at the name instead of the start of
    // the statement.
    SetPosition(this, map, QStringLiteral("FuncName"), at(2));
    size_t k = 3;
    if (k < t.size() && t[k].IsGroup()) {
        Params->Parse(groupInside(t[k]), map, at(k) + 1);
        ++k;
    }
    if (k >= t.size() || t[k].Text != QLatin1String(":"))
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，缺返回值类型"), {KQYTrim(text)}, at(k));
    ++k;
    const QString typeName = k < t.size() ? t[k].Text : QString();
    SetReturnType(DataTypeOf(typeName, at(k)));
    ++k;
    if (k < t.size() && t[k].IsGroup()) {
        const QString inner = groupInside(t[k]);
        // The group after the type has two meanings: field definitions for a table, a size for
        // other types.
        if (ReturnType == kqyTable) {
            ResultFields->Parse(inner, map, at(k) + 1);
        } else {
            int size = 0;
            if (!readInt32(inner, size))
                RaiseKQYErrorFmt(KQYText("数据类型[%s]扩展信息非法"), {typeName + QLatin1Char('(') + inner + QLatin1Char(')')},
                                 at(k) + 1);
            CheckDataTypeSize(ReturnType, size, at(k) + 1);
            ReturnSize = size;
        }
        ++k;
    }
    ParseTail(t, k, text, map, pos);
}

void TKQYDeclareFunctionStatement::ParseTail(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text,
                                             TKQYMapInfos *, int pos)
{
    // A declaration ends with its return type, so any token left over is an error at that token.
    if (index < tokens.size())
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，参数后面不能有其它内容"), {KQYTrim(text)}, pos + tokens[index].Start - 1);
}

QString TKQYDeclareFunctionStatement::GetText(int indent) const
{
    QString text = SpaceStr(indent) + Verb() + QLatin1String(" FUNCTION ") + FuncName;
    if (Params->Count() > 0)
        text += QLatin1String(" (") + Params->GetText(0) + QLatin1Char(')');
    text += QLatin1String(": ") + DataTypeText(ReturnType, ReturnSize);
    // A table without field definitions is written as the bare type, with no empty parentheses.
    if (ReturnType == kqyTable && ResultFields->Count() > 0)
        text += QLatin1Char('(') + ResultFields->GetText(0) + QLatin1Char(')');
    return text;
}

void TKQYDeclareFunctionStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckFunctionName(FuncName, GetPosition(this, map, QStringLiteral("FuncName")));
    Params->Check(baseDir, context, map);
    if (ReturnType != kqyTable) {
        // Parse fills the fields only for a table, but SetReturnType can change the type later and
        // leave them behind; that mismatch is caught here.
        if (ResultFields->Count() > 0)
            RaiseKQYError(KQYText("当前返回类型不允许定义字段"), GetPosition(this, map));
        CheckDataTypeSize(ReturnType, ReturnSize, 0);
        // Unlike parameter types, Text and Blob return types have no test in Parse or
        // SetReturnType, so this is where they are refused.
        if (ReturnType == kqyText || ReturnType == kqyBlob)
            RaiseKQYError(KQYText("函数返回值类型不允许使用Table、Text、Blob数据类型"), GetPosition(this, map));
    } else {
        ResultFields->Check(baseDir, context, map);
    }
}

void TKQYDeclareFunctionStatement::Clear()
{
    FuncName.clear();
    ReturnType = 0;
    ReturnSize = 0;
    // Clear may run before Initialize has made the children. Both are created together there, so
    // testing Params covers ResultFields too.
    if (Params) {
        Params->Clear();
        ResultFields->Clear();
    }
}

void TKQYDeclareFunctionStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *s = static_cast<const TKQYDeclareFunctionStatement *>(source);
    FuncName = s->FuncName;
    Params->Assign(s->Params);
    ResultFields->Assign(s->ResultFields);
    ReturnType = s->ReturnType;
    ReturnSize = s->ReturnSize;
}

// Covers identifiers in the parameters and result fields; FuncName itself is left as it is.
void TKQYDeclareFunctionStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    Params->RenameIdentifiers(map, secondMap);
    ResultFields->RenameIdentifiers(map, secondMap);
}

bool TKQYDeclareFunctionStatement::HasMacroReference()
{
    return Params->HasMacroReference();
}

// Answers only for this statement's own name, ignoring case, and gives an empty interface for
// others. A match builds a new function object on each call.
TIntf<IKXPFunction> TKQYDeclareFunctionStatement::DeclaredFunction(const QString &name)
{
    if (name.compare(FuncName, Qt::CaseInsensitive) != 0)
        return {};
    return CreateDeclaredFunction(this);
}

TKQYCreateFunctionStatement::~TKQYCreateFunctionStatement()
{
    delete Body;
}

void TKQYCreateFunctionStatement::Initialize(TKQYMapInfos *map)
{
    TKQYDeclareFunctionStatement::Initialize(map);
    Body = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
}

// index is the first token after the return type; it must be the BEGIN ... END block and the last
// token.
void TKQYCreateFunctionStatement::ParseTail(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text,
                                            TKQYMapInfos *map, int pos)
{
    parseRoutineBody(tokens, index, text, pos, "缺函数执行体", Body, map);
}

QString TKQYCreateFunctionStatement::GetText(int indent) const
{
    return bodyText(TKQYDeclareFunctionStatement::GetText(indent), Body, indent);
}

// The header is checked before the body, so an error in the declaration is reported first.
void TKQYCreateFunctionStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYDeclareFunctionStatement::Check(baseDir, context, map);
    Body->Check(baseDir, context, map);
}

void TKQYCreateFunctionStatement::Clear()
{
    TKQYDeclareFunctionStatement::Clear();
    if (Body)
        Body->Clear();
}

void TKQYCreateFunctionStatement::Assign(const TKQYObject *source)
{
    TKQYDeclareFunctionStatement::Assign(source);
    Body->Assign(static_cast<const TKQYCreateFunctionStatement *>(source)->Body);
}

void TKQYCreateFunctionStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    TKQYDeclareFunctionStatement::RenameIdentifiers(map, secondMap);
    Body->RenameIdentifiers(map, secondMap);
}

// Variables are replaced in the body only; parameters and their defaults keep their text.
void TKQYCreateFunctionStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Body->ReplaceVariables(values);
}

bool TKQYCreateFunctionStatement::HasMacroReference()
{
    return TKQYDeclareFunctionStatement::HasMacroReference() || Body->HasMacroReference();
}

// Only the body holds statements, so include handling is passed straight to it.
void TKQYCreateFunctionStatement::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    Body->ExpandIncludes(loader, baseDir);
}

void TKQYCreateFunctionStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile)
{
    Body->CollectIncludes(loader, baseDir, parentFile);
}

// ---- DECLARE / CREATE PROCEDURE

TKQYDeclareProcedureStatement::~TKQYDeclareProcedureStatement()
{
    delete Params;
}

void TKQYDeclareProcedureStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Params = TKQYObject::Create<TKQYFuncParams>(this, map, 0, QString());
}

// Same header as a function but without a return type: after the name and the optional parameter
// group, the rest goes to ParseTail.
void TKQYDeclareProcedureStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text, true);
    auto at = [&](size_t k) { return routineTokenPos(t, k, text, pos); };
    expectRoutineWord(t, 0, Verb(), text, pos);
    expectRoutineWord(t, 1, QStringLiteral("PROCEDURE"), text, pos);
    SetProcName(t.size() > 2 ? t[2].Text : QString());
    CheckIdentifier(ProcName, KQYText("存储过程"), at(2));
    SetPosition(this, map, QStringLiteral("ProcName"), at(2));
    size_t k = 3;
    if (k < t.size() && t[k].IsGroup()) {
        Params->Parse(groupInside(t[k]), map, at(k) + 1);
        ++k;
    }
    ParseTail(t, k, text, map, pos);
}

void TKQYDeclareProcedureStatement::ParseTail(const std::vector<TKQYScanToken> &tokens, size_t index,
                                              const QString &text, TKQYMapInfos *, int pos)
{
    // Reached with the first token behind the name or the parameter group; a procedure declaration
    // accepts none.
    if (index < tokens.size())
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，参数后面不能有其它内容"), {KQYTrim(text)}, pos + tokens[index].Start - 1);
}

QString TKQYDeclareProcedureStatement::GetText(int indent) const
{
    QString text = SpaceStr(indent) + Verb() + QLatin1String(" PROCEDURE ") + ProcName;
    if (Params->Count() > 0)
        text += QLatin1String(" (") + Params->GetText(0) + QLatin1Char(')');
    return text;
}

void TKQYDeclareProcedureStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckIdentifier(ProcName, KQYText("存储过程名"), GetPosition(this, map, QStringLiteral("ProcName")));
    Params->Check(baseDir, context, map);
}

void TKQYDeclareProcedureStatement::Clear()
{
    ProcName.clear();
    if (Params)
        Params->Clear();
}

void TKQYDeclareProcedureStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *s = static_cast<const TKQYDeclareProcedureStatement *>(source);
    ProcName = s->ProcName;
    Params->Assign(s->Params);
}

TKQYCreateProcedureStatement::~TKQYCreateProcedureStatement()
{
    delete Body;
}

void TKQYCreateProcedureStatement::Initialize(TKQYMapInfos *map)
{
    TKQYDeclareProcedureStatement::Initialize(map);
    Body = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
}

void TKQYCreateProcedureStatement::ParseTail(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text,
                                             TKQYMapInfos *map, int pos)
{
    // The body rules are shared with functions; only the message for a missing body differs.
    parseRoutineBody(tokens, index, text, pos, "缺存储过程执行体", Body, map);
}

QString TKQYCreateProcedureStatement::GetText(int indent) const
{
    return bodyText(TKQYDeclareProcedureStatement::GetText(indent), Body, indent);
}

void TKQYCreateProcedureStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYDeclareProcedureStatement::Check(baseDir, context, map);
    Body->Check(baseDir, context, map);
}

void TKQYCreateProcedureStatement::Clear()
{
    TKQYDeclareProcedureStatement::Clear();
    // Body is tested on its own because it is created after the base class has finished its
    // Initialize.
    if (Body)
        Body->Clear();
}

void TKQYCreateProcedureStatement::Assign(const TKQYObject *source)
{
    TKQYDeclareProcedureStatement::Assign(source);
    Body->Assign(static_cast<const TKQYCreateProcedureStatement *>(source)->Body);
}

void TKQYCreateProcedureStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    TKQYDeclareProcedureStatement::RenameIdentifiers(map, secondMap);
    Body->RenameIdentifiers(map, secondMap);
}

// As for functions, replacement is limited to the body and leaves the parameter defaults alone.
void TKQYCreateProcedureStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Body->ReplaceVariables(values);
}

bool TKQYCreateProcedureStatement::HasMacroReference()
{
    return TKQYDeclareProcedureStatement::HasMacroReference() || Body->HasMacroReference();
}

void TKQYCreateProcedureStatement::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    Body->ExpandIncludes(loader, baseDir);
}

void TKQYCreateProcedureStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir,
                                                   const QString &parentFile)
{
    Body->CollectIncludes(loader, baseDir, parentFile);
}

// ---- DROP FUNCTION / PROCEDURE

TKQYDropRoutineStatement::~TKQYDropRoutineStatement()
{
    delete Names;
}

void TKQYDropRoutineStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Names = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYDropRoutineStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    expectRoutineWord(t, 0, QStringLiteral("DROP"), text, pos);
    expectRoutineWord(t, 1, Object(), text, pos);
    // The second token is known to exist after the check above. In "DROP FUNCTION A, B" the
    // keyword ends at character 13, so the name list is parsed from " A, B" at pos + 13, which
    // keeps the position of each name exact.
    Names->Parse(text.mid(t[1].After() - 1), map, pos + t[1].After() - 1);
}

QString TKQYDropRoutineStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("DROP ") + Object() + QLatin1Char(' ') + Names->GetText(0);
}

void TKQYDropRoutineStatement::Clear()
{
    if (Names)
        Names->Clear();
}

void TKQYDropRoutineStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    Names->Assign(static_cast<const TKQYDropRoutineStatement *>(source)->Names);
}

// An empty name list is an error at the statement, a bad name an error at that name. Procedures
// follow the same pattern with the identifier check instead of the function name check.
void TKQYDropFunctionStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    if (Names->Count() == 0)
        RaiseKQYError(KQYText("缺函数名"), GetPosition(this, map));
    for (int i = 0; i < Names->Count(); ++i)
        CheckFunctionName(Names->Strings(i), GetPosition(Names->Item(i), map));
}

void TKQYDropProcedureStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    if (Names->Count() == 0)
        RaiseKQYError(KQYText("缺存储过程名"), GetPosition(this, map));
    for (int i = 0; i < Names->Count(); ++i)
        CheckIdentifier(Names->Strings(i), KQYText("存储过程名"), GetPosition(Names->Item(i), map));
}

// ---- the engine function of a declaration

TIntf<IKXPFunction> CreateDeclaredFunction(const TKQYDeclareFunctionStatement *declaration)
{
    // Engine types of the parameters, in declaration order.
    QVector<uint8_t> types;
    for (int i = 0; i < declaration->Params->Count(); ++i)
        types.append(EngineDataType(declaration->Params->Param(i)->DataType));
    // The engine object takes the highest parameter index, not the count: three parameters give 2,
    // none gives -1.
    TIntf<TKQYCustomFunction> function = TIntf<TKQYCustomFunction>::Share(TVastoRefCntIntfObject::New<TKQYCustomFunction>(
        declaration->FuncName, false, EngineDataType(declaration->ReturnType), types.size() - 1, types.constData(),
        GetObjectText(declaration->Params), QCoreApplication::translate("KQY", "KQY自定义函数")));
    TIntf<IKXPDataTypeCenter> center = TIntf<IKXPDataTypeCenter>::Adopt(TKQYParser::ExpressionEngine()->dataTypeCenter());
    function->setDataTypeCenter(center.get());
    return TIntf<IKXPFunction>(function);
}

// ---- TKQYFunctionRegistry

void TKQYFunctionRegistry::Add(TKQYDeclareFunctionStatement *declaration)
{
    // The key is the upper-case name at the time of adding. A second declaration with the same
    // name replaces the first, and a later change of FuncName does not move the entry. Only the
    // pointer is kept, so the declaration must outlive its use through the registry.
    m_declarations.insert(declaration->FuncName.toUpper(), declaration);
}

TKQYDeclareFunctionStatement *TKQYFunctionRegistry::Find(const QString &name) const
{
    return m_declarations.value(name.toUpper(), nullptr);
}

// Builds a fresh function from the declaration's current state on each call; an unknown name gives
// an empty interface.
TIntf<IKXPFunction> TKQYFunctionRegistry::FindDeclaredFunction(const QString &name)
{
    const TKQYDeclareFunctionStatement *declaration = Find(name);
    return declaration ? CreateDeclaredFunction(declaration) : TIntf<IKXPFunction>();
}
