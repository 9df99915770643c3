/*
 * Turns bytes into a tree of counted nodes and the tree back into bytes. Names and values are held
 * as GBK bytes, values still in their escaped stored form; the typed accessors convert on the way
 * in and out, and a document converts from or to UTF-8 at its streams. A document holds the root,
 * a node its attribute list and child list, and a child list its nodes, while links upward are
 * plain pointers, so that no reference cycle arises. Loading runs through ParseXML, which hands
 * each start tag to a node's SetXML; writing runs through TXMLBuilder, which walks the tree
 * recursively.
 */
#include "shared/vastoxmldoc.h"

#include "shared/vastoxmlconvert.h"
#include "text/kgbkcodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <climits>
#include <vector>

namespace {

// The text is the lookup key and also the result when no translation is installed, so messages
// stay readable without one.
QString XmlText(const char *text)
{
    return QCoreApplication::translate("KCE4", text);
}

[[noreturn]] void RaiseXML(const char *text)
{
    throw EXMLException(XmlText(text));
}

// The position is a 1-based byte position in the GBK text being parsed; after a UTF-8 load it can
// differ from the offset in the file.
[[noreturn]] void RaiseXMLAt(const char *text, int position)
{
    throw EXMLException(XmlText("%1，错误位置 %2").arg(XmlText(text)).arg(position));
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// Ignores the case of ASCII letters, as NameHash does; the two must agree, or IndexOf on
// attributes would reject equal names by their hash.
bool SameName(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// The 1-based position of x at or after start that lies outside double quotes, 0 when none.
int FindOutsideQuotes(char x, const QByteArray &text, int start)
{
    // Quotes are counted from start, so start itself must lie outside a quoted value. In <a
    // t="x>y"> a search for ">" from 1 passes position 8, which is inside the quotes, and returns
    // 11.
    bool inside = false;
    for (int i = qMax(start, 1) - 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            inside = !inside;
        else if (c == x && !inside)
            return i + 1;
    }
    return 0;
}

// Bytes below 0x80 are the same in GBK and UTF-8, which lets the builder skip the conversion for
// such pieces.
bool IsAscii(const QByteArray &text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QByteArray SpecialName(quint8 type)
{
    switch (type) {
    case VastoXML::Text: return QByteArrayLiteral("#text");
    case VastoXML::CData: return QByteArrayLiteral("#cdata-section");
    case VastoXML::Comment: return QByteArrayLiteral("#comment");
    default: return QByteArrayLiteral("#element");
    }
}

// One name and value pair. m_value is the text as it stands between the quotes, entities included:
// Value and SetValue pass it unchanged, while AsString and SetAsString decode and encode it under
// the options given at creation.
class TXMLAttribute final : public TVastoRefCntIntfObject, public IXMLNodeAttribute {
public:
    explicit TXMLAttribute(quint16 options) : m_options(options) {}
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }
    QString ClassName() const override { return QStringLiteral("TXMLNodeAttribute"); }

    bool AsBoolean() override { return XMLTextToBool(m_value); }
    double AsFloat() override { return XMLTextToFloat(m_value); }
    int AsInteger() override { return XMLTextToInt(m_value); }
    QByteArray AsString() override { return DecodeXMLText(m_value, m_options & VastoXML::DecodeLineBreaks); }
    bool AsVariant(QVariant &value) override { return Base64TextToVariant(m_value, value); }
    quint32 Hash() override { return m_hash; }
    QByteArray Name() override { return m_name; }
    QByteArray Value() override { return m_value; }
    QByteArray XML() override
    {
        // A raw double quote comes only from a single-quoted parsed value; written as the
        // entity it reads back with the same text instead of ending the tag's quotes.
        const QByteArray value = m_value.contains('"') ? QByteArray(m_value).replace('"', "&quot;") : m_value;
        QByteArray out;
        out.reserve(m_name.size() + value.size() + 3);
        out += m_name;
        out += "=\"";
        out += value;
        out += '"';
        return out;
    }
    void SetAsBoolean(bool value) override { m_value = BoolToXMLText(value); }
    void SetAsFloat(double value) override { m_value = FloatToXMLText(value); }
    void SetAsInteger(int value) override { m_value = IntToXMLText(value); }
    void SetAsString(const QByteArray &value) override { m_value = EncodeXMLText(value, m_options & VastoXML::EncodeLineBreaks); }
    void SetAsVariant(const QVariant &value) override { m_value = VariantToBase64Text(value); }
    // Blanks at both ends are cut here and from the key in the list's IndexOf, so " id " and "id"
    // name the same attribute.
    void SetName(const QByteArray &name) override
    {
        m_name = TrimCopy(name, 1, INT_MAX);
        m_hash = NameHash(m_name);
    }
    void SetValue(const QByteArray &value) override { m_value = value; }
    // Reads one name="value" piece. For a="1" the "=" is at 2, the name is the 1 character before
    // it, and the rest loses its double quotes to give 1. Without "=" the whole text becomes the
    // name and the value is empty.
    void SetXML(const QByteArray &text) override
    {
        const int eq = FindOutsideQuotes('=', text, 1);
        if (eq == 0) {
            m_name = text;
            m_value.clear();
        } else {
            m_name = text.left(eq - 1);
            QByteArray v = TrimCopy(text, eq + 1, INT_MAX);
            if (v.startsWith('"'))
                v.remove(0, 1);
            if (v.endsWith('"'))
                v.chop(1);
            m_value = v;
        }
        // The list compares hashes before names, so every change of m_name has to renew m_hash.
        m_hash = NameHash(m_name);
    }

private:
    QByteArray m_name;
    QByteArray m_value;
    quint32 m_hash = 0;
    quint16 m_options;
};

// The attributes of one node in the order they were added, which is also the order they are
// written in. Add keeps names unique, ignoring ASCII case.
class TXMLAttributes final : public TVastoRefCntIntfObject, public IXMLNodeAttributes {
public:
    explicit TXMLAttributes(quint16 options) : m_options(options) {}
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }
    QString ClassName() const override { return QStringLiteral("TXMLNodeAttributes"); }

    // Returns the existing attribute when the name is already there, keeping its place, spelling
    // and value. So when a="1" A="2" is parsed, one attribute remains, named a with value 2.
    TIntf<IXMLNodeAttribute> Add(const QByteArray &name) override
    {
        const int at = IndexOf(name);
        if (at >= 0)
            return m_items[size_t(at)];
        TIntf<IXMLNodeAttribute> a = TIntf<IXMLNodeAttribute>::Share(New<TXMLAttribute>(m_options));
        a->SetName(name);
        m_items.push_back(a);
        return a;
    }
    int IndexOf(const QByteArray &name) override
    {
        const QByteArray key = TrimCopy(name, 1, INT_MAX);
        const quint32 hash = NameHash(key);
        // The hash is a quick filter; different names can share one, so the names are compared as
        // well.
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i]->Hash() == hash && SameName(m_items[i]->Name(), key))
                return int(i);
        return -1;
    }
    void Clear() override { m_items.clear(); }
    void Delete(int index) override
    {
        if (index >= 0 && index < Count())
            m_items.erase(m_items.begin() + index);
    }
    int Count() override { return int(m_items.size()); }
    TIntf<IXMLNodeAttribute> Items(int index) override
    {
        if (index < 0 || index >= Count())
            RaiseXML("访问索引越界");
        return m_items[size_t(index)];
    }
    // Asking for a missing name adds an empty attribute, which would then be written out. Use
    // IndexOf or the node's HasAttribute first when just looking.
    TIntf<IXMLNodeAttribute> NamedItems(const QByteArray &name) override { return Add(name); }
    QByteArray XML() override
    {
        QByteArray out;
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (i)
                out += ' ';
            out += m_items[i]->XML();
        }
        return out;
    }
    // For a="1" b='2' the first round finds "=" at 2 and quotes at 3 and 5, sets a to 1 and goes
    // on from 6; the second finds "=" at 8 and quotes at 9 and 11, and sets b to 2. The old
    // attributes are dropped first, so after an exception the list holds the pairs read up to
    // then.
    void SetXML(const QByteArray &text) override
    {
        Clear();
        int pos = 1;
        // pos is 1-based, so a single character left after the last value, such as one blank, ends
        // the loop without an error.
        while (pos < text.size()) {
            const int eq = FindOutsideQuotes('=', text, pos);
            if (eq == 0)
                RaiseXML("XML 属性标识符号不匹配");
            const QByteArray name = TrimCopy(text, pos, eq - 1);
            // A quote or ">" in a name is damage (quotes hid the ">"), and would not read back.
            if (name.contains('>') || name.contains('"'))
                RaiseXML("XML 属性标识符号不匹配");
            int open = 0;
            // As a 0-based index, eq is the character just after the "=". Whatever stands between
            // it and the first quote of either kind is skipped.
            for (int i = eq; i < text.size(); ++i)
                if (text[i] == '"' || text[i] == '\'') {
                    open = i + 1;
                    break;
                }
            if (open == 0)
                RaiseXML("XML 属性标识符号不匹配");
            // The value ends at the same kind of quote that opened it, so b='say "x"' keeps its
            // double quotes. With no match indexOf gives -1 and close becomes 0.
            const int close = text.indexOf(text[open - 1], open) + 1;
            if (close == 0)
                RaiseXML("XML 属性标识符号不匹配");
            // A value without a name is passed over, not refused.
            if (!name.isEmpty())
                Add(name)->SetValue(text.mid(open, close - open - 1));
            pos = close + 1;
        }
    }

