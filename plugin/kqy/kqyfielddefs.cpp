#include "kqy/kqyfielddefs.h"

#include "kqy/kqyparser.h"
#include "shared/ktbutils.h"
#include "shared/textutils.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

namespace {

struct FieldToken {
    QString text;
    int kind = VastoToken::End;
    int start = 0;
    bool atEnd() const { return kind == VastoToken::End; }
    bool is(const char *word) const { return !atEnd() && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }
};

class FieldTokens {
public:
    explicit FieldTokens(const QString &text)
        : m_parser(KQYTokenizer(text, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::SkipComments))
    {
    }
    FieldToken next()
    {
        if (m_peeked) {
            m_peeked = false;
            return m_peek;
        }
        FieldToken t;
        t.text = m_parser->nextToken();
        t.kind = m_parser->tokenKind();
        t.start = m_parser->tokenStart();
        return t;
    }
    FieldToken peek()
    {
        if (!m_peeked) {
            m_peek = next();
            m_peeked = true;
        }
        return m_peek;
    }

private:
    TIntf<TVastoTextParser> m_parser;
    FieldToken m_peek;
    bool m_peeked = false;
};

bool isIntegerText(const QString &text)
{
    const QByteArray bytes = kgbk::encode(text);
    return TextUtils::IsIntStr(bytes) || TextUtils::IsInt64Str(bytes);
}

} // namespace

TKQYFieldDef::~TKQYFieldDef()
{
    delete DefaultValue;
    delete CheckCondition;
}

