/*
 * Reads XML documents of a table, a database or a model into live objects, in two passes: schemas
 * first, while the target is in design mode, then records once it is loading. SchemaReader turns
 * schema elements into field schemas and translates older field kinds and expression texts by the
 * document's version. CKTBFormatVersion reads one table, and CKTBModelXMLReader drives it over a
 * model's databases, parking table elements in m_pending between the passes. For temporary tables,
 * KTBBatchedDocument can cut the record items out of the text, so that eachRecordItem parses them
 * in batches instead of as one tree. The version must be set before anything else is read, because
 * it chooses element names, kind numbers and record formats.
 */
#include "ktbxmldocreader.h"
#include "kconvert.h"
#include "kmemorystream.h"
#include "kvnexception.h"
#include "kdomhelpers.h"
#include "ki18n.h"
#include "ktextfuncs.h"
#include "kzlibdevice.h"
#include "text/kgbkcodec.h"
#include "ktbcalcfieldschema.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbexprfieldschema.h"
#include "ktbexprrewrite.h"
#include "ktbexprtransfers.h"
#include "ktbextprops.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbforeignkeyschema.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbvaluetexts.h"
#include "ktbrecordinput.h"
#include "ktbrecordproxy.h"
#include "ktbrecordstreams.h"
#include "ktbrecordtext.h"
#include "ktbruledefs.h"
#include "ktbschemaitems.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbxmlnames.h"
#include "kxmlparser.h"
#include "kxmlencoding.h"
#include <QBuffer>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>

