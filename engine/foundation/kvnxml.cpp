#include "kvnxml.h"

namespace {

template <class W, class I> inline W adopted(I *p) { return W(p, true); }

} // namespace

// Results of a null wrapper: empty text, null wrapper, false, 0, or nothing.
#define KX_CALL(def, expr) return ptr() ? (expr) : (def)
#define KX_VOID(expr)                                                                                        \
    if (ptr())                                                                                              \
    expr

// ---- KVNXMLNodeAttribute ----

bool KVNXMLNodeAttribute::asBoolean() const { KX_CALL(false, ptr()->asBoolean()); }
double KVNXMLNodeAttribute::asFloat() const { KX_CALL(0.0, ptr()->asFloat()); }
int KVNXMLNodeAttribute::asInteger() const { KX_CALL(0, ptr()->asInteger()); }
QString KVNXMLNodeAttribute::value() const { KX_CALL(QString(), ptr()->value()); }
QVariant KVNXMLNodeAttribute::asBlob() const { KX_CALL(QVariant(), ptr()->asBlob()); }
int KVNXMLNodeAttribute::nameHash() const { KX_CALL(0, ptr()->nameHash()); }
QString KVNXMLNodeAttribute::name() const { KX_CALL(QString(), ptr()->name()); }
QString KVNXMLNodeAttribute::rawValue() const { KX_CALL(QString(), ptr()->rawValue()); }
QString KVNXMLNodeAttribute::text() const { KX_CALL(QString(), ptr()->text()); }
void KVNXMLNodeAttribute::setBoolean(bool value) const { KX_VOID(ptr()->setBoolean(value)); }
void KVNXMLNodeAttribute::setFloat(double value) const { KX_VOID(ptr()->setFloat(value)); }
void KVNXMLNodeAttribute::setInteger(int value) const { KX_VOID(ptr()->setInteger(value)); }
void KVNXMLNodeAttribute::setValue(const QString &text) const { KX_VOID(ptr()->setValue(text)); }
void KVNXMLNodeAttribute::setBlob(const QVariant &value) const { KX_VOID(ptr()->setBlob(value)); }
void KVNXMLNodeAttribute::setName(const QString &name) const { KX_VOID(ptr()->setName(name)); }
void KVNXMLNodeAttribute::setRawValue(const QString &text) const { KX_VOID(ptr()->setRawValue(text)); }
void KVNXMLNodeAttribute::setText(const QString &text) const { KX_VOID(ptr()->setText(text)); }
qint64 KVNXMLNodeAttribute::asInt64() const { KX_CALL(qint64(0), ptr()->asInt64()); }
void KVNXMLNodeAttribute::setInt64(qint64 value) const { KX_VOID(ptr()->setInt64(value)); }
QString KVNXMLNodeAttribute::nodeValue() const { KX_CALL(QString(), ptr()->nodeValue()); }
KVNXMLNodeAttribute KVNXMLNodeAttribute::toAttribute() const
{
    KX_CALL(KVNXMLNodeAttribute(), adopted<KVNXMLNodeAttribute>(ptr()->toAttribute()));
}
QString KVNXMLNodeAttribute::nodeName() const { KX_CALL(QString(), ptr()->nodeName()); }
QString KVNXMLNodeAttribute::data() const { KX_CALL(QString(), ptr()->data()); }
void KVNXMLNodeAttribute::setData(const QString &text) const { KX_VOID(ptr()->setData(text)); }
KInterfaceObject *KVNXMLNodeAttribute::object() const { KX_CALL(nullptr, ptr()->object()); }

// ---- KVNXMLNodeAttributes ----

KVNXMLNodeAttribute KVNXMLNodeAttributes::attribute(const QString &name) const
{
    KX_CALL(KVNXMLNodeAttribute(), adopted<KVNXMLNodeAttribute>(ptr()->attribute(name)));
}
int KVNXMLNodeAttributes::indexOf(const QString &name) const { KX_CALL(0, ptr()->indexOf(name)); }
void KVNXMLNodeAttributes::removeAt(int index) const { KX_VOID(ptr()->removeAt(index)); }
int KVNXMLNodeAttributes::count() const { KX_CALL(0, ptr()->count()); }
KVNXMLNodeAttribute KVNXMLNodeAttributes::item(int index) const
{
    KX_CALL(KVNXMLNodeAttribute(), adopted<KVNXMLNodeAttribute>(ptr()->item(index)));
}
KVNXMLNodeAttribute KVNXMLNodeAttributes::attributeOf(const QString &name) const
{
    KX_CALL(KVNXMLNodeAttribute(), adopted<KVNXMLNodeAttribute>(ptr()->attributeOf(name)));
}
void KVNXMLNodeAttributes::setText(const QString &text) const { KX_VOID(ptr()->setText(text)); }
QString KVNXMLNodeAttributes::text() const { KX_CALL(QString(), ptr()->text()); }
bool KVNXMLNodeAttributes::hasAttribute(const QString &name) const { KX_CALL(false, ptr()->hasAttribute(name)); }
KVNXMLNodeAttribute KVNXMLNodeAttributes::namedItem(const QString &name) const
{
    KX_CALL(KVNXMLNodeAttribute(), adopted<KVNXMLNodeAttribute>(ptr()->namedItem(name)));
}

