/*
 * Parses, checks and prints the items of SELECT, UPDATE and GET field lists and of ORDER BY. A
 * list's Parse hands its text to ParseItems, which is given the item class. Each item then splits
 * its own text into tokens, stores the name or direction, and passes the rest to an owned
 * TKQYExprStatement. Token starts count from 1 and pos is the position of the text's first
 * character, so a token stands at pos + start - 1. GetText rebuilds the source from the stored
 * parts and leaves out aliases that add nothing. Initialize has to run before Parse, Check or
 * Assign, since these use the owned objects without a null test.
 */
#include "kqy/kqyfields.h"

#include "kqy/kqyparser.h"
#include "shared/ktbutils.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

namespace {

struct FieldWord {
    QString text;
    int start = 0;
    bool end = true;
};

// Reads tokens until the parser reports End. Comments are skipped, so they never count as a name,
// an As or an equals sign. Blank text gives an empty vector, which callers must test before using
// front() or back().
std::vector<FieldWord> fieldTokens(const QString &text)
{
    std::vector<FieldWord> tokens;
    TIntf<TVastoTextParser> parser =
        KQYTokenizer(text, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::SkipComments);
    for (;;) {
        // The kind belongs to the token just read, so nextToken has to come before the End test.
        const QString token = parser->nextToken();
        if (parser->tokenKind() == VastoToken::End)
            break;
        tokens.push_back({token, parser->tokenStart(), false});
    }
    return tokens;
}

bool isWord(const QString &token, const char *word)
{
    return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- TKQYField

TKQYField::~TKQYField()
{
    // The field owns Value, so no other object may delete it or keep it beyond the field's life.
    delete Value;
}

void TKQYField::Initialize(TKQYMapInfos *map)
{
    TKQYObject::Initialize(map);
    Value = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYField::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    // Parse records this position under the key "FieldName", and both sides must use the same key.
    // Checking again here also covers a name set through SetFieldName, which does not call
    // CheckName.
    CheckName(FieldName, GetPosition(this, map, QStringLiteral("FieldName")));
    Value->Check(baseDir, context, map);
}

void TKQYField::Clear()
{
    // This call is virtual. In a GET field the empty text holds no property block, so the override
    // leaves ExtProperties alone, and Clear also works while that pointer is still null.
    SetFieldName(QString());
    ImplicitName.clear();
    if (Value)
        Value->Clear();
}

void TKQYField::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    // The cast is unchecked, so source must be a TKQYField. Value is copied through its own Assign
    // and not by pointer, which keeps one owner for each expression.
    const auto *s = static_cast<const TKQYField *>(source);
    FieldName = s->FieldName;
    ImplicitName = s->ImplicitName;
    Value->Assign(s->Value);
}

bool TKQYField::HasExplicitAlias() const
{
    // With ImplicitName Qty, a FieldName of qty is no alias because case is ignored, while Total
    // is one. A field without a value or without a name has no alias either.
    return !Value->Text.isEmpty() && !FieldName.isEmpty() && FieldName.compare(ImplicitName, Qt::CaseInsensitive) != 0;
}

// ---- select fields

void TKQYSelectField::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYField::Parse(text, map, pos);
    const std::vector<FieldWord> tokens = fieldTokens(text);
    // The first As token, in any letter case, divides expression and name. If there is none, as
    // ends up equal to tokens.size().
    size_t as = 0;
    while (as < tokens.size() && !isWord(tokens[as].text, "As"))
        ++as;
    QString exprText, name;
    if (as < tokens.size()) {
        // For "Price AS Total" at pos 10 the tokens start at 1, 7 and 10. The expression is the
        // first 6 characters, the name is Total, and its position is 10 + 10 - 1 = 19.
        exprText = text.left(tokens[as].start - 1);
        QString path;
        ImplicitName = ParseReferencePath(KQYTrim(exprText), path) ? path : QString();
        // When nothing follows As, nameStart lies one past the end, so mid gives an empty name and
        // the position points just behind the text.
        const int nameStart = as + 1 < tokens.size() ? tokens[as + 1].start : text.size() + 1;
        name = KQYTrim(text.mid(nameStart - 1));
        SetPosition(this, map, QStringLiteral("FieldName"), pos + nameStart - 1);
    } else {
        const QString t = KQYTrim(text);
        QString path;
        // A plain reference names itself: the path serves as both name and implicit name, and the
        // text becomes the value. Other text is taken as a name for now and may be moved to the
        // value below.
        if (ParseReferencePath(t, path) && !path.isEmpty()) {
            ImplicitName = path;
            name = path;
            exprText = t;
        } else {
            ImplicitName.clear();
            name = t;
        }
        SetPosition(this, map, QStringLiteral("FieldName"), pos + (tokens.empty() ? LeadingBlankCount(text) : tokens.front().start - 1));
    }
    // Text such as "1 + 2" is neither an identifier nor a star pattern, so it becomes an
    // expression without a name. CheckIdentifierText returns a non-empty string for a name it
    // rejects.
    if (exprText.isEmpty() && !CheckIdentifierText(name, KQYText("字段名")).isEmpty() && !IsStarFieldPattern(name)) {
        exprText = name;
        name.clear();
    }
    CheckName(name, GetPosition(this, map, QStringLiteral("FieldName")));
    FieldName = name;
    Value->Parse(exprText, map, pos);
}

