/*
 * Callers work through the abstract IKVNXML interfaces, while the CKVNXML classes implement them
 * on top of KInterfaceObject, which does the reference counting for every interface of an object.
 * A document points to its root and to one leading node; a node keeps its state in a separate
 * record that points down to its attribute and child lists and back up to its parent and document.
 * Interface methods take and return interface pointers, and the implementing classes add short
 * cuts that hand out class pointers without a reference, for code that works inside the tree.
 * Option bits are handed down through constructors, so nodes, attribute lists and attributes can
 * read them without asking the document. Text functions at the end convert between the stored and
 * the readable form.
 */
#pragma once
// The engine's own XML document model: reference-counted documents, nodes, attribute lists,
// attributes and node lists. Texts are kept in the stored (escaped) form of the file and decoded
// on request; a node's text above 4000 bytes is held as a device.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include <QString>
#include <QVariant>

class QIODevice;

// Declared ahead because the interfaces refer to each other: a node returns its ownerDocument()
// and a document returns its documentElement(), so no order of full definitions would do.
struct IKVNXMLNode;
struct IKVNXMLNodeAttribute;
struct IKVNXMLNodeAttributes;
struct IKVNXMLNodeList;
struct IKVNXMLDocument;

// Node kinds.
enum KVNXMLNodeKind {
    // The interfaces pass a kind as a plain int, in createNode(), nodeType() and setNodeType(), so
    // the compiler does not catch a wrong number. Keep the values as they are: renumbering would
    // silently change the meaning of numbers that callers already use.
    kxnkElement = 0,
    kxnkText = 1,
    kxnkCData = 2,
    kxnkComment = 3,
    kxnkProcessingInstruction = 4
};

// Option bits of a document, copied into everything created under it.
enum KVNXMLOption : unsigned char {
    // Each option has its own bit, so options combine with a bitwise or: 4 | 8 gives 12, which
    // holds kxoDropCData and kxoDropComments together. The set travels as an unsigned char, so a
    // new option has to be 32, 64 or 128; a larger one would be cut off.
    kxoDecodeLineBreaks = 1,
    kxoEscapeLineBreaks = 2,
    kxoDropCData = 4,
    kxoDropComments = 8,
    // Texts are read as XML character data: line ends become line feeds, an element's text is
    // all of its own character data (CDATA sections and blanks between comments included; only
    // the blanks of an element that holds elements are dropped), attribute values have their
    // blanks normalised, and every encoding the system's codecs know is read.
    kxoCharacterData = 16
};

namespace KVNXMLMsg {
// These literals hold Chinese characters as const char data, so the encoding they are compiled in
// and the conversion to QString have to agree. A Latin-1 conversion would turn them into
// unreadable text.
constexpr const char *OneTopLevelNode = "XML 文档只能有一个顶层节点";
constexpr const char *StringLoadWithdrawn = "KXMLParser 传字符串的方法已经废弃，请检查代码";
constexpr const char *UnknownEncoding = "this is not an not know encoding xml file";
// Differs from ClosingTagUnmatched by one character and from CDataUnmatched by the blank after
// XML. The wording a user reports therefore tells which of the three was raised, which would be
// lost if the texts were made alike.
constexpr const char *TagUnmatched = "XML标识符号不匹配";
constexpr const char *EmptyTag = "XML节点内容不能为空";
constexpr const char *ClosingTagUnmatched = "XML标识符不匹配";
constexpr const char *CDataUnmatched = "XML 标识符号不匹配";
constexpr const char *NestingTooDeep = "XML节点嵌套层次过深";
// The message, the byte position and the line it stands on.
constexpr const char *ErrorAt = "%1，错误位置 %2（第 %3 行）";
} // namespace KVNXMLMsg

// Deepest element nesting the parser accepts; deeper input is refused rather than risking the
// stack in the recursive writer, copy and destruction of the tree. The same bound as the suite's
// other XML readers (kXMLMaxNesting).
constexpr int kMaxXMLNestingDepth = 256;