private:
    std::vector<TIntf<IXMLNodeAttribute>> m_items;
    quint16 m_options;
};

class TXMLNode;

// The children of one node. The list holds counted references to them but a plain pointer to its
// owner, and it keeps each child's parent pointer in step with its membership.
class TXMLNodeList final : public TVastoRefCntIntfObject, public IXMLNodeList {
public:
    explicit TXMLNodeList(IXMLNode *owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }
    QString ClassName() const override { return QStringLiteral("TXMLNodeList"); }

    int Add(IXMLNode *node) override
    {
        if (!node)
            return -1;
        Insert(Count(), node);
        return Count() - 1;
    }
    // Removes the first match only and returns the index it had, or -1.
    int DeleteByName(const QByteArray &name) override
    {
        const int at = IndexOfName(name);
        if (at >= 0)
            Delete(at);
        return at;
    }
    void Delete(int index) override
    {
        if (index < 0 || index >= Count())
            return;
        // The list may hold the last reference; this copy keeps the node alive until its parent
        // pointer has been cleared.
        XMLNodePtr node = m_items[size_t(index)];
        m_items.erase(m_items.begin() + index);
        if (node->ParentNode() == m_owner)
            node->SetParentNode(nullptr);
    }
    XMLNodePtr FindNode(const QByteArray &name) override
    {
        const int at = IndexOfName(name);
        return at >= 0 ? m_items[size_t(at)] : XMLNodePtr();
    }
    // Compares identity, not name or content.
    int IndexOf(IXMLNode *node) override
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == node)
                return int(i);
        return -1;
    }
    int IndexOfName(const QByteArray &name) override
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (SameName(m_items[i]->NodeName(), name))
                return int(i);
        return -1;
    }
    int Remove(IXMLNode *node) override
    {
        const int at = IndexOf(node);
        if (at >= 0)
            Delete(at);
        return at;
    }
    void Clear() override
    {
        while (!m_items.empty())
            Delete(Count() - 1);
    }
    // Takes the node out of its present parent first, so inserting an attached node moves it. With
    // children A, B, C, Insert(3, A) removes A at 0, lowers the index to 2 and gives B, C, A. An
    // index out of range is moved to the nearest end.
    void Insert(int index, IXMLNode *node) override
    {
        if (!node)
            return;
        // A node lives in one list only, and never inside itself.
        for (IXMLNode *up = m_owner; up; up = up->ParentNode())
            if (up == node)
                RaiseXML("XML 节点不能成为自身的子节点");
        // Deleting the node from its old list could otherwise release the last reference before it
        // is inserted here.
        XMLNodePtr keep = XMLNodePtr::Share(node);
        if (IXMLNode *old = node->ParentNode()) {
            const int at = old->ChildNodes()->IndexOf(node);
            if (at >= 0) {
                old->ChildNodes()->Delete(at);
                // Within the same list the removal shifted everything behind the node down by one,
                // so a target beyond it has to follow.
                if (old == m_owner && at < index)
                    --index;
            }
        }
        index = qBound(0, index, Count());
        m_items.insert(m_items.begin() + index, keep);
        node->SetParentNode(m_owner);
    }
    // newIndex is the place the node has afterwards: with A, B, C, Move(0, 2) gives B, C, A. The
    // parent does not change, so its pointer is left alone.
    void Move(int curIndex, int newIndex) override
    {
        if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count() || curIndex == newIndex)
            return;
        XMLNodePtr node = m_items[size_t(curIndex)];
        m_items.erase(m_items.begin() + curIndex);
        m_items.insert(m_items.begin() + newIndex, node);
    }
    void Exchange(int index1, int index2) override
    {
        if (index1 < 0 || index1 >= Count() || index2 < 0 || index2 >= Count())
            return;
        std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
    }
    int Count() override { return int(m_items.size()); }
    XMLNodePtr Nodes(int index) override
    {
        if (index < 0 || index >= Count())
            RaiseXML("访问索引越界");
        return m_items[size_t(index)];
    }
    XMLNodePtr NamedNodes(const QByteArray &name) override { return FindNode(name); }

    // The owner is going: its children no longer have a parent.
    void OwnerGone()
    {
        for (const XMLNodePtr &child : m_items)
            if (child->ParentNode() == m_owner)
                child->SetParentNode(nullptr);
        // A caller can still hold the list through ChildNodes after the node has been destroyed; a
        // null owner keeps Insert from walking up from a dangling pointer.
        m_owner = nullptr;
    }
    const std::vector<XMLNodePtr> &Items() const { return m_items; }
    // The parser's short way in, without the cycle check and the removal from an old parent that
    // Insert does. The node must be new and without a parent.
    void Append(const XMLNodePtr &node)
    {
        m_items.push_back(node);
        node->SetParentNode(m_owner);
    }

