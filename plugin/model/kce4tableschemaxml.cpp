/*
 * Writes a table's schema as XML: attributes and child collections for the table itself, then one
 * node per field, filled by a writer chosen by the field's kind. WriteTableSchema drives the work
 * and finds the field writers through a registry. A nested-table field calls it again for the
 * inner schema, so the writing is recursive and its depth is limited per thread. The writers are
 * shared const instances that the registry only points to. The registry has to be filled before a
 * table with fields is written, because a kind without a writer raises an error.
 */
#include "model/kce4tableschemaxml.h"

#include "ktbconstdefinterfaces.h"
#include "ktbextpropinterfaces.h"
#include "ktbmacrodefinterfaces.h"
#include "ktbschemainterfaces.h"
#include "shared/ktbutils.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"
#include "vasto/vastointf.h"

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <typeinfo>

using KTBUtils::WriteXMLBoolValue;
using KTBUtils::WriteXMLIntValue;
using KTBUtils::WriteXMLStrValue;

namespace {

// All text values of the schema pass through here on their way to the XML, so the encoding is
// decided in one place.
QByteArray schemaXmlText(const QString &text)
{
    return kgbk::encode(text);
}

void schemaXmlStr(IXMLNode *element, const char *name, const QString &value)
{
    WriteXMLStrValue(element, QByteArray(name), schemaXmlText(value), QByteArray());
}

// The default is handed to the helper together with the value. It is false unless the caller says
// otherwise, as "a:ApplyUpdateEnabled" and "a:TrimSpace" do with true.
void schemaXmlBool(IXMLNode *element, const char *name, bool value, bool defaultValue = false)
{
    WriteXMLBoolValue(element, QByteArray(name), value, defaultValue);
}

void schemaXmlInt(IXMLNode *element, const char *name, int value)
{
    WriteXMLIntValue(element, QByteArray(name), value, 0);
}

// Gives the kind-specific face of a field, or an empty pointer for a null object or an interface
// it does not offer. The field writers test the result and write an empty text, false or 0 in its
// place. The reference comes counted from QueryInterface and is therefore adopted.
template <class I>
TIntf<I> schemaXmlAsk(IUnknown *object, const GUID &iid)
{
    void *out = nullptr;
    if (!object || object->QueryInterface(iid, &out) != S_OK)
        return TIntf<I>();
    return TIntf<I>::Adopt(static_cast<I *>(out));
}

// Used for the error about an unregistered kind. typeid on the dereferenced pointer names the
// object's real class, not the interface. The demangled text is allocated with malloc, so it is
// copied into the QString before free; if demangling fails, the mangled name is used.
QString schemaXmlClassName(IKTBFieldSchema *field)
{
    const char *mangled = typeid(*field).name();
    int status = 0;
    char *plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    std::free(plain);
    return name;
}

// The lock guards both the pointer and the map behind it. The map does not own the writers: they
// are the static instances returned by the Class functions.
struct SchemaXmlRegistry {
    std::mutex lock;
    // A plain pointer: the unit's end frees it, whatever order the static objects go in.
    std::map<int, const TKCE4WriteFieldSchemaToXMLAdapter *> *writers = nullptr;
} g_schemaXmlRegistry;

// Nesting depth of the table being written on this thread.
thread_local int t_schemaXmlDepth = 0;

// Lives as long as one WriteTableSchema call and keeps the thread's depth right on normal and on
// error exits.
struct SchemaXmlDepthGuard {
    SchemaXmlDepthGuard()
    {
        // The depth is the number of tables already being written, so MaxNestingDepth tables may
        // be open at once and the next one is refused. The test stands before the increment
        // because a constructor left by an error runs no destructor to take the count back.
        if (t_schemaXmlDepth >= KCE4FieldSchemaWriters::MaxNestingDepth)
            RaiseKTBError(QStringLiteral("嵌套表结构超过%1层").arg(KCE4FieldSchemaWriters::MaxNestingDepth), -1);
        ++t_schemaXmlDepth;
    }
    ~SchemaXmlDepthGuard() { --t_schemaXmlDepth; }
    SchemaXmlDepthGuard(const SchemaXmlDepthGuard &) = delete;
    SchemaXmlDepthGuard &operator=(const SchemaXmlDepthGuard &) = delete;
};

} // namespace

// ---- table

TKCE4WriteTableSchemaToXMLAdapter::~TKCE4WriteTableSchemaToXMLAdapter() = default;

