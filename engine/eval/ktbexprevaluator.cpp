/*
 * Drives an expression evaluator from its text to a published value. The create functions at the
 * end build one for a record or a table and pass it to install, which files it in the context's
 * container and refreshes it. A refresh binds the references if that has not happened yet,
 * evaluates the compiled parser and stores the result through setValue. The base class owns the
 * parser, its optimal function nodes, the value and the handler list, while the two subclasses
 * supply the owner, the compilation and the evaluation. Each subclass holds one reference on its
 * owner until detachOwner or its destructor drops it.
 */
#include "ktbexprevaluator.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kxpinterfaces.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktblazynodes.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbrecord.h"
#include "ktbschemarefgraph.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include <memory>

namespace {
constexpr const char *ExpressionCannotBeNull = "Expression cannot be null";
enum : int { ExpressionCannotBeNullCode = 65 };

CKTBContext *contextOf(CKTBTable *table) { return table ? table->context() : nullptr; }

// A null table fails the same way as one outside the operating mode, so code after this call may
// use the table.
void checkOperating(CKTBTable *table)
{
    if (!table || table->mode() != CKTBTable::mdOperating)
        ktbError(getKTBi18nStr(KTBMsg::OperatingPeriodOnly), KTBCode::OperatingPeriodOnly);
}

// Runs in the constructors' initializer lists, so a blank text such as "  " is refused before the
// owner is checked or referenced.
QString trimmedOrRaise(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        ktbError(getKTBi18nStr(ExpressionCannotBeNull), ExpressionCannotBeNullCode);
    return trimmed;
}

// Files the evaluator in its container (which binds it), computes its first value and hands
// out the caller's reference; a failure leaves nothing registered.
IKTBExprEvaluator *install(CKTBExprEvaluator *evaluator, CKTBContext *context)
{
    IKTBExprEvaluator *intf = evaluator;
    // This is the caller's reference, taken before filing so that the evaluator is alive through
    // add and refresh.
    intf->AddRef();
    try {
        if (context)
            context->evaluators()->add(evaluator->owner(), evaluator);
        evaluator->refresh();
    } catch (...) {
        // Dropping the only reference runs the subclass destructor, which takes the evaluator out
        // of the container and the graphs.
        intf->Release();
        throw;
    }
    return intf;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBExprEvaluator

CKTBExprEvaluator::~CKTBExprEvaluator()
{
    if (m_value)
        m_value->Release();
    delete m_optimalFuncNodes;
    delete m_parser;
    if (m_refreshEvents)
        m_refreshEvents->Release();
}

HRESULT CKTBExprEvaluator::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBExprEvaluator) {
        AddRef();
        *out = static_cast<IKTBExprEvaluator *>(this);
        return S_OK;
    }
    return CKTBProvider::_QueryInterface(iid, out);
}

QString CKTBExprEvaluator::name()
{
    CKTBTable *table = tableObject();
    return format(QStringLiteral("*%s.Evaluator"), table ? table->fullName() : QString(), QStringLiteral("%s"));
}

// Gives 0 as long as no parser is compiled, which includes the time after cleanup.
int32_t CKTBExprEvaluator::dataType()
{
    return m_parser ? int32_t(exprTypeToDataType(m_parser->dataType())) : 0;
}

void CKTBExprEvaluator::addRefreshValueEvent(IKTBEvaluatorRefreshValueEvent *handler, bool flag)
{
    // The list is made with the first handler, so evaluators nobody listens to carry none, and a
    // null list means that no handler was ever added.
    if (!m_refreshEvents) {
        m_refreshEvents = new CKTBEvaluatorRefreshValueEventList();
        m_refreshEvents->AddRef();
    }
    m_refreshEvents->addHandler(handler, QString(), flag);
}

void CKTBExprEvaluator::removeRefreshValueEvent(IKTBEvaluatorRefreshValueEvent *handler)
{
    if (!m_refreshEvents)
        ktbRaiseEventNotExist();
    m_refreshEvents->removeHandler(handler);
}

// The caller gets its own reference and must release it; null means there is no value and nothing
// to release.
IKXPData *CKTBExprEvaluator::value()
{
    if (m_value)
        m_value->AddRef();
    return m_value;
}

void CKTBExprEvaluator::setValue(IKXPData *value)
{
    // The new value is referenced before the old one is released; in the other order, passing the
    // value already held could free it.
    if (value)
        value->AddRef();
    if (m_value)
        m_value->Release();
    m_value = value;
}

void CKTBExprEvaluator::fireRefreshValue()
{
    if (m_refreshEvents)
        m_refreshEvents->fire(this);
}

void CKTBExprEvaluator::prepare()
{
    CKTBContext *context = contextOf(tableObject());
    // While the model's parsers are still to be built, nothing is compiled.
    if (context && context->isRecalcDisabled())
        return;
    // Compilation comes before anything is deleted, so an expression that fails to compile leaves
    // the previous parser and nodes in place.
    std::unique_ptr<CKTBParser> compiled(compile());
    // The nodes were built from the old parser and therefore go before it.
    delete m_optimalFuncNodes;
    m_optimalFuncNodes = nullptr;
    delete m_parser;
    m_parser = compiled.release();
    setValue(m_parser ? m_parser->value() : nullptr);
    // Only an expression that refers to something can have nodes worth keeping, and an empty set
    // is dropped so that optimalNodes() gives null.
    if (m_parser && m_parser->refInfoCount() > 0) {
        auto *nodes = new CKTBOptimalFuncNodes(m_parser);
        if (nodes->count() > 0)
            m_optimalFuncNodes = nodes;
        else
            delete nodes;
    }
}

