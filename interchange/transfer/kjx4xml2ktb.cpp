// The import rules: record rules matched against elements, records created or matched, fields
// written by kind, foreign keys through ancestors, deferred expression values.
#include "kjx4xml2ktb.h"
#include "kjx4keyindex.h"
#include "vasto/vastostrutils.h"
#include "vasto/vastosysutils.h"
#include <QDate>
#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kDefaultDatabase = QStringLiteral("BusinessDB");

// One step of a node filter path: "Bill[Kind=1]" gives the name Bill, the attribute Kind and the
// value 1.
struct Segment {
    QByteArray name;
    bool hasCondition = false;
    QByteArray attribute;
    QByteArray value;
};

// Raised for a match field, this leaves the import; raised within writeField, it is caught there
// and the field becomes null.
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
    // The prefix is looked for after the sign, so "-$10" reads as -16 and "0x1F" as 31. A prefix
    // with no digits after it is refused below.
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
    // The negative range reaches one further: 2147483648 is refused, while "-2147483648" is
    // accepted. The value is held in 64 bits, so negating it cannot overflow.
    if (!ok || v > qlonglong(INT32_MAX) + (negative ? 1 : 0))
        return false;
    value = int32_t(negative ? -v : v);
    return true;
}

// setForeignKey uses this for IDs, where unreadable text becomes the fallback and not an error.
int32_t strToIntDef(const QByteArray &text, int32_t fallback)
{
    int32_t v = 0;
    return tryStrictInt(text, v) ? v : fallback;
}

// A value that is no number leaves a trace naming its element, so a converted bid with odd
// values can be explained.
void logUnreadNumber(IXMLNode *element, const QString &fieldName, const QByteArray &value, const char *outcome)
{
    const QByteArray elementName = element ? element->GetNodeName() : QByteArray();
    qWarning("bid XML element <%s>: value \"%s\" of field %s is not a number, %s",
             qUtf8Printable(fromGbk(elementName)), qUtf8Printable(fromGbk(value)), qUtf8Printable(fieldName),
             outcome);
}