// The instance is made on the first call, and the language makes that first construction
// thread-safe. Nested-table fields use it to get back to the table writer.
const TKCE4WriteTableSchemaToXMLAdapter *TKCE4WriteTableSchemaToXMLAdapter::Class()
{
    static const TKCE4WriteTableSchemaToXMLAdapter instance;
    return &instance;
}

// Writes the plain attributes of the table; the extended properties go in as a child collection
// between them.
void TKCE4WriteTableSchemaToXMLAdapter::WriteTableProperties(IXMLNode *element, IKTBTableSchema *schema) const
{
    schemaXmlStr(element, "a:NameSpace", schema->nameSpace());
    schemaXmlStr(element, "a:Name", schema->name());
    schemaXmlStr(element, "a:AliasName", schema->aliasName());
    schemaXmlStr(element, "a:DisplayName", schema->displayName());
    schemaXmlStr(element, "a:Catalog", schema->catalog());
    schemaXmlStr(element, "a:Remark", schema->remark());
    schemaXmlStr(element, "a:ExtData", schema->extData());
    TIntf<IKTBExtPropDefs> props = TIntf<IKTBExtPropDefs>::Adopt(schema->extPropDefs());
    TKCE4WriteExtPropDefsToXMLAdapter::Write(element, props.get());
    schemaXmlBool(element, "a:CommandEnable", schema->commandEnable());
    schemaXmlBool(element, "a:ApplyUpdateEnabled", schema->applyUpdateEnabled(), true);
    schemaXmlInt(element, "a:PrimaryKeyMinVal", schema->primaryKeyMinValue());
    schemaXmlBool(element, "a:RowRefEnable", schema->rowRefEnable());
    schemaXmlStr(element, "a:KeyValueMacroFriendTableNames", schema->keyValueMacroFriendTableNames());
}

// Sorts the table's macro definitions into two collections by their level: 0 for the table, 1 for
// the record. Definitions of another level are left out.
void TKCE4WriteTableSchemaToXMLAdapter::WriteCustomMacroDefs(IXMLNode *element, IKTBTableSchema *schema) const
{
    TIntf<IKTBCustomMacroDefs> defs = TIntf<IKTBCustomMacroDefs>::Adopt(schema->customMacroDefs());
    if (!defs)
        return;
    XMLNodePtr tableDefs;
    XMLNodePtr recordDefs;
    for (int32_t i = 0, n = defs->count(); i < n; ++i) {
        TIntf<IKTBCustomMacroDef> def = TIntf<IKTBCustomMacroDef>::Adopt(defs->items(i));
        if (!def)
            continue;
        XMLNodePtr *collection = nullptr;
        const char *name = nullptr;
        if (def->recordLevel() == 0) {
            collection = &tableDefs;
            name = "c:TableCustomMacroDefs";
        } else if (def->recordLevel() == 1) {
            collection = &recordDefs;
            name = "c:RecordCustomMacroDefs";
        } else {
            continue;
        }
        // A collection is created when its first member turns up, so none is written empty. With
        // levels 1, 0, 1 the record collection comes first in the XML with two members, followed
        // by the table collection with one.
        if (!*collection)
            *collection = element->AddChild(QByteArray(name));
        XMLNodePtr member = (*collection)->AddChild(QByteArrayLiteral("o:CustomMacroDef"));
        WriteCustomMacroDef(member.get(), def.get());
    }
}

void TKCE4WriteTableSchemaToXMLAdapter::WriteCustomMacroDef(IXMLNode *element, IKTBCustomMacroDef *def) const
{
    schemaXmlStr(element, "a:Code", def->code());
    schemaXmlStr(element, "a:AliasCode", def->alias());
    schemaXmlStr(element, "a:Description", def->description());
    schemaXmlStr(element, "a:ValueExpr", def->expression());
    schemaXmlStr(element, "a:ExtData", def->extData());
    schemaXmlStr(element, "a:Remark", def->remark());
}

// The code field decides whether there is a definition at all: without it no node is written, even
// if the description or value field is set.
void TKCE4WriteTableSchemaToXMLAdapter::WriteKeyValueMacroDef(IXMLNode *element, IKTBKeyValueMacroDef *def) const
{
    if (!def || def->codeFieldName().isEmpty())
        return;
    XMLNodePtr node = element->AddChild(QByteArrayLiteral("o:KeyValueMacroDef"));
    schemaXmlStr(node.get(), "a:CodeFieldName", def->codeFieldName());
    schemaXmlStr(node.get(), "a:DescriptionFieldName", def->descriptionFieldName());
    schemaXmlStr(node.get(), "a:ValueFieldName", def->valueFieldName());
}