void TKQYFieldDef::Initialize(TKQYMapInfos *map)
{
    TKQYObject::Initialize(map);
    DefaultValue = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
    CheckCondition = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYFieldDef::SetDataType(uint8_t type)
{
    if (type == DataType)
        return;
    DataType = type;
    DataSize = 0;
}

void TKQYFieldDef::SetIsIdentity(bool value)
{
    if (value == IsIdentity)
        return;
    IsIdentity = value;
    IdentitySeed = IdentityIncrement = value ? QStringLiteral("1") : QString();
}

bool TKQYFieldDef::IsIdentityValue(const QString &text)
{
    return isIntegerText(text) || IsIntegerVariable(this, text);
}

void TKQYFieldDef::SetIdentitySeed(const QString &text)
{
    const QString t = KQYTrim(text);
    if (t.compare(IdentitySeed, Qt::CaseInsensitive) == 0)
        return;
    if (!t.isEmpty() && !IsIdentityValue(t))
        RaiseKQYErrorFmt(KQYText("非法IdentitySeed值(%s)"), {t}, 1);
    IdentitySeed = t;
}

void TKQYFieldDef::SetIdentityIncrement(const QString &text)
{
    const QString t = KQYTrim(text);
    if (t.compare(IdentityIncrement, Qt::CaseInsensitive) == 0)
        return;
    if (!t.isEmpty() && !IsIdentityValue(t))
        RaiseKQYErrorFmt(KQYText("非法IdentityIncrement值(%s)"), {t}, 1);
    IdentityIncrement = t;
}

void TKQYFieldDef::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    if (KQYTrim(text).isEmpty())
        RaiseKQYError(KQYText("字段定义内容不能为空"), pos);
    FieldTokens tokens(text);
    auto at = [&](const FieldToken &t) { return t.atEnd() ? pos + text.size() : pos + t.start - 1; };
    const FieldToken name = tokens.next();
    SetFieldName(name.text);
    CheckFieldName(this, FieldName, at(name), false);
    SetPosition(this, map, QStringLiteral("FieldName"), at(name));
    const FieldToken colon = tokens.next();
    if (colon.text != QLatin1String(":"))
        RaiseKQYError(KQYText("当前位置必须是冒号"), at(colon));
    const FieldToken type = tokens.next();
    SetDataType(DataTypeOf(type.text, at(type)));
    FieldToken t = tokens.next();
    if (t.kind == VastoToken::ParenGroup) {
        const QString inner = t.text.mid(1, t.text.size() - 2);
        if (!TextUtils::IsIntStr(kgbk::encode(inner)))
            RaiseKQYErrorFmt(KQYText("数据类型[%s]扩展信息非法"), {type.text + QLatin1Char('(') + inner + QLatin1Char(')')}, at(t));
        const int size = KQYTrim(inner).toInt();
        CheckDataTypeSize(DataType, size, at(t));
        DataSize = size;
        t = tokens.next();
    }
    for (; !t.atEnd(); t = tokens.next()) {
        if (t.is("Primary")) {
            const FieldToken key = tokens.next();
            if (!key.is("Key"))
                RaiseKQYErrorFmt(KQYText("非法关键字primary %s"), {key.text}, at(key));
            IsPrimaryKey = true;
        } else if (t.is("Unique")) {
            IsUnique = true;
        } else if (t.is("Clustered")) {
            IsClustered = true;
        } else if (t.is("Null")) {
            Nullable = true;
        } else if (t.is("Not")) {
            const FieldToken null = tokens.next();
            if (!null.is("Null"))
                RaiseKQYErrorFmt(KQYText("非法关键字Not %s"), {null.text}, at(null));
            Nullable = false;
        } else if (t.is("Index")) {
            IsIndexed = true;
            IndexDescending = tokens.peek().is("DESC");
            if (IndexDescending || tokens.peek().is("ASC"))
                tokens.next();
        } else if (t.is("Default") || t.is("Check")) {
            const FieldToken value = tokens.next();
            (t.is("Default") ? DefaultValue : CheckCondition)->Parse(value.text, map, at(value.atEnd() ? t : value));
        } else if (t.is("Identity")) {
            const FieldToken group = tokens.peek();
            if (!group.atEnd() && KTBUtils::IsEnclosedInBrackets(kgbk::encode(group.text))) {
                SetIsIdentity(true);
                tokens.next();
                const QString inner = group.text.mid(1, group.text.size() - 2);
                const int comma = inner.indexOf(QLatin1Char(','));
                if (comma < 0)
                    RaiseKQYErrorFmt(KQYText("非法Identity定义(%s)"), {inner}, at(group));
                const QString seed = KQYTrim(inner.left(comma));
                if (!IsIdentityValue(seed))
                    RaiseKQYErrorFmt(KQYText("非法IdentitySeed值(%s)"), {inner}, at(group));
                SetIdentitySeed(seed);
                const QString increment = KQYTrim(inner.mid(comma + 1));
                if (!IsIdentityValue(increment))
                    RaiseKQYErrorFmt(KQYText("非法IdentityIncrement值(%s)"), {inner}, at(group));
                SetIdentityIncrement(increment);
            } else {
                SetIsIdentity(true);
                IdentitySeed = IdentityIncrement = QStringLiteral("1");
            }
        } else if (t.is("References")) {
            const FieldToken table = tokens.next();
            SetMasterTableName(table.text);
            SetPosition(this, map, QStringLiteral("MasterTableName"), at(table));
        } else if (t.is("Delete") || t.is("Update")) {
            const bool isDelete = t.is("Delete");
            const FieldToken cascade = tokens.peek();
            if (!cascade.is("Cascade"))
                RaiseKQYErrorFmt(KQYText(isDelete ? "非法关键字Delete %s" : "非法关键字Update %s"), {cascade.text}, at(t));
            (isDelete ? DeleteCascade : UpdateCascade) = true;
            tokens.next();
        } else {
            RaiseKQYErrorFmt(KQYText("非法关键字%s"), {t.text}, at(t));
        }
    }
}

