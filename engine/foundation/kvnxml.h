/*
 * Thin value classes through which callers read and change a document, its nodes, their attributes
 * and the lists that hold them. Copying a wrapper copies the pointer, so both copies act on the
 * same underlying object and a change made through one shows through the other. Navigation goes
 * from document to node to list or attribute, and the steps hand back wrappers by value, so
 * callers hold references without counting them by hand. The document class differs from the
 * others in having non-const methods that can bring its object into being.
 */
#pragma once
// Value wrappers over the engine's XML document model. Each holds one interface pointer and owns
// exactly one reference to it; a null wrapper answers every operation with an empty result.
#include "kxmldocument.h"
#include <QString>
#include <QVariant>

// A forward declaration is enough here: devices appear in this header only as pointers, and a
// return type may be incomplete while a method is merely declared. Code that calls or defines such
// a method needs the full type.
class QIODevice;
class KVNXMLDocument;
class KVNXMLNodeAttributes;
class KVNXMLNodeList;

// Common wrapper members; "adopt" constructors take over a reference the caller already holds.
#define KVNXML_WRAPPER_COMMON(Wrapper, Interface)                                                            \
public:                                                                                                     \
    Wrapper() : m_p(nullptr) {}                                                                             \
    explicit Wrapper(Interface *p) : m_p(p) { if (m_p) m_p->AddRef(); }                                              \
    Wrapper(Interface *p, bool /*adopt*/) : m_p(p) {}                                                       \
    Wrapper(const Wrapper &other) : m_p(other.m_p) { if (m_p) m_p->AddRef(); }                              \
    ~Wrapper() { if (m_p) m_p->Release(); }                                                                 \
    Wrapper &operator=(const Wrapper &other)                                                                \
    {                                                                                                       \
        if (m_p != other.m_p) {                                                                             \
            Interface *old = m_p;                                                                           \
            m_p = other.m_p;                                                                                \
            if (m_p) m_p->AddRef();                                                                         \
            if (old) old->Release();                                                                        \
        }                                                                                                   \
        return *this;                                                                                       \
    }                                                                                                       \
    bool isNull() const { return m_p == nullptr; }                                                          \
    void clear() { Interface *old = m_p; m_p = nullptr; if (old) old->Release(); }                          \
    bool operator==(const Interface *p) const { return m_p == p; }                                          \
    bool operator!=(const Interface *p) const { return m_p != p; }                                          \
    Interface *ptr() const { return m_p; }                                                                  \
                                                                                                            \
private:                                                                                                    \
    Interface *m_p;                                                                                         \
                                                                                                            \
public:

// The setters are const because they leave m_p alone and act on the object behind it. A const
// wrapper therefore protects which attribute it refers to, not the attribute's contents.
class KVNXMLNodeAttribute {
    // The macro ends in a public label, which makes the declarations after it public even though a
    // class body starts out private. Assignment takes the new reference before dropping the old
    // one, so an object kept alive only through the old one survives the switch.
    KVNXML_WRAPPER_COMMON(KVNXMLNodeAttribute, IKVNXMLNodeAttribute)

    bool asBoolean() const;
    // The number comes back as a double, which holds integers exactly only up to 2^53. Large
    // identifiers belong in the 64-bit pair further down.
    double asFloat() const;
    int asInteger() const;
    QString value() const;
    QVariant asBlob() const;
    int nameHash() const;
    QString name() const;
    QString rawValue() const;
    QString text() const;
    void setBoolean(bool value) const;
    void setFloat(double value) const;
    void setInteger(int value) const;
    void setValue(const QString &text) const;
    void setBlob(const QVariant &value) const;
    void setName(const QString &name) const;
    void setRawValue(const QString &text) const;
    void setText(const QString &text) const;
    // For values outside the range of int: 3000000000 fits a qint64 but not the 32-bit result of
    // asInteger().
    qint64 asInt64() const;
    void setInt64(qint64 value) const;
    QString nodeValue() const;
    KVNXMLNodeAttribute toAttribute() const;
    QString nodeName() const;
    QString data() const;
    void setData(const QString &text) const;
    // The object with one reference for the caller.
    KInterfaceObject *object() const;
};

// The list's own clear() is not offered: clear() releases the wrapper's reference.
class KVNXMLNodeAttributes {
    // The constructor from a bare pointer is explicit, and so is the way back through ptr().
    // Comparison takes an interface pointer, so two wrappers are compared as a == b.ptr(), and a
    // == nullptr tests for null.
    KVNXML_WRAPPER_COMMON(KVNXMLNodeAttributes, IKVNXMLNodeAttributes)

