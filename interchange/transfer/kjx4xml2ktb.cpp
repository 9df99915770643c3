// The import rules: record rules matched against elements, records created or matched, fields
// written by kind, foreign keys through ancestors, deferred expression values.
#include "kjx4xml2ktb.h"
#include "vastostrutils.h"
#include "vastosysutils.h"
#include <QDate>
#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kDefaultDatabase = QStringLiteral("BusinessDB");

struct Segment {
    QByteArray name;
    bool hasCondition = false;
    QByteArray attribute;
    QByteArray value;
};

[[noreturn]] void convertError(const char *what, const QByteArray &text)
{
    throw Exception(QStringLiteral("'%1' is not a valid %2 value").arg(fromGbk(text), QLatin1String(what)));
}

// Strict integer reading: an optional sign, then decimal digits, or hexadecimal after "$" or
// "0x"; blanks allowed around it.
bool tryStrictInt(const QByteArray &text, int32_t &value)
{
    const QByteArray t = vsys::trim(text);
    if (t.isEmpty())
        return false;
    int i = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        ++i;
    }
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return false;
    bool ok = false;
    const qlonglong v = t.mid(i).toLongLong(&ok, base);
    if (!ok || v > qlonglong(INT32_MAX) + (negative ? 1 : 0))
        return false;
    value = int32_t(negative ? -v : v);
    return true;
}

int32_t strToIntDef(const QByteArray &text, int32_t fallback)
{
    int32_t v = 0;
    return tryStrictInt(text, v) ? v : fallback;
}

// Day numbers: days after 1899-12-30, the fraction the time of day.
bool tryStrToDateTime(const QByteArray &text, double &days)
{
    const QString t = fromGbk(vsys::trim(text));
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                          "yyyy/MM/dd HH:mm",    "yyyy-MM-dd",          "yyyy/MM/dd",          "yyyy.MM.dd"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid()) {
            const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
            days = double(base.daysTo(dt)) + double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
            return true;
        }
    }
    return false;
}

// "Bill[Kind=1]/Item" -> segments.
QList<Segment> parseAlternative(const QByteArray &alternative)
{
    QList<Segment> out;
    for (const QByteArray &piece : alternative.split('/')) {
        Segment s;
        const int open = piece.indexOf('[');
        if (open < 0) {
            s.name = vsys::trim(piece);
        } else {
            s.name = vsys::trim(piece.left(open));
            int close = piece.indexOf(']', open);
            if (close < 0)
                close = piece.size();
            const QByteArray condition = piece.mid(open + 1, close - open - 1);
            const int eq = condition.indexOf('=');
            s.hasCondition = true;
            s.attribute = vsys::trim(eq < 0 ? condition : condition.left(eq));
            QByteArray value = eq < 0 ? QByteArray() : condition.mid(eq + 1);
            const int further = value.indexOf('=');
            if (further >= 0)
                value = value.left(further);
            s.value = vsys::trim(value);
        }
        out.append(s);
    }
    return out;
}

} // namespace

struct TKCE4XML2KTBTransfer::FieldRule {
    KIntfPtr<IXMLNode> element;
    QString fieldName;
    QString locateExpr;
    bool isMatchField = false;
    bool isEstimate = false;
};

struct TKCE4XML2KTBTransfer::ForeignKeyRule {
    QString fieldName;
    QList<QByteArray> ancestors;
    QByteArray matchCondition;
    QByteArray defaultValue;
};

struct TKCE4XML2KTBTransfer::RecordRule {
    KIntfPtr<IXMLNode> element;
    QByteArray nodeName;
    bool hasNodeName = false;
    bool hasFilter = false;
    QList<QList<Segment>> alternatives;
    QString database;
    QString table;
    int mode = 0;
    bool notHasChild = false;
    bool isEstimate = false;
    std::vector<FieldRule> fields;
    std::vector<ForeignKeyRule> foreignKeys;
};

TKCE4XML2KTBTransfer::TKCE4XML2KTBTransfer(const QString &ruleFileName)
{
    if (ruleFileName.isEmpty() || !QFileInfo(ruleFileName).isFile())
        raiseAssertion();
    try {
        m_ruleDocument = LoadXMLDocument(ruleFileName);
    } catch (...) {
        raiseAssertion();
    }
    m_ruleRoot = m_ruleDocument->GetDocumentElement();
    if (!m_ruleRoot || !sameName(m_ruleRoot->GetNodeName(), "XML2KTBTransRule"))
        raiseAssertion();
    if (KIntfPtr<IXMLNode> filter = firstChildNamed(m_ruleRoot.get(), "FilterRule"))
        m_filter.reset(new TXML2KTBNodeFilterParser(attributeText(filter.get(), "FilterExpr")));
    prepareRules();
}

