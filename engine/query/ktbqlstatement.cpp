#include "ktbqlstatement.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbenums.h"
#include "ktbmessages.h"
#include "ktbnames.h"
#include "ktbqlerrors.h"
#include "ktextfuncs.h"
#include <QSet>
#include <stdexcept>

namespace {
const QLatin1String kLineBreak("\r\n");
constexpr int kWordFlags = KTBScan::Forward | KTBScan::SkipComments;

// Position of the first "//" that is not inside a quoted literal, or -1.
int lineCommentStart(const QString &text)
{
    const int n = text.size();
    int i = 0;
    while (i + 1 < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            i += quotedLength(text, i, true) + 2;
        } else if (c == QLatin1Char('/') && text.at(i + 1) == QLatin1Char('/')) {
            return i;
        } else {
            ++i;
        }
    }
    return -1;
}

template <class Form> QString joinItems(const KObjectList<CSQLFieldInfo *> &items, int indent, Form form)
{
    const QString blanks(qMax(indent, 0), QLatin1Char(' '));
    QString out = blanks;
    for (int i = 0; i < items.count(); ++i) {
        if (i > 0)
            out += QLatin1String(", ") + kLineBreak + blanks;
        out += form(items[i]);
    }
    return out;
}
} // namespace

CSQLInfo::~CSQLInfo() = default;

void CSQLInfo::check(IKTBQLModelSource *, KInterfaceObjectList<IKTBQLVariable *> &) {}

QString CSQLTableInfo::qualifiedName() const { return joinQualifiedName(databaseName, trim(tableName)); }

void CSQLTableInfo::setQualifiedName(const QString &text)
{
    splitQualifiedName(trim(text), databaseName, tableName, false);
}

void CSQLTableInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &)
{
    if (!databaseName.isEmpty())
        checkName(databaseName, sqlLabel(SQLError::LabelDatabaseName));
    if (tableName.isEmpty())
        return;
    if (tableName.startsWith(QLatin1Char('@'))) {
        const QString variableName = trim(tableName.mid(1));
        IKTBQLVariable *variable = model ? model->findVariable(variableName) : nullptr;
        if (!variable)
            sqlErrorFmt(SQLError::VariableNotDefined, variableName);
        const quint8 type = variable->dataType();
        variable->Release();
        if (type != edtTable)
            sqlErrorFmt(SQLError::VariableMustBeTable, variableName);
        return;
    }
    const QString label = sqlLabel(SQLError::LabelTableName);
    const int colon = tableName.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        checkName(tableName.left(colon), label);
        checkName(tableName.mid(colon + 1), label);
    } else {
        checkName(tableName, label);
    }
}

QString CSQLInfoList::toString(int indent) const
{
    QString out;
    for (int i = 0; i < count(); ++i) {
        const CSQLInfo *item = m_items[static_cast<size_t>(i)];
        if (i > 0) {
            const int previous = m_items[static_cast<size_t>(i - 1)]->kind();
            const int current = item->kind();
            const bool sameShort = previous == current && (current == stDeclareVar || current == stAssignVar);
            out += QLatin1Char(';');
            out += kLineBreak;
            if (!sameShort)
                out += kLineBreak;
        }
        out += item->toString(indent);
    }
    return out;
}

int CSQLInfoList::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    for (CSQLInfo *item : m_items)
        item->check(model, variables);
    return count();
}

void CSQLAttributeList::parse(const QString &text)
{
    m_items.clear();
    // Lines end in CR LF, CR or LF; a line comment ends with its line.
    QStringList lines;
    for (const QString &crLine : splitOutsideBrackets(text, QLatin1Char('\r')))
        lines += splitOutsideBrackets(crLine, QLatin1Char('\n'));
    for (const QString &line : lines) {
        QString piece = trim(line);
        const int comment = lineCommentStart(piece);
        if (comment >= 0)
            piece = trim(piece.left(comment));
        if (piece.isEmpty())
            continue;
        const QStringList items = splitOutsideBrackets(piece, delimiter());
        for (const QString &item : items) {
            if (item.isEmpty())
                continue;
            const int eq = item.indexOf(QLatin1Char('='));
            CSQLAttribute attribute;
            attribute.key = trim(eq < 0 ? item : item.left(eq));
            if (attribute.key.isEmpty())
                continue;
            if (eq >= 0)
                attribute.value = trim(item.mid(eq + 1));
            m_items.push_back(std::move(attribute));
        }
    }
}

QString CSQLAttributeList::text() const
{
    QString out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            out += QLatin1String("; ");
        out += m_items[i].key;
        if (!m_items[i].value.isEmpty())
            out += QLatin1Char('=') + m_items[i].value;
    }
    return out;
}