// The caller creates the collection and calls this only for a list that exists and has members, so
// there is no test for null here.
void TKCE4WriteTableSchemaToXMLAdapter::WriteRuleDefs(IXMLNode *collection, IKTBRuleDefs *rules)
{
    for (int32_t i = 0, n = rules->count(); i < n; ++i) {
        TIntf<IKTBRuleDef> rule = TIntf<IKTBRuleDef>::Adopt(rules->items(i));
        XMLNodePtr node = collection->AddChild(QByteArrayLiteral("o:RuleDef"));
        schemaXmlStr(node.get(), "a:Name", rule->name());
        schemaXmlStr(node.get(), "a:Constraint", rule->constraint());
        schemaXmlStr(node.get(), "a:ConstraintErrMsg", rule->constraintErrMsg());
        schemaXmlStr(node.get(), "a:Remark", rule->remark());
    }
}

// The nodes have the same element name as those of WriteRuleDefs but carry a record and a field
// constraint in place of a single one. The name of the enclosing collection tells the two apart.
void TKCE4WriteTableSchemaToXMLAdapter::WriteReadonlyRuleDefs(IXMLNode *collection, IKTBReadonlyRuleDefs *rules)
{
    for (int32_t i = 0, n = rules->count(); i < n; ++i) {
        TIntf<IKTBReadonlyRuleDef> rule = TIntf<IKTBReadonlyRuleDef>::Adopt(rules->items(i));
        XMLNodePtr node = collection->AddChild(QByteArrayLiteral("o:RuleDef"));
        schemaXmlStr(node.get(), "a:Name", rule->name());
        schemaXmlStr(node.get(), "a:RecordConstraint", rule->recordConstraint());
        schemaXmlStr(node.get(), "a:FieldConstraint", rule->fieldConstraint());
        schemaXmlStr(node.get(), "a:ConstraintErrMsg", rule->constraintErrMsg());
        schemaXmlStr(node.get(), "a:Remark", rule->remark());
    }
}

// Fields are written in schema order. A table without fields gets no collection element.
void TKCE4WriteTableSchemaToXMLAdapter::WriteFieldSchemas(IXMLNode *element, IKTBTableSchema *schema) const
{
    TIntf<IKTBFieldSchemas> fields = TIntf<IKTBFieldSchemas>::Adopt(schema->fieldSchemas());
    if (!fields || fields->count() == 0)
        return;
    XMLNodePtr collection = element->AddChild(QByteArrayLiteral("c:FieldSchemas"));
    for (int32_t i = 0, n = fields->count(); i < n; ++i) {
        TIntf<IKTBFieldSchema> field = TIntf<IKTBFieldSchema>::Adopt(fields->items(i));
        XMLNodePtr node = collection->AddChild(QByteArrayLiteral("o:FieldSchema"));
        // Only the low seven bits of the kind are stored: 0x85 becomes 5. WriteFieldSchema picks
        // the writer with the same mask, so the stored number and the attributes written for it
        // agree.
        node->Attributes()->Add(QByteArrayLiteral("FieldKind"))->SetAsInteger(field->fieldKind() & 0x7F);
        WriteFieldSchema(node.get(), field.get());
    }
}

// Looks the writer up on each call, so the registry must still be filled when the field is
// reached. The node already stands in the document when an unknown kind raises the error, so the
// XML built up to then is incomplete.
void TKCE4WriteTableSchemaToXMLAdapter::WriteFieldSchema(IXMLNode *element, IKTBFieldSchema *field) const
{
    const TKCE4WriteFieldSchemaToXMLAdapter *writer = KCE4FieldSchemaWriters::Find(field->fieldKind() & 0x7F);
    if (!writer)
        RaiseKTBError(QStringLiteral("字段元数据类[%1]写入器没有注册").arg(schemaXmlClassName(field)), -1);
    writer->Write(element, field);
}