TKCE4XML2KTBTransfer::~TKCE4XML2KTBTransfer() = default;

void TKCE4XML2KTBTransfer::prepareRules()
{
    KIntfPtr<IXMLNode> recordRules = firstChildNamed(m_ruleRoot.get(), "RecordRules");
    if (!recordRules)
        return;
    KIntfPtr<IXMLNodeList> rules = recordRules->GetChildNodes();
    for (int i = 0; i < rules->GetCount(); ++i) {
        KIntfPtr<IXMLNode> r = rules->GetNode(i);
        auto rule = std::make_unique<RecordRule>();
        rule->element = r;
        rule->hasNodeName = hasAttribute(r.get(), "XMLNodeName");
        rule->nodeName = attributeText(r.get(), "XMLNodeName");
        const QByteArray filter = attributeText(r.get(), "XMLNodeFilter");
        rule->hasFilter = !filter.isEmpty();
        for (const QByteArray &alternative : filter.split(';'))
            if (!alternative.isEmpty())
                rule->alternatives.append(parseAlternative(alternative));
        rule->database = fromGbk(attributeText(r.get(), "KTBDatabaseName"));
        if (rule->database.isEmpty())
            rule->database = kDefaultDatabase;
        rule->table = fromGbk(attributeText(r.get(), "KTBTableName"));
        rule->mode = TXMLUtils::ReadIntAttribute(r.get(), "ImportMode");
        rule->notHasChild = TXMLUtils::ReadBoolAttribute(r.get(), "NotHasChild");
        rule->isEstimate = IsEstimateRule(r.get());
        if (KIntfPtr<IXMLNode> fieldRules = firstChildNamed(r.get(), "FieldRules")) {
            KIntfPtr<IXMLNodeList> list = fieldRules->GetChildNodes();
            for (int k = 0; k < list->GetCount(); ++k) {
                KIntfPtr<IXMLNode> f = list->GetNode(k);
                FieldRule field;
                field.element = f;
                field.fieldName = fromGbk(attributeText(f.get(), "FieldName"));
                field.locateExpr = fromGbk(attributeText(f.get(), "LocateExpr"));
                field.isMatchField = TXMLUtils::ReadBoolAttribute(f.get(), "IsMatchField");
                field.isEstimate = IsEstimateRule(f.get());
                rule->fields.push_back(field);
            }
        }
        if (KIntfPtr<IXMLNode> keyRules = firstChildNamed(r.get(), "ForeignKeyRules")) {
            KIntfPtr<IXMLNodeList> list = keyRules->GetChildNodes();
            for (int k = 0; k < list->GetCount(); ++k) {
                KIntfPtr<IXMLNode> f = list->GetNode(k);
                ForeignKeyRule key;
                key.fieldName = fromGbk(attributeText(f.get(), "ForeignKeyFieldName"));
                key.ancestors = attributeText(f.get(), "AncestorNodeName").split(';');
                key.matchCondition = attributeText(f.get(), "MatchCondition");
                key.defaultValue = attributeText(f.get(), "ForeignKeyDefaultValue");
                rule->foreignKeys.push_back(key);
            }
        }
        m_rules.push_back(std::move(rule));
    }
}

bool TKCE4XML2KTBTransfer::Transfer(IXMLNode *root, IKTBModel *model, bool includeEstimate)
{
    if (!root || !model)
        return false;
    m_root = KIntfPtr<IXMLNode>(root);
    m_model = KTBModelPtr(model);
    m_includeEstimate = includeEstimate;
    m_model->setMode(1);
    m_matchers.reset(new TRecord_NodeMatchers);
    m_deferred.clear();
    for (const auto &rule : m_rules) {
        if (rule->isEstimate && !m_includeEstimate)
            continue;
        visit(m_root.get(), *rule);
    }
    for (int i = 0; i < m_matchers->Count(); ++i) {
        TRecord_NodeMatcher *matcher = m_matchers->Item(i);
        for (const auto &rule : m_rules)
            if (rule->element == matcher->Rule) {
                resolveForeignKeys(matcher, *rule);
                break;
            }
    }
    try {
        m_model->setMode(2);
        for (const Deferred &d : m_deferred) {
            try {
                d.field->setExpression(d.text);
            } catch (...) {
                // One bad expression text leaves the others to be applied.
            }
        }
        m_deferred.clear();
    } catch (...) {
        m_deferred.clear();
        return false;
    }
    return true;
}

