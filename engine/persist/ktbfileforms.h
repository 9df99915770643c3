#pragma once
// Model file forms: recognising what a stream holds (enciphered container, binary model stream
// of layout 1 or 2, XML model document), handing it to the matching reader, choosing the writer
// of a save, and the table of named format versions the readers gate on.
#include <QDomDocument>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QIODevice;
class KVNXMLDocument;

// Only a nested table's field holds the table type: a field of another kind given it by a
// document (one changed digit of its kind) would raise whenever its value is read.
constexpr const char *kKTBFieldTypeInvalid = "Data type [%s] of field [%s] invalid";
void ktbCheckReadFieldType(const QString &fieldName, int kind, int dataType);

// How deep tables may nest below a table in each form, writer and readers alike: the text
// forms' readers walk nested schemas and records by recursion, and their parsers bound their
// element nesting, so their writers refuse a deeper model rather than write a file no road reads;
// the binary forms take any depth (-1). A depth counts the nested tables below a table: a table
// whose records hold a nested table is one deep.
enum class KTBNestingForm { Json, Xml, Binary };
constexpr int kKTBTextNestingDepth = 32;
int ktbNestedTableDepthLimit(KTBNestingForm form);
class CKTBModel;
class CKTBTable;
class CKTBTableSchema;
// The depth of the nested tables below a table's schema.
int ktbNestedTableDepth(CKTBTableSchema *schema);
// Raises, naming the table and the form's depth, when a table of the model nests deeper than the
// form takes.
constexpr const char *kKTBNestedTooDeepToSave =
    "Table [%s] holds tables nested %s levels deep, and this form takes at most %s";
void ktbCheckNestingForSave(CKTBModel *model, KTBNestingForm form);

// A text field's length and a decimal's precision as a file gives them, before they are kept
// in the field's narrower slots: a length below 0 or past 32767, which a cast would make another
// length, and a precision past 8, at which every read of the field's value raises, are refused
// naming the field.
constexpr const char *kKTBFieldLengthInvalid = "Length [%s] of field [%s] is no length a text field has";
constexpr const char *kKTBFieldPrecisionInvalid = "Precision [%s] of field [%s] is no precision a decimal field has";
int16_t ktbReadStrLength(const QString &fieldName, qint64 length);
uint8_t ktbReadPrecision(const QString &fieldName, qint64 precision);

// A field of values and their null flags read as simple data, where it becomes a data field
// and its companion: refused as every other road refuses it when its schema is built on
// entering the operating period, required or without its null expression, so that one file is
// read one way on every road. The check holds while a scope says the load ends in that period.
constexpr const char *kKTBNullExprRequired = "Cannot be set as null";
constexpr const char *kKTBNullExprMissing = "Null expression cannot be null";
void ktbCheckSimpleNullExpr(bool required, const QString &nullExpr);
// The same for a calculated field without its expression, which the other roads refuse when
// they compile it, naming its table and the field.
constexpr const char *kKTBCalcExprMissing = "table[%s] field[%s] error Calculation expression not defined";
class CKTBFieldSchema;
void ktbCheckSimpleCalcExpr(CKTBFieldSchema *fs, const QString &calcExpr);
class KTBSimpleLoadEndsOperating {
public:
    explicit KTBSimpleLoadEndsOperating(bool operating);
    ~KTBSimpleLoadEndsOperating();
    KTBSimpleLoadEndsOperating(const KTBSimpleLoadEndsOperating &) = delete;
    KTBSimpleLoadEndsOperating &operator=(const KTBSimpleLoadEndsOperating &) = delete;

private:
    bool m_was;
};

// A key given twice in one table (or one record's nested table) is damage: every road that
// ends in the operating period refuses it when it builds the keys, and a load that leaves the
// model loading must refuse it too rather than hold two records of one key. Raises the words
// of that refusal for the first such key.
void ktbCheckTableKeys(CKTBTable *table);
void ktbCheckLoadedKeys(CKTBModel *model);