struct IKVNXMLNodeAttribute : IUnknown {
    virtual bool asBoolean() = 0;
    virtual double asFloat() = 0;
    virtual int asInteger() = 0;
    virtual QString value() = 0;
    virtual QVariant asBlob() = 0;
    virtual int nameHash() = 0;
    virtual QString name() = 0;
    virtual QString rawValue() = 0;
    virtual QString text() = 0;
    virtual void setBoolean(bool value) = 0;
    virtual void setFloat(double value) = 0;
    virtual void setInteger(int value) = 0;
    virtual void setValue(const QString &text) = 0;
    virtual void setBlob(const QVariant &value) = 0;
    virtual void setName(const QString &name) = 0;
    virtual void setRawValue(const QString &text) = 0;
    virtual void setText(const QString &text) = 0;
    // asInteger() returns an int, which ends at 2147483647. A larger number such as 3000000000
    // only fits through this method and setInt64().
    virtual qint64 asInt64() = 0;
    virtual void setInt64(qint64 value) = 0;
    virtual QString nodeValue() = 0;
    virtual IKVNXMLNodeAttribute *toAttribute() = 0;
    virtual QString nodeName() = 0;
    virtual QString data() = 0;
    virtual void setData(const QString &text) = 0;
    // An attribute's interface and its KInterfaceObject are separate base classes of one object
    // and usually lie at different addresses, so no static_cast leads from one to the other. A
    // virtual call lets the implementing class, which knows both bases, supply the right pointer.
    virtual KInterfaceObject *object() = 0;

protected:
    // Protected and not virtual, here and in the other interfaces: deleting through an interface
    // pointer does not compile, so a holder gives up its pointer with Release() and leaves
    // destruction to the object.
    ~IKVNXMLNodeAttribute() = default;
};

struct IKVNXMLNodeAttributes : IUnknown {
    virtual IKVNXMLNodeAttribute *attribute(const QString &name) = 0;
    virtual int indexOf(const QString &name) = 0;
    virtual void clear() = 0;
    virtual void removeAt(int index) = 0;
    virtual int count() = 0;
    virtual IKVNXMLNodeAttribute *item(int index) = 0;
    virtual IKVNXMLNodeAttribute *attributeOf(const QString &name) = 0;
    virtual void setText(const QString &text) = 0;
    virtual QString text() = 0;
    virtual bool hasAttribute(const QString &name) = 0;
    virtual IKVNXMLNodeAttribute *namedItem(const QString &name) = 0;

protected:
    ~IKVNXMLNodeAttributes() = default;
};

struct IKVNXMLNodeList : IUnknown {
    virtual int add(IKVNXMLNode *node) = 0;
    virtual void removeAt(int index) = 0;
    virtual int removeByName(const QString &name) = 0;
    virtual IKVNXMLNode *itemByName(const QString &name) = 0;
    virtual int indexOfName(const QString &name) = 0;
    virtual int indexOf(IKVNXMLNode *node) = 0;
    virtual int remove(IKVNXMLNode *node) = 0;
    virtual void clear() = 0;
    virtual void insert(int index, IKVNXMLNode *node) = 0;
    virtual void move(int from, int to) = 0;
    virtual void exchange(int i, int j) = 0;
    virtual int count() = 0;
    virtual IKVNXMLNode *item(int index) = 0;
    virtual IKVNXMLNode *namedItem(const QString &name) = 0;
    virtual IKVNXMLNode *at(int index) = 0;
    virtual IKVNXMLNode *value(int index) = 0;

protected:
    ~IKVNXMLNodeList() = default;
};

