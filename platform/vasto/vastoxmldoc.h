#pragma once
// The classes behind the XML document interfaces. Other units of the interchange use the
// internal accessors below for bulk work; everything else goes through the interfaces.
#include "vastoxmlintf.h"
#include <QVector>
#include <cstring>

class TXMLNode;
class TXMLDocument;

// Option bit of the nodes of a model document (never a document's own option).
constexpr uint16_t xoModelNode = 0x8000;

// Shares one copy among repeated short texts (names, common values) while a text is read, and
// hands out room in blocks shared by the small attribute lists of one load.
class TXMLTextCache {
public:
    TXMLTextCache();
    QByteArray get(const char *data, int length);
    // Room for size bytes; owner then holds what the room lies in, and shared tells whether that
    // is a block of the load (never to be written through owner) or an array of its own.
    char *place(int size, QByteArray &owner, bool &shared);

private:
    QVector<QByteArray> m_slots;
    QByteArray m_block;
    int m_blockUsed = 0;
};

// Private identifier under which our own objects answer their implementation class.
// {8E1C4F02-6B7A-4D35-9A0E-3C5B2D71F4A9}
constexpr GUID IID_TXMLNodeImpl = {0x8E1C4F02, 0x6B7A, 0x4D35, {0x9A, 0x0E, 0x3C, 0x5B, 0x2D, 0x71, 0xF4, 0xA9}};

// An ordered list of counted references: one reference is taken on insert and released on
// removal. The free slots of removals are kept as one gap where the last change happened, so
// that removing a run of neighbours, or from the front, moves no other entries.
template <class T> class TXMLList {
public:
    TXMLList() = default;
    TXMLList(const TXMLList &) = delete;
    TXMLList &operator=(const TXMLList &) = delete;
    ~TXMLList() { Clear(); }

    int Add(T *item)
    {
        item->AddRef();
        if (m_gapSize > 0 && m_gap == Count()) {
            m_v[m_gap++] = item;
            --m_gapSize;
        } else {
            m_v.append(item);
        }
        return Count() - 1;
    }
    // An index outside 0..count is an error of the list.
    void Insert(int index, T *item)
    {
        if (index < 0 || index > Count())
            raiseListIndexError(index);
        item->AddRef();
        put(index, item);
    }
    // An index outside the list is ignored.
    void Delete(int index)
    {
        if (index < 0 || index >= Count())
            return;
        take(index)->Release();
    }
    void Clear()
    {
        while (Count() > 0)
            take(Count() - 1)->Release();
        m_v.clear();
        m_gap = 0;
        m_gapSize = 0;
    }
    T *Get(int index) const;
    T *at(int index) const { return m_v.at(index < m_gap ? index : index + m_gapSize); }
    // The first index that holds the item, -1 when none.
    int IndexOf(const T *item) const
    {
        const int n = Count();
        for (int i = 0; i < n; ++i)
            if (at(i) == item)
                return i;
        return -1;
    }
    // Some index that holds the item, looked for beside the last change first; -1 when none.
    // Only for items the caller knows to be in the list at most once.
    int IndexOfSingle(const T *item) const
    {
        const int n = Count();
        if (m_gap < n && at(m_gap) == item)
            return m_gap;
        if (m_gap > 0 && m_gap - 1 < n && at(m_gap - 1) == item)
            return m_gap - 1;
        return IndexOf(item);
    }
    void Move(int from, int to)
    {
        if (from == to)
            return;
        if (from < 0 || from >= Count())
            raiseListIndexError(from);
        if (to < 0 || to >= Count())
            raiseListIndexError(to);
        put(to, take(from));
    }
    void Exchange(int a, int b)
    {
        if (a < 0 || a >= Count())
            raiseListIndexError(a);
        if (b < 0 || b >= Count())
            raiseListIndexError(b);
        std::swap(m_v[a < m_gap ? a : a + m_gapSize], m_v[b < m_gap ? b : b + m_gapSize]);
    }
    int Count() const { return m_v.size() - m_gapSize; }
    void reserve(int n) { m_v.reserve(n); }

private:
    void moveGap(int index)
    {
        if (m_gapSize == 0) {
            m_gap = index;
            return;
        }
        T **d = m_v.data();
        if (index < m_gap)
            std::memmove(d + index + m_gapSize, d + index, size_t(m_gap - index) * sizeof(T *));
        else if (index > m_gap)
            std::memmove(d + m_gap, d + m_gap + m_gapSize, size_t(index - m_gap) * sizeof(T *));
        m_gap = index;
    }
    // Removes the entry without releasing it.
    T *take(int index)
    {
        moveGap(index);
        T *item = m_v.at(m_gap + m_gapSize);
        ++m_gapSize;
        if (m_gapSize > 64 && m_gapSize > Count()) {
            moveGap(Count());
            m_v.resize(Count());
            m_v.squeeze();
            m_gapSize = 0;
        }
        return item;
    }
    void put(int index, T *item)
    {
        moveGap(index);
        if (m_gapSize > 0) {
            m_v[m_gap] = item;
            --m_gapSize;
        } else {
            m_v.insert(index, item);
        }
        ++m_gap;
    }

    QVector<T *> m_v;
    int m_gap = 0;     // the logical index the gap stands before
    int m_gapSize = 0; // free slots
};