    KVNXMLNodeAttribute attribute(const QString &name) const;
    int indexOf(const QString &name) const;
    void removeAt(int index) const;
    int count() const;
    // The returned wrapper holds a reference of its own, so it stays usable after this list
    // wrapper has been cleared or destroyed.
    KVNXMLNodeAttribute item(int index) const;
    KVNXMLNodeAttribute attributeOf(const QString &name) const;
    void setText(const QString &text) const;
    QString text() const;
    bool hasAttribute(const QString &name) const;
    KVNXMLNodeAttribute namedItem(const QString &name) const;
};

// Lists return nodes and nodes return lists, so one of the two has to be declared before it is
// defined.
class KVNXMLNode;

// The list's own clear() is not offered: clear() releases the wrapper's reference.
class KVNXMLNodeList {
    // The wrapper's clear() empties m_p before it calls Release, so code that runs during the
    // release and looks at this wrapper already finds it null.
    KVNXML_WRAPPER_COMMON(KVNXMLNodeList, IKVNXMLNodeList)

    int add(const KVNXMLNode &node) const;
    void removeAt(int index) const;
    int removeByName(const QString &name) const;
    KVNXMLNode itemByName(const QString &name) const;
    int indexOfName(const QString &name) const;
    int indexOf(const KVNXMLNode &node) const;
    int remove(const KVNXMLNode &node) const;
    void insert(int index, const KVNXMLNode &node) const;
    void move(int from, int to) const;
    void exchange(int i, int j) const;
    int count() const;
    // A null wrapper in the result can be used without a check, since its calls give empty
    // results. Where a missing node must be told from a node with empty text, test isNull() first.
    KVNXMLNode item(int index) const;
    KVNXMLNode namedItem(const QString &name) const;
    KVNXMLNode at(int index) const;
    KVNXMLNode value(int index) const;
};

class KVNXMLNode {
    // Choose the constructor by who owns the reference. If a call returns a pointer with count 1
    // for the caller, the two-argument form keeps it at 1 and the destructor brings it to 0; the
    // one-argument form raises it to 2 and the destructor leaves 1, so the object stays alive. The
    // bool only selects the overload, and its value is not read.
    KVNXML_WRAPPER_COMMON(KVNXMLNode, IKVNXMLNode)

    KVNXMLNode addChild(const QString &name) const;
    KVNXMLNode cloneNode(bool deep) const;
    bool hasAttribute(const QString &name) const;
    KVNXMLNode nextSibling() const;
    KVNXMLNode previousSibling() const;
    bool asBoolean() const;
    double asFloat() const;
    int asInteger() const;
    QString text() const;
    QVariant asVariant() const;
    KVNXMLNodeAttributes attributes() const;
    KVNXMLNodeList childNodes() const;
    bool hasChildNodes() const;
    int depth() const;
    QString nodeName() const;
    int nodeType() const;
    KVNXMLNode parentNode() const;
    QString rawText() const;
    QString tagText() const;
    void setBoolean(bool value) const;
    void setFloat(double value) const;
    void setInteger(int value) const;
    void setText(const QString &text) const;
    void setValue(const QVariant &value) const;
    void setNodeName(const QString &name) const;
    void setNodeType(int kind) const;
    void setParentNode(const KVNXMLNode &node) const;
    void setRawText(const QString &text) const;
    void setTagText(const QString &text) const;
    void setXML(QIODevice *device) const;
    void saveToDevice(QIODevice *device) const;
    qint64 asInt64() const;
    void setInt64(qint64 value) const;
    KVNXMLNode replaceChild(const KVNXMLNode &newChild, const KVNXMLNode &oldChild) const;
    KVNXMLNode insertAfter(const KVNXMLNode &newChild, const KVNXMLNode &refChild) const;
    KVNXMLNode firstChildElement(const QString &name = QString()) const;
    KVNXMLNode insertBefore(const KVNXMLNode &newChild, const KVNXMLNode &refChild) const;
    KVNXMLNodeAttribute attributeNode(const QString &name) const;
    QString tagName() const;
    KVNXMLNode nextSiblingElement(const QString &name = QString()) const;
    KVNXMLNode appendChild(const KVNXMLNode &node) const;
    KVNXMLNode removeChild(const KVNXMLNode &node) const;
    void setTagName(const QString &name) const;
    QString localName() const;
    KVNXMLNodeList elementsByTagName(const QString &name) const;
    KVNXMLNode toNode() const;
    QString nodeValue() const;
    // A bool or double argument converts to int and lands here, so 2.5 goes in as 2 and true as 1.
    // Pass fractions and 64-bit numbers as formatted text to the QString overload.
    void setAttribute(const QString &name, int value) const;
    void setAttribute(const QString &name, const QString &value) const;
    // Keeps a literal from picking the integer form through a pointer conversion.
    void setAttribute(const QString &name, const char *value) const;
    QString attribute(const QString &name, const QString &defaultValue = QString()) const;
    void reserved() const;
    QString data() const;
    // KVNXMLDocument is only declared at this point; its definition comes last because its own
    // methods return nodes, attributes and lists.
    KVNXMLDocument ownerDocument() const;
    KVNXMLNode toElement() const;
    bool isElement() const;
    bool isReserved() const;
    KVNXMLNode parent() const;
    void setData(const QString &text) const;
    KVNXMLNode firstChild() const;
    KVNXMLNode lastChild() const;
    void removeAttribute(const QString &name) const;
    KVNXMLNodeAttribute setAttributeNode(const KVNXMLNodeAttribute &attribute) const;
    KVNXMLNode childByName(const QString &name) const;
    void setValueDevice(QIODevice *device) const;
    // Owned by the node.
    QIODevice *valueDevice() const;
};

