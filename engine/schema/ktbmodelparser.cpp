/*
 * Parses an expression text with the engine, ties its variables to a reference list and supplies
 * their values when the tree runs. During a parse the engine asks for each variable's type; the
 * answer adds or reuses a list entry, and the node's tag stores that entry's index, so list order
 * and tags must stay in step. Evaluation uses the same index to pick a provider from an array or a
 * field of a record. A busy parser hands out clones, and a second thread can install its own
 * copies and compiled programs. The tree can also be printed back as text with current names, or
 * rewritten so that key comparisons with -1 compare with null.
 */
#include "ktbmodelparser.h"
#include "ktbmodelfunctions.h"
#include "ktbmacrodefs.h"
#include "ktbrowrefparams.h"
#include "ki18n.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbsymbolrefs.h"
#include "kxpdata.h"
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include "kxpengineinterfaces.h"
#include "kxpfunction.h"
#include "kxpfunctionnode.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "kxpparser.h"
#include "ktbfieldinterfaces.h"
#include "ktbfield.h"
#include "ktbrecord.h"
#include <QStringList>
#include <atomic>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {
// Shared by all threads, hence atomic. While it is null, isModelFunction answers false for every
// function.
std::atomic<CKTBParser::ModelFunctionTest> g_modelFunctionTest{nullptr};

constexpr const char *kMsgMacroConditionInvalid = "Macro[%s] condition invalid";
constexpr int kCodeMacroConditionInvalid = 9;

CKXPCustomNode *obj(IKXPNode *node) { return CKXPCustomNode::fromInterface(node); }