private:
    IXMLNode *m_owner;
    std::vector<XMLNodePtr> m_items;
};

// One element, text, CDATA section or comment. An element's plain text is kept in its own m_value,
// not in a Text child, and is written only while the element has no children.
class TXMLNode final : public TVastoRefCntIntfObject, public IXMLNode {
public:
    TXMLNode(quint8 type, quint16 options)
        : m_type(type), m_options(options),
          m_attributes(TIntf<TXMLAttributes>::Share(New<TXMLAttributes>(options))),
          m_children(TIntf<TXMLNodeList>::Share(New<TXMLNodeList>(this)))
    {
        // Elements get their name from the caller or from a tag; the other types start with their
        // fixed name.
        if (type != VastoXML::Element)
            m_name = SpecialName(type);
    }
    // Has to run in the destructor body, while m_children still exists. Children that someone else
    // holds outlive the node and must not keep a pointer to it.
    ~TXMLNode() override { m_children->OwnerGone(); }
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }
    QString ClassName() const override { return QStringLiteral("TXMLNode"); }

    // An empty name leaves a special node its fixed name, such as #text.
    static XMLNodePtr Make(quint8 type, quint16 options, const QByteArray &name)
    {
        XMLNodePtr node = XMLNodePtr::Share(New<TXMLNode>(type, options));
        if (!name.isEmpty() || type == VastoXML::Element)
            node->SetNodeName(name);
        return node;
    }

    XMLNodePtr AddChild(const QByteArray &name) override
    {
        XMLNodePtr child = Make(VastoXML::Element, m_options, name);
        m_children->Add(child.get());
        return child;
    }
    // The copy has no parent and carries the same options. Without deep the children are left out,
    // but the node's own value is copied.
    XMLNodePtr CloneNode(bool deep) override
    {
        XMLNodePtr copy = Make(m_type, m_options, m_name);
        copy->SetValue(m_value);
        // Attributes are copied by way of their written text, so a raw double quote in a value
        // arrives in the copy as &quot;.
        copy->Attributes()->SetXML(m_attributes->XML());
        if (deep)
            for (const XMLNodePtr &child : m_children->Items())
                copy->ChildNodes()->Add(child->CloneNode(true).get());
        return copy;
    }
    bool HasAttribute(const QByteArray &name) override { return m_attributes->IndexOf(name) >= 0; }
    XMLNodePtr NextSibling() override { return Sibling(+1); }
    XMLNodePtr PreviousSibling() override { return Sibling(-1); }
    bool AsBoolean() override { return XMLTextToBool(m_value); }
    double AsFloat() override { return XMLTextToFloat(m_value); }
    int AsInteger() override { return XMLTextToInt(m_value); }
    QByteArray AsString() override { return DecodeXMLText(m_value, m_options & VastoXML::DecodeLineBreaks); }
    bool AsVariant(QVariant &value) override { return Base64TextToVariant(m_value, value); }
    TIntf<IXMLNodeAttributes> Attributes() override { return m_attributes; }
    TIntf<IXMLNodeList> ChildNodes() override { return m_children; }
    bool HasChildNodes() override { return m_children->Count() > 0; }
    // Counts the ancestors: 0 for a node without a parent, 1 for its children.
    int Level() override
    {
        int level = 0;
        for (IXMLNode *up = m_parent; up; up = up->ParentNode())
            ++level;
        return level;
    }
    QByteArray NodeName() override { return m_name; }
    quint8 NodeType() override { return m_type; }
    IXMLNode *ParentNode() override { return m_parent; }
    QByteArray Value() override { return m_value; }
    QByteArray XML() override;
    void SetAsBoolean(bool value) override { m_value = BoolToXMLText(value); }
    void SetAsFloat(double value) override { m_value = FloatToXMLText(value); }
    void SetAsInteger(int value) override { m_value = IntToXMLText(value); }
    void SetAsString(const QByteArray &value) override { m_value = EncodeXMLText(value, m_options & VastoXML::EncodeLineBreaks); }
    void SetAsVariant(const QVariant &value) override { m_value = VariantToBase64Text(value); }
    void SetNodeName(const QByteArray &name) override { m_name = name; }
    void SetNodeType(quint8 type) override
    {
        if (type == m_type)
            return;
        m_type = type;
        // Changing to Element keeps the old name, for example #text, so a caller then has to set a
        // proper one. The range test relies on CData lying between Text and Comment.
        if (type >= VastoXML::Text && type <= VastoXML::Comment)
            m_name = SpecialName(type);
    }
    // Sets the pointer alone. The child lists call it as they add and remove nodes; called on its
    // own it would leave the node and the parent's list in disagreement.
    void SetParentNode(IXMLNode *parent) override { m_parent = parent; }
    void SetValue(const QByteArray &value) override { m_value = value; }
    void SetXML(const QByteArray &tag) override;
    void LoadFromStream(QIODevice *stream) override;
    void SaveToStream(QIODevice *stream) override;

    quint16 Options() const { return m_options; }
    TXMLAttributes *AttributeList() const { return m_attributes.get(); }
    TXMLNodeList *Children() const { return m_children.get(); }
    const QByteArray &Name() const { return m_name; }
    const QByteArray &StoredValue() const { return m_value; }