// Accepts an empty name, because a SELECT expression needs no alias. The star branches pass true
// as the last argument of CheckFieldName, and ordinary names pass false.
void TKQYSelectField::CheckName(const QString &name, int pos)
{
    const QString t = KQYTrim(name);
    if (t.isEmpty())
        return;
    const std::vector<FieldWord> tokens = fieldTokens(t);
    const QString w = tokens.empty() ? QString() : tokens.front().text;
    if (w == QLatin1String("*")) {
        // A qualified star arrives as two tokens, "T." and "*". The table is checked without its
        // dot, then the text from the star onward is checked as the field, including anything
        // written after it.
        CheckFieldName(this, t, pos, true);
    } else if (w.endsWith(QLatin1Char('.')) && tokens.size() > 1 && tokens[1].text == QLatin1String("*")) {
        CheckTableName(w.left(w.size() - 1), pos, true, false, false, false);
        CheckFieldName(this, KQYTrim(t.mid(tokens[1].start - 1)), pos, true);
    } else {
        CheckFieldName(this, t, pos, false);
    }
}

QString TKQYSelectField::GetText(int indent) const
{
    const QString value = Value->Text;
    if (value.isEmpty())
        return SpaceStr(indent) + FieldName;
    // An alias equal to the implicit name is dropped, so with ImplicitName Price the text "Price
    // AS price" is written back as "Price".
    if (FieldName.isEmpty() || ImplicitName.compare(FieldName, Qt::CaseInsensitive) == 0)
        return SpaceStr(indent) + value;
    return SpaceStr(indent) + value + QLatin1String(" AS ") + FieldName;
}

void TKQYSelectFields::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYFields::Parse(text, map, pos);
    ParseItems<TKQYSelectField>(text, map, pos);
}

// Packs plain fields onto shared lines and gives each field with an explicit alias a line of its
// own, by breaking both before it and before its successor.
QString TKQYSelectFields::GetText(int indent) const
{
    // Field(0) is read next, so an empty list has to leave here.
    if (Count() == 0)
        return SpaceStr(indent);
    QString text = SpaceStr(indent) + Field(0)->GetText(0);
    int width = text.size();
    for (int i = 1; i < Count(); ++i) {
        const QString item = Field(i)->GetText(0);
        if (Field(i)->HasExplicitAlias() || Field(i - 1)->HasExplicitAlias()) {
            text += QLatin1String(",\r\n") + SpaceStr(indent) + item;
            continue;
        }
        // The 2 stands for the comma and blank. At width 90 an item of 8 characters gives 100 and
        // moves to a new line. With indent 4 the width then restarts at 12.
        width += 2 + item.size();
        if (width >= 100) {
            text += QLatin1String(",\r\n") + SpaceStr(indent) + item;
            width = indent + item.size();
        } else {
            text += QLatin1String(", ") + item;
        }
    }
    return FoldLines(text, indent, 90);
}

// ---- update fields

void TKQYUpdateField::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYField::Parse(text, map, pos);
    const std::vector<FieldWord> tokens = fieldTokens(text);
    const int nameAt = tokens.empty() ? pos + LeadingBlankCount(text) : pos + tokens.front().start - 1;
    const QString name = tokens.empty() ? QString() : tokens.front().text;
    // The name is checked before the equals sign is looked for, so a bad name is the first error
    // raised.
    CheckName(name, nameAt);
    SetPosition(this, map, QStringLiteral("FieldName"), nameAt);
    FieldName = KQYTrim(name);
    // The name must be a single token with "=" right behind it. The error points at the token
    // found instead, or at the end of the text if there is none.
    if (tokens.size() < 2 || tokens[1].text != QLatin1String("="))
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，缺等于号="), {KQYTrim(text)},
                         tokens.size() < 2 ? pos + text.size() : pos + tokens[1].start - 1);
    // For "Qty = Qty + 1" at pos 5 the sign starts at 5, so after is 6 and the value " Qty + 1" is
    // parsed at 5 + 6 - 1 = 10.
    const int after = tokens[1].start + 1;
    const QString rest = text.mid(after - 1);
    if (KQYTrim(rest).isEmpty())
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，缺赋值表达式"), {KQYTrim(text)}, pos + after - 1);
    Value->Parse(rest, map, pos + after - 1);
}

