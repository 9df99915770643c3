/*
 * Computes and serves the values of table macros: custom expressions, key-value look-ups,
 * statistics or lists over records meeting a condition, and row references. Custom and statistic
 * macros store a number plus invalid and null flags in refresh, and the typed reads check those
 * flags before returning it; key-value macros read straight from their key record. List-like
 * macros own a CKTBTableMacroListData, which calls back into the owner's visitRecords and collects
 * the field objects of the records it is shown. Macros sit in containers of the context and carry
 * both a use count and a reference count, so leaveContainer has to run while the table or owner is
 * still known and before the last reference goes.
 */
#include "ktbmacros.h"
#include "kconvert.h"
#include "ki18n.h"
#include "knumeric.h"
#include "ktbconditionparser.h"
#include "ktbcontext.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbrecord.h"
#include "ktbrowrefparams.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtablecompanions.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "kxpdata.h"
#include <QSet>
#include <algorithm>
#include <stdexcept>

namespace {
namespace Msg {
constexpr const char *DataValueInvalid = "Data value invalid";
constexpr const char *VectorSubscript = "invalid vector<T> subscript";
} // namespace Msg
// Both codes are raised with the same message text, so the number is all that tells an invalid
// value from a null one.
enum Code : int { Invalid = 61, NullValue = 79 };

// Process-wide hooks, null until the setters below install them. Without a notifier,
// notifyDependants does nothing; without an evaluator, ktbEvaluateForRecord falls back to the
// record's own evaluateParser.
void (*g_notifyDependants)(CKTBContext *, CKTBMacro *) = nullptr;
IKXPData *(*g_recordEvaluator)(CKTBRecord *, CKTBParser *) = nullptr;

[[noreturn]] void raiseCode(int code) { ktbError(getKTBi18nStr(Msg::DataValueInvalid), code); }

std::vector<CKTBRefParamInfo *> paramsOf(CKTBMacroConditionParser *condition)
{
    // A null condition gives an empty list, so callers may pass definition->condition() unchecked.
    // Positions in the list equal the parameter indexes of the condition.
    std::vector<CKTBRefParamInfo *> params;
    if (condition)
        for (int32_t i = 0; i < condition->paramCount(); ++i)
            params.push_back(condition->params(i));
    return params;
}

// Writes one encoded parameter entry into an expression value of the parameter's type.
void setDataFromEntry(IKXPData *data, void *entry)
{
    if (!data)
        return;
    // A null entry is the encoding of a null parameter. It has to be caught before the switch,
    // where the pointer gets dereferenced.
    if (!entry) {
        data->setIsNull(true);
        return;
    }
    switch (data->dataType()) {
    case edtInteger: data->setAsInteger(*static_cast<const int32_t *>(entry)); break;
    case edtFloat:
    case edtDateTime: data->setAsFloat(*static_cast<const double *>(entry)); break;
    case edtString: data->setAsString(*static_cast<const QString *>(entry)); break;
    // A boolean is not stored behind the pointer: the pointer value itself is the data, 2 for true
    // and any other non-null value for false. Dereferencing it would read a meaningless address.
    case edtBoolean: data->setAsBoolean(quintptr(entry) == 2); break;
    case edtInt64: data->setAsInt64(*static_cast<const int64_t *>(entry)); break;
    case edtUInt64: data->setAsUInt64(*static_cast<const uint64_t *>(entry)); break;
    case edtGUID: data->setAsGUID(*static_cast<const GUID *>(entry)); break;
    default: break;
    }
}

// Sets the parameter values on condition and copies them into its key parts.
void bindKeyParts(CKTBMacroConditionParser *condition, void **values)
{
    // The condition and its key parts hold parameter values separately. Both must be set from the
    // same array, or the key bounds would still carry the values of an earlier call.
    condition->setParamValues(values);
    CKTBConditionParser *optimal = condition->optimalParser();
    const std::vector<CKTBConditionOptimalInfos *> *parts = optimal ? optimal->keyParts() : nullptr;
    if (!parts || !values)
        return;
    const int32_t n = condition->paramCount();
    for (CKTBConditionOptimalInfos *alternative : *parts)
        for (CKTBConditionOptimalInfo *info : alternative->infos) {
            // A bound names its parameter by index, and an index outside 0..n-1 leaves the bound
            // as it is. With lowParam 0 and highParam 1, values[0] goes into lowValue and
            // values[1] into highValue.
            if (info->lowParam >= 0 && info->lowParam < n)
                setDataFromEntry(info->lowValue, values[info->lowParam]);
            if (info->highParam >= 0 && info->highParam < n)
                setDataFromEntry(info->highValue, values[info->highParam]);
        }
}

// Takes the parameter values off a condition when the scope ends, also when an exception passes
// through. The array belongs to one macro while the condition hangs on the definition, so values
// left behind could be used for another macro or after the array is freed.
struct ConditionValuesGuard {
    CKTBMacroConditionParser *condition;
    ~ConditionValuesGuard()
    {
        if (condition)
            condition->setParamValues(nullptr);
    }
};
} // namespace

IKXPData *ktbEvaluateForRecord(CKTBRecord *record, CKTBParser *parser)
{
    const int32_t n = parser->refInfoCount();
    // An expression without references needs no record, so it is evaluated directly and the
    // installed hook is not asked.
    if (n == 0)
        return parser->evaluate(nullptr);
    if (g_recordEvaluator)
        return g_recordEvaluator(record, parser);
    return record->evaluateParser(parser);
}