// The last value is kept, so value() still answers after the parser is gone.
void CKTBExprEvaluator::cleanup()
{
    delete m_optimalFuncNodes;
    m_optimalFuncNodes = nullptr;
    delete m_parser;
    m_parser = nullptr;
}

void CKTBExprEvaluator::attachRefs()
{
    CKTBContext *context = contextOf(tableObject());
    // Returning with m_bound still false makes the next refresh try the binding again.
    if (context && context->isRecalcDisabled())
        return;
    CKTBProvider::attachRefs();
    m_bound = true;
}

void CKTBExprEvaluator::detachRefs(bool discardMacros)
{
    // Vertices exist only while the references are attached, so the three graphs are cleared
    // before the base class undoes the attachment.
    if (m_attached)
        if (CKTBContext *context = contextOf(tableObject()))
            removeObject(context->mainRefGraph, context->conditionRefGraph, context->branchRefGraph, this);
    CKTBProvider::detachRefs(discardMacros);
    m_bound = false;
}

// ---------------------------------------------------------------------------------------------
// CKTBRecordExprEvaluator

CKTBRecordExprEvaluator::CKTBRecordExprEvaluator(const QString &expression, CKTBRecord *record)
    : CKTBExprEvaluator(trimmedOrRaise(expression)), m_record(record)
{
    // A null record is turned into a null table here and refused, so the AddRef below has a record
    // to work on. If this raises, the destructor does not run, and no reference has been taken
    // that would need releasing.
    checkOperating(record ? record->ownerTable() : nullptr);
    m_record->AddRef();
}

CKTBRecordExprEvaluator::~CKTBRecordExprEvaluator()
{
    // After detachOwner there is neither a container entry to remove nor an owner reference to
    // drop.
    if (!m_record)
        return;
    if (CKTBContext *context = contextOf(m_record->ownerTable())) {
        // An error leaving a destructor would end the program, so a failing removal is swallowed
        // and the cleanup goes on.
        try {
            context->evaluators()->remove(m_record, this);
        } catch (...) {
        }
    }
    // The graphs must not keep a vertex of a freed evaluator, filed or not.
    detachRefs(false);
    m_record->Release();
}

CKTBParser *CKTBRecordExprEvaluator::compile()
{
    return createRecordExprParser(m_record, m_expression, true, true);
}

IKXPData *CKTBRecordExprEvaluator::evaluate()
{
    return m_parser ? m_record->evaluateParser(m_parser) : nullptr;
}

void CKTBRecordExprEvaluator::refresh()
{
    // Once the owner is detached a refresh does nothing, and the last computed value stays
    // readable.
    if (!m_record)
        return;
    if (!m_bound)
        attachRefs();
    // Without a parser evaluate() gives null, so the refresh clears the value.
    setValue(evaluate());
    m_refreshed = true;
}

void CKTBRecordExprEvaluator::detachOwner()
{
    if (m_record) {
        m_record->Release();
        m_record = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBTableExprEvaluator

CKTBTableExprEvaluator::CKTBTableExprEvaluator(const QString &expression, CKTBTable *table)
    : CKTBExprEvaluator(trimmedOrRaise(expression)), m_table(table)
{
    checkOperating(table);
    static_cast<IKTBTable *>(m_table)->AddRef();
}

CKTBTableExprEvaluator::~CKTBTableExprEvaluator()
{
    if (!m_table)
        return;
    if (CKTBContext *context = m_table->context()) {
        try {
            context->evaluators()->remove(m_table, this);
        } catch (...) {
        }
    }
    detachRefs(false);
    static_cast<IKTBTable *>(m_table)->Release();
}

CKTBParser *CKTBTableExprEvaluator::compile() { return createTableExprParser(m_table, m_expression, true, true, true); }

IKXPData *CKTBTableExprEvaluator::evaluate()
{
    if (!m_parser)
        return nullptr;
    // An expression without references, such as 1+2, needs no table and is evaluated by the parser
    // alone.
    if (m_parser->refInfoCount() == 0)
        return m_parser->evaluate(nullptr);
    return m_table->evaluateParser(m_parser);
}

void CKTBTableExprEvaluator::refresh()
{
    if (!m_table)
        return;
    if (!m_bound)
        attachRefs();
    setValue(evaluate());
}

void CKTBTableExprEvaluator::detachOwner()
{
    // Clearing the pointer makes a second call harmless and tells refresh and the destructor that
    // the owner is gone.
    if (m_table) {
        static_cast<IKTBTable *>(m_table)->Release();
        m_table = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------

IKTBExprEvaluator *ktbCreateRecordEvaluator(CKTBRecord *record, const QString &text)
{
    auto *evaluator = new CKTBRecordExprEvaluator(text, record);
    // The constructor has already refused a null record, so it can be dereferenced here.
    return install(evaluator, contextOf(record->ownerTable()));
}

IKTBExprEvaluator *ktbCreateTableEvaluator(CKTBTable *table, const QString &text)
{
    auto *evaluator = new CKTBTableExprEvaluator(text, table);
    return install(evaluator, table->context());
}
