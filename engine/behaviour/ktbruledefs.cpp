/*
 * Keeps the constraint rules of a table schema in lists and compiles their texts into parsers that
 * can be evaluated. Edits go through the owning list, which checks that the schema may be changed
 * and then tells it of the change. Compiling a modify rule also decides whether it concerns one
 * field, the record or something wider, and its list then sorts the rules by that scope. Read-only
 * rules may add a condition on fields, parsed and evaluated through a process-wide operations
 * table that setFieldConstraintOps must install beforehand. Failures are raised as exceptions
 * carrying the rule or the schema.
 */
#include "ktbruledefs.h"
#include "ki18n.h"
#include "kxpfunctionnode.h"
#include "kxpnodes.h"
#include "ktbenums.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktblazynodes.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbparserfactory.h"
#include "ktbrecordparser.h"
#include "ktbrefchecks.h"
#include "ktbsymbolrefs.h"
#include "ktbtableschema.h"
#include <atomic>
#include <memory>
#include <stdexcept>

namespace {
constexpr const char *kConditionNotDefined = "Constraint condition not defined";
constexpr const char *kBothNotDefined = "Constraint conditions of both record and field are not defined";
constexpr const char *kNoVariants = "Constraint condition[%s] invalid; no variants are referenced";
constexpr const char *kParamReferenced = "Constraint condition[%s] invalid; parameter cannot be referenced";
constexpr const char *kConditionInvalid = "Constraint condition[%s] invalid";
constexpr const char *kNotBoolean = "Constraint condition[%s] invalid; returned value type is not Boolean";
constexpr const char *kErrMsgNotDefined = "Constraint error information not defined";
constexpr const char *kErrMsgInvalid = "Constraint error information[%s] invalid, %s";

// Translates the pattern before filling it. kErrMsgInvalid has a second placeholder, which
// checkErrMsg fills afterwards.
QString fill(const char *pattern, const QString &text)
{
    return kvnFillPlaceholder(getKTBi18nStr(pattern), QStringLiteral("%s"), text);
}

// Whether an identifier of the tree is a direct operand of a model-aware function or operator.
bool identifierFeedsModel(CKXPCustomNode *node, int depth = 0)
{
    // The depth limit bounds the recursion; anything deeper counts as not feeding the model.
    if (!node || depth > 512)
        return false;
    if (dynamic_cast<CKXPVarNode *>(node))
        return CKTBParser::feedsModelFunction(node);
    if (auto *call = dynamic_cast<CKXPFuncNode *>(node)) {
        CKXPNodeList *params = call->paramsObj();
        const int32_t n = params ? params->count() : 0;
        for (int32_t i = 0; i < n; ++i)
            if (identifierFeedsModel(params->itemObjs(i), depth + 1))
                return true;
        return false;
    }
    if (auto *unary = dynamic_cast<CKXPUnaryOperatorNode *>(node))
        return identifierFeedsModel(unary->operandObj(), depth + 1);
    if (dynamic_cast<CKXPBinaryOperatorNode *>(node))
        return identifierFeedsModel(node->leftNodeObj(), depth + 1) ||
               identifierFeedsModel(node->rightNodeObj(), depth + 1);
    return false;
}

// A field of one of these kinds keeps a rule out of the single-field scope.
bool isComputedKind(CKTBFieldSchema *field)
{
    const int32_t kind = field->fieldKind();
    return kind == fkExpr || kind == fkCalc || kind == fkNullExprData;
}
} // namespace

namespace {
// Null until installed. The table is borrowed, so it must stay alive as long as rules are compiled
// or evaluated.
std::atomic<const KTBFieldConstraintOps *> g_fieldConstraintOps{nullptr};
} // namespace

void setFieldConstraintOps(const KTBFieldConstraintOps *ops) { g_fieldConstraintOps.store(ops); }

// Always throws, and callers count on that: the code after a call assumes the check was passed.
void ktbRuleDefError(const QString &message, IKTBRuleDef *sender, int code)
{
    throw KTBRuleDefException(message, sender, code);
}

// Lists