// Gives a null string for other node kinds and for a node without its function object, so callers
// can compare the result without testing first.
QString functionName(CKXPCustomNode *node)
{
    if (auto *call = dynamic_cast<CKXPFuncNode *>(node))
        return call->functionObj() ? call->functionObj()->name() : QString();
    if (auto *bin = dynamic_cast<CKXPBinaryOperatorNode *>(node))
        return bin->binaryOperatorObj() ? bin->binaryOperatorObj()->name() : QString();
    return QString();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBExprParser

CKTBExprParser::CKTBExprParser(IKXPEngine *engine)
{
    // Without an engine the object starts with no engine parser; clone() uses this state and
    // supplies one through setEngineParser.
    if (engine) {
        m_engineParser = engine->createParser();
        registerBrackets();
    }
}

CKTBExprParser::~CKTBExprParser() { releaseEngineParser(); }

void CKTBExprParser::registerBrackets()
{
    if (!m_engineParser)
        return;
    // Keeps bracketed text within one variable name, so a condition macro reaches bindVariable as
    // a single node whose name contains "[".
    m_engineParser->registerIgnoreCodeDelimiter('[', ']');
    m_engineParser->registerIgnoreCodeDelimiter('{', '}');
}

// The downcast presumes that the engine parser held is a CKXPParser; one of another class must not
// be handed to setEngineParser.
CKXPParser *CKTBExprParser::engineParserObj() const { return static_cast<CKXPParser *>(m_engineParser); }

IKXPEngine *CKTBExprParser::engine() const
{
    CKXPParser *p = engineParserObj();
    return p && p->engineObj() ? static_cast<IKXPEngine *>(p->engineObj()) : nullptr;
}

IKXPNode *CKTBExprParser::rootNode() const
{
    CKXPParser *p = engineParserObj();
    return p && p->rootObj() ? static_cast<IKXPNode *>(p->rootObj()) : nullptr;
}

// 0 stands for "no type", here without an engine parser and in bindVariable for a name that could
// not be resolved.
uint8_t CKTBExprParser::dataType() const { return m_engineParser ? m_engineParser->resultDataType() : 0; }

IKXPData *CKTBExprParser::value() const
{
    CKXPParser *p = engineParserObj();
    CKXPCustomData *data = p ? p->resultObj() : nullptr;
    return data ? static_cast<IKXPData *>(data) : nullptr;
}

// Takes over the caller's reference without adding one. The old parser is released first, so
// passing the parser already held needs an extra reference on it.
void CKTBExprParser::setEngineParser(IKXPParser *parser)
{
    releaseEngineParser();
    m_engineParser = parser;
}

void CKTBExprParser::releaseEngineParser() { kSafeRelease(m_engineParser); }

// ---------------------------------------------------------------------------------------------
// CKTBParser

CKTBParser::CKTBParser(IKXPEngine *engine) : CKTBExprParser(engine) {}
CKTBParser::CKTBParser() = default;

// Releases references and the engine parser first, then the clones, which hold their own counts on
// both kinds of object.
CKTBParser::~CKTBParser()
{
    detach();
    clearClones();
}

void CKTBParser::setModelFunctionTest(ModelFunctionTest test) { g_modelFunctionTest.store(test); }

// ---------------------------------------------------------------------------------------------
// Copies for a second thread

namespace {
// Not owned. Each thread has its own pointer, so installing copies on one thread leaves the others
// on the original parsers.
thread_local const CKTBParserCopies *t_parserCopies = nullptr;

// A model-aware function reads the model through its own paths.
bool readsTheModel(IUnknown *function)
{
    // A node without its function object counts as reading the model, which keeps an unknown
    // function out of the parallel path.
    if (!function)
        return true;
    if (CKTBParser::isModelFunction(function))
        return true;
    void *out = nullptr;
    // The query serves as a test alone, so the reference it yields is given back at once.
    if (function->QueryInterface(IID_IKTBFunction, &out) == S_OK && out) {
        static_cast<IUnknown *>(out)->Release();
        return true;
    }
    return false;
}

// Walks the whole subtree: one model-reading function or operator, or a node kind not listed here,
// rejects the expression. A missing child counts as acceptable.
bool parallelSafeNode(CKXPCustomNode *node)
{
    if (!node)
        return true;
    switch (node->nodeType()) {
    case ntConst:
    case ntVariable:
        return true;
    case ntBinaryOperator: {
        auto *bin = dynamic_cast<CKXPBinaryOperatorNode *>(node);
        if (!bin || readsTheModel(bin->binaryOperatorObj()
                                      ? static_cast<IKXPBinaryOperator *>(bin->binaryOperatorObj())
                                      : nullptr))
            return false;
        return parallelSafeNode(bin->leftNodeObj()) && parallelSafeNode(bin->rightNodeObj());
    }
    case ntLeftUnaryOperator:
    case ntRightUnaryOperator: {
        auto *unary = dynamic_cast<CKXPUnaryOperatorNode *>(node);
        if (!unary || readsTheModel(unary->unaryOperatorObj()
                                        ? static_cast<IKXPUnaryOperator *>(unary->unaryOperatorObj())
                                        : nullptr))
            return false;
        return parallelSafeNode(unary->operandObj());
    }
    case ntFunction: {
        auto *call = dynamic_cast<CKXPFuncNode *>(node);
        if (!call || !call->functionObj() || readsTheModel(static_cast<IKXPFunction *>(call->functionObj())))
            return false;
        for (int32_t i = 0; i < call->paramCount(); ++i)
            if (!parallelSafeNode(call->paramsObj()->itemObjs(i)))
                return false;
        return true;
    }
    default:
        return false;
    }
}
} // namespace

// One compiled program paired with its own scratch area. The program may be shared between
// threads, while each instance, with its scratch, serves one run at a time.
class CKTBSharedProgram {
public:
    explicit CKTBSharedProgram(std::shared_ptr<KXPProgram> program)
        : m_program(std::move(program)), m_scratch(*m_program)
    {
    }
    // Null when the program declines the run. The result comes from the scratch area, so it has to
    // be used before the next run of this instance.
    IKXPData *run(KXPVarReader *reader)
    {
        return m_program->runShared(reader, m_scratch) ? static_cast<IKXPData *>(m_scratch.result()) : nullptr;
    }

private:
    // Kept even if the parser compiles afresh while the thread runs it.
    std::shared_ptr<KXPProgram> m_program;
    // Built from *m_program, so it must stay declared after it: members are initialised in
    // declaration order.
    KXPProgram::Scratch m_scratch;
};

// Frees the copies and program wrappers; the original parsers, which serve as keys, belong to
// others.
CKTBParserCopies::~CKTBParserCopies()
{
    for (Entry &entry : m_copies) {
        delete entry.shared;
        delete entry.copy;
    }
}

// Adds a copy and, where the engine offers one, a compiled program for parser. A parser already
// entered is left as it is. Entries stay sorted by the original's address because the lookups
// search by halving.
void CKTBParserCopies::prepare(CKTBParser *parser)
{
    auto at = std::lower_bound(m_copies.begin(), m_copies.end(), parser,
                               [](const Entry &e, CKTBParser *p) { return e.original < p; });
    if (at != m_copies.end() && at->original == parser)
        return;
    // The unique pointers keep both objects until the insertion has succeeded; a throw before that
    // frees them, and afterwards the entry owns them.
    std::unique_ptr<CKTBParser> copy(parser->clone());
    // Compiled as the record evaluations bind it.
    std::unique_ptr<CKTBSharedProgram> shared;
    if (CKXPParser *engineParser = parser->engineParserObj()) {
        engineParser->setVarSource(parser);
        if (std::shared_ptr<KXPProgram> program = engineParser->sharedProgram())
            shared.reset(new CKTBSharedProgram(std::move(program)));
    }
    // Inserting at the position found keeps the order, and that position is still valid since
    // nothing in between touches the list.
    m_copies.insert(at, Entry{parser, copy.get(), shared.get()});
    copy.release();
    shared.release();
}

namespace {
// Relies on the order prepare() keeps. The position found may belong to a larger address, hence
// the second test before it counts as a hit.
template <class Entries> auto ktbFindParserCopy(const Entries &copies, CKTBParser *parser) -> decltype(copies.begin())
{
    auto at = std::lower_bound(copies.begin(), copies.end(), parser,
                               [](const typename Entries::value_type &e, CKTBParser *p) { return e.original < p; });
    return at != copies.end() && at->original == parser ? at : copies.end();
}
} // namespace

CKTBParser *CKTBParserCopies::copyOf(CKTBParser *parser) const
{
    auto at = ktbFindParserCopy(m_copies, parser);
    return at != m_copies.end() ? at->copy : nullptr;
}

CKTBSharedProgram *CKTBParserCopies::sharedOf(CKTBParser *parser) const
{
    auto at = ktbFindParserCopy(m_copies, parser);
    return at != m_copies.end() ? at->shared : nullptr;
}

// Applies to the calling thread until called again. The set is not owned and must outlive its use
// there; null returns the thread to the originals.
void ktbUseParserCopies(const CKTBParserCopies *copies) { t_parserCopies = copies; }

// Falls back to the parser itself when the thread has no set or the set has no entry for it.
CKTBParser *ktbEvaluationParser(CKTBParser *parser)
{
    if (!t_parserCopies || !parser)
        return parser;
    CKTBParser *copy = t_parserCopies->copyOf(parser);
    return copy ? copy : parser;
}

// Null when the thread uses no set, the parser was not prepared, or the engine gave no program for
// it; test it before calling ktbRunShared.
CKTBSharedProgram *ktbSharedProgram(CKTBParser *parser)
{
    return t_parserCopies && parser ? t_parserCopies->sharedOf(parser) : nullptr;
}

// program must not be null.
IKXPData *ktbRunShared(CKTBSharedProgram *program, KXPVarReader *reader) { return program->run(reader); }

// Two conditions: every reference is a plain field, so a macro or parameter rejects the
// expression, and the tree holds no function or operator that reads the model.
bool ktbParallelSafeExpression(CKTBParser *parser)
{
    if (!parser || !parser->engineParserObj())
        return false;
    for (int32_t i = 0; i < parser->refInfoCount(); ++i)
        if (parser->refVarInfos(i)->kind() != rkField)
            return false;
    return parallelSafeNode(CKXPCustomNode::fromInterface(parser->rootNode()));
}

bool CKTBParser::isModelFunction(IUnknown *function)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces the test in between.
    ModelFunctionTest test = g_modelFunctionTest.load();
    return function && test && test(function);
}