void TKCE4XML2KTBTransfer::visit(IXMLNode *element, const RecordRule &rule)
{
    if (m_filter && !m_filter->Accepts(element->GetNodeName()))
        return;
    if (matches(element, rule)) {
        if (rule.mode == 4) {
            importPerFieldRule(element, rule);
        } else if (KTBRecordPtr record = importRecord(element, rule)) {
            KTBTablePtr table = ktbf::tableOf(record.get());
            if (!(table && ktbf::isPropertyTable(table.get()) && rule.notHasChild)) {
                auto matcher = std::make_unique<TRecord_NodeMatcher>();
                matcher->Record = record;
                matcher->Node = KIntfPtr<IXMLNode>(element);
                matcher->Rule = rule.element;
                TRecord_NodeMatcher *m = m_matchers->Add(std::move(matcher));
                m_matchers->BindNode(element, m);
                m_matchers->BindRecord(record.get(), m);
            }
            if (OnRecordImported)
                OnRecordImported(record.get(), element);
        }
    }
    KIntfPtr<IXMLNodeList> children = element->GetChildNodes();
    for (int i = 0; i < children->GetCount(); ++i)
        visit(children->GetNode(i).get(), rule);
}

bool TKCE4XML2KTBTransfer::matches(IXMLNode *element, const RecordRule &rule) const
{
    if (!rule.hasNodeName || !sameName(element->GetNodeName(), rule.nodeName))
        return false;
    if (!rule.hasFilter)
        return true;
    for (const QList<Segment> &alternative : rule.alternatives) {
        KIntfPtr<IXMLNode> current(element);
        bool passed = true;
        for (int i = alternative.size() - 1; i >= 0; --i) {
            const Segment &s = alternative.at(i);
            if (!current || !sameName(current->GetNodeName(), s.name) ||
                (s.hasCondition && !sameName(attributeText(current.get(), s.attribute), s.value))) {
                passed = false;
                break;
            }
            current = current->GetParentNode();
        }
        if (passed)
            return true;
    }
    return false;
}

KTBTablePtr TKCE4XML2KTBTransfer::ruleTable(const RecordRule &rule, bool required, KTBDatabasePtr *database)
{
    KTBDatabasePtr db = ktbf::databaseByName(m_model.get(), rule.database);
    kAssert(bool(db));
    KTBTablePtr table = ktbf::tableByName(db.get(), rule.table);
    if (required)
        kAssert(bool(table));
    if (database)
        *database = db;
    return table;
}

KTBRecordPtr TKCE4XML2KTBTransfer::importRecord(IXMLNode *element, const RecordRule &rule)
{
    KTBTablePtr table = ruleTable(rule, false);
    if (!table)
        return {};
    const bool property = ktbf::isPropertyTable(table.get());
    KTBRecordPtr record;
    bool perFieldLocate = false;
    if (rule.mode == 3) {
        QStringList names;
        QVariantList values;
        for (const FieldRule &f : rule.fields) {
            if (!f.locateExpr.isEmpty()) {
                perFieldLocate = true;
                names.clear();
                break;
            }
            if (!f.isMatchField)
                continue;
            KTBFieldSchemaPtr schema = ktbf::fieldSchemaByName(table.get(), f.fieldName);
            if (!schema)
                raiseAssertion(formatMessage("表%s的字段不存在%s", table->name(), f.fieldName));
            const QByteArray value = ReadSourceValue(f.element.get(), element);
            switch (ktbf::schemaCategory(schema.get())) {
            case ktbf::dcInteger: {
                int32_t v = 0;
                if (!tryStrictInt(value, v))
                    convertError("integer", value);
                values.append(v);
                break;
            }
            case ktbf::dcFloat: {
                double v = 0;
                if (!vsys::tryTextToFloat(value, v))
                    convertError("floating point", value);
                values.append(v);
                break;
            }
            case ktbf::dcBoolean: {
                bool v = false;
                if (!vsys::tryStrToBool(value, v))
                    convertError("boolean", value);
                values.append(v);
                break;
            }
            default:
                values.append(value.isEmpty() ? QVariant() : QVariant(fromGbk(value)));
                break;
            }
            names.append(f.fieldName);
        }
        if (!names.isEmpty())
            record = ktbf::locateByKeys(table.get(), names.join(QLatin1Char(';')), values);
    }
    if (!record && !perFieldLocate)
        record = property ? ktbf::recordAt(table.get(), 0) : adoptIntf(table->newRecord());
    for (const FieldRule &f : rule.fields) {
        if (f.isEstimate && !m_includeEstimate)
            continue;
        if (perFieldLocate) {
            record = ktbf::locateByExpression(table.get(), f.locateExpr);
            if (!record)
                record = adoptIntf(table->newRecord());
        }
        if (record)
            writeField(f, record.get(), element);
    }
    if (record && !property && record->isDetached())
        table->append(record.get());
    return record;
}