private:
    // Looks the node up in its parent's list, so each step costs a search through the siblings.
    // Null without a parent and past either end.
    XMLNodePtr Sibling(int step)
    {
        if (!m_parent)
            return XMLNodePtr();
        TIntf<IXMLNodeList> list = m_parent->ChildNodes();
        const int at = list->IndexOf(this);
        if (at < 0 || at + step < 0 || at + step >= list->Count())
            return XMLNodePtr();
        return list->Nodes(at + step);
    }

    IXMLNode *m_parent = nullptr;
    quint8 m_type;
    quint16 m_options;
    TIntf<TXMLAttributes> m_attributes;
    TIntf<TXMLNodeList> m_children;
    QByteArray m_name;
    QByteArray m_value;
};

// Valid only for nodes created by this unit, since the cast is not checked; a node of another
// IXMLNode implementation must not be put into a tree.
TXMLNode *Impl(IXMLNode *node)
{
    return static_cast<TXMLNode *>(node);
}

QByteArray StartTag(TXMLNode *node)
{
    QByteArray out;
    out += '<';
    out += node->Name();
    if (node->AttributeList()->Count() > 0) {
        out += ' ';
        out += node->AttributeList()->XML();
    }
    out += '>';
    return out;
}

// Writes nodes as lines: a piece (converted to UTF-8 when asked), then the line break.
class TXMLBuilder {
public:
    // storedValues picks the escaped text as held, which can be parsed again; otherwise node
    // values are decoded for display. Without indent the line break is empty too, so the output
    // runs on without breaks.
    TXMLBuilder(bool indent, bool utf8, bool storedValues)
        : m_indent(indent), m_utf8(utf8), m_stored(storedValues), m_lineBreak(indent ? "\r\n" : "")
    {
    }