struct IKVNXMLNode : IUnknown {
    virtual IKVNXMLNode *addChild(const QString &name) = 0;
    virtual IKVNXMLNode *cloneNode(bool deep) = 0;
    virtual bool hasAttribute(const QString &name) = 0;
    virtual IKVNXMLNode *nextSibling() = 0;
    virtual IKVNXMLNode *previousSibling() = 0;
    virtual bool asBoolean() = 0;
    virtual double asFloat() = 0;
    virtual int asInteger() = 0;
    virtual QString text() = 0;
    virtual QVariant asVariant() = 0;
    virtual IKVNXMLNodeAttributes *attributes() = 0;
    virtual IKVNXMLNodeList *childNodes() = 0;
    virtual bool hasChildNodes() = 0;
    virtual int depth() = 0;
    virtual QString nodeName() = 0;
    virtual int nodeType() = 0;
    virtual IKVNXMLNode *parentNode() = 0;
    virtual QString rawText() = 0;
    virtual QString tagText() = 0;
    virtual void setBoolean(bool value) = 0;
    virtual void setFloat(double value) = 0;
    virtual void setInteger(int value) = 0;
    virtual void setText(const QString &text) = 0;
    virtual void setValue(const QVariant &value) = 0;
    virtual void setNodeName(const QString &name) = 0;
    virtual void setNodeType(int kind) = 0;
    virtual void setParentNode(IKVNXMLNode *node) = 0;
    virtual void setRawText(const QString &text) = 0;
    virtual void setTagText(const QString &text) = 0;
    virtual void setXML(QIODevice *device) = 0;
    virtual void saveToDevice(QIODevice *device) = 0;
    virtual qint64 asInt64() = 0;
    virtual void setInt64(qint64 value) = 0;
    // The new node comes first and the existing one second, as in insertAfter() and
    // insertBefore(). Both parameters have the same type, so swapped arguments compile without
    // complaint.
    virtual IKVNXMLNode *replaceChild(IKVNXMLNode *newChild, IKVNXMLNode *oldChild) = 0;
    virtual IKVNXMLNode *insertAfter(IKVNXMLNode *newChild, IKVNXMLNode *refChild) = 0;
    virtual IKVNXMLNode *firstChildElement(const QString &name) = 0;
    virtual IKVNXMLNode *insertBefore(IKVNXMLNode *newChild, IKVNXMLNode *refChild) = 0;
    virtual IKVNXMLNodeAttribute *attributeNode(const QString &name) = 0;
    virtual QString tagName() = 0;
    virtual IKVNXMLNode *nextSiblingElement(const QString &name) = 0;
    virtual IKVNXMLNode *appendChild(IKVNXMLNode *node) = 0;
    virtual IKVNXMLNode *removeChild(IKVNXMLNode *node) = 0;
    virtual void setTagName(const QString &name) = 0;
    virtual QString localName() = 0;
    virtual IKVNXMLNodeList *elementsByTagName(const QString &name) = 0;
    virtual IKVNXMLNode *toNode() = 0;
    virtual QString nodeValue() = 0;
    // A bool or floating-point argument also selects this overload, because it converts to int but
    // not to QString: true arrives as 1 and 2.7 as 2. Turn such a value into a QString first if
    // its own form has to be kept.
    virtual void setAttribute(const QString &name, int value) = 0;
    virtual void setAttribute(const QString &name, const QString &value) = 0;
    virtual QString attribute(const QString &name, const QString &defaultValue) = 0;
    // Occupies a place in the virtual table, as the reserved methods of the document interface do.
    // Callers find methods by their place, so removing, adding or reordering virtual methods
    // requires everything that uses the interface to be rebuilt.
    virtual void reserved() = 0;
    virtual QString data() = 0;
    virtual IKVNXMLDocument *ownerDocument() = 0;
    virtual IKVNXMLNode *toElement() = 0;
    virtual bool isElement() = 0;
    virtual bool isReserved() = 0;
    virtual IKVNXMLNode *parent() = 0;
    virtual void setData(const QString &text) = 0;
    virtual IKVNXMLNode *firstChild() = 0;
    virtual IKVNXMLNode *lastChild() = 0;
    virtual void removeAttribute(const QString &name) = 0;
    virtual IKVNXMLNodeAttribute *setAttributeNode(IKVNXMLNodeAttribute *attribute) = 0;
    virtual IKVNXMLNode *childByName(const QString &name) = 0;
    virtual void setValueDevice(QIODevice *device) = 0;
    virtual QIODevice *valueDevice() = 0;

protected:
    ~IKVNXMLNode() = default;
};

// Implemented by both the node and the document class, so code that moves JSON text can work on
// either through this one interface.
struct IKVNXMLJSONPersistent : IUnknown {
    virtual QString jsonText() = 0;
    virtual void setJsonText(const QString &text) = 0;

protected:
    ~IKVNXMLJSONPersistent() = default;
};

// Kept apart from the text interface because only the document class here implements it; a node
// offers JSON as a string and has no file or device form.
struct IKVNXMLJSONPersistentFile : IUnknown {
    virtual void loadJsonFromFile(const QString &fileName) = 0;
    virtual void saveJsonToFile(const QString &fileName) = 0;
    virtual void loadJsonFromDevice(QIODevice *device) = 0;
    virtual void saveJsonToDevice(QIODevice *device) = 0;

protected:
    ~IKVNXMLJSONPersistentFile() = default;
};