// Looks at the direct parent alone. In F(Qty + 1) with a model function F, the parent of Qty is
// "+", so the answer is false unless "+" is itself a model operator.
bool CKTBParser::feedsModelFunction(IKXPNode *node)
{
    CKXPCustomNode *n = obj(node);
    CKXPCustomNode *parent = n ? n->parentObj() : nullptr;
    if (!parent)
        return false;
    if (auto *call = dynamic_cast<CKXPFuncNode *>(parent))
        return isModelFunction(call->functionObj() ? static_cast<IKXPFunction *>(call->functionObj()) : nullptr);
    if (auto *bin = dynamic_cast<CKXPBinaryOperatorNode *>(parent))
        return isModelFunction(bin->binaryOperatorObj() ? static_cast<IKXPBinaryOperator *>(bin->binaryOperatorObj()) : nullptr);
    return false;
}

HRESULT CKTBParser::_QueryInterface(REFIID iid, void **out) { return CKTBExprParser::_QueryInterface(iid, out); }

void CKTBParser::releaseRefs()
{
    // Each entry leaves the list before its release, so the list does not hold a pointer whose
    // count was already given up.
    while (!m_refs.empty()) {
        CKTBRefInfo *ref = m_refs.back();
        m_refs.pop_back();
        static_cast<CKTBRefVarInfo *>(ref)->release();
    }
}

// The list is emptied under the lock but the clones are deleted outside it, so their destructors
// run without holding m_evalLock. Clones not owned are just forgotten.
void CKTBParser::clearClones()
{
    std::vector<CKTBParser *> clones;
    {
        QMutexLocker lock(&m_evalLock);
        clones.swap(m_clones);
    }
    if (m_ownsClones)
        for (CKTBParser *clone : clones)
            delete clone;
}

// Existing references are dropped before the new tree is built. The caller's handlers are reached
// through this parser's own callbacks, which lets bindVariable reuse entries and adjust types
// around them.
void CKTBParser::parse(const QString &text, IKXPQueryVarDataTypeEvent *varTypeContext,
                       IKXPQueryConstValueEvent *constContext)
{
    if (!engineParser())
        return;
    // The list follows the tree: a parse binds afresh, reusing nothing of an earlier tree.
    releaseRefs();
    KTBParseContexts contexts;
    contexts.varTypeContext = varTypeContext;
    contexts.constContext = constContext;
    contexts.parser = this;
    // A handler the caller did not give is passed as null, so the matching callback is not
    // registered. Without varTypeContext the reference list stays empty.
    engineParser()->setExpression(text, varTypeContext ? static_cast<IKXPQueryVarDataTypeEvent *>(this) : nullptr,
                                  constContext ? static_cast<IKXPQueryConstValueEvent *>(this) : nullptr,
                                  &contexts, nullptr, nullptr);
}

