#include "ktbqlselect.h"
#include "kconvert.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbqlerrors.h"
#include "ktextfuncs.h"
#include <cstring>

namespace {

const int kWordFlags = KTBScan::Forward | KTBScan::SkipComments;
const QLatin1String kCrLf("\r\n");

struct Word {
    QString text;
    int start = 0;
    int end = 0;
};

Word readWord(const QString &text, int from)
{
    Word w;
    w.text = scanWord(text, from, w.start, w.end, kWordFlags);
    return w;
}

bool isWord(const QString &word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

QString keyword(int kind) { return QLatin1String(kSQLSelectKeywords[kind]); }

int keywordLength(int kind) { return static_cast<int>(std::strlen(kSQLSelectKeywords[kind])); }

QString blanks(int n) { return QString(qMax(n, 0), QLatin1Char(' ')); }

// A text clause (top, into, name, where, having) of the current member.
void setClauseText(QString &field, const QString &text, const SQLClause &clause)
{
    if (text.isEmpty())
        sqlErrorAt(SQLError::IdentifierValueInvalid, keyword(clause.kind), clause.position);
    if (!field.isEmpty())
        sqlErrorAt(SQLError::IdentifierExists, keyword(clause.kind), clause.position);
    field = text;
}

void setClauseList(KDelimitedList &list, const QString &text, const SQLClause &clause)
{
    if (text.isEmpty())
        sqlErrorAt(SQLError::IdentifierValueInvalid, keyword(clause.kind), clause.position);
    if (!list.items.isEmpty())
        sqlErrorAt(SQLError::IdentifierExists, keyword(clause.kind), clause.position);
    splitTopLevel(text, list.items);
}

void appendMember(CSQLSelectInfos *group, std::unique_ptr<CSQLSelectInfo> &member, bool unionAll)
{
    member->unionAll = unionAll;
    group->append(member.get());
    member.release();
}

} // namespace

CSQLSelectInfo::CSQLSelectInfo() = default;
CSQLSelectInfo::~CSQLSelectInfo() = default;

int CSQLSelectInfo::kind() const { return stSelect; }

QString CSQLSelectInfo::toString(int indent) const
{
    const QString pad = blanks(indent);
    QString s = pad + QLatin1String("select");
    if (distinct)
        s += QLatin1String(" distinct");
    const QString list = fields.toString(indent + 2);
    if (trim(list) == QLatin1String("*"))
        s += QLatin1String(" *");
    else
        s += kCrLf + list;
    if (fromSelect) {
        s += kCrLf + pad + QLatin1String("from(") + fromSelect->toString(0) + QLatin1Char(')');
    } else {
        const QString table = qualifiedName();
        if (!table.isEmpty())
            s += kCrLf + pad + QLatin1String("from ") + table;
    }
    const auto clause = [&](const char *head, const QString &body) {
        if (!body.isEmpty())
            s += kCrLf + pad + QLatin1String(head) + body;
    };
    clause("where ", where);
    clause("group by ", groupBy.items.isEmpty() ? QString() : groupBy.text());
    clause("order by ", orderBy.items.isEmpty() ? QString() : orderBy.text());
    clause("having ", having);
    clause("top ", top);
    clause("name ", name);
    return s;
}

void CSQLSelectInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    CSQLTableInfo::check(model, variables);
    if (!top.isEmpty() && (!isInt(top) || strToInt(top) < 0))
        sqlErrorFmt(SQLError::InvalidTop, top);
    fields.check(model, variables, qualifiedName());
    if (!fields.hasStar) {
        for (const QString &item : groupBy.items)
            if (!fields.find(item))
                sqlErrorFmt(SQLError::GroupByFieldMissing, item);
        for (const QString &item : orderBy.items) {
            QString bare = item;
            parseSortDirection(bare);
            if (!fields.find(bare))
                sqlErrorFmt(SQLError::OrderByFieldMissing, item);
        }
    }
    if (!into.isEmpty() && !name.isEmpty())
        sqlError(SQLError::NameAndInto);
}