void TKQYUpdateField::CheckName(const QString &name, int pos)
{
    CheckFieldName(this, name, pos, false);
}

QString TKQYUpdateField::GetText(int indent) const
{
    return SpaceStr(indent) + FieldName + QLatin1String(" = ") + Value->Text;
}

void TKQYUpdateFields::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYFields::Parse(text, map, pos);
    ParseItems<TKQYUpdateField>(text, map, pos);
}

QString TKQYUpdateFields::GetText(int indent) const
{
    return FoldLines(TKQYFields::GetText(indent), indent, 100);
}

// ---- GET fields

namespace {
bool wrappedInBrackets(const QString &text)
{
    return KTBUtils::IsWrappedInBrackets(kgbk::encode(text));
}

// KTBUtils is given encoded text here, so the result has to be decoded again before it can be used
// as a QString.
QString withoutBrackets(const QString &text)
{
    return kgbk::decode(KTBUtils::StripBrackets(kgbk::encode(text)));
}
} // namespace

TKQYGetTableField::~TKQYGetTableField()
{
    // Runs before the base destructor, which deletes Value.
    delete ExtProperties;
}

void TKQYGetTableField::Initialize(TKQYMapInfos *map)
{
    TKQYField::Initialize(map);
    ExtProperties = TKQYObject::Create<TKQYKeyValueItems>(this, map, 0, QString());
}

bool TKQYGetTableField::HasProperties() const
{
    return ExtProperties->Count() > 0;
}

void TKQYGetTableField::SplitNameAndProperties(const QString &text, QString &name, QString &props)
{
    // Splits at the last ":[" and drops the colon but keeps the brackets: "Name:[a=1]" gives
    // "Name" and "[a=1]". The output name must not be the same string as text, because name is
    // written before props is read from text.
    const int at = text.lastIndexOf(QLatin1String(":["));
    if (at < 0) {
        name = text;
        props.clear();
        return;
    }
    name = KQYTrim(text.left(at));
    props = KQYTrim(text.mid(at + 1));
}

// Accepts a name with or without a property block. Without one, the existing ExtProperties stay as
// they are. The bracket test comes before either part is stored, and its error uses position 1 as
// no source position is passed in.
void TKQYGetTableField::SetFieldName(const QString &text)
{
    QString name, props;
    SplitNameAndProperties(KQYTrim(text), name, props);
    if (!props.isEmpty()) {
        if (!wrappedInBrackets(props))
            RaiseKQYErrorFmt(KQYText("非法语句[%s]，扩展属性必须用[]括起来"), {name}, 1);
        ExtProperties->SetText(withoutBrackets(props));
    }
    TKQYField::SetFieldName(name);
}

void TKQYGetTableField::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYField::Parse(text, map, pos);
    const std::vector<FieldWord> tokens = fieldTokens(text);
    // Holds the offset of the name, counted from 1: the first token, or the token after As once
    // one is found.
    int b = tokens.empty() ? LeadingBlankCount(text) + 1 : tokens.front().start;
    size_t as = 0;
    while (as < tokens.size() && !isWord(tokens[as].text, "As"))
        ++as;
    QString exprText, name, props, path;
    if (as < tokens.size()) {
        exprText = text.left(tokens[as].start - 1);
        ImplicitName = ParseReferencePath(KQYTrim(exprText), path) ? path : QString();
        const int nameStart = as + 1 < tokens.size() ? tokens[as + 1].start : text.size() + 1;
        SplitNameAndProperties(KQYTrim(text.mid(nameStart - 1)), name, props);
        b = nameStart;
    } else {
        const QString t = KQYTrim(text);
        ImplicitName = ParseReferencePath(t, path) ? path : QString();
        // For a reference, the property block is cut from the value and the path becomes the name.
        // Any other text without As is taken as a name, so unlike in SELECT a bare expression does
        // not become an unnamed value.
        if (!ImplicitName.isEmpty()) {
            name = ImplicitName;
            SplitNameAndProperties(t, exprText, props);
        } else {
            SplitNameAndProperties(t, name, props);
        }
    }
    const int p = pos + b - 1;
    // A GET field needs a name, so "Price AS" with nothing behind it is raised here, while SELECT
    // accepts it.
    if (name.isEmpty())
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，缺字段名"), {KQYTrim(text)}, pos);
    // A star can stand for many fields, so a single expression cannot be given to it, as in "Qty
    // AS *".
    if (IsStarFieldPattern(name) && !KQYTrim(exprText).isEmpty())
        RaiseKQYErrorFmt(KQYText("非法语句[%s]，通配符*的字段不能带AS子句"), {KQYTrim(text)}, pos);
    if (!props.isEmpty()) {
        if (!wrappedInBrackets(props))
            RaiseKQYErrorFmt(KQYText("非法语句[%s]，扩展属性必须用[]括起来"), {name}, p);
        ExtProperties->Parse(withoutBrackets(props), map, p);
    }
    CheckName(name, p);
    FieldName = name;
    SetPosition(this, map, QStringLiteral("FieldName"), p);
    Value->Parse(exprText, map, pos);
}