CKTBParser *CKTBParser::newInstance() { return new CKTBParser; }

// The engine tree is duplicated while the references are shared by count. They are copied in the
// same order, because the tags in the copied tree index this list.
CKTBParser *CKTBParser::clone()
{
    CKTBParser *copy = newInstance();
    try {
        if (CKXPParser *p = engineParserObj()) {
            CKXPParser *engineCopy = p->clone();
            // Takes the reference that setEngineParser then owns.
            engineCopy->AddRef();
            copy->setEngineParser(static_cast<IKXPParser *>(engineCopy));
        }
        for (CKTBRefInfo *ref : m_refs) {
            static_cast<CKTBRefVarInfo *>(ref)->addRef();
            copy->m_refs.push_back(ref);
        }
    } catch (...) {
        // Deleting the half-built copy gives back the references and the engine parser it had
        // taken so far.
        delete copy;
        throw;
    }
    return copy;
}

// Runs from the destructor, so nothing may escape. The two steps are guarded separately: a failure
// while releasing references still lets the engine parser go.
int32_t CKTBParser::detach()
{
    try {
        releaseRefs();
    } catch (...) {
    }
    try {
        releaseEngineParser();
    } catch (...) {
    }
    return 0;
}

// values holds one provider per reference, in list order, and must stay valid during the call; a
// null entry reads as null. The returned data is handed out without an added reference.
IKXPData *CKTBParser::evaluate(IKTBProvider *const *values)
{
    IKXPParser *p = engineParser();
    if (!p)
        return nullptr;
    p->setOnQueryVarValue(static_cast<IKXPQueryVarValueEvent *>(this));
    p->setQueryVarValueContext(const_cast<IKTBProvider **>(values));
    p->evaluate(nullptr, nullptr, nullptr);
    return value();
}

namespace {
// The context of a slot-fed evaluation. It stands where the provider array would, its first
// word a marker no provider pointer can equal, so that re-entrant evaluations of clones through
// the same parser object each carry their own.
struct KTBSlotValues {
    // Must stay the first member: slotValuesOf reads the first word of the context to tell this
    // struct from a provider array.
    const void *marker;
    CKTBRecord *record;
    CKTBFieldSchema *const *fields;
    // Field objects fetched during the run. They are released with the struct, so providers handed
    // to nodes last for the whole evaluation.
    std::vector<CKTBField *> held;
    ~KTBSlotValues()
    {
        for (CKTBField *field : held)
            static_cast<IKTBField *>(field)->Release();
    }
};
// Its address is the marker; the value is not read.
const char kSlotMarker = 0;

// Reads the record's fields a compiled program binds straight from their slots, as a record's
// own evaluation does: an operand read by an operator needs no field object.
class KTBSlotFieldReader final : public KXPVarReader {
public:
    KTBSlotFieldReader(CKTBRecord *record, CKTBFieldSchema *const *fields, size_t count)
        : m_record(record), m_schema(record->tableSchema()), m_fields(fields), m_count(count)
    {
    }
    // False sends the variable to its node, which then asks queryVarValue.
    bool readVar(int32_t slot, uint8_t varType, uint8_t read, KXPProgram::Reg &r) override
    {
        // A reference without a field is left to its node, which answers null.
        if (slot < 0 || size_t(slot) >= m_count || !m_fields[slot])
            return false;
        return m_record->readForProgram(m_fields[slot], m_schema, varType, read, r);
    }

private:
    CKTBRecord *m_record;
    CKTBTableSchema *m_schema;
    CKTBFieldSchema *const *m_fields;
    size_t m_count;
};

const KTBSlotValues *slotValuesOf(void *context, size_t refCount)
{
    // With no references the provider array may be empty, so its first word must not be read.
    if (!context || refCount == 0)
        return nullptr;
    auto *values = static_cast<const void *const *>(context);
    return values[0] == &kSlotMarker ? static_cast<const KTBSlotValues *>(context) : nullptr;
}
} // namespace