// ---- KVNXMLNodeList ----

int KVNXMLNodeList::add(const KVNXMLNode &node) const { KX_CALL(0, ptr()->add(node.ptr())); }
void KVNXMLNodeList::removeAt(int index) const { KX_VOID(ptr()->removeAt(index)); }
int KVNXMLNodeList::removeByName(const QString &name) const { KX_CALL(0, ptr()->removeByName(name)); }
KVNXMLNode KVNXMLNodeList::itemByName(const QString &name) const
{
    KX_CALL(KVNXMLNode(), adopted<KVNXMLNode>(ptr()->itemByName(name)));
}
int KVNXMLNodeList::indexOfName(const QString &name) const { KX_CALL(0, ptr()->indexOfName(name)); }
int KVNXMLNodeList::indexOf(const KVNXMLNode &node) const { KX_CALL(0, ptr()->indexOf(node.ptr())); }
int KVNXMLNodeList::remove(const KVNXMLNode &node) const { KX_CALL(0, ptr()->remove(node.ptr())); }
void KVNXMLNodeList::insert(int index, const KVNXMLNode &node) const { KX_VOID(ptr()->insert(index, node.ptr())); }
void KVNXMLNodeList::move(int from, int to) const { KX_VOID(ptr()->move(from, to)); }
void KVNXMLNodeList::exchange(int i, int j) const { KX_VOID(ptr()->exchange(i, j)); }
int KVNXMLNodeList::count() const { KX_CALL(0, ptr()->count()); }
KVNXMLNode KVNXMLNodeList::item(int index) const { KX_CALL(KVNXMLNode(), adopted<KVNXMLNode>(ptr()->item(index))); }
KVNXMLNode KVNXMLNodeList::namedItem(const QString &name) const
{
    KX_CALL(KVNXMLNode(), adopted<KVNXMLNode>(ptr()->namedItem(name)));
}
KVNXMLNode KVNXMLNodeList::at(int index) const { KX_CALL(KVNXMLNode(), adopted<KVNXMLNode>(ptr()->at(index))); }
KVNXMLNode KVNXMLNodeList::value(int index) const
{
    KX_CALL(KVNXMLNode(), adopted<KVNXMLNode>(ptr()->value(index)));
}

// ---- KVNXMLNode ----

#define KX_NODE(expr) KX_CALL(KVNXMLNode(), adopted<KVNXMLNode>(expr))

