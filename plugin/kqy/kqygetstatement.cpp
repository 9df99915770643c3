/*
 * Parses, prints, checks and rewrites the GET statement. Tokenize cuts the source at the words
 * that open a clause or set an option, Parse takes the text between two such words as the clause's
 * value, and GetText writes the same parts back as script. Positions are 1-based and shifted by
 * the caller's pos, so an error or a stored map position points into the whole script. Each
 * sub-part is owned by the statement and created in Initialize, which has to run before the other
 * methods use them. Check reads back the positions that Parse stored under the same key names.
 */
#include "kqy/kqygetstatement.h"

#include "kqy/kqyexprstatement.h"
#include "kqy/kqyfields.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqyselect.h"
#include "kqy/kqytokens.h"
#include "kqy/kqyvarcodeanalyzer.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

#include <memory>

namespace {

// The trimmed value of one clause and the script position of its first non-blank character. Words
// that carry no value, such as DISTINCT or FILTER, get the default: empty text and position 0.
struct GetClause {
    QString text;
    int pos = 0;
};

// The compare is case-sensitive, so it relies on token names being held in upper case.
bool getNameIs(const TKQYToken *token, const char *name)
{
    return token->Name == QLatin1String(name);
}

bool getNameIn(const TKQYToken *token, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (getNameIs(token, name))
            return true;
    return false;
}

// Cuts the value that belongs to token i out of text. from and to are 1-based, with to just past
// the last character. In "GET DISTINCT TOP 5 A,B FROM T" the GET value starts at 19, after the 5,
// and FROM starts at 24, so the raw piece is " A,B " and the clause is "A,B" at position 20 when
// pos is 1.
GetClause getClauseAt(const TKQYTokens &tokens, int i, const QString &text, int pos)
{
    const TKQYToken *token = tokens.Token(i);
    const int count = tokens.TokenCount();
    // Past the last token the value runs to the end of the text; size + 1 is the 1-based position
    // after the last character.
    auto startOf = [&](int k) { return k < count ? tokens.Token(k)->StartPos : text.size() + 1; };
    int from = token->ValueStart;
    int to = 0;
    if (getNameIs(token, "GET")) {
        int k = i + 1;
        // Tokenize moved GET's value start beyond DISTINCT and TOP with its number, so those
        // tokens begin before it and must not end the field list.
        while (k < count && tokens.Token(k)->StartPos <= from)
            ++k;
        to = startOf(k);
    } else if (getNameIs(token, "TOP")) {
        // TOP's value is followed by the field list without a keyword between them, so its end
        // comes from scanning the rest: one token, or two when the first is a minus sign.
        const std::vector<TKQYScanToken> value = KQYScanClauseTokens(text.mid(from - 1));
        if (value.empty()) {
            // Nothing after TOP gives a zero-length piece, which the empty check below turns into
            // an error.
            to = from;
        } else {
            const size_t last = value.front().Text == QLatin1String("-") && value.size() > 1 ? 1 : 0;
            to = from + value[last].After() - 1;
            from += value.front().Start - 1;
        }
    } else if (getNameIn(token, {"FROM", "INTO", "AS", "WHERE", "MASTER", ":", "DISPLAYNAME", "PRIMARYKEYMINVAL"})) {
        to = startOf(i + 1);
    } else if (getNameIs(token, "ORDER")) {
        // Tokenize adds ORDER only together with its BY, so a lone ORDER here is an internal
        // error, not a mistake in the script.
        if (i + 1 >= count || !getNameIs(tokens.Token(i + 1), "BY"))
            KQYAssertionFailure(__LINE__);
        // The value starts after BY, not after ORDER, and ends at the token following BY.
        from = tokens.Token(i + 1)->ValueStart;
        to = startOf(i + 2);
    } else {
        return {};
    }
    const QString raw = text.mid(from - 1, qMax(0, to - from));
    // Trimming drops leading blanks, so their count is added to keep the position on the first
    // real character.
    GetClause clause{KQYTrim(raw), pos + from - 1 + LeadingBlankCount(raw)};
    // Because an empty value is refused here, getSetOnce can take a non-empty field as proof that
    // the clause was already given.
    if (clause.text.isEmpty())
        RaiseKQYErrorFmt(KQYText("%s值不能为空"), {token->Name}, pos + token->StartPos - 1);
    return clause;
}

// Stores a plain text clause and raises at the second clause's position when the field already
// holds a value.
void getSetOnce(const char *label, const GetClause &clause, QString &field)
{
    if (!field.isEmpty())
        RaiseKQYErrorFmt(KQYText("%s子句已存在"), {QLatin1String(label)}, clause.pos);
    field = clause.text;
}

// The counterpart of getSetOnce for clauses held as objects: an object whose text is no longer
// empty has been parsed before. When text is given it replaces the clause's text, and offset says
// how far into the clause it starts, so that positions inside it stay right.
void getParseOnce(const char *label, const GetClause &clause, TKQYObject *object, TKQYMapInfos *map, int offset = 0,
                  const QString &text = QString())
{
    if (!GetObjectText(object).isEmpty())
        RaiseKQYErrorFmt(KQYText("%s子句已存在"), {QLatin1String(label)}, clause.pos);
    object->Parse(text.isNull() ? clause.text : text, map, clause.pos + offset);
}

// secondMap is applied before map, so its result can be renamed again: with a to b in secondMap
// and b to c in map, a ends as c. Swapping the two steps would leave it at b. Either map may be
// null.
QString getRenamed(const QString &table, TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    QString t = table;
    if (secondMap)
        t = TKQYVarCodeAnalyzer::RenameWords(t, secondMap);
    if (map)
        t = TKQYVarCodeAnalyzer::RenameWords(t, map);
    return t;
}

} // namespace