void TKCE4XML2KTBTransfer::importPerFieldRule(IXMLNode *element, const RecordRule &rule)
{
    KTBTablePtr table = ruleTable(rule, true);
    const bool property = ktbf::isPropertyTable(table.get());
    for (const FieldRule &f : rule.fields) {
        if (f.isEstimate && !m_includeEstimate)
            continue;
        KTBRecordPtr record = ktbf::locateByExpression(table.get(), f.locateExpr);
        if (!record)
            record = adoptIntf(table->newRecord());
        writeField(f, record.get(), element);
        if (!property && record->isDetached())
            table->append(record.get());
    }
}

void TKCE4XML2KTBTransfer::setForeignKey(IKTBField *field, IKTBRecord *record, const QByteArray &value, bool checkRequired)
{
    KTBFieldSchemaPtr schema = adoptIntf(field->fieldSchema());
    try {
        KTBTablePtr own = ktbf::tableOf(record);
        KTBDatabasePtr db = own ? ktbf::databaseOf(own.get()) : KTBDatabasePtr();
        KTBTablePtr master = db && schema ? ktbf::tableByName(db.get(), ktbf::masterTableName(schema.get())) : KTBTablePtr();
        if (!master) {
            field->setIsNull(true);
        } else {
            const int32_t id = strToIntDef(value, 0);
            if (ktbf::findByID(master.get(), id))
                field->setAsInteger(id);
        }
    } catch (...) {
        field->setIsNull(true);
    }
    if (checkRequired && field->isNull() && schema && schema->required()) {
        KTBTablePtr own = ktbf::tableOf(record);
        throw Exception(formatMessage("表%s的外键字段%s不允许为空", own ? own->name() : QString(), field->fieldName()));
    }
}