namespace {
using namespace KTBXml;

// Nested-table schemas deeper than this are refused: the depth the writers write.
constexpr int kMaxSchemaDepth = kKTBTextNestingDepth;

const KTBFormatVersions &versions() { return ktbFormatVersions(); }
QString str(const char *text) { return QString::fromLatin1(text); }
bool same(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Does not return, as ktbError throws; callers use it as a guard and go on without an else.
[[noreturn]] void fail(const char *message) { ktbError(getKTBi18nStr(message), KTBCode::Unnumbered); }
[[noreturn]] void failWith(const char *message, const QString &text)
{
    ktbErrorFmt(getKTBi18nStr(message), text, KTBCode::Unnumbered);
}

KVNXMLNode child(const KVNXMLNode &node, const char *name) { return findChildNode(node, str(name)); }
QString text(const KVNXMLNode &node, const char *name, const QString &def = QString())
{
    return readStrFromXMLNode(node, str(name), def);
}
// A truth value as the streaming reader reads it: "True", "T..." or "1..." is true.
bool flag(const KVNXMLNode &node, const char *name, bool def)
{
    const KVNXMLNode item = findChildNode(node, str(name));
    return item.isNull() ? def : strToBool(item.text());
}
int integer(const KVNXMLNode &node, const char *name, int def) { return readIntFromXMLNode(node, str(name), def); }
// A number a document gives must be one: a precision or a length read as 0 for a damaged text
// would change the figures the field holds.
int number(const KVNXMLNode &node, const char *name, int def)
{
    // An absent element gives the default. A text that is present goes to strToInt without a
    // default, so a damaged one is not quietly replaced by def.
    const KVNXMLNode item = findChildNode(node, str(name));
    return item.isNull() ? def : strToInt(item.text());
}
// An XML attribute as a decimal integer; absent or not a number gives 0.
int attrInt(const KVNXMLNode &node, const char *name)
{
    return node.hasAttribute(str(name)) ? strToIntDef(node.attribute(str(name)).trimmed(), 0) : 0;
}

// The child elements; the tree's first child element may be a text, which no reader takes for an
// item.
template <class F> void eachChild(const KVNXMLNode &node, F f)
{
    // A null node visits nothing, so callers may pass the result of child() without testing it
    // first.
    if (node.isNull())
        return;
    for (KVNXMLNode item = node.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
        if (item.nodeType() == kxnkElement)
            f(item);
}

// The root's attribute, or without a text there the element, as the streaming reader reads them.
QString documentVersion(const KVNXMLNode &root)
{
    const QString attribute = root.hasAttribute(str(DataFormatVersionAttr)) ? root.attribute(str(DataFormatVersionAttr))
                                                                            : QString();
    return attribute.isEmpty() ? text(root, Version) : attribute;
}

QString qualifiedName(CKTBTableSchema *schema)
{
    // Gives "ns:name", or the bare name when the name space is empty. Master table names of
    // foreign keys are stored in this form.
    const QString ns = schema->nameSpace();
    return ns.isEmpty() ? schema->name() : ns + QLatin1Char(':') + schema->name();
}

// Every "?" followed, before any ".", by ")", "]" or a blank gets the table's name and a dot.
QString qualifyQuestionMarks(const QString &source, const QString &tableName)
{
    QString out = source;
    // Goes from right to left, so an insertion never shifts a "?" still to be visited. The test
    // for at > 0 matters: lastIndexOf takes a start of -1 as the last character, and a "?" at
    // position 0 would otherwise start the search over without end.
    for (int at = out.lastIndexOf(QLatin1Char('?')); at >= 0; at = at > 0 ? out.lastIndexOf(QLatin1Char('?'), at - 1) : -1) {
        // Other characters are stepped over until one decides. With table Stock, "(?Qty)" has its
        // "?" at 1 and meets ")" at 5, so the text goes in at 2 and gives "(?Stock.Qty)".
        // "(?A.Qty)" meets the "." first and stays as it is, and so does a "?" with nothing after
        // it.
        for (int i = at + 1; i < out.size(); ++i) {
            const QChar c = out.at(i);
            if (c == QLatin1Char('.'))
                break;
            if (c == QLatin1Char(')') || c == QLatin1Char(']') || c.isSpace()) {
                out.insert(at + 1, tableName + QLatin1Char('.'));
                break;
            }
        }
    }
    return out;
}

void addExtProp(CKTBFieldSchema *fs, const char *code, const QString &value)
{
    CKVNExtPropDef *def = fs->extPropDefsObject()->insert(-1);
    def->setCode(str(code));
    def->setValue(value);
}

// For the simple data interface, whose fields carry no lookup; readFieldSchema calls it after the
// field's element has been read, so that it also removes what the element set.
void clearLookup(CKTBFieldSchema *fs)
{
    fs->setLookupKind(lkNone);
    fs->setLookupTableName(QString());
    fs->setLookupDescription(QString());
    fs->setLookupResult(QString());
    fs->setLookupList(QString());
    fs->setLookupSQL(QString());
    fs->setLookupCondition(QString());
    fs->setLookupNullStr(QString());
}

// ---- definitions ----

void readExtPropDefs(const KVNXMLNode &collection, CKVNExtPropDefs *list);
// Declared ahead because NodeTexts calls these readers while they wrap their items in a NodeTexts.
void readConstDefs(const KVNXMLNode &collection, CKTBTableConstDefs *list);
void readScripts(const KVNXMLNode &collection, CKTBScripts *list);

// An object's element as the source of the shared schema setters.
struct NodeTexts {
    // Held by reference, so a NodeTexts must not outlive its node; it is meant to be built as a
    // temporary within the call that uses it.
    const KVNXMLNode &e;
    // The member hides the free helper of the same name, so the leading :: is needed here and in
    // the methods below.
    QString text(const char *name) const { return ::text(e, name); }
    bool has(const char *name) const { return !child(e, name).isNull(); }
    bool flag(const char *name, bool def) const { return ::flag(e, name, def); }
    int number(const char *name, int def) const { return ::number(e, name, def); }
    int integer(const char *name, int def) const { return ::integer(e, name, def); }
    void extProps(CKVNExtPropDefs *list) const { readExtPropDefs(child(e, KTBXml::ExtPropDefs), list); }
    void constants(CKTBTableConstDefs *list) const { readConstDefs(child(e, KTBXml::ConstDefs), list); }
    void scripts(CKTBScripts *list) const { readScripts(child(e, KTBXml::Scripts), list); }
};

void readExtPropDefs(const KVNXMLNode &collection, CKVNExtPropDefs *list)
{
    if (!list)
        return;
    // Cleared before the collection is looked at: a document without the element leaves an empty
    // list, not the former entries.
    list->clear();
    eachChild(collection, [&](const KVNXMLNode &item) { KTBSchemaItems::addExtProp(list, NodeTexts{item}); });
}

void readConstDefs(const KVNXMLNode &collection, CKTBTableConstDefs *list)
{
    if (!list)
        return;
    list->clear();
    eachChild(collection, [&](const KVNXMLNode &item) { KTBSchemaItems::addConstant(list, NodeTexts{item}); });
}

void readScripts(const KVNXMLNode &collection, CKTBScripts *list)
{
    if (!list)
        return;
    list->clear();
    eachChild(collection, [&](const KVNXMLNode &item) {
        // The name is an attribute while the script itself is the element's whole text.
        CKTBScript *script = list->insertScript(-1);
        script->setName(item.attribute(str(Name)));
        script->setText(item.text());
    });
}

void readRuleDefs(const KVNXMLNode &collection, CKTBRuleDefsBase *list, bool readonlyRules)
{
    // Unlike the readers above, this one adds to what the list holds and leaves it alone when the
    // element is absent.
    if (collection.isNull() || !list)
        return;
    eachChild(collection, [&](const KVNXMLNode &item) { KTBSchemaItems::addRule(list, NodeTexts{item}, readonlyRules); });
}

// The engine that parses a table's old expression texts for their rewrites: its model's.
IKXPEngine *engineOf(CKTBTable *table)
{
    // A missing table and a table without an engine both fall back to the default engine, so
    // callers get one to parse with in either case.
    IKXPEngine *engine = table ? table->expressionEngine() : nullptr;
    return engine ? engine : ktbDefaultExpressionEngine();
}

// ---- schema reading context ----

class SchemaReader {
public:
    SchemaReader(const QString &versionText, int32_t version, bool simpleDataIntf, KTBMasterDefMap *masters, int depth,
                 IKXPEngine *engine)
        : m_versionText(versionText), m_version(version), m_simple(simpleDataIntf), m_masters(masters), m_depth(depth),
          m_engine(engine)
    {
        // Checked before any field of the level is read. The outermost schema has depth 0 and each
        // nested one adds 1, so depths 0 to kMaxSchemaDepth pass and the next one throws, which
        // bounds the recursion through readByKind.
        if (m_depth > kMaxSchemaDepth)
            failWith(KTBXmlDocMsg::TooDeep, QString::number(kMaxSchemaDepth));
    }
    void readTableSchema(const KVNXMLNode &element, CKTBTableSchema *schema, int tableKind);

private:
    bool below(int32_t v) const { return m_version < v; }
    void readFieldSchemas(const KVNXMLNode &collection, CKTBTableSchema *schema);
    void readFieldSchema(const KVNXMLNode &element, CKTBTableSchema *schema);
    void readByKind(const KVNXMLNode &e, CKTBFieldSchema *fs, int kind);
    void readCustomMacroDefs(const KVNXMLNode &collection, CKTBCustomMacroDefs *list);

    QString m_versionText;
    int32_t m_version;
    bool m_simple;
    KTBMasterDefMap *m_masters;
    int m_depth;
    IKXPEngine *m_engine; // parses old texts for their rewrites
};

void SchemaReader::readTableSchema(const KVNXMLNode &e, CKTBTableSchema *schema, int tableKind)
{
    const KTBFormatVersions &v = versions();
    // The schema's own texts come before its fields, because reading the fields asks for
    // schema->name(): readFieldSchemas compares foreign keys with it and readFieldSchema makes the
    // old self reference from it.
    KTBSchemaItems::setTableSchemaTexts(schema, NodeTexts{e}, m_version);
    readFieldSchemas(child(e, FieldSchemas), schema);
    // Older documents list a table's masters beside the fields instead of in the foreign keys. The
    // list is only noted here, since a master may stand later in the document; readDatabase
    // resolves the names once the database's tables are read. Nested schemas come with no map and
    // note nothing.
    if (tableKind != tkNestedTable && tableKind != tkTempTable && below(v.v1_8_16) && m_masters) {
        QVector<KTBMasterDef> list;
        eachChild(child(e, MasterDefs), [&](const KVNXMLNode &item) {
            KTBMasterDef def;
            def.masterName = text(item, MasterName);
            def.aggregate = flag(item, Aggregate, false);
            list.append(def);
        });
        m_masters->insert(schema, list);
    }
    // Has to stay behind readFieldSchemas: reading a field of an older format clears m_simple, and
    // macros and rules are then read although the simple interface was asked for.
    if (!m_simple) {
        // Both collections go into one list, which is why readCustomMacroDefs adds without
        // clearing: a clear in the second call would drop the table macros.
        readCustomMacroDefs(child(e, TableCustomMacroDefs), schema->customMacroDefsObject());
        readCustomMacroDefs(child(e, RecordCustomMacroDefs), schema->customMacroDefsObject());
    }
    KVNXMLNode kv = child(e, KeyValueMacroDef);
    // The same macro may stand under either element name; the second is looked at only when the
    // first is missing.
    if (kv.isNull())
        kv = child(e, RecordMacroDef);
    if (!kv.isNull() && schema->keyValueMacroSchema())
        KTBSchemaItems::setKeyValueMacro(schema->keyValueMacroSchema(), NodeTexts{kv});
    readConstDefs(child(e, ConstDefs), schema->constDefsObject());
    if (!m_simple) {
        readRuleDefs(child(e, InsertRuleDefs), schema->insertRuleDefsObject(), false);
        readRuleDefs(child(e, DeleteRuleDefs), schema->deleteRuleDefsObject(), false);
        readRuleDefs(child(e, MoveRuleDefs), schema->moveRuleDefsObject(), false);
        readRuleDefs(child(e, ModifyRuleDefs), schema->modifyRuleDefsObject(), false);
        readRuleDefs(child(e, ReadonlyRuleDefs), schema->readonlyRuleDefsObject(), true);
    }
}

void SchemaReader::readCustomMacroDefs(const KVNXMLNode &collection, CKTBCustomMacroDefs *list)
{
    if (collection.isNull() || !list)
        return;
    eachChild(collection, [&](const KVNXMLNode &item) {
        const QString index = item.hasAttribute(str(IndexAttr)) ? item.attribute(str(IndexAttr)).trimmed() : QString();
        KTBSchemaItems::addCustomMacro(list, index, NodeTexts{item}, m_version);
    });
    // Sorts the whole list, including entries an earlier call put there, so the table and record
    // macros end up in one common order.
    list->sortByIndex();
}

void SchemaReader::readFieldSchemas(const KVNXMLNode &collection, CKTBTableSchema *schema)
{
    eachChild(collection, [&](const KVNXMLNode &item) { readFieldSchema(item, schema); });
    if (!below(versions().v1_8_16))
        return;
    // This needs the complete field list: the key that points to the own table may stand behind
    // the calculated fields that refer to it.
    CKTBFieldSchemas *fields = schema->fieldSchemaList();
    QString parent;
    // The first foreign key whose master is this table names the parent; later ones are not looked
    // at. Without one there is no parent to name and the expressions stay as they are.
    for (int i = 0; i < fields->count() && parent.isEmpty(); ++i) {
        CKTBFieldSchema *fs = fields->fieldAt(i);
        auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs);
        if (fs->fieldKind() == fkForeignKey && fk && same(fk->masterTableName(), schema->name()))
            parent = fs->fieldName();
    }
    if (parent.isEmpty())
        return;
    // Older texts name the parent record's fields as ~Field; they become ~Parent.Field.
    for (int i = 0; i < fields->count(); ++i) {
        CKTBFieldSchema *fs = fields->fieldAt(i);
        // The interface alone does not decide; the field's kind must agree before its expression
        // is rewritten.
        if (auto *c = dynamic_cast<IKTBCalcFieldSchema *>(fs); c && fs->fieldKind() == fkCalc)
            c->setCalcExpr(convertRefParentFieldText(m_engine, c->calcExpr(), parent));
        else if (auto *x = dynamic_cast<IKTBNullExprDataFieldSchema *>(fs); x && fs->fieldKind() == fkNullExprData)
            x->setNullExpr(convertRefParentFieldText(m_engine, x->nullExpr(), parent));
    }
}

void SchemaReader::readFieldSchema(const KVNXMLNode &e, CKTBTableSchema *schema)
{
    const KTBFormatVersions &v = versions();
    int kind = attrInt(e, FieldKindAttr);
    // Kinds of the oldest formats are renumbered in two steps, this one and the one for formats
    // before 1.8.16. An old 4 becomes 6 here and 5 below; an old 6 becomes 4 here and 3 below; an
    // old 2 passes here and becomes 1 below.
    if (below(v.v1_1_7)) {
        if (kind == 4 || kind == 5)
            kind = 6;
        else if (kind > 5)
            kind -= 2;
    }
    // Kept between the two steps because the second makes 1 out of both 1 and 2. Afterwards only
    // this value tells the old self reference, 2, from an ordinary foreign key.
    const int firstKind = kind;
    if (below(v.v1_8_16) && kind >= 2)
        kind -= 1;
    // Formats up to 2.1.0 are read in full whatever the caller asked for. The switch stays off for
    // the rest of this reader, and nested schemas read from here on inherit it.
    if (m_version <= v.v2_1_0)
        m_simple = false;
    CKTBFieldSchemas *fields = schema->fieldSchemaList();
    const bool computed = kind == fkExpr || kind == fkCalc || kind == fkNullExprData;
    CKTBFieldSchema *fs = nullptr;
    if (!m_simple || !computed) {
        // The field is made with its kind before its texts are read, as readByKind sets the
        // properties belonging to that kind.
        fs = fields->insertField(-1, kind);
        readByKind(e, fs, kind);
        // The primary key and nested tables keep their settings; the other fields lose the lookup
        // in the simple interface.
        if (m_simple && kind != fkPrimaryKey && kind != fkNestedTable)
            clearLookup(fs);
    } else {
        // The simple interface has no computed fields, so such a field is stored as plain data and
        // read as that kind. Its expression is not set on the field but only handed to a check,
        // and its real kind is remembered in _OriginFieldKind.
        fs = fields->insertField(-1, fkNormalData);
        readByKind(e, fs, fkNormalData);
        if (kind == fkNullExprData)
            ktbCheckSimpleNullExpr(fs->required(), text(e, KTBXml::NullExpr));
        if (kind == fkCalc)
            ktbCheckSimpleCalcExpr(fs, text(e, KTBXml::CalcExpr));
        addExtProp(fs, "_OriginFieldKind", QString::number(kind));
        // An expression or null-expression field becomes a pair. An expression field Amount is
        // renamed _Amount_Value and a text field Amount is added; a null-expression field Amount
        // keeps its name and gets a boolean field _Amount_DataIsNull. A calculated field stays
        // single.
        if (kind != fkCalc) {
            fs->setDefaultExpr(QString());
            // Copied before the renaming below, since the companion needs the original name and
            // display name.
            const QString name = fs->fieldName();
            const QString display = fs->displayName();
            CKTBFieldSchema *companion = fields->insertField(-1, fkNormalData);
            if (kind == fkExpr) {
                fs->setFieldName(QLatin1Char('_') + name + QStringLiteral("_Value"));
                fs->setDisplayName(QString());
                companion->setFieldName(name);
                companion->setDataType(dtText);
            } else {
                companion->setFieldName(QLatin1Char('_') + name + QStringLiteral("_DataIsNull"));
                companion->setDataType(dtBoolean);
            }
            // The display name goes to the companion in both cases; only the expression field has
            // lost its own by now.
            companion->setDisplayName(display);
            addExtProp(companion, "_IsExtField", QStringLiteral("True"));
        }
        clearLookup(fs);
    }
    if (below(v.v1_8_16) && firstKind == 2) {
        // The older self reference: a foreign key to its own table.
        if (auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs)) {
            // The own name is already known here, as readTableSchema sets the schema's texts
            // before the fields.
            fk->setMasterTableName(qualifiedName(schema));
            fk->setAggregate(true);
            fs->setRequired(false);
        }
    }
}

void SchemaReader::readByKind(const KVNXMLNode &e, CKTBFieldSchema *fs, int kind)
{
    // In the simple interface kind is fkNormalData for a computed field, so it may differ from the
    // kind in the document.
    KTBSchemaItems::setField(fs, kind, NodeTexts{e}, m_version);
    if (kind != fkNestedTable)
        return;
    const KVNXMLNode nested = child(e, TableSchema);
    // A reader of its own, one level deeper, so that what the nested schema switches off does not
    // reach back to this one. It gets no master map, because nested tables are not resolved
    // against the database.
    if (!nested.isNull() && fs->nestedTableSchema())
        SchemaReader(m_versionText, m_version, m_simple, nullptr, m_depth + 1, m_engine)
            .readTableSchema(nested, fs->nestedTableSchema(), tkNestedTable);
}

// Temporarily swaps the reader's version, restored on every exit.
struct VersionScope {
    // References to the reader's own members, so the scope must end before the reader does.
    QString &text;
    int32_t &number;
    QString savedText;
    int32_t savedNumber;
    VersionScope(QString &t, int32_t &n) : text(t), number(n), savedText(t), savedNumber(n) {}
    ~VersionScope()
    {
        text = savedText;
        number = savedNumber;
    }
};

// Switches of the model's mode-switch optimisation, cleared on every exit.
struct ModeSwitchScope {
    CKTBContext *context;
    ModeSwitchScope(CKTBModel *model, bool on) : context(model->context())
    {
        context->setSkipFieldRefresh(on);
        context->setSuspendDeferredRules(on);
    }
    ~ModeSwitchScope()
    {
        // Sets false, not the values found at the start. Scopes of this type must therefore not be
        // nested: the end of the inner one would switch off the outer one as well.
        context->setSkipFieldRefresh(false);
        context->setSuspendDeferredRules(false);
    }
};

void checkMode(int mode, bool requested)
{
    // A requested mode may also be -1, which means no request; a mode read from a document may
    // not.
    if (mode < (requested ? -1 : mDesign) || mode > mOperating)
        failWith(KTBXmlDocMsg::InvalidMode, QString::number(mode));
}

// A document without a root holds none from its first byte on, where it is refused.
KVNXMLNode rootOfDocument(const KVNXMLDocument &document)
{
    if (document.isNull())
        ktbError(getKTBi18nStr(KTBXmlDocMsg::NodeNull) + QStringLiteral(" (byte 0)"), KTBCode::Unnumbered);
    const KVNXMLNode root = document.documentElement();
    if (root.isNull())
        ktbError(getKTBi18nStr(KTBXmlDocMsg::NoRoot) + QStringLiteral(" (byte 0)"), KTBCode::Unnumbered);
    return root;
}

KVNXMLNode rootOfFile(const QString &path)
{
    // isFile is false for a directory as well as for a missing path, and both are reported as a
    // file that does not exist. A file that exists but yields no root element is reported as
    // invalid instead.
    if (!QFileInfo(path).isFile())
        failWith(KTBModelMsg::FileNotExist, path);
    const KVNXMLDocument document = readModelKVNXMLDocumentFromFile(path);
    const KVNXMLNode root = document.isNull() ? KVNXMLNode() : document.documentElement();
    if (root.isNull())
        fail(KTBXmlDocMsg::InvalidFile);
    return root;
}

bool logFileBeside(const QString &path)
{
    // The ending is added to the full name and does not replace the extension: beside model.xml
    // the file looked for is model.xml.log.
    return QFileInfo(QFileInfo(path).absoluteFilePath() + QStringLiteral(".log")).isFile();
}

} // namespace