[[noreturn]] void raiseIndexOutOfRange();

template <class T> T *TXMLList<T>::Get(int index) const
{
    if (index < 0 || index >= Count())
        raiseIndexOutOfRange();
    return at(index);
}

// The name hash: per byte, ASCII capitals lowered, the hash rotated left by 2 and the byte
// exclusive-ored in.
uint32_t XMLNameHash(const char *name, int length);
inline uint32_t XMLNameHash(const QByteArray &name) { return XMLNameHash(name.constData(), name.size()); }

// The stored form of a text: '&', '"', '\'', '<', '>' as references, line breaks as well with
// xoEscapeLineBreaks. Unchanged (shared) when nothing needs a reference.
QByteArray XMLEscape(const QByteArray &text, uint16_t options);
// The stored form resolved: the five named references, and the line-break references with
// xoResolveLineBreaks; a reference never forms across an earlier replacement.
QByteArray XMLResolve(const QByteArray &text, uint16_t options);

QByteArray Base64Encode(const QByteArray &bytes);
// False when the last group holds a single character.
bool Base64Decode(const QByteArray &text, QByteArray &bytes);

// Typed reading and writing of stored texts, shared by nodes and attributes.
namespace xmltyped {
bool asBoolean(const QByteArray &raw);
double asFloat(const QByteArray &raw);
QByteArray fromBoolean(bool value);
QByteArray fromFloat(double value);
bool asBinary(const QByteArray &raw, QVariant &value);
QByteArray fromBinary(const QVariant &value);
} // namespace xmltyped

class TXMLNodeAttribute final : public IXMLNodeAttribute {
public:
    TXMLNodeAttribute(const QByteArray &name, uint16_t options, const TXMLDialect *dialect);

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return ULONG(++m_refCount); }
    ULONG Release() override;

    bool GetAsBoolean() override { return xmltyped::asBoolean(m_value); }
    double GetAsFloat() override { return m_dialect->toFloat(m_value); }
    int64_t GetAsInt64() override { return m_dialect->toInteger(m_value); }
    QByteArray GetText() override { return XMLResolve(m_value, m_options); }
    bool GetAsBinary(QVariant &value) override { return m_dialect->toBinary(m_value, value); }
    int32_t GetHashCode() override { return int32_t(m_hash); }
    QByteArray GetName() override { return m_name; }
    QByteArray GetRawText() override { return m_value; }
    QByteArray GetXMLText() override;
    void SetAsBoolean(bool value) override { m_value = xmltyped::fromBoolean(value); }
    void SetAsFloat(double value) override { m_value = m_dialect->fromFloat(value); }
    void SetAsInteger(int32_t value) override { m_value = QByteArray::number(value); }
    void SetText(const QByteArray &text) override { m_value = XMLEscape(text, m_options); }
    void SetAsBinary(const QVariant &value) override { m_value = m_dialect->fromBinary(value); }
    void SetName(const QByteArray &name) override;
    void SetRawText(const QByteArray &text) override { m_value = text; }
    void SetXMLText(const QByteArray &text) override;
    int32_t GetAsInteger() override { return int32_t(GetAsInt64()); }
    void SetAsInt64(int64_t value) override { m_value = QByteArray::number(qlonglong(value)); }

    const QByteArray &name() const { return m_name; }
    const QByteArray &value() const { return m_value; }
    uint32_t hash() const { return m_hash; }
    void setRawName(const QByteArray &name, uint32_t hash)
    {
        m_name = name;
        m_hash = hash;
    }