// A field's parts that only another type has (a precision and its zero flag for a decimal; a
// length and the text flags for a string or a text), which the writers write for that type
// alone: a type changed by one digit keeps the parts of the type it was. Refused naming the
// field and the part.
constexpr const char *kKTBPartOfAnotherType = "Field [%s] of type %s holds %s, which only a field of another type holds";
void ktbCheckTypeParts(const QString &fieldName, int dataType, const std::function<bool(const char *)> &has);

// The version text this engine writes into every form.
constexpr const char *kKTBFormatVersionText = "2.5.12";
// The marker short string at the start of both binary layouts.
constexpr const char *kKTBModelFileMarker = "KTBModel File";

// Named format versions as the integers evaluateVersion makes of them; built once.
struct KTBFormatVersions {
    int32_t v1_0_1, v1_0_2, v1_1_7, v1_2_7, v1_3_8, v1_4_9, v1_5_11, v1_7_14, v1_8_16, v1_9_17,
        v1_10_18, v1_11_21, v1_12_22, v1_14_25, v1_15_26, v1_16_30, v2_0_0, v2_0_3, v2_0_9,
        v2_1_0, v2_1_2, v2_3_8;
    int32_t current; // kKTBFormatVersionText
};
const KTBFormatVersions &ktbFormatVersions();

// True, with a new plain stream in plainOut (the caller owns it), when the device holds an
// enciphered container; false with plainOut untouched otherwise.
bool unpackEncipheredStream(QIODevice *device, QIODevice *&plainOut);
bool unpackEncipheredFile(const QString &path, QIODevice *&plainOut);
// Case-sensitive test of the device's next bytes as UTF-8; the position is kept.
bool deviceStartsWith(QIODevice *device, const QString &text);

// A text document as every reader reads it. One that declares the GBK code page is converted to
// UTF-8 through the engine's own codec, which is lossless, and then declares UTF-8, so that the
// stream readers and the document parser read the same characters; one that declares UTF-16 but
// is written in 8-bit bytes is refused with that reason. Null: the device is read as it is.
std::unique_ptr<QIODevice> ktbDocumentInUtf8(QIODevice *device);
QByteArray ktbDocumentTextInUtf8(const QByteArray &text);
// The parse of a model or table document: its texts as XML character data.
KVNXMLDocument parseTextDocument(QIODevice *device);

// Documents, enciphered or not. A file that cannot be opened gives an empty document. A document
// whose root is a temporary table's has its element names checked first
// (ktbCheckTableDocumentNames).
QDomDocument readDomDocument(QIODevice *device);
QDomDocument readDomDocumentFromFile(const QString &path);
KVNXMLDocument readKVNXMLDocument(QIODevice *device);
KVNXMLDocument readKVNXMLDocumentFromFile(const QString &path);
// The same for a model document: its element names are checked first (ktbCheckModelDocumentNames).
KVNXMLDocument readModelKVNXMLDocument(QIODevice *device);
KVNXMLDocument readModelKVNXMLDocumentFromFile(const QString &path);
// The same for a temporary-table document, which the table roads read: one of another root is
// refused with that root's name and line.
KVNXMLDocument readTableKVNXMLDocument(QIODevice *device);
KVNXMLDocument readTableKVNXMLDocumentFromFile(const QString &path);
bool saveDomDocument(const QDomDocument &document, const QString &path);

// The root element of a text document, which decides its form: its qualified name and its
// DataFormatVersion attribute, read past the declaration, document type, comments and processing
// instructions before it. The position is kept.
struct KTBDocumentRoot {
    enum State { Found, Malformed, TooLong } state = Malformed; // TooLong: no root in the first MB
    bool declaresEntities = false;
    qint64 line = 0, column = 0; // of the root, or of the document type that declares entities
    QString name;
    QString version; // empty without the attribute
};
KTBDocumentRoot readDocumentRoot(QIODevice *device);
// The root names of model documents.
bool isModelRootName(const QString &name);

// Whether a refusal says where in the file it stands: a byte, a line.
bool ktbSaysWhere(const QString &message);
// A refusal of the document reader, which keeps no places, said with the place where the
// streaming reader (given its refusal) refuses the same thing; as it is when that says another.
QString ktbRefusalPlaced(const QString &message, const QString &streamingRefusal);
// Runs a reader of a binary model stream; an error it raises that does not say where is raised
// again with the byte of the stream at which the reader stood (in a container, the byte of the
// container's expanded content).
void ktbReadBinaryStream(QIODevice *device, const std::function<void()> &read, bool expanded = false);

