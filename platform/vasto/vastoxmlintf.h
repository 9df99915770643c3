#pragma once
// Interfaces of the XML document unit. Names and texts are 8-bit GBK bytes; file names are the
// platform's. Every operation that hands out an interface hands out one reference, held by the
// returned pointer. The plug-in calls the same operations by its own shorter names (AsString,
// ChildNodes, XML ...), which are the inline spellings below; it works on Qt devices.
#include "com/kcombase.h"
#include "kintfptr.h"
#include "vasto/vastoclasses.h"
#include "vasto/vastointf.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

class TStream;
class QIODevice;
struct IXMLNode;
struct IXMLNodeList;
struct IXMLNodeAttributes;

// Node types.
enum : uint8_t { xntElement = 0, xntText = 1, xntCData = 2, xntComment = 3 };

// Option bits of documents, nodes and attribute collections.
enum : uint16_t {
    xoResolveLineBreaks = 0x0002, // GetText also resolves "&#xA;" and "&#xD;"
    xoEscapeLineBreaks = 0x0004,  // SetText also writes line feed and carriage return as references
    xoDropCData = 0x0010,         // the parser drops CDATA sections
    xoDropComments = 0x0100,      // the parser drops comments
};

// The exception class of the library.
class EXMLException : public Exception {
public:
    using Exception::Exception;
    ~EXMLException() override;
};

// {FAE28ACE-04F6-4395-8F76-6EEFE495BDB1}
constexpr GUID IID_IXMLNodeAttribute = {0xFAE28ACE, 0x04F6, 0x4395, {0x8F, 0x76, 0x6E, 0xEF, 0xE4, 0x95, 0xBD, 0xB1}};
// {F5755073-FC55-4077-9729-D4FA833BDB15}
constexpr GUID IID_IXMLNodeAttributes = {0xF5755073, 0xFC55, 0x4077, {0x97, 0x29, 0xD4, 0xFA, 0x83, 0x3B, 0xDB, 0x15}};
// {55F64FD4-46AA-458C-BE28-9787E48F352F}
constexpr GUID IID_IJSONNode = {0x55F64FD4, 0x46AA, 0x458C, {0xBE, 0x28, 0x97, 0x87, 0xE4, 0x8F, 0x35, 0x2F}};
// {4C7DD0DC-7E8D-4479-9B8D-637D097CE206}
constexpr GUID IID_IXMLNode = {0x4C7DD0DC, 0x7E8D, 0x4479, {0x9B, 0x8D, 0x63, 0x7D, 0x09, 0x7C, 0xE2, 0x06}};
// {A97C487B-F099-4798-A62B-D2C5BF742711}
constexpr GUID IID_IXMLNodeList = {0xA97C487B, 0xF099, 0x4798, {0xA6, 0x2B, 0xD2, 0xC5, 0xBF, 0x74, 0x27, 0x11}};
// {D90716FB-506C-4624-9073-DB60702A25E2}
constexpr GUID IID_IJSONDocument = {0xD90716FB, 0x506C, 0x4624, {0x90, 0x73, 0xDB, 0x60, 0x70, 0x2A, 0x25, 0xE2}};
// {10774EA2-0132-4D59-A799-9D4CA4A69626}
constexpr GUID IID_IXMLDocument = {0x10774EA2, 0x0132, 0x4D59, {0xA7, 0x99, 0x9D, 0x4C, 0xA4, 0xA6, 0x96, 0x26}};

struct IXMLNodeAttribute : IUnknown {
    virtual bool GetAsBoolean() = 0;
    virtual double GetAsFloat() = 0;
    virtual int64_t GetAsInt64() = 0;
    virtual QByteArray GetText() = 0;
    // A byte array in the variant; null for an empty text.
    virtual bool GetAsBinary(QVariant &value) = 0;
    virtual int32_t GetHashCode() = 0;
    virtual QByteArray GetName() = 0;
    virtual QByteArray GetRawText() = 0;
    virtual QByteArray GetXMLText() = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsInteger(int32_t value) = 0;
    virtual void SetText(const QByteArray &text) = 0;
    virtual void SetAsBinary(const QVariant &value) = 0;
    virtual void SetName(const QByteArray &name) = 0;
    virtual void SetRawText(const QByteArray &text) = 0;
    virtual void SetXMLText(const QByteArray &text) = 0;
    virtual int32_t GetAsInteger() = 0;
    virtual void SetAsInt64(int64_t value) = 0;

