/*
 * Turns calls on the wrapper classes into calls on the counted interfaces they hold, and
 * implements counting and interface queries for the event bases. Objects returned as wrappers go
 * through adopt, so the wrapper releases them and callers count nothing. Many readers of a null
 * wrapper answer with a zero, empty or null value, while methods without that check, such as calc
 * and setTag, need a wrapper that holds an object. Node readers that need a more specific
 * interface query for it on each call and give an empty answer when the node lacks it.
 */
#include "kxpwrappers.h"
#include "kxpfunctionnodeinterfaces.h"
#include "kxpoperatornodeinterfaces.h"

namespace {

// A successful query adds a reference, so the result must be adopted or released; a null object or
// a refused identifier gives null.
template <class I> I *viewAs(IUnknown *object, REFIID iid)
{
    I *view = nullptr;
    if (object && object->QueryInterface(iid, reinterpret_cast<void **>(&view)) != S_OK)
        view = nullptr;
    return view;
}

} // namespace

KXPData KXPData::adopt(IKXPData *data)
{
    KXPData d;
    d.m_data = KXPHandle<IKXPData>::adopt(data);
    return d;
}
uint8_t KXPData::dataType() const { return m_data ? m_data->dataType() : 0; }
QString KXPData::asString() const { return m_data ? m_data->asString() : QString(); }
double KXPData::asFloat() const { return m_data ? m_data->asFloat() : 0.0; }
int32_t KXPData::asInteger() const { return m_data ? m_data->asInteger() : 0; }
bool KXPData::asBoolean() const { return m_data ? m_data->asBoolean() : false; }
QVariant KXPData::asVariant() const { return m_data ? m_data->asVariant() : QVariant(); }
// A null handle reads as a null value, so callers cannot tell the two apart by this alone.
bool KXPData::valueIsNull() const { return m_data ? m_data->isNull() : true; }

KXPNode KXPNode::adopt(IKXPNode *node)
{
    KXPNode n;
    n.m_node = KXPHandle<IKXPNode>::adopt(node);
    return n;
}
void KXPNode::calc() const { m_node->calc(); }
KXPNodeType KXPNode::nodeType() const { return KXPNodeType(m_node->nodeType()); }
KXPNode KXPNode::parent() const { return m_node ? adopt(m_node->parentNode()) : KXPNode(); }
KXPNode KXPNode::left() const { return m_node ? adopt(m_node->leftNode()) : KXPNode(); }
KXPNode KXPNode::right() const { return m_node ? adopt(m_node->rightNode()) : KXPNode(); }
KXPData KXPNode::data() const { return m_node ? KXPData::adopt(m_node->data()) : KXPData(); }
QString KXPNode::text() const { return m_node ? m_node->text() : QString(); }
QString KXPNode::text(IKXPTransTokenEvent *event, int32_t argument) const
{
    return m_node ? m_node->textWithVisitor(event, argument) : QString();
}
int32_t KXPNode::tag() const { return m_node ? m_node->tag() : 0; }
void KXPNode::setTag(int32_t tag) const { m_node->setTag(tag); }
uint8_t KXPNode::dataType() const { return m_node ? m_node->dataType() : 0; }
QString KXPNode::asString() const { return m_node ? m_node->asString() : QString(); }
double KXPNode::asFloat() const { return m_node ? m_node->asFloat() : 0.0; }
int32_t KXPNode::asInteger() const { return m_node ? m_node->asInteger() : 0; }
bool KXPNode::asBoolean() const { return m_node ? m_node->asBoolean() : false; }
QVariant KXPNode::asVariant() const { return m_node ? m_node->asVariant() : QVariant(); }
bool KXPNode::valueIsNull() const { return m_node ? m_node->isNull() : true; }

QString KXPNode::varName() const
{
    // The extra view lives only for this call; the handle releases it on return.
    KXPHandle<IKXPVarNode> var = KXPHandle<IKXPVarNode>::adopt(viewAs<IKXPVarNode>(m_node.get(), IID_IKXPVarNode));
    return var ? var->name() : QString();
}

QString KXPNode::functionName() const
{
    auto fn = KXPHandle<IKXPFunctionNode>::adopt(viewAs<IKXPFunctionNode>(m_node.get(), IID_IKXPFunctionNode));
    if (!fn)
        return QString();
    // Comes with a reference that has to be released by hand below.
    IKXPFunction *function = fn->function();
    if (!function)
        return QString();
    // Read before the release, which may destroy the function.
    const QString name = function->name();
    function->Release();
    return name;
}

int32_t KXPNode::paramCount() const
{
    auto fn = KXPHandle<IKXPFunctionNode>::adopt(viewAs<IKXPFunctionNode>(m_node.get(), IID_IKXPFunctionNode));
    // Nodes that are not function calls count as having none.
    return fn ? fn->paramCount() : 0;
}

KXPNode KXPNode::param(int32_t index) const
{
    auto fn = KXPHandle<IKXPFunctionNode>::adopt(viewAs<IKXPFunctionNode>(m_node.get(), IID_IKXPFunctionNode));
    if (!fn)
        return KXPNode();
    // The handle keeps the list alive until the item is fetched; the item has its own reference,
    // which outlasts the list.
    auto params = KXPHandle<IKXPNodeList>::adopt(fn->params());
    // The index goes to the list unchecked, and CKXPNodeList throws std::out_of_range for one
    // outside it.
    return params ? adopt(params->items(index)) : KXPNode();
}

QString KXPNode::operatorName() const
{
    auto op = KXPHandle<IKXPBinaryOperatorNode>::adopt(
        viewAs<IKXPBinaryOperatorNode>(m_node.get(), IID_IKXPBinaryOperatorNode));
    if (!op)
        return QString();
    IKXPBinaryOperator *binary = op->binaryOperator();
    if (!binary)
        return QString();
    const QString name = binary->name();
    binary->Release();
    return name;
}