KVNXMLNode KVNXMLNode::addChild(const QString &name) const { KX_NODE(ptr()->addChild(name)); }
KVNXMLNode KVNXMLNode::cloneNode(bool deep) const { KX_NODE(ptr()->cloneNode(deep)); }
bool KVNXMLNode::hasAttribute(const QString &name) const { KX_CALL(false, ptr()->hasAttribute(name)); }
KVNXMLNode KVNXMLNode::nextSibling() const { KX_NODE(ptr()->nextSibling()); }
KVNXMLNode KVNXMLNode::previousSibling() const { KX_NODE(ptr()->previousSibling()); }
bool KVNXMLNode::asBoolean() const { KX_CALL(false, ptr()->asBoolean()); }
double KVNXMLNode::asFloat() const { KX_CALL(0.0, ptr()->asFloat()); }
int KVNXMLNode::asInteger() const { KX_CALL(0, ptr()->asInteger()); }
QString KVNXMLNode::text() const { KX_CALL(QString(), ptr()->text()); }
QVariant KVNXMLNode::asVariant() const { KX_CALL(QVariant(), ptr()->asVariant()); }
KVNXMLNodeAttributes KVNXMLNode::attributes() const
{
    KX_CALL(KVNXMLNodeAttributes(), adopted<KVNXMLNodeAttributes>(ptr()->attributes()));
}
KVNXMLNodeList KVNXMLNode::childNodes() const
{
    KX_CALL(KVNXMLNodeList(), adopted<KVNXMLNodeList>(ptr()->childNodes()));
}
bool KVNXMLNode::hasChildNodes() const { KX_CALL(false, ptr()->hasChildNodes()); }
int KVNXMLNode::depth() const { KX_CALL(0, ptr()->depth()); }
QString KVNXMLNode::nodeName() const { KX_CALL(QString(), ptr()->nodeName()); }
int KVNXMLNode::nodeType() const { KX_CALL(0, ptr()->nodeType()); }
KVNXMLNode KVNXMLNode::parentNode() const { KX_NODE(ptr()->parentNode()); }
QString KVNXMLNode::rawText() const { KX_CALL(QString(), ptr()->rawText()); }
QString KVNXMLNode::tagText() const { KX_CALL(QString(), ptr()->tagText()); }
void KVNXMLNode::setBoolean(bool value) const { KX_VOID(ptr()->setBoolean(value)); }
void KVNXMLNode::setFloat(double value) const { KX_VOID(ptr()->setFloat(value)); }
void KVNXMLNode::setInteger(int value) const { KX_VOID(ptr()->setInteger(value)); }
void KVNXMLNode::setText(const QString &text) const { KX_VOID(ptr()->setText(text)); }
void KVNXMLNode::setValue(const QVariant &value) const { KX_VOID(ptr()->setValue(value)); }
void KVNXMLNode::setNodeName(const QString &name) const { KX_VOID(ptr()->setNodeName(name)); }
void KVNXMLNode::setNodeType(int kind) const { KX_VOID(ptr()->setNodeType(kind)); }
void KVNXMLNode::setParentNode(const KVNXMLNode &node) const { KX_VOID(ptr()->setParentNode(node.ptr())); }
void KVNXMLNode::setRawText(const QString &text) const { KX_VOID(ptr()->setRawText(text)); }
void KVNXMLNode::setTagText(const QString &text) const { KX_VOID(ptr()->setTagText(text)); }
void KVNXMLNode::setXML(QIODevice *device) const { KX_VOID(ptr()->setXML(device)); }
void KVNXMLNode::saveToDevice(QIODevice *device) const { KX_VOID(ptr()->saveToDevice(device)); }
qint64 KVNXMLNode::asInt64() const { KX_CALL(qint64(0), ptr()->asInt64()); }
void KVNXMLNode::setInt64(qint64 value) const { KX_VOID(ptr()->setInt64(value)); }
KVNXMLNode KVNXMLNode::replaceChild(const KVNXMLNode &newChild, const KVNXMLNode &oldChild) const
{
    KX_NODE(ptr()->replaceChild(newChild.ptr(), oldChild.ptr()));
}
KVNXMLNode KVNXMLNode::insertAfter(const KVNXMLNode &newChild, const KVNXMLNode &refChild) const
{
    KX_NODE(ptr()->insertAfter(newChild.ptr(), refChild.ptr()));
}
KVNXMLNode KVNXMLNode::firstChildElement(const QString &name) const { KX_NODE(ptr()->firstChildElement(name)); }
KVNXMLNode KVNXMLNode::insertBefore(const KVNXMLNode &newChild, const KVNXMLNode &refChild) const
{
    KX_NODE(ptr()->insertBefore(newChild.ptr(), refChild.ptr()));
}
KVNXMLNodeAttribute KVNXMLNode::attributeNode(const QString &name) const
{
    KX_CALL(KVNXMLNodeAttribute(), adopted<KVNXMLNodeAttribute>(ptr()->attributeNode(name)));
}
QString KVNXMLNode::tagName() const { KX_CALL(QString(), ptr()->tagName()); }
KVNXMLNode KVNXMLNode::nextSiblingElement(const QString &name) const { KX_NODE(ptr()->nextSiblingElement(name)); }
KVNXMLNode KVNXMLNode::appendChild(const KVNXMLNode &node) const { KX_NODE(ptr()->appendChild(node.ptr())); }
KVNXMLNode KVNXMLNode::removeChild(const KVNXMLNode &node) const { KX_NODE(ptr()->removeChild(node.ptr())); }
void KVNXMLNode::setTagName(const QString &name) const { KX_VOID(ptr()->setTagName(name)); }
QString KVNXMLNode::localName() const { KX_CALL(QString(), ptr()->localName()); }
KVNXMLNodeList KVNXMLNode::elementsByTagName(const QString &name) const
{
    KX_CALL(KVNXMLNodeList(), adopted<KVNXMLNodeList>(ptr()->elementsByTagName(name)));
}
KVNXMLNode KVNXMLNode::toNode() const { KX_NODE(ptr()->toNode()); }
QString KVNXMLNode::nodeValue() const { KX_CALL(QString(), ptr()->nodeValue()); }
void KVNXMLNode::setAttribute(const QString &name, int value) const { KX_VOID(ptr()->setAttribute(name, value)); }
void KVNXMLNode::setAttribute(const QString &name, const QString &value) const
{
    KX_VOID(ptr()->setAttribute(name, value));
}
void KVNXMLNode::setAttribute(const QString &name, const char *value) const
{
    setAttribute(name, QString::fromUtf8(value));
}
QString KVNXMLNode::attribute(const QString &name, const QString &defaultValue) const
{
    KX_CALL(QString(), ptr()->attribute(name, defaultValue));
}
void KVNXMLNode::reserved() const { KX_VOID(ptr()->reserved()); }
QString KVNXMLNode::data() const { KX_CALL(QString(), ptr()->data()); }
KVNXMLDocument KVNXMLNode::ownerDocument() const
{
    KX_CALL(KVNXMLDocument(), adopted<KVNXMLDocument>(ptr()->ownerDocument()));
}
KVNXMLNode KVNXMLNode::toElement() const { KX_NODE(ptr()->toElement()); }
bool KVNXMLNode::isElement() const { KX_CALL(false, ptr()->isElement()); }
bool KVNXMLNode::isReserved() const { KX_CALL(false, ptr()->isReserved()); }
KVNXMLNode KVNXMLNode::parent() const { KX_NODE(ptr()->parent()); }
void KVNXMLNode::setData(const QString &text) const { KX_VOID(ptr()->setData(text)); }
KVNXMLNode KVNXMLNode::firstChild() const { KX_NODE(ptr()->firstChild()); }
KVNXMLNode KVNXMLNode::lastChild() const { KX_NODE(ptr()->lastChild()); }
void KVNXMLNode::removeAttribute(const QString &name) const { KX_VOID(ptr()->removeAttribute(name)); }
KVNXMLNodeAttribute KVNXMLNode::setAttributeNode(const KVNXMLNodeAttribute &attribute) const
{
    KX_CALL(KVNXMLNodeAttribute(), adopted<KVNXMLNodeAttribute>(ptr()->setAttributeNode(attribute.ptr())));
}
KVNXMLNode KVNXMLNode::childByName(const QString &name) const { KX_NODE(ptr()->childByName(name)); }
void KVNXMLNode::setValueDevice(QIODevice *device) const { KX_VOID(ptr()->setValueDevice(device)); }
QIODevice *KVNXMLNode::valueDevice() const { KX_CALL(nullptr, ptr()->valueDevice()); }