TKQYGetTableStatement::~TKQYGetTableStatement()
{
    delete FromSelect;
    delete ExtProperties;
    delete Fields;
    delete OrderBy;
    delete Where;
    delete FilterByMasterFields;
    delete FilterMasterFields;
}

// Creates the seven parts empty. The other methods, apart from Clear, use them without a null
// test, so a new part has to be added here, in the destructor, in Clear and in Assign.
void TKQYGetTableStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    FromSelect = TKQYObject::Create<TKQYSelectStatement>(this, map, 0, QString());
    ExtProperties = TKQYObject::Create<TKQYKeyValueItems>(this, map, 0, QString());
    Fields = TKQYObject::Create<TKQYGetTableFields>(this, map, 0, QString());
    OrderBy = TKQYObject::Create<TKQYOrderBys>(this, map, 0, QString());
    Where = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
    FilterByMasterFields = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
    FilterMasterFields = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

// Raises at position 1, as no source position is known here; Parse therefore tests the value
// itself to place its error on the clause.
void TKQYGetTableStatement::SetPrimaryKeyMinVal(int value)
{
    if (value < 0)
        RaiseKQYError(KQYText("PrimaryKeyMinVal必须大于等于0"), 1);
    PrimaryKeyMinVal = value;
}

// Gives the keyword tokens that split the statement; the caller owns the result. Words that are
// not keywords, or are keywords in a place where they do not count, are passed over and so stay
// inside the value of the clause before them.
TKQYTokens *TKQYGetTableStatement::Tokenize(const QString &source, int pos)
{
    const QString text = KQYStripTerminators(source);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text);
    const int n = int(t.size());
    if (n == 0 || !t[0].Is("GET"))
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)},
                         pos + (n == 0 ? LeadingBlankCount(text) : t[0].Start - 1));
    std::unique_ptr<TKQYTokens> tokens(new TKQYTokens());
    auto add = [&](int k) { return tokens->AddToken(t[size_t(k)].Text, t[size_t(k)].Start, t[size_t(k)].After()); };
    auto isAt = [&](int k, const char *word) { return k < n && t[size_t(k)].Is(word); };
    // Tests the last kept keyword, which is the clause the scan is now in. In "GET a AS b FROM t"
    // the AS follows GET, so it is left in the field list as a column alias; after FROM it would
    // name the table's alias.
    auto lastIn = [&](std::initializer_list<const char *> names) {
        const int count = tokens->TokenCount();
        return count >= 2 && getNameIn(tokens->Token(count - 1), names);
    };
    TKQYToken *get = nullptr;
    int i = 0;
    while (i < n) {
        const TKQYScanToken &token = t[size_t(i)];
        if (!IsGetKeyword(token.Text)) {
            ++i;
            continue;
        }
        const QString word = token.Text.toUpper();
        if (word == QLatin1String("GET")) {
            if (tokens->TokenCount() > 0)
                RaiseKQYErrorFmt(KQYText("非法语句[%s]，Get标识符只能在语句最前面"), {KQYTrim(text)}, pos + token.Start - 1);
            get = add(i++);
        } else if (word == QLatin1String("DISTINCT")) {
            add(i);
            // Moves the start of the field list past DISTINCT; TOP does the same with its value
            // below.
            if (get)
                get->ValueStart = token.After();
            ++i;
        } else if (word == QLatin1String("TOP")) {
            add(i++);
            if (i < n) {
                // A negative value is two scan tokens, so the minus is stepped over and the field
                // list starts after the number.
                if (t[size_t(i)].Text == QLatin1String("-") && i + 1 < n)
                    ++i;
                if (get)
                    get->ValueStart = t[size_t(i)].After();
                ++i;
            }
        } else if (word == QLatin1String("ORDER")) {
            if (isAt(i + 1, "BY")) {
                add(i);
                add(i + 1);
                // Steps over ORDER, BY and the first word of the value, so that a sort field
                // spelled like a keyword does not open a clause.
                i += 3;
            } else {
                ++i;
            }
        } else if (word == QLatin1String("INTERSECTION")) {
            add(i++);
        } else if (word == QLatin1String("FILTER")) {
            if (isAt(i + 1, "MASTER")) {
                add(i);
                add(i + 1);
                i += 3;
            } else if (isAt(i + 1, "BY")) {
                add(i);
                add(i + 1);
                if (isAt(i + 2, "MASTER")) {
                    add(i + 2);
                    // As with ORDER BY, the first field name after MASTER is stepped over unread.
                    i += 4;
                } else {
                    // Without MASTER this is no filter clause, so the FILTER and BY just added are
                    // taken out again, last one first.
                    tokens->DeleteToken(tokens->TokenCount() - 1);
                    tokens->DeleteToken(tokens->TokenCount() - 1);
                    i += 2;
                }
            } else {
                ++i;
            }
        } else if (word == QLatin1String("FROM") || word == QLatin1String("INTO") || word == QLatin1String("WHERE")) {
            add(i);
            // The token after FROM, INTO or WHERE is stepped over: a name spelled like a keyword,
            // or a whole parenthesised group, belongs to the value.
            i += 2;
        } else if (word == QLatin1String(":")) {
            if (lastIn({"FROM", "INTO", "AS"})) {
                add(i);
                i += 2;
            } else {
                ++i;
            }
        } else if (word == QLatin1String("AS")) {
            if (lastIn({"FROM", "INTO", ":"})) {
                add(i);
                i += 2;
            } else {
                ++i;
            }
        } else if (word == QLatin1String("DISPLAYNAME") || word == QLatin1String("PRIMARYKEYMINVAL")) {
            // WHERE and BY are left out of this list on purpose of the grammar: in "WHERE a = 1
            // AND DisplayName = 'x'" the last keyword is WHERE, so DisplayName stays a column of
            // the expression.
            if (lastIn({"FROM", "INTO", "AS", ":", "DISPLAYNAME", "PRIMARYKEYMINVAL", "COMMANDENABLE",
                        "APPLYUPDATEENABLE", "ISPROPTABLE", "INTERSECTION"})) {
                add(i);
                i += 2;
            } else {
                ++i;
            }
        } else if (word == QLatin1String("NOT")) {
            // NOT is kept only directly before one of the two switches it can turn off. The switch
            // then finds NOT as the last keyword and is kept too, and Parse reads the pair as
            // false.
            if (lastIn({"FROM", "INTO", "AS", ":", "DISPLAYNAME", "PRIMARYKEYMINVAL", "INTERSECTION", "ISPROPTABLE",
                        "COMMANDENABLE", "APPLYUPDATEENABLE"}) &&
                (isAt(i + 1, "COMMANDENABLE") || isAt(i + 1, "APPLYUPDATEENABLE")))
                add(i);
            ++i;
        } else if (word == QLatin1String("COMMANDENABLE") || word == QLatin1String("APPLYUPDATEENABLE") ||
                   word == QLatin1String("ISPROPTABLE")) {
            if (lastIn({"FROM", "INTO", "AS", ":", "DISPLAYNAME", "PRIMARYKEYMINVAL", "NOT", "INTERSECTION",
                        "COMMANDENABLE", "APPLYUPDATEENABLE", "ISPROPTABLE"}))
                add(i);
            ++i;
        } else {
            ++i;
        }
    }
    return tokens.release();
}