CKTBRuleDefsBase::CKTBRuleDefsBase(CKTBTableSchema *tableSchema) : m_tableSchema(tableSchema) {}

CKTBRuleDefsBase::~CKTBRuleDefsBase() { m_defs.clear(); }

// Called first in each editing method, so that a refusal leaves the list as it was. A list without
// a schema can always be edited.
void CKTBRuleDefsBase::checkModifiable()
{
    if (m_tableSchema)
        m_tableSchema->checkDesignPeriod();
}

void CKTBRuleDefsBase::changed()
{
    if (m_tableSchema)
        m_tableSchema->changed();
}

void CKTBRuleDefsBase::checkIndex(int32_t index) const
{
    if (index < 0 || index >= m_defs.count())
        ktbTableSchemaError(getKTBi18nStr(KTBMsg::IndexOutOfBound), m_tableSchema, KTBCode::IndexOutOfBound);
}

// Adds no reference; the interface methods insert and items add one for their caller.
CKTBRuleDef *CKTBRuleDefsBase::ruleAt(int32_t index) const
{
    checkIndex(index);
    return m_defs[index];
}

CKTBRuleDef *CKTBRuleDefsBase::insertRule(int32_t index)
{
    checkModifiable();
    CKTBRuleDef *def = newRuleDef();
    // An index outside the list appends instead of raising: with three rules, -1 and 3 both add at
    // the end, while 1 puts the new rule second.
    if (index < 0 || index >= m_defs.count())
        m_defs.append(def);
    else
        m_defs.insert(index, def);
    changed();
    return def;
}

void CKTBRuleDefsBase::deleteRule(int32_t index)
{
    checkModifiable();
    checkIndex(index);
    m_defs.Delete(index);
    changed();
}

void CKTBRuleDefsBase::moveRule(int32_t from, int32_t to)
{
    checkModifiable();
    checkIndex(from);
    // Unlike in insertRule the target must be an existing position, so the last valid one is count
    // - 1.
    checkIndex(to);
    if (from != to)
        m_defs.move(from, to);
    changed();
}

void CKTBRuleDefsBase::clearRules()
{
    checkModifiable();
    m_defs.clear();
    changed();
}

// Stops at the first rule that raises, leaving those after it as they were.
void CKTBRuleDefsBase::compileAll()
{
    const int32_t n = m_defs.count();
    for (int32_t i = 0; i < n; ++i)
        m_defs[i]->compile();
}

HRESULT CKTBRuleDefs::_QueryInterface(REFIID iid, void **out)
{
    // The cast to the interface comes before the pointer is stored as void, because the caller
    // will read it back as exactly that interface. The added reference is the caller's to release.
    if (iid == IID_IKTBRuleDefs) {
        *out = static_cast<IKTBRuleDefs *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBRuleDefsBase::_QueryInterface(iid, out);
}

IKTBRuleDef *CKTBRuleDefs::insert(int32_t index)
{
    IKTBRuleDef *def = insertRule(index);
    def->AddRef();
    return def;
}

IKTBRuleDef *CKTBRuleDefs::items(int32_t index)
{
    IKTBRuleDef *def = ruleAt(index);
    def->AddRef();
    return def;
}

// The cast is unchecked and relies on this list creating only modify rules in newRuleDef.
CKTBModifyRuleDef *CKTBModifyRuleDefs::modifyRuleAt(int32_t index) const
{
    return static_cast<CKTBModifyRuleDef *>(ruleAt(index));
}

void CKTBModifyRuleDefs::compileAll()
{
    // The rules are compiled first because compile sets the scope read below. If one raises, the
    // three index lists keep their earlier contents.
    CKTBRuleDefs::compileAll();
    m_fieldRules.clear();
    m_otherRules.clear();
    m_recordRules.clear();
    const int32_t n = m_defs.count();
    for (int32_t i = 0; i < n; ++i) {
        auto *def = static_cast<CKTBModifyRuleDef *>(m_defs[i]);
        if (def->scope() == mrsField) {
            m_fieldRules.append(i);
        } else if (def->scope() == mrsRecord) {
            // The scope index is the rule's place among rules of its scope, held in 8 bits and so
            // limited to 0 to 255. Scopes field, record, other, record give record rules 1 and 3
            // with scope indexes 0 and 1, and other rule 2 with scope index 0.
            def->setScopeIndex(uint8_t(m_recordRules.size()));
            m_recordRules.append(i);
        } else {
            def->setScopeIndex(uint8_t(m_otherRules.size()));
            m_otherRules.append(i);
        }
    }
}

HRESULT CKTBReadonlyRuleDefs::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBReadonlyRuleDefs) {
        *out = static_cast<IKTBReadonlyRuleDefs *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBRuleDefsBase::_QueryInterface(iid, out);
}