void ktbSetMacroDependantsNotifier(void (*notify)(CKTBContext *, CKTBMacro *)) { g_notifyDependants = notify; }
void ktbSetRecordParserEvaluator(IKXPData *(*evaluate)(CKTBRecord *, CKTBParser *)) { g_recordEvaluator = evaluate; }

// ---------------------------------------------------------------------------------------------
// CKTBMacro

int32_t CKTBMacro::acquire()
{
    // Each use owns one reference. release and releaseUses give both back together, so a plain
    // Release must not be used to end a use.
    AddRef();
    return ++m_useCount;
}

void CKTBMacro::release()
{
    // The container is left before Release, because Release may destroy the macro; nothing may
    // touch the object afterwards. The count is 0 at this point, which still passes the m_useCount
    // >= 0 test in leaveContainer.
    if (--m_useCount == 0)
        leaveContainer();
    Release();
}

void CKTBMacro::releaseUses()
{
    // Drops all uses at once, with one Release per use. Starting from 3, the loop goes 3 to 2 to 1
    // with two Releases, then the last step goes 1 to 0, leaves the container and releases once
    // more.
    int32_t uses = m_useCount.load();
    while (uses > 1) {
        // When the exchange fails, uses is reloaded with the current count and the loop tests
        // again, so a concurrent acquire or release is not lost and no use is released twice.
        if (m_useCount.compare_exchange_weak(uses, uses - 1)) {
            Release();
            uses -= 1;
        }
    }
    // The last use is taken by an exchange too: if another thread has changed the count meanwhile,
    // that thread's release does the leaving and this call does nothing more.
    if (uses == 1 && m_useCount.compare_exchange_strong(uses, 0)) {
        leaveContainer();
        Release();
    }
}

void CKTBMacro::notifyDependants()
{
    CKTBContext *ctx = context();
    if (ctx && g_notifyDependants)
        g_notifyDependants(ctx, this);
}

QString CKTBTableMacro::providerKey()
{
    CKTBTable *t = tableObject();
    // Table Orders and macro Total give "@Orders.Total"; without a table the key is "@.Total".
    // Both arguments are replaced in a single pass, so a percent sequence inside a table name is
    // not expanded again.
    return QStringLiteral("@%1.%2").arg(t ? t->name() : QString(), static_cast<IKTBProvider *>(this)->name());
}

// ---------------------------------------------------------------------------------------------
// Number reads

void CKTBNumberMacro::raiseInvalid() { raiseCode(Code::Invalid); }
void CKTBNumberMacro::raiseNull() { raiseCode(Code::NullValue); }

void CKTBNumberMacro::checkReadable()
{
    // Invalid is tested before null, so a value carrying both flags is reported as invalid.
    if (m_flags & kInvalid)
        raiseInvalid();
    if (m_flags & kNull)
        raiseNull();
}

// ---------------------------------------------------------------------------------------------
// Custom macros

CKTBCustomMacro::~CKTBCustomMacro()
{
    // With more than 32 references in the expression, m_mask holds the address of a heap byte
    // array; otherwise it is a plain number and must not be deleted. The definition and its parser
    // must therefore still be reachable here, with the same reference count as when the mask was
    // set up.
    CKTBParser *p = m_definition ? m_definition->parser() : nullptr;
    if (m_mask != 0 && p && p->refInfoCount() > 32)
        delete[] reinterpret_cast<uint8_t *>(m_mask);
    m_mask = 0;
}

QString CKTBCustomMacro::name() { return m_definition ? m_definition->code() : QString(); }

int32_t CKTBCustomMacro::dataType()
{
    CKTBParser *p = m_definition ? m_definition->parser() : nullptr;
    // Without a compiled expression the type falls back to dtDouble, which makes the integer reads
    // refuse.
    return p ? exprTypeToDataType(p->dataType()) : dtDouble;
}

CKTBParser *CKTBCustomMacro::parser() { return m_definition ? m_definition->parser() : nullptr; }
CKTBOptimalFuncNodes *CKTBCustomMacro::optimalNodes() { return m_definition ? m_definition->optimalNodes() : nullptr; }

QString CKTBCustomMacro::asString()
{
    if (m_flags & kInvalid)
        raiseInvalid();
    // Text is the lenient read: null becomes an empty string here, while the numeric reads raise
    // an error for it.
    if (m_flags & kNull)
        return QString();
    return floatToStr(m_value);
}

double CKTBCustomMacro::asFloat()
{
    checkReadable();
    return m_value;
}

int32_t CKTBCustomMacro::asInteger()
{
    // State is checked before type, so an invalid or null macro reports that rather than a
    // disabled conversion. The type test then rejects instead of rounding a fractional result
    // silently.
    checkReadable();
    if (dataType() != dtLongInt)
        raiseDisabled();
    return int32_t(iround(m_value));
}

int64_t CKTBCustomMacro::asInt64()
{
    checkReadable();
    const int32_t type = dataType();
    if (type != dtLongInt && type != dtInt64)
        raiseDisabled();
    return iround(m_value);
}

uint64_t CKTBCustomMacro::asUInt64()
{
    checkReadable();
    const int32_t type = dataType();
    if (type != dtLongInt && type != dtUInt64)
        raiseDisabled();
    return uint64_t(iround(m_value));
}

void CKTBCustomMacro::storeValue(IKXPData *value)
{
    // A missing result counts as null. For null and invalid results m_value keeps its earlier
    // number, so it may be read only after the flags have been checked.
    if (!value) {
        m_flags = kNull;
        return;
    }
    m_flags = value->isInvalid() ? kInvalid : 0;
    if (m_flags & kInvalid)
        return;
    if (value->isNull()) {
        m_flags |= kNull;
        return;
    }
    m_value = value->asFloat();
}