struct IKVNXMLDocument : IUnknown {
    virtual IKVNXMLNode *createElement(const QString &name) = 0;
    virtual IKVNXMLNode *createNode(const QString &name, int kind) = 0;
    virtual bool isFormatted() = 0;
    virtual QString toString() = 0;
    virtual IKVNXMLNode *documentElement() = 0;
    virtual QString encoding() = 0;
    virtual QString fileName() = 0;
    virtual bool writesDeclaration() = 0;
    virtual unsigned char options() = 0;
    virtual QString version() = 0;
    virtual QString toStoredString() = 0;
    virtual bool isEmpty() = 0;
    virtual void loadFromFile(const QString &fileName) = 0;
    virtual void loadFromDevice(QIODevice *device) = 0;
    virtual void saveToFile(const QString &fileName) = 0;
    virtual void saveToDevice(QIODevice *device) = 0;
    virtual void setFormatted(bool formatted) = 0;
    virtual void setEncoding(const QString &encoding) = 0;
    virtual void setFileName(const QString &fileName) = 0;
    virtual void setWritesDeclaration(bool writes) = 0;
    // The argument stands for the whole set of bits, so to add one, combine it with the present
    // set: options() of 8 with kxoCharacterData gives 24, while passing 16 alone would leave out
    // kxoDropComments.
    virtual void setOptions(unsigned char options) = 0;
    virtual void setVersion(const QString &version) = 0;
    virtual void loadFromString(const QString &text) = 0;
    virtual IKVNXMLNode *setDocumentElement(IKVNXMLNode *node) = 0;
    virtual IKVNXMLNode *rootElement() = 0;
    virtual void saveToDeviceWith(QIODevice *device, bool flag) = 0;
    // The three result pointers default to null, so an implementation has to test each one before
    // writing to it. A plain character literal converts to both QByteArray and QString when Qt's
    // implicit conversions are on, which makes the call ambiguous; state the wanted type at the
    // call.
    virtual bool setContent(const QByteArray &bytes, QString *errorText = nullptr, int *line = nullptr,
                            int *column = nullptr) = 0;
    virtual bool setContent(const QString &text, QString *errorText = nullptr, int *line = nullptr,
                            int *column = nullptr) = 0;
    // A pointer that is not a QString pointer converts to bool. With an int named line,
    // setContent(text, &line) therefore selects this overload with flag true, and the line
    // parameter stays null. To get the line without the message, pass nullptr as errorText and the
    // line pointer after it.
    virtual bool setContent(const QString &text, bool flag, QString *errorText = nullptr, int *line = nullptr,
                            int *column = nullptr) = 0;
    virtual bool setContent(QIODevice *device, QString *errorText = nullptr, int *line = nullptr,
                            int *column = nullptr) = 0;
    virtual IKVNXMLNodeAttribute *createAttribute(const QString &name) = 0;
    virtual IKVNXMLNode *createTextNode(const QString &text) = 0;
    virtual IKVNXMLNodeList *rootChildNodes() = 0;
    virtual void reserved() = 0;
    virtual IKVNXMLNode *documentNode() = 0;
    virtual void replaceDocumentElement(IKVNXMLNode *node) = 0;
    virtual QString xml(bool flag) = 0;
    virtual int reserved2() = 0;
    virtual int reserved3(int argument) = 0;
    virtual IKVNXMLNode *documentElementNamed(const QString &name) = 0;
    virtual bool isNull() = 0;

protected:
    ~IKVNXMLDocument() = default;
};

// One interface of an XML object: its IUnknown operations go to the object's own counting.
template <class I> class KVNXMLInterfacePart : public I {
public:
    // An object may carry several of these parts, and all of them have to reach one count. If a
    // node's count is 1 and AddRef() comes through IKVNXMLNode, it becomes 2, and a Release()
    // through IKVNXMLJSONPersistent brings it back to 1. With a count for each interface, one
    // could reach zero while the object was still held through another.
    HRESULT QueryInterface(REFIID iid, void **out) override { return xmlObject()->QueryInterface(iid, out); }
    ULONG AddRef() override { return xmlObject()->AddRef(); }
    ULONG Release() override { return xmlObject()->Release(); }

protected:
    // This template does not derive from KInterfaceObject, so it cannot convert its own this
    // pointer. Only the final class has both bases, and it supplies the conversion by returning
    // this.
    virtual KInterfaceObject *xmlObject() = 0;
    ~KVNXMLInterfacePart() = default;
};