// ---- KVNXMLDocument ----

IKVNXMLDocument *KVNXMLDocument::ensureDocument()
{
    if (!m_p) {
        CKVNXMLDocument *document = new CKVNXMLDocument();
        IKVNXMLDocument *p = document;
        p->setFormatted(true);
        p->setWritesDeclaration(true);
        p->AddRef();
        m_p = p;
    }
    return m_p;
}

KVNXMLNode KVNXMLDocument::createElement(const QString &name)
{
    return adopted<KVNXMLNode>(ensureDocument()->createElement(name));
}
KVNXMLNode KVNXMLDocument::createNode(const QString &name, int kind)
{
    return adopted<KVNXMLNode>(ensureDocument()->createNode(name, kind));
}
KVNXMLNodeAttribute KVNXMLDocument::createAttribute(const QString &name)
{
    return adopted<KVNXMLNodeAttribute>(ensureDocument()->createAttribute(name));
}
KVNXMLNode KVNXMLDocument::createTextNode(const QString &text)
{
    return adopted<KVNXMLNode>(ensureDocument()->createTextNode(text));
}
void KVNXMLDocument::loadFromFile(const QString &fileName) { ensureDocument()->loadFromFile(fileName); }
void KVNXMLDocument::loadFromDevice(QIODevice *device) { ensureDocument()->loadFromDevice(device); }
void KVNXMLDocument::loadFromString(const QString &text) { ensureDocument()->loadFromString(text); }
bool KVNXMLDocument::setContent(const QByteArray &bytes, QString *errorText, int *line, int *column)
{
    return ensureDocument()->setContent(bytes, errorText, line, column);
}
bool KVNXMLDocument::setContent(const QString &text, QString *errorText, int *line, int *column)
{
    return ensureDocument()->setContent(text, errorText, line, column);
}
bool KVNXMLDocument::setContent(const QString &text, bool flag, QString *errorText, int *line, int *column)
{
    return ensureDocument()->setContent(text, flag, errorText, line, column);
}
void KVNXMLDocument::loadFromDevice(QIODevice *device, unsigned char options)
{
    IKVNXMLDocument *document = ensureDocument();
    document->setOptions(options);
    document->setContent(device, nullptr, nullptr, nullptr);
}