private:
    ~TXMLNodeAttribute() = default;
    int32_t m_refCount = 0;
    uint32_t m_hash;
    uint16_t m_options;
    const TXMLDialect *m_dialect;
    QByteArray m_name;
    QByteArray m_value;
};

// Lives inside its node and counts its references on the node. The attributes are kept packed
// in one buffer until somebody asks for an attribute object; from then on each attribute is an
// object of its own.
class TXMLNodeAttributes final : public IXMLNodeAttributes {
public:
    struct Entry {
        const char *name;
        int nameLength;
        const char *value;
        int valueLength;
    };

    TXMLNodeAttributes() = default;

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    KIntfPtr<IXMLNodeAttribute> Add(const QByteArray &name) override;
    int32_t IndexOf(const QByteArray &name) override;
    void Clear() override;
    void Delete(int32_t index) override;
    int32_t GetCount() override { return count(); }
    KIntfPtr<IXMLNodeAttribute> GetItem(int32_t index) override;
    KIntfPtr<IXMLNodeAttribute> GetAttribute(const QByteArray &name) override { return Add(name); }
    QByteArray GetXMLText() override;
    void SetXMLText(const QByteArray &text) override;

    int count() const;
    // Calls f(const Entry &) for every attribute in order.
    template <class F> void forEach(F f) const;
    int find(const char *name, int length) const;
    // The stored value of the named attribute; false when absent.
    bool rawValueOf(const char *name, int length, QByteArray &value) const;
    // Finds or adds the named attribute and stores the value as given.
    void setRaw(const char *name, int nameLength, const char *value, int valueLength);
    TXMLNodeAttribute *findOrAdd(const QByteArray &name);
    // The option word and dialect of the node, which its attributes take.
    uint16_t options() const;
    const TXMLDialect *dialect() const;
    // A name as the node's dialect looks it up.
    QByteArray lookupName(const QByteArray &name) const;
    // Parses attribute-list text from [begin, end) of a buffer.
    void parseInto(const char *begin, const char *end, TXMLTextCache *cache = nullptr);
    // Appends name="value" pairs joined by blanks, '"' in values as "&quot;".
    void appendXMLText(QByteArray &out) const;
    // Takes over the attributes of another collection, values as stored.
    void copyFrom(const TXMLNodeAttributes &other);

    // A length in the packed form: one byte below 255, else 255 and four bytes.
    static void appendLength(QByteArray &out, int length);
    static const char *readLength(const char *p, int &length);

private:
    TXMLNode *owner() const;
    bool isObjects() const { return m_items.Count() > 0; }
    bool hasPacked() const { return m_packedSize > 0; }
    void materialize();
    static void appendPacked(QByteArray &out, const char *name, int nameLength, const char *value, int valueLength);
    // The packed bytes as an array of their own, which the collection no longer holds.
    QByteArray takePacked();
    void setPacked(QByteArray bytes);
    void clearPacked();
    template <bool Model> void parseText(const char *begin, const char *end, TXMLTextCache *cache);

    // Per attribute: the name's length, the value's length, the name bytes, the value bytes.
    // None once the attributes are objects. The bytes lie in m_packedOwner: their own array, or
    // a block shared with other nodes of one load (m_packedShared), which is only read.
    QByteArray m_packedOwner;
    const char *m_packedData = nullptr;
    int m_packedSize = 0;
    bool m_packedShared = false;
    TXMLList<TXMLNodeAttribute> m_items;
};

