/*
 * Turns modify rule definitions into live rule objects and rejects changes that break them. A rule
 * evaluates its condition in refresh(), through its table or its record, keeps the outcome in its
 * flags and raises the definition's error unless the outcome is a valid, non-null true.
 * Whole-table rules are built in one pass and sit at the position their definition gives, which
 * ktbModifyRuleOf relies on to find them again. Rules hold uncounted pointers to definition and
 * owner, so both must outlive them.
 */
#include "ktbmodifyrules.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbexception.h"
#include "ktbmacros.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbrecord.h"
#include "ktbruledefs.h"
#include "ktbschemarefgraph.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "kxpinterfaces.h"

CKTBModifyRule::~CKTBModifyRule()
{
    // Destructors are noexcept by default, so an exception leaving unbind() would end the program.
    try {
        unbind(false);
    } catch (...) {
    }
}

void CKTBModifyRule::start()
{
    bind();
}

QString CKTBModifyRule::name()
{
    CKTBParser *p = parser();
    return p ? p->expressionText() : QString();
}

int32_t CKTBModifyRule::dataType() { return dtBoolean; }
QString CKTBModifyRule::asString() { return m_value ? QStringLiteral("True") : QStringLiteral("False"); }
CKTBParser *CKTBModifyRule::parser() { return m_definition ? m_definition->condition() : nullptr; }
CKTBOptimalFuncNodes *CKTBModifyRule::optimalNodes() { return m_definition ? m_definition->optimalFuncNodes() : nullptr; }

void CKTBModifyRule::storeResult(IKXPData *value)
{
    // An invalid result leaves m_null and m_value from the evaluation before, so m_invalid has to
    // be tested first, as refresh() does.
    m_invalid = !value || value->isInvalid();
    if (m_invalid)
        return;
    m_null = value->isNull();
    m_value = m_null ? false : value->asBoolean();
}

void CKTBModifyRule::refresh()
{
    CKTBParser *condition = parser();
    if (!condition)
        return;
    CKTBContext *ctx = context();
    {
        // The result is copied into the flags while the hold lasts; nothing below reads the
        // evaluated data again.
        CKTBTempProviderHold hold(ctx ? ctx->tempProviders() : nullptr);
        storeResult(evaluate(condition));
    }
    // During a rollback the flags are updated but no error is raised, so undoing a rejected change
    // is not itself rejected.
    if (ctx && ctx->commandCenter() && ctx->commandCenter()->isRollingBack())
        return;
    // A null condition counts as broken: storeResult sets m_null to true and m_value to false, and
    // the error follows.
    if (!m_invalid && !m_null && m_value)
        return;
    raiseError(m_definition->constraintErrMsg());
}

CKTBTableModifyRule *CKTBTableModifyRule::create(CKTBTable *table, CKTBModifyRuleDef *definition)
{
    auto *rule = new CKTBTableModifyRule(table, definition);
    IKTBProvider *p = rule;
    // The reference is taken before binding, so a passing AddRef and Release during bind() cannot
    // destroy the rule.
    p->AddRef();
    try {
        rule->start();
    } catch (...) {
        p->Release();
        throw;
    }
    return rule;
}

IKXPData *CKTBTableModifyRule::evaluate(CKTBParser *parser)
{
    // A condition without references needs no table to evaluate against.
    if (parser->refInfoCount() == 0)
        return parser->evaluate(nullptr);
    return m_table->evaluateParser(parser);
}

void CKTBTableModifyRule::raiseError(const QString &text)
{
    throw KTBRuleException(text, static_cast<IKTBTable *>(m_table), KTBCode::Unnumbered);
}

CKTBRecordModifyRule *CKTBRecordModifyRule::create(CKTBRecord *record, CKTBModifyRuleDef *definition)
{
    auto *rule = new CKTBRecordModifyRule(record, definition);
    IKTBProvider *p = rule;
    p->AddRef();
    try {
        rule->start();
    } catch (...) {
        p->Release();
        throw;
    }
    return rule;
}

IKXPData *CKTBRecordModifyRule::evaluate(CKTBParser *parser) { return ktbEvaluateForRecord(m_record, parser); }

void CKTBRecordModifyRule::raiseError(const QString &text)
{
    ktbRuleError(static_cast<IKTBRecord *>(m_record), text, KTBCode::Unnumbered);
}

// ---------------------------------------------------------------------------------------------
// The rule objects of tables

void ktbReleaseModifyRules(CKTBTable *table)
{
    CKTBTableModifyRuleObjectList *rules = table ? table->modifyRules() : nullptr;
    if (!rules)
        return;
    // Detached first, so a lookup through ktbModifyRuleOf finds no half-dismantled list.
    table->setModifyRules(nullptr);
    CKTBContext *context = table->context();
    for (int i = 0; i < rules->count(); ++i)
        // The graphs must not keep the rule once its table lets go of it.
        if (context)
            removeObject(context->mainRefGraph, context->conditionRefGraph, context->branchRefGraph, (*rules)[i]);
    delete rules;
}

void ktbBuildModifyRules(CKTBTable *table)
{
    ktbReleaseModifyRules(table);
    CKTBContext *ctx = table ? table->context() : nullptr;
    if (!ctx || table->mode() != CKTBTable::mdOperating || ctx->isRecalcDisabled())
        return;
    CKTBModifyRuleDefs *defs = table->schema() ? table->schema()->modifyRuleDefsObject() : nullptr;
    if (!defs || defs->otherRules().isEmpty())
        return;
    auto *rules = new CKTBTableModifyRuleObjectList;
    // The list is attached while still empty, so that a failing create() can be cleaned up by
    // ktbReleaseModifyRules.
    table->setModifyRules(rules);
    try {
        for (int32_t index : defs->otherRules()) {
            CKTBTableModifyRule *rule = CKTBTableModifyRule::create(table, defs->modifyRuleAt(index));
            rules->append(rule);
            // The list has its own reference by now; this drops the one create() gave.
            static_cast<IKTBProvider *>(rule)->Release();
        }
    } catch (...) {
        ktbReleaseModifyRules(table);
        throw;
    }
}

CKTBModifyRule *ktbModifyRuleOf(CKTBModifyRuleDef *definition, CKTBTable *table, CKTBRecord *record)
{
    if (!definition)
        return nullptr;
    if (definition->scope() == mrsOther) {
        CKTBTableModifyRuleObjectList *rules = table ? table->modifyRules() : nullptr;
        // The list can be shorter than the definitions while it is being built, hence the bound
        // check before the comparison.
        const int32_t at = definition->scopeIndex();
        return rules && at < rules->count() && (*rules)[at]->definition() == definition ? (*rules)[at] : nullptr;
    }
    // A record keeps one rule per definition, in definition order.
    CKTBRecordModifyRuleObjectList *rules = record ? record->modifyRules() : nullptr;
    for (int i = 0; rules && i < rules->count(); ++i)
        if ((*rules)[i]->definition() == definition)
            return (*rules)[i];
    return nullptr;
}
