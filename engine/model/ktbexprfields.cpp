/*
 * Computes record fields whose value comes from an expression and ties them to the sources that
 * expression reads. Binding goes through attachRefs, which stores a constant result at once or
 * takes uses of macros and registers dependencies in the context's graphs; detachRefs undoes this.
 * Recalculation goes through computeField, which evaluates the expression and passes the result to
 * a store step that also sets the null and invalid flags in the record's slot. Calculated and
 * null-expression fields share the schema's parser, and the two free functions can compute them
 * without a field object. An expression field compiles a text held by the record and owns its
 * parser, so changing the text means detaching, dropping the parser, storing and attaching again,
 * in that order.
 */
#include "ktbexprfields.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "kxpinterfaces.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktblazynodes.h"
#include "ktbmacros.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbproviders.h"
#include "ktbrecord.h"
#include "ktbschemarefgraph.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <cmath>
#include <memory>

namespace {
constexpr const char *CannotBeEmpty = "\u4e0d\u80fd\u4e3a\u7a7a";

// One matching bit is enough: with Invalid | Null the answer is true when either flag is set.
bool isSet(CKTBRecord *record, CKTBFieldSchema *fs, uint8_t bits) { return record->statusByte(fs) & bits; }

// Keeps the field alive across a step that may drop the graph's reference on it; the record
// keeps a field nobody else holds, as after fieldAt.
struct Hold {
    // The constructor uses its argument at once, so it must not be null.
    explicit Hold(CKTBField *f) : field(f) { field->doAddRef(); }
    ~Hold() { field->doRelease(); }
    CKTBField *field;
};

// The stored value of an expression's result, by the field's data type.
void storeValue(CKTBRecord *record, CKTBFieldSchema *fs, IKXPData *value)
{
    // An invalid result keeps the null flag of the evaluation before it: invalid wins.
    if (value && value->isInvalid()) {
        record->setInvalid(fs, true);
        return;
    }
    // A missing result object is stored as null, the same as a result that says it is null.
    if (!value || value->isNull()) {
        record->setNull(fs, true);
        return;
    }
    // The field's type picks the conversion, not the type of the result. A type without a case
    // leaves the slot as it was.
    switch (fs->dataType()) {
    case dtString:
    case dtText: record->storeString(fs, value->asString()); break;
    case dtBoolean: record->storeBoolean(fs, value->asBoolean() ? 1 : 0); break;
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord: record->storeInteger(fs, value->asInteger()); break;
    case dtDouble:
    case dtDecimal:
    case dtDateTime: record->storeFloat(fs, value->asFloat(), true); break;
    case dtBlob: record->storeBlob(fs, value->asVariant().toByteArray()); break;
    case dtInt64: record->storeInt64(fs, value->asInt64()); break;
    case dtUInt64: record->storeUInt64(fs, value->asUInt64()); break;
    case dtGUID: record->storeGUID(fs, value->asGUID()); break;
    default: break;
    }
}

// A null-expression data field keeps its data null whatever the result was.
void storeNullExprValue(CKTBRecord *record, CKTBFieldSchema *fs, IKXPData *value)
{
    // The flag is set in a destructor so that it is set on each way out of storeValue: its early
    // returns for invalid and null results, and a conversion that throws. The status byte is read
    // again at that moment, so flags set by the store survive. Without DataNull a valid computed
    // value would pass for stored data, and ktbRecordFieldExpression would stop handing out the
    // expression.
    struct DataNullAfter {
        CKTBRecord *record;
        CKTBFieldSchema *fs;
        ~DataNullAfter() { record->setStatusByte(fs, record->statusByte(fs) | KTBSlot::DataNull); }
    } after{record, fs};
    storeValue(record, fs, value);
}

// Evaluates an expression with the record as variable source and stores the result; a failing
// evaluation marks the value illegal instead of raising.
template <class Store> void computeField(CKTBRecord *record, CKTBFieldSchema *fs, CKTBParser *p, Store store)
{
    // No expression is not an error: the invalid mark is taken off and the stored value stands. A
    // null-expression field that holds data comes through here.
    if (!p) {
        record->setInvalid(fs, false);
        return;
    }
    try {
        // Without references there is no variable to look up, so the record is not involved in the
        // evaluation.
        if (p->refInfoCount() == 0) {
            store(ktbEvaluationParser(p)->evaluate(nullptr));
            return;
        }
        // A second refresh thread runs the expression's own program where it can.
        if (CKTBSharedProgram *shared = ktbSharedProgram(p)) {
            // A null answer means no result from the shared program, and the ordinary evaluation
            // below takes over.
            if (IKXPData *value = record->evaluateShared(p, shared)) {
                store(value);
                return;
            }
        }
        // The store runs inside the try block as well, so a result that cannot be converted to the
        // field's type marks the value illegal just like a failed evaluation.
        store(record->evaluateParser(ktbEvaluationParser(p)));
    } catch (...) {
        record->setInvalid(fs, true);
    }
}

} // namespace