inline const char *TXMLNodeAttributes::readLength(const char *p, int &length)
{
    const uint8_t b = uint8_t(*p++);
    if (b < 255) {
        length = b;
        return p;
    }
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    length = v;
    return p + sizeof v;
}

template <class F> void TXMLNodeAttributes::forEach(F f) const
{
    if (isObjects()) {
        for (int i = 0; i < m_items.Count(); ++i) {
            const TXMLNodeAttribute *a = m_items.at(i);
            f(Entry{a->name().constData(), a->name().size(), a->value().constData(), a->value().size()});
        }
        return;
    }
    const char *p = m_packedData;
    const char *end = p + m_packedSize;
    while (p < end) {
        int nameLength, valueLength;
        p = readLength(p, nameLength);
        p = readLength(p, valueLength);
        f(Entry{p, nameLength, p + nameLength, valueLength});
        p += nameLength + valueLength;
    }
}

// Lives inside its node and counts its references on the node.
class TXMLNodeList final : public IXMLNodeList {
public:
    TXMLNodeList() = default;
    // Children that outlive their parent forget it.
    ~TXMLNodeList();

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    int32_t Add(IXMLNode *node) override;
    int32_t RemoveByName(const QByteArray &name) override;
    void Delete(int32_t index) override;
    KIntfPtr<IXMLNode> FindNode(const QByteArray &name) override;
    int32_t IndexOf(IXMLNode *node) override;
    int32_t IndexOfName(const QByteArray &name) override;
    int32_t Remove(IXMLNode *node) override;
    void Clear() override;
    void Insert(int32_t index, IXMLNode *node) override;
    void Move(int32_t currentIndex, int32_t newIndex) override;
    void Exchange(int32_t index1, int32_t index2) override;
    int32_t GetCount() override { return m_items.Count(); }
    KIntfPtr<IXMLNode> GetNode(int32_t index) override;
    KIntfPtr<IXMLNode> GetNodeByName(const QByteArray &name) override { return FindNode(name); }

    int count() const { return m_items.Count(); }
    TXMLNode *at(int index) const { return m_items.at(index); }
    int indexOf(const TXMLNode *node) const;
    int indexOfName(const char *name, int length) const;
    // Appends a node this list's owner already holds a reference for through the caller.
    void append(TXMLNode *node);
    void reserve(int n) { m_items.reserve(n); }

private:
    TXMLNode *owner() const;
    // The parent the list's nodes get: none once a model node has gone.
    TXMLNode *parentOfItems() const;
    void checkNotAncestor(TXMLNode *node) const;
    void detach(TXMLNode *node) const;
    // A model node leaves the list of the parent it names first.
    void leaveOldList(TXMLNode *node, int &index);
    TXMLList<TXMLNode> m_items;
};