// Goes first in the body of a class that combines KInterfaceObject with interface parts. The three
// IUnknown names are inherited from several bases and a plain call would be ambiguous; the using
// lines settle on the counting version. The single xmlObject() overrides that of every part at
// once. The macro ends in a public section, so the members after it are public until the class
// says otherwise.
#define KVNXML_OBJECT_UNKNOWN                                                                               \
public:                                                                                                     \
    using KInterfaceObject::QueryInterface;                                                                 \
    using KInterfaceObject::AddRef;                                                                         \
    using KInterfaceObject::Release;                                                                        \
                                                                                                            \
protected:                                                                                                  \
    KInterfaceObject *xmlObject() override { return this; }                                                \
                                                                                                            \
public:

class CKVNXMLNode;
class CKVNXMLDocument;
class CKVNXMLNodeAttribute;

class CKVNXMLNodeAttribute : public KInterfaceObject, public KVNXMLInterfacePart<IKVNXMLNodeAttribute> {
    KVNXML_OBJECT_UNKNOWN
    CKVNXMLNodeAttribute(const QString &name, int options);
    // The interface destructors are not virtual, so this overrides the one of KInterfaceObject.
    // Deleting an object through that base therefore runs the full destructor of the derived
    // class.
    ~CKVNXMLNodeAttribute() override;

    bool asBoolean() override;
    double asFloat() override;
    int asInteger() override;
    QString value() override;
    QVariant asBlob() override;
    int nameHash() override;
    QString name() override;
    QString rawValue() override;
    QString text() override;
    void setBoolean(bool value) override;
    void setFloat(double value) override;
    void setInteger(int value) override;
    void setValue(const QString &text) override;
    void setBlob(const QVariant &value) override;
    void setName(const QString &name) override;
    void setRawValue(const QString &text) override;
    void setText(const QString &text) override;
    qint64 asInt64() override;
    void setInt64(qint64 value) override;
    QString nodeValue() override;
    IKVNXMLNodeAttribute *toAttribute() override;
    QString nodeName() override;
    QString data() override;
    void setData(const QString &text) override;
    KInterfaceObject *object() override;

    // Without the interface's copies.
    const QString &nameRef() const { return m_name; }
    // Returns a reference to the member itself, still in stored form. Copy it if it must outlive a
    // change to the attribute or the attribute itself, and decode it with xmlDecodeText() before
    // showing it as text.
    const QString &storedValue() const { return m_value; }

private:
    CKVNXMLNodeAttribute *m_owner;
    QString m_name;
    // Held escaped, so readable text has to be converted before it is put here: a & b is kept as a
    // &amp; b. Escaping text that is already in stored form would give a &amp;amp; b, which
    // decodes in one pass to the stored form and not to the text.
    QString m_value;
    // Kept beside m_name, so a change of name has to bring this up to date as well; otherwise a
    // comparison by hash and one by name would disagree.
    int m_nameHash;
    int m_options;
};

class CKVNXMLNodeAttributes : public KInterfaceObject, public KVNXMLInterfacePart<IKVNXMLNodeAttributes> {
    KVNXML_OBJECT_UNKNOWN
    explicit CKVNXMLNodeAttributes(int options);
    ~CKVNXMLNodeAttributes() override;

    IKVNXMLNodeAttribute *attribute(const QString &name) override;
    int indexOf(const QString &name) override;
    void clear() override;
    void removeAt(int index) override;
    int count() override;
    IKVNXMLNodeAttribute *item(int index) override;
    IKVNXMLNodeAttribute *attributeOf(const QString &name) override;
    void setText(const QString &text) override;
    QString text() override;
    bool hasAttribute(const QString &name) override;
    IKVNXMLNodeAttribute *namedItem(const QString &name) override;

    // Without added references.
    CKVNXMLNodeAttribute *find(const QString &name) const;
    // Not const, unlike find(), because it may extend the list. The pointer is borrowed: add a
    // reference before doing anything that could remove the attribute from the list while the
    // pointer is still in use.
    CKVNXMLNodeAttribute *findOrAdd(const QString &name);
    // Gives the live list and not a copy. Adding or removing attributes during a walk over it
    // shifts the positions of later items, so collect the changes first or walk from the end when
    // removing.
    const KInterfaceObjectList<CKVNXMLNodeAttribute *> &items() const { return m_items; }

private:
    CKVNXMLNodeAttributes *m_owner;
    // findOrAdd() receives only a name, but the constructor of an attribute also needs options;
    // this member keeps them at hand for attributes made later.
    int m_options;
    KInterfaceObjectList<CKVNXMLNodeAttribute *> m_items;
};