CKTBReadonlyRuleDef *CKTBReadonlyRuleDefs::readonlyRuleAt(int32_t index) const
{
    return static_cast<CKTBReadonlyRuleDef *>(ruleAt(index));
}

IKTBReadonlyRuleDef *CKTBReadonlyRuleDefs::insert(int32_t index)
{
    IKTBReadonlyRuleDef *def = static_cast<CKTBReadonlyRuleDef *>(insertRule(index));
    def->AddRef();
    return def;
}

IKTBReadonlyRuleDef *CKTBReadonlyRuleDefs::items(int32_t index)
{
    IKTBReadonlyRuleDef *def = readonlyRuleAt(index);
    def->AddRef();
    return def;
}

// Definitions

CKTBRuleDef::~CKTBRuleDef() { dropCompiled(); }

HRESULT CKTBRuleDef::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBRuleDef) {
        *out = static_cast<IKTBRuleDef *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// Null for a rule outside any list. The compile methods use the schema unchecked, so they need a
// rule whose list has one.
CKTBTableSchema *CKTBRuleDef::tableSchema() const { return m_list ? m_list->tableSchema() : nullptr; }

void CKTBRuleDef::dropCompiled()
{
    delete m_condition;
    m_condition = nullptr;
}

void CKTBRuleDef::setName(const QString &value)
{
    m_list->checkModifiable();
    m_name = value.trimmed();
    m_list->changed();
}

// The setter does not touch the compiled condition; compileConstraint is what replaces it.
void CKTBRuleDef::setConstraint(const QString &value)
{
    m_list->checkModifiable();
    m_constraint = value.trimmed();
    m_list->changed();
}

void CKTBRuleDef::setConstraintErrMsg(const QString &value)
{
    // Messages may change after the design period: they are shown, never compiled in.
    m_errMsg = value.trimmed();
    m_list->changed();
}

void CKTBRuleDef::setRemark(const QString &value)
{
    m_list->checkModifiable();
    m_remark = value.trimmed();
    m_list->changed();
}

// Copies texts and tag directly, with no design-period check and no change notice. Nothing
// compiled is copied, so the rule still has to be compiled.
void CKTBRuleDef::copyTexts(CKTBRuleDef *other)
{
    m_name = other->m_name;
    m_constraint = other->m_constraint;
    m_errMsg = other->m_errMsg;
    m_remark = other->m_remark;
    m_tag = other->m_tag;
}

// Each check that fails after compiling drops the new condition before raising, so the rule never
// keeps one that was refused.
void CKTBRuleDef::compileConstraint()
{
    if (m_constraint.isEmpty())
        ktbRuleDefError(getKTBi18nStr(kConditionNotDefined), this, 13001);
    dropCompiled();
    CKTBTableSchema *schema = tableSchema();
    schema->compileExpression(m_constraint, dtBoolean, nullptr, compileFlag(), m_condition, true);
    // A condition must refer to something: one built from constants alone, such as 1 = 1, would
    // give the same answer for every record.
    if (!m_condition || m_condition->refInfoCount() == 0) {
        dropCompiled();
        ktbRuleDefError(fill(kNoVariants, m_constraint), this, 13003);
    }
    const int32_t n = m_condition->refInfoCount();
    for (int32_t i = 0; i < n; ++i) {
        if (m_condition->refVarInfos(i)->kind() == rkParam) {
            dropCompiled();
            ktbRuleDefError(fill(kParamReferenced, m_constraint), this, 13005);
        }
    }
}

void CKTBRuleDef::checkErrMsg(bool checkExpression)
{
    CKTBTableSchema *schema = tableSchema();
    const QString message = m_errMsg.trimmed();
    if (message.isEmpty())
        ktbTableSchemaError(getKTBi18nStr(kErrMsgNotDefined), schema, 8019);
    // A leading "=" makes the message an expression. Without it, or when the caller wants no
    // expression check, only the trimmed text is kept.
    if (!checkExpression || !message.startsWith(QLatin1Char('='))) {
        m_errMsg = message;
        return;
    }
    QString normalised;
    try {
        std::unique_ptr<CKTBParser> parser(
            CKTBParserFactory::createSchemaExprParser(message.mid(1), compileFlag(), false, schema, nullptr));
        // The parser's own form of the expression replaces what was typed. It is stored only after
        // parsing succeeds, so a failure leaves the message unchanged.
        normalised = parser->expressionText();
    } catch (const KVNException &e) {
        QString text = fill(kErrMsgInvalid, message);
        text = kvnFillPlaceholder(text, QStringLiteral("%s"), e.message());
        ktbRuleDefError(text, this, 13011);
    }
    m_errMsg = QLatin1Char('=') + normalised;
}

void CKTBRuleDef::compile()
{
    compileConstraint();
    checkErrMsg(true);
}

// Modify rules

CKTBModifyRuleDef::~CKTBModifyRuleDef()
{
    // The nodes were built from the condition, which the base destructor deletes afterwards, so
    // they go first.
    delete m_optimalNodes;
    m_optimalNodes = nullptr;
}

// Raises the scope to mrsRecord when a reference takes one of the listed routes, and clears
// singleField when the condition cannot be tested on one stored field alone.
void CKTBModifyRuleDef::classifyScope(bool &singleField)
{
    CKTBTableSchema *schema = tableSchema();
    const bool nested = schema->tableKind() == tkNestedTable;
    auto promote = [&](CKTBRefInfo *ref) {
        const int32_t route = refTableKind(schema, ref);
        // Route 3 counts towards the record only when the table is not nested.
        if (nested ? (route == 1 || route == 2 || route == 4) : (route >= 1 && route <= 4))
            m_scope = mrsRecord;
        return route;
    };
    const int32_t n = m_condition->refInfoCount();
    // Stopping early cannot leave singleField wrongly true: it starts true only for a condition
    // with exactly one reference, and that one is always examined.
    for (int32_t i = 0; i < n && m_scope != mrsRecord; ++i) {
        CKTBRefVarInfo *ref = m_condition->refVarInfos(i);
        switch (ref->kind()) {
        case rkField: {
            const int32_t route = promote(ref);
            CKTBFieldSchema *field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
            if (route != 1 || !field || isComputedKind(field))
                singleField = false;
            break;
        }
        case rkConditionMacro: {
            singleField = false;
            auto *macro = static_cast<CKTBRefMacroInfo *>(ref);
            // A condition macro is followed one level down, and only its parameters are looked at,
            // since they can lead back to the record.
            auto *def = dynamic_cast<CKTBConditionMacroDef *>(macro->definition());
            CKTBMacroConditionParser *condition = def ? def->condition() : nullptr;
            const int32_t m = condition ? condition->refInfoCount() : 0;
            for (int32_t j = 0; j < m; ++j) {
                CKTBRefVarInfo *inner = condition->refVarInfos(j);
                if (inner->kind() != rkParam)
                    continue;
                promote(inner);
                if (m_scope == mrsRecord)
                    return;
            }
            break;
        }
        case rkTableCustomMacro:
            singleField = false;
            break;
        case rkRecordCustomMacro:
            singleField = false;
            promote(ref);
            break;
        default:
            break;
        }
    }
}

void CKTBModifyRuleDef::compile()
{
    delete m_optimalNodes;
    m_optimalNodes = nullptr;
    CKTBRuleDef::compile();
    m_optimalNodes = new CKTBOptimalFuncNodes(m_condition);
    m_scope = mrsOther;
    m_scopeIndex = 0;
    // For one plain field on route 1, classifyScope sets mrsRecord and leaves singleField true, so
    // the code below narrows the scope to mrsField. With two such fields the flag starts false and
    // the scope stays mrsRecord.
    bool singleField = m_condition->refInfoCount() == 1;
    classifyScope(singleField);
    if (!singleField)
        return;
    auto *root = dynamic_cast<CKXPCustomNode *>(m_condition->rootNode());
    // A field handed to a model-aware function or operator is more than a value to compare, so the
    // rule keeps the scope found above.
    if (identifierFeedsModel(root))
        return;
    m_scope = mrsField;
    // A one-field condition is tested through the field's keys, so it is compiled as such.
    CKTBTableSchema *schema = tableSchema();
    // The nodes belong to the first compilation, so they are dropped before the condition is
    // compiled again and rebuilt from the new one.
    delete m_optimalNodes;
    m_optimalNodes = nullptr;
    schema->compileCondition(m_constraint, m_condition, compileFlag(), schema);
    if (m_condition)
        m_optimalNodes = new CKTBOptimalFuncNodes(m_condition);
}

// Read-only rules

CKTBReadonlyRuleDef::~CKTBReadonlyRuleDef()
{
    delete m_fieldParser;
    m_fieldParser = nullptr;
}

HRESULT CKTBReadonlyRuleDef::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBReadonlyRuleDef) {
        *out = static_cast<IKTBReadonlyRuleDef *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBRuleDef::_QueryInterface(iid, out);
}