class TXMLNode : public IJSONNode, public IXMLNode {
public:
    TXMLNode(uint8_t type, uint16_t options);
    // A node of the dialect (null: the interchange's); options without xoModelNode.
    static TXMLNode *create(uint8_t type, uint16_t options, const TXMLDialect *dialect);

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return ULONG(++m_refCount); }
    ULONG Release() override;

    QByteArray GetJSON() override;
    void SetJSON(const QByteArray &text) override;

    KIntfPtr<IXMLNode> AddChild(const QByteArray &name) override;
    KIntfPtr<IXMLNode> CloneNode(bool deep) override;
    bool HasAttribute(const QByteArray &name) override { return m_attributes.IndexOf(name) >= 0; }
    KIntfPtr<IXMLNode> NextSibling() override;
    KIntfPtr<IXMLNode> PreviousSibling() override;
    bool GetAsBoolean() override { return xmltyped::asBoolean(m_text); }
    double GetAsFloat() override { return dialect()->toFloat(m_text); }
    int64_t GetAsInt64() override { return dialect()->toInteger(m_text); }
    QByteArray GetText() override { return XMLResolve(m_text, m_options); }
    bool GetAsBinary(QVariant &value) override { return dialect()->toBinary(m_text, value); }
    KIntfPtr<IXMLNodeAttributes> GetAttributes() override { return KIntfPtr<IXMLNodeAttributes>(&m_attributes); }
    KIntfPtr<IXMLNodeList> GetChildNodes() override { return KIntfPtr<IXMLNodeList>(&m_children); }
    bool HasChildNodes() override { return m_children.count() > 0; }
    int32_t GetLevel() override;
    QByteArray GetNodeName() override { return m_name; }
    uint8_t GetNodeType() override { return m_type; }
    KIntfPtr<IXMLNode> GetParentNode() override { return KIntfPtr<IXMLNode>(m_parent); }
    QByteArray GetRawText() override { return m_text; }
    QByteArray GetXMLText() override;
    void SetAsBoolean(bool value) override { m_text = xmltyped::fromBoolean(value); }
    void SetAsFloat(double value) override { m_text = dialect()->fromFloat(value); }
    void SetAsInteger(int32_t value) override { m_text = QByteArray::number(value); }
    void SetText(const QByteArray &text) override { m_text = XMLEscape(text, m_options); }
    void SetAsBinary(const QVariant &value) override { m_text = dialect()->fromBinary(value); }
    void SetNodeName(const QByteArray &name) override { m_name = name; }
    void SetNodeType(uint8_t type) override;
    void SetParentNode(IXMLNode *parent) override;
    void SetRawText(const QByteArray &text) override { m_text = text; }
    void SetXMLText(const QByteArray &text) override { applyStartTag(text.constData(), text.constData() + text.size()); }
    void LoadFromStream(TStream *stream) override;
    void SaveToStream(TStream *stream) override;
    int32_t GetAsInteger() override { return int32_t(GetAsInt64()); }
    void SetAsInt64(int64_t value) override { m_text = QByteArray::number(qlonglong(value)); }

    // Internal access.
    TXMLNode *parent() const { return m_parent; }
    void setParent(TXMLNode *parent) { m_parent = parent; }
    uint8_t type() const { return m_type; }
    uint16_t options() const { return m_options; }
    bool isModel() const { return m_options & xoModelNode; }
    const TXMLDialect *dialect() const;
    // A model node whose last reference went while its list or attributes are still held.
    bool isGone() const;
    // References through the child list and the attribute collection.
    ULONG innerAddRef();
    ULONG innerRelease();
    const QByteArray &name() const { return m_name; }
    const QByteArray &rawText() const { return m_text; }
    void setName(const QByteArray &name) { m_name = name; }
    void setRawText(const QByteArray &text) { m_text = text; }
    TXMLNodeAttributes &attributes() { return m_attributes; }
    TXMLNodeList &children() { return m_children; }
    // Start-tag text in [begin, end): name and attributes.
    void applyStartTag(const char *begin, const char *end, TXMLTextCache *cache = nullptr);
    // The start tag "<name attributes>".
    void appendStartTag(QByteArray &out) const;

    // Our own node behind an interface, or null for any other object.
    static TXMLNode *from(IUnknown *node);

    // Where the collections sit inside the node: they find their node from their own address,
    // which keeps every node one allocation without back pointers.
    static TXMLNode *ofAttributes(const TXMLNodeAttributes *a);
    static TXMLNode *ofChildren(const TXMLNodeList *l);

    // How many child lists hold the node (255: that many or more).
    uint8_t listCount() const { return m_lists; }
    void enterList()
    {
        if (m_lists < 255)
            ++m_lists;
    }
    void leaveList()
    {
        if (m_lists > 0 && m_lists < 255)
            --m_lists;
    }

protected:
    ~TXMLNode() = default;

private:
    int32_t m_refCount = 0;
    uint8_t m_type;
    uint8_t m_lists = 0;
    uint16_t m_options;
    TXMLNode *m_parent = nullptr;
    QByteArray m_name;
    QByteArray m_text;
    TXMLNodeAttributes m_attributes;
    TXMLNodeList m_children;
};

// A node of a model document: it carries its dialect and counts apart the references held
// through its child list and attribute collection, which do not keep it.
class TXMLModelNode final : public TXMLNode {
public:
    TXMLModelNode(uint8_t type, uint16_t options, const TXMLDialect *dialect)
        : TXMLNode(type, uint16_t(options | xoModelNode)), m_dialect(dialect)
    {
    }
    ~TXMLModelNode() = default;
    // The node's own last reference went.
    void lastReferenceGone();