class CKVNXMLNodeList : public KInterfaceObject, public KVNXMLInterfacePart<IKVNXMLNodeList> {
    KVNXML_OBJECT_UNKNOWN
    explicit CKVNXMLNodeList(CKVNXMLNode *ownerNode);
    ~CKVNXMLNodeList() override;

    int add(IKVNXMLNode *node) override;
    void removeAt(int index) override;
    int removeByName(const QString &name) override;
    IKVNXMLNode *itemByName(const QString &name) override;
    int indexOfName(const QString &name) override;
    int indexOf(IKVNXMLNode *node) override;
    int remove(IKVNXMLNode *node) override;
    void clear() override;
    void insert(int index, IKVNXMLNode *node) override;
    void move(int from, int to) override;
    void exchange(int i, int j) override;
    int count() override;
    IKVNXMLNode *item(int index) override;
    IKVNXMLNode *namedItem(const QString &name) override;
    IKVNXMLNode *at(int index) override;
    IKVNXMLNode *value(int index) override;

    // Without added references.
    int size() const { return m_items.count(); }
    // Hands the index straight to the list without a check of its own, so it has to lie from 0 to
    // size() - 1: with three children, 0, 1 and 2. An empty list has no valid index.
    CKVNXMLNode *node(int index) const { return m_items[index]; }
    // Compares by identity of the node, so it takes the class pointer. A caller that holds an
    // interface gets that pointer from CKVNXMLNode::fromInterface() and has to expect null for a
    // node of another implementation.
    int indexOfNode(const CKVNXMLNode *node) const;
    void addNode(CKVNXMLNode *node);
    void insertNode(int index, CKVNXMLNode *node);

private:
    CKVNXMLNodeList *m_owner;
    KInterfaceObjectList<CKVNXMLNode *> m_items;
    // The node given to the constructor. A node's record points to its child list in turn, so
    // counted references in both directions would form a ring in which neither count could reach
    // zero.
    CKVNXMLNode *m_ownerNode;
};

class CKVNXMLNodePrivate {
public:
    CKVNXMLNodePrivate(CKVNXMLNode *owner, unsigned char options, int kind, CKVNXMLDocument *document);
    virtual ~CKVNXMLNodePrivate();
    // The record consists largely of plain pointers, to its owner, devices and lists. A
    // member-by-member copy would leave two records referring to the same ones, so copying and
    // assignment are ruled out.
    CKVNXMLNodePrivate(const CKVNXMLNodePrivate &) = delete;
    CKVNXMLNodePrivate &operator=(const CKVNXMLNodePrivate &) = delete;

    CKVNXMLNode *owner;
    int kind;
    QString name;
    QString value;
    // The second home of a text, next to value. Code that reads value alone misses long texts, and
    // code that replaces a text has to clear the home it does not use, or one node would appear to
    // have two texts.
    QIODevice *valueDevice;
    // Holds something derived from the text, so it goes out of date when the text changes and has
    // to be dropped or rebuilt then.
    QIODevice *utf8Cache;
    // The node's own copy, which can differ from the options the document has now. Code that
    // handles a node's text should go by this one.
    unsigned char options;
    CKVNXMLNode *parent;
    CKVNXMLNodeAttributes *attributes;
    CKVNXMLNodeList *children;
    CKVNXMLDocument *document;
    // Last known index in the parent's child list, so sibling walks stay linear.
    int indexHint;
};