class KVNXMLDocument {
    // Copying a null wrapper copies just the null pointer. If the original later creates a
    // document, the earlier copy stays null, so create first and copy afterwards.
    KVNXML_WRAPPER_COMMON(KVNXMLDocument, IKVNXMLDocument)

    // These create a document first when the wrapper is null.
    KVNXMLNode createElement(const QString &name);
    KVNXMLNode createNode(const QString &name, int kind);
    KVNXMLNodeAttribute createAttribute(const QString &name);
    KVNXMLNode createTextNode(const QString &text);
    void loadFromFile(const QString &fileName);
    void loadFromDevice(QIODevice *device);
    void loadFromString(const QString &text);
    // Bytes still carry their encoding, while the QString overloads take text that is already
    // decoded. A plain string literal can convert to either type, so name the type at the call.
    // The three output pointers may be left out.
    bool setContent(const QByteArray &bytes, QString *errorText = nullptr, int *line = nullptr,
                    int *column = nullptr);
    bool setContent(const QString &text, QString *errorText = nullptr, int *line = nullptr, int *column = nullptr);
    // A QString pointer as second argument matches the overload above exactly, so setContent(text,
    // &message) goes there although a pointer also converts to bool.
    bool setContent(const QString &text, bool flag, QString *errorText = nullptr, int *line = nullptr,
                    int *column = nullptr);
    bool setContent(QIODevice *device, QString *errorText = nullptr, int *line = nullptr, int *column = nullptr);
    // Loads under the given option bits (KVNXMLOption) instead of the document's.
    void loadFromDevice(QIODevice *device, unsigned char options);
    KVNXMLNode setDocumentElement(const KVNXMLNode &node);
    void replaceDocumentElement(const KVNXMLNode &node);

    // The methods from here on are const and so cannot put a document into a null wrapper. Call
    // setFormatted, setEncoding and the like after a load or create call, since on a null wrapper
    // there is no document to keep the setting.
    bool isFormatted() const;
    QString toString() const;
    KVNXMLNode documentElement() const;
    QString encoding() const;
    QString fileName() const;
    bool writesDeclaration() const;
    unsigned char options() const;
    QString version() const;
    QString toStoredString() const;
    bool isEmpty() const;
    void saveToFile(const QString &fileName) const;
    void saveToDevice(QIODevice *device) const;
    void setFormatted(bool formatted) const;
    void setEncoding(const QString &encoding) const;
    void setFileName(const QString &fileName) const;
    void setWritesDeclaration(bool writes) const;
    void setOptions(unsigned char options) const;
    void setVersion(const QString &version) const;
    KVNXMLNode rootElement() const;
    void saveToDeviceWith(QIODevice *device, bool flag) const;
    KVNXMLNodeList rootChildNodes() const;
    void reserved() const;
    KVNXMLNode documentNode() const;
    QString xml(bool flag) const;
    int reserved2() const;
    int reserved3(int argument) const;
    KVNXMLNode documentElementNamed(const QString &name) const;

private:
    // Non-const because it may have to fill m_p, which is why the methods that rely on it cannot
    // be const either. The private label above is needed since the macro leaves the class in a
    // public section.
    IKVNXMLDocument *ensureDocument();
};

#undef KVNXML_WRAPPER_COMMON
