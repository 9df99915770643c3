// The export rules: root node rules, node rules with their text and attribute rules, and the
// adjustment that moves elements below the elements of their masters.
#include "kjx4ktb2xml.h"
#include "ktbtypeinterfaces.h"
#include "vasto/vastosysutils.h"
#include "vasto/vastoxmldoc.h"
#include <QRegularExpression>

namespace {
// Stands in wherever a rule gives no database name; a rule that gives one is taken literally, even
// if the model has no such database.
const QString kDefaultDatabase = QStringLiteral("BusinessDB");

bool isComment(IXMLNode *node) { return node->GetNodeType() == xntComment || node->GetNodeName() == "#comment"; }

QString databaseNameOf(IXMLNode *rule)
{
    const QString name = fromGbk(attributeText(rule, "KTBDatabaseName"));
    return name.isEmpty() ? kDefaultDatabase : name;
}

// Characters XML does not allow become blanks.
QString xmlSafe(QString text)
{
    // Tab, line feed and carriage return are the only units below 32 that stay.
    auto allowed = [](ushort u) { return u == 9 || u == 10 || u == 13 || (u >= 32 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD); };
    // Read through the shared text first: most values have nothing to change, and writing
    // would copy each of them.
    const QChar *chars = text.constData();
    const int size = text.size();
    int i = 0;
    while (i < size && allowed(chars[i].unicode()))
        ++i;
    // The parameter still shares its data with the caller's string here, so an unchanged value
    // goes back without a copy.
    if (i == size)
        return text;
    // data() detaches from the shared text, so the caller's string keeps its characters. The scan
    // goes on at i because the units before it have already passed; the length never changes. For
    // "ab", unit 1, "c" the first loop stops at i = 2 and the result is "ab c".
    QChar *out = text.data();
    for (; i < size; ++i)
        if (!allowed(out[i].unicode()))
            out[i] = QLatin1Char(' ');
    return text;
}
// "True"/"False" lowered, characters XML does not allow made blanks.
QString lowered(QString value)
{
    // The comparison is exact: "TRUE" or "True " stays as written. valueOf sends field, expression
    // and constant values through here, so a text field holding "True" is lowered as well.
    if (value == QLatin1String("True"))
        value = QStringLiteral("true");
    else if (value == QLatin1String("False"))
        value = QStringLiteral("false");
    return xmlSafe(value);
}

// The category a field rule reads by position: stored values (not computed or nested) of the
// types whose field reads take them as they are; 0 leaves the read to the field object.
int directRead(IKTBFieldSchema *schema)
{
    if (!schema)
        return 0;
    // Expression, calculated and nested fields fall to the default, because reading them takes
    // more than the stored value at a position.
    switch (schema->fieldKind()) {
    case ::fkPrimaryKey:
    case ::fkForeignKey:
    case ::fkNormalData:
    case ::fkEnum:
        break;
    default:
        return 0;
    }
    // Unsigned, decimal and date values are read through their field object.
    switch (schema->dataType()) {
    case dtUInt64:
    case dtDecimal:
    case dtDateTime:
        return 0;
    default:
        // valueOf reads text, float and integer categories by name and takes any other nonzero
        // category as Boolean. A data type with a further category must therefore be listed above
        // with 0.
        return ktbf::schemaCategory(schema);
    }
}
// As Add(name)->SetText(text), without an attribute object for each value written: the list
// stays packed, keeps the first spelling of a name and takes the new stored text.
void setAttributeText(IXMLNode *element, const QByteArray &name, const QByteArray &text)
{
    // Elements that are not TXMLNode objects have no packed list to reach, so they take the
    // ordinary interface path.
    TXMLNode *node = TXMLNode::from(element);
    if (!node) {
        element->GetAttributes()->Add(name)->SetText(text);
        return;
    }
    TXMLNodeAttributes &attributes = node->attributes();
    const QByteArray key = attributes.lookupName(name);
    // SetText above is given plain text, but setRaw is given the stored form, so the escaping has
    // to happen here, under the options of this attribute list.
    const QByteArray stored = XMLEscape(text, attributes.options());
    attributes.setRaw(key.constData(), key.size(), stored.constData(), stored.size());
}

} // namespace

TKCE4KTB2XMLTransfer::TKCE4KTB2XMLTransfer() : m_matchers(new TRecord_NodeMatchers) {}
TKCE4KTB2XMLTransfer::~TKCE4KTB2XMLTransfer() = default;

