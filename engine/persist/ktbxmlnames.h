#pragma once
// The vocabulary of the XML model document (and of the JSON form, which uses the same keys):
// element and attribute names, value texts, the defaults below which a property is left out,
// and the line-break rewrites each writer applies to some texts.
#include <QString>
#include <QStringView>
#include <vector>

class QIODevice;
class QXmlStreamReader;

// "a:" names are scalar properties (child elements holding the value), "c:" collections and
// "o:" objects; the handful of unprefixed names are roots and XML attributes.
namespace KTBXml {
// Roots and XML attributes.
constexpr const char *ModelRoot = "KTBModel";
constexpr const char *TempTableRoot = "KTBTempTable";
constexpr const char *ModelNodeAttr = "KTBModelNode";
constexpr const char *DataFormatVersionAttr = "DataFormatVersion";
constexpr const char *BizVersionAttr = "BizVersion";
constexpr const char *SimpleDataIntfAttr = "SimpleDataIntf";
constexpr const char *TableKindAttr = "TableKind";
constexpr const char *FieldKindAttr = "FieldKind";
constexpr const char *FormatAttr = "Format";
constexpr const char *IndexAttr = "index";
constexpr const char *NsAttributeAttr = "xmlns:a";
constexpr const char *NsCollectionAttr = "xmlns:c";
constexpr const char *NsObjectAttr = "xmlns:o";
constexpr const char *NsAttributeValue = "attribute";
constexpr const char *NsCollectionValue = "collection";
constexpr const char *NsObjectValue = "object";

// Model, database and shared properties.
constexpr const char *Version = "a:Version";
constexpr const char *Name = "a:Name";
constexpr const char *AliasName = "a:AliasName";
constexpr const char *DisplayName = "a:DisplayName";
constexpr const char *ExtData = "a:ExtData";
constexpr const char *Remark = "a:Remark";
constexpr const char *RequiredTriggerDLLFiles = "a:RequiredTriggerDLLFiles";
constexpr const char *Mode = "a:Mode";
constexpr const char *LogCommand = "a:LogCommand";
constexpr const char *ExtPropDefs = "c:ExtPropDefs";
constexpr const char *ExtPropDef = "o:ExtPropDef";
constexpr const char *ConstDefs = "c:ConstDefs";
constexpr const char *ConstDef = "o:ConstDef";
constexpr const char *Scripts = "c:Scripts";
constexpr const char *Script = "o:Script";
constexpr const char *Databases = "c:Databases";
constexpr const char *Database = "o:Database";
constexpr const char *Tables = "c:Tables";
constexpr const char *DataSets = "c:DataSets"; // older name of c:Tables
constexpr const char *Table = "o:Table";

// Definition items.
constexpr const char *Code = "a:Code";
constexpr const char *Value = "a:Value";
constexpr const char *Description = "a:Description";
constexpr const char *AliasCode = "a:AliasCode";
constexpr const char *ValueExpr = "a:ValueExpr";
constexpr const char *CodeFieldName = "a:CodeFieldName";
constexpr const char *DescriptionFieldName = "a:DescriptionFieldName";
constexpr const char *ValueFieldName = "a:ValueFieldName";
constexpr const char *Constraint = "a:Constraint";
constexpr const char *ConstraintErrMsg = "a:ConstraintErrMsg";
constexpr const char *RecordConstraint = "a:RecordConstraint";
constexpr const char *FieldConstraint = "a:FieldConstraint";

// Table schema.
constexpr const char *TableSchema = "o:TableSchema";
constexpr const char *NameSpace = "a:NameSpace";
constexpr const char *Catalog = "a:Catalog";
constexpr const char *CommandEnable = "a:CommandEnable";
constexpr const char *ApplyUpdateEnabled = "a:ApplyUpdateEnabled";
constexpr const char *PrimaryKeyMinVal = "a:PrimaryKeyMinVal";
constexpr const char *RowRefEnable = "a:RowRefEnable";
constexpr const char *KeyValueMacroFriendTableNames = "a:KeyValueMacroFriendTableNames";
constexpr const char *RecordMacroFriendTableNames = "a:RecordMacroFriendTableNames"; // older name
constexpr const char *TableCustomMacroDefs = "c:TableCustomMacroDefs";
constexpr const char *RecordCustomMacroDefs = "c:RecordCustomMacroDefs";
constexpr const char *CustomMacroDef = "o:CustomMacroDef";
constexpr const char *KeyValueMacroDef = "o:KeyValueMacroDef";
constexpr const char *RecordMacroDef = "o:RecordMacroDef"; // older name
constexpr const char *InsertRuleDefs = "c:InsertRuleDefs";
constexpr const char *DeleteRuleDefs = "c:DeleteRuleDefs";
constexpr const char *MoveRuleDefs = "c:MoveRuleDefs";
constexpr const char *ModifyRuleDefs = "c:ModifyRuleDefs";
constexpr const char *ReadonlyRuleDefs = "c:ReadonlyRuleDefs";
constexpr const char *RuleDef = "o:RuleDef";
constexpr const char *MasterDefs = "c:MasterDefs";
constexpr const char *MasterDef = "o:MasterDef";
constexpr const char *MasterName = "a:MasterName";
constexpr const char *FieldSchemas = "c:FieldSchemas";
constexpr const char *FieldSchema = "o:FieldSchema";

// Field schema.
constexpr const char *FieldName = "a:FieldName";
constexpr const char *Hint = "a:Hint";
constexpr const char *DataType = "a:DataType";
constexpr const char *Precision = "a:Precision";
constexpr const char *IgnoreZero = "a:IgnoreZero";
constexpr const char *IsUniCode = "a:IsUniCode";
constexpr const char *StrLength = "a:StrLength";
constexpr const char *TrimSpace = "a:TrimSpace";
constexpr const char *CaseSensitive = "a:CaseSensitive";
constexpr const char *Required = "a:Required";
constexpr const char *RequiredErrMsg = "a:RequiredErrMsg";
constexpr const char *LookupKind = "a:LookupKind";
constexpr const char *LookupList = "a:LookupList";
constexpr const char *LookupSQL = "a:LookupSQL";
constexpr const char *LookupTableName = "a:LookupTableName";
constexpr const char *LookupResult = "a:LookupResult";
constexpr const char *LookupDescription = "a:LookupDescription";
constexpr const char *LookupCondition = "a:LookupCondition";
constexpr const char *LookupNullStr = "a:LookupNullStr";
constexpr const char *ReadonlyExpr = "a:ReadonlyExpr";
constexpr const char *DefaultExpr = "a:DefaultExpr";
constexpr const char *IsUnique = "a:IsUnique";
constexpr const char *IsUniqueErrMsg = "a:IsUniqueErrMsg";
constexpr const char *IsIndexField = "a:IsIndexField";
constexpr const char *Aggregate = "a:Aggregate";
constexpr const char *MasterTableName = "a:MasterTableName";
constexpr const char *Relationship = "a:Relationship";
constexpr const char *EnumNames = "a:EnumNames";
constexpr const char *CalcResultApplyUpdateEnabled = "a:CalcResultApplyUpdateEnabled";
constexpr const char *NullExpr = "a:NullExpr";
constexpr const char *CalcExpr = "a:CalcExpr";
constexpr const char *StaticExpr = "a:StaticExpr"; // older calculation expression

// Record data.
constexpr const char *TableData = "o:TableData";
constexpr const char *CompressData = "a:CompressData";
constexpr const char *Records = "c:Records";
constexpr const char *RecordsBlock = "o:Records";
constexpr const char *Record = "o:Record";
constexpr const char *Level = "a:Level"; // older name of the Format attribute
constexpr const char *NestTableRecords = "o:nestTableRecords";
constexpr const char *NestRecords = "o:nestRecords";
constexpr const char *NestRecord = "o:nestRecord";

constexpr const char *TrueText = "True";
constexpr const char *FalseText = "False";

// A model mode that is none of the three.
constexpr const char *InvalidMode = "Invalid model mode [%s] in the XML model document";

// The refusal of a document whose document type declares entities.
constexpr const char *DeclaresEntities = "The file is not a model file: its document type declares entities";
} // namespace KTBXml