void CKTBCustomMacro::refresh()
{
    CKTBParser *shared = m_definition ? m_definition->parser() : nullptr;
    CKTBParser *p = nullptr;
    // Failures end up as the invalid flag: a missing expression, an error while evaluating and an
    // error while reading the result all lead there, and the error surfaces later when a typed
    // read calls raiseInvalid.
    try {
        if (!shared)
            throw std::runtime_error("no compiled expression");
        // Evaluation runs on an acquired parser, not on the shared one, so p has to be handed back
        // below on every path. It stays null if acquire was not reached or threw.
        p = shared->acquire();
        IKXPData *result = evaluate(p);
        try {
            // The number is copied out while the parser is still held; once it is no longer busy,
            // its result may be overwritten by another evaluation.
            storeValue(result);
        } catch (...) {
            m_flags = kInvalid;
        }
    } catch (...) {
        // The failure is kept as the invalid flag; nothing leaves the refresh.
        m_flags = kInvalid;
    }
    if (p)
        p->setBusy(false);
    // Set after a failure as well, since the invalid flag is itself the computed outcome.
    m_computed = true;
}

void CKTBCustomMacro::leaveContainer()
{
    // The test relies on kLeft being negative: once it is stored below, a second call, for example
    // from the destructor after release, does not remove the macro again.
    if (m_useCount >= 0 && ownerKey()) {
        if (CKTBContext *ctx = context())
            ctx->customMacros()->removeMacro(ownerKey(), this);
    }
    m_useCount = kLeft;
}

// Called here and not in the base destructor, because by then any virtual call made by
// leaveContainer would no longer reach this class.
CKTBTableCustomMacro::~CKTBTableCustomMacro() { leaveContainer(); }

IKXPData *CKTBTableCustomMacro::evaluate(CKTBParser *p)
{
    // A constant expression works even without a table; the table is required only once there are
    // references to resolve.
    if (p->refInfoCount() == 0)
        return p->evaluate(nullptr);
    if (!m_table)
        throw std::runtime_error("macro without table");
    return m_table->evaluateParser(p);
}

CKTBRecordCustomMacro::~CKTBRecordCustomMacro() { leaveContainer(); }

IKXPData *CKTBRecordCustomMacro::evaluate(CKTBParser *p)
{
    // Unlike the table form, a record is required even for a constant expression, because this
    // test comes before ktbEvaluateForRecord looks at the reference count.
    if (!m_record)
        throw std::runtime_error("macro without record");
    return ktbEvaluateForRecord(m_record, p);
}

// ---------------------------------------------------------------------------------------------
// Key-value macros

CKTBKeyValueMacro::CKTBKeyValueMacro(CKTBTable *table, CKTBRecord *keyRecord, CKTBKeyValueMacroDef *definition)
    : m_definition(definition), m_table(table), m_keyRecord(keyRecord)
{
    // The definition and key record are held by reference and may be null; the table is a plain
    // pointer that is not counted.
    if (m_definition)
        m_definition->AddRef();
    if (m_keyRecord)
        m_keyRecord->AddRef();
    // There is nothing to calculate: each read goes to the key record, so the macro counts as
    // computed from the start.
    m_computed = true;
}

CKTBKeyValueMacro::~CKTBKeyValueMacro()
{
    // Leave first, while the definition and key record are still held, so the container never
    // deals with a macro whose parts are already released.
    leaveContainer();
    if (m_keyRecord)
        m_keyRecord->Release();
    if (m_definition)
        m_definition->Release();
}

QString CKTBKeyValueMacro::name() { return m_definition ? m_definition->code() : QString(); }

CKTBFieldSchema *CKTBKeyValueMacro::valueField()
{
    CKTBKeyValueMacroSchema *schema = m_definition ? m_definition->schema() : nullptr;
    return schema ? schema->valueField() : nullptr;
}

int32_t CKTBKeyValueMacro::dataType()
{
    CKTBFieldSchema *field = valueField();
    return field ? field->dataType() : dtDouble;
}

QString CKTBKeyValueMacro::asString()
{
    CKTBFieldSchema *f = valueField();
    // Without a key record or value field, the reads give an empty string, 0 or false instead of
    // raising an error.
    return m_keyRecord && f ? m_keyRecord->fieldAsString(f) : QString();
}

double CKTBKeyValueMacro::asFloat()
{
    CKTBFieldSchema *f = valueField();
    return m_keyRecord && f ? m_keyRecord->fieldAsFloat(f) : 0;
}

int32_t CKTBKeyValueMacro::asInteger()
{
    CKTBFieldSchema *f = valueField();
    return m_keyRecord && f ? m_keyRecord->fieldAsInteger(f) : 0;
}

int64_t CKTBKeyValueMacro::asInt64()
{
    CKTBFieldSchema *f = valueField();
    return m_keyRecord && f ? m_keyRecord->fieldAsInt64(f) : 0;
}

uint64_t CKTBKeyValueMacro::asUInt64()
{
    CKTBFieldSchema *f = valueField();
    return m_keyRecord && f ? uint64_t(m_keyRecord->fieldAsInt64(f)) : 0;
}

bool CKTBKeyValueMacro::asBoolean()
{
    CKTBFieldSchema *f = valueField();
    return m_keyRecord && f ? m_keyRecord->fieldAsBoolean(f) : false;
}

bool CKTBKeyValueMacro::isNull()
{
    CKTBFieldSchema *f = valueField();
    return m_keyRecord && f ? m_keyRecord->isFieldNull(f) : false;
}