    void Line(const QByteArray &piece, int level)
    {
        if (m_indent && level > 0)
            m_out.append(4 * level, ' ');
        // Pieces are whole tags or values, so no GBK character is split between two conversions.
        if (m_utf8 && !IsAscii(piece))
            m_out += kgbk::decode(piece).toUtf8();
        else
            m_out += piece;
        m_out += m_lineBreak;
    }

    // An element a holding b with value 1 gives, when indented, <a>, then four blanks and
    // <b>1</b>, then </a>, each followed by CR LF. The recursion goes as deep as the tree.
    void Node(TXMLNode *node, int level)
    {
        if (!node)
            VastoAssertionFailure("VastoXMLDoc", 0);
        const auto &children = node->Children()->Items();
        // A node with children is written without its own value. This also drops the line breaks
        // and indentation that the parser stored as the value of such an element, so they do not
        // pile up on repeated saves.
        if (!children.empty()) {
            Line(StartTag(node), level);
            for (const XMLNodePtr &child : children)
                Node(Impl(child.get()), level + 1);
            Line("</" + node->Name() + '>', level);
            return;
        }
        const QByteArray value = m_stored ? node->StoredValue() : node->AsString();
        switch (node->NodeType()) {
        case VastoXML::Text:
            Line(value, level);
            break;
        case VastoXML::CData:
            Line("<![CDATA[" + value + "]]>", level);
            break;
        case VastoXML::Comment:
            Line("<!--" + value + "-->", level);
            break;
        default:
            if (!value.isEmpty()) {
                Line(StartTag(node) + value + "</" + node->Name() + '>', level);
            } else {
                QByteArray tag = StartTag(node);
                // Puts the slash before the final ">": <b> becomes <b/>, and <b x="1"> becomes <b
                // x="1"/>.
                tag.insert(tag.size() - 1, '/');
                Line(tag, level);
            }
        }
    }

    QByteArray &Out() { return m_out; }

private:
    bool m_indent;
    bool m_utf8;
    bool m_stored;
    QByteArray m_lineBreak;
    QByteArray m_out;
};

// For an element this is the start tag alone, without value, children or end tag; SaveToStream
// writes the whole subtree. The other types give their complete text.
QByteArray TXMLNode::XML()
{
    switch (m_type) {
    case VastoXML::Text:
    case VastoXML::CData:
    case VastoXML::Comment: {
        TXMLBuilder b(false, false, true);
        b.Node(this, 0);
        return b.Out();
    }
    default:
        return StartTag(this);
    }
}