QString CSQLAttributeList::value(const QString &key) const
{
    for (const CSQLAttribute &item : m_items)
        if (item.key == key)
            return item.value;
    return QString();
}

void CSQLAttributeList::remove(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        throw std::out_of_range("vector subscript out of range");
    m_items.erase(m_items.begin() + index);
}

CSQLFieldInfo::CSQLFieldInfo(const QString &name, const QString &expression)
    : name(trim(name)), expression(trim(expression))
{
    const int colon = this->name.indexOf(QLatin1Char(':'));
    if (colon < 1)
        return;
    const QString behind = trim(this->name.mid(colon + 1));
    if (behind.size() < 2 || !behind.startsWith(QLatin1Char('[')) || !behind.endsWith(QLatin1Char(']')))
        sqlError(SQLError::AttributeBrackets);
    attributes.parse(trim(behind.mid(1, behind.size() - 2)));
    this->name = trim(this->name.left(colon));
}

CSQLFieldInfo::~CSQLFieldInfo() = default;

QString CSQLFieldInfo::nameText() const
{
    if (attributes.isEmpty())
        return name;
    return name + QLatin1String(":[") + attributes.text() + QLatin1Char(']');
}

QString CSQLFieldInfo::toString() const
{
    if (expression.isEmpty())
        return nameText();
    return expression + QLatin1String(" As ") + nameText();
}

QString CSQLFieldInfo::assignText() const { return name + QLatin1String(" = ") + expression; }

CSQLFieldInfo *CSQLFieldInfoList::add(const QString &name, const QString &expression)
{
    CSQLFieldInfo *item = new CSQLFieldInfo(name, expression);
    append(item);
    return item;
}

CSQLFieldInfo *CSQLFieldInfoList::find(const QString &name) const
{
    for (CSQLFieldInfo *item : m_items)
        if (item->name.compare(name, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

QString CSQLFieldInfoList::toString(int indent) const
{
    return joinItems(*this, indent, [](const CSQLFieldInfo *item) { return item->toString(); });
}

QString CSQLFieldInfoList::assignString(int indent) const
{
    return joinItems(*this, indent, [](const CSQLFieldInfo *item) { return item->assignText(); });
}

QString CSQLFieldInfoList::namesText() const
{
    QStringList names;
    names.reserve(count());
    for (const CSQLFieldInfo *item : m_items)
        names.append(item->name);
    return names.join(QLatin1String(", "));
}

QString CSQLFieldInfoList::valuesText() const
{
    QStringList values;
    values.reserve(count());
    for (const CSQLFieldInfo *item : m_items)
        values.append(item->expression);
    return values.join(QLatin1String(", "));
}

void CSQLFieldInfoList::check(IKTBQLModelSource *, KInterfaceObjectList<IKTBQLVariable *> &,
                              const QString &tableName)
{
    if (isEmpty())
        sqlError(SQLError::FieldMissing);
    excludedNames.clear();
    hasStar = false;
    QSet<QString> seen;
    seen.reserve(count());
    for (const CSQLFieldInfo *item : m_items) {
        if (item->name.isEmpty())
            continue;
        if (item->name.startsWith(QLatin1Char('*'))) {
            hasStar = true;
            const QString invalid = getKVNi18nStr(KVNMsg::InvalidEditFieldName);
            if (!item->expression.isEmpty())
                ktbError((invalid + QLatin1String(kSQLErrorTexts[SQLError::ExpressionAccompanied])).arg(item->name, tableName),
                         KTBCode::Unnumbered);
            if (!parseStarExceptList(item->name, excludedNames))
                ktbError(invalid.arg(item->name, tableName), KTBCode::Unnumbered);
            continue;
        }
        const QString key = item->name.toCaseFolded();
        if (seen.contains(key))
            ktbErrorFmt(getKTBi18nStr(SQLGeneralMsg::FieldNameRepeated), item->name, KTBCode::Unnumbered);
        seen.insert(key);
    }
}

void parseSQLTableReference(CSQLTableInfo *statement, const QString &text, int &wordStart, int &wordEnd,
                            QString &word)
{
    statement->setQualifiedName(word);
    int start = 0;
    int end = 0;
    QString next = scanWord(text, wordEnd, start, end, kWordFlags);
    if (next == QLatin1String(":")) {
        const QString field = scanWord(text, end, start, end, kWordFlags);
        statement->setQualifiedName(statement->qualifiedName() + QLatin1Char(':') + field);
        next = scanWord(text, end, start, end, kWordFlags);
    }
    wordStart = start;
    wordEnd = end;
    word = next;
}