// Writes one whole table below element, which the caller has created. The order of the calls is
// the order of the child nodes: extended properties, macros, constants, rules and finally the
// fields.
void TKCE4WriteTableSchemaToXMLAdapter::WriteTableSchema(IXMLNode *element, IKTBTableSchema *schema) const
{
    // Held to the end of the function, because the inner tables are written from WriteFieldSchemas
    // in the last step.
    const SchemaXmlDepthGuard depth;
    WriteTableProperties(element, schema);
    WriteCustomMacroDefs(element, schema);
    TIntf<IKTBKeyValueMacroDef> keyValue = TIntf<IKTBKeyValueMacroDef>::Adopt(schema->keyValueMacroDef());
    WriteKeyValueMacroDef(element, keyValue.get());
    TIntf<IKTBConstDefs> constants = TIntf<IKTBConstDefs>::Adopt(schema->constDefs());
    TKCE4WriteConstDefsToXMLAdapter::Write(element, constants.get());
    // The four rule lists differ only in element name and getter, so a table of member pointers
    // drives one loop. A new list of the same type needs just another row here.
    const struct {
        const char *name;
        IKTBRuleDefs *(IKTBTableSchema::*list)();
    } ruleLists[] = {{"c:InsertRuleDefs", &IKTBTableSchema::insertRuleDefs},
                     {"c:DeleteRuleDefs", &IKTBTableSchema::deleteRuleDefs},
                     {"c:MoveRuleDefs", &IKTBTableSchema::moveRuleDefs},
                     {"c:ModifyRuleDefs", &IKTBTableSchema::modifyRuleDefs}};
    for (const auto &l : ruleLists) {
        // Each getter hands out a reference of its own, which is released at the end of the pass.
        // A missing or empty list leaves no element behind.
        TIntf<IKTBRuleDefs> rules = TIntf<IKTBRuleDefs>::Adopt((schema->*l.list)());
        if (rules && rules->count() > 0)
            WriteRuleDefs(element->AddChild(QByteArray(l.name)).get(), rules.get());
    }
    TIntf<IKTBReadonlyRuleDefs> readonlyRules = TIntf<IKTBReadonlyRuleDefs>::Adopt(schema->readonlyRuleDefs());
    if (readonlyRules && readonlyRules->count() > 0)
        WriteReadonlyRuleDefs(element->AddChild(QByteArrayLiteral("c:ReadonlyRuleDefs")).get(), readonlyRules.get());
    WriteFieldSchemas(element, schema);
}

// Returns without a node for a null or empty list, so the caller need not test what it got from
// the schema.
void TKCE4WriteConstDefsToXMLAdapter::Write(IXMLNode *element, IKTBConstDefs *defs)
{
    if (!defs || defs->count() == 0)
        return;
    XMLNodePtr collection = element->AddChild(QByteArrayLiteral("c:ConstDefs"));
    for (int32_t i = 0, n = defs->count(); i < n; ++i) {
        TIntf<IKTBConstDef> def = TIntf<IKTBConstDef>::Adopt(defs->items(i));
        XMLNodePtr node = collection->AddChild(QByteArrayLiteral("o:ConstDef"));
        schemaXmlStr(node.get(), "a:Code", def->code());
        schemaXmlStr(node.get(), "a:Description", def->description());
        schemaXmlStr(node.get(), "a:Value", def->value());
    }
}

// Shared by tables and fields: both pass their own element and the list they own, which may be
// null or empty.
void TKCE4WriteExtPropDefsToXMLAdapter::Write(IXMLNode *element, IKTBExtPropDefs *defs)
{
    if (!defs || defs->count() == 0)
        return;
    XMLNodePtr collection = element->AddChild(QByteArrayLiteral("c:ExtPropDefs"));
    for (int32_t i = 0, n = defs->count(); i < n; ++i) {
        TIntf<IKTBExtPropDef> def = TIntf<IKTBExtPropDef>::Adopt(defs->items(i));
        XMLNodePtr node = collection->AddChild(QByteArrayLiteral("o:ExtPropDef"));
        schemaXmlStr(node.get(), "a:Code", def->code());
        schemaXmlStr(node.get(), "a:Value", def->value());
    }
}

// ---- fields

TKCE4WriteFieldSchemaToXMLAdapter::~TKCE4WriteFieldSchemaToXMLAdapter() = default;

// Gives each field writer class one const instance of its own, made on first use. A new writer
// class needs a line in the list below as well as an entry in Startup.
#define KCE4_FIELD_WRITER_CLASS(T)                                                                 \
    const TKCE4WriteFieldSchemaToXMLAdapter *T::Class()                                            \
    {                                                                                               \
        static const T instance;                                                                    \
        return &instance;                                                                           \
    }