CSQLSelectInfos::CSQLSelectInfos() : KObjectList<CSQLSelectInfo *>(true) {}
CSQLSelectInfos::~CSQLSelectInfos() = default;

int CSQLSelectInfos::kind() const { return stSelect; }

QString CSQLSelectInfos::toString(int indent) const
{
    if (isEmpty())
        return QString();
    QString s = (*this)[0]->toString(indent);
    const QString pad = blanks(indent);
    for (int i = 1; i < count(); ++i) {
        const CSQLSelectInfo *member = (*this)[i];
        s += kCrLf + pad + QLatin1String(member->unionAll ? "union all" : "union") + kCrLf + member->toString(indent);
    }
    return s;
}

void CSQLSelectInfos::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    if (count() >= 2)
        for (const CSQLSelectInfo *member : *this)
            if (!member->into.isEmpty())
                sqlError(SQLError::IntoNotAvailable);
    for (CSQLSelectInfo *member : *this)
        member->check(model, variables);
}

SQLClauseList cutSelectClauses(const QString &text)
{
    using namespace SQLClauseKind;
    SQLClauseList clauses;
    Word w = readWord(text, 0);
    if (!isWord(w.text, "Select"))
        sqlErrorFmt(SQLError::InvalidSelect, text);
    while (!w.text.isEmpty()) {
        const int kind = sqlSelectKeywordIndex(w.text);
        Word next = readWord(text, w.end);
        // A keyword starts a clause only when something follows that is not "From" or "As", so
        // field texts such as "Name from" or "Code As Top" stay fields.
        if (kind < 0 || next.text.isEmpty() || isWord(next.text, "From") || isWord(next.text, "As")
            || !isStandaloneOperand(text, w.start, w.end)) {
            w = next;
            continue;
        }
        switch (kind) {
        case Select:
            clauses.append({Select, w.start});
            if (isWord(next.text, "Distinct")) {
                clauses.append({Distinct, next.start});
                next = readWord(text, next.end);
            }
            break;
        case Top:
        case From:
        case Into:
        case Name:
        case Where:
        case Having:
            clauses.append({kind, w.start});
            break;
        case Group:
        case Order:
            if (!isWord(next.text, "By")) {
                w = next;
                continue;
            }
            clauses.append({kind, w.start});
            clauses.append({By, next.start});
            next = readWord(text, next.end);
            break;
        case Union:
            if (isWord(next.text, "All")) {
                clauses.append({Union, w.start});
                clauses.append({All, next.start});
                w = readWord(text, next.end);
                continue;
            }
            if (isWord(next.text, "Select")) {
                clauses.append({Union, w.start});
                w = next;
                continue;
            }
            break;
        default: // Distinct, By and All outside their clauses
            break;
        }
        // The word read last belongs to the clause and is not examined as a keyword.
        w = readWord(text, next.end);
    }
    const int n = clauses.size();
    for (int i = 0; i < n; ++i) {
        if (clauses[i].kind != Union)
            continue;
        const bool followed = (i + 1 < n && clauses[i + 1].kind == Select)
            || (i + 2 < n && clauses[i + 1].kind == All && clauses[i + 2].kind == Select);
        if (!followed)
            sqlErrorAt(SQLError::IdentifierInvalid, keyword(Union), clauses[i].position);
    }
    return clauses;
}

QString selectClauseText(const QString &text, const SQLClauseList &clauses, int index)
{
    using namespace SQLClauseKind;
    const int n = clauses.size();
    if (index < 0 || index >= n)
        return QString();
    int head = index;
    switch (clauses[index].kind) {
    case Distinct:
    case By:
    case Union:
    case All:
        return QString();
    case Select:
        if (index + 1 < n && clauses[index + 1].kind == Distinct)
            head = index + 1;
        break;
    case Group:
    case Order:
        if (index + 1 < n && clauses[index + 1].kind == By)
            head = index + 1;
        break;
    default:
        break;
    }
    const int start = qMin(clauses[head].position + keywordLength(clauses[head].kind), text.size());
    const int end = head + 1 < n ? clauses[head + 1].position : text.size();
    return end > start ? trim(text.mid(start, end - start)) : QString();
}