// ---- temporary-table text, records a batch at a time ----

// The record lists of a text whose items stand apart from its tree: per list its place (element
// indexes from the root down), the node the reduced tree gives it and where its items start (the
// last entry: where the list's content ends).
struct KTBRecordItemRanges {
    struct List {
        // The first entry is the root's own index, so walking down from the root starts with the
        // second.
        QVector<int> path;
        qint64 contentFrom = 0;
        // Holds one entry more than there are items: item i runs from starts[i] up to starts[i +
        // 1], including blanks and comments after it. Three items give four entries.
        QVector<qint64> starts;
        // Empty after the byte scan; KTBBatchedDocument::read fills it in, and eachRecordItem
        // recognises the list by it.
        KVNXMLNode node;
    };
    // Every offset in lists counts bytes of exactly this text, so the two must be replaced
    // together.
    QByteArray text;
    QVector<List> lists;
};

namespace {

// Items parsed together: small enough to keep a batch's tree little, large enough to keep the
// parser's per-document cost out of sight.
constexpr int kRecordBatch = 256;

bool sameBytes(const QByteArray &a, const char *b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A text both the stream reader and the tree's parser read as one well-formed UTF-8 document
// without a document type, nested no deeper than the tree's parser allows.
// A container, or what fails to open as one: a text only the whole tree's road reads.
bool containerText(QBuffer &probe)
{
    try {
        QIODevice *plain = nullptr;
        // Only the answer is wanted; the opened device belongs to this function and is deleted at
        // once.
        if (unpackEncipheredStream(&probe, plain)) {
            delete plain;
            return true;
        }
    } catch (...) {
        return true;
    }
    return false;
}

bool plainDocumentText(const QByteArray &text, const KTBXmlPassFacts *judged)
{
    // The scan that follows searches for single ASCII bytes, which suits UTF-8 only. With a byte
    // order mark the declared name is not consulted; without one, a declaration of any other
    // encoding is refused, while a missing declaration passes.
    const KXMLTextEncoding encoding = xmlTextEncoding(text);
    if (encoding.wide() || (!encoding.mark && !encoding.declaration.name.isEmpty() &&
                            encoding.declaration.name.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0))
        return false;
    QBuffer probe;
    probe.setData(text);
    probe.open(QIODevice::ReadOnly);
    // A container, or what fails to open as one, is left to the whole tree's road.
    if (containerText(probe))
        return false;
    // An earlier pass over the same text has already gathered these facts, so its answer replaces
    // the scan below. Both apply the same conditions: well formed, no document type, no entity
    // reference, depth under the limit.
    if (judged && judged->passed)
        return judged->wellFormed && !judged->documentType && !judged->entityReference && judged->depth < kMaxXMLNestingDepth;
    // containerText has read from the device, so the scan has to start over from the first byte.
    probe.seek(0);
    QXmlStreamReader r(&probe);
    r.setNamespaceProcessing(false);
    int depth = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        // Each batch of records is later parsed as a document of its own, where entities declared
        // in a document type would be unknown.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        case QXmlStreamReader::StartElement:
            if (++depth >= kMaxXMLNestingDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // atEnd also becomes true at an error, so leaving the loop does not yet mean that the text was
    // well formed.
    return !r.hasError();
}

// The record lists of a text plainDocumentText took: the "Records" children of "TableData"
// elements that hold items, none inside another's items. The text is well formed, so markup is
// found by its bytes alone.
bool findRecordLists(const QByteArray &text, KTBRecordItemRanges &out)
{
    const qint64 n = text.size();
    const char *d = text.constData();
    // Between two tags counts holds depth + 1 entries while path and data hold depth: a start tag
    // that is not empty adds one to each and an end tag cuts them back.
    std::vector<int> counts(1, 0); // element children seen so far, per open depth
    QVector<int> path;             // the open elements' indexes among their siblings
    std::vector<bool> data;        // per open element: it is a "TableData"
    int depth = 0;
    int listDepth = -1;
    // Points into out.lists, which may move when it grows. This holds because a list is appended
    // only while none is open.
    KTBRecordItemRanges::List *open = nullptr;
    qint64 pos = 0;
    while (pos < n) {
        if (d[pos] != '<') {
            const int next = text.indexOf('<', int(pos));
            if (next < 0)
                break;
            pos = next;
            continue;
        }
        // A mark that is not found moves the position to the end of the text and so ends the loop;
        // the return value then decides by depth and open list.
        const auto skipPast = [&](const char *mark) {
            const int at = text.indexOf(mark, int(pos));
            return at < 0 ? n : qint64(at) + qint64(qstrlen(mark));
        };
        // Comments and character data are tested first because they begin with "<!" too; any other
        // "<!" is markup this scan does not read, and the text is refused. Tags inside a comment
        // or character data are skipped with it and never counted.
        if (text.mid(int(pos), 4) == "<!--") {
            pos = skipPast("-->");
        } else if (text.mid(int(pos), 9) == "<![CDATA[") {
            pos = skipPast("]]>");
        } else if (pos + 1 < n && d[pos + 1] == '!') {
            return false;
        } else if (pos + 1 < n && d[pos + 1] == '?') {
            pos = skipPast("?>");
        } else if (pos + 1 < n && d[pos + 1] == '/') {
            --depth;
            // Drops the count of the closed element's children but keeps its parent's, so the next
            // sibling gets the next index.
            counts.resize(size_t(depth) + 1);
            if (depth >= 0 && depth < path.size()) {
                path.resize(depth);
                data.resize(size_t(depth));
            }
            if (open && depth == listDepth) {
                // The position of the closing tag becomes the last entry, the end of the last
                // item. A list with that entry alone has no items and is dropped again, leaving it
                // to the tree.
                open->starts.append(pos);
                if (open->starts.size() < 2) {
                    out.lists.removeLast();
                } else {
                    // Whatever stands before the first item would be the tree's first child.
                    for (qint64 p = open->contentFrom; p < open->starts.first(); ++p)
                        if (d[p] != ' ' && d[p] != '\t' && d[p] != '\r' && d[p] != '\n')
                            return false;
                }
                open = nullptr;
            }
            pos = skipPast(">");
        } else {
            // A ">" within a quoted attribute value does not end the tag, so quotes are followed:
            // in <a t="x>y"> the tag ends at the second ">".
            qint64 end = pos + 1;
            char quote = 0;
            for (; end < n; ++end) {
                const char c = d[end];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (end >= n)
                return false;
            qint64 nameEnd = pos + 1;
            while (nameEnd < end && d[nameEnd] != '/' && !QChar::isSpace(uchar(d[nameEnd])))
                ++nameEnd;
            const QByteArray name = text.mid(int(pos + 1), int(nameEnd - pos - 1));
            // Empty elements are counted as well, since the index must match the element's place
            // among its siblings in the parsed tree.
            const int index = counts[size_t(depth)]++;
            const bool empty = d[end - 1] == '/';
            if (open) {
                // Only direct children of the list are items. For a list opened at depth 3 they
                // start at depth 4; anything deeper belongs to an item, and so do lists nested
                // within one, which are not entered separately.
                if (depth == listDepth + 1)
                    open->starts.append(pos);
            } else if (depth > 0 && data.back() && !empty && sameBytes(name, Records)) {
                KTBRecordItemRanges::List list;
                list.path = path;
                list.path.append(index);
                // Just behind the ">" of the opening tag, so the tag itself with its attributes
                // stays in the reduced text.
                list.contentFrom = end + 1;
                out.lists.append(list);
                open = &out.lists.last();
                listDepth = depth;
            }
            if (!empty) {
                ++depth;
                counts.resize(size_t(depth) + 1);
                counts[size_t(depth)] = 0;
                path.append(index);
                data.push_back(sameBytes(name, TableData));
            }
            pos = end + 1;
        }
    }
    // An element or list still open means the scan lost its way, and its offsets must not be used.
    return depth == 0 && !open;
}

// The tree's first child element is its first child of any kind; an element whose first child
// is no element is not found, so that a list is never taken for another.
KVNXMLNode nthChildElement(const KVNXMLNode &node, int index)
{
    // An index beyond the last child gives a null node, as does a null parent, so a path can be
    // followed step by step and tested once at the end.
    KVNXMLNode item = node.isNull() ? KVNXMLNode() : node.firstChildElement();
    if (!item.isNull() && item.nodeType() != kxnkElement)
        return KVNXMLNode();
    for (int i = 0; i < index && !item.isNull(); ++i)
        item = item.nextSiblingElement();
    return item;
}

} // namespace

// ---- table context ----

CKTBFormatVersion::CKTBFormatVersion(const QString &versionText, bool simpleDataIntf) : m_simpleDataIntf(simpleDataIntf)
{
    setVersion(versionText);
}

void CKTBFormatVersion::setVersion(const QString &versionText)
{
    // Text and number change together: comparisons use the number, while the text is handed on to
    // nested readers.
    m_versionText = versionText;
    m_version = evaluateVersion(versionText);
}

void CKTBFormatVersion::loadTable(const KVNXMLNode &element, CKTBTable *table)
{
    if (!table)
        return;
    if (table->tableKind() != tkTempTable)
        fail(KTBXmlDocMsg::TempTableOnly);
    if (element.isNull())
        fail(KTBXmlDocMsg::NodeNull);
    // The document's version replaces the one this object was made with, and it must be known
    // before the schema is read.
    setVersion(documentVersion(element));
    // The table holds what the document holds: the schema and records it held before go.
    const auto empty = [table] {
        // Records are cleared in loading mode and the schema in design mode, in that order. A
        // table already in design mode skips the first step.
        if (table->mode() != CKTBTable::mdDesign) {
            table->setMode(CKTBTable::mdLoading);
            table->clear();
        }
        table->setMode(CKTBTable::mdDesign);
        table->schema()->clear();
    };
    // A refused document leaves the table as it was: its image in the table's own binary form
    // is kept until the document has been read.
    KBlockMemoryStream image(QIODevice::ReadWrite);
    // Taken before empty() changes it, so that a restored table can be put back into it.
    const int32_t mode = table->mode();
    bool kept = false;
    try {
        // Runs before the table is touched. When it fails with a KVNException, kept stays false
        // and a later failure leaves the table without a restore; any other exception leaves here
        // with the table unchanged.
        CKTBTableStreamBuilder(true).saveToDevice(&image, table, true);
        kept = true;
    } catch (const KVNException &) {
        // A table that cannot be written out is loaded without the safety net.
    }
    try {
        // The order is fixed: the schema goes in under design mode, records need the finished
        // schema and loading mode, and only then does the table start operating.
        empty();
        readTableSchemaElement(element, table);
        table->setMode(CKTBTable::mdLoading);
        readTableData(element, table);
        table->setMode(CKTBTable::mdOperating);
    } catch (...) {
        if (kept) {
            try {
                // The document may have been half read, so its schema and records are removed
                // before the image is read back from its start.
                empty();
                image.seek(0);
                CKTBTableStreamBuilder(true).loadFromDevice(&image, table, -1, false);
                if (table->mode() != mode)
                    table->setMode(mode);
            } catch (...) {
                // The document's own error says more than the restore's.
            }
        }
        // The inner handler is finished by now, so this passes on the document's own error even
        // when the restore failed too.
        throw;
    }
}

void CKTBFormatVersion::loadTempTableDocument(const KVNXMLDocument &document, CKTBTable *table)
{
    // Leaves without a word for a null table, before the document itself is judged.
    if (!table)
        return;
    // A text with no element holds no table: refused as the model roads refuse it, never read
    // as an empty success that leaves the table as it was.
    const KVNXMLNode root = document.isNull() ? KVNXMLNode() : document.documentElement();
    if (root.isNull())
        fail(KTBXmlDocMsg::InvalidFile);
    // A document of another root holds no table: refused, in the words of the name check that
    // the readers of table documents run first (with the root's line there), and not read as
    // an empty success.
    if (!same(root.tagName(), TempTableRoot))
        throw KTBException(getKTBi18nStr("Invalid XML model document: %s")
                               .replace(QLatin1String("%s"), QStringLiteral("unknown element \"%1\"").arg(root.tagName())),
                           -1);
    loadTable(root, table);
}

KTBBatchedDocument::KTBBatchedDocument() = default;
KTBBatchedDocument::~KTBBatchedDocument() = default;

bool KTBBatchedDocument::read(const QByteArray &text, const KTBXmlPassFacts *judged)
{
    // False means this text is not for the batched road, not that it is a bad document. The
    // members are assigned only at the very end, so a false return leaves the object as it was.
    if (!plainDocumentText(text, judged))
        return false;
    std::unique_ptr<KTBRecordItemRanges> items(new KTBRecordItemRanges);
    items->text = text;
    if (!findRecordLists(text, *items) || items->lists.isEmpty())
        return false;
    // The tree of all but the lists' items: the same text with each list's content left out.
    QByteArray reduced;
    qint64 from = 0;
    for (const KTBRecordItemRanges::List &list : items->lists) {
        // Keeps the text up to the end of the list's opening tag and goes on at its closing tag.
        // With contentFrom 100 and a last entry of 900, bytes 100 to 899 are left out. Only
        // children of the lists go missing, so the indexes in path still fit the reduced tree.
        reduced.append(text.constData() + from, int(list.contentFrom - from));
        from = list.starts.last();
    }
    reduced.append(text.constData() + from, int(text.size() - from));
    QBuffer device(&reduced);
    device.open(QIODevice::ReadOnly);
    KVNXMLDocument document;
    try {
        document = readKVNXMLDocument(&device);
    } catch (...) {
        return false;
    }
    const KVNXMLNode root = document.isNull() ? KVNXMLNode() : document.documentElement();
    for (KTBRecordItemRanges::List &list : items->lists) {
        KVNXMLNode node = root;
        // Entry 0 of the path stands for the root, where node already points.
        for (int i = 1; i < list.path.size(); ++i)
            node = nthChildElement(node, list.path.at(i));
        // The scan and the tree disagree about the place; giving up here is better than reading
        // items into the wrong list.
        if (node.isNull())
            return false;
        list.node = node;
    }
    m_items = std::move(items);
    m_document = document;
    return true;
}

bool CKTBFormatVersion::loadTempTableText(const QByteArray &source, CKTBTable *table)
{
    if (!table)
        return false;
    {
        // An enciphered table is read, or refused, by the whole tree's road alone.
        QBuffer probe;
        // Tested on the source as it came, before the conversion to UTF-8 below. A false return
        // from here has not touched the table.
        probe.setData(source);
        probe.open(QIODevice::ReadOnly);
        if (containerText(probe))
            return false;
    }
    const QByteArray text = ktbDocumentTextInUtf8(source);
    KTBXmlPassFacts facts;
    // Refuses unknown names and gathers the facts that spare plainDocumentText a second pass over
    // the text.
    ktbCheckTableDocumentNames(text, &facts);
    KTBBatchedDocument batched;
    if (!batched.read(text, &facts))
        return false;
    // Only borrowed from batched, which is local. Reset is declared after it and so runs first on
    // the way out, also after an exception, and m_items never points to items that are gone.
    m_items = batched.items();
    struct Reset {
        const KTBRecordItemRanges *&items;
        ~Reset() { items = nullptr; }
    } reset{m_items};
    loadTempTableDocument(batched.document(), table);
    return true;
}

void CKTBFormatVersion::loadTempTableFile(const QString &path, CKTBTable *table)
{
    if (!table)
        return;
    if (!QFileInfo(path).isFile())
        failWith(KTBModelMsg::FileNotExist, path);
    loadTempTableDocument(readTableKVNXMLDocumentFromFile(path), table);
}

void CKTBFormatVersion::readTableSchemaElement(const KVNXMLNode &tableElement, CKTBTable *table, KTBMasterDefMap *masters)
{
    const KVNXMLNode schemaElement = child(tableElement, TableSchema);
    // Starts at depth 0; the masters map, where given, collects entries for readDatabase to
    // resolve.
    if (!schemaElement.isNull())
        SchemaReader(m_versionText, m_version, m_simpleDataIntf, masters, 0, engineOf(table))
            .readTableSchema(schemaElement, table->schema(), table->tableKind());
    if (m_version >= ktbFormatVersions().v1_1_7)
        return;
    CKTBTableSchema *schema = table->schema();
    // Taken after the schema has been read, since the name comes from the document.
    const QString name = qualifiedName(schema);
    CKTBFieldSchemas *fields = schema->fieldSchemaList();
    for (int i = 0; i < fields->count(); ++i)
        if (auto *c = dynamic_cast<IKTBCalcFieldSchema *>(fields->fieldAt(i)); c && fields->fieldAt(i)->fieldKind() == fkCalc)
            c->setCalcExpr(qualifyQuestionMarks(c->calcExpr(), name));
    // Only macros with record level 1 are rewritten; the others keep their question marks.
    if (CKTBCustomMacroDefs *macros = schema->customMacroDefsObject())
        for (int i = 0; i < macros->count(); ++i)
            if (macros->macroAt(i)->recordLevel() == 1)
                macros->macroAt(i)->setExpression(qualifyQuestionMarks(macros->macroAt(i)->expression(), name));
}

void CKTBFormatVersion::readTableData(const KVNXMLNode &tableElement, CKTBTable *table)
{
    if (tableElement.isNull() || !table)
        return;
    const KVNXMLNode data = child(tableElement, TableData);
    if (!data.isNull())
        readRecords(data, table);
    const KTBFormatVersions &v = ktbFormatVersions();
    // Runs after the records, because the expressions it converts are those stored in them.
    if (m_version < v.v1_7_14)
        ktbConvertOldRecordExpressions(table, m_version, engineOf(table));
}

// The items of a record list: from the tree, or, for a list whose items stand apart, parsed a
// batch at a time under a root of their own.
template <class F> void CKTBFormatVersion::eachRecordItem(const KVNXMLNode &records, F f, bool nested)
{
    const KTBRecordItemRanges::List *list = nullptr;
    // A list is recognised by being the very node the reduced tree gave it, not by name or path.
    // Lists inside a batch's own tree never match, so nested records are read straight from that
    // tree.
    if (m_items && !records.isNull())
        for (const KTBRecordItemRanges::List &l : m_items->lists)
            if (!l.node.isNull() && l.node.ptr() == records.ptr())
                list = &l;
    // The nested records a writer spells out after their owner's record are no records of this
    // table: they go to the reader only when it asks; the names check has refused any other
    // element.
    const auto record = [&f, nested](const KVNXMLNode &item) {
        if (same(item.tagName(), Record) || (nested && same(item.tagName(), NestTableRecords)))
            f(item);
    };
    if (!list) {
        eachChild(records, record);
        return;
    }
    const QByteArray &text = m_items->text;
    // The last entry is an end, not an item. With 600 items there are 601 entries, and the batches
    // run from 0 to 256, 256 to 512 and 512 to 600.
    for (int first = 0; first + 1 < list->starts.size(); first += kRecordBatch) {
        const int last = std::min(first + kRecordBatch, int(list->starts.size()) - 1);
        const qint64 from = list->starts.at(first);
        QByteArray batch;
        // The 7 is the room for "<r>" and "</r>", the root that makes a run of items a document.
        batch.reserve(int(list->starts.at(last) - from) + 7);
        batch.append("<r>");
        batch.append(text.constData() + from, int(list->starts.at(last) - from));
        batch.append("</r>");
        QBuffer device(&batch);
        device.open(QIODevice::ReadOnly);
        const KVNXMLDocument document = parseTextDocument(&device);
        eachChild(document.isNull() ? KVNXMLNode() : document.documentElement(), record);
    }
}

void CKTBFormatVersion::readRecords(const KVNXMLNode &data, CKTBTable *table)
{
    if (data.isNull() || !table)
        return;
    // Before format 1.5.11 data counts as packed whatever the element says; later the element
    // decides, and without it data is not packed.
    const bool packed = m_version < ktbFormatVersions().v1_5_11 || flag(data, CompressData, false);
    KTBKeyProviderPause pause(table);
    const KVNXMLNode records = child(data, Records);
    if (packed) {
        // One block for the whole table is preferred; without it the records element holds packed
        // chunks.
        const KVNXMLNode block = child(data, RecordsBlock);
        if (!block.isNull())
            ktbReadTableBlockText(block.text(), table, m_version, m_simpleDataIntf);
        else if (!records.isNull())
            readRecordChunks(records, table);
        return;
    }
    if (records.isNull())
        return;
    // The format is read from its own attribute, else from the level attribute; neither, or a text
    // that is no number, gives 0. 0 is one element per field and 1 is one text per record.
    int format = 0;
    if (records.hasAttribute(str(FormatAttr)))
        format = strToIntDef(records.attribute(str(FormatAttr)).trimmed(), 0);
    else if (records.hasAttribute(str(Level)))
        format = strToIntDef(records.attribute(str(Level)).trimmed(), 0);
    if (format == 0)
        readElementRecords(records, table);
    else if (format == 1)
        readTextRecords(records, table);
}

void CKTBFormatVersion::readRecordChunks(const KVNXMLNode &records, CKTBTable *table)
{
    // Built once, as the fields do not change from chunk to chunk.
    const KTBFieldMap map = CKTBTableStreamBuilder::buildFieldMap(table, m_simpleDataIntf);
    eachRecordItem(records, [&](const KVNXMLNode &item) {
        QByteArray packed = base64Decode(item.text().toUtf8());
        QBuffer packedDevice(&packed);
        packedDevice.open(QIODevice::ReadOnly);
        // Reads from packedDevice, so it must be declared after it and thus be destroyed before
        // it.
        std::unique_ptr<QIODevice> plain(uncompressStream(&packedDevice));
        const qint64 end = plain->size();
        CKTBRecordInput in(plain.get(), table);
        while (in.pos() < end) {
            const qint64 before = in.pos();
            table->readRecordFromInput(in, true, m_simpleDataIntf, map.indexes, map.kinds, true);
            // A record has to move the position forward and stay within the chunk. Without the
            // first test, a record that takes no bytes would keep the loop running for ever; the
            // second catches one that reads past the data.
            if (in.pos() <= before || in.pos() > end)
                ktbErrorFmt(getKTBi18nStr(KTBMsg::TableStreamReadError), table->name(), KTBCode::Unnumbered);
        }
    });
}

void CKTBFormatVersion::readElementRecords(const KVNXMLNode &records, CKTBTable *table)
{
    const KTBFormatVersions &v = ktbFormatVersions();
    // Switched off even when ModeSwitchScope has switched it on. Nothing here turns it on again,
    // so tables read later within the same scope go without it too.
    if (CKTBModel *model = table->ownerModel())
        model->context()->setSkipFieldRefresh(false);
    CKTBTableSchema *schema = table->schema();
    CKTBFieldSchemas *fields = schema->fieldSchemaList();
    // One mark per field of the schema, reset for each record: it skips a repeated element and
    // finds the fields that had none.
    std::vector<unsigned char> given(size_t(fields->count()), 0);
    // One proxy serves all records of the list and is pointed at each in turn. The reference taken
    // here is released on both ways out.
    CKTBRecordProxy *proxy = new CKTBRecordProxy(schema);
    proxy->AddRef();
    const bool property = table->tableKind() == tkPropTable;
    try {
        eachRecordItem(records, [&](const KVNXMLNode &item) {
            // A property table keeps its one record; any other table gets a new one per item.
            const bool reuse = property && table->recordCount() > 0;
            // A new record belongs to this function until it is released below; a reused one
            // belongs to the table and must not be released here.
            CKTBRecord *record = reuse ? table->recordAt(0) : table->newRecordChecked();
            try {
                proxy->setCurrentRecord(record);
                std::fill(given.begin(), given.end(), 0);
                int last = -1;
                // The record's elements as they stand, each the field it names, as the streaming
                // reader reads them; the name check has refused others and a field given twice.
                eachChild(item, [&](const KVNXMLNode &value) {
                    const int i = KTBSchemaItems::fieldOfElement(fields, value.tagName(), last,
                                                                 [](const QString &a, const QString &b) { return same(a, b); });
                    // An unknown element or a second one for the same field is passed over, so the
                    // first value stands.
                    if (i < 0 || given[size_t(i)])
                        return;
                    given[size_t(i)] = 1;
                    last = i;
                    CKTBFieldSchema *fs = fields->fieldAt(i);
                    const int kind = fs->fieldKind();
                    const QString content = value.text();
                    if (kind == fkEnum) {
                        // Before format 1.10.18 an enumeration is given by its text, later by its
                        // number; a text that is no number then gives 0.
                        if (m_version < v.v1_10_18)
                            proxy->fieldAt(i)->setAsString(content);
                        else
                            proxy->fieldAt(i)->setAsInteger(strToIntDef(content.trimmed(), 0));
                    } else if (kind == fkExpr) {
                        // Goes to the record directly, as the text to keep is the expression and
                        // not a value.
                        record->storeExpressionText(fs, content);
                    } else if (kind == fkNestedTable) {
                        // Comes back to this method for the nested table, with a proxy and marks
                        // of its own, so the state of the outer record is not disturbed.
                        readRecords(value, record->nestedTable(fs));
                    } else if (fs->dataType() == dtBlob) {
                        // The element's text itself becomes the blob's bytes, not decoded from
                        // Base64: encoded as GBK before format 1.14.25 and as UTF-8 since.
                        proxy->fieldAt(i)->setBlob(m_version < v.v1_14_25 ? kgbk::encode(content) : content.toUtf8());
                    } else {
                        // Checked before the value is set, so that a text which is no truth value
                        // is refused instead of being stored as one.
                        if (fs->dataType() == dtBoolean)
                            ktbCheckBooleanText(content, fs);
                        const KTBDecimalsAsRead asRead;
                        proxy->fieldAt(i)->setAsString(content);
                    }
                });
                // A field without an element becomes null. This matters for the reused record of a
                // property table, which would otherwise keep its former value. Nested tables have
                // no value of their own and are left out.
                for (int i = 0; i < int(given.size()); ++i)
                    if (!given[size_t(i)] && fields->fieldAt(i)->fieldKind() != fkNestedTable)
                        proxy->fieldAt(i)->setIsNull(true);
                // Taken off before the record is handed over, so the proxy never points at a
                // record this function has let go.
                proxy->setCurrentRecord(nullptr);
                if (!reuse)
                    table->insertAt(-1, record);
            } catch (...) {
                proxy->setCurrentRecord(nullptr);
                if (!reuse)
                    record->Release();
                throw;
            }
            if (!reuse)
                record->Release();
        });
    } catch (...) {
        proxy->Release();
        throw;
    }
    proxy->Release();
}

namespace {
// The record the last text went to: the table's last (a property table's one).
CKTBRecord *lastRecordOf(CKTBTable *table)
{
    // Nested records standing before the first record have no owner and are refused.
    if (table->recordCount() == 0)
        ktbErrorFmt(getKTBi18nStr(KTBRecordTextMsg::NestedRecordsWithoutOwner), table->name(), KTBCode::Unnumbered);
    return table->recordAt(table->recordCount() - 1);
}
} // namespace

void CKTBFormatVersion::readTextRecords(const KVNXMLNode &records, CKTBTable *table)
{
    KTBRecordTextReader reader(table, m_version, m_simpleDataIntf);
    eachRecordItem(
        records,
        [&](const KVNXMLNode &item) {
            // Nested records belong to the record before them. The owner is taken from the table
            // and not from the previous item, since that item may have been in an earlier batch.
            if (same(item.tagName(), NestTableRecords))
                readNestedTableRecords(item, lastRecordOf(table));
            else
                reader.readRecordText(item.text());
        },
        true);
}

void CKTBFormatVersion::readNestedTableRecords(const KVNXMLNode &holder, CKTBRecord *owner)
{
    CKTBTable *table = owner->ownerTable();
    CKTBTableSchema *ts = table->schema();
    const QList<int32_t> &nested = ts->nestedFieldIndexes();
    // Lists carry no field name and are matched by position: the third one belongs to the third
    // entry of nestedFieldIndexes.
    int next = 0;
    eachChild(holder, [&](const KVNXMLNode &list) {
        // One list per nested-table field, in field order.
        if (!same(list.tagName(), NestRecords) || next >= nested.size())
            ktbErrorFmt(getKTBi18nStr(KTBRecordTextMsg::FieldCountMismatch), table->name(), KTBCode::Unnumbered);
        // The position moves on even when there is no table to fill, so that the following lists
        // still meet their own fields.
        CKTBTable *t = owner->nestedTable(ts->fieldSchemaAt(nested.at(next++)));
        if (!t)
            return;
        KTBRecordTextReader reader(t, m_version, m_simpleDataIntf);
        eachChild(list, [&](const KVNXMLNode &item) {
            if (same(item.tagName(), NestRecord))
                reader.readRecordText(item.text());
            else if (same(item.tagName(), NestTableRecords))
                readNestedTableRecords(item, lastRecordOf(t));
            else
                ktbErrorFmt(getKTBi18nStr(KTBRecordTextMsg::FieldCountMismatch), t->name(), KTBCode::Unnumbered);
        });
    });
}

// ---- model reader ----

void CKTBModelXMLReader::loadModelFromElement(const KVNXMLNode &root, CKTBModel *model, bool delayBuildParser)
{
    // -1 asks for no particular mode; loadModelChecked then decides from the document and the
    // model.
    loadModel(root, model, -1, delayBuildParser);
}

void CKTBModelXMLReader::loadModelFromElement(const KVNXMLNode &root, CKTBModel *model, int requestedMode,
                                              bool delayBuildParser)
{
    loadModel(root, model, requestedMode, delayBuildParser);
}

void CKTBModelXMLReader::loadModelFromDocument(const KVNXMLDocument &document, CKTBModel *model, bool delayBuildParser)
{
    loadModelFromDocument(document, model, -1, delayBuildParser);
}

void CKTBModelXMLReader::loadModelFromDocument(const KVNXMLDocument &document, CKTBModel *model, int requestedMode,
                                               bool delayBuildParser)
{
    if (!model)
        return;
    loadModel(rootOfDocument(document), model, requestedMode, delayBuildParser);
}

void CKTBModelXMLReader::loadModelFromFile(const QString &path, CKTBModel *model, bool delayBuildParser)
{
    loadModelFromFile(path, model, -1, delayBuildParser);
}

void CKTBModelXMLReader::loadModelFromFile(const QString &path, CKTBModel *model, int requestedMode,
                                           bool delayBuildParser)
{
    if (!model)
        return;
    const KVNXMLNode root = rootOfFile(path);
    // Must be set before loadModel, where a log file keeps the mode-switch shortcuts off.
    m_logFileExists = logFileBeside(path);
    loadModel(root, model, requestedMode, delayBuildParser);
}

void CKTBModelXMLReader::loadModelFromDevice(QIODevice *device, CKTBModel *model, bool delayBuildParser)
{
    if (!model)
        return;
    m_logFileExists = false;
    // A null device is treated like a document without a root and refused as an invalid file.
    const KVNXMLDocument document = device ? readModelKVNXMLDocument(device) : KVNXMLDocument();
    const KVNXMLNode root = document.isNull() ? KVNXMLNode() : document.documentElement();
    if (root.isNull())
        fail(KTBXmlDocMsg::InvalidFile);
    loadModel(root, model, -1, delayBuildParser);
}

void CKTBModelXMLReader::loadModel(const KVNXMLNode &root, CKTBModel *model, int requestedMode, bool delayBuildParser)
{
    if (!model)
        return;
    try {
        loadModelChecked(root, model, requestedMode, delayBuildParser);
        // The operating period builds the keys and refuses one given twice; the loading one
        // must refuse it as well.
        if (model->mode() == mLoading)
            ktbCheckLoadedKeys(model);
    } catch (...) {
        // Both maps are keyed by pointers to objects of this load, so they are emptied on every
        // way out; entries left behind would be met by the next load.
        m_pending.clear();
        m_masters.clear();
        throw;
    }
    m_pending.clear();
    m_masters.clear();
}

void CKTBModelXMLReader::loadModelChecked(const KVNXMLNode &root, CKTBModel *model, int requestedMode,
                                          bool delayBuildParser)
{
    if (root.isNull())
        fail(KTBXmlDocMsg::NodeNull);
    // Both mode checks come before readModelBody, so an invalid mode is refused while the model is
    // still untouched.
    checkMode(requestedMode, true);
    // Read now, because readModelBody puts the model into design mode.
    const int previousMode = model->mode();
    // Kept apart from fileMode, which cannot tell a missing element from one that says loading.
    // Without the element and without a request, a model that was operating ends operating again.
    const bool hasMode = !child(root, Mode).isNull();
    const int fileMode = integer(root, Mode, mLoading);
    checkMode(fileMode, false);
    {
        // The same choice as in the last branch of this method: the request first, then the
        // document's mode, then the former one. It has to be known already here, because the scope
        // object below covers the reading of the schemas.
        const int ends = requestedMode != -1 ? requestedMode : hasMode ? fileMode : previousMode;
        const KTBSimpleLoadEndsOperating operating(fileMode != mDesign && ends == mOperating);
        readModelBody(root, model);
    }
    // A document in design mode is read for its schemas only; the table elements waiting in
    // m_pending are dropped by loadModel.
    if (fileMode == mDesign) {
        if (requestedMode != -1)
            model->setMode(requestedMode);
        return;
    }
    model->setMode(mLoading);
    // Lives to the end of the method and so covers the final setMode as well as the reading of the
    // records. A log file beside the model switches the shortcuts off.
    ModeSwitchScope switches(model, fileMode == mOperating && !m_logFileExists);
    for (CKTBDatabase *database : model->databaseList())
        readPendingTableData(database);
    // The two branches differ in order. Before format 1.3.8 the mode changes first, with parsers
    // still built at once, and the document's own mode is not used; later formats set the delay
    // before the mode changes.
    if (m_version < ktbFormatVersions().v1_3_8) {
        model->setMode(requestedMode == -1 ? previousMode : requestedMode);
        model->setDelayBuildParser(delayBuildParser);
    } else {
        model->setDelayBuildParser(delayBuildParser);
        model->setMode(requestedMode != -1 ? requestedMode : hasMode ? fileMode : previousMode);
    }
}

void CKTBModelXMLReader::readVersion(const KVNXMLNode &root)
{
    const QString text = documentVersion(root);
    const int32_t number = evaluateVersion(text);
    if (number < ktbFormatVersions().v1_0_2)
        failWith(KTBXmlDocMsg::VersionRefused, text);
    // Assigned only after the check, so a refused version leaves the reader with its former one.
    m_versionText = text;
    m_version = number;
}

void CKTBModelXMLReader::readModelBody(const KVNXMLNode &root, CKTBModel *model)
{
    if (root.isNull())
        fail(KTBXmlDocMsg::NodeNull);
    // The version is checked before the model is touched.
    readVersion(root);
    model->setMode(mDesign);
    // Off while the schemas are read; the caller sets the wanted value after the records.
    model->setDelayBuildParser(false);
    model->clear();
    model->setBizVersion(root.hasAttribute(str(BizVersionAttr)) ? root.attribute(str(BizVersionAttr)) : QString());
    // The attribute can only switch the interface on; without it, or with false, the model's
    // setting is not touched.
    if (root.hasAttribute(str(SimpleDataIntfAttr)) && strToBoolDef(root.attribute(str(SimpleDataIntfAttr)), false))
        model->setSimpleDataIntf(true);
    KTBSchemaItems::setModelTexts(model, NodeTexts{root}, m_version);
    eachChild(child(root, Databases), [&](const KVNXMLNode &item) {
        if (!same(item.tagName(), Database))
            return;
        CKTBDatabase *database = model->newDatabase(QString(), QString());
        // Holds the database while it is read. It joins the model only when complete, so a failure
        // leaves no half-read database there; the reference is released on both ways out.
        database->AddRef();
        try {
            readDatabase(item, database, QString());
            model->addDatabase(database);
        } catch (...) {
            database->Release();
            throw;
        }
        database->Release();
    });
}

void CKTBModelXMLReader::readDatabase(const KVNXMLNode &e, CKTBDatabase *database, const QString &versionOverride)
{
    if (!database)
        return;
    VersionScope scope(m_versionText, m_version);
    // An override counts until the method returns, when scope puts the former version back; an
    // empty one changes nothing.
    if (!versionOverride.isEmpty()) {
        m_version = evaluateVersion(versionOverride);
        m_versionText = versionOverride;
    }
    CKTBTables *tables = database->tableList();
    // Cleared before the element is tested, so a null element leaves a database without tables.
    tables->clear();
    if (e.isNull())
        return;
    KTBSchemaItems::setDatabaseTexts(database, NodeTexts{e});
    const KTBFormatVersions &v = ktbFormatVersions();
    const char *collection = m_version > 0 && m_version < v.v1_9_17 ? DataSets : Tables;
    eachChild(child(e, collection), [&](const KVNXMLNode &item) {
        if (!same(item.tagName(), Table))
            return;
        const int kind = attrInt(item, TableKindAttr);
        // Only normal and property tables stand on their own.
        if (kind != tkNormalTable && kind != tkPropTable)
            ktbErrorFmtInt(getKTBi18nStr(KTBMsg::TableTypeNotCreatable), kind, KTBCode::TableTypeNotCreatable);
        CKTBTable *table = tables->newTable(kind);
        try {
            // Notes the element for the second pass: the records wait until the schemas are read
            // and the mode is loading.
            m_pending.insert(table, item);
            CKTBFormatVersion(m_versionText, m_simpleDataIntf).readTableSchemaElement(item, table, &m_masters);
            tables->add(table);
        } catch (...) {
            // Both entries go before the release, since the maps would otherwise keep pointers to
            // a table that may be gone, and the schema can only be asked for while the table is
            // still held.
            m_pending.remove(table);
            m_masters.remove(table->schema());
            table->Release();
            throw;
        }
        table->Release();
    });
    if (m_version >= v.v1_8_16)
        return;
    // A pass of its own behind the tables, because a master may stand after the table that names
    // it.
    for (int t = 0; t < tables->count(); ++t) {
        CKTBTableSchema *schema = tables->tableAt(t)->schema();
        const QVector<KTBMasterDef> list = m_masters.take(schema);
        if (list.isEmpty())
            continue;
        CKTBFieldSchemas *fields = schema->fieldSchemaList();
        for (int f = 0; f < fields->count(); ++f) {
            CKTBFieldSchema *fs = fields->fieldAt(f);
            auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs);
            // Only foreign keys still without a master are filled in; one that names its table, as
            // the old self reference does, stays as read.
            if (fs->fieldKind() != fkForeignKey || !fk || !fk->masterTableName().isEmpty())
                continue;
            for (const KTBMasterDef &def : list) {
                CKTBTable *master = tables->findTable(def.masterName);
                // A master the database does not hold is passed over.
                if (master && same(fs->fieldName(), master->schema()->primaryKeyFieldName())) {
                    fk->setMasterTableName(qualifiedName(master->schema()));
                    fk->setAggregate(def.aggregate);
                }
            }
        }
    }
}

void CKTBModelXMLReader::readPendingTableData(CKTBDatabase *database)
{
    CKTBTables *tables = database->tableList();
    for (int i = 0; i < tables->count(); ++i) {
        CKTBTable *table = tables->tableAt(i);
        // Taken out of the map, so no table's data is read twice. A table without an entry gives a
        // null node, for which readTableData does nothing.
        const KVNXMLNode element = m_pending.take(table);
        CKTBFormatVersion reader(m_versionText, m_simpleDataIntf);
        reader.setRecordItems(m_items);
        reader.readTableData(element, table);
    }
}

// ---- schema-only entries ----

void CKTBModelXMLReader::loadSchemaFromElement(const KVNXMLNode &root, CKTBModel *model)
{
    if (!model)
        return;
    try {
        // Does only the first half of loadModel: the model stays in design mode, and the noted
        // table elements are dropped unread.
        readModelBody(root, model);
    } catch (...) {
        m_pending.clear();
        m_masters.clear();
        throw;
    }
    m_pending.clear();
    m_masters.clear();
}

void CKTBModelXMLReader::loadSchemaFromDocument(const KVNXMLDocument &document, CKTBModel *model)
{
    if (!model)
        return;
    loadSchemaFromElement(rootOfDocument(document), model);
}

void CKTBModelXMLReader::loadSchemaFromFile(const QString &path, CKTBModel *model)
{
    if (!model)
        return;
    loadSchemaFromElement(rootOfFile(path), model);
}

// ---- database entries ----

void CKTBModelXMLReader::loadDatabase(const KVNXMLNode &root, CKTBDatabase *database, const QString &name)
{
    if (root.isNull())
        fail(KTBXmlDocMsg::NodeNull);
    if (!database)
        fail(KTBXmlDocMsg::DatabaseNull);
    // Only a database standing outside a model is filled, as the mode is switched on the database
    // itself below.
    if (database->inModel())
        failWith(KTBModelMsg::DatabaseAdded, database->name());
    readVersion(root);
    KVNXMLNode found;
    eachChild(child(root, Databases), [&](const KVNXMLNode &item) {
        // eachChild cannot be stopped, so the test for a null node makes the first match win.
        if (found.isNull() && same(item.tagName(), Database) && same(text(item, Name), name))
            found = item;
    });
    if (found.isNull())
        failWith(KTBXmlDocMsg::DatabaseNotFound, name);
    try {
        // Same order as for a model: schemas in design mode, records in loading mode. The database
        // is left loading, and its owner decides what follows.
        database->setMode(mDesign);
        readDatabase(found, database, QString());
        database->setMode(mLoading);
        readPendingTableData(database);
    } catch (...) {
        m_pending.clear();
        m_masters.clear();
        throw;
    }
    m_pending.clear();
    m_masters.clear();
}

void CKTBModelXMLReader::loadDatabaseFromDocument(const KVNXMLDocument &document, CKTBDatabase *database,
                                                  const QString &name)
{
    loadDatabase(rootOfDocument(document), database, name);
}

void CKTBModelXMLReader::loadDatabaseFromFile(const QString &path, CKTBDatabase *database, const QString &name)
{
    const KVNXMLNode root = rootOfFile(path);
    m_logFileExists = logFileBeside(path);
    loadDatabase(root, database, name);
}

// ---- data entries ----

void CKTBModelXMLReader::attachDataElements(const KVNXMLNode &root, CKTBModel *model)
{
    const KVNXMLNode databases = child(root, Databases);
    if (databases.isNull())
        fail(KTBXmlDocMsg::NodeNull);
    // The element at the candidate position first, else the first matching one; the
    // candidate moves on in step with the model's list.
    auto find = [](const KVNXMLNode &collection, KVNXMLNode &candidate, auto matches) {
        KVNXMLNode found;
        // With both sides in the same order each search ends here. For a model A, B and a document
        // B, A the candidate fails twice and the loop below finds both.
        if (!candidate.isNull() && matches(candidate))
            found = candidate;
        for (KVNXMLNode item = collection.firstChildElement(); found.isNull() && !item.isNull();
             item = item.nextSiblingElement())
            if (matches(item))
                found = item;
        // Moves on even when it did not match, so that one table out of place does not spoil the
        // hits after it.
        if (!candidate.isNull())
            candidate = candidate.nextSiblingElement();
        return found;
    };
    KVNXMLNode dbCandidate = databases.firstChildElement();
    for (CKTBDatabase *database : model->databaseList()) {
        const KVNXMLNode dbElement = find(databases, dbCandidate, [&](const KVNXMLNode &item) {
            return same(item.tagName(), Database) && same(text(item, Name), database->name());
        });
        // The model's side must be complete: a database or table missing from the document is an
        // error, while extra ones in the document are not looked at.
        if (dbElement.isNull())
            failWith(KTBModelMsg::DatabaseNotExist, database->name());
        const KVNXMLNode tablesElement = child(dbElement, Tables);
        if (tablesElement.isNull())
            fail(KTBXmlDocMsg::NodeNull);
        KVNXMLNode tableCandidate = tablesElement.firstChildElement();
        CKTBTables *tables = database->tableList();
        for (int i = 0; i < tables->count(); ++i) {
            CKTBTable *table = tables->tableAt(i);
            const KVNXMLNode tableElement = find(tablesElement, tableCandidate, [&](const KVNXMLNode &item) {
                if (!same(item.tagName(), Table))
                    return false;
                const KVNXMLNode schema = child(item, TableSchema);
                if (schema.isNull())
                    fail(KTBXmlDocMsg::NodeNull);
                // Both parts of the name must agree, as tables of different name spaces may share
                // a name.
                return same(text(schema, NameSpace), table->schema()->nameSpace())
                       && same(text(schema, Name), table->schema()->name());
            });
            if (tableElement.isNull())
                failWith(KTBXmlDocMsg::TableNotInDatabase, table->name());
            m_pending.insert(table, tableElement);
        }
    }
}

void CKTBModelXMLReader::loadData(const KVNXMLNode &root, CKTBModel *model, bool delayBuildParser)
{
    if (!model)
        return;
    if (root.isNull())
        fail(KTBXmlDocMsg::NodeNull);
    // The document's own version decides the gates, as for the model entries.
    readVersion(root);
    const int previousMode = model->mode();
    const int fileMode = integer(root, Mode, mLoading);
    try {
        // Finds all elements before the mode changes or a record is read, so a document that does
        // not fit the model is refused early.
        attachDataElements(root, model);
        model->setMode(mLoading);
        {
            ModeSwitchScope switches(model, fileMode == mOperating);
            for (CKTBDatabase *database : model->databaseList())
                readPendingTableData(database);
            // The order of mode and delay depends on the format as in loadModelChecked, but the
            // model returns to its former mode, not to the document's.
            if (m_version < ktbFormatVersions().v1_3_8) {
                model->setMode(previousMode);
                model->setDelayBuildParser(delayBuildParser);
            } else {
                model->setDelayBuildParser(delayBuildParser);
                model->setMode(previousMode);
            }
        }
    } catch (...) {
        // Cleared before the attempt to restore the mode, which may itself throw; its error is
        // swallowed so that the first one is passed on.
        m_pending.clear();
        // The failure is reported; the model goes back to the mode it had where it can.
        try {
            model->setMode(previousMode);
        } catch (...) {
        }
        throw;
    }
    m_pending.clear();
}

void CKTBModelXMLReader::loadDataFromDocument(const KVNXMLDocument &document, CKTBModel *model, bool delayBuildParser)
{
    if (!model)
        return;
    loadData(rootOfDocument(document), model, delayBuildParser);
}

void CKTBModelXMLReader::loadDataFromFile(const QString &path, CKTBModel *model, bool delayBuildParser)
{
    if (!model)
        return;
    // Looks for no log file, unlike loadModelFromFile: loadData sets its switches from the
    // document's mode alone.
    loadData(rootOfFile(path), model, delayBuildParser);
}