// Prepares the root element from the first root node rule, then writes the root's attributes and
// finally the records. An output document that already has a root element keeps that element
// object; only its name and children are replaced.
int TKCE4KTB2XMLTransfer::TransferToDocument(IKTBModel *model, IXMLDocument *output, bool includeEstimate, IXMLDocument *rules)
{
    kAssert(model && output && rules);
    m_model = KTBModelPtr(model);
    m_ruleRoot = rules->GetDocumentElement();
    // Tested before the output is touched, so a rule document of the wrong kind leaves the old
    // content in place.
    if (!m_ruleRoot || !sameName(m_ruleRoot->GetNodeName(), "KTB2XMLTransRule"))
        return 1;
    m_includeEstimate = includeEstimate;
    // Mode 3 at this level hands the choice to the single rules: modeOf then reads each rule's own
    // setting. Any other mode holds for all of them.
    m_mode = ReadChildNodeType(m_ruleRoot.get());
    m_output = KIntfPtr<IXMLDocument>(output);
    m_outputRoot = output->GetDocumentElement();
    if (m_outputRoot)
        m_outputRoot->GetChildNodes()->Clear();
    KIntfPtr<IXMLNode> rootRules = firstChildNamed(m_ruleRoot.get(), "RootNodeRules");
    // The first root rule names the root element. Because applyRootNodeRules asserts that each
    // root rule carries the root's name, further rules have to repeat this one.
    if (rootRules && rootRules->GetChildNodes()->GetCount() > 0) {
        const QByteArray name = attributeText(rootRules->GetChildNodes()->GetNode(0).get(), "XMLNodeName");
        if (m_outputRoot)
            m_outputRoot->SetNodeName(name);
        else
            m_outputRoot = output->CreateRootNode(name);
    }
    // Without a root element and without root node rules there is nothing to write below.
    kAssert(bool(m_outputRoot));
    applyRootNodeRules();
    run();
    return 0;
}

// Unlike TransferToDocument this neither clears nor renames the element: existing children stay,
// and root node rules must already carry its name.
void TKCE4KTB2XMLTransfer::TransferUnderNode(IKTBModel *model, IXMLNode *root, bool includeEstimate, IXMLDocument *rules)
{
    kAssert(model && root && rules);
    m_model = KTBModelPtr(model);
    m_outputRoot = KIntfPtr<IXMLNode>(root);
    // Lets go of the document an earlier TransferToDocument call may have left here.
    m_output = nullptr;
    m_ruleRoot = rules->GetDocumentElement();
    kAssert(m_ruleRoot && sameName(m_ruleRoot->GetNodeName(), "KTB2XMLTransRule"));
    m_includeEstimate = includeEstimate;
    m_mode = ReadChildNodeType(m_ruleRoot.get());
    applyRootNodeRules();
    run();
}

// Generates everything first and moves it afterwards. The matchers survive the run for Matchers(),
// while the parsed rules do not.
void TKCE4KTB2XMLTransfer::run()
{
    // Pointers taken from Matchers() after an earlier run end here.
    m_matchers.reset(new TRecord_NodeMatchers);
    // No real percentage equals -1, so the first report of the run gets through.
    m_lastPercent = -1;
    // applyRootNodeRules has already parsed attribute rules by now; they are dropped too and read
    // again when needed.
    m_nodeRules.clear();
    m_attributeRules.clear();
    // A destructor does the clearing so that it also happens when a rule raises. The parsed rules
    // hold tables of the model, which would otherwise stay referenced after the run.
    struct Forget {
        TKCE4KTB2XMLTransfer *t;
        ~Forget()
        {
            t->m_nodeRules.clear();
            t->m_attributeRules.clear();
        }
    } forget{this};
    // A detail may be generated before its master when its rule stands first, so no element can be
    // moved until all of them exist and are bound.
    generate();
    adjust();
    if (OnAfterTransfer)
        OnAfterTransfer(m_model.get(), m_outputRoot.get());
}