QString TKQYFieldDef::GetText(int indent) const
{
    QString text = SpaceStr(indent) + FieldName + QLatin1String(": ") + DataTypeText(DataType, DataSize);
    if (IsIdentity)
        text += QLatin1String(" IDENTITY(") + IdentitySeed + QLatin1String(", ") + IdentityIncrement + QLatin1Char(')');
    if (IsPrimaryKey)
        text += QLatin1String(" PRIMARY KEY");
    if (!MasterTableName.isEmpty())
        text += QLatin1String(" REFERENCES ") + MasterTableName;
    if (IsUnique)
        text += QLatin1String(" UNIQUE");
    if (IsClustered)
        text += QLatin1String(" CLUSTERED");
    if (!Nullable)
        text += QLatin1String(" NOT NULL");
    if (IsIndexed)
        text += IndexDescending ? QLatin1String(" INDEX DESC") : QLatin1String(" INDEX");
    // An expression already in parentheses is written as it is, so the text stays the same
    // over round trips.
    auto enclosed = [](const QString &expression) {
        return KTBUtils::IsEnclosedInBrackets(kgbk::encode(expression)) ? expression
                                                                          : QLatin1Char('(') + expression + QLatin1Char(')');
    };
    if (!DefaultValue->Text.isEmpty())
        text += QLatin1String(" DEFAULT ") + enclosed(DefaultValue->Text);
    if (!CheckCondition->Text.isEmpty())
        text += QLatin1String(" CHECK ") + enclosed(CheckCondition->Text);
    if (UpdateCascade)
        text += QLatin1String(" UPDATE CASCADE ");
    if (DeleteCascade)
        text += QLatin1String(" DELETE CASCADE ");
    return text;
}

void TKQYFieldDef::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    CheckFieldName(this, FieldName, GetPosition(this, map, QStringLiteral("FieldName")), false);
    if (!MasterTableName.isEmpty())
        CheckTableName(MasterTableName, GetPosition(this, map, QStringLiteral("MasterTableName")), true, true, false, false);
    CheckDataTypeSize(DataType, DataSize, GetPosition(this, map));
    if (!DefaultValue->Text.isEmpty())
        DefaultValue->Check(baseDir, context, map);
    if (!CheckCondition->Text.isEmpty())
        CheckCondition->Check(baseDir, context, map);
}

void TKQYFieldDef::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    const auto *s = static_cast<const TKQYFieldDef *>(source);
    FieldName = s->FieldName;
    DataType = s->DataType;
    DataSize = s->DataSize;
    IsIdentity = s->IsIdentity;
    IdentitySeed = s->IdentitySeed;
    IdentityIncrement = s->IdentityIncrement;
    IsPrimaryKey = s->IsPrimaryKey;
    MasterTableName = s->MasterTableName;
    IsUnique = s->IsUnique;
    IsClustered = s->IsClustered;
    Nullable = s->Nullable;
    IsIndexed = s->IsIndexed;
    IndexDescending = s->IndexDescending;
    UpdateCascade = s->UpdateCascade;
    DeleteCascade = s->DeleteCascade;
    DefaultValue->Assign(s->DefaultValue);
    CheckCondition->Assign(s->CheckCondition);
}

void TKQYFieldDef::Clear()
{
    FieldName.clear();
    SetDataType(0);
    DataSize = 0;
    SetIsIdentity(false);
    IsPrimaryKey = false;
    MasterTableName.clear();
    IsUnique = IsClustered = IsIndexed = IndexDescending = UpdateCascade = DeleteCascade = false;
    Nullable = true;
    if (DefaultValue) {
        DefaultValue->Clear();
        CheckCondition->Clear();
    }
}

void TKQYFieldDef::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    DefaultValue->RenameIdentifiers(map, secondMap);
    CheckCondition->RenameIdentifiers(map, secondMap);
}

void TKQYFieldDef::ReplaceVariables(const TKQYVariableValues &values)
{
    DefaultValue->ReplaceVariables(values);
    CheckCondition->ReplaceVariables(values);
}

bool TKQYFieldDef::HasMacroReference()
{
    return CheckCondition->HasMacroReference() || DefaultValue->HasMacroReference();
}

void TKQYFieldDefs::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    ParseItems<TKQYFieldDef>(text, map, pos);
}