// Accepts a tag with or without its brackets. <a b="1"/> is cut down to a b="1", then split at the
// first blank into the name a and the attribute text b="1". The closing slash leaves no trace in
// the node, so ParseXML tests for it on the tag itself.
void TXMLNode::SetXML(const QByteArray &tag)
{
    int first = 0;
    int last = tag.size() - 1;
    while (first <= last && tag[first] == ' ')
        ++first;
    while (last >= first && tag[last] == ' ')
        --last;
    if (first <= last && tag[first] == '<') {
        ++first;
        while (first <= last && tag[first] == ' ')
            ++first;
    }
    if (last >= first && tag[last] == '>') {
        --last;
        if (last >= first && tag[last] == '/')
            --last;
        while (last >= first && tag[last] == ' ')
            --last;
    }
    const QByteArray body = first <= last ? tag.mid(first, last - first + 1) : QByteArray();
    const int blank = body.indexOf(' ');
    if (blank >= 0) {
        m_name = body.left(blank);
        m_attributes->SetXML(body.mid(blank + 1));
    } else {
        m_name = body;
        // Needed when the node is reused, as attributes of the previous tag would stay otherwise.
        m_attributes->Clear();
    }
}

// Writes the subtree without header, indentation or conversion, so the bytes are GBK.
void TXMLNode::SaveToStream(QIODevice *stream)
{
    if (!stream)
        VastoAssertionFailure("VastoXMLDoc", 0);
    TXMLBuilder b(false, false, true);
    b.Node(this, 0);
    stream->write(b.Out());
}

// The encoding and version hold these defaults when the text has no declaration.
struct ParseResult {
    XMLNodePtr root;
    QByteArray encoding = "utf-8";
    QByteArray version = "1.0";
};

// The one-pass parser. With a root given, the first start tag is read into it.
ParseResult ParseXML(const QByteArray &text, int start, quint16 options, XMLNodePtr root)
{
    // Positions are 1-based throughout, with 0 for not found, hence the "- 1" at each access to
    // text. Scanning single bytes works in GBK because the second byte of a character is 0x40 or
    // higher, above "<", ">", "=", "/", the quotes and the blank.
    ParseResult r;
    r.root = root;
    IXMLNode *current = nullptr;
    int depth = 0;
    const int length = text.size();
    int pos = start;
    while (pos <= length) {
        if (text[pos - 1] != '<') {
            // Text content may hold quotes of its own: the run ends at the next "<".
            const int next = text.indexOf('<', pos - 1) + 1;
            const int end = next == 0 ? length + 1 : next;
            // Each run replaces the one before, so an element with text around its children keeps
            // the last run only. The text stays escaped; text outside the root is skipped.
            if (current)
                current->SetValue(text.mid(pos - 1, end - pos));
            pos = end;
            continue;
        }
        const int tagStart = pos;
        const int close = FindOutsideQuotes('>', text, pos);
        if (close == 0)
            RaiseXMLAt("XML 标识符号不匹配", tagStart);
        const QByteArray tag = text.mid(pos - 1, close - pos + 1);
        // Refuses <> and also guarantees that tag[1] exists.
        if (tag.size() <= 2)
            RaiseXMLAt("XML 节点内容不能为空", tagStart);
        int after = close + 1;
        const char kind = tag[1];
        if (kind == '/') {
            if (!current)
                RaiseXMLAt("XML 标识符号不匹配", tagStart);
            // Stops at the root instead of asking for its parent: a root passed in by
            // LoadFromStream may sit inside a larger tree, and the parser must not climb into it.
            current = current == r.root.get() ? nullptr : current->ParentNode();
            --depth;
        } else if (kind == '?') {
            // Without its two question marks <?xml version="1.0"?> is <xml version="1.0">, which a
            // throwaway element can read like any start tag.
            QByteArray decl = tag;
            decl.remove(1, 1);
            if (decl.size() >= 2 && decl[decl.size() - 2] == '?')
                decl.remove(decl.size() - 2, 1);
            XMLNodePtr probe = TXMLNode::Make(VastoXML::Element, options, QByteArray());
            probe->SetXML(decl);
            TIntf<IXMLNodeAttributes> attrs = probe->Attributes();
            // IndexOf comes first because NamedItems would add a missing attribute, and its empty
            // text would then replace the default.
            if (attrs->IndexOf("encoding") >= 0)
                r.encoding = attrs->NamedItems("encoding")->AsString();
            if (attrs->IndexOf("version") >= 0)
                r.version = attrs->NamedItems("version")->AsString();
        } else if (kind == '!') {
            quint8 type = 0;
            QByteArray closing;
            // 7 and 12 are the lengths of an empty <!----> and <![CDATA[]]>, so the opening and
            // closing marks cannot share characters. Other tags starting with "<!", such as a
            // DOCTYPE, leave type at 0 and are skipped.
            if (tag.size() >= 7 && tag.startsWith("<!--")) {
                type = VastoXML::Comment;
                closing = "-->";
            } else if (tag.size() >= 12 && tag.startsWith("<![CDATA[")) {
                type = VastoXML::CData;
                closing = "]]>";
            }
            if (type) {
                const int opening = type == VastoXML::Comment ? 4 : 9;
                int end; // 1-based position of the closing mark
                // The ">" found above may belong to the content. In <!-- a > b --> it is at 8, so
                // the closing mark is searched from 9 and found at 12; the value is the 7
                // characters between the marks, and parsing goes on at 15.
                if (tag.endsWith(closing)) {
                    end = close - 2;
                } else {
                    end = PosFrom(closing, text, close + 1);
                    if (end == 0)
                        RaiseXMLAt("XML 标识符号不匹配", tagStart);
                    after = end + 3;
                }
                const bool dropped = (type == VastoXML::Comment && (options & VastoXML::DropComments)) ||
                                     (type == VastoXML::CData && (options & VastoXML::DropCData));
                if (!dropped) {
                    if (current) {
                        XMLNodePtr special = TXMLNode::Make(type, options, QByteArray());
                        special->SetValue(text.mid(tagStart - 1 + opening, end - tagStart - opening));
                        Impl(current)->Children()->Append(special);
                    } else if (r.root) {
                        RaiseXMLAt("节点内容非法", tagStart);
                    }
                    // Before the root: kept out of the tree, so that the root stays an element.
                }
            }
        } else {
            // The case of a node loading itself: the tag goes into the existing object, so
            // references to it stay valid.
            if (!current && r.root) {
                r.root->SetXML(tag);
                current = r.root.get();
                depth = 1;
            } else if (!current) {
                r.root = TXMLNode::Make(VastoXML::Element, options, QByteArray());
                r.root->SetXML(tag);
                current = r.root.get();
                depth = 1;
            } else {
                // The root counts as 1, so 1024 levels pass and the next is refused. The limit
                // bounds the recursion in the writer, in CloneNode and in the release of the tree.
                if (depth >= VastoXML::MaxDepth)
                    RaiseXMLAt("XML 节点嵌套超过 1024 层", tagStart);
                XMLNodePtr node = TXMLNode::Make(VastoXML::Element, options, QByteArray());
                node->SetXML(tag);
                Impl(current)->Children()->Append(node);
                current = node.get();
                ++depth;
            }
            // Names the writer could not write back as this element: none at all, one that would
            // read as an end tag, comment or declaration or close itself, and one that opens a
            // quote it does not close (it swallowed the tag's own quotes).
            const QByteArray name = current->NodeName();
            if (name.isEmpty())
                RaiseXMLAt("XML 节点内容不能为空", tagStart);
            if (name[0] == '!' || name[0] == '?' || name[0] == '/' || name.endsWith('/') || name.count('"') % 2)
                RaiseXMLAt("XML 标识符号不匹配", tagStart);
            // An element closed in its own tag takes no content, so its parent becomes current
            // again at once.
            if (tag.endsWith("/>")) {
                current = current == r.root.get() ? nullptr : current->ParentNode();
                --depth;
            }
        }
        pos = after;
    }
    return r;
}