// Line-break rewrites of text properties: D1-D3 belong to the DOM writer, S1 to the streaming
// writer.
enum class KTBXmlBreaks {
    None,
    CrToLfSpace,   // D1: CR -> LF + space
    CrToCrLf,      // D2: CR -> CR LF
    CrLfToLfSpace, // D3: CR LF -> LF + space
    LfToCrLf,      // S1: LF -> CR LF
};
QString ktbXmlRewriteBreaks(const QString &text, KTBXmlBreaks code);

inline QString ktbXmlBoolText(bool value) { return QString::fromLatin1(value ? KTBXml::TrueText : KTBXml::FalseText); }
// "True" in any letter case; anything else is false.
bool ktbXmlReadBool(const QString &text);
// The text after the prefix ("a:Name" -> "Name"); the name itself without a prefix.
QString ktbXmlLocalName(const QString &qualifiedName);
// Enumeration names: the model separates them with carriage returns, the text forms with "|".
QString ktbXmlEnumNamesText(const QString &names);

// Where an element stands in a model document, as far as its name is judged: the levels whose
// children the vocabulary fixes; the databases and tables collections, whose other children the
// readers pass by; the model level, which passes by elements it does not know (Stray) as long as
// it holds the databases; texts, which hold characters alone; and free content (what is passed
// by), which nobody judges by name.
enum class KTBXmlLevel : unsigned char {
    Free,
    Document,
    Model,
    Stray,
    Databases,
    Database,
    Tables,
    Table,
    TableSchema,
    FieldSchemas,
    FieldSchema,
    Definitions,
    Definition,
    TempTable,   // the root of a temporary-table document
    TableData,
    Records,     // a record list whose items hold field elements, or blocks
    LineRecords, // a record list of value lines
    Record,
    FieldValue,  // a field element of a record: a value, or a nested table's data
    Text,        // characters alone: a property's text, a record's value line or scalar field
    NestTables,  // the nested tables' records after a value line: one list per nested field
    NestRecords, // one nested table's value lines, each with its own nested tables after it
    Unknown,
};

