#include "kqy/kqydeclarestatements.h"

#include "kqy/kqyfielddefs.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyvarcodeanalyzer.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

namespace {

struct DeclToken {
    QString text;
    int kind = VastoToken::End;
    int start = 0; // 1-based in the statement text
    int end = 0;
    bool atEnd() const { return kind == VastoToken::End; }
};

DeclToken readToken(TVastoTextParser *parser)
{
    DeclToken t;
    t.text = parser->nextToken();
    t.kind = parser->tokenKind();
    t.start = parser->tokenStart();
    t.end = parser->tokenEnd();
    return t;
}

bool sameWord(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsIntegerVariable(TKQYObject *owner, const QString &name)
{
    const auto *declaration = dynamic_cast<const TKQYDeclareVarStatement *>(owner ? owner->FindVariableDecl(name) : nullptr);
    return declaration && (declaration->DataType == kqyInteger || declaration->DataType == kqyInt64);
}

// ---- DEFINE

void TKQYDefineConstStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    ConstValue.clear();
    ValueType = 1;
}

void TKQYDefineConstStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, VastoOption::SkipComments);
    auto at = [pos](const DeclToken &t) { return pos + t.start - 1; };
    const DeclToken keyword = readToken(parser.get());
    if (keyword.atEnd() || !sameWord(keyword.text, "DEFINE"))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, keyword.atEnd() ? pos : at(keyword));
    const DeclToken name = readToken(parser.get());
    ConstCode = name.atEnd() ? QString() : KQYTrim(name.text);
    const int namePos = name.atEnd() ? pos + text.size() : at(name);
    CheckIdentifier(ConstCode, KQYText("常量名"), namePos);
    SetPosition(this, map, QStringLiteral("ConstCode"), namePos);
    const DeclToken equals = readToken(parser.get());
    if (equals.atEnd() || equals.text != QLatin1String("="))
        RaiseKQYError(KQYText("缺赋值号="), equals.atEnd() ? pos + text.size() : at(equals));
    const DeclToken value = readToken(parser.get());
    const int valuePos = value.atEnd() ? pos + text.size() : at(value);
    try {
        SetConstValue(value.atEnd() ? QString() : value.text);
    } catch (const EKQYException &e) {
        RaiseKQYError(e.Message(), valuePos);
    }
    const DeclToken more = readToken(parser.get());
    if (!more.atEnd())
        RaiseKQYError(KQYText("常量不支持表达式，或语句后缺分号"), pos + value.end);
}

void TKQYDefineConstStatement::SetConstValue(const QString &text)
{
    const QString v = KQYTrim(text);
    if (v == ConstValue && !v.isEmpty())
        return;
    if (v.isEmpty())
        RaiseKQYError(KQYText("缺常量值"), 1);
    bool ok = false;
    uint8_t type;
    if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))) {
        type = kqyString;
    } else if ((v.toInt(&ok), ok)) {
        type = kqyInteger;
    } else if ((v.toLongLong(&ok), ok)) {
        type = kqyInt64;
    } else if ((v.at(0).isDigit() || v.at(0) == QLatin1Char('.')) && (v.toDouble(&ok), ok)) {
        type = kqyFloat;
    } else if (sameWord(v, "True") || sameWord(v, "False")) {
        type = kqyBoolean;
    } else {
        RaiseKQYErrorFmt(KQYText("非法常量值[%s]"), {text}, 1);
    }
    ConstValue = v;
    ValueType = type;
}

QString TKQYDefineConstStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("DEFINE ") + ConstCode + QLatin1String(" = ") + ConstValue;
}

void TKQYDefineConstStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckIdentifier(ConstCode, KQYText("常量名"), GetPosition(this, map, QStringLiteral("ConstCode")));
}

void TKQYDefineConstStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *s = static_cast<const TKQYDefineConstStatement *>(source);
    ConstCode = s->ConstCode;
    ConstValue = s->ConstValue;
    ValueType = s->ValueType;
}

void TKQYDefineConstStatement::Clear()
{
    ConstCode.clear();
    ConstValue.clear();
}

void TKQYDefineConstStatement::RenameIdentifiers(TKQYRenameMap *, TKQYRenameMap *secondMap)
{
    if (!secondMap || ConstCode.isEmpty())
        return;
    const QByteArray key = kgbk::encode(ConstCode);
    if (TStrKeyHash::TEntry *e = secondMap->FindValue(key))
        e->Value = reinterpret_cast<qintptr>(static_cast<TKQYObject *>(this));
    else
        secondMap->Add(key, reinterpret_cast<qintptr>(static_cast<TKQYObject *>(this)));
}

// ---- DECLARE

TKQYDeclareVarStatement::~TKQYDeclareVarStatement()
{
    delete VarNames;
    delete FieldDefs;
    delete DefaultValues;
}

void TKQYDeclareVarStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    VarNames = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
    FieldDefs = TKQYObject::Create<TKQYFieldDefs>(this, map, 0, QString());
    DefaultValues = TKQYObject::Create<TKQYExprStatements>(this, map, 0, QString());
}

void TKQYDeclareVarStatement::SetDataType(uint8_t type)
{
    if (type == DataType)
        return;
    DataType = type;
    DataSize = 0;
    DefaultValues->Clear();
    if (type != kqyTable)
        FieldDefs->Clear();
}

void TKQYDeclareVarStatement::ParseHeader(TVastoTextParser *parser, const QString &text, int pos)
{
    const DeclToken keyword = readToken(parser);
    if (keyword.atEnd() || !sameWord(keyword.text, "DECLARE"))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, pos + LeadingBlankCount(text));
}

void TKQYDeclareParameterStatement::ParseHeader(TVastoTextParser *parser, const QString &text, int pos)
{
    TKQYDeclareVarStatement::ParseHeader(parser, text, pos);
    const DeclToken keyword = readToken(parser);
    if (keyword.atEnd() || !sameWord(keyword.text, "PARAMETER"))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, pos + LeadingBlankCount(text));
}

void TKQYDeclareVarStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, VastoOption::Parentheses | VastoOption::SkipComments);
    ParseHeader(parser.get(), text, pos);
    const int from = parser->tokenEnd() + 1;
    DeclToken t;
    for (;;) {
        t = readToken(parser.get());
        if (t.atEnd())
            RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺变量数据类型声明"), {KQYTrim(text)}, pos);
        if (t.text == QLatin1String(":"))
            break;
    }
    VarNames->Parse(text.mid(from - 1, t.start - from), map, pos + from - 1);
    const DeclToken typeName = readToken(parser.get());
    const int typePos = typeName.atEnd() ? pos + text.size() : pos + typeName.start - 1;
    SetDataType(DataTypeOf(typeName.atEnd() ? QString() : typeName.text, typePos));
    DeclToken next = readToken(parser.get());
    if (next.kind == VastoToken::ParenGroup) {
        const QString inner = next.text.mid(1, next.text.size() - 2);
        const int innerPos = pos + next.start;
        if (DataType == kqyTable) {
            FieldDefs->Parse(inner, map, innerPos);
            next = readToken(parser.get());
            if (!next.atEnd())
                RaiseKQYError(KQYText("变量声明语句后缺分号"), pos + next.start - 1);
            return;
        }
        bool ok = false;
        const int size = KQYTrim(inner).toInt(&ok);
        if (!ok)
            RaiseKQYErrorFmt(KQYText("数据类型[%s]扩展信息非法"), {typeName.text + QLatin1Char('(') + inner + QLatin1Char(')')},
                             innerPos);
        CheckDataTypeSize(DataType, size, innerPos);
        DataSize = size;
        next = readToken(parser.get());
    }
    if (next.atEnd())
        return;
    if (next.text == QLatin1String("=")) {
        DefaultValues->Parse(text.mid(next.end), map, pos + next.end);
        SetPosition(this, map, QStringLiteral("DefaultValues"), pos + next.end);
        return;
    }
    RaiseKQYError(KQYText("变量声明语句后缺分号"), pos + next.start - 1);
}

QString TKQYDeclareVarStatement::GetText(int indent) const
{
    QString text = SpaceStr(indent) + HeaderText() + QLatin1Char(' ') + VarNames->GetText(0) + QLatin1String(": ") +
                   DataTypeText(DataType, DataSize);
    if (DataType == kqyTable)
        return text + QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("(\r\n") + FieldDefs->GetText(indent + 2) +
               QLatin1String("\r\n") + SpaceStr(indent) + QLatin1Char(')');
    if (DefaultValues->Count() == 1)
        text += QLatin1String(" = ") + DefaultValues->GetText(0);
    else if (DefaultValues->Count() > 1)
        text += QLatin1String(" = (") + DefaultValues->GetText(0) + QLatin1Char(')');
    return text;
}

void TKQYDeclareVarStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    const int at = GetPosition(this, map);
    if (VarNames->Count() == 0)
        RaiseKQYError(KQYText("缺变量声明"), at);
    for (int i = 0; i < VarNames->Count(); ++i)
        CheckVariableName(VarNames->Strings(i), GetPosition(VarNames->Item(i), map));
    CheckDataTypeSize(DataType, DataSize, at);
    if (DataType == kqyTable) {
        if (FieldDefs->Count() == 0)
            RaiseKQYError(KQYText("表类型变量缺字段定义"), at);
        FieldDefs->Check(baseDir, context, map);
        return;
    }
    if (DataType == kqyText || DataType == kqyBlob)
        RaiseKQYError(KQYText("Declare中不允许使用Text、Blob、TextList、BlobList数据类型"), at);
    if (!IsListDataType(DataType) && DefaultValues->Count() > 1)
        RaiseKQYErrorFmt(KQYText("非法缺省值[%s]"), {DefaultValues->GetText(0)},
                         GetPosition(this, map, QStringLiteral("DefaultValues")));
    DefaultValues->Check(baseDir, context, map);
}

void TKQYDeclareParameterStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    if (VarNames->Count() > 1)
        RaiseKQYError(KQYText("参数定义中变量个数只能为1"), GetPosition(this, map));
    TKQYDeclareVarStatement::Check(baseDir, context, map);
}

void TKQYDeclareVarStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *s = static_cast<const TKQYDeclareVarStatement *>(source);
    VarNames->Assign(s->VarNames);
    DataType = s->DataType;
    DataSize = s->DataSize;
    FieldDefs->Assign(s->FieldDefs);
    DefaultValues->Assign(s->DefaultValues);
}

void TKQYDeclareVarStatement::Clear()
{
    if (!VarNames)
        return;
    VarNames->Clear();
    SetDataType(0);
    DataSize = 0;
    FieldDefs->Clear();
    DefaultValues->Clear();
}

void TKQYDeclareVarStatement::CollectVariables(QStringList &names) { DefaultValues->CollectVariables(names); }
void TKQYDeclareVarStatement::CollectFunctions(TKQYNameTable &names) { DefaultValues->CollectFunctions(names); }
bool TKQYDeclareVarStatement::HasMacroReference() { return DefaultValues->HasMacroReference(); }

void TKQYDeclareVarStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    FieldDefs->RenameIdentifiers(map, secondMap);
    DefaultValues->RenameIdentifiers(map, secondMap);
}

void TKQYDeclareVarStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    FieldDefs->ReplaceVariables(values);
    DefaultValues->ReplaceVariables(values);
}

// ---- assignment

TKQYAssignVarStatement::~TKQYAssignVarStatement()
{
    delete Value;
}

void TKQYAssignVarStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Value = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYAssignVarStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    TIntf<TVastoTextParser> parser =
        KQYTokenizer(text, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::SkipComments);
    const DeclToken variable = readToken(parser.get());
    if (variable.atEnd())
        return;
    VarCode = KQYTrim(variable.text);
    SetPosition(this, map, QString(), pos + variable.start - 1);
    for (const char *want : {":", "="}) {
        const DeclToken t = readToken(parser.get());
        if (t.atEnd() || t.text != QLatin1String(want))
            RaiseKQYError(KQYText("缺赋值号:="), t.atEnd() ? pos + text.size() : pos + t.start - 1);
    }
    const DeclToken first = readToken(parser.get());
    if (first.atEnd())
        return;
    Value->Parse(text.mid(first.start - 1), map, pos + first.start - 1);
}

QString TKQYAssignVarStatement::GetText(int indent) const
{
    return SpaceStr(indent) + VarCode + QLatin1String(" := ") + Value->GetText(0);
}

void TKQYAssignVarStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    CheckVariableName(VarCode, GetPosition(this, map));
    Value->Check(baseDir, context, map);
}

void TKQYAssignVarStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *s = static_cast<const TKQYAssignVarStatement *>(source);
    VarCode = s->VarCode;
    Value->Assign(s->Value);
}

void TKQYAssignVarStatement::Clear()
{
    VarCode.clear();
    if (Value)
        Value->Clear();
}

void TKQYAssignVarStatement::CollectVariables(QStringList &names)
{
    if (VarCode.startsWith(QLatin1Char('@')))
        names.append(VarCode);
    Value->CollectVariables(names);
}

void TKQYAssignVarStatement::CollectFunctions(TKQYNameTable &names) { Value->CollectFunctions(names); }
bool TKQYAssignVarStatement::HasMacroReference() { return Value->HasMacroReference(); }

void TKQYAssignVarStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    if (secondMap)
        VarCode = TKQYVarCodeAnalyzer::RenameWords(VarCode, secondMap);
    if (map)
        VarCode = TKQYVarCodeAnalyzer::RenameWords(VarCode, map);
    Value->RenameIdentifiers(map, secondMap);
}

void TKQYAssignVarStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    // The assigned variable stays a variable; only the value reads the replacements.
    Value->ReplaceVariables(values);
}

void TKQYAssignVarStatements::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    ParseItems<TKQYAssignVarStatement>(text, map, pos);
}

QString TKQYAssignVarStatements::GetText(int indent) const
{
    if (Count() == 0)
        return SpaceStr(indent);
    QString text = SpaceStr(indent) + Item(0)->GetText(0);
    int width = text.size();
    for (int i = 1; i < Count(); ++i) {
        const QString item = Item(i)->GetText(0);
        width += 2 + item.size();
        if (width >= 100) {
            text += QLatin1String(", \r\n") + SpaceStr(indent) + item;
            width = indent + item.size();
        } else {
            text += QLatin1String(", ") + item;
        }
    }
    return text;
}