bool KVNXMLDocument::setContent(QIODevice *device, QString *errorText, int *line, int *column)
{
    return ensureDocument()->setContent(device, errorText, line, column);
}
KVNXMLNode KVNXMLDocument::setDocumentElement(const KVNXMLNode &node)
{
    return adopted<KVNXMLNode>(ensureDocument()->setDocumentElement(node.ptr()));
}
void KVNXMLDocument::replaceDocumentElement(const KVNXMLNode &node)
{
    ensureDocument()->replaceDocumentElement(node.ptr());
}

bool KVNXMLDocument::isFormatted() const { KX_CALL(false, ptr()->isFormatted()); }
QString KVNXMLDocument::toString() const { KX_CALL(QString(), ptr()->toString()); }
KVNXMLNode KVNXMLDocument::documentElement() const { KX_NODE(ptr()->documentElement()); }
QString KVNXMLDocument::encoding() const { KX_CALL(QString(), ptr()->encoding()); }
QString KVNXMLDocument::fileName() const { KX_CALL(QString(), ptr()->fileName()); }
bool KVNXMLDocument::writesDeclaration() const { KX_CALL(false, ptr()->writesDeclaration()); }
unsigned char KVNXMLDocument::options() const { KX_CALL((unsigned char)0, ptr()->options()); }
QString KVNXMLDocument::version() const { KX_CALL(QString(), ptr()->version()); }
QString KVNXMLDocument::toStoredString() const { KX_CALL(QString(), ptr()->toStoredString()); }
bool KVNXMLDocument::isEmpty() const { KX_CALL(false, ptr()->isEmpty()); }
void KVNXMLDocument::saveToFile(const QString &fileName) const { KX_VOID(ptr()->saveToFile(fileName)); }
void KVNXMLDocument::saveToDevice(QIODevice *device) const { KX_VOID(ptr()->saveToDevice(device)); }
void KVNXMLDocument::setFormatted(bool formatted) const { KX_VOID(ptr()->setFormatted(formatted)); }
void KVNXMLDocument::setEncoding(const QString &encoding) const { KX_VOID(ptr()->setEncoding(encoding)); }
void KVNXMLDocument::setFileName(const QString &fileName) const { KX_VOID(ptr()->setFileName(fileName)); }
void KVNXMLDocument::setWritesDeclaration(bool writes) const { KX_VOID(ptr()->setWritesDeclaration(writes)); }
void KVNXMLDocument::setOptions(unsigned char options) const { KX_VOID(ptr()->setOptions(options)); }
void KVNXMLDocument::setVersion(const QString &version) const { KX_VOID(ptr()->setVersion(version)); }
KVNXMLNode KVNXMLDocument::rootElement() const { KX_NODE(ptr()->rootElement()); }
void KVNXMLDocument::saveToDeviceWith(QIODevice *device, bool flag) const
{
    KX_VOID(ptr()->saveToDeviceWith(device, flag));
}
KVNXMLNodeList KVNXMLDocument::rootChildNodes() const
{
    KX_CALL(KVNXMLNodeList(), adopted<KVNXMLNodeList>(ptr()->rootChildNodes()));
}
void KVNXMLDocument::reserved() const { KX_VOID(ptr()->reserved()); }
KVNXMLNode KVNXMLDocument::documentNode() const { KX_NODE(ptr()->documentNode()); }
QString KVNXMLDocument::xml(bool flag) const { KX_CALL(QString(), ptr()->xml(flag)); }
int KVNXMLDocument::reserved2() const { KX_CALL(0, ptr()->reserved2()); }
int KVNXMLDocument::reserved3(int argument) const { KX_CALL(0, ptr()->reserved3(argument)); }
KVNXMLNode KVNXMLDocument::documentElementNamed(const QString &name) const
{
    KX_NODE(ptr()->documentElementNamed(name));
}