// The general writer and the data writer get an instance too, although Startup registers neither;
// the other classes call their Write functions for the common attributes.
KCE4_FIELD_WRITER_CLASS(TKCE4WriteFieldSchemaToXMLAdapter)
KCE4_FIELD_WRITER_CLASS(TKCE4WritePrimaryKeyFieldSchemaToXMLAdapter)
KCE4_FIELD_WRITER_CLASS(TKCE4WriteDataFieldSchemaToXMLAdapter)
KCE4_FIELD_WRITER_CLASS(TKCE4WriteForeignKeyFieldSchemaToXMLAdatper)
KCE4_FIELD_WRITER_CLASS(TKCE4WriteNormalDataFieldSchemaToXMLAdapter)
KCE4_FIELD_WRITER_CLASS(TKCE4WriteEnumFieldSchemaToXMLAdapter)
KCE4_FIELD_WRITER_CLASS(TKCE4WriteNullExprDataFieldSchemaToXMLAdapter)
KCE4_FIELD_WRITER_CLASS(TKCE4WriteCalcFieldSchemaToXMLAdapter)
KCE4_FIELD_WRITER_CLASS(TKCE4WriteNestedTableFieldSchemaToXMLAdapter)
#undef KCE4_FIELD_WRITER_CLASS

void TKCE4WriteFieldSchemaToXMLAdapter::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    // The attributes common to all kinds. The derived writers call this first, directly or through
    // the data writer, and then add their own.
    schemaXmlStr(element, "a:FieldName", field->fieldName());
    schemaXmlStr(element, "a:AliasName", field->aliasName());
    schemaXmlStr(element, "a:DisplayName", field->displayName());
    schemaXmlStr(element, "a:Hint", field->hint());
    schemaXmlStr(element, "a:Remark", field->remark());
    // Kind 5 is the one Startup gives to the calculated-field writer, which writes
    // "a:CalcResultApplyUpdateEnabled" instead.
    if ((field->fieldKind() & 0x7F) != 5)
        schemaXmlBool(element, "a:ApplyUpdateEnabled", field->applyUpdateEnabled(), true);
    schemaXmlStr(element, "a:ExtData", field->extData());
    TIntf<IKTBExtPropDefs> props = TIntf<IKTBExtPropDefs>::Adopt(field->extPropDefs());
    TKCE4WriteExtPropDefsToXMLAdapter::Write(element, props.get());
    const int type = field->dataType();
    schemaXmlInt(element, "a:DataType", type);
    // The settings that follow depend on the data type: 8 has precision and zero handling, 0 has
    // length, trimming and letter case, and 10 has the Unicode flag alone. Other types add
    // nothing.
    if (type == 8) {
        schemaXmlInt(element, "a:Precision", field->precision());
        schemaXmlBool(element, "a:IgnoreZero", field->ignoreZero());
    } else if (type == 0) {
        schemaXmlBool(element, "a:IsUniCode", field->isUniCode());
        schemaXmlInt(element, "a:StrLength", field->strLength());
        schemaXmlBool(element, "a:TrimSpace", field->trimSpace(), true);
        schemaXmlBool(element, "a:CaseSensitive", field->caseSensitive());
    } else if (type == 10) {
        schemaXmlBool(element, "a:IsUniCode", field->isUniCode());
    }
}

// A key gets the message for a duplicate but no "a:IsUnique" flag, and none of the lookup or
// default attributes of the data writer.
void TKCE4WritePrimaryKeyFieldSchemaToXMLAdapter::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    TKCE4WriteFieldSchemaToXMLAdapter::Write(element, field);
    schemaXmlStr(element, "a:IsUniqueErrMsg", field->isUniqueErrMsg());
}

// Common part of the normal, enum, null-expression and foreign-key writers: whether a value is
// required, the lookup settings, and the read-only and default expressions.
void TKCE4WriteDataFieldSchemaToXMLAdapter::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    TKCE4WriteFieldSchemaToXMLAdapter::Write(element, field);
    schemaXmlBool(element, "a:Required", field->required());
    schemaXmlStr(element, "a:RequiredErrMsg", field->requiredErrMsg());
    schemaXmlInt(element, "a:LookupKind", field->lookupKind());
    schemaXmlStr(element, "a:LookupList", field->lookupList());
    schemaXmlStr(element, "a:LookupSQL", field->lookupSQL());
    schemaXmlStr(element, "a:LookupTableName", field->lookupTableName());
    schemaXmlStr(element, "a:LookupResult", field->lookupResult());
    schemaXmlStr(element, "a:LookupDescription", field->lookupDescription());
    schemaXmlStr(element, "a:LookupCondition", field->lookupCondition());
    schemaXmlStr(element, "a:LookupNullStr", field->lookupNullStr());
    schemaXmlStr(element, "a:ReadonlyExpr", field->readonlyExpr());
    schemaXmlStr(element, "a:DefaultExpr", field->defaultExpr());
}