bool CKTBKeyValueMacro::isIllegal()
{
    CKTBFieldSchema *f = valueField();
    return m_keyRecord && f ? m_keyRecord->isInvalid(f) : false;
}

void CKTBKeyValueMacro::visitRecords(IKTBVisitRecordEvent *visitor, void *argument)
{
    bool stop = false;
    if (m_keyRecord && visitor)
        visitor->visit(m_keyRecord, argument, stop);
}

void CKTBKeyValueMacro::leaveContainer()
{
    // The table serves both to find the context and as the container key, so a macro without a
    // table is just marked as left.
    if (m_useCount >= 0 && m_table)
        if (CKTBContext *ctx = m_table->context())
            ctx->keyValueMacros()->removeMacro(m_table, this);
    m_useCount = kLeft;
}

void CKTBKeyValueMacro::setKeyCode(const QString &code)
{
    if (m_definition) {
        // The definition is taken off its owner list while the code changes and put back
        // afterwards, so setCode runs as for a definition without an owner. Dependants are told
        // last, when the new code is in place.
        CKTBKeyValueMacroDefs *list = m_definition->ownerList();
        m_definition->setOwnerList(nullptr);
        m_definition->setCode(code);
        m_definition->setOwnerList(list);
    }
    notifyDependants();
}

// ---------------------------------------------------------------------------------------------
// Condition macros

CKTBConditionMacro::CKTBConditionMacro(CKTBTable *table, CKTBConditionMacroDef *definition, void **paramValues)
    : m_definition(definition), m_paramValues(paramValues), m_table(table)
{
    // The definition must not be null; this class uses it unchecked throughout. The macro also
    // takes over paramValues and frees the array in its destructor.
    m_definition->AddRef();
    if (m_table)
        m_table->AddRef();
}

CKTBConditionMacro::~CKTBConditionMacro()
{
    // The order matters: the container is left while the table is known, and the parameter values
    // are freed before the definition is released, because the condition supplies the parameter
    // list needed to free them.
    leaveContainer();
    freeUsers();
    if (m_table) {
        m_table->Release();
        m_table = nullptr;
    }
    if (m_paramValues)
        freeKeyValues(paramsOf(m_definition->condition()), m_paramValues);
    m_definition->Release();
}

void CKTBConditionMacro::freeUsers()
{
    // m_usersForm tells which member of m_users is valid: false for a single record pointer or
    // none, true for a heap vector. Deleting without this test would treat a record as a vector.
    if (m_usersForm)
        delete m_users.many;
    m_users.single = nullptr;
    m_usersForm = false;
}

CKTBFieldSchema *CKTBConditionMacro::valueField() { return m_definition->field(); }
bool CKTBConditionMacro::hasParams() { return m_definition->hasParams(); }

QString CKTBConditionMacro::paramsText()
{
    if (!m_paramValues)
        return QString();
    return keyValuesText(paramsOf(m_definition->condition()), m_paramValues);
}

QString CKTBConditionMacro::name()
{
    QString text;
    if (CKTBMacroConditionParser *condition = m_definition->condition()) {
        // The text is built with this macro's own values bound to the shared condition, so two
        // macros of one definition with different parameters get different names.
        condition->setParamValues(m_paramValues);
        ConditionValuesGuard guard{condition};
        text = condition->expressionText();
    }
    CKTBFieldSchema *field = m_definition->field();
    return formatConditionMacroCode(field ? field->name().toUpper() : QString(), text, m_definition->aggregate());
}

void CKTBConditionMacro::visitRecords(IKTBVisitRecordEvent *visitor, void *argument)
{
    if (!m_table)
        return;
    KTBVisit visit = [visitor](CKTBRecord *record, void *context, bool &stop) { visitor->visit(record, context, stop); };
    int32_t visited = 0;
    CKTBMacroConditionParser *condition = m_definition->condition();
    if (!condition) {
        // Without a condition there is nothing to bind, so no parser is acquired and a null
        // condition is passed on.
        m_matchCount = m_table->visitMatchingRecords(nullptr, nullptr, visit, argument, visited);
        return;
    }
    // A pooled parser of our own: a nested visit on the shared condition keeps its own values.
    auto *p = static_cast<CKTBMacroConditionParser *>(condition->acquire());
    // Locals are destroyed in reverse order: giveback clears the values and frees the parser
    // first, then this hold ends. The hold thus covers the whole visit.
    CKTBTempProviderHold hold(m_table->context() ? m_table->context()->tempProviders() : nullptr);
    struct Giveback {
        CKTBMacroConditionParser *p;
        ~Giveback()
        {
            p->setParamValues(nullptr);
            p->setBusy(false);
        }
    } giveback{p};
    // Binding happens after giveback exists, so an error here or during the visit still returns
    // the parser to the pool without this macro's values.
    bindKeyParts(p, m_paramValues);
    m_matchCount = m_table->visitMatchingRecords(p, nullptr, visit, argument, visited);
}

bool CKTBConditionMacro::matches(CKTBRecord *record)
{
    CKTBMacroConditionParser *condition = m_definition->condition();
    // No condition means a match, and since this is tested first, it holds even after detachOwner
    // has cleared the table. With a condition, a missing table means no match.
    if (!condition)
        return true;
    if (!m_table)
        return false;
    if (m_definition->hasParams()) {
        // This works on the shared condition rather than an acquired parser, so the guard must
        // clear the values once recordMatches has returned.
        bindKeyParts(condition, m_paramValues);
        ConditionValuesGuard guard{condition};
        return m_table->recordMatches(record, condition);
    }
    return m_table->recordMatches(record, condition);
}