// Walks the keyword tokens once and hands each clause to its field or part. FILTER, BY and NOT
// have no branch of their own: they matter only as the token before another one.
void TKQYGetTableStatement::Parse(const QString &source, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(source, map, pos);
    const QString text = KQYStripTerminators(source);
    std::unique_ptr<TKQYTokens> tokens(Tokenize(text, pos));
    const int count = tokens->TokenCount();
    auto at = [&](int k) { return pos + tokens->Token(k)->StartPos - 1; };
    for (int k = 0; k < count; ++k) {
        const TKQYToken *token = tokens->Token(k);
        const TKQYToken *before = k > 0 ? tokens->Token(k - 1) : nullptr;
        const GetClause clause = getClauseAt(*tokens, k, text, pos);
        const QString &name = token->Name;
        if (name == QLatin1String("GET")) {
            getParseOnce("GET", clause, Fields, map);
        } else if (name == QLatin1String("DISTINCT")) {
            if (Distinct)
                RaiseKQYError(KQYText("Distinct标识符已存在"), at(k));
            Distinct = true;
        } else if (name == QLatin1String("TOP")) {
            getSetOnce("TOP", clause, Top);
            // The key names given to SetPosition must stay the same as those Check gives to
            // GetPosition, or its errors lose their place.
            SetPosition(this, map, QStringLiteral("TOP"), clause.pos);
        } else if (name == QLatin1String("FROM")) {
            if (KQYIsParenGroup(clause.text)) {
                int offset = 0;
                const QString inner = KQYStripParenGroups(clause.text, offset);
                // A parenthesised source is either a macro or a sub-select. The macro is stored
                // without its parentheses and GetText puts them back; anything else is parsed as a
                // SELECT, with offset keeping its positions true.
                if (KQYTrim(inner).startsWith(QLatin1Char('$'))) {
                    const GetClause macro{KQYTrim(inner), clause.pos + offset + LeadingBlankCount(inner)};
                    CheckTableName(macro.text, macro.pos, true, true, true, true);
                    getSetOnce("From", macro, FromTableName);
                    SetPosition(this, map, QStringLiteral("FromTableName"), macro.pos);
                } else {
                    getParseOnce("From", clause, FromSelect, map, offset, inner);
                }
            } else {
                CheckTableName(clause.text, clause.pos, true, true, true, true);
                getSetOnce("From", clause, FromTableName);
                SetPosition(this, map, QStringLiteral("FromTableName"), clause.pos);
            }
        } else if (name == QLatin1String("AS")) {
            // Tokenize keeps AS only after these three words, so anything else is an internal
            // error.
            if (!before || !getNameIn(before, {"FROM", "INTO", ":"}))
                KQYAssertionFailure(__LINE__);
            CheckIdentifier(clause.text, KQYText("表别名"), clause.pos);
            getSetOnce("AS", clause, AliasName);
            SetPosition(this, map, QStringLiteral("AliasName"), clause.pos);
        } else if (name == QLatin1String(":")) {
            const std::vector<TKQYScanToken> group = KQYScanClauseTokens(clause.text);
            // The value must be exactly one group closed by "]", so text between the bracket and
            // the next keyword is refused as well.
            if (group.size() != 1 || group.front().Kind != VastoToken::BracketGroup || !clause.text.endsWith(QLatin1Char(']')))
                RaiseKQYError(KQYText("扩展属性必须用[]括起来"), clause.pos);
            // Only the text inside the brackets is parsed, hence the offset of 1 for the "[".
            getParseOnce("扩展属性", clause, ExtProperties, map, 1, clause.text.mid(1, clause.text.size() - 2));
        } else if (name == QLatin1String("INTO")) {
            CheckTableName(clause.text, clause.pos, true, false, false, false);
            getSetOnce("Into", clause, ResultTableName);
            SetPosition(this, map, QStringLiteral("ResultTableName"), clause.pos);
        } else if (name == QLatin1String("WHERE")) {
            getParseOnce("Where", clause, Where, map);
        } else if (name == QLatin1String("ORDER")) {
            getParseOnce("Order By", clause, OrderBy, map);
        } else if (name == QLatin1String("DISPLAYNAME")) {
            getSetOnce("DisplayName", clause, DisplayName);
        } else if (name == QLatin1String("PRIMARYKEYMINVAL")) {
            bool ok = false;
            const int value = clause.text.toInt(&ok);
            if (!ok)
                RaiseKQYErrorFmt(KQYText("非法PrimaryKeyMinVal值[%s]"), {clause.text}, clause.pos);
            if (value < 0)
                RaiseKQYErrorFmt(KQYText("非法PrimaryKeyMinVal值[%s]，必须>=0"), {clause.text}, clause.pos);
            PrimaryKeyMinVal = value;
        } else if (name == QLatin1String("COMMANDENABLE")) {
            // The word alone gives true; only a NOT token directly before it gives false.
            CommandEnable = !(before && getNameIs(before, "NOT"));
        } else if (name == QLatin1String("APPLYUPDATEENABLE")) {
            ApplyUpdateEnable = !(before && getNameIs(before, "NOT"));
        } else if (name == QLatin1String("INTERSECTION")) {
            Intersection = true;
        } else if (name == QLatin1String("ISPROPTABLE")) {
            IsPropTable = true;
        } else if (name == QLatin1String("MASTER")) {
            // The tokens FILTER BY MASTER and FILTER MASTER both end in MASTER, so the token
            // before it decides which of the two lists is filled.
            if (before && getNameIs(before, "BY"))
                getParseOnce("Filter By Master", clause, FilterByMasterFields, map);
            else
                getParseOnce("Filter Master", clause, FilterMasterFields, map);
        }
    }
}