void KXPNodeMapInfos::setValue(const KXPNode &node, int32_t value) const { m_infos->setValue(node.intf(), value); }
int32_t KXPNodeMapInfos::value(const KXPNode &node) const { return m_infos->value(node.intf()); }
void KXPNodeMapInfos::clear() const { m_infos->clear(); }

KXPFunctionCenter KXPFunctionCenter::adopt(IKXPFunctionCenter *center)
{
    KXPFunctionCenter c;
    c.m_center = KXPHandle<IKXPFunctionCenter>::adopt(center);
    return c;
}
// The function is passed on with no AddRef here, unlike a factory in KXPDataTypeCenter::Register.
void KXPFunctionCenter::Register(IKXPCustomFunction *function) const { m_center->Register(function); }
void KXPFunctionCenter::unregister(IKXPCustomFunction *function) const { m_center->unregister(function); }
// A null centre knows no names.
bool KXPFunctionCenter::exists(const QString &name) const { return m_center && m_center->exists(name); }

KXPDataTypeCenter KXPDataTypeCenter::adopt(IKXPDataTypeCenter *center)
{
    KXPDataTypeCenter c;
    c.m_center = KXPHandle<IKXPDataTypeCenter>::adopt(center);
    return c;
}
bool KXPDataTypeCenter::exists(uint8_t code) const { return m_center && m_center->exists(code); }
// A factory held once by its maker counts two after success and one again after a refusal, so the
// caller's own Release is due either way.
void KXPDataTypeCenter::Register(IKXPDataFactory *factory) const
{
    // The centre takes over the reference it is handed; the caller keeps its own, as with
    // functions. A refused factory is handed back untouched.
    factory->AddRef();
    try {
        m_center->Register(factory);
    } catch (...) {
        // Undoes the AddRef above; the exception then goes on to the caller.
        factory->Release();
        throw;
    }
}
void KXPDataTypeCenter::unregister(uint8_t code) const { m_center->unregister(code); }
int32_t KXPDataTypeCenter::matchDataType(uint8_t actual, uint8_t wanted) const
{
    return m_center->matchDataType(actual, wanted);
}
// The new value's reference moves into the returned KXPData; the centre handle must not be null.
KXPData KXPDataTypeCenter::createData(uint8_t code) const { return KXPData::adopt(m_center->createData(code)); }

KXPParser KXPParser::adopt(IKXPParser *parser)
{
    KXPParser p;
    p.m_parser = KXPHandle<IKXPParser>::adopt(parser);
    return p;
}
void KXPParser::registerIgnoreCodeDelimiter(char opening, char closing) const
{
    m_parser->registerIgnoreCodeDelimiter(opening, closing);
}
// The pointer is passed on uncounted, so whoever sets the event keeps it alive while the parser
// may call it.
void KXPParser::setOnQueryVarValue(IKXPQueryVarValueEvent *event) const { m_parser->setOnQueryVarValue(event); }
void KXPParser::setExpression(const QString &text, IKXPQueryVarDataTypeEvent *varDataTypeEvent,
                              IKXPQueryConstValueEvent *constValueEvent, void *tag, const KXPNodeMapInfos &nodeMap,
                              IKXPQueryFunctionEvent *functionEvent) const
{
    m_parser->setExpression(text, varDataTypeEvent, constValueEvent, tag, nodeMap.intf(), functionEvent);
}
void KXPParser::evaluate(IKXPQueryVarDataTypeEvent *varDataTypeEvent, void *tag, const KXPNodeMapInfos &nodeMap) const
{
    m_parser->evaluate(varDataTypeEvent, tag, nodeMap.intf());
}
// The checks for a null parser cover reading; setting an expression or evaluating needs a real
// one.
KXPData KXPParser::result() const { return m_parser ? KXPData::adopt(m_parser->result()) : KXPData(); }
uint8_t KXPParser::resultDataType() const { return m_parser ? m_parser->resultDataType() : 0; }
KXPNode KXPParser::root() const { return m_parser ? KXPNode::adopt(m_parser->root()) : KXPNode(); }
QString KXPParser::expression(IKXPTransTokenEvent *tokenEvent, int32_t tag) const
{
    return m_parser ? m_parser->expression(tokenEvent, tag) : QString();
}

namespace kxpx {

KXPEventBase::~KXPEventBase() = default;
ULONG KXPEventBase::addRef() { return ULONG(++m_refs); }
// The count is copied to a local because the object may be gone by the return.
ULONG KXPEventBase::release()
{
    const int left = --m_refs;
    if (left == 0)
        delete this;
    return ULONG(left);
}

namespace {
template <class I> HRESULT answer(I *self, REFIID own, REFIID iid, void **out)
{
    if (iid == IID_IUnknown || iid == own) {
        self->AddRef();
        *out = self;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
} // namespace

HRESULT KXPQueryVarValueEvent::QueryInterface(REFIID iid, void **out)
{
    return answer<IKXPQueryVarValueEvent>(this, IID_IKXPQueryVarValueEvent, iid, out);
}
HRESULT KXPQueryVarDataTypeEvent::QueryInterface(REFIID iid, void **out)
{
    return answer<IKXPQueryVarDataTypeEvent>(this, IID_IKXPQueryVarDataTypeEvent, iid, out);
}
HRESULT KXPTransTokenEvent::QueryInterface(REFIID iid, void **out)
{
    return answer<IKXPTransTokenEvent>(this, IID_IKXPTransTokenEvent, iid, out);
}

} // namespace kxpx