// Day numbers: days after 1899-12-30, the fraction the time of day.
bool tryStrToDateTime(const QByteArray &text, double &days)
{
    const QString t = fromGbk(vsys::trim(text));
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                          "yyyy/MM/dd HH:mm",    "yyyy-MM-dd",          "yyyy/MM/dd",          "yyyy.MM.dd"};
    // A format has to fit the whole text, so a plain date fails those with a time and is read by a
    // later one, at midnight.
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid()) {
            const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
            // daysTo counts calendar days and ignores the time, which is added as a fraction.
            // "1900-01-01 12:00" gives 2 + 43200000 / 86400000 = 2.5.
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
    // The split at slashes comes before the brackets are read, so a condition value cannot contain
    // a slash.
    for (const QByteArray &piece : alternative.split('/')) {
        Segment s;
        const int open = piece.indexOf('[');
        if (open < 0) {
            s.name = vsys::trim(piece);
        } else {
            s.name = vsys::trim(piece.left(open));
            int close = piece.indexOf(']', open);
            // Without a closing bracket the condition reaches to the end of the piece.
            if (close < 0)
                close = piece.size();
            const QByteArray condition = piece.mid(open + 1, close - open - 1);
            const int eq = condition.indexOf('=');
            s.hasCondition = true;
            s.attribute = vsys::trim(eq < 0 ? condition : condition.left(eq));
            QByteArray value = eq < 0 ? QByteArray() : condition.mid(eq + 1);
            // The value ends at a second equals sign: "[A=1=2]" asks for the value 1. A condition
            // without any equals sign asks for an empty value.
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

// One field to write. IsMatchField matters only in mode 3, where such fields form the key; a
// locate expression on any field of a mode 3 rule replaces that key search.
struct TKCE4XML2KTBTransfer::FieldRule {
    KIntfPtr<IXMLNode> element;
    QByteArray sourceType;
    QByteArray source;
    QString fieldName;
    QString locateExpr;
    bool isMatchField = false;
    bool isEstimate = false;
};

// How a key field finds its record after the walk: the ancestor names are tried in order, the
// match condition can lead from the ancestor to another element, and the default is used when
// nothing was linked.
struct TKCE4XML2KTBTransfer::ForeignKeyRule {
    QString fieldName;
    QList<QByteArray> ancestors;
    QByteArray matchCondition;
    QByteArray defaultValue;
};

// A record rule in parsed form. Its address is the key of m_targets, so a rule must not move while
// a transfer runs.
struct TKCE4XML2KTBTransfer::RecordRule {
    KIntfPtr<IXMLNode> element;
    QByteArray nodeName;
    bool hasNodeName = false;
    bool hasFilter = false;
    QList<QList<Segment>> alternatives;
    QString database;
    QString table;
    // 3 searches for an existing record first, 4 gives each field rule a record of its own; with
    // other values the record is new, or the first one of a property table.
    int mode = 0;
    bool notHasChild = false;
    bool isEstimate = false;
    std::vector<FieldRule> fields;
    std::vector<ForeignKeyRule> foreignKeys;
};

// What the schema says of a field, looked up once per rule and transfer and not again for each
// element.
struct TKCE4XML2KTBTransfer::FieldInfo {
    int index = -1; // in the table's schema; -1 when the table has no such field
    int kind = 0;
    int category = 0;
    bool required = false;
    KTBTablePtr master; // of a foreign key, in the table's database
};

// The database and table a rule writes to, resolved in the current model. A missing database and a
// missing table are kept apart because importRecord treats them differently.
struct TKCE4XML2KTBTransfer::Target {
    bool databaseFound = false;
    KTBDatabasePtr database;
    KTBTablePtr table;
    QString tableName;
    bool property = false;
    QHash<QString, FieldInfo> fields; // by the name as the rules write it
};

// A missing file, a document that does not load and a wrong root element all end as assertion
// failures, so an existing object has usable rules. They are parsed once here and serve each later
// Transfer.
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
    // Without a filter rule m_filter stays empty and visit lets each element through.
    if (KIntfPtr<IXMLNode> filter = firstChildNamed(m_ruleRoot.get(), "FilterRule"))
        m_filter.reset(new TXML2KTBNodeFilterParser(attributeText(filter.get(), "FilterExpr")));
    prepareRules();
}

TKCE4XML2KTBTransfer::~TKCE4XML2KTBTransfer() = default;

// Turns the rule elements into structures, keeping their order, which is the order Transfer
// applies them in.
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
        // Kept apart from the name itself: a rule without the attribute matches no element.
        rule->hasNodeName = hasAttribute(r.get(), "XMLNodeName");
        rule->nodeName = attributeText(r.get(), "XMLNodeName");
        const QByteArray filter = attributeText(r.get(), "XMLNodeFilter");
        // Taken from the text as written. A filter of separators alone, such as ";", counts as a
        // filter without alternatives, and the rule then matches nothing.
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
                field.sourceType = attributeText(f.get(), "SourceExprType");
                field.source = attributeText(f.get(), "SourceExpr");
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

// Works in three passes: records and plain fields, then foreign keys, then the deferred
// expressions. Only an error around the last pass becomes a false result; errors of the first two
// leave as exceptions.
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
    // Targets and indexes belong to the model of one call, so those of an earlier transfer must
    // not be used again.
    m_targets.clear();
    m_keyIndexes.clear();
    // Each rule walks the whole tree by itself, so all records of one rule exist before the next
    // rule starts to match.
    for (const auto &rule : m_rules) {
        if (rule->isEstimate && !m_includeEstimate)
            continue;
        visit(m_root.get(), *rule);
    }
    // The indexes serve only the matching during the walk. The foreign key pass changes records
    // without reporting it to them.
    m_keyIndexes.clear();
    // Comes after the whole walk because a match condition can lead to an element that a later
    // rule imports.
    for (int i = 0; i < m_matchers->Count(); ++i) {
        TRecord_NodeMatcher *matcher = m_matchers->Item(i);
        // A matcher keeps only the rule's element, so the parsed rule is found again through it.
        for (const auto &rule : m_rules)
            if (rule->element == matcher->Rule) {
                resolveForeignKeys(matcher, *rule);
                break;
            }
    }
    try {
        m_model->setMode(2);
        for (const Deferred &d : m_deferred) {
            // Caught for each value, so the outer handler sees only failures outside the single
            // assignments, such as that of setMode.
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

// Applies one rule to an element and then to everything below it. A parent is thus imported before
// its children.
void TKCE4XML2KTBTransfer::visit(IXMLNode *element, const RecordRule &rule)
{
    // A refused element takes its whole subtree with it, since the children are visited only
    // further down.
    if (m_filter && !m_filter->Accepts(element->GetNodeName()))
        return;
    if (matches(element, rule)) {
        // Records of mode 4 get no matcher: their foreign key rules are not resolved, other
        // elements cannot link to them, and OnRecordImported is not called.
        if (rule.mode == 4) {
            importPerFieldRule(element, rule);
        } else if (KTBRecordPtr record = importRecord(element, rule)) {
            // Such a property record stays out of the matchers, so no foreign key can be resolved
            // through its element and its own foreign key rules are not run.
            if (!(targetOf(rule).property && rule.notHasChild)) {
                auto matcher = std::make_unique<TRecord_NodeMatcher>();
                matcher->Record = record;
                matcher->Node = KIntfPtr<IXMLNode>(element);
                matcher->Rule = rule.element;
                TRecord_NodeMatcher *m = m_matchers->Add(std::move(matcher));
                m_matchers->BindNode(element, m);
                // In mode 3 several elements can reach the same record. Each keeps its matcher in
                // the list, while this lookup knows only the latest.
                m_matchers->BindRecord(record.get(), m);
            }
            if (OnRecordImported) {
                OnRecordImported(record.get(), element);
                // The callback may have changed key fields, so the record is filed again before
                // the next element is matched.
                if (IKTBTable *table = targetOf(rule).table.get())
                    keyValuesChanged(table, record.get());
            }
        }
    }
    KIntfPtr<IXMLNodeList> children = element->GetChildNodes();
    for (int i = 0; i < children->GetCount(); ++i)
        visit(children->GetNode(i).get(), rule);
}

// The name has to fit, and with a filter at least one of its alternatives as well.
bool TKCE4XML2KTBTransfer::matches(IXMLNode *element, const RecordRule &rule) const
{
    if (!rule.hasNodeName || !sameName(element->GetNodeName(), rule.nodeName))
        return false;
    if (!rule.hasFilter)
        return true;
    for (const QList<Segment> &alternative : rule.alternatives) {
        KIntfPtr<IXMLNode> current(element);
        bool passed = true;
        // The last segment describes the element itself and each earlier one the next parent up.
        // "Bill[Kind=1]/Item" accepts an Item directly below a Bill of kind 1, whatever stands
        // above the Bill. Running out of parents fails the alternative.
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

// Looked up on the first element of a rule; a missing database or table is remembered as well. The
// targets are held by shared pointers, so a returned reference outlives the growth of the map.
TKCE4XML2KTBTransfer::Target &TKCE4XML2KTBTransfer::targetOf(const RecordRule &rule)
{
    std::shared_ptr<Target> &t = m_targets[&rule];
    if (!t) {
        t = std::make_shared<Target>();
        t->database = ktbf::databaseByName(m_model.get(), rule.database);
        t->databaseFound = bool(t->database);
        if (t->database)
            t->table = ktbf::tableByName(t->database.get(), rule.table);
        if (t->table) {
            t->tableName = t->table->name();
            t->property = ktbf::isPropertyTable(t->table.get());
        }
    }
    return *t;
}

// Needs a target with a table. An unknown name is stored with index -1, and the callers decide how
// to fail. The reference points into the hash, so it should not be used after a lookup of another
// name, which may insert and move entries.
const TKCE4XML2KTBTransfer::FieldInfo &TKCE4XML2KTBTransfer::fieldInfo(Target &target, const QString &name)
{
    auto it = target.fields.find(name);
    if (it != target.fields.end())
        return *it;
    FieldInfo info;
    KTBTableSchemaPtr schema = adoptIntf(target.table->tableSchema());
    KIntfPtr<IKTBFieldSchemas> schemas = schema ? adoptIntf(schema->fieldSchemas()) : KIntfPtr<IKTBFieldSchemas>();
    info.index = schemas ? schemas->indexOf(name) : -1;
    if (info.index >= 0) {
        KTBFieldSchemaPtr fs = adoptIntf(schemas->items(info.index));
        info.kind = fs->fieldKind();
        info.category = ktbf::schemaCategory(fs.get());
        info.required = fs->required();
        // Stays empty when the master table is not in the same database; setForeignKey then writes
        // null.
        if (info.kind == ktbf::fkForeignKey && target.database)
            info.master = ktbf::tableByName(target.database.get(), ktbf::masterTableName(fs.get()));
    }
    return *target.fields.insert(name, info);
}

// Finds or makes the record for an element, writes its fields and appends it if it is new. The
// result is empty when the model has no such table, which skips the rule; a missing database is an
// assertion failure.
KTBRecordPtr TKCE4XML2KTBTransfer::importRecord(IXMLNode *element, const RecordRule &rule)
{
    Target &target = targetOf(rule);
    kAssert(target.databaseFound);
    if (!target.table)
        return {};
    IKTBTable *table = target.table.get();
    const bool property = target.property;
    KTBRecordPtr record;
    bool perFieldLocate = false;
    if (rule.mode == 3) {
        QStringList names;
        QVector<int> positions;
        QVariantList values;
        for (const FieldRule &f : rule.fields) {
            // One locate expression is enough to give up the key for the whole rule; each field
            // then locates by its own expression.
            if (!f.locateExpr.isEmpty()) {
                perFieldLocate = true;
                names.clear();
                break;
            }
            if (!f.isMatchField)
                continue;
            const FieldInfo &info = fieldInfo(target, f.fieldName);
            if (info.index < 0)
                raiseAssertion(formatMessage("表%s的字段不存在%s", target.tableName, f.fieldName));
            const QByteArray value = readSourceValue(f.sourceType, f.source, element);
            switch (info.category) {
            case ktbf::dcInteger: {
                int32_t v = 0;
                // Key values are read strictly: one that does not convert ends the import, where
                // writeField would store 0 or nothing. A wrong key could otherwise pick the wrong
                // record.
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
                // Empty text is searched for as null, not as an empty string.
                values.append(value.isEmpty() ? QVariant() : QVariant(fromGbk(value)));
                break;
            }
            names.append(f.fieldName);
            // Names, positions and values grow together, because the index and the engine's locate
            // both pair them by order.
            positions.append(info.index);
        }
        if (!names.isEmpty()) {
            const QString joined = names.join(QLatin1Char(';'));
            TKeyIndex *index = keyIndex(table, positions);
            const TKeyIndex::Answer answer = index ? index->find(values, record) : TKeyIndex::Answer::Unknown;
            // Only this answer needs the slower search of the engine. NotFound is final and leads
            // straight to a new record.
            if (answer == TKeyIndex::Answer::Unknown)
                record = ktbf::locateByKeys(table, joined, values);
        }
    }
    // Reached without a match, without match fields or in a mode that does not search. A property
    // table uses its first record and gets no new one here.
    if (!record && !perFieldLocate)
        record = property ? ktbf::recordAt(table, 0) : adoptIntf(table->newRecord());
    for (const FieldRule &f : rule.fields) {
        if (f.isEstimate && !m_includeEstimate)
            continue;
        if (perFieldLocate) {
            record = ktbf::locateByExpression(table, f.locateExpr);
            if (!record)
                record = adoptIntf(table->newRecord());
        }
        if (record) {
            writeField(target, f, record.get(), element);
            if (perFieldLocate)
                keyValuesChanged(table, record.get());
        }
    }
    // Filed once after all fields are written, so the index does not see a half-filled key.
    if (record && !perFieldLocate)
        keyValuesChanged(table, record.get());
    // A new record joins the table only now, with its fields filled. A located one is already part
    // of it and is not detached.
    if (record && !property && record->isDetached())
        table->append(record.get());
    return record;
}

// Each field rule works on a record of its own, located by its expression or newly made. Unlike
// importRecord this also insists on the table being there.
void TKCE4XML2KTBTransfer::importPerFieldRule(IXMLNode *element, const RecordRule &rule)
{
    Target &target = targetOf(rule);
    kAssert(target.databaseFound);
    kAssert(bool(target.table));
    IKTBTable *table = target.table.get();
    const bool property = target.property;
    for (const FieldRule &f : rule.fields) {
        if (f.isEstimate && !m_includeEstimate)
            continue;
        KTBRecordPtr record = ktbf::locateByExpression(table, f.locateExpr);
        if (!record)
            record = adoptIntf(table->newRecord());
        writeField(target, f, record.get(), element);
        keyValuesChanged(table, record.get());
        // Appended within the loop, so the next rule's expression can already find this record.
        if (!property && record->isDetached())
            table->append(record.get());
    }
}

// The order of the positions is part of the identity, since values are passed in that order. The
// tables stay alive through m_targets, so comparing their addresses is enough.
TKeyIndex *TKCE4XML2KTBTransfer::keyIndex(IKTBTable *table, const QVector<int> &positions)
{
    for (KeyIndexEntry &e : m_keyIndexes)
        if (e.table == table && e.positions == positions)
            return e.index.get();
    // An empty result of create is stored too, so a key the index cannot handle is not tried again
    // for each element.
    m_keyIndexes.push_back(KeyIndexEntry{table, positions, TKeyIndex::create(table, positions)});
    return m_keyIndexes.back().index.get();
}

// Goes to each index of the table, whatever its fields, because the caller does not say which
// values changed.
void TKCE4XML2KTBTransfer::keyValuesChanged(IKTBTable *table, IKTBRecord *record)
{
    for (KeyIndexEntry &e : m_keyIndexes)
        if (e.table == table && e.index)
            e.index->update(record);
}

// Writes an ID only when the master table has such a record; otherwise the field keeps what it
// had. A missing master table or an error sets it to null.
void TKCE4XML2KTBTransfer::setForeignKey(Target &target, const FieldInfo &info, IKTBField *field, const QByteArray &value, bool checkRequired)
{
    try {
        if (!info.master) {
            field->setIsNull(true);
        } else {
            // Unreadable text becomes 0, which is then looked up like any other ID.
            const int32_t id = strToIntDef(value, 0);
            if (ktbf::findByID(info.master.get(), id))
                field->setAsInteger(id);
        }
    } catch (...) {
        field->setIsNull(true);
    }
    // Stands outside the try block so that it reaches the caller. For default values the test is
    // switched off, because resolveForeignKeys checks afterwards and deletes the record instead.
    if (checkRequired && info.required && field->isNull())
        throw Exception(formatMessage("表%s的外键字段%s不允许为空", target.tableName, field->fieldName()));
}

// Writes one value according to the field's kind and category. A wrong rule (unknown, calculated
// or nested field) raises, while a value that does not convert only costs the field its content.
void TKCE4XML2KTBTransfer::writeField(Target &target, const FieldRule &rule, IKTBRecord *record, IXMLNode *element)
{
    const FieldInfo &info = fieldInfo(target, rule.fieldName);
    if (info.index < 0)
        throw Exception(formatMessage("表%s的字段名%s不存在", target.tableName, rule.fieldName));
    const int kind = info.kind;
    if (kind == ktbf::fkCalculated || kind == ktbf::fkNestedTable)
        throw Exception(formatMessage("表%s的字段%s为计算字段或嵌套表字段", target.tableName, rule.fieldName));
    const QByteArray value = readSourceValue(rule.sourceType, rule.source, element);
    // An empty source value changes nothing, so a matched record keeps its present content.
    if (value.isEmpty())
        return;
    KTBFieldPtr field = adoptIntf(record->fields(info.index));
    if (kind == ktbf::fkExpression) {
        // Expressions wait until all records and keys are in place. The entry holds the field and
        // its record until then, and the record is also how resolveForeignKeys finds the entries
        // to discard.
        m_deferred.push_back(Deferred{field, KTBRecordPtr(record), fromGbk(value)});
        return;
    }
    if (kind == ktbf::fkForeignKey) {
        // Outside the try block below, so a required key left null stops the import.
        setForeignKey(target, info, field.get(), value, true);
        return;
    }
    try {
        switch (info.category) {
        case ktbf::dcInteger: {
            int32_t v = 0;
            // An unreadable integer overwrites the field with 0, whereas an unreadable float
            // further down leaves it as it was.
            if (!tryStrictInt(value, v)) {
                v = 0;
                logUnreadNumber(element, rule.fieldName, value, "stored as 0");
            }
            field->setAsInteger(v);
            break;
        }
        case ktbf::dcFloat: {
            // Written only when the value reads as a number (a blank one does not).
            double v = 0;
            if (vsys::tryTextToFloat(value, v))
                field->setAsFloat(v);
            else
                logUnreadNumber(element, rule.fieldName, value, "not stored");
            break;
        }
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
            // Dates are stored through the float setter as day numbers.
            field->setAsFloat(days);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // A value the field cannot take leaves it empty; the import goes on.
        try {
            // Setting null can fail as well; that error is dropped so that the import goes on.
            field->setIsNull(true);
        } catch (...) {
        }
    }
}

// Follows a condition such as "Bill/Items/Item[No=RefNo]" from the ancestor. The right side names
// an attribute of the context element and is not a literal: with RefNo "7" on the context, the
// first Item whose No is "7" is returned. An empty result means no match.
KIntfPtr<IXMLNode> TKCE4XML2KTBTransfer::matchConditionTarget(IXMLNode *ancestor, const QByteArray &condition, IXMLNode *context) const
{
    QList<QByteArray> segments = condition.split('/');
    // The ancestor's own name at the front is optional.
    if (!segments.isEmpty() && sameName(segments.first(), ancestor->GetNodeName()))
        segments.removeFirst();
    // Naming only the ancestor selects the ancestor.
    if (segments.isEmpty())
        return KIntfPtr<IXMLNode>(ancestor);
    KIntfPtr<IXMLNode> current(ancestor);
    for (int i = 0; i + 1 < segments.size(); ++i) {
        // Takes the first child of that name only; a second one is not tried when the rest of the
        // path fails.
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
        // The attribute values must be equal byte for byte.
        if (sameName(child->GetNodeName(), name) && attributeText(child.get(), a) == wanted)
            return child;
    }
    return {};
}

// Links a record to the records of its surroundings, one key rule after the other, and deletes it
// when a required key stays empty.
void TKCE4XML2KTBTransfer::resolveForeignKeys(TRecord_NodeMatcher *matcher, const RecordRule &rule)
{
    IKTBRecord *record = matcher->Record.get();
    IXMLNode *element = matcher->Node.get();
    Target &target = targetOf(rule);
    for (const ForeignKeyRule &key : rule.foreignKeys) {
        const FieldInfo &info = fieldInfo(target, key.fieldName);
        if (info.index < 0)
            throw Exception(formatMessage("表%s的外键字段%s不存在", target.tableName, key.fieldName));
        KTBFieldPtr field = adoptIntf(record->fields(info.index));
        bool linked = false;
        for (const QByteArray &ancestorName : key.ancestors) {
            // The root of the import has no ancestor within it, so only the default can apply.
            if (element == m_root.get())
                break;
            KIntfPtr<IXMLNode> current = element->GetParentNode();
            // Finds the nearest ancestor of that name and does not go above the import root, which
            // may itself be the one wanted.
            while (current && current.get() != m_root.get() && !sameName(current->GetNodeName(), ancestorName))
                current = current->GetParentNode();
            // The loop also ends at the root when its name does not fit, hence the second look at
            // the name.
            if (!current || !sameName(current->GetNodeName(), ancestorName))
                continue;
            KIntfPtr<IXMLNode> target = key.matchCondition.isEmpty() ? current : matchConditionTarget(current.get(), key.matchCondition, element);
            if (!target)
                continue;
            // Only an element that was imported and registered has a record to link to; otherwise
            // the next ancestor name is tried.
            TRecord_NodeMatcher *found = m_matchers->FindByNode(target.get());
            if (!found || !found->Record)
                continue;
            // The ID comes from a record of this import, so it is written without the lookup that
            // setForeignKey makes.
            field->setAsInteger(found->Record->id());
            linked = true;
            break;
        }
        if (!linked && !key.defaultValue.isEmpty() && info.kind == ktbf::fkForeignKey)
            setForeignKey(target, info, field.get(), key.defaultValue, false);
        // A key already filled by a field rule is not null and passes, even when no ancestor was
        // found.
        if (info.required && field->isNull() && !record->isDetached()) {
            // Its deferred expression values go with it.
            for (auto it = m_deferred.begin(); it != m_deferred.end();)
                it = it->record.get() == record ? m_deferred.erase(it) : it + 1;
            record->Delete();
            // The record is gone, so its remaining key rules must not run.
            return;
        }
    }
}