void TKCE4XML2KTBTransfer::writeField(const FieldRule &rule, IKTBRecord *record, IXMLNode *element)
{
    KTBFieldPtr field = ktbf::fieldByName(record, rule.fieldName);
    if (!field) {
        KTBTablePtr table = ktbf::tableOf(record);
        throw Exception(formatMessage("表%s的字段名%s不存在", table ? table->name() : QString(), rule.fieldName));
    }
    const int kind = field->fieldKind();
    if (kind == ktbf::fkCalculated || kind == ktbf::fkNestedTable) {
        KTBTablePtr table = ktbf::tableOf(record);
        throw Exception(formatMessage("表%s的字段%s为计算字段或嵌套表字段", table ? table->name() : QString(), rule.fieldName));
    }
    const QByteArray value = ReadSourceValue(rule.element.get(), element);
    if (value.isEmpty())
        return;
    if (kind == ktbf::fkExpression) {
        m_deferred.push_back(Deferred{field, KTBRecordPtr(record), fromGbk(value)});
        return;
    }
    if (kind == ktbf::fkForeignKey) {
        setForeignKey(field.get(), record, value, true);
        return;
    }
    try {
        switch (ktbf::fieldCategory(field.get())) {
        case ktbf::dcInteger:
            field->setAsInteger(strToIntDef(value, 0));
            break;
        case ktbf::dcFloat:
            if (!vsys::trim(value).isEmpty() && IsFloatText(value)) {
                double v = 0;
                vsys::tryTextToFloat(value, v);
                field->setAsFloat(v);
            }
            break;
        case ktbf::dcText:
            field->setAsString(fromGbk(value));
            break;
        case ktbf::dcBoolean: {
            bool v = false;
            if (!vsys::tryStrToBool(value, v))
                convertError("boolean", value);
            field->setAsBoolean(v);
            break;
        }
        case ktbf::dcDateTime: {
            double days = 0;
            if (!tryStrToDateTime(value, days))
                convertError("date and time", value);
            field->setAsFloat(days);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // A value the field cannot take leaves it empty; the import goes on.
        try {
            field->setIsNull(true);
        } catch (...) {
        }
    }
}

KIntfPtr<IXMLNode> TKCE4XML2KTBTransfer::matchConditionTarget(IXMLNode *ancestor, const QByteArray &condition, IXMLNode *context) const
{
    QList<QByteArray> segments = condition.split('/');
    if (!segments.isEmpty() && sameName(segments.first(), ancestor->GetNodeName()))
        segments.removeFirst();
    // Naming only the ancestor selects the ancestor.
    if (segments.isEmpty())
        return KIntfPtr<IXMLNode>(ancestor);
    KIntfPtr<IXMLNode> current(ancestor);
    for (int i = 0; i + 1 < segments.size(); ++i) {
        current = firstChildNamed(current.get(), segments.at(i));
        if (!current)
            return {};
    }
    const QByteArray last = segments.last();
    const int open = last.indexOf('[');
    const QByteArray name = open < 0 ? last : last.left(open);
    if (open < 0)
        return firstChildNamed(current.get(), name);
    int close = last.indexOf(']', open);
    if (close < 0)
        close = last.size();
    const QByteArray inside = last.mid(open + 1, close - open - 1);
    const int eq = inside.indexOf('=');
    const QByteArray a = eq < 0 ? inside : inside.left(eq);
    const QByteArray c = eq < 0 ? QByteArray() : inside.mid(eq + 1);
    const QByteArray wanted = attributeText(context, c);
    KIntfPtr<IXMLNodeList> children = current->GetChildNodes();
    for (int i = 0; i < children->GetCount(); ++i) {
        KIntfPtr<IXMLNode> child = children->GetNode(i);
        if (sameName(child->GetNodeName(), name) && attributeText(child.get(), a) == wanted)
            return child;
    }
    return {};
}

void TKCE4XML2KTBTransfer::resolveForeignKeys(TRecord_NodeMatcher *matcher, const RecordRule &rule)
{
    IKTBRecord *record = matcher->Record.get();
    IXMLNode *element = matcher->Node.get();
    for (const ForeignKeyRule &key : rule.foreignKeys) {
        KTBFieldPtr field = ktbf::fieldByName(record, key.fieldName);
        if (!field) {
            KTBTablePtr table = ktbf::tableOf(record);
            throw Exception(formatMessage("表%s的外键字段%s不存在", table ? table->name() : QString(), key.fieldName));
        }
        bool linked = false;
        for (const QByteArray &ancestorName : key.ancestors) {
            if (element == m_root.get())
                break;
            KIntfPtr<IXMLNode> current = element->GetParentNode();
            while (current && current.get() != m_root.get() && !sameName(current->GetNodeName(), ancestorName))
                current = current->GetParentNode();
            if (!current || !sameName(current->GetNodeName(), ancestorName))
                continue;
            KIntfPtr<IXMLNode> target = key.matchCondition.isEmpty() ? current : matchConditionTarget(current.get(), key.matchCondition, element);
            if (!target)
                continue;
            TRecord_NodeMatcher *found = m_matchers->FindByNode(target.get());
            if (!found || !found->Record)
                continue;
            field->setAsInteger(found->Record->id());
            linked = true;
            break;
        }
        if (!linked && !key.defaultValue.isEmpty() && field->fieldKind() == ktbf::fkForeignKey)
            setForeignKey(field.get(), record, key.defaultValue, false);
        KTBFieldSchemaPtr schema = adoptIntf(field->fieldSchema());
        if (schema && schema->required() && field->isNull() && !record->isDetached()) {
            // Its deferred expression values go with it.
            for (auto it = m_deferred.begin(); it != m_deferred.end();)
                it = it->record.get() == record ? m_deferred.erase(it) : it + 1;
            record->Delete();
            return;
        }
    }
}