// The level of an element by its parent's level and its name (the prefix and letter case do not
// count, as some readers match local names); Unknown where the parent's children are fixed and
// the name is none of them.
KTBXmlLevel ktbXmlChildLevel(KTBXmlLevel parent, QStringView qualifiedName);

// Follows the elements of a model document as they open and close and refuses, as an invalid
// model document naming the element and its line: nesting deeper than kMaxXMLNestingDepth, an
// element the vocabulary does not know where the children are fixed, an element inside a text, a
// property given twice in one object, a property after the collection that ends an object's
// properties, a record's element that names none of its table's fields or a field given twice,
// a database's tables under the name the document's version does not read them by, a model mode
// that is no mode (with the mode's own refusal), a record of a model saved in the design period
// (which holds none), a second record of a property table, and (at finish) stray elements at the
// model level of a document without databases.
// A computed field of an operating model without the expression it computes by.
constexpr const char *kKTBComputedWithoutExpr = "A calculated field holds no calculation expression";
constexpr const char *kKTBNullExprWithout = "Null expression cannot be null";

class KTBXmlNameCheck {
public:
    // A temporary-table document's root must be "KTBTempTable": a document of another root is
    // refused, instead of read as no table. Any document is judged as a temporary table's when
    // its root is one, and by nothing else otherwise.
    enum Kind { ModelDocument, TableDocument, AnyDocument };
    explicit KTBXmlNameCheck(Kind kind = ModelDocument) : m_kind(kind) {}
    void reset();
    // The reader stands on the element's start tag; its place is read only for a refusal.
    void open(const QXmlStreamReader &reader);
    void close()
    {
        if (m_depth <= 0)
            return;
        if (m_collecting || m_levels[size_t(m_depth)] == KTBXmlLevel::TableSchema)
            closeWatched();
        if (m_levels[size_t(m_depth)] == KTBXmlLevel::FieldSchema)
            closeFieldSchema();
        --m_depth;
    }
    // The reader stands on character data or an entity's text: a field's name or a table data's
    // compression flag is taken from it; a record of field elements holds no text of its own.
    void characters(const QXmlStreamReader &reader)
    {
        if (m_collecting)
            takeCharacters(reader);
        else if (m_levels[size_t(m_depth)] == KTBXmlLevel::Record)
            judgeRecordText(reader);
    }
    // A document type that declares entities: the readers would leave them unexpanded, or
    // expand them alike only by fetching what an external one names.
    void documentType(const QXmlStreamReader &reader) const;
    void finish() const;
    int depth() const { return m_depth; }

private:
    // What an open element of a fixed level has held so far: the names of its children, and the
    // first child that only what the streaming reader reads in one run may precede.
    struct Held {
        std::vector<QString> names;
        QString closing;
    };
    // The fields of one table schema as the document names them, each with its nested table's
    // schema (an index into m_schemas, -1 for none); complete once its element has closed.
    struct Schema {
        std::vector<QString> names;
        std::vector<int> nested;
        bool complete = false;
    };
    // What an open element stands in: the schema whose records or fields it holds, the field it
    // is (a field schema, a record's field element) or last met (a record), and for a record the
    // fields it has given.
    struct Scope {
        int schema = -1;
        int field = -1;
        std::vector<unsigned char> given;
        // A table's data (and its record list and records): whether its records are compressed
        // blocks, as its flag says or, without one, the document's version.
        bool packed = false;
        // A property table (and its data and record list), and for a record list the records it
        // has held.
        bool property = false;
        int records = 0;
    };
    void judgeOrder(const QXmlStreamReader &reader, KTBXmlLevel parent, KTBXmlLevel level);
    KTBXmlLevel judgeField(const QXmlStreamReader &reader, Scope &record, int &schema, int &field);
    int newSchema();
    static int versionAt(const QString &text, qint64 line, qint64 column);
    void closeWatched();
    void closeFieldSchema();
    void takeCharacters(const QXmlStreamReader &reader);
    void judgeRecordText(const QXmlStreamReader &reader) const;