// Writes script that Parse can read again, leaving out parts that hold their defaults. The order
// matters: Tokenize accepts DisplayName, PrimaryKeyMinVal and the NOT switches only after FROM,
// INTO, AS, a colon or another option, so they come before ORDER BY.
QString TKQYGetTableStatement::GetText(int indent) const
{
    const QString lead = QLatin1String("\r\n") + SpaceStr(indent);
    QString text = SpaceStr(indent) + QLatin1String("GET");
    if (Distinct)
        text += QLatin1String(" DISTINCT");
    if (!Top.isEmpty())
        text += QLatin1String(" TOP ") + Top;
    QString fields = QLatin1Char(' ') + Fields->GetText(0);
    // A field list with several lines or with extended properties moves to lines of its own, two
    // columns deeper; a simple one stays on the GET line.
    if (fields.contains(QLatin1Char('\n')) || fields.contains(QLatin1String(":[")))
        fields = QLatin1String("\r\n") + Fields->GetText(indent + 2);
    text += fields;
    if (!FromTableName.isEmpty()) {
        if (FromTableName.startsWith(QLatin1Char('$')))
            text += lead + QLatin1String("FROM (") + FromTableName + QLatin1Char(')');
        else
            text += lead + QLatin1String("FROM ") + FromTableName;
    } else if (FromSelect->BlockCount() > 0) {
        text += lead + QLatin1String("FROM (\r\n") + FromSelect->GetText(indent + 2) + QLatin1Char(')');
    }
    const QString result = EffectiveResultName();
    // INTO is left out when it would only repeat the source: for "FROM Orders INTO orders" the
    // names differ just in case, and reading the text back gives the same effective result name.
    if (!result.isEmpty() && result.compare(FromTableName, Qt::CaseInsensitive) != 0)
        text += lead + QLatin1String("INTO ") + result;
    if (!AliasName.isEmpty())
        text += lead + QLatin1String("AS ") + AliasName;
    // Appended without a line break, so that it follows the alias, or the table name when there is
    // no alias.
    if (ExtProperties->Count() > 0)
        text += QLatin1String(":[") + ExtProperties->GetText(0) + QLatin1Char(']');
    if (!DisplayName.isEmpty())
        text += lead + QLatin1String("DisplayName ") + DisplayName;
    if (PrimaryKeyMinVal != 1)
        text += lead + QLatin1String("PrimaryKeyMinVal ") + QString::number(PrimaryKeyMinVal);
    if (!CommandEnable)
        text += lead + QLatin1String("NOT CommandEnable");
    if (!ApplyUpdateEnable && !FromTableName.isEmpty() && !FromTableName.startsWith(QLatin1Char('#')))
        text += lead + QLatin1String("NOT ApplyUpdateEnable");
    if (OrderBy->Count() > 0)
        text += lead + QLatin1String("ORDER BY ") + OrderBy->GetText(0);
    if (FilterByMasterFields->Count() > 0)
        text += lead + QLatin1String("FILTER BY MASTER ") + FilterByMasterFields->GetText(0);
    if (FilterMasterFields->Count() > 0)
        text += lead + QLatin1String("FILTER MASTER ") + FilterMasterFields->GetText(0);
    if (Intersection)
        text += lead + QLatin1String("Intersection");
    if (IsPropTable)
        text += lead + QLatin1String("IsPropTable");
    // Comes last, because after WHERE the option words count as part of the expression.
    const QString where = Where->GetText(0);
    if (!where.isEmpty())
        text += lead + QLatin1String("WHERE ") + where;
    return FoldLines(text, indent, 100);
}

void TKQYGetTableStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    bool isInteger = false;
    // TOP takes an integer or a variable: "10" converts and needs no more, while "@n" does not and
    // must pass as a variable name.
    Top.toInt(&isInteger);
    if (!Top.isEmpty() && !isInteger)
        CheckVariableName(Top, GetPosition(this, map, QStringLiteral("TOP")));
    if (!FromTableName.isEmpty())
        CheckTableName(FromTableName, GetPosition(this, map, QStringLiteral("FromTableName")), true, true, true, true);
    FromSelect->Check(baseDir, context, map);
    // Without INTO this tests the source's name once more, now under the flags that Parse uses for
    // a result table.
    CheckTableName(EffectiveResultName(), GetPosition(this, map, QStringLiteral("ResultTableName")), true, false, false, false);
    if (!AliasName.isEmpty())
        CheckTableName(AliasName, GetPosition(this, map, QStringLiteral("AliasName")), true, false, false, false);
    Fields->Check(baseDir, context, map);
    OrderBy->Check(baseDir, context, map);
    for (TKQYStrings *names : {FilterMasterFields, FilterByMasterFields})
        for (int i = 0; i < names->Count(); ++i)
            CheckFieldName(this, names->Strings(i), GetPosition(names->Item(i), map), false);
    Where->Check(baseDir, context, map);
}