    bool AsBoolean() { return GetAsBoolean(); }
    double AsFloat() { return GetAsFloat(); }
    int AsInteger() { return GetAsInteger(); }
    QByteArray AsString() { return GetText(); }
    bool AsVariant(QVariant &value) { return GetAsBinary(value); }
    quint32 Hash() { return quint32(GetHashCode()); }
    QByteArray Name() { return GetName(); }
    QByteArray Value() { return GetRawText(); }
    QByteArray XML() { return GetXMLText(); }
    void SetAsString(const QByteArray &value) { SetText(value); }
    void SetAsVariant(const QVariant &value) { SetAsBinary(value); }
    void SetValue(const QByteArray &value) { SetRawText(value); }
    void SetXML(const QByteArray &text) { SetXMLText(text); }

protected:
    ~IXMLNodeAttribute() = default;
};

struct IXMLNodeAttributes : IUnknown {
    virtual KIntfPtr<IXMLNodeAttribute> Add(const QByteArray &name) = 0;
    virtual int32_t IndexOf(const QByteArray &name) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int32_t index) = 0;
    virtual int32_t GetCount() = 0;
    virtual KIntfPtr<IXMLNodeAttribute> GetItem(int32_t index) = 0;
    virtual KIntfPtr<IXMLNodeAttribute> GetAttribute(const QByteArray &name) = 0;
    virtual QByteArray GetXMLText() = 0;
    virtual void SetXMLText(const QByteArray &text) = 0;

    int Count() { return GetCount(); }
    TIntf<IXMLNodeAttribute> Items(int index) { return GetItem(index); }
    TIntf<IXMLNodeAttribute> NamedItems(const QByteArray &name) { return GetAttribute(name); }
    QByteArray XML() { return GetXMLText(); }
    void SetXML(const QByteArray &text) { SetXMLText(text); }

protected:
    ~IXMLNodeAttributes() = default;
};

struct IJSONNode : IUnknown {
    virtual QByteArray GetJSON() = 0;
    virtual void SetJSON(const QByteArray &text) = 0;

protected:
    ~IJSONNode() = default;
};

struct IXMLNode : IUnknown {
    virtual KIntfPtr<IXMLNode> AddChild(const QByteArray &name) = 0;
    virtual KIntfPtr<IXMLNode> CloneNode(bool deep) = 0;
    virtual bool HasAttribute(const QByteArray &name) = 0;
    virtual KIntfPtr<IXMLNode> NextSibling() = 0;
    virtual KIntfPtr<IXMLNode> PreviousSibling() = 0;
    virtual bool GetAsBoolean() = 0;
    virtual double GetAsFloat() = 0;
    virtual int64_t GetAsInt64() = 0;
    virtual QByteArray GetText() = 0;
    virtual bool GetAsBinary(QVariant &value) = 0;
    virtual KIntfPtr<IXMLNodeAttributes> GetAttributes() = 0;
    virtual KIntfPtr<IXMLNodeList> GetChildNodes() = 0;
    virtual bool HasChildNodes() = 0;
    virtual int32_t GetLevel() = 0;
    virtual QByteArray GetNodeName() = 0;
    virtual uint8_t GetNodeType() = 0;
    virtual KIntfPtr<IXMLNode> GetParentNode() = 0;
    virtual QByteArray GetRawText() = 0;
    virtual QByteArray GetXMLText() = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsInteger(int32_t value) = 0;
    virtual void SetText(const QByteArray &text) = 0;
    virtual void SetAsBinary(const QVariant &value) = 0;
    virtual void SetNodeName(const QByteArray &name) = 0;
    virtual void SetNodeType(uint8_t type) = 0;
    // Sets the non-owning link only; no list changes.
    virtual void SetParentNode(IXMLNode *parent) = 0;
    virtual void SetRawText(const QByteArray &text) = 0;
    virtual void SetXMLText(const QByteArray &text) = 0;
    virtual void LoadFromStream(TStream *stream) = 0;
    virtual void SaveToStream(TStream *stream) = 0;
    virtual int32_t GetAsInteger() = 0;
    virtual void SetAsInt64(int64_t value) = 0;