    std::vector<KTBXmlLevel> m_levels{KTBXmlLevel::Document};
    std::vector<Held> m_held{Held()};
    std::vector<Scope> m_scopes{Scope()};
    std::vector<Schema> m_schemas;
    Kind m_kind;
    int m_depth = 0;
    bool m_databases = false;
    QString m_stray; // the first stray element of the model level, with its place
    // A field schema's name, a table data's compression flag, or the model's mode or version,
    // being read.
    bool m_collecting = false;
    bool m_collectingFlag = false;
    bool m_collectingMode = false;
    bool m_collectingVersion = false;
    qint64 m_flagLine = 0, m_flagColumn = 0;
    QString m_collected;
    // Documents before 1.5.11 compress the records of every table without saying so.
    bool m_packedByDefault = true;
    // The document's version as a number, -1 while it has given none; its model's mode (the
    // loading period when it gives none) and where that stands.
    int m_version = -1;
    int m_mode = 1;
    qint64 m_modeLine = 0, m_modeColumn = 0;
    qint64 m_versionLine = 0, m_versionColumn = 0;
    // The open field schema's kind and place, and whether the expression its kind computes by
    // (a calculated field's, a null-expression field's) has been given, being read or read.
    int m_fieldKind = -1;
    qint64 m_fieldLine = 0, m_fieldColumn = 0;
    bool m_collectingExpr = false;
    bool m_exprGiven = false;
    // The first computed field of the document without its expression, with its place: an
    // operating model cannot hold it, which the simple-data roads, reading it as data, would
    // not see.
    QString m_computedWithout;
};

// What the pass of a name check met over the whole document, so that a reader judging the same
// bytes needs no pass of its own.
struct KTBXmlPassFacts {
    bool passed = false;          // the pass ran and returned
    bool wellFormed = false;      // it reached the end without an error
    bool documentType = false;    // a document type declaration
    bool entityReference = false; // a reference to an entity it did not expand
    int depth = 0;                // the deepest nesting of elements
};

// A place in a text: its byte, line and column (in characters of the line).
struct KTBTextPlace {
    qint64 byte = 0, line = 1, column = 1;
};
// The first byte of no UTF-8 character among a device's bytes from `from` up to `upTo` (-1: its
// end), with its place; false when there is none. The position is moved.
bool ktbFirstNonUtf8(QIODevice *device, qint64 from, qint64 upTo, KTBTextPlace &place);
// The refusal of a text that is not of its encoding at the place.
constexpr const char *kKTBNotInEncoding = "The document's text is not %1 here: byte %2 is no character of it";
QString ktbNotInEncoding(const QString &encoding, const KTBTextPlace &place);
// A parser that stops at a text that is no UTF-8 says so where its decoder stood, at the
// declaration: when the device's bytes up to the parser's position hold one, the refusal of that
// byte at its own place, else empty. The position is kept.
QString ktbXmlEncodingDamage(QIODevice *device);

// The names of a text model document checked in one pass of the stream reader before a document
// model is built of it; a document that is not well formed is refused as the streaming reader
// refuses it, with its line. The device is sought back to its start. What the pass met goes to
// facts when given.
void ktbCheckModelDocumentNames(QIODevice *device, KTBXmlPassFacts *facts = nullptr);
// The same for a temporary-table document.
void ktbCheckTableDocumentNames(QIODevice *device, KTBXmlPassFacts *facts = nullptr);
void ktbCheckDocumentNames(QIODevice *device, KTBXmlNameCheck::Kind kind);
void ktbCheckTableDocumentNames(const QByteArray &text, KTBXmlPassFacts *facts = nullptr);
// The refusal of a document that is not well formed: the reader's reason and where it stopped.
[[noreturn]] void ktbRefuseMalformedDocument(const QXmlStreamReader &reader);
// Whether the document type the reader stands on declares entities (parameter entities, which the
// reader does not list, included).
bool ktbXmlDeclaresEntities(const QXmlStreamReader &reader);
// The refusal of a document whose document type declares entities, on every road alike.
[[noreturn]] void ktbRefuseDeclaredEntities(qint64 line, qint64 column);