void CKTBConditionMacro::detachOwner()
{
    // Cuts the macro off from its table without removing it from the container. With m_table null,
    // leaveContainer later skips the removal too, and visitRecords returns at once.
    freeUsers();
    if (m_table) {
        m_table->Release();
        m_table = nullptr;
    }
}

void CKTBConditionMacro::leaveContainer()
{
    if (m_useCount >= 0 && m_table) {
        CKTBContext *ctx = m_table->context();
        if (ctx)
            ctx->conditionMacros()->removeMacro(this);
        // m_table is cleared before the Release, so that anything triggered by releasing the table
        // finds the macro already detached and the destructor does not release it a second time.
        CKTBTable *table = m_table;
        m_table = nullptr;
        table->Release();
    }
    m_useCount = kLeft;
}

void CKTBConditionMacro::addUser(CKTBRecord *record)
{
    // Storage grows with need: the first record sits directly in m_users.single, the second
    // creates a vector of both, later ones are appended. Duplicates are not filtered, and no
    // reference is taken on the records.
    if (m_usersForm) {
        m_users.many->push_back(record);
    } else if (!m_users.single) {
        m_users.single = record;
    } else {
        auto *many = new std::vector<CKTBRecord *>{m_users.single, record};
        m_users.many = many;
        m_usersForm = true;
    }
}

void CKTBConditionMacro::removeUser(CKTBRecord *record)
{
    // The single form clears its slot without comparing, so callers must pass a record they added
    // earlier. In the vector form one matching entry is removed, and an unknown record changes
    // nothing.
    if (!m_usersForm) {
        m_users.single = nullptr;
        return;
    }
    std::vector<CKTBRecord *> &many = *m_users.many;
    auto it = std::find(many.begin(), many.end(), record);
    if (it != many.end())
        many.erase(it);
    // Shrinks back to the single form. The remaining record is read before the vector is deleted,
    // and m_usersForm is changed last to match the new content.
    if (many.size() == 1) {
        CKTBRecord *last = many.front();
        delete m_users.many;
        m_users.single = last;
        m_usersForm = false;
    }
}

int32_t CKTBConditionMacro::userCount() const
{
    if (m_usersForm)
        return int32_t(m_users.many->size());
    return m_users.single ? 1 : 0;
}

CKTBRecord *CKTBConditionMacro::userAt(int32_t index) const
{
    // In the single form only index 0 is valid, and only while a record is held; other indexes
    // raise the same error as in the vector form.
    if (!m_usersForm) {
        if (index == 0 && m_users.single)
            return m_users.single;
        throw std::out_of_range(Msg::VectorSubscript);
    }
    if (index < 0 || size_t(index) >= m_users.many->size())
        throw std::out_of_range(Msg::VectorSubscript);
    return (*m_users.many)[size_t(index)];
}

// ---- statistic form

CKTBConditionMacro_Stat::CKTBConditionMacro_Stat(CKTBTable *table, CKTBConditionMacroDef *definition,
                                                 void **paramValues)
    : CKTBConditionMacro(table, definition, paramValues)
{
    initValue();
}

void CKTBConditionMacro_Stat::initValue()
{
    // Before the first calculation a maximum or minimum has no value, so it starts out null. In
    // m_flags, bit 2 stands for null and bit 1 for invalid.
    const int32_t aggregate = definitionObject()->aggregate();
    if (aggregate == maMax || aggregate == maMin)
        m_flags |= 2;
}

int32_t CKTBConditionMacro_Stat::dataType()
{
    const int32_t aggregate = definitionObject()->aggregate();
    CKTBFieldSchema *field = definitionObject()->field();
    const int category = field ? dataTypeCategory(KTBDataType(field->dataType())) : dcFloat;
    // The order of the tests decides: a count is a whole number whatever the field type, and an
    // average skips both integer cases, so averaging 1 and 2 can yield 1.5 as dtDouble.
    if (aggregate == maCount)
        return dtLongInt;
    if (category == dcInteger && aggregate != maAverage)
        return dtLongInt;
    if (category == dcInt64 && aggregate != maAverage)
        return dtInt64;
    if (aggregate == maExist || aggregate == maUnique)
        return dtBoolean;
    return dtDouble;
}

namespace {
// Working data of one calculate run. It lives on that call's stack and reaches visit through the
// context pointer, so nothing is kept between runs.
struct StatState {
    int32_t counter = 0;
    KDecimalSum total; // Sum and Average, as the figures' decimals combine
    QSet<qint64> integers;
    QSet<quint64> unsignedIntegers;
    QSet<QString> texts;
    int kind = 0; // unique: 1 integer, 2 signed 64-bit, 3 unsigned 64-bit, 4 text
};
} // namespace