// fields holds one entry per reference, in list order, and a null entry reads as null. Unlike
// evaluate(), plain operands can come straight from the record without creating field objects.
IKXPData *CKTBParser::evaluateOnRecord(CKTBRecord *record, CKTBFieldSchema *const *fields)
{
    IKXPParser *p = engineParser();
    if (!p)
        return nullptr;
    KTBSlotValues slots{&kSlotMarker, record, fields, {}};
    // A compiled program reads the plain field operands through the reader.
    CKXPParser *engineObject = engineParserObj();
    // Makes the engine ask bindVar of this parser which variables a compiled program may read
    // through the reader.
    engineObject->setVarSource(this);
    KTBSlotFieldReader reader(record, fields, m_refs.size());
    // The previous reader and context are saved because an evaluation can run inside another; both
    // the normal and the throwing path put them back.
    KXPVarReader *previousReader = engineObject->varReader();
    // The context and the reader must not outlive the values on this stack.
    void *previous = p->queryVarValueContext();
    p->setOnQueryVarValue(static_cast<IKXPQueryVarValueEvent *>(this));
    p->setQueryVarValueContext(&slots);
    engineObject->setVarReader(&reader);
    try {
        p->evaluate(nullptr, nullptr, nullptr);
    } catch (...) {
        engineObject->setVarReader(previousReader);
        p->setQueryVarValueContext(previous);
        throw;
    }
    engineObject->setVarReader(previousReader);
    p->setQueryVarValueContext(previous);
    return value();
}

// Each token passes through translateToken, so the text shows the names that references hold now
// rather than those first parsed.
QString CKTBParser::expressionText()
{
    IKXPParser *p = engineParser();
    return p ? p->expression(static_cast<IKXPTransTokenEvent *>(this), 0) : QString();
}

CKTBRefInfo *CKTBParser::refInfos(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_refs.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return m_refs[size_t(index)];
}

// The downcast holds because bindVariable and clone, which fill the list, add CKTBRefVarInfo
// objects.
CKTBRefVarInfo *CKTBParser::refVarInfos(int32_t index) const
{
    return static_cast<CKTBRefVarInfo *>(refInfos(index));
}

// Null for a node that is not a variable and for a tag outside the list, so callers can pass any
// node.
CKTBRefVarInfo *CKTBParser::nodeRef(IKXPNode *node) const
{
    if (!node || node->nodeType() != ntVariable)
        return nullptr;
    const int32_t tag = node->tag();
    if (tag < 0 || size_t(tag) >= m_refs.size())
        return nullptr;
    return static_cast<CKTBRefVarInfo *>(m_refs[size_t(tag)]);
}

// ----- evaluation pool

CKTBParser *CKTBParser::acquire()
{
    // Choosing and marking happen under one lock, so two callers cannot get the same parser. The
    // parser itself is used first, then an idle clone, then a new one: three evaluations at once
    // use this parser and two clones. The caller returns its parser with setBusy(false).
    QMutexLocker lock(&m_evalLock);
    if (!m_busy) {
        m_busy = true;
        return this;
    }
    CKTBParser *chosen = nullptr;
    for (CKTBParser *clone : m_clones)
        if (!clone->isBusy())
            chosen = clone;
    if (!chosen) {
        // The new clone stays in the list after use, so the pool grows with the number of
        // evaluations that overlap.
        chosen = clone();
        m_clones.push_back(chosen);
    }
    // Locks the clone's own mutex, not the one held here.
    chosen->setBusy(true);
    return chosen;
}

void CKTBParser::setBusy(bool value)
{
    QMutexLocker lock(&m_evalLock);
    m_busy = value;
}

bool CKTBParser::isBusy()
{
    QMutexLocker lock(&m_evalLock);
    return m_busy;
}

int32_t CKTBParser::cloneCount()
{
    QMutexLocker lock(&m_evalLock);
    return int32_t(m_clones.size());
}

// ----- binding

void CKTBParser::onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *context)
{
    // The context is the KTBParseContexts that parse() passed to the engine.
    bindVariable(node, dataType, static_cast<KTBParseContexts *>(context));
}

void CKTBParser::onQueryConstValue(const QString &name, QString &value, void *context)
{
    queryConstValue(name, value, context);
}

void CKTBParser::onTransToken(IKXPNode *node, QString &token, int32_t argument)
{
    translateToken(node, token, argument);
}

void CKTBParser::onQueryVarValue(IKXPVarNode *node, void *context) { queryVarValue(node, context); }

// Gives equal macros one spelling, so that they share a reference: "qty[ a=1 ].Sum" and "Qty[A =
// 1].Sum" yield the same text. Text that is no condition macro comes back unchanged, and so does a
// condition, apart from the name, when there is no engine to re-emit it.
QString CKTBParser::canonicalConditionMacroName(const QString &text)
{
    QString name, condition;
    int32_t aggregate = 0;
    if (!splitConditionMacroCode(text, name, condition, aggregate))
        return text;
    QString emitted = condition;
    if (!condition.isEmpty() && engine()) {
        // Re-emitted without binding: spellings differing only in case and spacing meet.
        CKTBExprParser plain(engine());
        CKTBUpperCaseConditionMacroCode upper;
        plain.engineParser()->setExpression(condition, nullptr, nullptr, nullptr, nullptr, nullptr);
        emitted = plain.engineParser()->expression(static_cast<IKXPTransTokenEvent *>(&upper), 0);
    }
    return formatConditionMacroCode(name.toUpper(), emitted, aggregate);
}