    const TXMLDialect *m_dialect;
    int32_t m_innerRefs = 0;
    bool m_gone = false;
};

inline const TXMLDialect *TXMLNode::dialect() const
{
    return isModel() ? static_cast<const TXMLModelNode *>(this)->m_dialect : &XMLInterchangeDialect();
}

inline TXMLNode *TXMLNode::create(uint8_t type, uint16_t options, const TXMLDialect *dialect)
{
    options &= uint16_t(~xoModelNode);
    if (dialect && dialect->model)
        return new TXMLModelNode(type, options, dialect);
    return new TXMLNode(type, options);
}

inline bool TXMLNode::isGone() const { return isModel() && static_cast<const TXMLModelNode *>(this)->m_gone; }

class TXMLDocument final : public IJSONDocument, public IJSONNode, public IXMLDocument {
public:
    explicit TXMLDocument(const TXMLDialect *dialect = nullptr);

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return ULONG(++m_refCount); }
    ULONG Release() override;

    void LoadFromJSONFile(const QString &fileName) override;
    void LoadFromJSONStream(TStream *stream) override;
    void SaveToJSONFile(const QString &fileName) override;
    void SaveToJSONStream(TStream *stream) override;

    QByteArray GetJSON() override;
    void SetJSON(const QByteArray &text) override;

    KIntfPtr<IXMLNode> CreateRootNode(const QByteArray &name) override;
    KIntfPtr<IXMLNode> CreateNode(const QByteArray &name, uint8_t nodeType) override;
    bool GetFormatted() override { return m_formatted; }
    QByteArray GetXML() override;
    KIntfPtr<IXMLNode> GetDocumentElement() override { return KIntfPtr<IXMLNode>(m_top.get()); }
    QByteArray GetEncoding() override { return m_encoding; }
    QString GetFileName() override { return m_fileName; }
    QByteArray GetVersion() override { return m_version; }
    bool GetWithDeclaration() override { return m_withDeclaration; }
    uint16_t GetOptions() override { return m_options; }
    QByteArray GetRawXML() override;
    bool IsEmpty() override { return !m_top; }
    void LoadFromFile(const QString &fileName) override;
    void LoadFromStream(TStream *stream) override;
    void SaveToFile(const QString &fileName) override;
    void SaveToStream(TStream *stream) override;
    void SetFormatted(bool value) override { m_formatted = value; }
    void SetEncoding(const QByteArray &encoding) override { m_encoding = encoding; }
    void SetFileName(const QString &fileName) override { m_fileName = fileName; }
    void SetWithDeclaration(bool value) override { m_withDeclaration = value; }
    void SetOptions(uint16_t options) override { m_options = options; }
    void SetVersion(const QByteArray &version) override { m_version = version; }
    void LoadFromXML(const QByteArray &text) override;

    TXMLNode *top() const { return m_top.get(); }
    void setTop(TXMLNode *node) { m_top = KIntfPtr<TXMLNode>(node); }
    // Elements the last loaded text left open (the reader closes them at its end).
    int UnclosedElements() const { return m_unclosedElements; }

private:
    ~TXMLDocument() = default;
    // Parses converted text from a 1-based start position.
    void parseText(const QByteArray &text, int startPosition, int positionOffset);
    QByteArray buildText(bool rawTexts);
    bool isModel() const { return m_dialect && m_dialect->model; }
    void loadModelText(QByteArray bytes);
    void write(TStream *stream, bool toUtf8, bool rawTexts);

    const TXMLDialect *m_dialect;
    int32_t m_refCount = 0;
    KIntfPtr<TXMLNode> m_top;
    bool m_formatted = true;
    bool m_withDeclaration = true;
    QByteArray m_encoding = QByteArrayLiteral("utf-8");
    QString m_fileName;
    QByteArray m_version = QByteArrayLiteral("1.0");
    uint16_t m_options = 0;
    int m_unclosedElements = 0;
};