// Adds uniqueness, the index flag and the constraint to the data attributes. The enum writer
// builds on this one, so a change here shows in enum fields too.
void TKCE4WriteNormalDataFieldSchemaToXMLAdapter::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    TKCE4WriteDataFieldSchemaToXMLAdapter::Write(element, field);
    schemaXmlBool(element, "a:IsUnique", field->isUnique());
    schemaXmlStr(element, "a:IsUniqueErrMsg", field->isUniqueErrMsg());
    schemaXmlBool(element, "a:IsIndexField", field->isIndexField());
    schemaXmlStr(element, "a:Constraint", field->constraint());
    schemaXmlStr(element, "a:ConstraintErrMsg", field->constraintErrMsg());
}

void TKCE4WriteEnumFieldSchemaToXMLAdapter::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    TKCE4WriteNormalDataFieldSchemaToXMLAdapter::Write(element, field);
    TIntf<IKTBEnumFieldSchema> e = schemaXmlAsk<IKTBEnumFieldSchema>(field, IID_IKTBEnumFieldSchema);
    // A field that does not offer the enum interface still gets written, with an empty list of
    // names.
    schemaXmlStr(element, "a:EnumNames", e ? e->enumNames() : QString());
}

// Builds on the data writer, not the normal one, so uniqueness, the index flag and the constraint
// expression are absent; only the constraint's message is written.
void TKCE4WriteNullExprDataFieldSchemaToXMLAdapter::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    TKCE4WriteDataFieldSchemaToXMLAdapter::Write(element, field);
    TIntf<IKTBNullExprDataFieldSchema> n = schemaXmlAsk<IKTBNullExprDataFieldSchema>(field, IID_IKTBNullExprDataFieldSchema);
    // Without the interface the flag is written as false and the expression as empty; the other
    // attributes do not depend on it.
    schemaXmlBool(element, "a:CalcResultApplyUpdateEnabled", n && n->calcResultApplyUpdateEnabled());
    schemaXmlStr(element, "a:NullExpr", n ? n->nullExpr() : QString());
    schemaXmlStr(element, "a:ConstraintErrMsg", field->constraintErrMsg());
}

// Has uniqueness like a normal field but no index flag or constraint expression. The master table,
// the aggregate flag and the relationship come from the foreign-key interface and fall back to
// empty, false and 0.
void TKCE4WriteForeignKeyFieldSchemaToXMLAdatper::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    TKCE4WriteDataFieldSchemaToXMLAdapter::Write(element, field);
    TIntf<IKTBForeignKeyFieldSchema> f = schemaXmlAsk<IKTBForeignKeyFieldSchema>(field, IID_IKTBForeignKeyFieldSchema);
    schemaXmlBool(element, "a:IsUnique", field->isUnique());
    schemaXmlStr(element, "a:IsUniqueErrMsg", field->isUniqueErrMsg());
    schemaXmlBool(element, "a:Aggregate", f && f->aggregate());
    schemaXmlStr(element, "a:MasterTableName", f ? f->masterTableName() : QString());
    schemaXmlInt(element, "a:Relationship", f ? f->relationship() : 0);
    schemaXmlStr(element, "a:ConstraintErrMsg", field->constraintErrMsg());
}

// Starts from the general writer, so a calculated field has no required, lookup, read-only or
// default attributes.
void TKCE4WriteCalcFieldSchemaToXMLAdapter::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    TKCE4WriteFieldSchemaToXMLAdapter::Write(element, field);
    TIntf<IKTBCalcFieldSchema> c = schemaXmlAsk<IKTBCalcFieldSchema>(field, IID_IKTBCalcFieldSchema);
    schemaXmlBool(element, "a:CalcResultApplyUpdateEnabled", c && c->calcResultApplyUpdateEnabled());
    schemaXmlStr(element, "a:CalcExpr", c ? c->calcExpr() : QString());
}