// Parses a node rule on its first record and returns the same entry for the later ones. The
// reference stays valid while other rules are added, because unordered_map does not move its
// elements.
TKCE4KTB2XMLTransfer::NodeRule &TKCE4KTB2XMLTransfer::nodeRule(IXMLNode *rule)
{
    auto known = m_nodeRules.find(rule);
    if (known != m_nodeRules.end())
        return known->second;
    NodeRule r;
    r.node = KIntfPtr<IXMLNode>(rule);
    r.nodeName = attributeText(rule, "XMLNodeName");
    if (KIntfPtr<IXMLNode> textRule = firstChildNamed(rule, "NodeTextRule")) {
        r.hasText = true;
        r.text = readValueRule(textRule.get());
    }
    r.mode = modeOf(rule);
    if (KIntfPtr<IXMLNode> attributeRules = firstChildNamed(rule, "AttributeRules")) {
        KIntfPtr<IXMLNodeList> list = attributeRules->GetChildNodes();
        // Only the bare pointer is kept here; the reference that keeps the node alive is in the
        // m_attributeRules entry. The two maps therefore have to be emptied together, as run does.
        for (int i = 0; i < list->GetCount(); ++i)
            r.attributes.push_back(attributeRule(list->GetNode(i).get()).node.get());
    }
    return m_nodeRules.emplace(rule, std::move(r)).first->second;
}

// The caller gets the stored entry and not a copy, because valueOf keeps the field position it
// finds inside the entry's value rule.
TKCE4KTB2XMLTransfer::AttributeRule &TKCE4KTB2XMLTransfer::attributeRule(IXMLNode *rule)
{
    auto known = m_attributeRules.find(rule);
    if (known != m_attributeRules.end())
        return known->second;
    AttributeRule r;
    r.node = KIntfPtr<IXMLNode>(rule);
    r.value = readValueRule(rule);
    r.name = attributeText(rule, "AttributeName");
    r.nullValue = attributeText(rule, "NullValue");
    r.required = IsRequiredRule(rule);
    r.estimate = IsEstimateRule(rule);
    r.childType = ReadChildNodeType(rule);
    return m_attributeRules.emplace(rule, std::move(r)).first->second;
}

void TKCE4KTB2XMLTransfer::progress(const QString &text, int percent)
{
    // Reports only when the number changes: with 1000 records the callback runs about once in ten.
    // A new text at an unchanged percentage is not reported.
    if (percent != m_lastPercent && OnProgress) {
        m_lastPercent = percent;
        OnProgress(text, percent);
    }
}

// Raises when the database or the table is missing; an empty result means only that no record was
// selected.
std::vector<KTBRecordPtr> TKCE4KTB2XMLTransfer::selectRecords(IXMLNode *rule)
{
    KTBDatabasePtr db = ktbf::databaseByName(m_model.get(), databaseNameOf(rule));
    kAssert(bool(db));
    const QString tableName = fromGbk(attributeText(rule, "KTBTableName"));
    KTBTablePtr table = ktbf::tableByName(db.get(), tableName);
    // The failure carries the table name where the rule gives one, so that the rule can be found.
    if (!table)
        raiseAssertion(tableName.isEmpty() ? QStringLiteral("Assertion failure") : tableName);
    return ktbf::selectRecords(table.get(), fromGbk(attributeText(rule, "RecordFilter")));
}

void TKCE4KTB2XMLTransfer::applyRootNodeRules()
{
    KIntfPtr<IXMLNode> rootRules = firstChildNamed(m_ruleRoot.get(), "RootNodeRules");
    if (!rootRules)
        return;
    KIntfPtr<IXMLNodeList> list = rootRules->GetChildNodes();
    for (int i = 0; i < list->GetCount(); ++i) {
        KIntfPtr<IXMLNode> rule = list->GetNode(i);
        const int mode = modeOf(rule.get());
        // Runs even for a rule without attributes, so a missing table is noticed. Only the first
        // selected record is used; with none the rule writes nothing.
        const std::vector<KTBRecordPtr> records = selectRecords(rule.get());
        kAssert(sameName(m_outputRoot->GetNodeName(), attributeText(rule.get(), "XMLNodeName")));
        KIntfPtr<IXMLNode> attributeRules = firstChildNamed(rule.get(), "AttributeRules");
        if (attributeRules && !records.empty()) {
            KIntfPtr<IXMLNodeList> attributes = attributeRules->GetChildNodes();
            for (int k = 0; k < attributes->GetCount(); ++k)
                writeAttributeRule(attributes->GetNode(k).get(), records.front().get(), m_outputRoot.get(), mode);
        }
        // The answer is not used here: the root element stays even when the callback returns
        // false.
        if (!records.empty() && OnCheckNode)
            OnCheckNode(records.front().get(), m_outputRoot.get());
    }
}