class CKVNXMLNode : public KInterfaceObject,
                    public KVNXMLInterfacePart<IKVNXMLNode>,
                    public KVNXMLInterfacePart<IKVNXMLJSONPersistent> {
    KVNXML_OBJECT_UNKNOWN
    CKVNXMLNode(IKVNXMLNode *parent, unsigned char options, int kind, IKVNXMLDocument *document);
    ~CKVNXMLNode() override;

    IKVNXMLNode *addChild(const QString &name) override;
    IKVNXMLNode *cloneNode(bool deep) override;
    bool hasAttribute(const QString &name) override;
    // A sibling is found through the node's index in the parent's child list, for which the record
    // keeps indexHint. That is the last known index and no promise: with children A, B and C, C
    // has 2, but once A is removed C stands at 1. Check the hint against the list before relying
    // on it. Searching from the start at each step instead would cost about 5000 comparisons for a
    // walk over 100 siblings.
    IKVNXMLNode *nextSibling() override;
    IKVNXMLNode *previousSibling() override;
    bool asBoolean() override;
    double asFloat() override;
    int asInteger() override;
    QString text() override;
    QVariant asVariant() override;
    IKVNXMLNodeAttributes *attributes() override;
    IKVNXMLNodeList *childNodes() override;
    bool hasChildNodes() override;
    int depth() override;
    QString nodeName() override;
    int nodeType() override;
    IKVNXMLNode *parentNode() override;
    QString rawText() override;
    QString tagText() override;
    void setBoolean(bool value) override;
    void setFloat(double value) override;
    void setInteger(int value) override;
    void setText(const QString &text) override;
    void setValue(const QVariant &value) override;
    void setNodeName(const QString &name) override;
    void setNodeType(int kind) override;
    void setParentNode(IKVNXMLNode *node) override;
    void setRawText(const QString &text) override;
    void setTagText(const QString &text) override;
    void setXML(QIODevice *device) override;
    void saveToDevice(QIODevice *device) override;
    qint64 asInt64() override;
    void setInt64(qint64 value) override;
    IKVNXMLNode *replaceChild(IKVNXMLNode *newChild, IKVNXMLNode *oldChild) override;
    IKVNXMLNode *insertAfter(IKVNXMLNode *newChild, IKVNXMLNode *refChild) override;
    IKVNXMLNode *firstChildElement(const QString &name) override;
    IKVNXMLNode *insertBefore(IKVNXMLNode *newChild, IKVNXMLNode *refChild) override;
    IKVNXMLNodeAttribute *attributeNode(const QString &name) override;
    QString tagName() override;
    IKVNXMLNode *nextSiblingElement(const QString &name) override;
    IKVNXMLNode *appendChild(IKVNXMLNode *node) override;
    IKVNXMLNode *removeChild(IKVNXMLNode *node) override;
    void setTagName(const QString &name) override;
    QString localName() override;
    IKVNXMLNodeList *elementsByTagName(const QString &name) override;
    IKVNXMLNode *toNode() override;
    QString nodeValue() override;
    void setAttribute(const QString &name, int value) override;
    void setAttribute(const QString &name, const QString &value) override;
    QString attribute(const QString &name, const QString &defaultValue) override;
    void reserved() override;
    QString data() override;
    IKVNXMLDocument *ownerDocument() override;
    IKVNXMLNode *toElement() override;
    bool isElement() override;
    bool isReserved() override;
    IKVNXMLNode *parent() override;
    void setData(const QString &text) override;
    IKVNXMLNode *firstChild() override;
    IKVNXMLNode *lastChild() override;
    void removeAttribute(const QString &name) override;
    IKVNXMLNodeAttribute *setAttributeNode(IKVNXMLNodeAttribute *attribute) override;
    IKVNXMLNode *childByName(const QString &name) override;
    void setValueDevice(QIODevice *device) override;
    QIODevice *valueDevice() override;

    QString jsonText() override;
    void setJsonText(const QString &text) override;

    // Const covers only the pointer, so the record can be changed even through a const node. Such
    // a change runs none of the setters, and the caller has to keep related fields, such as the
    // text and its cache, in agreement.
    CKVNXMLNodePrivate *d() const { return m_d; }
    // Appends UTF-8 bytes to the node's text, moving it to a device once it outgrows a string.
    void appendRawBytes(const QByteArray &bytes);
    // The text in UTF-8 without touching the cache device.
    QByteArray rawTextUtf8() const;

    // The implementing object behind an interface, or null for a foreign one.
    static CKVNXMLNode *fromInterface(IKVNXMLNode *node);

private:
    void dropValueDevice();
    void setValueString(const QString &value);
    CKVNXMLNodePrivate *m_d;
};