void CKTBReadonlyRuleDef::setFieldConstraint(const QString &value)
{
    m_list->checkModifiable();
    m_fieldConstraint = value.trimmed();
    m_list->changed();
}

void CKTBReadonlyRuleDef::copyTexts(CKTBRuleDef *other)
{
    CKTBRuleDef::copyTexts(other);
    if (auto *rule = dynamic_cast<CKTBReadonlyRuleDef *>(other))
        m_fieldConstraint = rule->m_fieldConstraint;
}

void CKTBReadonlyRuleDef::compile()
{
    // Both compiled parts go before any check, so a rule whose compilation fails keeps no result
    // from its earlier texts.
    dropCompiled();
    delete m_fieldParser;
    m_fieldParser = nullptr;
    CKTBTableSchema *schema = tableSchema();
    // Either condition may be left out, but not both. Without a record condition m_condition stays
    // null; without a field condition the rule governs every field.
    if (m_constraint.isEmpty() && m_fieldConstraint.isEmpty())
        ktbTableSchemaError(getKTBi18nStr(kBothNotDefined), schema, 13002);
    if (!m_constraint.isEmpty())
        compileConstraint();
    if (!m_fieldConstraint.isEmpty()) {
        std::unique_ptr<CKTBFieldConstraintParser> parser;
        try {
            const KTBFieldConstraintOps *ops = g_fieldConstraintOps.load();
            if (!ops)
                throw std::runtime_error("no field-constraint parser");
            parser.reset(ops->parse(schema, m_fieldConstraint));
        } catch (...) {
            ktbRuleDefError(fill(kConditionInvalid, m_fieldConstraint), this, 13006);
        }
        if (parser->dataType() != edtBoolean)
            ktbRuleDefError(fill(kNotBoolean, m_fieldConstraint), this, 13007);
        // Ownership passes to the rule only now, so a parser of the wrong type is freed by the
        // unique_ptr when the check above raises.
        m_fieldParser = parser.release();
    }
    // The message is not parsed here, so one starting with "=" is kept as typed.
    checkErrMsg(false);
}

// Tells whether the rule applies to a field. With a field condition the answer is yes only for a
// valid, non-null true; a missing operations table or result counts as no.
bool CKTBReadonlyRuleDef::governs(IUnknown *fieldSchema)
{
    if (!m_fieldParser)
        return true;
    const KTBFieldConstraintOps *ops = g_fieldConstraintOps.load();
    IKXPData *value = ops ? ops->evaluate(m_fieldParser, fieldSchema) : nullptr;
    return value && !value->isInvalid() && !value->isNull() && value->asBoolean();
}