void CKTBConditionMacro_Stat::visit(CKTBRecord *record, void *context, bool &stop)
{
    auto &state = *static_cast<StatState *>(context);
    CKTBFieldSchema *field = definitionObject()->field();
    // One invalid field spoils the whole statistic: the exception ends the visit and calculate
    // turns it into the invalid flag.
    if (record->isInvalid(field))
        raiseCode(Code::Invalid);
    // Nulls are left out before any counting, so they affect neither a count nor the divisor of an
    // average.
    if (record->isFieldNull(field))
        return;
    switch (definitionObject()->aggregate()) {
    case maSum:
    case maAverage:
        state.total.add(record->fieldAsFloat(field));
        break;
    case maMax: {
        const double v = record->fieldAsFloat(field);
        // The first value is taken whatever m_value holds. Without the counter test, the maximum
        // of -5 and -3 would stay at the starting 0 instead of becoming -3.
        if (state.counter == 0 || v > m_value)
            m_value = v;
        break;
    }
    case maMin: {
        const double v = record->fieldAsFloat(field);
        if (state.counter == 0 || v < m_value)
            m_value = v;
        break;
    }
    case maCount:
        m_value += 1;
        break;
    case maExist:
        m_value = 1;
        // One non-null value settles the answer, so the remaining records need not be visited.
        stop = true;
        break;
    case maUnique: {
        bool seen = false;
        switch (state.kind) {
        case 1: {
            // Signed 32-bit and 64-bit values can share one set, since a run uses just one kind.
            // Unsigned values have their own set so that large ones keep their value.
            const qint64 v = record->fieldAsInteger(field);
            seen = state.integers.contains(v);
            state.integers.insert(v);
            break;
        }
        case 2: {
            const qint64 v = record->fieldAsInt64(field);
            seen = state.integers.contains(v);
            state.integers.insert(v);
            break;
        }
        case 3: {
            const quint64 v = record->fieldAsUInt64(field);
            seen = state.unsignedIntegers.contains(v);
            state.unsignedIntegers.insert(v);
            break;
        }
        default: {
            const QString v = record->fieldAsString(field);
            seen = state.texts.contains(v);
            state.texts.insert(v);
            break;
        }
        }
        // The first repeat decides. For 5, 7, 5 the third visit finds 5 in the set, sets the
        // result to 0 and stops.
        if (seen) {
            m_value = 0;
            stop = true;
        }
        // Returns without raising the counter; calculate takes the count for this aggregate from
        // the set sizes.
        return;
    }
    default:
        break;
    }
    ++state.counter;
}

void CKTBConditionMacro_Stat::calculate()
{
    m_flags = 0;
    const int32_t aggregate = definitionObject()->aggregate();
    // Uniqueness is assumed until a repeat is seen, so a table with no matching values counts as
    // unique. The other aggregates start at 0.
    m_value = aggregate == maUnique ? 1 : 0;
    StatState state;
    if (aggregate == maUnique) {
        CKTBFieldSchema *field = definitionObject()->field();
        const int type = field ? field->dataType() : dtString;
        const int category = dataTypeCategory(KTBDataType(type));
        // Picks the set in which visit looks for repeats. Types outside the two integer
        // categories, and a missing field, are compared by their text.
        state.kind = category == dcInteger ? 1 : category == dcInt64 ? (type == dtUInt64 ? 3 : 2) : 4;
    }
    try {
        visitRecords(static_cast<IKTBVisitRecordEvent *>(this), &state);
    } catch (...) {
        // Errors do not leave the calculation. m_value may hold a partial result now, but the flag
        // makes the reads raise an error before returning it.
        m_flags = 1;
        m_computed = true;
        return;
    }
    int32_t count = state.counter;
    // Sum and average gather in state.total, not in m_value, so the result is fetched only after
    // the visit has ended.
    if (aggregate == maSum || aggregate == maAverage)
        m_value = state.total.value();
    if (aggregate == maUnique)
        count = state.integers.size() + state.unsignedIntegers.size() + state.texts.size();
    // With no values there is no maximum or minimum, so the result becomes null rather than the
    // starting 0.
    if (count == 0 && (aggregate == maMax || aggregate == maMin))
        m_flags |= 2;
    // For 2, null and 4 the total is 6 and the counter 2, giving 3. The test on count also
    // prevents a division by zero.
    if (count > 0 && aggregate == maAverage)
        m_value /= count;
    m_computed = true;
}

void CKTBConditionMacro_Stat::refresh() { calculate(); }

void CKTBConditionMacro_Stat::checkNumber()
{
    if (m_flags & 1)
        raiseCode(Code::Invalid);
    if (m_flags & 2)
        raiseCode(Code::NullValue);
}

QString CKTBConditionMacro_Stat::asString()
{
    if (m_flags & 1)
        raiseCode(Code::Invalid);
    if (m_flags & 2)
        return QString();
    // Formats by result type: yes/no results as fixed words, dtDouble as a decimal number, and the
    // whole-number types rounded, because m_value is a double in each case.
    switch (dataType()) {
    case dtBoolean: return m_value != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case dtDouble: return floatToStr(m_value);
    default: return QString::number(qlonglong(iround(m_value)));
    }
}

double CKTBConditionMacro_Stat::asFloat()
{
    checkNumber();
    const int32_t aggregate = definitionObject()->aggregate();
    // Exist and unique results are meant to be read with asBoolean, which in turn refuses the
    // other aggregates.
    if (aggregate == maExist || aggregate == maUnique)
        raiseDisabled();
    return m_value;
}

int32_t CKTBConditionMacro_Stat::asInteger()
{
    checkNumber();
    if (dataType() != dtLongInt)
        raiseDisabled();
    return int32_t(iround(m_value));
}

int64_t CKTBConditionMacro_Stat::asInt64()
{
    checkNumber();
    const int32_t type = dataType();
    if (type != dtLongInt && type != dtInt64)
        raiseDisabled();
    return iround(m_value);
}

uint64_t CKTBConditionMacro_Stat::asUInt64()
{
    checkNumber();
    const int32_t type = dataType();
    if (type != dtLongInt && type != dtUInt64)
        raiseDisabled();
    return uint64_t(iround(m_value));
}