class CKVNXMLDocument : public KInterfaceObject,
                        public KVNXMLInterfacePart<IKVNXMLDocument>,
                        public KVNXMLInterfacePart<IKVNXMLJSONPersistent>,
                        public KVNXMLInterfacePart<IKVNXMLJSONPersistentFile> {
    KVNXML_OBJECT_UNKNOWN
    CKVNXMLDocument();
    ~CKVNXMLDocument() override;

    IKVNXMLNode *createElement(const QString &name) override;
    IKVNXMLNode *createNode(const QString &name, int kind) override;
    bool isFormatted() override;
    QString toString() override;
    IKVNXMLNode *documentElement() override;
    QString encoding() override;
    QString fileName() override;
    bool writesDeclaration() override;
    unsigned char options() override;
    QString version() override;
    QString toStoredString() override;
    bool isEmpty() override;
    void loadFromFile(const QString &fileName) override;
    void loadFromDevice(QIODevice *device) override;
    void saveToFile(const QString &fileName) override;
    void saveToDevice(QIODevice *device) override;
    void setFormatted(bool formatted) override;
    void setEncoding(const QString &encoding) override;
    void setFileName(const QString &fileName) override;
    void setWritesDeclaration(bool writes) override;
    void setOptions(unsigned char options) override;
    void setVersion(const QString &version) override;
    void loadFromString(const QString &text) override;
    IKVNXMLNode *setDocumentElement(IKVNXMLNode *node) override;
    IKVNXMLNode *rootElement() override;
    void saveToDeviceWith(QIODevice *device, bool flag) override;
    // Default arguments follow the static type of the call and are not inherited by an override,
    // so they are repeated here. Keep them equal to those of the interface, or the same call would
    // mean different things through a class pointer and an interface pointer.
    bool setContent(const QByteArray &bytes, QString *errorText = nullptr, int *line = nullptr,
                    int *column = nullptr) override;
    bool setContent(const QString &text, QString *errorText = nullptr, int *line = nullptr,
                    int *column = nullptr) override;
    bool setContent(const QString &text, bool flag, QString *errorText = nullptr, int *line = nullptr,
                    int *column = nullptr) override;
    bool setContent(QIODevice *device, QString *errorText = nullptr, int *line = nullptr,
                    int *column = nullptr) override;
    IKVNXMLNodeAttribute *createAttribute(const QString &name) override;
    IKVNXMLNode *createTextNode(const QString &text) override;
    IKVNXMLNodeList *rootChildNodes() override;
    void reserved() override;
    IKVNXMLNode *documentNode() override;
    void replaceDocumentElement(IKVNXMLNode *node) override;
    QString xml(bool flag) override;
    int reserved2() override;
    int reserved3(int argument) override;
    IKVNXMLNode *documentElementNamed(const QString &name) override;
    bool isNull() override;

    QString jsonText() override;
    void setJsonText(const QString &text) override;
    void loadJsonFromFile(const QString &fileName) override;
    void saveJsonToFile(const QString &fileName) override;
    void loadJsonFromDevice(QIODevice *device) override;
    void saveJsonToDevice(QIODevice *device) override;

    // Without added references.
    CKVNXMLNode *root() const { return m_root; }
    // Null when no leading node is set. The document keeps its reference, so a caller that needs
    // the node after the next setLeadingNode() has to add one of its own.
    CKVNXMLNode *leadingNode() const { return m_leadingNode; }
    bool declarationPresent() const { return m_declarationPresent; }
    // Takes one reference to the node (null clears it).
    void setLeadingNode(CKVNXMLNode *node);
    // Records the fact and nothing more: m_writesDeclaration is left as it is, so the two flags
    // can differ and neither may be used in place of the other.
    void setDeclarationPresent(bool present) { m_declarationPresent = present; }

    // Another class may implement IKVNXMLDocument too, so test the result for null before using
    // members that only this class has.
    static CKVNXMLDocument *fromInterface(IKVNXMLDocument *document);

private:
    QString writtenText(bool storedTexts);
    CKVNXMLDocument *m_owner;
    // One pointer, so there is room for a single top-level element, in line with the
    // OneTopLevelNode message. A second one has to replace it or be refused.
    CKVNXMLNode *m_root;
    CKVNXMLNode *m_leadingNode;
    bool m_formatted;
    bool m_writesDeclaration;
    bool m_declarationPresent;
    QString m_encoding;
    QString m_fileName;
    QString m_version;
    unsigned char m_options;
};

// First index at or after from where pattern occurs in text; -1 for an empty pattern or none.
int indexOfText(const QString &pattern, const QString &text, int from);
// The same over the bytes of a device (each byte against a character code); moves the device's
// position; -1 for a null device.
qint64 indexOfTextInDevice(const QString &pattern, QIODevice *device, qint64 from);

// Stored form to text: the five named entities and character references, in one pass, so
// "&amp;quot;" gives "&quot;".
QString xmlDecodeText(const QString &text);
// Text to the stored form of an attribute value: besides the special characters, line breaks,
// tabs and other control characters become character references so any reader keeps them.
QString xmlEscapeAttributeValue(const QString &text);