    bool AsBoolean() { return GetAsBoolean(); }
    double AsFloat() { return GetAsFloat(); }
    int AsInteger() { return GetAsInteger(); }
    QByteArray AsString() { return GetText(); }
    bool AsVariant(QVariant &value) { return GetAsBinary(value); }
    TIntf<IXMLNodeAttributes> Attributes() { return GetAttributes(); }
    TIntf<IXMLNodeList> ChildNodes();
    int Level() { return GetLevel(); }
    QByteArray NodeName() { return GetNodeName(); }
    quint8 NodeType() { return GetNodeType(); }
    // Not a reference: null once the node has left its parent or the parent is gone.
    IXMLNode *ParentNode() { return GetParentNode().get(); }
    QByteArray Value() { return GetRawText(); }
    QByteArray XML() { return GetXMLText(); }
    void SetAsString(const QByteArray &value) { SetText(value); }
    void SetAsVariant(const QVariant &value) { SetAsBinary(value); }
    void SetValue(const QByteArray &value) { SetRawText(value); }
    void SetXML(const QByteArray &tag) { SetXMLText(tag); }
    void LoadFromStream(QIODevice *stream);
    void SaveToStream(QIODevice *stream);

protected:
    ~IXMLNode() = default;
};

struct IXMLNodeList : IUnknown {
    virtual int32_t Add(IXMLNode *node) = 0;
    virtual int32_t RemoveByName(const QByteArray &name) = 0;
    virtual void Delete(int32_t index) = 0;
    virtual KIntfPtr<IXMLNode> FindNode(const QByteArray &name) = 0;
    virtual int32_t IndexOf(IXMLNode *node) = 0;
    virtual int32_t IndexOfName(const QByteArray &name) = 0;
    virtual int32_t Remove(IXMLNode *node) = 0;
    virtual void Clear() = 0;
    virtual void Insert(int32_t index, IXMLNode *node) = 0;
    virtual void Move(int32_t currentIndex, int32_t newIndex) = 0;
    virtual void Exchange(int32_t index1, int32_t index2) = 0;
    virtual int32_t GetCount() = 0;
    virtual KIntfPtr<IXMLNode> GetNode(int32_t index) = 0;
    virtual KIntfPtr<IXMLNode> GetNodeByName(const QByteArray &name) = 0;

    int DeleteByName(const QByteArray &name) { return RemoveByName(name); }
    int Count() { return GetCount(); }
    TIntf<IXMLNode> Nodes(int index) { return GetNode(index); }
    TIntf<IXMLNode> NamedNodes(const QByteArray &name) { return GetNodeByName(name); }

protected:
    ~IXMLNodeList() = default;
};

inline TIntf<IXMLNodeList> IXMLNode::ChildNodes() { return GetChildNodes(); }

struct IJSONDocument : IUnknown {
    virtual void LoadFromJSONFile(const QString &fileName) = 0;
    virtual void LoadFromJSONStream(TStream *stream) = 0;
    virtual void SaveToJSONFile(const QString &fileName) = 0;
    virtual void SaveToJSONStream(TStream *stream) = 0;

protected:
    ~IJSONDocument() = default;
};