// Passes over the rules twice, first to choose those that apply and add up their tables for the
// progress, then to write one element per selected record.
void TKCE4KTB2XMLTransfer::generate()
{
    KIntfPtr<IXMLNode> nodeRules = firstChildNamed(m_ruleRoot.get(), "NodeRules");
    if (!nodeRules)
        return;
    KIntfPtr<IXMLNodeList> rules = nodeRules->GetChildNodes();
    std::vector<KIntfPtr<IXMLNode>> active;
    // Whole tables are counted, not the records a filter leaves, so the share is an estimate.
    // Tables of 50 and 150 records give 200, and after 50 records the progress stands at 25.
    int64_t total = 0;
    for (int i = 0; i < rules->GetCount(); ++i) {
        KIntfPtr<IXMLNode> rule = rules->GetNode(i);
        if (isComment(rule.get()) || (IsEstimateRule(rule.get()) && !m_includeEstimate))
            continue;
        active.push_back(rule);
        // The database as written, without the default.
        KTBTablePtr table = ktbf::tableByName(m_model.get(), fromGbk(attributeText(rule.get(), "KTBDatabaseName")),
                                              fromGbk(attributeText(rule.get(), "KTBTableName")));
        if (table)
            total += table->recordCount();
    }
    int64_t handled = 0;
    for (const KIntfPtr<IXMLNode> &rule : active) {
        const QString text = QStringLiteral("正在生成表[%1]对应的XML节点").arg(fromGbk(attributeText(rule.get(), "KTBTableName")));
        for (const KTBRecordPtr &record : selectRecords(rule.get())) {
            auto matcher = std::make_unique<TRecord_NodeMatcher>();
            matcher->Record = record;
            matcher->Rule = rule;
            // The element is complete and already below the output root when OnCheckNode sees it.
            matcher->Node = elementFor(record.get(), rule.get());
            // The unique pointer is empty after the move, so the address returned by Add is used
            // from here on.
            TRecord_NodeMatcher *m = m_matchers->Add(std::move(matcher));
            m_matchers->BindNode(m->Node.get(), m);
            // When two rules export the same record, the later element replaces the earlier one in
            // this lookup, and details are then placed below the later one.
            m_matchers->BindRecord(record.get(), m);
            if (OnCheckNode && !OnCheckNode(record.get(), m->Node.get())) {
                if (KIntfPtr<IXMLNode> parent = m->Node->GetParentNode())
                    parent->GetChildNodes()->Remove(m->Node.get());
                // The matcher itself stays in the list. adjust passes over it because of the empty
                // node, and a detail that resolves to this record as its master fails the
                // assertion in parentBy.
                m->Node = nullptr;
            }
            ++handled;
            // A total of 0 would divide by zero, and tables left out of the count could push the
            // share above 100.
            progress(text, total > 0 ? int(qMin<int64_t>(100, handled * 100 / total)) : 100);
        }
    }
}

// Builds the element directly below the output root, wherever it belongs in the end; adjust finds
// its final parent.
KIntfPtr<IXMLNode> TKCE4KTB2XMLTransfer::elementFor(IKTBRecord *record, IXMLNode *rule)
{
    NodeRule &r = nodeRule(rule);
    KIntfPtr<IXMLNode> element = m_outputRoot->AddChild(r.nodeName);
    // Written before the attribute rules: one of those in mode 4 also sets the element's text and
    // then has the last word.
    if (r.hasText)
        element->SetText(toGbk(valueOf(r.text, record)));
    for (IXMLNode *attribute : r.attributes)
        writeAttributeRule(attribute, record, element.get(), r.mode);
    return element;
}