// Replaces the children, and takes name and attributes from the first start tag. The bytes must
// already be GBK: the conversion from UTF-8 is done by the document's LoadFromStream, not here.
void TXMLNode::LoadFromStream(QIODevice *stream)
{
    if (!stream)
        VastoAssertionFailure("VastoXMLDoc", 0);
    m_children->Clear();
    m_attributes->Clear();
    ParseXML(stream->readAll(), 1, m_options, XMLNodePtr::Share(this));
}

// Holds at most one root. m_options is handed to nodes as they are made, so SetOptions has no
// effect on existing ones and has to come before loading or building.
class TXMLDocument final : public TVastoRefCntIntfObject, public IXMLDocument {
public:
    TXMLDocument(bool includeHeader, bool autoIndent) : m_autoIndent(autoIndent), m_includeHeader(includeHeader) {}
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }
    QString ClassName() const override { return QStringLiteral("TXMLDocument"); }

    XMLNodePtr AddChild(const QByteArray &name) override
    {
        if (m_root)
            RaiseXML("XML 文档只能有一个顶层节点");
        m_root = TXMLNode::Make(VastoXML::Element, m_options, name);
        return m_root;
    }
    // The node is not attached to anything; the caller adds it to a child list. The name is set
    // for every type, so even a Text node gets the name passed in instead of #text.
    XMLNodePtr CreateNode(const QByteArray &name, quint8 type) override
    {
        XMLNodePtr node = TXMLNode::Make(type, m_options, QByteArray());
        node->SetNodeName(name);
        return node;
    }
    bool AutoIndent() override { return m_autoIndent; }
    // Node values are decoded, so a "<" can appear in the text; use XML for output that is to be
    // parsed again.
    QByteArray DisplayXML() override { return Write(false, false); }
    XMLNodePtr DocumentElement() override { return m_root; }
    QByteArray Encoding() override { return m_encoding; }
    QString FileName() override { return m_fileName; }
    bool IncludeHeader() override { return m_includeHeader; }
    quint16 Options() override { return m_options; }
    QByteArray Version() override { return m_version; }
    // Gives GBK bytes whatever encoding the header names, matching SetXML, which takes GBK bytes
    // as well.
    QByteArray XML() override { return Write(false, true); }
    bool IsEmpty() override { return !m_root; }
    void LoadFromFile(const QString &name) override
    {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            throw EXMLException(QStringLiteral("Cannot open file \"%1\". %2").arg(name, file.errorString()));
        LoadFromStream(&file);
        // Set after loading, so a file that fails to open or parse does not change the name.
        m_fileName = name;
    }
    void LoadFromStream(QIODevice *stream) override;
    void SaveToFile(const QString &name) override
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EXMLException(QStringLiteral("Cannot create file \"%1\". %2").arg(name, file.errorString()));
        SaveToStream(&file);
    }
    void SaveToStream(QIODevice *stream) override
    {
        if (!stream)
            VastoAssertionFailure("VastoXMLDoc", 0);
        // Any encoding name other than utf-8, in whatever case, writes the GBK bytes unconverted.
        stream->write(Write(m_encoding.compare("utf-8", Qt::CaseInsensitive) == 0, true));
    }
    void SetAutoIndent(bool value) override { m_autoIndent = value; }
    void SetEncoding(const QByteArray &value) override { m_encoding = value; }
    void SetFileName(const QString &value) override { m_fileName = value; }
    void SetIncludeHeader(bool value) override { m_includeHeader = value; }
    void SetOptions(quint16 value) override { m_options = value; }
    void SetVersion(const QByteArray &value) override { m_version = value; }
    void SetXML(const QByteArray &text) override { Parse(text, 1); }