// Names match without regard to case. With value types in use, one field may have two entries: in
// F(Qty) + Qty with a model function F, the first Qty keeps a provider type and the second needs a
// value type, so the first entry is passed over and -1 asks for a new one.
int32_t CKTBParser::findRef(const QString &name, bool containsBracket, bool feedsModel)
{
    for (size_t i = 0; i < m_refs.size(); ++i) {
        auto *ref = static_cast<CKTBRefVarInfo *>(m_refs[i]);
        if (ref->fullName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (containsBracket || ref->kind() != rkField || !usesValueTypes())
            return int32_t(i);
        if (isProviderType(ref->dataType()) == feedsModel)
            return int32_t(i);
    }
    return -1;
}

void CKTBParser::bindVariable(IKXPVarNode *node, uint8_t &dataType, KTBParseContexts *contexts)
{
    QString name = node->name();
    const bool bracket = name.contains(QLatin1Char('['));
    if (bracket) {
        name = canonicalConditionMacroName(name);
        // The tree stores the canonical name too, so it agrees with the name findRef searches for.
        node->setName(name);
    }
    const bool feedsModel = feedsModelFunction(node);
    // A repeated variable shares its entry: in Qty + Qty both nodes get the same tag, and the
    // handler is asked once.
    const int32_t found = findRef(name, bracket, feedsModel);
    if (found >= 0) {
        dataType = refVarInfos(found)->dataType();
        node->setTag(found);
        return;
    }
    if (!contexts || !contexts->varTypeContext)
        return;
    // The handler answers in two parts, the type through its argument and the reference through
    // m_pendingRef. It is cleared before the call so that an earlier reference cannot be mistaken
    // for this answer.
    m_pendingRef = nullptr;
    uint8_t type = 0;
    contexts->varTypeContext->onQueryVarDataType(node, type, contexts);
    CKTBRefVarInfo *ref = m_pendingRef;
    m_pendingRef = nullptr;
    if (type == 0 || !ref) {
        // A count of zero means nobody holds the rejected reference, so it is freed here; a
        // counted one belongs to its holders.
        if (ref && ref->refCount() == 0)
            delete ref;
        dataType = 0;
        return;
    }
    // Outside a model function a field is read as a plain value. The reference is changed along
    // with the node's type, since findRef tells the two entries of a field apart by it.
    if (ref->kind() == rkField && usesValueTypes() && !feedsModel) {
        type = providerToValueType(type);
        ref->setDataType(type);
    }
    ref->addRef();
    m_refs.push_back(ref);
    // The tag is the position just filled, so entries may be appended but not reordered or removed
    // while the tree lives.
    node->setTag(int32_t(m_refs.size() - 1));
    dataType = type;
}

void CKTBParser::queryConstValue(const QString &name, QString &value, void *context)
{
    // Without a handler the value stays as the engine passed it.
    auto *contexts = static_cast<KTBParseContexts *>(context);
    if (contexts && contexts->constContext)
        contexts->constContext->onQueryConstValue(name, value, contexts);
}

void CKTBParser::queryVarValue(IKXPVarNode *node, void *context)
{
    const int32_t tag = node->tag();
    // The context is either the slot struct of evaluateOnRecord or the provider array of
    // evaluate(); the marker decides before anything else is read from it.
    if (const KTBSlotValues *slots = slotValuesOf(context, m_refs.size())) {
        CKTBFieldSchema *field = tag >= 0 && size_t(tag) < m_refs.size() ? slots->fields[tag] : nullptr;
        if (!field) {
            node->setAsVariant(QVariant());
            node->setIsNull(true);
            return;
        }
        const uint8_t type = node->dataType();
        // These cases need a field object: a node of provider type takes the object itself, and a
        // table field is read through its provider. The object is put in held, which releases it
        // after the run.
        if (isProviderType(type) || isProviderListType(type) || field->dataType() == dtTable) {
            CKTBField *object = slots->record->fieldRef(field->index());
            const_cast<KTBSlotValues *>(slots)->held.push_back(object);
            IKTBProvider *provider = static_cast<IKTBProvider *>(object);
            if (isProviderType(type) || isProviderListType(type))
                node->setAsInterface(provider);
            else if (provider->isNull())
                node->setIsNull(true);
            else
                node->setAsVariant(provider->asVariant());
            return;
        }
        CKTBRecord *record = slots->record;
        // Tested before the typed reads, whose plain numbers cannot express null.
        if (record->isFieldNull(field)) {
            node->setIsNull(true);
            return;
        }
        // The typed forms of what the value's variant would convert to.
        const int slotType = field->fieldKind() == fkEnum ? int(dtLongInt) : field->dataType();
        const KTBDataCategory category = dataTypeCategory(KTBDataType(slotType));
        // The shortcuts apply when node type and stored type agree. A float node over an integer
        // field matches none of them and goes through the variant at the end.
        if (type == edtInteger && category == dcInteger) {
            node->setAsInteger(record->fieldAsInteger(field));
            return;
        }
        if ((type == edtFloat || type == edtDateTime) && (category == dcFloat || category == dcDateTime)) {
            node->setAsFloat(record->fieldAsFloat(field));
            return;
        }
        if (type == edtInt64 && slotType == dtInt64) {
            node->setAsInt64(record->fieldAsInt64(field));
            return;
        }
        const bool textSlot = slotType == dtString || slotType == dtText;
        if (type == edtString && textSlot && field->fieldKind() != fkNestedTable) {
            // A null text reads as null, as its variant would.
            const QString text = record->fieldAsString(field);
            if (text.isNull())
                node->setIsNull(true);
            else
                node->setAsString(text);
            return;
        }
        node->setAsVariant(record->fieldAsVariant(field));
        return;
    }
    auto *values = static_cast<IKTBProvider *const *>(context);
    // One entry per reference is expected; a missing array, a tag out of range and a null entry
    // all read as null.
    IKTBProvider *provider = (values && tag >= 0 && size_t(tag) < m_refs.size()) ? values[tag] : nullptr;
    if (!provider) {
        node->setAsVariant(QVariant());
        node->setIsNull(true);
        return;
    }
    const uint8_t type = node->dataType();
    // Comes before the null test: a node of provider type receives the provider even when its
    // value is null.
    if (isProviderType(type) || isProviderListType(type)) {
        node->setAsInterface(provider);
        return;
    }
    if (provider->isNull()) {
        node->setIsNull(true);
        return;
    }
    node->setAsVariant(provider->asVariant());
}

// Tells whether a compiled program may read a field directly for a node of provider type. An
// integer field under edtFloatProvider qualifies for rdFloat but not for rdInt64; an Int64 field
// under edtIntegerProvider qualifies for rdInt64 alone. Value types answer false and stay with
// their nodes.
bool CKTBParser::providerFieldReads(uint8_t type, int category, uint8_t read)
{
    const bool integer = category == dcInteger, wide = category == dcInteger || category == dcInt64;
    switch (type) {
    case edtIntegerProvider: return read == KXPProgram::rdInt64 ? wide : integer;
    case edtInt64Provider: return wide;
    case edtFloatProvider:
    case edtDateTimeProvider:
        return read == KXPProgram::rdFloat && (wide || category == dcFloat || category == dcDateTime);
    default: return false;
    }
}

// Returns the slot that KTBSlotFieldReader later uses as an index into fields, which is the node's
// tag; -1 leaves the variable to its node. Macros, parameters and table fields get -1.
int32_t CKTBParser::bindVar(CKXPVarNode *node, uint8_t read)
{
    CKTBRefVarInfo *ref = nodeRef(static_cast<IKXPNode *>(static_cast<CKXPCustomNode *>(node)));
    if (!ref || ref->kind() != rkField)
        return -1;
    CKTBFieldSchema *field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
    if (!field || field->dataType() == dtTable)
        return -1;
    const int category = dataTypeCategory(KTBDataType(field->dataType()));
    return providerFieldReads(node->dataType(), category, read) ? node->tag() : -1;
}

void CKTBParser::translateToken(IKXPNode *node, QString &token, int32_t)
{
    // A node without a reference keeps the token it came with.
    CKTBRefVarInfo *ref = nodeRef(node);
    if (!ref)
        return;
    auto *macroRef = dynamic_cast<CKTBRefMacroInfo *>(ref);
    // Key-value and row-reference macros print what their definitions hold now, so that texts
    // follow renamed keys and moved rows.
    if (ref->kind() == rkKeyValueMacro && macroRef) {
        // Updates the reference itself, so the fullName() at the end already gives the current
        // key.
        if (auto *definition = dynamic_cast<CKTBKeyValueMacroDef *>(macroRef->definition()))
            ref->setName(definition->code());
    } else if (ref->kind() == rkRowRefMacro && macroRef) {
        auto *definition = dynamic_cast<CKTBRowRefMacroDef *>(macroRef->definition());
        const auto *items = definition && definition->params() ? &definition->params()->items() : nullptr;
        if (items && !items->empty()) {
            auto *custom = dynamic_cast<CKXPCustomNode *>(node);
            CKXPCustomNode *parent = custom ? custom->parentObj() : nullptr;
            const bool argument = parent && parent->nodeType() == ntFunction;
            QStringList codes;
            for (CKTBRowRefParam *item : *items)
                codes << definition->qualifier() + item->codeText();
            // Items Qty3 and Qty4 print as "Qty3, Qty4" inside a function call and as a sum
            // elsewhere. With no items the stored full name is printed.
            token = codes.join(argument ? QStringLiteral(", ") : QStringLiteral(" + "));
            // Under an operator the sum needs parentheses: 2 * (Qty3 + Qty4) would otherwise read
            // as 2 * Qty3 + Qty4.
            if (codes.size() > 1 && parent && !argument)
                token = QLatin1Char('(') + token + QLatin1Char(')');
            return;
        }
    }
    token = ref->fullName();
}

// ----- null-key rewrite

bool CKTBParser::isKeyRef(IKXPNode *node) const
{
    // True for a field or parameter reference whose field is a foreign key or an enum; a reference
    // without a field answers false.
    CKTBRefVarInfo *ref = nodeRef(node);
    if (!ref)
        return false;
    CKTBFieldSchema *field = nullptr;
    if (ref->kind() == rkField)
        field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
    else if (ref->kind() == rkParam)
        field = static_cast<CKTBRefParamInfo *>(ref)->fieldSchema();
    if (!field)
        return false;
    const int32_t kind = field->fieldKind();
    return kind == fkForeignKey || kind == fkEnum;
}

namespace {
bool isMinusOne(CKXPCustomNode *node)
{
    // A constant that is the whole expression is excluded, as there is no parent in which to
    // replace it. Float and text constants do not match either.
    if (!node || node->nodeType() != ntConst || !node->parentObj())
        return false;
    const uint8_t type = node->dataType();
    if (type == edtInteger)
        return node->asInteger() == -1;
    if (type == edtInt64)
        return node->asInt64() == -1;
    if (type == edtUInt64)
        return node->asUInt64() == uint64_t(-1);
    return false;
}
} // namespace

// Changes the tree in place and returns whether anything was replaced. For a key field K, "K = -1"
// becomes a comparison with null, on either side of the operator, and so does a -1 among the match
// values of Case.
bool CKTBParser::rewriteNode(IKXPNode *node)
{
    CKXPCustomNode *n = obj(node);
    if (!n)
        return false;
    bool changed = false;
    // Builds a new node for each place, since a node has a single parent. Needs an engine parser
    // with its engine.
    auto nullConstant = [this]() {
        CKXPDataTypeCenter *centre = engineParserObj()->engineObj()->dataTypeCenterObj();
        return new CKXPConstNode(centre->createDataObj(edtNull));
    };
    switch (n->nodeType()) {
    case ntLeftUnaryOperator:
    case ntRightUnaryOperator: {
        auto *unary = static_cast<CKXPUnaryOperatorNode *>(n);
        changed = rewriteNode(unary->operandObj());
        break;
    }
    case ntBinaryOperator: {
        auto *bin = static_cast<CKXPBinaryOperatorNode *>(n);
        const QString op = bin->binaryOperatorObj() ? bin->binaryOperatorObj()->name() : QString();
        // Ordering comparisons such as K > -1 keep their number.
        const bool compares = op == QLatin1String("=") || op == QLatin1String("<>");
        if (compares && isMinusOne(bin->rightNodeObj()) && isKeyRef(bin->leftNodeObj())) {
            bin->setRightNodeObj(nullConstant());
            changed = true;
        } else if (compares && isMinusOne(bin->leftNodeObj()) && isKeyRef(bin->rightNodeObj())) {
            bin->setLeftNodeObj(nullConstant());
            changed = true;
        }
        // The recursive call comes first and "|" evaluates both sides, so the children are visited
        // even after a replacement, and an earlier true is kept.
        changed = rewriteNode(bin->leftNodeObj()) | changed;
        changed = rewriteNode(bin->rightNodeObj()) | changed;
        break;
    }
    case ntFunction: {
        auto *call = static_cast<CKXPFuncNode *>(n);
        const int32_t count = call->paramCount();
        const bool isCase = functionName(call).compare(QLatin1String("Case"), Qt::CaseInsensitive) == 0;
        if (isCase && count > 3 && isKeyRef(call->paramsObj()->itemObjs(0))) {
            // Match values sit at odd positions. In Case(K, -1, a, 2, b, d) the count is 6, so
            // positions 1 and 3 are tested; the results a and b and the final d are not, and a -1
            // there stays a number.
            for (int32_t i = 1; i < count - 2; i += 2) {
                if (isMinusOne(call->paramsObj()->itemObjs(i))) {
                    call->setParamObj(i, nullConstant());
                    changed = true;
                }
            }
        }
        for (int32_t i = 0; i < call->paramCount(); ++i)
            changed = rewriteNode(call->paramsObj()->itemObjs(i)) | changed;
        break;
    }
    default:
        // Condition-macro references rewrite their own condition through their definitions.
        break;
    }
    return changed;
}

QString CKTBParser::rewriteNullKeys()
{
    // A null string means nothing was replaced and the caller's text still holds; otherwise the
    // changed tree is printed with current names.
    return rewriteNode(rootNode()) ? expressionText() : QString();
}

// ---------------------------------------------------------------------------------------------
// CKTBUpperCaseConditionMacroCode

void CKTBUpperCaseConditionMacroCode::onTransToken(IKXPNode *node, QString &token, int32_t)
{
    // Constants keep their case, since upper-casing a quoted text would change what the condition
    // compares with.
    if (node && node->nodeType() != ntConst)
        token = token.toUpper();
}