void parseSelectFields(const QString &text, CSQLSelectInfo *member)
{
    QStringList items;
    splitTopLevel(text, items);
    const QLatin1String as(" AS ");
    for (const QString &raw : items) {
        const QString item = trim(raw);
        // Case-insensitive search keeps positions aligned with the item (upper-casing may not).
        const int at = item.lastIndexOf(as, -1, Qt::CaseInsensitive);
        if (at >= 0) {
            member->fields.add(trim(item.mid(at + as.size())), trim(item.left(at)));
        } else {
            const int dot = item.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                member->fields.add(trim(item.mid(dot + 1)), item);
            else
                member->fields.add(item, QString());
        }
    }
}

void buildSelectGroup(CSQLSelectInfos *group, const QString &text)
{
    using namespace SQLClauseKind;
    CSQLNestingGuard guard;
    const SQLClauseList clauses = cutSelectClauses(text);
    std::unique_ptr<CSQLSelectInfo> current;
    bool pendingAll = false;
    for (int i = 0; i < clauses.size(); ++i) {
        const SQLClause &clause = clauses[i];
        if (clause.kind == Select) {
            const QString list = selectClauseText(text, clauses, i);
            if (list.isEmpty())
                sqlErrorAt(SQLError::IdentifierValueInvalid, keyword(Select), clause.position);
            if (current)
                sqlErrorAt(SQLError::IdentifierExists, keyword(Select), clause.position);
            current.reset(new CSQLSelectInfo);
            current->owner = group;
            parseSelectFields(list, current.get());
            continue;
        }
        if (clause.kind == All) {
            pendingAll = true;
            continue;
        }
        if (!current)
            sqlErrorAt(SQLError::IdentifierInvalid, selectClauseText(text, clauses, i), clause.position);
        switch (clause.kind) {
        case Distinct:
            current->distinct = true;
            break;
        case Top:
            setClauseText(current->top, selectClauseText(text, clauses, i), clause);
            break;
        case Into:
            setClauseText(current->into, selectClauseText(text, clauses, i), clause);
            break;
        case Name:
            setClauseText(current->name, selectClauseText(text, clauses, i), clause);
            break;
        case Where:
            setClauseText(current->where, selectClauseText(text, clauses, i), clause);
            break;
        case Having:
            setClauseText(current->having, selectClauseText(text, clauses, i), clause);
            break;
        case From: {
            const QString source = selectClauseText(text, clauses, i);
            if (source.isEmpty())
                sqlErrorAt(SQLError::IdentifierValueInvalid, keyword(From), clause.position);
            // A second from would silently replace the first source, nested or not.
            if (!current->qualifiedName().isEmpty() || current->fromSelect)
                sqlErrorAt(SQLError::IdentifierExists, keyword(From), clause.position);
            if (isParenthesizedWhole(source)) {
                std::unique_ptr<CSQLSelectInfos> nested(new CSQLSelectInfos);
                buildSelectGroup(nested.get(), stripOuterParens(source));
                current->fromSelect = std::move(nested);
            } else {
                current->setQualifiedName(source);
            }
            break;
        }
        case Group:
            setClauseList(current->groupBy, selectClauseText(text, clauses, i), clause);
            break;
        case Order:
            setClauseList(current->orderBy, selectClauseText(text, clauses, i), clause);
            break;
        case Union:
            appendMember(group, current, pendingAll);
            pendingAll = false;
            break;
        default: // By
            break;
        }
    }
    if (current)
        appendMember(group, current, pendingAll);
    // The executor reads the first member of every group; a select without any list is refused.
    if (group->isEmpty())
        sqlErrorAt(SQLError::IdentifierValueInvalid, keyword(Select), readWord(text, 0).start);
}