bool CKTBConditionMacro_Stat::asBoolean()
{
    checkNumber();
    const int32_t aggregate = definitionObject()->aggregate();
    if (aggregate != maExist && aggregate != maUnique)
        raiseDisabled();
    return m_value != 0;
}

// ---- list form

CKTBConditionMacro_List::CKTBConditionMacro_List(CKTBTable *table, CKTBConditionMacroDef *definition,
                                                 void **paramValues)
    : CKTBConditionMacro(table, definition, paramValues)
{
    initValue();
}

CKTBConditionMacro_List::~CKTBConditionMacro_List()
{
    // Someone else may still hold the list, so it is detached before this reference goes;
    // otherwise a later rebuild could call into a destroyed owner.
    if (m_list) {
        m_list->detachOwner();
        m_list->Release();
    }
}

void CKTBConditionMacro_List::initValue()
{
    // Keeps an existing list, so calling this again neither leaks it nor replaces one already
    // handed out.
    if (m_list)
        return;
    m_list = new CKTBTableMacroListData(this);
    m_list->AddRef();
}

int32_t CKTBConditionMacro_List::dataType()
{
    CKTBFieldSchema *field = definitionObject()->field();
    return field ? field->dataType() : dtString;
}

QVariant CKTBConditionMacro_List::asVariant()
{
    QVariantList items;
    for (int32_t i = 0; i < m_list->count(); ++i)
        items << m_list->variantValues(i);
    return QVariant(items);
}

void CKTBConditionMacro_List::refresh()
{
    // If the rebuild throws, m_computed is not set here, and the error passes to the caller,
    // unlike in the statistic form.
    m_list->rebuild();
    m_computed = true;
}

// ---------------------------------------------------------------------------------------------
// Row-reference macros

CKTBRowRefMacro::CKTBRowRefMacro(CKTBTable *table, CKTBRowRefMacroDef *definition)
    : m_definition(definition), m_list(new CKTBTableMacroListData(this)), m_table(table)
{
    m_definition->AddRef();
    m_list->AddRef();
    try {
        // The list is filled at construction already. Its callback enters visitRecords of this
        // object, so the definition and table members must be set beforehand, as the initializer
        // list does.
        m_list->rebuild();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the references taken above have to
        // be given back by hand.
        m_list->detachOwner();
        m_list->Release();
        m_definition->Release();
        throw;
    }
    m_computed = true;
}

CKTBRowRefMacro::~CKTBRowRefMacro()
{
    leaveContainer();
    m_list->detachOwner();
    m_list->Release();
    m_definition->Release();
}

QString CKTBRowRefMacro::caption()
{
    QStringList parts;
    // The caption lists all references, each with the qualifier, while name uses only the first
    // one, or the field name if there are none.
    for (CKTBRowRefParam *item : m_definition->params()->items())
        parts << m_definition->qualifier() + item->codeText();
    return parts.join(QStringLiteral(", "));
}

QString CKTBRowRefMacro::name()
{
    const auto &items = m_definition->params()->items();
    return items.empty() ? m_definition->fieldName() : items.front()->codeText();
}

int32_t CKTBRowRefMacro::dataType()
{
    CKTBFieldSchema *field = m_definition->field();
    return field ? field->dataType() : dtString;
}

QVariant CKTBRowRefMacro::asVariant()
{
    QVariantList items;
    for (int32_t i = 0; i < m_list->count(); ++i)
        items << m_list->variantValues(i);
    return QVariant(items);
}

void CKTBRowRefMacro::refresh()
{
    m_list->rebuild();
    m_computed = true;
}

CKTBFieldSchema *CKTBRowRefMacro::valueField() { return m_definition->field(); }

void CKTBRowRefMacro::visitRecords(IKTBVisitRecordEvent *visitor, void *argument)
{
    if (!m_table || !visitor)
        return;
    bool stop = false;
    // The record count is read once before the loops, so visitors should not add or remove records
    // during the visit.
    const int32_t count = m_table->recordCount();
    for (CKTBRowRefParam *item : m_definition->params()->items()) {
        // A first row of 0 marks a reference that points to no row.
        if (item->firstRow() == 0)
            continue;
        for (int32_t row = item->firstRow(); row <= item->lastRow(); ++row) {
            // A row past the end names no record (the table shrank since).
            if (row < 1 || row > count)
                continue;
            // Rows count from 1, records from 0. A range 3 to 6 in a table of 4 records visits
            // recordAt(2) and recordAt(3) and skips rows 5 and 6. Overlapping ranges visit a
            // record repeatedly.
            visitor->visit(m_table->recordAt(row - 1), argument, stop);
            if (stop)
                return;
        }
    }
}

void CKTBRowRefMacro::leaveContainer()
{
    if (m_useCount >= 0 && m_table)
        if (CKTBContext *ctx = m_table->context())
            ctx->rowRefMacros()->removeMacro(m_table, this);
    m_useCount = kLeft;
}

bool CKTBRowRefMacro::rowInserted(int32_t row)
{
    // The parameters adjust their own row numbers and report whether anything changed; dependants
    // are notified only then. adjustToRows and rowMoved follow the same pattern.
    const bool changed = m_definition->params()->rowInserted(row);
    if (changed)
        notifyDependants();
    return changed;
}

bool CKTBRowRefMacro::adjustToRows(const std::vector<int32_t> &rows)
{
    const bool changed = m_definition->params()->adjustToRows(rows);
    if (changed)
        notifyDependants();
    return changed;
}