void TKCE4WriteNestedTableFieldSchemaToXMLAdapter::Write(IXMLNode *element, IKTBFieldSchema *field) const
{
    TKCE4WriteFieldSchemaToXMLAdapter::Write(element, field);
    // The node is added before the inner schema is asked for, so a nested field without one leaves
    // an empty "o:TableSchema".
    XMLNodePtr node = element->AddChild(QByteArrayLiteral("o:TableSchema"));
    TIntf<IKTBNestedTableFieldSchema> nested = schemaXmlAsk<IKTBNestedTableFieldSchema>(field, IID_IKTBNestedTableFieldSchema);
    TIntf<IKTBTableSchema> schema = nested ? TIntf<IKTBTableSchema>::Adopt(nested->nestedTableSchema()) : TIntf<IKTBTableSchema>();
    // Closes the recursion: the inner table passes through the same steps and counts as one more
    // level for the depth limit.
    if (schema)
        TKCE4WriteTableSchemaToXMLAdapter::Class()->WriteTableSchema(node.get(), schema.get());
}

// ---- registry

void KCE4FieldSchemaWriters::Register(int kind, const TKCE4WriteFieldSchemaToXMLAdapter *writer)
{
    // The map is created by the first registration. The guard also frees the lock when the error
    // below leaves the function.
    std::lock_guard<std::mutex> guard(g_schemaXmlRegistry.lock);
    if (!g_schemaXmlRegistry.writers)
        g_schemaXmlRegistry.writers = new std::map<int, const TKCE4WriteFieldSchemaToXMLAdapter *>();
    // A kind can be registered once only. A second writer for it raises an error, and the first
    // one stays in place.
    if (g_schemaXmlRegistry.writers->count(kind))
        RaiseKTBError(QStringLiteral("类型为%1的字段元数据类写入器已经注册").arg(kind), -1);
    (*g_schemaXmlRegistry.writers)[kind] = writer;
}

// Gives null both for an unknown kind and for a registry not filled yet or already finished. The
// returned writer can be used after the lock is gone, since the map only points to it.
const TKCE4WriteFieldSchemaToXMLAdapter *KCE4FieldSchemaWriters::Find(int kind)
{
    std::lock_guard<std::mutex> guard(g_schemaXmlRegistry.lock);
    if (!g_schemaXmlRegistry.writers)
        return nullptr;
    auto it = g_schemaXmlRegistry.writers->find(kind);
    return it == g_schemaXmlRegistry.writers->end() ? nullptr : it->second;
}

int KCE4FieldSchemaWriters::Count()
{
    std::lock_guard<std::mutex> guard(g_schemaXmlRegistry.lock);
    return g_schemaXmlRegistry.writers ? int(g_schemaXmlRegistry.writers->size()) : 0;
}

// Does nothing once any writer is registered. A writer for a further kind therefore has to be
// registered after this call; one registered earlier would keep all eight standard kinds out.
void KCE4FieldSchemaWriters::Startup()
{
    // Count and Register each take the lock themselves, so it must not be held here: std::mutex is
    // not recursive and the thread would block itself.
    if (Count() > 0)
        return;
    Register(0, TKCE4WritePrimaryKeyFieldSchemaToXMLAdapter::Class());
    Register(1, TKCE4WriteForeignKeyFieldSchemaToXMLAdatper::Class());
    Register(2, TKCE4WriteNormalDataFieldSchemaToXMLAdapter::Class());
    Register(3, TKCE4WriteEnumFieldSchemaToXMLAdapter::Class());
    Register(4, TKCE4WriteNullExprDataFieldSchemaToXMLAdapter::Class());
    Register(5, TKCE4WriteCalcFieldSchemaToXMLAdapter::Class());
    // Kind 6 shares the null-expression writer with kind 4; in the XML the two differ by their
    // FieldKind attribute.
    Register(6, TKCE4WriteNullExprDataFieldSchemaToXMLAdapter::Class());
    Register(7, TKCE4WriteNestedTableFieldSchemaToXMLAdapter::Class());
}

// Frees the map but not the writers, which are static objects. With the pointer back at null, Find
// gives null, Count gives 0, and Startup can fill the registry again; a second Finish is harmless.
void KCE4FieldSchemaWriters::Finish()
{
    std::lock_guard<std::mutex> guard(g_schemaXmlRegistry.lock);
    delete g_schemaXmlRegistry.writers;
    g_schemaXmlRegistry.writers = nullptr;
}