// The header test of both binary layouts: the marker (ignoring case) and the 32-bit kind after
// it. kindOut is 0 without a marker; the position is kept, also when an exception passes.
bool checkModelStreamHeader(QIODevice *device, int &kindOut);

// What loading and saving need of the model and of the readers and writers of each form; the
// model's persistence operations implement it.
class KTBBatchedDocument;

class IKTBModelFormHandler {
public:
    virtual ~IKTBModelFormHandler();

    virtual void setSimpleDataIntf(bool value) = 0;
    // The model option that forces the document reader for text forms.
    virtual bool forceDocumentReader() const = 0;
    // The loading mark of the model's evaluation context.
    virtual void setLoading(bool loading) = 0;
    // mode -1 takes the mode stored in the stream.
    virtual void loadBinaryStream1(QIODevice *device, bool simpleDataIntf, int mode,
                                   bool delayBuildParser) = 0;
    virtual void loadBinaryStream2(QIODevice *device, bool simpleDataIntf, int mode,
                                   bool delayBuildParser) = 0;
    virtual void loadDocument(const KVNXMLDocument &document, int mode, bool delayBuildParser) = 0;
    // A handler that reads a document whose record items come a batch at a time says so; the
    // others get the whole tree.
    virtual bool takesBatchedDocuments() const { return false; }
    virtual void loadBatchedDocument(const KTBBatchedDocument &, int, bool) {}
    virtual void loadStreaming(QIODevice *device, int mode, bool delayBuildParser) = 0;
    // The refusal the streaming reader gives the document (which says where it stands), for a
    // refusal of the document reader that does not; empty when it takes the document.
    virtual QString streamingRefusal(QIODevice *) { return QString(); }

    // XML writers; enciphered saves compress the record blocks.
    struct XmlSaveOptions {
        bool enciphered;
        bool unicode;       // text flag of the record streams
        bool chunked;
        bool recordsAsText;
        bool nestedRecords;
    };
    virtual void saveXml(const QString &path, const XmlSaveOptions &options) = 0;
    // Calculated values included, records in compressed blocks.
    virtual void saveBinaryStream1(QIODevice *device) = 0;
    virtual void saveBinaryStream2(QIODevice *device) = 0;
};

// Loads with the mode stored in the stream.
void loadModelStream(IKTBModelFormHandler &handler, QIODevice *device, bool simpleDataIntf,
                     bool delayBuildParser);
// Loads into the given mode.
void loadModelStreamInMode(IKTBModelFormHandler &handler, QIODevice *device, int mode,
                           bool delayBuildParser);
// A text model document, plain or in its container, read as loadModelStream reads one: by the
// streaming reader when it takes the document (not simple-data, not forced to the document
// reader, of a version past the document reader's), else by the document reader with the records
// a batch at a time; a document whose root is another's is refused. The simple-data flag is the
// reader's only, not stored on the model. False, with nothing read, for a binary model stream.
bool loadModelDocument(IKTBModelFormHandler &handler, QIODevice *device, bool simpleDataIntf);
void loadModelFile(IKTBModelFormHandler &handler, const QString &path, bool simpleDataIntf,
                   bool delayBuildParser);
void loadModelFileInMode(IKTBModelFormHandler &handler, const QString &path, int mode,
                         bool delayBuildParser);
// Opens a binary file of layout 2 for the selection load, positioned at 0; the caller owns it.
QIODevice *openBinaryModelFile2(const QString &path);

// Save format codes of saveAs.
enum KTBSaveFormat {
    KTBSaveEnciphered = 0,
    KTBSaveEncipheredAnsi = 1,
    KTBSaveEnciphered2 = 2,
    KTBSaveNone = 3,
    KTBSavePlainXml = 4,
    KTBSaveEnciphered5 = 5,
    KTBSaveBinary1 = 6,
    KTBSaveBinary2 = 7,
    KTBSavePlainXmlNested = 8,
};
void saveModelAs(IKTBModelFormHandler &handler, const QString &path, int format);
