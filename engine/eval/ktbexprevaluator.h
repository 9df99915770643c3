#pragma once
// Expression evaluators: an expression text compiled against one record or one table, kept in
// the context's evaluator container, recomputed by the recalculation when something it reads
// changes, after which its handlers are told.
#include "ktbevaluatorinterfaces.h"
#include "ktbeventlists.h"
#include "ktbcontainers.h"
#include "ktbproviders.h"

class CKTBEvaluatorRefreshValueEventList : public CKTBEventList<IKTBEvaluatorRefreshValueEvent> {
public:
    void fire(IKTBExprEvaluator *evaluator)
    {
        raise(nullptr, [] { return false; },
              [evaluator](IKTBEvaluatorRefreshValueEvent *handler) { handler->onRefreshValue(evaluator); });
    }
};

class CKTBExprEvaluator : public CKTBProvider, public CKTBContainedMacro, public IKTBExprEvaluator {
public:
    K_FORWARD_IUNKNOWN(CKTBProvider)
    ~CKTBExprEvaluator() override;

    // IKTBProvider
    uint8_t providerKind() override { return pkExprEvaluator; }
    QString name() override;
    int32_t dataType() override;

    // IKTBExprEvaluator
    void addRefreshValueEvent(IKTBEvaluatorRefreshValueEvent *handler, bool flag) override;
    void removeRefreshValueEvent(IKTBEvaluatorRefreshValueEvent *handler) override;
    IKXPData *value() override;

    // CKTBProvider
    CKTBParser *parser() override { return m_parser; }
    void attachRefs() override;
    void detachRefs(bool discardMacros) override;
    bool refsAttached() override { return m_attached; }
    void setRefsAttached(bool value) override { m_attached = value; }
    CKTBOptimalFuncNodes *optimalNodes() override { return m_optimalFuncNodes; }
    quintptr *refMaskCell() override { return &m_refMask; }
    bool tracksDependencies() override { return true; }
    void prepare() override;
    void cleanup() override;

    // Recomputes the value at once (for the recalculation and for the container alike).
    void refresh() override = 0;

    // CKTBContainedMacro
    const void *containerKey() override { return this; }
    void bind() override { CKTBProvider::bind(); }
    void unbind() override { CKTBProvider::unbind(false); }
    void releaseUses() override {}

    // The owner the container files the evaluator under (the record or the table).
    virtual const void *owner() const = 0;
    // Tells each handler, in registration order, that the value was refreshed.
    void fireRefreshValue();
    // Replaces the value: a reference taken on the new one, dropped on the old one.
    void setValue(IKXPData *value);
    IKXPData *valueObject() const { return m_value; }
    bool isRefreshed() const { return m_refreshed; }
    QString expressionText() const { return m_expression; }

protected:
    explicit CKTBExprEvaluator(const QString &expression) : m_expression(expression) {}
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    virtual CKTBParser *compile() = 0;
    virtual IKXPData *evaluate() = 0;

    CKTBEvaluatorRefreshValueEventList *m_refreshEvents = nullptr;
    CKTBParser *m_parser = nullptr;
    quintptr m_refMask = 0;
    CKTBOptimalFuncNodes *m_optimalFuncNodes = nullptr;
    IKXPData *m_value = nullptr;
    QString m_expression;
    bool m_bound = false;
    bool m_attached = false;
    bool m_refreshed = false;
};

class CKTBRecordExprEvaluator : public CKTBExprEvaluator {
public:
    CKTBRecordExprEvaluator(const QString &expression, CKTBRecord *record);
    ~CKTBRecordExprEvaluator() override;
    CKTBRecord *recordObject() override { return m_record; }
    void refresh() override;
    void detachOwner() override;
    const void *owner() const override { return m_record; }

protected:
    CKTBParser *compile() override;
    IKXPData *evaluate() override;

private:
    CKTBRecord *m_record; // one reference
};

class CKTBTableExprEvaluator : public CKTBExprEvaluator {
public:
    CKTBTableExprEvaluator(const QString &expression, CKTBTable *table);
    ~CKTBTableExprEvaluator() override;
    CKTBTable *tableObject() override { return m_table; }
    void refresh() override;
    void detachOwner() override;
    const void *owner() const override { return m_table; }

protected:
    CKTBParser *compile() override;
    IKXPData *evaluate() override;

private:
    CKTBTable *m_table; // one reference
};

// Creation through a record or a table: one reference for the caller.
IKTBExprEvaluator *ktbCreateRecordEvaluator(CKTBRecord *record, const QString &text);
IKTBExprEvaluator *ktbCreateTableEvaluator(CKTBTable *table, const QString &text);