void TKQYGetTableStatement::CollectVariables(QStringList &names)
{
    Fields->CollectVariables(names);
    FromSelect->CollectVariables(names);
    Where->CollectVariables(names);
    OrderBy->CollectVariables(names);
    if (!FromTableName.isEmpty())
        TKQYVarCodeAnalyzer::CollectVariableWords(FromTableName, &names);
}

void TKQYGetTableStatement::CollectFunctions(TKQYNameTable &names)
{
    Fields->CollectFunctions(names);
    FromSelect->CollectFunctions(names);
    OrderBy->CollectFunctions(names);
    Where->CollectFunctions(names);
    // A source with a parenthesis is a call of a table function, unless it starts with @ or $. For
    // "dbo.Split(@s)" the part before the parenthesis, "dbo.Split", is collected.
    if (FromTableName.startsWith(QLatin1Char('@')) || FromTableName.startsWith(QLatin1Char('$')) ||
        !FromTableName.contains(QLatin1Char('(')))
        return;
    // The table's keys are GBK bytes, so the name is encoded before the lookup, and a name already
    // present is not added twice.
    const QByteArray name = kgbk::encode(KQYTrim(FromTableName.left(FromTableName.indexOf(QLatin1Char('(')))));
    if (!names.FindValue(name))
        names.Add(name, 0);
}

void TKQYGetTableStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    Fields->RenameIdentifiers(map, secondMap);
    FromSelect->RenameIdentifiers(map, secondMap);
    Where->RenameIdentifiers(map, secondMap);
    OrderBy->RenameIdentifiers(map, secondMap);
    if (!FromTableName.isEmpty())
        FromTableName = getRenamed(FromTableName, map, secondMap);
}

void TKQYGetTableStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Fields->ReplaceVariables(values);
    FromSelect->ReplaceVariables(values);
    Where->ReplaceVariables(values);
    OrderBy->ReplaceVariables(values);
    if (!FromTableName.isEmpty())
        FromTableName = TKQYVarCodeAnalyzer::ReplaceVariableWords(FromTableName, values);
}

// A macro source counts as well; Parse stores it without parentheses, so testing the first
// character is enough.
bool TKQYGetTableStatement::HasMacroReference()
{
    return Where->HasMacroReference() || Fields->HasMacroReference() || FromSelect->HasMacroReference() ||
           OrderBy->HasMacroReference() || FromTableName.startsWith(QLatin1Char('$'));
}

// Puts back the defaults of the field declarations, so that GetText writes none of the options.
// The parts are emptied, not deleted, and are tested for null because they do not exist before
// Initialize.
void TKQYGetTableStatement::Clear()
{
    Top.clear();
    Distinct = false;
    FromTableName.clear();
    ResultTableName.clear();
    DisplayName.clear();
    AliasName.clear();
    for (TKQYObject *part : std::initializer_list<TKQYObject *>{FromSelect, ExtProperties, Fields, OrderBy, Where,
                                                               FilterByMasterFields, FilterMasterFields})
        if (part)
            part->Clear();
    SetPrimaryKeyMinVal(1);
    CommandEnable = true;
    ApplyUpdateEnable = true;
    Intersection = false;
    IsPropTable = false;
}

// Copies the content of each part into this statement's own part. Copying the pointers instead
// would make two destructors delete the same object. The source must be a GET statement, as the
// cast does not test it, and both sides must have been initialized.
void TKQYGetTableStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYGetTableStatement *>(source);
    Top = other->Top;
    Distinct = other->Distinct;
    FromTableName = other->FromTableName;
    FromSelect->Assign(other->FromSelect);
    ExtProperties->Assign(other->ExtProperties);
    ResultTableName = other->ResultTableName;
    Fields->Assign(other->Fields);
    OrderBy->Assign(other->OrderBy);
    Where->Assign(other->Where);
    FilterByMasterFields->Assign(other->FilterByMasterFields);
    FilterMasterFields->Assign(other->FilterMasterFields);
    DisplayName = other->DisplayName;
    AliasName = other->AliasName;
    PrimaryKeyMinVal = other->PrimaryKeyMinVal;
    CommandEnable = other->CommandEnable;
    ApplyUpdateEnable = other->ApplyUpdateEnable;
    Intersection = other->Intersection;
    IsPropTable = other->IsPropTable;
}