// Writes one rule's value as a child element (mode 2), as the element's own text (mode 4) or as an
// attribute (other modes). Mode 3 is replaced by the rule's own type first. An empty value writes
// nothing unless the rule is required, in which case its null value is written.
void TKCE4KTB2XMLTransfer::writeAttributeRule(IXMLNode *ruleNode, IKTBRecord *record, IXMLNode *element, int mode)
{
    AttributeRule &rule = attributeRule(ruleNode);
    if (mode == 3)
        mode = rule.childType;
    const QByteArray &name = rule.name;
    const bool required = rule.required;
    const QByteArray &nullValue = rule.nullValue;
    auto write = [&](const QByteArray &text) {
        // Adds a child on each call, so two rules with the same name give two children, while an
        // attribute is overwritten.
        if (mode == 2)
            element->AddChild(name)->SetText(text);
        else if (mode == 4)
            element->SetText(text);
        else
            setAttributeText(element, name, text);
    };
    // An estimate rule in a run without estimates does not evaluate its value at all; only the
    // placeholder for a required rule remains to be done below.
    if (m_includeEstimate || !rule.estimate) {
        const QByteArray value = toGbk(valueOf(rule.value, record));
        if (!value.isEmpty())
            write(value);
        else if (required)
            write(nullValue);
        return;
    }
    if (!required)
        return;
    // The placeholder gives way to what another rule has already written under that name as a
    // child or an attribute. The element's text is set without such a test.
    if (mode == 2) {
        if (!firstChildNamed(element, name))
            element->AddChild(name)->SetText(nullValue);
    } else if (mode == 4) {
        element->SetText(nullValue);
    } else if (!element->HasAttribute(name)) {
        setAttributeText(element, name, nullValue);
    }
}

// A missing source type counts as "Field", and a type that is neither "Expr" nor "Field" makes the
// source a constant.
TKCE4KTB2XMLTransfer::ValueRule TKCE4KTB2XMLTransfer::readValueRule(IXMLNode *rule)
{
    ValueRule r;
    QByteArray type = attributeText(rule, "SourceExprType");
    if (type.isEmpty())
        type = "Field";
    // Kept untrimmed for the error message of valueOf; the evaluation uses the trimmed source, so
    // blanks around a constant are lost.
    r.written = attributeText(rule, "SourceExpr");
    r.source = fromGbk(vsys::trim(r.written));
    if (vsys::equalsIgnoreAsciiCase(type, QByteArrayLiteral("Expr")))
        r.kind = ValueRule::Expr;
    else if (vsys::equalsIgnoreAsciiCase(type, QByteArrayLiteral("Field")))
        r.kind = ValueRule::Field;
    else
        r.kind = ValueRule::Constant;
    r.exprValue = TXMLUtils::ReadBoolAttribute(rule, "IsGetExprFiedValue");
    return r;
}

// Parses the rule afresh and leaves the caches alone, so it works outside a run too, at the price
// of a new field lookup on each call.
QString TKCE4KTB2XMLTransfer::RuleValue(IXMLNode *rule, IKTBRecord *record)
{
    ValueRule r = readValueRule(rule);
    return valueOf(r, record);
}

// Changes the rule it is given: the field position and the way of reading are remembered for the
// table last met and found again when a record of another table comes.
QString TKCE4KTB2XMLTransfer::valueOf(ValueRule &rule, IKTBRecord *record)
{
    QString value;
    if (rule.kind == ValueRule::Expr) {
        static const QRegularExpression recNo(QStringLiteral("@RecNo"), QRegularExpression::CaseInsensitiveOption);
        QString expression = rule.source;
        // Replaced as text before the evaluation, in any case of letters: "@recno + 1" on a record
        // with recNo() 7 is evaluated as "7 + 1".
        expression.replace(recNo, QString::number(record->recNo()));
        try {
            value = ktbf::evaluateOnRecord(record, expression);
        } catch (...) {
            // Replaces the engine's own error with a message quoting the expression as the rule
            // has it.
            throw Exception(formatMessage("表达式%s非法", fromGbk(rule.written)));
        }
    } else if (rule.kind == ValueRule::Field) {
        KTBTablePtr table = ktbf::tableOf(record);
        try {
            KTBFieldPtr field;
            if (table) {
                // Comparing addresses is enough because rule.table holds the table, so no other
                // table can take its address.
                if (table.get() != rule.table.get()) {
                    // The record's own lookup raises for an unknown name; the schema's answers -1.
                    KTBTableSchemaPtr schema = adoptIntf(table->tableSchema());
                    KIntfPtr<IKTBFieldSchemas> fields = schema ? adoptIntf(schema->fieldSchemas()) : KIntfPtr<IKTBFieldSchemas>();
                    rule.field = fields ? fields->indexOf(rule.source) : -1;
                    rule.table = table;
                    rule.direct = rule.field >= 0 ? directRead(adoptIntf(fields->items(rule.field)).get()) : 0;
                }
                if (rule.direct) {
                    // Asked before the typed reads so that a null number becomes empty text and
                    // not a zero; writeAttributeRule then treats it as a missing value.
                    if (record->isNullOf(rule.field))
                        value = QString();
                    else if (rule.direct == ktbf::dcText)
                        value = record->asStringOf(rule.field);
                    else if (rule.direct == ktbf::dcFloat)
                        value = ktbf::floatText(record->asFloatOf(rule.field));
                    else if (rule.direct == ktbf::dcInteger)
                        value = QString::number(record->asInt64Of(rule.field));
                    else
                        value = record->asBooleanOf(rule.field) ? QStringLiteral("True") : QStringLiteral("False");
                    return lowered(value);
                }
                if (rule.field >= 0)
                    field = adoptIntf(record->fields(rule.field));
            }
            // Thrown inside the try block: the handler below raises it again with the same text,
            // so an unknown field and a failed read both report the table name.
            if (!field)
                throw Exception(table ? table->name() : QString());
            if (field->isNull() || field->fieldKind() == ktbf::fkNestedTable)
                value = QString();
            else if (field->fieldKind() == ktbf::fkExpression)
                value = rule.exprValue ? ktbf::valueText(field.get()) : field->expression();
            else if (ktbf::fieldReadCode(field.get()) == ktbf::dcReadAsText)
                value = field->asString();
            else
                value = ktbf::valueText(field.get());
        } catch (...) {
            throw Exception(table ? table->name() : QString());
        }
    } else {
        value = rule.source;
    }
    return lowered(value);
}

