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
#include "ktbtable.h"
#include "ktbtempproviders.h"
#include "kxpinterfaces.h"

CKTBModifyRule::~CKTBModifyRule()
{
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
        CKTBTempProviderHold hold(ctx ? ctx->tempProviders() : nullptr);
        storeResult(evaluate(condition));
    }
    if (ctx && ctx->commandCenter() && ctx->commandCenter()->isRollingBack())
        return;
    if (!m_invalid && !m_null && m_value)
        return;
    raiseError(m_definition->constraintErrMsg());
}

CKTBTableModifyRule *CKTBTableModifyRule::create(CKTBTable *table, CKTBModifyRuleDef *definition)
{
    auto *rule = new CKTBTableModifyRule(table, definition);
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

IKXPData *CKTBTableModifyRule::evaluate(CKTBParser *parser)
{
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