private:
    void Parse(const QByteArray &text, int start)
    {
        // The old tree goes before parsing starts, so after an exception the document is empty;
        // encoding and version are taken over only from a successful parse.
        m_root.reset();
        m_version = "1.0";
        ParseResult r = ParseXML(text, start, m_options, XMLNodePtr());
        m_root = r.root;
        m_version = r.version;
        m_encoding = r.encoding;
    }

    QByteArray Write(bool utf8, bool stored)
    {
        TXMLBuilder b(m_autoIndent, utf8, stored);
        if (m_includeHeader) {
            const QByteArray version = "version=\"" + (m_version.isEmpty() ? QByteArray("1.0") : m_version) + '"';
            if (m_encoding.isEmpty())
                b.Line("<?xml " + version + "?>", 0);
            else
                b.Line("<?xml " + version + " encoding=\"" + m_encoding + "\"?>", 0);
        }
        if (m_root)
            b.Node(Impl(m_root.get()), 0);
        return std::move(b.Out());
    }

    XMLNodePtr m_root;
    bool m_autoIndent;
    bool m_includeHeader;
    QByteArray m_encoding = "utf-8";
    QString m_fileName;
    QByteArray m_version = "1.0";
    quint16 m_options = 0;
};

// Finds the encoding, brings the bytes to GBK, then parses. The order matters, as the parser works
// on GBK and reads the declaration too late to convert anything.
void TXMLDocument::LoadFromStream(QIODevice *stream)
{
    if (!stream)
        VastoAssertionFailure("VastoXMLDoc", 0);
    QByteArray bytes = stream->readAll();
    int i = 0;
    while (i < bytes.size() && (bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == ' '))
        ++i;
    QByteArray detected;
    // A byte order mark decides before any declaration is looked at, and is removed so that it is
    // not converted into the text.
    if (bytes.mid(i, 3) == "\xEF\xBB\xBF") {
        detected = "utf-8";
        bytes.remove(i, 3);
    } else if (bytes.mid(i, 6) == "<?xml ") {
        const int key = bytes.indexOf("encoding=\"", i + 6);
        if (key >= 0) {
            // 10 is the length of encoding=" including the quote, so from is the first character
            // of the name.
            const int from = key + 10;
            const int quote = bytes.indexOf('"', from);
            detected = bytes.mid(from, quote < 0 ? -1 : quote - from);
        }
    }
    // With neither mark nor declared encoding, the bytes are read in the encoding the document
    // already has, utf-8 in a new one.
    if (!detected.isEmpty())
        m_encoding = detected;
    if (m_encoding.compare("utf-8", Qt::CaseInsensitive) == 0)
        bytes = kgbk::encode(QString::fromUtf8(bytes));
    Parse(bytes, 1);
}

} // namespace

TIntf<IXMLDocument> CreateXMLDocument(bool includeHeader, bool autoIndent)
{
    return TIntf<IXMLDocument>::Share(TVastoRefCntIntfObject::New<TXMLDocument>(includeHeader, autoIndent));
}

// For "ab", 97 is moved left by 2 to 388 and combined with 98 to give 486; "AB" gives the same. An
// empty name gives 0.
quint32 NameHash(const QByteArray &name)
{
    quint32 h = 0;
    // The two top bits shifted out come back at the bottom, so early characters of long names
    // still count.
    for (const char c : name)
        h = ((h << 2) | (h >> 30)) ^ static_cast<unsigned char>(LowerAscii(c));
    return h;
}