// The answer for a null-expression field changes with its slot. A slot holding 5 with neither
// Invalid nor DataNull set gives null, so the 5 is kept; once either flag is set, the schema's
// parser is returned and the value is computed.
CKTBParser *ktbRecordFieldExpression(CKTBRecord *record, CKTBFieldSchema *fs)
{
    switch (fs->fieldKind()) {
    case fkCalc: return fs->exprParser();
    case fkNullExprData:
        return isSet(record, fs, KTBSlot::Invalid | KTBSlot::DataNull) ? fs->exprParser() : nullptr;
    default: return nullptr;
    }
}

void ktbCalculateRecordField(CKTBRecord *record, CKTBFieldSchema *fs, CKTBParser *expression)
{
    // Both kinds share the evaluation and differ in the store step alone. The kind is tested here
    // again, so a call for another kind of field changes nothing.
    switch (fs->fieldKind()) {
    case fkCalc:
        computeField(record, fs, expression, [&](IKXPData *value) { storeValue(record, fs, value); });
        break;
    case fkNullExprData:
        computeField(record, fs, expression, [&](IKXPData *value) { storeNullExprValue(record, fs, value); });
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBCustomExprField

bool CKTBCustomExprField::isLoadingOrDetached()
{
    // A field without a table counts as detached. That test comes first because the mode can be
    // asked only of an existing table.
    CKTBTable *t = ownerTable();
    return !t || t->mode() == CKTBTable::mdLoading || m_record->isDetached();
}

void CKTBCustomExprField::markInvalid()
{
    if (m_record && m_fieldSchema)
        m_record->setInvalid(m_fieldSchema, true);
}

void CKTBCustomExprField::calculate()
{
    if (!m_record || !m_fieldSchema)
        return;
    // Both the expression and the store step are virtual calls, so a derived kind supplies its own
    // parser and its own storeResult while the error handling stays the same.
    computeField(m_record, m_fieldSchema, compiledExpression(), [this](IKXPData *value) { storeResult(value); });
}

void CKTBCustomExprField::storeConstant(CKTBParser *parser)
{
    // The same rule as in computeField: a constant that fails to evaluate or convert leaves the
    // value illegal, and the binding that asked for it goes on.
    try {
        storeResult(ktbEvaluationParser(parser)->evaluate(nullptr));
    } catch (...) {
        markInvalid();
    }
}

void CKTBCustomExprField::storeResult(IKXPData *value)
{
    if (m_record && m_fieldSchema)
        storeValue(m_record, m_fieldSchema, value);
}

// An expression such as 1 + 2 has no references and does not count as calculated, since its value
// is fixed when the field is bound. A null-expression field that holds data gives false as well,
// because it has no expression at that time.
bool CKTBCustomExprField::isCalculated()
{
    CKTBParser *p = compiledExpression();
    return p && p->refInfoCount() > 0;
}

// Only the macro uses are given back here; taking the field out of the graphs is the work of
// detachRefs.
CKTBCustomExprField::~CKTBCustomExprField() { releaseSchemaMacros(false); }

void CKTBCustomExprField::attachRefs()
{
    // The dependencies of the schema's expression are kept per field schema in the context's
    // graphs; a constant expression is computed here, since nothing triggers it later.
    if (!m_record || !m_fieldSchema)
        return;
    // The pointer is null for a schema without an expression and for a null-expression field
    // holding data. The field is then marked bound with nothing to compute or acquire.
    CKTBParser *p = compiledExpression();
    if (p && p->refInfoCount() == 0)
        storeConstant(p);
    else if (p)
        acquireSchemaMacros(p);
    setBound(true);
}

void CKTBCustomExprField::detachRefs(bool)
{
    // The graphs may hold the last reference on the field.
    Hold hold(this);
    // Leaving the graphs comes before the bound mark is cleared, and the hold above keeps this
    // object valid for that last step.
    releaseSchemaMacros(true);
    setBound(false);
}

void CKTBCustomExprField::acquireSchemaMacros(CKTBParser *parser)
{
    CKTBTable *t = ownerTable();
    CKTBContext *context = t ? t->context() : nullptr;
    // A list that already has entries means the uses were taken by an earlier attach; taking them
    // again would leave a second set of uses behind after detaching.
    if (!context || context->isRecalcDisabled() || !m_schemaMacros.empty() || m_record->isDetached())
        return;
    for (int32_t i = 0; i < parser->refInfoCount(); ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        // Only these macro kinds need a use per record. The continue in the default case goes on
        // with the next reference of the loop; field references, for example, are left to the
        // dependencies kept per field schema.
        switch (ref->kind()) {
        case rkConditionMacro:
        case rkTableCustomMacro:
        case rkRecordCustomMacro:
        case rkKeyValueMacro:
        case rkRowRefMacro:
            break;
        default:
            continue;
        }
        CKTBMacro *macro = ktbBindMacro(context, m_record, nullptr, ref);
        if (!macro)
            continue;
        // Each entry of the list stands for one use taken, which releaseSchemaMacros gives back
        // entry by entry. The two must stay in step.
        macro->acquire();
        m_schemaMacros.push_back(macro);
        auto *condition = dynamic_cast<CKTBConditionMacro *>(macro);
        if (condition && condition->hasParams())
            condition->addUser(m_record);
        // The graphs keep the field, and with it its uses, and lead the macro's changes here.
        context->registerProviderDependency(static_cast<IKTBProvider *>(this), static_cast<IKTBProvider *>(macro), ref,
                                            false);
    }
}

void CKTBCustomExprField::releaseSchemaMacros(bool leaveGraphs)
{
    if (m_schemaMacros.empty())
        return;
    // The member list is emptied before anything is released, so a call that comes back here
    // during the releases finds no entries and cannot give a use back twice.
    std::vector<CKTBMacro *> macros;
    macros.swap(m_schemaMacros);
    CKTBTable *t = m_record ? m_record->ownerTable() : nullptr;
    CKTBContext *context = t ? t->context() : nullptr;
    // The field leaves the graphs while it still holds its macros, so none of its dependencies
    // leads to a macro it has already let go.
    if (leaveGraphs && context)
        removeObject(context->mainRefGraph, context->conditionRefGraph, context->branchRefGraph, this);
    for (CKTBMacro *macro : macros) {
        auto *condition = dynamic_cast<CKTBConditionMacro *>(macro);
        if (condition && condition->hasParams() && condition->tableObject())
            condition->removeUser(m_record);
        // The use count is tested first so that a macro whose uses are already gone is not counted
        // below zero.
        if (macro->useCount() > 0)
            macro->release();
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBNullExprDataField

int32_t CKTBNullExprDataField::fieldKind() { return fkNullExprData; }

// Asked anew on each call, because storing data in the field or setting it null switches the
// expression off or on.
CKTBParser *CKTBNullExprDataField::compiledExpression()
{
    return m_record && m_fieldSchema ? ktbRecordFieldExpression(m_record, m_fieldSchema) : nullptr;
}

// Both calculate and storeConstant end up here, so a constant result keeps the data null as well.
void CKTBNullExprDataField::storeResult(IKXPData *value)
{
    if (m_record && m_fieldSchema)
        storeNullExprValue(m_record, m_fieldSchema, value);
}

void CKTBNullExprDataField::validateStored(int mode)
{
    CKTBCustomExprField::validateStored(mode);
    if (m_record->isFieldNull(m_fieldSchema) && !m_record->dataIsNull(m_fieldSchema))
        ktbFieldErrorFmtOf(getKTBi18nStr(KTBMsg::NullStatusMismatch), name(), this, KTBCode::NullStatusMismatch);
}

// ---------------------------------------------------------------------------------------------
// CKTBPureExprField

void CKTBPureExprField::checkLoading()
{
    // Each setter calls this before the base class's setter, so a refused value leaves the slot
    // untouched.
    if (!isLoadingOrDetached())
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), this, KTBCode::LoadingPeriodOnly);
}

void CKTBPureExprField::setAsBoolean(bool value)
{
    checkLoading();
    CKTBField::setAsBoolean(value);
}

void CKTBPureExprField::setAsInteger(int32_t value)
{
    checkLoading();
    CKTBField::setAsInteger(value);
}

void CKTBPureExprField::setAsFloat(double value)
{
    checkLoading();
    CKTBField::setAsFloat(value);
}

void CKTBPureExprField::setAsString(const QString &text)
{
    checkLoading();
    CKTBField::setAsString(text);
}

void CKTBPureExprField::setAsVariant(const QVariant &value)
{
    checkLoading();
    CKTBField::setAsVariant(value);
}

// Recomputes a floating-point value whose schema has the precision flag set, and queues the field
// as a changed provider only if the result really moved. The comparison needs a valid number on
// the old side, so an invalid or null value is left alone.
void CKTBPureExprField::refreshDecimals()
{
    checkReadOnlyMode();
    CKTBTable *t = ownerTable();
    if (!t || t->mode() != CKTBTable::mdOperating || m_record->isDetached())
        return;
    if (isSet(m_record, m_fieldSchema, KTBSlot::Invalid | KTBSlot::Null))
        return;
    const int dt = m_fieldSchema->dataType();
    CKTBParser *p = compiledExpression();
    if ((dt != dtDouble && dt != dtDecimal) || !m_fieldSchema->precisionFlag() || !p)
        return;
    // Read before calculate, which overwrites the slot.
    const double before = m_record->fieldAsFloat(m_fieldSchema);
    calculate();
    // Going from 1.234 to 1.23 differs by 0.004 and queues the field. Going from 0.1 + 0.2 to 0.3
    // differs by about 5.6e-17, which is rounding noise below 1e-12, and queues nothing. A value
    // that became invalid or null counts as changed without a comparison.
    if (isSet(m_record, m_fieldSchema, KTBSlot::Invalid | KTBSlot::Null) ||
        std::fabs(m_record->fieldAsFloat(m_fieldSchema) - before) >= 1e-12) {
        if (CKTBContext *context = t->context()) {
            // The update that is opened here must be closed on both ways out: endUpdate after a
            // successful append, cancelUpdate if the append throws.
            context->beginUpdate();
            try {
                context->pendingProviders().append(static_cast<IKTBProvider *>(this));
            } catch (...) {
                context->cancelUpdate();
                throw;
            }
            context->endUpdate();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBCalcField

int32_t CKTBCalcField::fieldKind() { return fkCalc; }

CKTBParser *CKTBCalcField::compiledExpression() { return m_fieldSchema ? m_fieldSchema->exprParser() : nullptr; }

bool CKTBCalcField::isReadOnly(QString &reason)
{
    // The reason comes back empty even when the answer is true, so a caller cannot use the text to
    // tell whether the field is read-only.
    reason.clear();
    CKTBTable *t = ownerTable();
    return t && t->mode() == CKTBTable::mdOperating;
}

void CKTBCalcField::setValue(const QVariant &value)
{
    if (isLoadingOrDetached())
        CKTBField::setValue(value);
}

void CKTBCalcField::assignData(IKXPData *value)
{
    if (isLoadingOrDetached())
        CKTBField::assignData(value);
}

void CKTBCalcField::assign(IKTBField *source)
{
    if (isLoadingOrDetached())
        CKTBField::assign(source);
}

void CKTBCalcField::clear()
{
    // Clearing raises here, while setValue, assignData and assign drop the call silently under the
    // same condition.
    if (!isLoadingOrDetached())
        ktbError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), KTBCode::LoadingPeriodOnly);
    m_record->setNull(m_fieldSchema, true);
}

// ---------------------------------------------------------------------------------------------
// CKTBExprField

CKTBExprField::~CKTBExprField()
{
    // With a table still behind the record, the uses are given back through the use count.
    // Otherwise each macro only gets a Release on its provider interface.
    if (m_record && m_record->ownerTable()) {
        releaseMacros();
        // A field object made later for the same slot starts unbound.
        if (m_record->values() && m_fieldSchema)
            setBound(false);
    } else {
        for (CKTBMacro *macro : m_macros)
            static_cast<IKTBProvider *>(macro)->Release();
    }
    // The nodes were built from the parser, so they go before it.
    delete m_optimalNodes;
    delete m_parser;
}

int32_t CKTBExprField::fieldKind() { return fkExpr; }

IKXPParser *CKTBExprField::parser() { return m_parser ? m_parser->engineParser() : nullptr; }

QString CKTBExprField::expression() { return m_record->expressionText(m_fieldSchema); }

CKTBParser *CKTBExprField::compile(const QString &text)
{
    QString code = text.trimmed();
    if (code.isEmpty())
        code = m_fieldSchema->defaultExpr().trimmed();
    if (code.isEmpty())
        return nullptr;
    // The unique_ptr frees the parser if the type check below raises. On success, ownership passes
    // to the caller.
    std::unique_ptr<CKTBParser> parser(createRecordExprParser(m_record, code, true, true));
    if (!parser)
        return nullptr;
    if (!isExprTypeAssignable(parser->dataType(), static_cast<KTBDataType>(m_fieldSchema->dataType())))
        ktbFieldErrorOf(getKTBi18nStr(KTBMsg::DataTypeMismatch), this, KTBCode::DataTypeMismatch);
    return parser.release();
}

void CKTBExprField::prepare()
{
    // The old parser goes first, so a text that fails to compile leaves the field without a parser
    // instead of with that of an earlier text.
    cleanup();
    m_parser = compile(m_record->expressionText(m_fieldSchema));
    if (m_parser && m_parser->refInfoCount() > 0) {
        auto *nodes = new CKTBOptimalFuncNodes(m_parser);
        // An empty set of nodes is not kept, so a non-null m_optimalNodes means there is at least
        // one node to ask about.
        if (nodes->count() > 0)
            m_optimalNodes = nodes;
        else
            delete nodes;
    }
}

// Neither the registration nor the macro uses are touched here, so a bound field must go through
// detachRefs first. The pointers are reset, which makes a repeated call harmless.
void CKTBExprField::cleanup()
{
    delete m_optimalNodes;
    m_optimalNodes = nullptr;
    delete m_parser;
    m_parser = nullptr;
    m_refMask = 0;
}

void CKTBExprField::releaseMacros()
{
    std::vector<CKTBMacro *> macros;
    // The list is emptied first, for the same reason as in releaseSchemaMacros.
    macros.swap(m_macros);
    for (CKTBMacro *macro : macros)
        if (macro->useCount() > 0)
            macro->release();
}

void CKTBExprField::attachRefs()
{
    // A registered field already has its dependencies and macro uses; a second pass would take the
    // uses twice.
    if (!m_record || !m_fieldSchema || m_registered)
        return;
    CKTBTable *t = ownerTable();
    CKTBContext *context = t ? t->context() : nullptr;
    // The field stays unbound here, so calculate tries to attach again as long as there is no
    // parser.
    if (context && context->isRecalcDisabled())
        return;
    if (!m_parser) {
        try {
            prepare();
        } catch (...) {
            // A stored text that no longer compiles leaves the value illegal; reading it says so.
            cleanup();
            markInvalid();
            setBound(true);
            return;
        }
    }
    if (!m_parser) {
        // Without a text the stored value stands.
        m_record->setInvalid(m_fieldSchema, false);
        setBound(true);
        return;
    }
    if (m_parser->refInfoCount() == 0) {
        storeConstant(m_parser);
        setBound(true);
        return;
    }
    if (context) {
        // Set before the loop, so that detachRefs takes the field out of the graphs even if a
        // registration throws halfway.
        m_registered = true;
        for (int32_t i = 0; i < m_parser->refInfoCount(); ++i) {
            CKTBRefVarInfo *ref = m_parser->refVarInfos(i);
            IKTBProvider *source = nullptr;
            switch (ref->kind()) {
            case rkField: {
                CKTBFieldSchema *fs = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
                // A reference without steps to a field of the same table schema means this very
                // record. Other references are followed by resolveRecord, and one that leads to no
                // record gets no dependency.
                const bool own = ref->stepCount() == 0 && fs && fs->tableSchemaObject() == m_record->tableSchema();
                CKTBRecord *target = own ? m_record : m_record->resolveRecord(ref);
                if (target && fs)
                    source = static_cast<IKTBProvider *>(target->fieldAt(fs->index()));
                break;
            }
            case rkConditionMacro:
            case rkTableCustomMacro:
            case rkRecordCustomMacro:
            case rkKeyValueMacro:
            case rkRowRefMacro:
                if (CKTBMacro *macro = ktbBindMacro(context, m_record, nullptr, ref)) {
                    macro->acquire();
                    m_macros.push_back(macro);
                    source = static_cast<IKTBProvider *>(macro);
                }
                break;
            default:
                break;
            }
            // An expression that reads its own field gets no dependency on itself, which would be
            // a cycle of one.
            if (source && source != static_cast<IKTBProvider *>(this)) {
                // Only a field reference that ktbIsDecidingRef picks out for the optimal nodes is
                // watched. Macros, and references in an expression without such nodes, are
                // registered with false.
                const bool watch = m_optimalNodes && ref->kind() == rkField && ktbIsDecidingRef(m_parser, m_optimalNodes, ref);
                context->registerProviderDependency(static_cast<IKTBProvider *>(this), source, ref, watch);
            }
        }
    }
    setBound(true);
}

void CKTBExprField::detachRefs(bool)
{
    Hold hold(this);
    // The flag is cleared before the graphs are visited, so a nested call does not remove the
    // field a second time.
    if (m_registered) {
        m_registered = false;
        CKTBTable *t = ownerTable();
        if (CKTBContext *context = t ? t->context() : nullptr)
            removeObject(context->mainRefGraph, context->conditionRefGraph, context->branchRefGraph, this);
    }
    releaseMacros();
    if (m_record && m_record->values() && m_fieldSchema)
        setBound(false);
}

void CKTBExprField::calculate()
{
    if (!m_record || !m_fieldSchema)
        return;
    // The first calculation of an unbound field turns into binding it: attachRefs compiles the
    // text, registers the references and stores a constant result at once.
    if (!m_parser && !isBound()) {
        attachRefs();
        return;
    }
    if (!m_parser) {
        m_record->setInvalid(m_fieldSchema, false);
        return;
    }
    CKTBCustomExprField::calculate();
}

void CKTBExprField::setExpressionText(const QString &text)
{
    // The text is stored without being compiled or checked. In operating mode the slot is also
    // marked and the field queued as a pending provider; while loading or on a detached record,
    // storing is all that happens.
    m_record->storeExpressionText(m_fieldSchema, text);
    CKTBTable *t = ownerTable();
    if (!t || t->mode() != CKTBTable::mdOperating || m_record->isDetached())
        return;
    m_record->setStatusByte(m_fieldSchema, m_record->statusByte(m_fieldSchema) | KTBSlot::WorkMark);
    if (CKTBContext *context = t->context())
        context->pendingProviders().append(static_cast<IKTBProvider *>(this));
}

void CKTBExprField::requireText(const QString &text)
{
    // The text is tested as it comes, so a caller must trim it first; a single blank would pass as
    // an expression.
    if (!m_fieldSchema->required() || !text.isEmpty())
        return;
    // The most specific message wins: the schema's own text, then one built from the display name,
    // then the general one with field name, record number and table name.
    if (!m_fieldSchema->requiredErrMsg().isEmpty())
        ktbFieldErrorOf(m_fieldSchema->requiredErrMsg(), this, KTBCode::Unnumbered);
    if (!m_fieldSchema->displayName().isEmpty())
        ktbFieldErrorOf(m_fieldSchema->displayName() + QString::fromUtf8(CannotBeEmpty), this, KTBCode::Unnumbered);
    CKTBTable *t = ownerTable();
    QString message = format(getKTBi18nStr(KTBMsg::FieldCannotBeNull), name(), QStringLiteral("%s"));
    message = format(message, static_cast<int>(m_record->recNo64()));
    message = format(message, t ? t->name() : QString(), QStringLiteral("%s"));
    raiseFieldError(message, KTBCode::FieldCannotBeNull);
}

void CKTBExprField::validateStored(int)
{
    // A text of blanks only counts as missing, in line with setExpression, which trims before it
    // stores.
    if (!m_fieldSchema->required() || !m_record->expressionText(m_fieldSchema).trimmed().isEmpty())
        return;
    // A deferred check lets the missing text pass, unless the schema has its own message for it.
    if (isSet(m_record, m_fieldSchema, KTBSlot::DeferredCheck) && m_fieldSchema->requiredErrMsg().isEmpty())
        return;
    // The text is known to be missing, so an empty string is passed just to have the fitting
    // message raised.
    requireText(QString());
}

void CKTBExprField::setExpression(const QString &value)
{
    checkReadOnlyMode();
    const QString text = value.trimmed();
    // While loading, the text is taken as it is, without the required check, trial compilation,
    // change events or command log.
    if (isLoadingOrDetached()) {
        setExpressionText(text);
        return;
    }
    // These checks come before the update is opened, so a refusal here leaves nothing to undo.
    checkChangeable();
    requireText(text);
    const QString oldText = m_record->expressionText(m_fieldSchema);
    // Compared after trimming, so setting "  a + b " over a stored "a + b" changes nothing and
    // raises no change events.
    if (text == oldText)
        return;
    // The table cannot be null at this point, since isLoadingOrDetached is true for a field
    // without one.
    CKTBTable *t = ownerTable();
    CKTBContext *context = t->context();
    Hold hold(this);
    if (context)
        context->beginUpdate();
    // Records whether an endLockObserver is still owed, so that the error path makes that call
    // only when it is due.
    bool lockObserver = false;
    try {
        // Compiled once up front, so a text of the wrong result type changes nothing.
        delete compile(text);
        if (context) {
            context->beginLockObserver();
            lockObserver = true;
        }
        QVariant announced(text);
        if (beforeChange(announced)) {
            // Saved before the change, so the logged command holds the old value. The unique_ptr
            // frees the stream if storing fails; logUpdateCommand gets it only after success.
            std::unique_ptr<KMemoryStream> saved(t->commandEnabled() ? saveValueToStream() : nullptr);
            // The order is fixed: detaching gives back what the old expression registered, cleanup
            // drops its parser, and attachRefs compiles the stored text only if there is no
            // parser. Without the cleanup the field would go on computing with the old expression.
            auto store = [this](const QString &expression) {
                detachRefs(false);
                cleanup();
                setExpressionText(expression);
                attachRefs();
                // A text taken away takes its result along.
                if (!m_parser && !isSet(m_record, m_fieldSchema, KTBSlot::Invalid))
                    m_record->setNull(m_fieldSchema, true);
            };
            try {
                store(text);
            } catch (...) {
                // Puts the old text back after a failure. An error during that attempt is
                // swallowed, so the caller sees the one that started it.
                try {
                    store(oldText);
                } catch (...) {
                }
                throw;
            }
            // Storing the text may have queued the field already; the search keeps it from being
            // queued twice.
            if (context && context->pendingProviders().indexOf(static_cast<IKTBProvider *>(this)) < 0)
                context->pendingProviders().append(static_cast<IKTBProvider *>(this));
            if (saved)
                logUpdateCommand(saved.release());
            afterChange(QVariant(oldText));
        }
        if (lockObserver) {
            // Cleared before the call, so a throw from endLockObserver does not make the handler
            // below end the lock again.
            lockObserver = false;
            context->endLockObserver();
        }
        if (context)
            context->endUpdate();
    } catch (...) {
        // Each cleanup step swallows its own errors, so the second still runs when the first fails
        // and the original error is the one rethrown.
        try {
            if (lockObserver)
                context->endLockObserver();
        } catch (...) {
        }
        try {
            if (context)
                context->cancelUpdate();
        } catch (...) {
        }
        throw;
    }
}

void CKTBExprField::setValue(const QVariant &value)
{
    checkReadOnlyMode();
    // Only a null or invalid variant removes the expression. A non-null value whose text is empty
    // is ignored below.
    if (!value.isValid() || value.isNull()) {
        setExpression(QString());
        return;
    }
    const QString text = value.userType() == QMetaType::QByteArray ? QString::fromLocal8Bit(value.toByteArray())
                                                                    : value.toString();
    if (!text.isEmpty())
        setExpression(text);
}

void CKTBExprField::assignData(IKXPData *value)
{
    checkReadOnlyMode();
    // The data is taken as the text of an expression, not as its result. An invalid value changes
    // nothing, while a null one removes the text.
    if (!value || value->isInvalid())
        return;
    setExpression(value->isNull() ? QString() : value->asString());
}

void CKTBExprField::assign(IKTBField *sourceInterface)
{
    checkReadOnlyMode();
    auto *source = static_cast<CKTBField *>(sourceInterface);
    if (!source)
        return;
    // Another expression field passes on its expression. Other kinds pass on their value as text,
    // so a source holding 5 gives the constant expression "5"; a null or illegal source is
    // ignored.
    if (source->fieldKind() == fkExpr) {
        setExpression(source->expression());
        return;
    }
    if (source->isIllegal() || source->isNull())
        return;
    setExpression(source->asString());
}

void CKTBExprField::clear() { setExpression(QString()); }

void CKTBExprField::applyDefault()
{
    // The default is a text expression whose value is the record's first expression.
    CKTBParser *defaults = m_fieldSchema ? m_fieldSchema->defaultParser() : nullptr;
    if (!defaults)
        return;
    IKXPData *value = defaults->evaluate(nullptr);
    // Stored through setExpressionText, so the default passes no required check and raises no
    // change events. A null or invalid default leaves the record's text as it was.
    if (value && !value->isNull() && !value->isInvalid())
        setExpressionText(value->asString().trimmed());
}

void CKTBExprField::refreshExpressionText()
{
    const QString text = m_record->expressionText(m_fieldSchema);
    // An empty text may still have a parser, compiled from the schema's default expression.
    // Writing its printed form back would turn the default into the record's own text.
    if (text.isEmpty() || !m_parser)
        return;
    const QString printed = m_parser->expressionText();
    // The printed text belongs to the same compiled expression, so it goes straight to the record
    // and nothing is queued or compiled again.
    if (!printed.isEmpty() && printed != text)
        m_record->storeExpressionText(m_fieldSchema, printed);
}

// ---------------------------------------------------------------------------------------------

CKTBField *createExprField(int fieldKind, CKTBRecord *record, int index)
{
    switch (fieldKind) {
    case fkExpr: return new CKTBExprField(record, index);
    case fkCalc: return new CKTBCalcField(record, index);
    case fkNullExprData: return new CKTBNullExprDataField(record, index);
    default: return nullptr;
    }
}