void TKQYGetTableField::CheckName(const QString &name, int pos)
{
    CheckFieldName(this, name, pos, true);
}

QString TKQYGetTableField::NameWithProperties() const
{
    if (!HasProperties())
        return FieldName;
    return FieldName + QLatin1String(":[") + ExtProperties->GetText(0) + QLatin1Char(']');
}

QString TKQYGetTableField::GetText(int indent) const
{
    const QString value = Value->Text;
    if (value.isEmpty())
        return SpaceStr(indent) + NameWithProperties();
    // The alias is left out when it repeats the implicit name. The properties then follow the
    // value directly, a form that Parse splits again at ":[".
    if (ImplicitName.compare(FieldName, Qt::CaseInsensitive) == 0)
        return SpaceStr(indent) + value +
               (HasProperties() ? QLatin1String(":[") + ExtProperties->GetText(0) + QLatin1Char(']') : QString());
    return SpaceStr(indent) + value + QLatin1String(" AS ") + NameWithProperties();
}

void TKQYGetTableField::Clear()
{
    TKQYField::Clear();
    if (ExtProperties)
        ExtProperties->Clear();
}

void TKQYGetTableField::Assign(const TKQYObject *source)
{
    TKQYField::Assign(source);
    ExtProperties->Assign(static_cast<const TKQYGetTableField *>(source)->ExtProperties);
}

void TKQYGetTableFields::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYFields::Parse(text, map, pos);
    ParseItems<TKQYGetTableField>(text, map, pos);
}

QString TKQYGetTableFields::GetText(int indent) const
{
    if (Count() == 0)
        return SpaceStr(indent);
    // A field with an alias or with properties gets its own line, so the break falls before it and
    // before the field after it.
    auto apart = [this](int i) { return Field(i)->HasExplicitAlias() || Field(i)->HasProperties(); };
    QString text = SpaceStr(indent) + Field(0)->GetText(0);
    int width = text.size();
    for (int i = 1; i < Count(); ++i) {
        const QString item = Field(i)->GetText(0);
        if (apart(i) || apart(i - 1)) {
            text += QLatin1String(",\r\n") + SpaceStr(indent) + item;
            continue;
        }
        width += 2 + item.size();
        if (width >= 100) {
            text += QLatin1String(",\r\n") + SpaceStr(indent) + item;
            width = indent + item.size();
        } else {
            text += QLatin1String(", ") + item;
        }
    }
    return text;
}

// ---- order items

TKQYOrderBy::~TKQYOrderBy()
{
    delete Expression;
}

void TKQYOrderBy::Initialize(TKQYMapInfos *map)
{
    TKQYObject::Initialize(map);
    Expression = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYOrderBy::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    // Only the last token can be a direction. "Price DESC" has it at 7, which leaves the first 6
    // characters as the expression. Without ASC or DESC the whole text is the expression.
    const std::vector<FieldWord> tokens = fieldTokens(text);
    QString expression = text;
    if (!tokens.empty()) {
        const FieldWord &last = tokens.back();
        if (isWord(last.text, "ASC") || isWord(last.text, "DESC")) {
            Descending = isWord(last.text, "DESC");
            expression = text.left(last.start - 1);
        }
    }
    Expression->Parse(expression, map, pos);
}

QString TKQYOrderBy::GetText(int indent) const
{
    // Ascending order is written without a word, so "Price ASC" comes back as "Price".
    return Expression->GetText(indent) + (Descending ? QLatin1String(" Desc") : QLatin1String(""));
}

void TKQYOrderBy::Clear()
{
    if (Expression)
        Expression->Clear();
    Descending = false;
}

void TKQYOrderBy::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    const auto *s = static_cast<const TKQYOrderBy *>(source);
    Expression->Assign(s->Expression);
    Descending = s->Descending;
}

void TKQYOrderBys::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    ParseItems<TKQYOrderBy>(text, map, pos);
}