// Moves each generated element below the parent its rule finds. Parent rules come first, then the
// rule's AncestorPath; an element with neither stays where generate put it.
void TKCE4KTB2XMLTransfer::adjust()
{
    const int n = m_matchers->Count();
    for (int i = 0; i < n; ++i) {
        // Fills the range from 80 upwards: with n = 40 and i = 10 it is 10 * 20 / 40 + 80 = 85.
        // With no matchers the loop does not run, so n is not 0 here.
        progress(QStringLiteral("正在调整XML节点"), i * 20 / n + 80);
        TRecord_NodeMatcher *matcher = m_matchers->Item(i);
        if (!matcher->Node)
            continue;
        KIntfPtr<IXMLNode> parent;
        if (KIntfPtr<IXMLNode> parentRules = firstChildNamed(matcher->Rule.get(), "ParentRules")) {
            KIntfPtr<IXMLNodeList> list = parentRules->GetChildNodes();
            const int k = list->GetCount();
            // The rules are tried by their Ord and not by their place in the list, and the first
            // that yields a parent ends the search. Ord values 2, 0, 1 are tried as second, third,
            // first. Numbers must run from 0 without a gap as far as the search gets, or the
            // assertion below fails.
            for (int j = 0; j < k && !parent; ++j) {
                KIntfPtr<IXMLNode> rule;
                for (int r = 0; r < k && !rule; ++r) {
                    KIntfPtr<IXMLNode> candidate = list->GetNode(r);
                    if (TXMLUtils::ReadIntAttribute(candidate.get(), "Ord") == j)
                        rule = candidate;
                }
                kAssert(bool(rule));
                parent = parentBy(matcher, rule.get());
            }
        }
        if (!parent) {
            const QByteArray path = attributeText(matcher->Rule.get(), "AncestorPath");
            if (!path.isEmpty())
                parent = pathBelow(m_outputRoot.get(), path);
        }
        IXMLNode *element = matcher->Node.get();
        // The parent link tells where the element stands; no scan of the child list.
        if (!parent || element->GetParentNode() == parent)
            continue;
        KIntfPtr<IXMLNode> oldParent = element->GetParentNode();
        int oldIndex = -1;
        if (oldParent) {
            // The matcher still holds the element, so taking it out of the list does not destroy
            // it. The place it had is needed below.
            oldIndex = oldParent->GetChildNodes()->Remove(element);
        }
        parent->GetChildNodes()->Add(element);
        // Applies when the element stood directly below a parentless root and its new parent is
        // another child of that root. A parent standing further back moves up to the vacated
        // place, so the output keeps the order of its first detail. With children D, X, M and D
        // going below M, the list becomes X, M; then M moves from 1 to 0, giving M, X.
        if (oldParent && !oldParent->GetParentNode() && parent->GetParentNode() == oldParent && oldIndex >= 0) {
            KIntfPtr<IXMLNodeList> siblings = oldParent->GetChildNodes();
            const int parentIndex = siblings->IndexOf(parent.get());
            if (oldIndex < parentIndex)
                siblings->Move(parentIndex, oldIndex);
        }
    }
}