struct IXMLDocument : IUnknown {
    virtual KIntfPtr<IXMLNode> CreateRootNode(const QByteArray &name) = 0;
    virtual KIntfPtr<IXMLNode> CreateNode(const QByteArray &name, uint8_t nodeType) = 0;
    virtual bool GetFormatted() = 0;
    virtual QByteArray GetXML() = 0;
    virtual KIntfPtr<IXMLNode> GetDocumentElement() = 0;
    virtual QByteArray GetEncoding() = 0;
    virtual QString GetFileName() = 0;
    virtual QByteArray GetVersion() = 0;
    virtual bool GetWithDeclaration() = 0;
    virtual uint16_t GetOptions() = 0;
    virtual QByteArray GetRawXML() = 0;
    virtual bool IsEmpty() = 0;
    virtual void LoadFromFile(const QString &fileName) = 0;
    virtual void LoadFromStream(TStream *stream) = 0;
    virtual void SaveToFile(const QString &fileName) = 0;
    virtual void SaveToStream(TStream *stream) = 0;
    virtual void SetFormatted(bool value) = 0;
    virtual void SetEncoding(const QByteArray &encoding) = 0;
    virtual void SetFileName(const QString &fileName) = 0;
    virtual void SetWithDeclaration(bool value) = 0;
    virtual void SetOptions(uint16_t options) = 0;
    virtual void SetVersion(const QByteArray &version) = 0;
    virtual void LoadFromXML(const QByteArray &text) = 0;

    KIntfPtr<IXMLNode> AddChild(const QByteArray &name) { return CreateRootNode(name); }
    bool AutoIndent() { return GetFormatted(); }
    // The text with values resolved, as shown to a person.
    QByteArray DisplayXML() { return GetXML(); }
    TIntf<IXMLNode> DocumentElement() { return GetDocumentElement(); }
    QByteArray Encoding() { return GetEncoding(); }
    QString FileName() { return GetFileName(); }
    bool IncludeHeader() { return GetWithDeclaration(); }
    quint16 Options() { return GetOptions(); }
    QByteArray Version() { return GetVersion(); }
    // The text with values as stored, never converted to UTF-8.
    QByteArray XML() { return GetRawXML(); }
    void LoadFromStream(QIODevice *stream);
    void SaveToStream(QIODevice *stream);
    void SetAutoIndent(bool value) { SetFormatted(value); }
    void SetIncludeHeader(bool value) { SetWithDeclaration(value); }
    void SetXML(const QByteArray &text) { LoadFromXML(text); }

protected:
    ~IXMLDocument() = default;
};

// Where the interchange's documents and the plug-in's model documents differ. A document made
// without a dialect is the interchange's; its nodes follow the document that made them.
struct TXMLDialect {
    // The plug-in's model dialect, whose written bytes models store digests of:
    // - reading: a '>' between double quotes does not end a tag and only double quotes hide an
    //   attribute's '='; names with unpaired quotes are refused; comments and CDATA sections
    //   before the top element are dropped; a node load reads past the node's end tag; a load
    //   finds the encoding anywhere in the declaration, takes a byte-order mark after leading
    //   blanks, and any UTF-8 (what GBK lacks, or what is no UTF-8, becomes '?'); no text cache;
    // - lists: a node added to a list leaves its old one; Insert clamps its index, Move and
    //   Exchange ignore indices out of range; a child list or attribute collection held beyond
    //   its node's last reference does not keep the node, whose children then have no parent;
    //   names of attributes are trimmed before they are looked for;
    // - writing: each line (as the formatted form breaks them) is converted to UTF-8 as a whole,
    //   declaration values are written as they are; file errors are the device's.
    bool model = false;
    int maxDepth = 1000;
    // The typed text forms of nodes and attributes.
    int64_t (*toInteger)(const QByteArray &text) = nullptr;
    double (*toFloat)(const QByteArray &text) = nullptr;
    QByteArray (*fromFloat)(double value) = nullptr;
    bool (*toBinary)(const QByteArray &text, QVariant &value) = nullptr;
    QByteArray (*fromBinary)(const QVariant &value) = nullptr;
};

// The interchange's dialect.
const TXMLDialect &XMLInterchangeDialect();

KIntfPtr<IXMLDocument> NewXMLDocument(bool withDeclaration = true, bool formatted = true,
                                      const TXMLDialect *dialect = nullptr);
KIntfPtr<IXMLDocument> LoadXMLDocument(const QString &fileName);
// Elements the document's last loaded text left open; 0 for a complete text.
int XMLDocumentUnclosedElements(IXMLDocument *document);

// The document's JSON side (the same object answers both).
KIntfPtr<IJSONDocument> JSONDocumentOf(IXMLDocument *document);
KIntfPtr<IJSONNode> JSONNodeOf(IUnknown *object);