bool CKTBRowRefMacro::rowMoved(int32_t from, int32_t to)
{
    const bool changed = m_definition->params()->rowMoved(from, to);
    if (changed)
        notifyDependants();
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Macro list value

CKTBTableMacroListData::~CKTBTableMacroListData() { delete m_items; }

HRESULT CKTBTableMacroListData::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPListData) {
        *out = static_cast<IKXPListData *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBTableMacroListData::copyFrom(IKXPListData *, int32_t, int32_t) {}

int32_t CKTBTableMacroListData::count() { return m_items ? m_items->count() : 0; }

IKTBProvider *CKTBTableMacroListData::itemAt(int32_t index)
{
    // All typed reads pass through this check, so a bad index, or a list that was never built,
    // raises an error instead of reading outside the list.
    if (!m_items || index < 0 || index >= m_items->count())
        throw std::out_of_range(Msg::VectorSubscript);
    return static_cast<IKTBProvider *>((*m_items)[index]);
}

bool CKTBTableMacroListData::nullValues(int32_t index) { return itemAt(index)->isNull(); }
bool CKTBTableMacroListData::invalidValues(int32_t index) { return itemAt(index)->isIllegal(); }
int32_t CKTBTableMacroListData::integerValues(int32_t index) { return itemAt(index)->asInteger(); }
int64_t CKTBTableMacroListData::int64Values(int32_t index) { return itemAt(index)->asInt64(); }
uint64_t CKTBTableMacroListData::uint64Values(int32_t index) { return itemAt(index)->asUInt64(); }
GUID CKTBTableMacroListData::guidValues(int32_t index) { return itemAt(index)->asGUID(); }
double CKTBTableMacroListData::floatValues(int32_t index) { return itemAt(index)->asFloat(); }
QString CKTBTableMacroListData::stringValues(int32_t index) { return itemAt(index)->asString(); }
bool CKTBTableMacroListData::booleanValues(int32_t index) { return itemAt(index)->asBoolean(); }
// The untyped pointer is an IKTBProvider pointer, not a CKTBField one. It must be cast back to
// IKTBProvider, as the two addresses can differ.
void *CKTBTableMacroListData::pointerValues(int32_t index) { return itemAt(index); }
// No reference is added here; a caller that keeps the pointer beyond the next rebuild must take
// its own.
IUnknown *CKTBTableMacroListData::interfaceValues(int32_t index) { return itemAt(index); }
QVariant CKTBTableMacroListData::variantValues(int32_t index) { return itemAt(index)->asVariant(); }

void CKTBTableMacroListData::visit(CKTBRecord *record, void *, bool &)
{
    // Called back by the owner during rebuild, which has created m_items by then. Records without
    // a field object are skipped, so the list can be shorter than the number of records visited.
    CKTBFieldSchema *field = m_owner ? m_owner->valueField() : nullptr;
    if (!field)
        return;
    if (CKTBField *object = record->fieldAt(field->index()))
        m_items->append(object);
}

void CKTBTableMacroListData::rebuild()
{
    if (!m_items)
        m_items = new KInterfaceObjectList<CKTBField *>(true);
    // Old items go first, so a detached list ends up empty. If the visit throws, the items
    // collected so far remain, unsorted.
    m_items->clear();
    if (!m_owner)
        return;
    m_owner->visitRecords(static_cast<IKTBVisitRecordEvent *>(this), nullptr);
    if (m_sorted)
        sortItems();
}

void CKTBTableMacroListData::sortItems()
{
    if (!m_items || m_items->count() < 2)
        return;
    std::vector<CKTBField *> items;
    for (int i = 0; i < m_items->count(); ++i)
        items.push_back((*m_items)[i]);
    // Stable sorting keeps equal items in the order in which the records were visited.
    std::stable_sort(items.begin(), items.end(), [](CKTBField *a, CKTBField *b) {
        return static_cast<IKTBField *>(a)->compare(static_cast<IKTBField *>(b)) < 0;
    });
    // Keep every item counted while the list is refilled.
    for (CKTBField *f : items)
        static_cast<IKTBProvider *>(f)->AddRef();
    m_items->clear();
    for (CKTBField *f : items) {
        m_items->append(f);
        static_cast<IKTBProvider *>(f)->Release();
    }
}

void CKTBTableMacroListData::setSorted(bool value)
{
    if (value == m_sorted)
        return;
    // Switching sorting off leaves the items in their present order; only contains changes, going
    // back to a linear search.
    if (!value) {
        m_sorted = false;
        return;
    }
    // The flag has to be set before the rebuild, which sorts only if it finds it set. On failure
    // it is taken back, because contains would otherwise run a binary search on unsorted items.
    m_sorted = true;
    try {
        rebuild();
    } catch (...) {
        m_sorted = false;
        throw;
    }
}

bool CKTBTableMacroListData::contains(const QVariant &item)
{
    // An empty or unbuilt list gives n = 0, so neither search touches m_items.
    const int32_t n = count();
    if (m_sorted) {
        int32_t low = 0, high = n - 1;
        while (low <= high) {
            const int32_t mid = low + (high - low) / 2;
            // A negative result means the item at mid sorts before the one sought, so the search
            // goes right. With 5 items it starts at mid 2 and then tries 3. This needs
            // compareVariant to order values as compare does in sortItems.
            const int32_t c = static_cast<IKTBField *>((*m_items)[mid])->compareVariant(item);
            if (c == 0)
                return true;
            if (c < 0)
                low = mid + 1;
            else
                high = mid - 1;
        }
        return false;
    }
    for (int32_t i = 0; i < n; ++i)
        if (static_cast<IKTBField *>((*m_items)[i])->compareVariant(item) == 0)
            return true;
    return false;
}