// Finds the master record by the master path or, without one, by the key field, and returns its
// element or a place below it. An empty result lets adjust try the next parent rule.
KIntfPtr<IXMLNode> TKCE4KTB2XMLTransfer::parentBy(TRecord_NodeMatcher *matcher, IXMLNode *parentRule)
{
    IKTBRecord *record = matcher->Record.get();
    TRecord_NodeMatcher *found = nullptr;
    const QString masterPath = fromGbk(attributeText(parentRule, "MasterPath"));
    if (!masterPath.isEmpty()) {
        KTBRecordPtr master = ktbf::recordByMasterPath(record, masterPath);
        // The lookup goes by the record object, not by its ID. A master that was not exported has
        // no matcher and so gives no parent.
        found = master ? m_matchers->FindByRecord(master.get()) : nullptr;
    } else {
        const QString fieldName = fromGbk(attributeText(parentRule, "ForeignKeyFieldName"));
        KTBFieldPtr field = ktbf::fieldByName(record, fieldName);
        if (!field) {
            KTBTablePtr table = ktbf::tableOf(record);
            throw Exception(formatMessage("表%s的外键字段%s不存在", table ? table->name() : QString(), fieldName));
        }
        KTBRecordPtr master;
        // A true foreign key knows its master table. Any other field is taken as holding an ID,
        // and the rule must then name the table to search.
        if (field->fieldKind() == ktbf::fkForeignKey) {
            master = ktbf::masterRecordOf(field.get());
        } else {
            KTBDatabasePtr db = ktbf::databaseByName(m_model.get(), databaseNameOf(parentRule));
            kAssert(bool(db));
            KTBTablePtr table = ktbf::tableByName(db.get(), fromGbk(attributeText(parentRule, "MasterTableName")));
            kAssert(bool(table));
            master = ktbf::findByID(table.get(), ktbf::integerValue(field.get()));
        }
        found = master ? m_matchers->FindByRecord(master.get()) : nullptr;
    }
    if (!found)
        return {};
    kAssert(bool(found->Node));
    const QByteArray path = attributeText(parentRule, "PathToParent");
    // The path may create elements below the master's element when they are not there yet.
    return path.isEmpty() ? found->Node : pathBelow(found->Node.get(), path);
}

// Walks a path of "name" or "name;index" steps and creates what is missing, so it returns an
// element even for a path not yet there. From Root, "Root/Info;0/List" drops the first step, finds
// or creates Info, then List within it.
KIntfPtr<IXMLNode> TKCE4KTB2XMLTransfer::pathBelow(IXMLNode *start, const QByteArray &path)
{
    QList<QByteArray> pieces = path.split('/');
    if (!pieces.isEmpty() && sameName(pieces.first().split(';').first(), start->GetNodeName()))
        pieces.removeFirst();
    KIntfPtr<IXMLNode> current(start);
    for (const QByteArray &piece : pieces) {
        const int semicolon = piece.indexOf(';');
        const QByteArray name = semicolon < 0 ? piece : piece.left(semicolon);
        // An existing child is taken wherever it stands; the index counts only for a new one.
        if (KIntfPtr<IXMLNode> child = firstChildNamed(current.get(), name)) {
            current = child;
            continue;
        }
        KIntfPtr<IXMLNode> child = current->AddChild(name);
        const QByteArray index = semicolon < 0 ? QByteArray() : vsys::trim(piece.mid(semicolon + 1));
        bool ok = false;
        const int i = index.toInt(&ok);
        KIntfPtr<IXMLNodeList> siblings = current->GetChildNodes();
        // The new child was appended, so this is its own position. With three earlier children it
        // is 3, and an index of 0 to 2 moves it forward. No index, an unreadable one or one of 3
        // and more leaves it last.
        const int position = siblings->GetCount() - 1;
        if (ok && i >= 0 && i < position)
            siblings->Move(position, i);
        current = child;
    }
    return current;
}
