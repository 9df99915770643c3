#pragma once
// A small XML document model over 8-bit (GBK) texts: one root element, element nodes with
// attributes and children, comments and CDATA sections, a tolerant one-pass parser and a writer
// whose bytes are stable (digests of saved documents are stored in models). Values are kept in
// their escaped form; the typed accessors convert. Names compare ignoring ASCII case.
#include "vasto/vastoclasses.h"
#include "vasto/vastointf.h"

#include <QByteArray>
#include <QVariant>

class QIODevice;

class EXMLException : public EVastoError {
public:
    using EVastoError::EVastoError;
};

namespace VastoXML {
enum NodeType : quint8 { Element = 0, Text = 1, CData = 2, Comment = 3 };
enum Option : quint16 {
    DecodeLineBreaks = 0x0002,
    EncodeLineBreaks = 0x0004,
    DropCData = 0x0010,
    DropComments = 0x0100,
};
// Deeper element nesting is refused by the parser.
constexpr int MaxDepth = 1024;
} // namespace VastoXML

struct IXMLNode;
struct IXMLNodeList;
struct IXMLNodeAttributes;
using XMLNodePtr = TIntf<IXMLNode>;

struct IXMLNodeAttribute : IUnknown {
    virtual bool AsBoolean() = 0;
    virtual double AsFloat() = 0;
    virtual int AsInteger() = 0;
    virtual QByteArray AsString() = 0;
    virtual bool AsVariant(QVariant &value) = 0;
    virtual quint32 Hash() = 0;
    virtual QByteArray Name() = 0;
    virtual QByteArray Value() = 0;
    virtual QByteArray XML() = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsInteger(int value) = 0;
    virtual void SetAsString(const QByteArray &value) = 0;
    virtual void SetAsVariant(const QVariant &value) = 0;
    virtual void SetName(const QByteArray &name) = 0;
    virtual void SetValue(const QByteArray &value) = 0;
    virtual void SetXML(const QByteArray &text) = 0;

protected:
    ~IXMLNodeAttribute() = default;
};

struct IXMLNodeAttributes : IUnknown {
    // The attribute of that name, added with an empty value when absent.
    virtual TIntf<IXMLNodeAttribute> Add(const QByteArray &name) = 0;
    virtual int IndexOf(const QByteArray &name) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual int Count() = 0;
    virtual TIntf<IXMLNodeAttribute> Items(int index) = 0;
    virtual TIntf<IXMLNodeAttribute> NamedItems(const QByteArray &name) = 0;
    virtual QByteArray XML() = 0;
    virtual void SetXML(const QByteArray &text) = 0;

protected:
    ~IXMLNodeAttributes() = default;
};

struct IXMLNodeList : IUnknown {
    // A node that already has a parent leaves that parent's list first.
    virtual int Add(IXMLNode *node) = 0;
    virtual int DeleteByName(const QByteArray &name) = 0;
    virtual void Delete(int index) = 0;
    virtual XMLNodePtr FindNode(const QByteArray &name) = 0;
    virtual int IndexOf(IXMLNode *node) = 0;
    virtual int IndexOfName(const QByteArray &name) = 0;
    virtual int Remove(IXMLNode *node) = 0;
    virtual void Clear() = 0;
    virtual void Insert(int index, IXMLNode *node) = 0;
    virtual void Move(int curIndex, int newIndex) = 0;
    virtual void Exchange(int index1, int index2) = 0;
    virtual int Count() = 0;
    virtual XMLNodePtr Nodes(int index) = 0;
    virtual XMLNodePtr NamedNodes(const QByteArray &name) = 0;

protected:
    ~IXMLNodeList() = default;
};

struct IXMLNode : IUnknown {
    virtual XMLNodePtr AddChild(const QByteArray &name) = 0;
    virtual XMLNodePtr CloneNode(bool deep) = 0;
    virtual bool HasAttribute(const QByteArray &name) = 0;
    virtual XMLNodePtr NextSibling() = 0;
    virtual XMLNodePtr PreviousSibling() = 0;
    virtual bool AsBoolean() = 0;
    virtual double AsFloat() = 0;
    virtual int AsInteger() = 0;
    virtual QByteArray AsString() = 0;
    virtual bool AsVariant(QVariant &value) = 0;
    virtual TIntf<IXMLNodeAttributes> Attributes() = 0;
    virtual TIntf<IXMLNodeList> ChildNodes() = 0;
    virtual bool HasChildNodes() = 0;
    virtual int Level() = 0;
    virtual QByteArray NodeName() = 0;
    virtual quint8 NodeType() = 0;
    // Not a reference: null once the node has left its parent or the parent is gone.
    virtual IXMLNode *ParentNode() = 0;
    virtual QByteArray Value() = 0;
    virtual QByteArray XML() = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsInteger(int value) = 0;
    virtual void SetAsString(const QByteArray &value) = 0;
    virtual void SetAsVariant(const QVariant &value) = 0;
    virtual void SetNodeName(const QByteArray &name) = 0;
    virtual void SetNodeType(quint8 type) = 0;
    virtual void SetParentNode(IXMLNode *parent) = 0;
    virtual void SetValue(const QByteArray &value) = 0;
    virtual void SetXML(const QByteArray &tag) = 0;
    virtual void LoadFromStream(QIODevice *stream) = 0;
    virtual void SaveToStream(QIODevice *stream) = 0;

protected:
    ~IXMLNode() = default;
};

struct IXMLDocument : IUnknown {
    virtual XMLNodePtr AddChild(const QByteArray &name) = 0;
    virtual XMLNodePtr CreateNode(const QByteArray &name, quint8 type) = 0;
    virtual bool AutoIndent() = 0;
    virtual QByteArray DisplayXML() = 0;
    virtual XMLNodePtr DocumentElement() = 0;
    virtual QByteArray Encoding() = 0;
    virtual QString FileName() = 0;
    virtual bool IncludeHeader() = 0;
    virtual quint16 Options() = 0;
    virtual QByteArray Version() = 0;
    virtual QByteArray XML() = 0;
    virtual bool IsEmpty() = 0;
    virtual void LoadFromFile(const QString &name) = 0;
    virtual void LoadFromStream(QIODevice *stream) = 0;
    virtual void SaveToFile(const QString &name) = 0;
    virtual void SaveToStream(QIODevice *stream) = 0;
    virtual void SetAutoIndent(bool value) = 0;
    virtual void SetEncoding(const QByteArray &value) = 0;
    virtual void SetFileName(const QString &value) = 0;
    virtual void SetIncludeHeader(bool value) = 0;
    virtual void SetOptions(quint16 value) = 0;
    virtual void SetVersion(const QByteArray &value) = 0;
    virtual void SetXML(const QByteArray &text) = 0;

protected:
    ~IXMLDocument() = default;
};

TIntf<IXMLDocument> CreateXMLDocument(bool includeHeader, bool autoIndent);
// Rotate left by 2 and XOR each byte, ASCII capitals taken as small letters.
quint32 NameHash(const QByteArray &name);
