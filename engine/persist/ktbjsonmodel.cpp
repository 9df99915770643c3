/*
 * Reads a model from a JSON text and writes it back. Loaded bytes are decoded as UTF-8 or GBK,
 * parsed and checked member by member before the model is cleared. Schemas are then built in
 * design mode, and for a later period the records follow once the model is in loading mode.
 * Thread-local step lists follow the member or item being read, so a refusal can be given a byte
 * and a line of the file. Saving walks the same structure outward, so member names and defaults
 * must agree in both halves and in the table of known names.
 */
#include "ktbjsonmodel.h"
#include "ksavefile.h"
#include "kcomstream.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kjsonutils.h"
#include "ktextfuncs.h"
#include "text/kgbkcodec.h"
#include "ktbcalcfieldschema.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbexception.h"
#include "ktbexprfieldschema.h"
#include "ktbextprops.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbforeignkeyschema.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecordtext.h"
#include "ktbruledefs.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbxmlwriter.h"
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <exception>
#include <vector>
#include <QSet>
#include <QVariant>
#include <cstring>
#include <QVector>
#include <algorithm>

namespace {

// Nested-table schemas deeper than this are refused before anything is read: the depth the
// writer writes, below the table's own schema.
constexpr int kMaxSchemaDepth = kKTBTextNestingDepth;

QString str(const char *text) { return QString::fromLatin1(text); }

// ---- where in the document a load stands ----

// The members and array items a load stands in, from the top-level object down, while a load
// runs on this thread; a refusal is said with the place of the innermost one in the file.
thread_local std::vector<QString> *t_place = nullptr;
// Filled once, by the innermost step that an exception leaves, because the outer steps shorten
// t_place as they unwind. loadBytes reads it in its catch block to find the offending value.
thread_local std::vector<QString> *t_failedAt = nullptr;

// One step into a member ("KTBModel") or an array item ("#2"); a refusal passing through keeps
// the steps it was raised in.
class PlaceStep {
public:
    // A member's step is its name after a dot, an item's its index after "#", so that a member
    // named "#1" is no item.
    explicit PlaceStep(const QString &member) : PlaceStep(QLatin1Char('.') + member, 0) {}
    explicit PlaceStep(int index) : PlaceStep(QLatin1Char('#') + QString::number(index), 0) {}
    // Steps unwind from the inside out, so when the first of them runs, t_place still holds the
    // whole path, for example ".KTBModel", ".c:Databases", "#0". That path is copied, and the
    // steps outside it find t_failedAt no longer empty and leave it alone.
    ~PlaceStep()
    {
        if (!t_place)
            return;
        // Comparing counts, rather than asking whether an exception is in flight, tells a step
        // left by a throw from one made and ended normally while another exception unwinds. A
        // count of 0 on entry and 1 here is a throw; 1 and 1 is a normal end. The copy must come
        // before the pop below, or the innermost step would be lost.
        if (std::uncaught_exceptions() > m_uncaught && t_failedAt && t_failedAt->empty())
            *t_failedAt = *t_place;
        t_place->pop_back();
    }
    // A copy would pop a second step for one push, and the place would no longer match the
    // reading.
    PlaceStep(const PlaceStep &) = delete;
    PlaceStep &operator=(const PlaceStep &) = delete;

private:
    // The unused int only tells this constructor from the public ones, which pass it a step
    // already marked with "." or "#".
    PlaceStep(const QString &step, int) : m_uncaught(std::uncaught_exceptions())
    {
        // Outside a tracked load, as when loadDocument is called on its own, there is no list and
        // the step does nothing. The destructor tests the same pointer, so it must not change
        // while a step lives.
        if (t_place)
            t_place->push_back(step);
    }
    // Exceptions in flight when the step was taken.
    int m_uncaught;
};

// Where each table schema and field schema read stands, while a load runs on this thread, for
// a refusal of one that comes after it is read, as the period's checks of a key, a master or
// enumeration names do.
thread_local QHash<const void *, std::vector<QString>> *t_objectPlaces = nullptr;

// Copies the current path under the object's address. If a later object is made at an address
// already noted, insert replaces the old entry, so the lookup gives the newer one.
void notePlace(const void *object)
{
    if (t_place && t_objectPlaces)
        t_objectPlaces->insert(object, *t_place);
}

// The offset in a JSON text (valid, as parsed) of the value the steps lead to, as far as they
// lead; from at, which stands on a value.
class JsonScanner {
public:
    explicit JsonScanner(const QByteArray &text) : m_text(text) {}

    // Walks from the top-level value and stops at the first step that leads nowhere, so a missing
    // member is placed at the object that lacks it. In {"KTBModel":{"a:Mode":9}} the steps
    // ".KTBModel" and ".a:Mode" move the offset from 0 to 12 to 22; without a:Mode the answer
    // would stay 12.
    qint64 find(const std::vector<QString> &steps)
    {
        qint64 at = blanks(0);
        for (const QString &step : steps) {
            // The first character decides the kind of step and mid(1) drops it: "#2" asks for
            // array item 2, ".a:Name" for the member a:Name.
            const qint64 next = step.startsWith(QLatin1Char('#')) ? item(at, step.mid(1).toInt()) : member(at, step.mid(1));
            if (next < 0)
                break;
            at = next;
        }
        return at;
    }

private:
    qint64 blanks(qint64 at) const
    {
        while (at < m_text.size() && (m_text[int(at)] == ' ' || m_text[int(at)] == '\t' || m_text[int(at)] == '\r' || m_text[int(at)] == '\n'))
            ++at;
        return at;
    }
    // Past a string starting at its quote.
    qint64 pastString(qint64 at) const
    {
        for (++at; at < m_text.size(); ++at) {
            if (m_text[int(at)] == '\\')
                ++at;
            else if (m_text[int(at)] == '"')
                return at + 1;
        }
        return at;
    }
    // Past any value.
    qint64 pastValue(qint64 at) const
    {
        at = blanks(at);
        if (at >= m_text.size())
            return at;
        const char c = m_text[int(at)];
        if (c == '"')
            return pastString(at);
        // A number, true, false or null holds none of these characters, so it ends at the first
        // one met.
        if (c != '{' && c != '[') {
            while (at < m_text.size() && !QByteArray(",}] \t\r\n").contains(m_text[int(at)]))
                ++at;
            return at;
        }
        // One counter serves both bracket kinds, because in a valid text they close in the order
        // they opened.
        int depth = 0;
        for (; at < m_text.size(); ++at) {
            const char d = m_text[int(at)];
            // Strings are passed over whole, so a bracket inside one does not change the depth.
            // The 1 taken off is given back by the loop's own step.
            if (d == '"')
                at = pastString(at) - 1;
            else if (d == '{' || d == '[')
                ++depth;
            else if ((d == '}' || d == ']') && --depth == 0)
                return at + 1;
        }
        return at;
    }
    // The value of the object's member of that name; -1 without one.
    qint64 member(qint64 at, const QString &name) const
    {
        if (at >= m_text.size() || m_text[int(at)] != '{')
            return -1;
        // The name is compared as bytes together with its quotes, so "a:Name" does not match
        // "a:NameSpace". A name written with escapes does not match either, and the place then
        // stays at the object around it.
        const QByteArray key = '"' + name.toUtf8() + '"';
        at = blanks(at + 1);
        while (at < m_text.size() && m_text[int(at)] == '"') {
            const qint64 keyEnd = pastString(at);
            // The result is kept until the colon and blanks are passed, so that the offset
            // returned is that of the value and not of the name.
            const bool match = m_text.mid(int(at), int(keyEnd - at)) == key;
            at = blanks(keyEnd);
            if (at < m_text.size() && m_text[int(at)] == ':')
                at = blanks(at + 1);
            if (match)
                return at;
            at = blanks(pastValue(at));
            if (at < m_text.size() && m_text[int(at)] == ',')
                at = blanks(at + 1);
        }
        return -1;
    }
    // The array's item of that index; -1 without one.
    qint64 item(qint64 at, int index) const
    {
        if (at >= m_text.size() || m_text[int(at)] != '[')
            return -1;
        at = blanks(at + 1);
        // Items are counted by passing over the whole values before the wanted one; an index past
        // the end reaches the closing bracket and gives -1.
        for (int i = 0; at < m_text.size() && m_text[int(at)] != ']'; ++i) {
            if (i == index)
                return at;
            at = blanks(pastValue(at));
            if (at < m_text.size() && m_text[int(at)] == ',')
                at = blanks(at + 1);
        }
        return -1;
    }

    // Held by reference, so the text must outlive the scanner. loadBytes makes a scanner for one
    // expression over parsed.utf8, which does.
    const QByteArray &m_text;
};

[[noreturn]] void wrongType(const QString &member, const char *expected)
{
    // Both filled in one pass: a member named "%s" stays as it is.
    ktbError(format(getKTBi18nStr(KTBJsonMsg::WrongMemberType), QList<QVariant>{member, QString::fromLatin1(expected)}),
             KTBCode::Unnumbered);
}

// ---- the member types the document check enforces ----

enum class Kind { Any, String, Bool, Number, Object, ObjectArray, StringArray };

// The named sets are asked before the prefixes, and that order matters. "a:Mode" is a number
// although other "a:" members are strings, "o:Records" is a string although "o:" means an object,
// and the rule holders are objects although "c:" means an array. A new member that breaks its
// prefix's rule must go into a set.
Kind memberKind(const QString &key)
{
    static const QSet<QString> numbers = {
        QStringLiteral("a:Mode"), QStringLiteral("TableKind"), QStringLiteral("FieldKind"),
        QStringLiteral("RecordsFormat"), QStringLiteral("a:DataType"), QStringLiteral("a:Precision"),
        QStringLiteral("a:StrLength"), QStringLiteral("a:LookupKind"), QStringLiteral("a:Relationship")};
    static const QSet<QString> booleans = {
        QStringLiteral("KTBModelNode"), QStringLiteral("a:LogCommand"), QStringLiteral("a:CommandEnable"),
        QStringLiteral("a:ApplyUpdateEnabled"), QStringLiteral("a:RowRefEnable"), QStringLiteral("a:IgnoreZero"),
        QStringLiteral("a:IsUniCode"), QStringLiteral("a:TrimSpace"), QStringLiteral("a:CaseSensitive"),
        QStringLiteral("a:Required"), QStringLiteral("a:IsUnique"), QStringLiteral("a:Aggregate"),
        QStringLiteral("a:IsIndexField"), QStringLiteral("a:CalcResultApplyUpdateEnabled"),
        QStringLiteral("a:CompressData")};
    // The holder "c:ReadOnlyRulesDefs" is an object, while "c:ReadOnlyRuleDefs", one letter
    // shorter, is the array inside it and falls under the "c:" rule below.
    static const QSet<QString> objects = {
        QStringLiteral("KTBModel"), QStringLiteral("c:InsertRuleDefs"), QStringLiteral("c:DeleteRuleDefs"),
        QStringLiteral("c:MoveRuleDefs"), QStringLiteral("c:ModifyRuleDefs"), QStringLiteral("c:ReadOnlyRulesDefs")};
    // SimpleDataIntf is a text here and not a boolean, because the writer stores it through
    // boolToStr.
    static const QSet<QString> strings = {
        QStringLiteral("DataFormatVersion"), QStringLiteral("BizVersion"), QStringLiteral("SimpleDataIntf"),
        QStringLiteral("o:Records")};
    if (numbers.contains(key))
        return Kind::Number;
    if (booleans.contains(key))
        return Kind::Bool;
    if (objects.contains(key))
        return Kind::Object;
    if (strings.contains(key))
        return Kind::String;
    if (key == QLatin1String("c:Records"))
        return Kind::StringArray;
    if (key.startsWith(QLatin1String("a:")) || key.startsWith(QLatin1String("xmlns:")))
        return Kind::String;
    if (key.startsWith(QLatin1String("o:")))
        return Kind::Object;
    if (key.startsWith(QLatin1String("c:")))
        return Kind::ObjectArray;
    // No name that knownMember accepts gets this far. A new member without a prefix must be added
    // to one of the sets, or its type goes unchecked.
    return Kind::Any;
}

void checkObject(const QJsonObject &object, int schemaDepth);

// Every member a writer writes and a reader reads: a name out of it is damage, whose member and
// what it held would be lost.
bool knownMember(const QString &key)
{
    // Built on the first call and shared afterwards. A member added to the writer must be added
    // here too, or the files it writes are refused on loading.
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const char *name :
             {"KTBModel", "KTBModelNode", "DataFormatVersion", "BizVersion", "SimpleDataIntf", "TableKind", "FieldKind",
              "RecordsFormat", "xmlns:a", "xmlns:c", "xmlns:o", "a:Aggregate", "a:AliasCode", "a:AliasName",
              "a:ApplyUpdateEnabled", "a:CalcExpr", "a:CalcResultApplyUpdateEnabled", "a:CaseSensitive", "a:Catalog",
              "a:Code", "a:CodeFieldName", "a:CommandEnable", "a:CompressData", "a:Constraint", "a:ConstraintErrMsg",
              "a:DataType", "a:DefaultExpr", "a:Description", "a:DescriptionFieldName", "a:DisplayName", "a:EnumNames",
              "a:ExtData", "a:FieldConstraint", "a:FieldName", "a:Hint", "a:IgnoreZero", "a:IsIndexField", "a:IsUniCode",
              "a:IsUnique", "a:IsUniqueErrMsg", "a:KeyValueMacroFriendTableNames", "a:LogCommand", "a:LookupCondition",
              "a:LookupDescription", "a:LookupKind", "a:LookupList", "a:LookupNullStr", "a:LookupResult", "a:LookupSQL",
              "a:LookupTableName", "a:MasterTableName", "a:Mode", "a:Name", "a:NameSpace", "a:NullExpr", "a:Precision",
              "a:PrimaryKeyMinVal", "a:ReadonlyExpr", "a:RecordConstraint", "a:RecordMacroFriendTableNames",
              "a:Relationship", "a:Remark", "a:Required", "a:RequiredErrMsg", "a:RequiredTriggerDLLFiles",
              "a:RowRefEnable", "a:StrLength", "a:TrimSpace", "a:Value", "a:ValueExpr", "a:ValueFieldName", "a:Version",
              "c:ConstDefs", "c:Databases", "c:DeleteRuleDefs", "c:ExtPropDefs", "c:FieldSchemas", "c:InsertRuleDefs",
              "c:ModifyRuleDefs", "c:MoveRuleDefs", "c:ReadOnlyRuleDefs", "c:ReadOnlyRulesDefs", "c:RecordCustomMacroDefs",
              "c:Records", "c:RuleDefs", "c:Scripts", "c:TableCustomMacroDefs", "c:Tables", "o:KeyValueMacroDef",
              "o:Records", "o:TableData", "o:TableSchema"})
            set.insert(QString::fromLatin1(name));
        return set;
    }();
    return names.contains(key);
}

// Checks one member and, through checkObject, what lies below it. schemaDepth is passed by value,
// so the increase for a table schema counts only for what that schema holds and not for its
// neighbours.
void checkMember(const QString &key, const QJsonValue &value, int schemaDepth)
{
    // Taken before the first test, so that an unknown name or a wrong type is placed at this very
    // member.
    const PlaceStep step(key);
    if (!knownMember(key))
        ktbErrorFmt(getKTBi18nStr(KTBJsonMsg::UnknownMember), key, KTBCode::Unnumbered);
    switch (memberKind(key)) {
    case Kind::Any: return;
    case Kind::String:
        if (!value.isString())
            wrongType(key, "a string");
        return;
    case Kind::Bool:
        if (!value.isBool())
            wrongType(key, "a boolean");
        return;
    case Kind::Number:
        if (!value.isDouble())
            wrongType(key, "a number");
        return;
    case Kind::Object:
        if (!value.isObject())
            wrongType(key, "an object");
        // The table's own schema makes the depth 1 and each nested one adds 1. With a limit of 32,
        // the 32nd nested schema reaches 33 and passes, and the next reaches 34 and is refused.
        // This bounds the recursion of the schema reader later on.
        if (key == QLatin1String("o:TableSchema") && ++schemaDepth > kMaxSchemaDepth + 1)
            ktbErrorFmt(getKTBi18nStr(KTBJsonMsg::TooDeep), QString::number(kMaxSchemaDepth), KTBCode::Unnumbered);
        checkObject(value.toObject(), schemaDepth);
        return;
    case Kind::StringArray:
        if (!value.isArray())
            wrongType(key, "an array");
        for (int i = 0; i < value.toArray().size(); ++i) {
            // Each item is a step of its own, so a wrong one is placed at its index and not at the
            // start of the array.
            const PlaceStep at(i);
            if (!value.toArray().at(i).isString())
                wrongType(key, "an array of strings");
        }
        return;
    case Kind::ObjectArray: {
        if (!value.isArray())
            wrongType(key, "an array");
        const QJsonArray items = value.toArray();
        for (int i = 0; i < items.size(); ++i) {
            const PlaceStep at(i);
            if (!items.at(i).isObject())
                wrongType(key, "an array of objects");
            checkObject(items.at(i).toObject(), schemaDepth);
        }
        return;
    }
    }
}

void checkObject(const QJsonObject &object, int schemaDepth)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        checkMember(it.key(), it.value(), schemaDepth);
}

// ---- reading; types are checked beforehand, missing members take their defaults ----

QString readStr(const QJsonObject &o, const char *name, const QString &def = QString())
{
    return readStrFromJSON(o, str(name), def);
}
bool readBool(const QJsonObject &o, const char *name, bool def) { return readBoolFromJSON(o, str(name), def); }
int readInt(const QJsonObject &o, const char *name, int def) { return readIntFromJSON(o, str(name), def); }
bool has(const QJsonObject &o, const char *name) { return o.contains(str(name)); }
// A missing member gives an undefined value, whose array and object forms are empty. Callers can
// therefore loop over it or read defaults from it without asking first whether it is there.
QJsonArray readArray(const QJsonObject &o, const char *name) { return o.value(str(name)).toArray(); }
QJsonObject readObject(const QJsonObject &o, const char *name) { return o.value(str(name)).toObject(); }

// Empties the list before looking at the document, so entries the list already had do not survive
// a document that leaves the member out. Each item is handed to fill, which inserts and sets the
// entry.
template <class List, class Fill> void readList(const QJsonObject &owner, const char *name, List *list, Fill fill)
{
    list->clear();
    if (owner.isEmpty() || !has(owner, name))
        return;
    for (const QJsonValue &item : readArray(owner, name))
        fill(item.toObject());
}

void readExtProps(const QJsonObject &owner, CKVNExtPropDefs *list)
{
    readList(owner, "c:ExtPropDefs", list, [&](const QJsonObject &item) {
        CKVNExtPropDef *def = list->insert(-1);
        def->setCode(readStr(item, "a:Code"));
        def->setValue(readStr(item, "a:Value"));
    });
}

void readConsts(const QJsonObject &owner, CKTBTableConstDefs *list)
{
    if (!list)
        return;
    readList(owner, "c:ConstDefs", list, [&](const QJsonObject &item) {
        CKTBConstDef *def = list->insertConst(-1);
        def->setCode(readStr(item, "a:Code"));
        def->setDescription(readStr(item, "a:Description"));
        def->setValue(readStr(item, "a:Value"));
    });
}

void readScripts(const QJsonObject &owner, CKTBScripts *list)
{
    readList(owner, "c:Scripts", list, [&](const QJsonObject &item) {
        CKTBScript *script = list->insertScript(-1);
        script->setName(readStr(item, "a:Name"));
        script->setText(readStr(item, "a:Value"));
    });
}

// Unlike readList this does not clear the list, because the table macros and the record macros are
// read one after the other into the same one, and clearing would drop the first group.
void readMacros(const QJsonObject &object, const char *name, CKTBCustomMacroDefs *list)
{
    if (!list)
        return;
    for (const QJsonValue &value : readArray(object, name)) {
        const QJsonObject item = value.toObject();
        IKTBCustomMacroDef *def = list->insert(-1);
        def->Release(); // the list holds its own reference
        def->setCode(readStr(item, "a:Code"));
        def->setAlias(readStr(item, "a:AliasCode"));
        def->setDescription(readStr(item, "a:Description"));
        def->setExpression(readStr(item, "a:ValueExpr"));
        def->setExtData(readStr(item, "a:ExtData"));
        def->setRemark(readStr(item, "a:Remark"));
    }
}

// The flag must agree with the list it comes with: true only for the list of read-only rules,
// whose entries carry two constraints, one for the record and one for the field, in place of the
// single one.
void readRuleList(const QJsonArray &items, CKTBRuleDefsBase *list, bool readonlyRules)
{
    if (!list)
        return;
    for (const QJsonValue &value : items) {
        const QJsonObject item = value.toObject();
        CKTBRuleDef *rule = list->insertRule(-1);
        rule->setName(readStr(item, "a:Name"));
        if (readonlyRules) {
            // The cast is not checked at run time, so a true flag with another kind of list would
            // read the rule as a type it is not.
            auto *readonly = static_cast<CKTBReadonlyRuleDef *>(rule);
            readonly->setRecordConstraint(readStr(item, "a:RecordConstraint"));
            readonly->setFieldConstraint(readStr(item, "a:FieldConstraint"));
        } else {
            rule->setConstraint(readStr(item, "a:Constraint"));
        }
        rule->setConstraintErrMsg(readStr(item, "a:ConstraintErrMsg"));
        rule->setRemark(readStr(item, "a:Remark"));
    }
}

// Gives the interface of a field kind, or null when the field is not of that kind. Callers test
// the result and pass over the members that belong to the interface.
template <class I> I *facet(CKTBFieldSchema *fs) { return dynamic_cast<I *>(fs); }

// Sets the parts shared by foreign key, data, enumeration and expression fields. Each setter is
// called even when its member is missing, so the field ends with the defaults and not with what it
// held before. writeLookupGroup is its counterpart and must cover the same members.
void readLookupGroup(const QJsonObject &o, CKTBFieldSchema *fs)
{
    fs->setRequired(readBool(o, "a:Required", false));
    fs->setRequiredErrMsg(readStr(o, "a:RequiredErrMsg"));
    fs->setLookupKind(readInt(o, "a:LookupKind", 0));
    fs->setLookupList(readStr(o, "a:LookupList"));
    fs->setLookupSQL(readStr(o, "a:LookupSQL"));
    fs->setLookupTableName(readStr(o, "a:LookupTableName"));
    fs->setLookupResult(readStr(o, "a:LookupResult"));
    fs->setLookupDescription(readStr(o, "a:LookupDescription"));
    fs->setLookupCondition(readStr(o, "a:LookupCondition"));
    fs->setLookupNullStr(readStr(o, "a:LookupNullStr"));
    fs->setReadonlyExpr(readStr(o, "a:ReadonlyExpr"));
    fs->setDefaultExpr(readStr(o, "a:DefaultExpr"));
}

void addExtProp(CKTBFieldSchema *fs, const QString &code, const QString &value)
{
    CKVNExtPropDef *def = fs->extPropDefsObject()->insert(-1);
    def->setCode(code);
    def->setValue(value);
}

// A computed field of the simple data form: a data field marked with its stored kind; an
// expression field's text and a null-expression field's mark get a companion data field after
// it, marked as added.
void convertToSimpleData(CKTBFieldSchema *fs, int storedKind)
{
    addExtProp(fs, QStringLiteral("_OriginFieldKind"), QString::number(storedKind));
    // A calculated field keeps its own name and data type and needs no companion, so the mark
    // above is all it gets.
    if (storedKind == fkCalc)
        return;
    // Both names are copied first, because an expression field is renamed below while its
    // companion still needs the original ones.
    const QString name = fs->fieldName();
    const QString display = fs->displayName();
    // A default or a lookup belongs to entering values, so these parts are emptied after
    // readLookupGroup filled them. The required flag, its message and the read-only expression are
    // left as they were read.
    fs->setDefaultExpr(QString());
    fs->setLookupKind(lkNone);
    fs->setLookupTableName(QString());
    fs->setLookupDescription(QString());
    fs->setLookupResult(QString());
    fs->setLookupList(QString());
    fs->setLookupSQL(QString());
    fs->setLookupCondition(QString());
    fs->setLookupNullStr(QString());
    CKTBFieldSchema *companion = fs->fieldSchemaList()->insertField(-1, fkNormalData);
    // Which of the two fields keeps the name depends on the kind. An expression field "Total"
    // becomes "_Total_Value" without a display name, and its companion is the text field "Total".
    // A null-expression field "Price" stays "Price", and its companion is the boolean
    // "_Price_DataIsNull".
    if (storedKind == fkExpr) {
        fs->setFieldName(QLatin1Char('_') + name + QStringLiteral("_Value"));
        fs->setDisplayName(QString());
        companion->setFieldName(name);
        companion->setDataType(dtText);
    } else {
        companion->setFieldName(QLatin1Char('_') + name + QStringLiteral("_DataIsNull"));
        companion->setDataType(dtBoolean);
    }
    // The companion gets the original display name in both cases; only the expression field above
    // loses its own.
    companion->setDisplayName(display);
    addExtProp(companion, QStringLiteral("_IsExtField"), QStringLiteral("True"));
}

QByteArray utf8WithoutBom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
}

// ---- writing ----

// Line breaks of multi-line texts as the text forms write them.
QString crToLfSpace(const QString &text)
{
    // The three helpers differ in the break they look for and the one they write. "a\rb" becomes
    // "a\n b" here and "a\r\nb" in crToCrLf, while crLfToLfSpace takes only the two-character
    // break and leaves a lone CR as it is. Each works on a copy, since replace changes the string
    // it is called on.
    QString out = text;
    return out.replace(QLatin1Char('\r'), QStringLiteral("\n "));
}
QString crToCrLf(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
}
QString crLfToLfSpace(const QString &text)
{
    QString out = text;
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n "));
}

void putStr(QJsonObject &o, const char *name, const QString &value) { writeStrToJSON(o, str(name), value, QString()); }
// The default must be the one the reader falls back to for a missing member, here and in putInt.
// a:TrimSpace and a:LogCommand are true on both sides and a:CommandEnable is false; a change on
// one side alone would alter models on their way through a file.
void putBool(QJsonObject &o, const char *name, bool value, bool def) { writeBoolToJSON(o, str(name), value, def); }
void putInt(QJsonObject &o, const char *name, int value, int def) { writeIntToJSON(o, str(name), value, def); }
void putArray(QJsonObject &o, const char *name, const QJsonArray &items)
{
    // An empty array is left out, which the reader takes for an empty list.
    if (!items.isEmpty())
        o.insert(str(name), items);
}
void putObject(QJsonObject &o, const char *name, const QJsonObject &value)
{
    if (!value.isEmpty())
        o.insert(str(name), value);
}

QJsonArray extPropsArray(CKVNExtPropDefs *list)
{
    QJsonArray items;
    // A null list counts as empty here and in the array builders below, and the empty result is
    // then dropped by putArray or putRules.
    const int count = list ? list->count() : 0;
    for (int i = 0; i < count; ++i) {
        CKVNExtPropDef *def = list->itemAt(i);
        QJsonObject item;
        putStr(item, "a:Code", crToLfSpace(def->code()));
        putStr(item, "a:Value", crToLfSpace(def->value()));
        items.append(item);
    }
    return items;
}

QJsonArray constsArray(CKTBTableConstDefs *list)
{
    QJsonArray items;
    const int count = list ? list->count() : 0;
    for (int i = 0; i < count; ++i) {
        CKTBConstDef *def = list->constAt(i);
        QJsonObject item;
        putStr(item, "a:Code", crToLfSpace(def->code()));
        putStr(item, "a:Description", crToLfSpace(def->description()));
        putStr(item, "a:Value", crToLfSpace(def->value()));
        items.append(item);
    }
    return items;
}

QJsonArray scriptsArray(CKTBScripts *list)
{
    QJsonArray items;
    const int count = list ? list->count() : 0;
    for (int i = 0; i < count; ++i) {
        CKTBScript *script = list->scriptAt(i);
        QJsonObject item;
        putStr(item, "a:Name", script->name());
        putStr(item, "a:Value", crLfToLfSpace(script->text()));
        items.append(item);
    }
    return items;
}

QJsonArray rulesArray(CKTBRuleDefsBase *list, bool readonlyRules)
{
    QJsonArray items;
    const int count = list ? list->ruleCount() : 0;
    for (int i = 0; i < count; ++i) {
        CKTBRuleDef *rule = list->ruleAt(i);
        QJsonObject item;
        putStr(item, "a:Name", rule->name());
        if (readonlyRules) {
            auto *readonly = static_cast<CKTBReadonlyRuleDef *>(rule);
            putStr(item, "a:RecordConstraint", readonly->recordConstraint());
            putStr(item, "a:FieldConstraint", readonly->fieldConstraint());
            // The remark's line breaks depend on the rule type: a line feed and a space for a
            // read-only rule, CR LF for the other rules below.
            putStr(item, "a:Remark", crToLfSpace(rule->remark()));
        } else {
            putStr(item, "a:Constraint", rule->constraint());
            putStr(item, "a:Remark", crToCrLf(rule->remark()));
        }
        putStr(item, "a:ConstraintErrMsg", crToLfSpace(rule->constraintErrMsg()));
        items.append(item);
    }
    return items;
}

// Wraps the rules one level deeper than the other lists, as "c:InsertRuleDefs" holding an object
// whose "c:RuleDefs" is the array. Without rules neither level is written, and the reader finds an
// empty array.
void putRules(QJsonObject &o, const char *collection, const char *member, CKTBRuleDefsBase *list, bool readonlyRules)
{
    const QJsonArray items = rulesArray(list, readonlyRules);
    if (items.isEmpty())
        return;
    QJsonObject holder;
    holder.insert(str(member), items);
    o.insert(str(collection), holder);
}

void writeLookupGroup(QJsonObject &o, CKTBFieldSchema *fs)
{
    putBool(o, "a:Required", fs->required(), false);
    putStr(o, "a:RequiredErrMsg", fs->requiredErrMsg());
    putInt(o, "a:LookupKind", fs->lookupKind(), 0);
    putStr(o, "a:LookupList", crToLfSpace(fs->lookupList()));
    putStr(o, "a:LookupSQL", fs->lookupSQL());
    putStr(o, "a:LookupTableName", fs->lookupTableName());
    putStr(o, "a:LookupResult", fs->lookupResult());
    putStr(o, "a:LookupDescription", fs->lookupDescription());
    putStr(o, "a:LookupCondition", fs->lookupCondition());
    putStr(o, "a:LookupNullStr", fs->lookupNullStr());
    putStr(o, "a:ReadonlyExpr", fs->readonlyExpr());
    putStr(o, "a:DefaultExpr", fs->defaultExpr());
}

} // namespace

// ---- document text ----

namespace {
// A refusal with the byte and the line of the file where it stands. One substitution, so that
// a reason holding "%1" of the file's own text keeps it and the place.
QString placedAt(const QString &reason, const QByteArray &bytes, qint64 at)
{
    at = qBound<qint64>(0, at, bytes.size());
    const int line = bytes.left(int(at)).count('\n') + 1;
    return getKTBi18nStr(KTBJsonMsg::At).arg(reason, QString::number(at), QString::number(line));
}

QString notJsonModel(const QString &reason, const QByteArray &bytes, qint64 at)
{
    return placedAt(getKTBi18nStr(KTBJsonMsg::NotJson).arg(reason), bytes, at);
}

// How a text stands as UTF-8: the first byte that belongs to no sequence (-1 without one), and
// the damage its bytes of no sequence take.
struct Utf8Scan {
    // How many changed bytes at the least would leave the bytes of no sequence: one changed byte
    // leaves such bytes within three of it on either side, seven bytes in all.
    int damage = 0;
    // Offset in the scanned bytes, after a byte-order mark if the file has one; parseJson adds the
    // mark's length.
    int firstBad = -1;
};

// inSequence, when given, is set for every byte of a sequence of more than one byte.
Utf8Scan scanUtf8(const QByteArray &bytes, std::vector<bool> *inSequence = nullptr)
{
    Utf8Scan scan;
    if (inSequence)
        inSequence->assign(size_t(bytes.size()), false);
    // Start of the stretch of seven bytes that was counted last.
    int damageFrom = 0;
    const int n = bytes.size();
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    // The bound is tested first, so a sequence cut off by the end of the text counts as none and
    // nothing is read past it.
    const auto follows = [&](int at, uchar low, uchar high) { return at < n && p[at] >= low && p[at] <= high; };
    for (int i = 0; i < n;) {
        const uchar b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // C0 and C1 are left out, as they could only begin overlong forms of ASCII characters.
        // Like a lone continuation byte or a byte above F4, they leave the length at 0.
        if (b >= 0xC2 && b <= 0xDF)
            length = follows(i + 1, 0x80, 0xBF) ? 2 : 0;
        else if (b >= 0xE0 && b <= 0xEF) {
            // No overlong form, no surrogate.
            const uchar low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
            length = follows(i + 1, low, high) && follows(i + 2, 0x80, 0xBF) ? 3 : 0;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // A second byte below 90 after F0 would be an overlong form, and one above 8F after F4
            // would go past U+10FFFF, the last code point.
            const uchar low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
            length = follows(i + 1, low, high) && follows(i + 2, 0x80, 0xBF) && follows(i + 3, 0x80, 0xBF) ? 4 : 0;
        }
        if (length == 0) {
            // Bytes close together count as one change. With the first bad byte at 10, those at 12
            // and 16 belong to the same stretch, because 16 - 10 is 6; one at 17 starts the next,
            // and damage becomes 2.
            if (scan.firstBad < 0 || i - damageFrom > 6) {
                ++scan.damage;
                damageFrom = i;
            }
            if (scan.firstBad < 0)
                scan.firstBad = i;
            // Only this one byte is passed, so that a whole sequence starting right after it is
            // still recognised.
            ++i;
            continue;
        }
        if (inSequence)
            std::fill(inSequence->begin() + i, inSequence->begin() + i + length, true);
        i += length;
    }
    return scan;
}

// How a text stands as GBK: its characters outside the ones a model's texts are made of
// (GB2312's symbols and Chinese, rows A1 to A9 and B0 to F7, and GBK's symbol rows A840 to
// A9A0) with its bytes of no GBK character, and the first of those (-1 without one).
struct GbkScan {
    QString text;
    int uncommon = 0;
    int firstNonGbk = -1;
    // Read against the UTF-8 reading: common characters all of whose bytes belong to no UTF-8
    // sequence, which a GBK text is made of and a UTF-8 one holds only where it was changed;
    // and rare characters or bytes of none that hold a byte of a UTF-8 sequence, which is what a
    // UTF-8 text's characters read as GBK make and a GBK text holds only by chance.
    int commonOutside = 0;
    int rareInSequences = 0;
};

// Both bytes decide: B0 A1 is common, since its lead lies in B0 to F7 and its trail is at least
// A1. A trail below A1 is accepted only after A8 or A9, where the symbol rows stand.
bool commonGbkPair(uchar lead, uchar trail)
{
    if (trail >= 0xA1 && trail <= 0xFE)
        return (lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7 && !(lead == 0xD7 && trail >= 0xFA));
    return (lead == 0xA8 || lead == 0xA9) && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F;
}

GbkScan scanGbk(const QByteArray &bytes, const std::vector<bool> &inSequence)
{
    GbkScan scan;
    scan.text = kgbk::decode(bytes);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const int n = bytes.size();
    // Asks beyond the end are answered with false, which the second byte of a pair can need at the
    // end of the text.
    const auto sequenceAt = [&](int at) { return at < n && inSequence[size_t(at)]; };
    int at = 0;
    for (const QChar c : qAsConst(scan.text)) {
        const ushort u = c.unicode();
        if (at >= n)
            break;
        if (p[at] < 0x80) {
            ++at;
        } else if ((u >= 0xF780 && u <= 0xF7FF) || (u == 0x20AC && p[at] == 0x80)) {
            // A byte of no character, or the lone byte the codec reads as the euro sign.
            if (u != 0x20AC && scan.firstNonGbk < 0)
                scan.firstNonGbk = at;
            ++scan.uncommon;
            if (sequenceAt(at))
                ++scan.rareInSequences;
            ++at;
        } else {
            // One byte of the pair inside a UTF-8 sequence is enough, because a misread UTF-8 text
            // shifts its pairs across the borders of its three-byte characters.
            const bool inUtf8 = sequenceAt(at) || sequenceAt(at + 1);
            if (at + 1 >= n || !commonGbkPair(p[at], p[at + 1])) {
                ++scan.uncommon;
                if (inUtf8)
                    ++scan.rareInSequences;
            } else if (!inUtf8) {
                ++scan.commonOutside;
            }
            at += 2;
        }
    }
    return scan;
}


// A JSON string's text between its quotes, escapes read.
QString jsonStringText(const char *data, int size)
{
    // Without a backslash the bytes are the text, which is the usual case for member names.
    if (!memchr(data, '\\', size_t(size)))
        return QString::fromUtf8(data, size);
    QString out;
    // Start of the plain run not yet copied; it is decoded as one piece when an escape or the end
    // is reached.
    int from = 0;
    for (int i = 0; i < size; ++i) {
        if (data[i] != '\\')
            continue;
        out += QString::fromUtf8(data + from, i - from);
        const char c = i + 1 < size ? data[i + 1] : 0;
        int skip = 2;
        switch (c) {
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'u':
            out += QChar(ushort(QByteArray(data + i + 2, qMin(4, size - i - 2)).toUInt(nullptr, 16)));
            skip = 6;
            break;
        // For a quote, a backslash or a slash the escaped character stands for itself.
        default: out += QLatin1Char(c); break;
        }
        i += skip - 1;
        from = i + 1;
    }
    return out + QString::fromUtf8(data + from, size - from);
}

// The offset of the first member of an object in a valid JSON text whose name an earlier
// member of that object has; -1 when none. Its name goes to name.
qint64 repeatedMember(const QByteArray &text, QString *name)
{
    // One entry for each object or array still open. An inner object has its own set of names, so
    // the same name at two levels is no repetition.
    struct Open {
        bool object;
        QSet<QString> names;
    };
    std::vector<Open> open;
    // True only where a member name can stand: right after "{" and after a comma directly inside
    // an object. Strings that are values or array items come while it is false and are not taken
    // for names.
    bool keyNext = false;
    const int n = text.size();
    const char *p = text.constData();
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '"') {
            int end = i + 1;
            // A backslash moves two bytes on, so an escaped quote does not end the string.
            while (end < n && p[end] != '"')
                end += p[end] == '\\' ? 2 : 1;
            if (keyNext && !open.empty() && open.back().object) {
                const QString key = jsonStringText(p + i + 1, end - i - 1);
                if (open.back().names.contains(key)) {
                    *name = key;
                    return i;
                }
                open.back().names.insert(key);
            }
            keyNext = false;
            i = end;
        } else if (c == '{' || c == '[') {
            open.push_back({c == '{', {}});
            keyNext = c == '{';
        } else if (c == '}' || c == ']') {
            if (!open.empty())
                open.pop_back();
            keyNext = false;
        } else if (c == ',') {
            // After a nested value closes, the innermost open entry is again the one around it, so
            // this comma is judged by the right container.
            keyNext = !open.empty() && open.back().object;
        }
    }
    return -1;
}

// A file's text as it was parsed: UTF-8, or the 8-bit code page turned into it.
struct ParsedJson {
    // Left empty when error is set.
    QJsonDocument document;
    QByteArray utf8;
    // Length of the byte-order mark in the file, 3 or 0; utf8 does not hold it.
    int bom = 0;
    bool gbk = false;
    QString error; // the file is no JSON text, or no text of one code: why and where

    // The byte of the file that holds the parsed text's byte at.
    qint64 fileByte(qint64 at) const
    {
        // A GBK text is measured by encoding the part before the place again. Two Chinese
        // characters take 6 bytes in utf8 and 4 in the file, so at 6 gives byte 4. at must stand
        // between characters, or the cut one would be counted wrongly.
        return bom + (gbk ? kgbk::encode(QString::fromUtf8(utf8.left(int(at)))).size() : at);
    }
};

// Reports a refusal through error instead of raising it, so that ktbParseModelJson can hand it to
// its caller and loadBytes can raise it. The steps are fixed in order: settle the encoding, escape
// U+FEFF, parse, then look for repeated names in a text known to be valid.
ParsedJson parseJson(const QByteArray &bytes)
{
    ParsedJson parsed;
    const QByteArray body = utf8WithoutBom(bytes);
    parsed.bom = bytes.size() - body.size();
    // A file of blanks alone gets a reason of its own, placed at its end, instead of the parser's
    // message.
    if (body.trimmed().isEmpty()) {
        parsed.error = notJsonModel(getKTBi18nStr(KTBJsonMsg::Empty), bytes, bytes.size());
        return parsed;
    }
    // The writers wrote UTF-8 or, before, the 8-bit code page, and the file says neither: the
    // whole text decides. A text that is UTF-8 throughout is UTF-8 (a byte-order mark says so
    // too). Otherwise each reading asks for something rare: as UTF-8, bytes changed after the
    // writer (at least one for each stretch of seven bytes that holds bytes of no sequence); as
    // GBK, characters no model text is made of, or bytes of none. A GBK text holds such
    // stretches wherever it holds Chinese (only some of its pairs happen to be sequences of
    // UTF-8) and next to no rare characters; a UTF-8 text with a changed byte holds one such
    // stretch, and read as GBK half its characters are rare. The reading that asks for less is
    // the file's; a tie is damage, never a recoding.
    const Utf8Scan scan = scanUtf8(body);
    // The mark settles the encoding, so a bad byte is damage and GBK is not considered.
    if (scan.firstBad >= 0 && parsed.bom > 0) {
        parsed.error = notJsonModel(getKTBi18nStr(KTBJsonMsg::NotUtf8), bytes, parsed.bom + scan.firstBad);
        return parsed;
    }
    if (scan.firstBad >= 0) {
        // The scan is run again with the map of sequences only now, so a text that is UTF-8
        // throughout does not pay for it.
        std::vector<bool> inSequence;
        scanUtf8(body, &inSequence);
        GbkScan gbk = scanGbk(body, inSequence);
        // A GBK text whose characters outside the common ones (names such as 王堃) are as many as
        // the stretches of its UTF-8 misreading is still GBK where its common characters stand
        // apart from any UTF-8 sequence and no rare one holds a byte of a sequence, which a
        // UTF-8 text read as GBK shows wherever one of its characters is left whole.
        const bool gbkText = gbk.uncommon < scan.damage || (gbk.firstNonGbk < 0 && gbk.rareInSequences == 0 && gbk.commonOutside > 0);
        // One changed byte in a UTF-8 text of Chinese gives a damage of 1 against many rare GBK
        // characters, and the text ends here. The refusal names the first bad UTF-8 byte, where
        // the change is most likely to be found.
        if (!gbkText) {
            parsed.error = notJsonModel(getKTBi18nStr(KTBJsonMsg::NotUtf8), bytes, parsed.bom + scan.firstBad);
            return parsed;
        }
        if (gbk.firstNonGbk >= 0) {
            parsed.error = notJsonModel(getKTBi18nStr(KTBJsonMsg::NotGbk), bytes, parsed.bom + gbk.firstNonGbk);
            return parsed;
        }
        parsed.gbk = true;
        // From here on the text is UTF-8 whatever the file held; fileByte undoes this for places.
        parsed.utf8 = gbk.text.toUtf8();
    } else {
        parsed.utf8 = body;
    }
    // The parser drops a U+FEFF that starts a string, taking it for a byte-order mark; written as
    // an escape it is the character. A JSON text holds one nowhere but in a string.
    const QByteArray mark("\xEF\xBB\xBF");
    QVector<int> marks; // where each stands in utf8
    for (int at = parsed.utf8.indexOf(mark); at >= 0; at = parsed.utf8.indexOf(mark, at + 3))
        marks.append(at);
    QByteArray escaped = parsed.utf8;
    if (!marks.isEmpty()) {
        escaped.clear();
        // The mark takes 3 bytes and its escape 6, hence 3 more for each.
        escaped.reserve(parsed.utf8.size() + 3 * marks.size());
        int from = 0;
        for (const int at : marks) {
            escaped.append(parsed.utf8.constData() + from, at - from).append("\\ufeff");
            from = at + 3;
        }
        escaped.append(parsed.utf8.constData() + from, parsed.utf8.size() - from);
    }
    // The escaped text's place as the text's: three bytes more for each escape before it.
    const auto unescaped = [&](qint64 offset) {
        // With one mark at 10 the escape fills bytes 10 to 15 of the escaped text. Offset 16
        // becomes 13, the byte after the mark, and offset 12, inside the escape, is held at 10 by
        // qMax. Offset 10 or less is not changed.
        qint64 at = offset;
        for (int i = 0; i < marks.size() && marks.at(i) + 3 * i < offset; ++i)
            at = qMax<qint64>(marks.at(i), offset - 3 * (i + 1));
        return at;
    };
    QJsonParseError error;
    parsed.document = QJsonDocument::fromJson(escaped, &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset goes back through both changes, first the escapes and then the encoding,
        // before it is a byte of the file.
        parsed.error = notJsonModel(error.errorString(), bytes, parsed.fileByte(unescaped(error.offset)));
        return parsed;
    }
    // The parser keeps the last of two members of one name.
    QString name;
    const qint64 repeated = repeatedMember(escaped, &name);
    if (repeated >= 0) {
        // Dropped, so that a caller looking at the document alone does not take one of the two
        // members for the file's content.
        parsed.document = QJsonDocument();
        parsed.error = placedAt(format(getKTBi18nStr(KTBJsonMsg::RepeatedMember), name, QStringLiteral("%s")), bytes,
                                parsed.fileByte(unescaped(repeated)));
    }
    return parsed;
}
} // namespace

// On a refusal the document is null and error holds the reason with its place. On success error is
// set to an empty string, so a text left from an earlier call does not remain.
QJsonDocument ktbParseModelJson(const QByteArray &bytes, QString *error)
{
    ParsedJson parsed = parseJson(bytes);
    if (error)
        *error = parsed.error;
    return parsed.document;
}

QByteArray ktbModelJsonBytes(const QJsonDocument &document) { return document.toJson(QJsonDocument::Indented); }

void ktbCheckModelJson(const QJsonObject &root) { checkObject(root, 0); }

// ---- entry points ----

void ktbLoadModelJsonFile(CKTBModel *model, const QString &path, bool simpleDataIntf, bool delayBuildParser)
{
    // Set on the model as well as on the reader: the reader's flag decides how fields and records
    // are read, the model's is what the model keeps and what the writer stores.
    model->setSimpleDataIntf(simpleDataIntf);
    CKTBModelJSONReader(simpleDataIntf).loadFile(model, path, delayBuildParser);
}

void ktbLoadModelJsonDevice(CKTBModel *model, QIODevice *device, bool simpleDataIntf, bool delayBuildParser)
{
    model->setSimpleDataIntf(simpleDataIntf);
    CKTBModelJSONReader(simpleDataIntf).loadDevice(model, device, delayBuildParser);
}

void ktbSaveModelJsonFile(CKTBModel *model, const QString &path, bool compressRecords)
{
    // Comes before the text is built, so a model nested too deeply is refused without the target
    // file being opened.
    ktbCheckNestingForSave(model, KTBNestingForm::Json);
    QJsonObject root;
    root.insert(QStringLiteral("KTBModel"), CKTBModelJSONWriter::modelObject(model, compressRecords));
    const QByteArray bytes = ktbModelJsonBytes(QJsonDocument(root));
    saveFileAtomically(path, [&](QIODevice *file) {
        // write gives -1 or a smaller count on failure, and both differ from the size. The
        // device's reason is raised together with the path.
        if (file->write(bytes) != bytes.size())
            ktbError(file->errorString() + QStringLiteral("\r\n") + path, -1);
    });
}

// ---- model reader ----

void CKTBModelJSONReader::loadFile(CKTBModel *model, const QString &path, bool delayBuildParser)
{
    const QFileInfo info(path);
    // A directory fails this test too and is reported like a missing file.
    if (!info.isFile())
        ktbErrorFmt(getKTBi18nStr(KTBModelMsg::FileNotExist), path, KTBCode::Unnumbered);
    // Looks for a file beside the model with ".log" added to the whole name, as "m.json.log" for
    // "m.json". loadModelObject does without its shortcuts when there is one. The device road does
    // not set this.
    m_logFileExists = QFileInfo(info.absoluteFilePath() + QStringLiteral(".log")).isFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ktbError(file.errorString() + QStringLiteral("\r\n") + path, KTBCode::Unnumbered);
    loadBytes(model, file.readAll(), delayBuildParser);
}

void CKTBModelJSONReader::loadDevice(CKTBModel *model, QIODevice *device, bool delayBuildParser)
{
    QByteArray bytes;
    // A device that can seek is read from its start wherever it stands; a sequential one is read
    // from its present position. No device, or a failed seek, leaves the bytes empty, and
    // parseJson refuses them as an empty text.
    if (device && (device->isSequential() || device->seek(0)))
        bytes = device->readAll();
    loadBytes(model, bytes, delayBuildParser);
}

void CKTBModelJSONReader::loadBytes(CKTBModel *model, const QByteArray &bytes, bool delayBuildParser)
{
    // The file is judged whole, parsed and its members checked, before anything is built; a
    // refusal of what a member holds is said with the place of the innermost object read.
    const ParsedJson parsed = parseJson(bytes);
    if (!parsed.error.isEmpty())
        ktbError(parsed.error, KTBCode::Unnumbered);
    // Declared outside the try block, because the catch block reads them after the steps have
    // unwound.
    std::vector<QString> place, failedAt;
    QHash<const void *, std::vector<QString>> objectPlaces;
    // Puts the thread's pointers in place and gives the earlier ones back at the end, so a load
    // started inside another one on the same thread does not disturb the outer one's places.
    struct Track {
        std::vector<QString> *place, *failedAt;
        QHash<const void *, std::vector<QString>> *objects;
        Track(std::vector<QString> *p, std::vector<QString> *f, QHash<const void *, std::vector<QString>> *o)
            : place(t_place), failedAt(t_failedAt), objects(t_objectPlaces)
        {
            t_place = p;
            t_failedAt = f;
            t_objectPlaces = o;
        }
        ~Track()
        {
            t_place = place;
            t_failedAt = failedAt;
            t_objectPlaces = objects;
        }
    };
    try {
        // Must be declared before the steps below: locals end in reverse order, and the steps'
        // destructors still need t_place and t_failedAt.
        const Track track(&place, &failedAt, &objectPlaces);
        const QJsonObject root = parsed.document.object();
        const QJsonValue object = root.value(QStringLiteral("KTBModel"));
        // Asks only whether the member is there. One of another type passes on to the check below,
        // which names the type it expected.
        if (!parsed.document.isObject() || !root.contains(QStringLiteral("KTBModel")))
            ktbError(getKTBi18nStr(KTBJsonMsg::NotJson).arg(getKTBi18nStr(KTBJsonMsg::NoModel)), KTBCode::Unnumbered);
        // The reader has not cleared the model yet, so a document refused up to here does not cost
        // the model its content.
        ktbCheckModelJson(root);
        if (object.toObject().isEmpty()) {
            const PlaceStep step(QStringLiteral("KTBModel"));
            ktbError(getKTBi18nStr(KTBJsonMsg::NotJson).arg(getKTBi18nStr(KTBJsonMsg::EmptyModel)), KTBCode::Unnumbered);
        }
        const PlaceStep step(QStringLiteral("KTBModel"));
        loadModel(model, object.toObject(), delayBuildParser);
    } catch (const KVNException &e) {
        // Already placed, perhaps by a record reader; a second place would only confuse the
        // message.
        if (ktbSaysWhere(e.message()))
            throw;
        // A schema refused where no step of its own was taken is said where it stands.
        const void *object = nullptr;
        if (const auto *field = dynamic_cast<const KTBFieldSchemaException *>(&e))
            object = field->object();
        else if (const auto *table = dynamic_cast<const KTBTableSchemaException *>(&e))
            object = table->object();
        // The noted place is taken only when it lies deeper on the same path. With failedAt at
        // ".KTBModel" and the schema noted under ".c:Databases", "#0", ".c:Tables", "#2", the
        // longer path wins. One on another branch is ignored, and so is a null object, for which
        // there is no entry.
        const auto known = objectPlaces.constFind(object);
        if (known != objectPlaces.constEnd() && known->size() > failedAt.size() &&
            std::equal(failedAt.begin(), failedAt.end(), known->begin()))
            failedAt = *known;
        const qint64 at = parsed.fileByte(JsonScanner(parsed.utf8).find(failedAt));
        // The code is carried over, but the exception's own class is not, so callers must not rely
        // on catching a schema exception from here.
        throw KTBException(placedAt(e.message(), bytes, at), e.code());
    }
}

// Takes a document parsed elsewhere. There are no bytes to point into, so refusals from here carry
// no place, and a repeated name can no longer be seen.
void CKTBModelJSONReader::loadDocument(CKTBModel *model, const QJsonDocument &document, bool delayBuildParser)
{
    const QJsonValue object = document.object().value(QStringLiteral("KTBModel"));
    if (!document.isObject() || !object.isObject() || object.toObject().isEmpty())
        ktbError(getKTBi18nStr(KTBJsonMsg::NotJson)
                     .arg(getKTBi18nStr(object.isObject() ? KTBJsonMsg::EmptyModel : KTBJsonMsg::NoModel)),
                 KTBCode::Unnumbered);
    ktbCheckModelJson(document.object());
    loadModel(model, object.toObject(), delayBuildParser);
}

// m_pending maps bare table pointers to their JSON objects. It is emptied on both ways out, so a
// reader used again cannot find an entry for a table that is gone.
void CKTBModelJSONReader::loadModel(CKTBModel *model, const QJsonObject &object, bool delayBuildParser)
{
    try {
        loadModelObject(model, object, delayBuildParser);
    } catch (...) {
        m_pending.clear();
        throw;
    }
    m_pending.clear();
}

namespace {
// Whether a table of the model object holds a record; the first one's name, in document order,
// goes to name.
bool tableWithRecords(const QJsonObject &object, QString *name)
{
    for (const QJsonValue &database : readArray(object, "c:Databases"))
        for (const QJsonValue &table : readArray(database.toObject(), "c:Tables")) {
            // Records in either form count, as lines or as a compressed block; empty ones do not.
            const QJsonObject data = readObject(table.toObject(), "o:TableData");
            if (!readArray(data, "c:Records").isEmpty() || !readStr(data, "o:Records").isEmpty()) {
                *name = readStr(readObject(table.toObject(), "o:TableSchema"), "a:Name");
                return true;
            }
        }
    return false;
}
} // namespace

void CKTBModelJSONReader::loadModelObject(CKTBModel *model, const QJsonObject &object, bool delayBuildParser)
{
    // Taken now because readModel puts the model into design. It is the mode returned to at the
    // end when the document states none.
    const int previousMode = model->mode();
    const bool hasMode = has(object, "a:Mode");
    const int fileMode = readInt(object, "a:Mode", 1);
    {
        const PlaceStep step(QStringLiteral("a:Mode"));
        // A mode is a whole number: 0.5 is none, where its whole part would drop the records.
        const double given = object.value(QStringLiteral("a:Mode")).toDouble(1);
        if (fileMode < mDesign || fileMode > mOperating || given != double(fileMode))
            ktbErrorFmt(getKTBi18nStr(KTBJsonMsg::InvalidMode), object.value(QStringLiteral("a:Mode")).toVariant().toString(),
                        KTBCode::Unnumbered);
        if (fileMode == mDesign) {
            QString table;
            if (tableWithRecords(object, &table))
                ktbErrorFmt(getKTBi18nStr(KTBJsonMsg::DesignWithRecords), table, KTBCode::Unnumbered);
        }
    }

    {
        // True only where the document itself states the operating period. The scope covers the
        // reading of the schemas, which is where the checks of simple fields are made.
        const KTBSimpleLoadEndsOperating ends(hasMode && fileMode == mOperating);
        readModel(model, object);
    }
    // readModel has left the model in design, and tables with records were refused above, so
    // nothing remains to be read.
    if (fileMode == mDesign)
        return;
    if (!hasMode) {
        // A design model is written without its mode; one that holds a table no other period can
        // hold (one without fields, a key or a value) has no record either, and stays in design.
        QString table;
        // For a model with records a failing change of mode is not swallowed: the same call below
        // raises it.
        if (!tableWithRecords(object, &table)) {
            try {
                model->setMode(mLoading);
            } catch (const KVNException &) {
                return;
            }
        }
    }

    model->setMode(mLoading);
    CKTBContext *context = model->context();
    // The shortcuts are taken only when the load ends in operation and no log file lies beside the
    // model.
    const bool optimise = fileMode == mOperating && !m_logFileExists;
    // Both settings belong to the context and outlast this method unless undone, which is why the
    // catch block and the normal end each reset them.
    context->setSkipFieldRefresh(optimise);
    context->setSuspendDeferredRules(optimise);
    try {
        // Databases and tables stand in the model in the order of the document.
        const PlaceStep databases(QStringLiteral("c:Databases"));
        for (int d = 0; d < model->databaseCount(); ++d) {
            const PlaceStep atDatabase(d);
            const PlaceStep tablesStep(QStringLiteral("c:Tables"));
            // The walk goes through the model and not through m_pending, so records are read in
            // document order and the indexes d and i are also the steps of the place.
            CKTBTables *tables = model->databaseAt(d)->tableList();
            for (int i = 0; i < tables->count(); ++i) {
                const PlaceStep atTable(i);
                CKTBTable *table = tables->tableAt(i);
                auto pending = m_pending.find(table);
                if (pending == m_pending.end())
                    continue;
                CKTBTableJSONReader(m_versionText, m_version, m_simpleDataIntf).readRecords(pending.value(), table);
                // A key given twice, which the operating period refuses, in any period.
                ktbCheckTableKeys(table);
                m_pending.erase(pending);
            }
        }
        // Set only now, because readModel forced it to false for the schemas, and ahead of the
        // last change of mode so that it holds during it.
        model->setDelayBuildParser(delayBuildParser);
        model->setMode(hasMode ? fileMode : previousMode);
    } catch (...) {
        context->setSkipFieldRefresh(false);
        context->setSuspendDeferredRules(false);
        throw;
    }
    context->setSkipFieldRefresh(false);
    context->setSuspendDeferredRules(false);
}

void CKTBModelJSONReader::readModel(CKTBModel *model, const QJsonObject &object)
{
    // Design mode comes first, then the old content is cleared. From here on a refusal leaves the
    // model without its earlier databases.
    model->setMode(mDesign);
    model->setDelayBuildParser(false);
    model->clear();
    // The writer stores the version under both names. a:Version is asked only when the other
    // member is missing, not when it is empty.
    m_versionText = has(object, "DataFormatVersion") ? readStr(object, "DataFormatVersion") : readStr(object, "a:Version");
    m_version = evaluateVersion(m_versionText);
    model->setBizVersion(readStr(object, "BizVersion"));
    // The document can turn the model's flag on but not off. The reader's own m_simpleDataIntf,
    // which decides how fields are converted, stays as the caller gave it.
    if (has(object, "SimpleDataIntf") && strToBool(readStr(object, "SimpleDataIntf")))
        model->setSimpleDataIntf(true);
    model->setName(readStr(object, "a:Name", QStringLiteral("Model")));
    model->setAliasName(readStr(object, "a:AliasName"));
    model->setDisplayName(readStr(object, "a:DisplayName"));
    model->setExtData(readStr(object, "a:ExtData"));
    readExtProps(object, model->extPropDefsObj());
    model->setRemark(readStr(object, "a:Remark"));
    model->setRequiredTriggerDLLFiles(readStr(object, "a:RequiredTriggerDLLFiles"));
    readConsts(object, model->constDefsObj());
    const PlaceStep databases(QStringLiteral("c:Databases"));
    const QJsonArray items = readArray(object, "c:Databases");
    for (int d = 0; d < items.size(); ++d) {
        const PlaceStep at(d);
        const QJsonValue value = items.at(d);
        CKTBDatabase *database = model->newDatabase(QString(), QString());
        // This reference keeps the database alive while it is read and added, and is given back on
        // both ways out. The database joins the model only after it was read whole, so a refused
        // one is not left in it half built.
        database->AddRef();
        try {
            readDatabase(database, value.toObject());
            model->addDatabase(database);
        } catch (...) {
            database->Release();
            throw;
        }
        database->Release();
    }
}

void CKTBModelJSONReader::readDatabase(CKTBDatabase *database, const QJsonObject &object)
{
    database->tableList()->clear();
    if (object.isEmpty())
        return;
    // The names are taken from the document only where the database has none; readModel creates it
    // with empty ones, so there they are set.
    if (database->name().isEmpty())
        database->setName(readStr(object, "a:Name"));
    if (database->aliasName().isEmpty())
        database->setAliasName(readStr(object, "a:AliasName"));
    database->setDisplayName(readStr(object, "a:DisplayName"));
    database->setExtData(readStr(object, "a:ExtData"));
    readExtProps(object, database->extPropDefList());
    readScripts(object, database->scriptList());
    database->setRemark(readStr(object, "a:Remark"));
    database->setLogCommand(readBool(object, "a:LogCommand", true));
    readConsts(object, database->constDefList());
    const PlaceStep tables(QStringLiteral("c:Tables"));
    const QJsonArray items = readArray(object, "c:Tables");
    for (int t = 0; t < items.size(); ++t) {
        const PlaceStep at(t);
        const QJsonObject tableObject = items.at(t).toObject();
        const int kind = readInt(tableObject, "TableKind", tkNormalTable);
        // Only normal and property tables stand on their own.
        if (kind != tkNormalTable && kind != tkPropTable)
            ktbErrorFmtInt(getKTBi18nStr(KTBMsg::TableTypeNotCreatable), kind, KTBCode::TableTypeNotCreatable);
        CKTBTable *table = database->tableList()->newTable(kind);
        try {
            // Kept for the second pass, since records are read only when all schemas stand. A
            // QJsonObject shares its data, so this copies no records.
            m_pending.insert(table, tableObject);
            CKTBTableJSONReader(m_versionText, m_version, m_simpleDataIntf).readSchema(tableObject, table);
            database->tableList()->add(table);
        } catch (...) {
            // The entry goes before the table's reference is released, so m_pending keeps no
            // pointer to a table that was refused.
            m_pending.remove(table);
            table->Release();
            throw;
        }
        table->Release();
    }
}

// ---- table reader ----

void CKTBTableJSONReader::readSchema(const QJsonObject &tableObject, CKTBTable *table)
{
    // A table without this member keeps the schema it was created with.
    const PlaceStep step(QStringLiteral("o:TableSchema"));
    if (has(tableObject, "o:TableSchema"))
        CKTBTableSchemaJSONReader(m_versionText, m_version, m_simpleDataIntf)
            .read(readObject(tableObject, "o:TableSchema"), table->schema());
}

void CKTBTableJSONReader::readRecords(const QJsonObject &tableObject, CKTBTable *table)
{
    if (!table || !has(tableObject, "o:TableData"))
        return;
    const PlaceStep step(QStringLiteral("o:TableData"));
    const QJsonObject data = readObject(tableObject, "o:TableData");
    KTBKeyProviderPause pause(table);
    // The flag and the form of the records agree in every file a writer wrote: records a
    // reader would pass by are damage. A compressed table without records has the flag alone.
    const bool compressed = readBool(data, "a:CompressData", false);
    // Either member alone marks the line form. If one of the pair was lost, the test further down
    // refuses the file instead of reading the table as empty.
    const bool lines = has(data, "c:Records") || has(data, "RecordsFormat");
    // Compressed data may not hold lines, and uncompressed data may not hold a block.
    if (compressed ? lines : has(data, "o:Records"))
        ktbError(getKTBi18nStr(KTBJsonMsg::RecordsForm), KTBCode::Unnumbered);
    if (compressed) {
        if (!has(data, "o:Records"))
            return;
        const PlaceStep block(QStringLiteral("o:Records"));
        ktbReadTableBlockText(readStr(data, "o:Records"), table, m_version, m_simpleDataIntf);
        return;
    }
    if (!lines)
        return;
    // Both members are needed and the format must be 1; a missing RecordsFormat reads as 0 and is
    // refused too.
    if (!has(data, "c:Records") || readInt(data, "RecordsFormat", 0) != 1)
        ktbError(getKTBi18nStr(KTBJsonMsg::RecordsForm), KTBCode::Unnumbered);
    const PlaceStep list(QStringLiteral("c:Records"));
    // One reader serves all lines of the table.
    KTBRecordTextReader reader(table, m_version, m_simpleDataIntf);
    const QJsonArray texts = readArray(data, "c:Records");
    for (int r = 0; r < texts.size(); ++r) {
        const PlaceStep at(r);
        // A property table's one record: a second text would take its place.
        if (r > 0 && table->tableKind() == tkPropTable)
            ktbErrorFmt(getKTBi18nStr(KTBJsonMsg::PropertyRecords), table->name(), KTBCode::Unnumbered);
        reader.readRecordText(texts.at(r).toString());
    }
}

// ---- table-schema reader ----

void CKTBTableSchemaJSONReader::read(const QJsonObject &o, CKTBTableSchema *schema)
{
    // The cast fixes which base's address becomes the key. A class with several bases can have
    // several addresses, and loadBytes compares plain pointers. Noted first, so that the place is
    // known even if a later line here raises.
    notePlace(static_cast<IKTBTableSchema *>(schema));
    schema->setNameSpace(readStr(o, "a:NameSpace"));
    schema->setName(readStr(o, "a:Name"));
    schema->setAliasName(readStr(o, "a:AliasName"));
    schema->setDisplayName(readStr(o, "a:DisplayName"));
    schema->setCatalog(readStr(o, "a:Catalog"));
    schema->setRemark(readStr(o, "a:Remark"));
    schema->setExtData(readStr(o, "a:ExtData"));
    schema->setCommandEnable(readBool(o, "a:CommandEnable", false));
    schema->setApplyUpdateEnabled(readBool(o, "a:ApplyUpdateEnabled", true));
    // Kept as text in the document, because a JSON number is a double and holds whole numbers
    // exactly only up to 2^53. A text that is no number gives 0.
    schema->setPrimaryKeyMinVal(QVariant(qulonglong(strToUInt64Def(readStr(o, "a:PrimaryKeyMinVal", QStringLiteral("0")), 0))));
    schema->setRowRefEnable(readBool(o, "a:RowRefEnable", false));
    schema->setKeyValueMacroFriendTableNames(has(o, "a:KeyValueMacroFriendTableNames")
                                                 ? readStr(o, "a:KeyValueMacroFriendTableNames")
                                                 : readStr(o, "a:RecordMacroFriendTableNames"));
    readExtProps(o, schema->extPropDefsObject());

    // The simple data form keeps the fields too, its computed ones turned into data fields;
    // without them no record could be read.
    CKTBFieldSchemas *fields = schema->fieldSchemaList();
    const PlaceStep fieldsStep(QStringLiteral("c:FieldSchemas"));
    const QJsonArray items = readArray(o, "c:FieldSchemas");
    for (int f = 0; f < items.size(); ++f) {
        const PlaceStep at(f);
        const QJsonObject item = items.at(f).toObject();
        // A missing kind means a primary key, which is why the writer puts FieldKind on every
        // field, even that one.
        const int storedKind = readInt(item, "FieldKind", fkPrimaryKey);
        const bool computed = storedKind == fkExpr || storedKind == fkCalc || storedKind == fkNullExprData;
        // In the simple form a computed field is created as a data field, but its stored kind goes
        // along to readFieldSchema, which chooses the members to read by it. Fields of other kinds
        // are created as stored.
        CKTBFieldSchema *fs = fields->insertField(-1, m_simpleDataIntf && computed ? fkNormalData : storedKind);
        notePlace(static_cast<IKTBFieldSchema *>(fs));
        readFieldSchema(item, fs, storedKind);
        // These two checks read the document's item, since the data field made in its place has
        // nowhere to keep the expression.
        if (m_simpleDataIntf && storedKind == fkNullExprData)
            ktbCheckSimpleNullExpr(readBool(item, "a:Required", false), readStr(item, "a:NullExpr"));
        if (m_simpleDataIntf && storedKind == fkCalc)
            ktbCheckSimpleCalcExpr(fs, readStr(item, "a:CalcExpr"));
    }
    // Macros, and the rules further down, are left out of the simple form; constants and the
    // key-value definition are read in both.
    if (!m_simpleDataIntf) {
        // Both groups go into one list; the writer parts them again by recordLevel().
        readMacros(o, "c:TableCustomMacroDefs", schema->customMacroDefsObject());
        readMacros(o, "c:RecordCustomMacroDefs", schema->customMacroDefsObject());
    }
    if (has(o, "o:KeyValueMacroDef")) {
        const QJsonObject def = readObject(o, "o:KeyValueMacroDef");
        if (CKTBKeyValueMacroSchema *kv = schema->keyValueMacroSchema()) {
            kv->setCodeFieldName(readStr(def, "a:CodeFieldName"));
            kv->setDescriptionFieldName(readStr(def, "a:DescriptionFieldName"));
            kv->setValueFieldName(readStr(def, "a:ValueFieldName"));
        }
    }
    readConsts(o, schema->constDefsObject());
    if (!m_simpleDataIntf)
        readRules(o, schema);
}

void CKTBTableSchemaJSONReader::readRules(const QJsonObject &o, CKTBTableSchema *schema)
{
    readRuleList(readArray(readObject(o, "c:InsertRuleDefs"), "c:RuleDefs"), schema->insertRuleDefsObject(), false);
    readRuleList(readArray(readObject(o, "c:DeleteRuleDefs"), "c:RuleDefs"), schema->deleteRuleDefsObject(), false);
    readRuleList(readArray(readObject(o, "c:MoveRuleDefs"), "c:RuleDefs"), schema->moveRuleDefsObject(), false);
    readRuleList(readArray(readObject(o, "c:ModifyRuleDefs"), "c:RuleDefs"), schema->modifyRuleDefsObject(), false);
    // Two layouts are read: the array inside its holder, as the writer makes it, or the array
    // directly on the schema. The holder wins when both are there.
    const QJsonArray readonlyRules = has(o, "c:ReadOnlyRulesDefs")
                                         ? readArray(readObject(o, "c:ReadOnlyRulesDefs"), "c:ReadOnlyRuleDefs")
                                         : readArray(o, "c:ReadOnlyRuleDefs");
    readRuleList(readonlyRules, schema->readonlyRuleDefsObject(), true);
}

void CKTBTableSchemaJSONReader::readFieldSchema(const QJsonObject &o, CKTBFieldSchema *fs, int storedKind)
{
    const int kind = storedKind;
    fs->setFieldName(readStr(o, "a:FieldName"));
    fs->setAliasName(readStr(o, "a:AliasName"));
    fs->setDisplayName(readStr(o, "a:DisplayName"));
    fs->setHint(readStr(o, "a:Hint"));
    fs->setRemark(readStr(o, "a:Remark"));
    fs->setExtData(readStr(o, "a:ExtData"));
    // The writer leaves this flag out for a calculated field, so the reader does not set it from a
    // default.
    if (kind != fkCalc)
        fs->setApplyUpdateEnabled(readBool(o, "a:ApplyUpdateEnabled", true));
    // Clears the field's list first, so it must run before convertToSimpleData adds its marks,
    // which would otherwise be lost.
    readExtProps(o, fs->extPropDefsObject());
    const int dataType = readInt(o, "a:DataType", dtString);
    // Type and parts are judged before setDataType, so a field is not given a type its kind or its
    // members contradict. The field name is already set, because the refusals use it.
    ktbCheckReadFieldType(fs->fieldName(), kind, dataType);
    // Hands the check a way to ask which members the document holds, since defaults read from
    // missing ones would hide the difference.
    ktbCheckTypeParts(fs->fieldName(), dataType, [&](const char *part) { return has(o, part); });
    fs->setDataType(dataType);
    if (dataType == dtDecimal) {
        fs->setPrecision(ktbReadPrecision(fs->fieldName(), readInt(o, "a:Precision", 0)));
        fs->setIgnoreZero(readBool(o, "a:IgnoreZero", false));
    }
    if (dataType == dtString || dataType == dtText) {
        fs->setIsUniCode(readBool(o, "a:IsUniCode", false));
        fs->setStrLength(ktbReadStrLength(fs->fieldName(), readInt(o, "a:StrLength", 0)));
        fs->setTrimSpace(readBool(o, "a:TrimSpace", true));
        fs->setCaseSensitive(readBool(o, "a:CaseSensitive", false));
    }
    // Goes by the stored kind and not by the field's own, which differ for converted fields in the
    // simple form.
    switch (kind) {
    case fkPrimaryKey:
        fs->setIsUniqueErrMsg(readStr(o, "a:IsUniqueErrMsg"));
        break;
    case fkForeignKey:
        readLookupGroup(o, fs);
        fs->setIsUnique(readBool(o, "a:IsUnique", false));
        fs->setIsUniqueErrMsg(readStr(o, "a:IsUniqueErrMsg"));
        if (IKTBForeignKeyFieldSchema *fk = facet<IKTBForeignKeyFieldSchema>(fs)) {
            fk->setAggregate(readBool(o, "a:Aggregate", false));
            fk->setMasterTableName(readStr(o, "a:MasterTableName"));
            fk->setRelationship(readInt(o, "a:Relationship", 0));
        }
        fs->setConstraintErrMsg(readStr(o, "a:ConstraintErrMsg"));
        break;
    case fkNormalData:
    case fkEnum:
        readLookupGroup(o, fs);
        fs->setIsIndexField(readBool(o, "a:IsIndexField", false));
        fs->setIsUnique(readBool(o, "a:IsUnique", false));
        fs->setIsUniqueErrMsg(readStr(o, "a:IsUniqueErrMsg"));
        fs->setConstraint(readStr(o, "a:Constraint"));
        fs->setConstraintErrMsg(readStr(o, "a:ConstraintErrMsg"));
        if (kind == fkEnum)
            if (IKTBEnumFieldSchema *e = facet<IKTBEnumFieldSchema>(fs))
                e->setEnumNames(readStr(o, "a:EnumNames"));
        break;
    case fkExpr:
    case fkNullExprData:
        readLookupGroup(o, fs);
        // The conversion comes after the lookup group is read because it empties most of that
        // group again; the other way round the lookups would return.
        if (m_simpleDataIntf) {
            convertToSimpleData(fs, kind);
            break;
        }
        // One branch serves both kinds, and the cast decides whether this field has a null
        // expression to fill.
        if (IKTBNullExprDataFieldSchema *x = facet<IKTBNullExprDataFieldSchema>(fs)) {
            x->setCalcResultApplyUpdateEnabled(readBool(o, "a:CalcResultApplyUpdateEnabled", false));
            x->setNullExpr(readStr(o, "a:NullExpr"));
        }
        fs->setConstraintErrMsg(readStr(o, "a:ConstraintErrMsg"));
        break;
    case fkCalc:
        if (m_simpleDataIntf) {
            convertToSimpleData(fs, kind);
            break;
        }
        if (IKTBCalcFieldSchema *c = facet<IKTBCalcFieldSchema>(fs)) {
            c->setCalcResultApplyUpdateEnabled(readBool(o, "a:CalcResultApplyUpdateEnabled", false));
            c->setCalcExpr(readStr(o, "a:CalcExpr"));
        }
        break;
    case fkNestedTable:
        // Recursion into the nested table, which notes its own place. Its depth is already bounded
        // by checkMember on both the byte and the document road.
        if (has(o, "o:TableSchema") && fs->nestedTableSchema()) {
            const PlaceStep step(QStringLiteral("o:TableSchema"));
            CKTBTableSchemaJSONReader(m_versionText, m_version, m_simpleDataIntf)
                .read(readObject(o, "o:TableSchema"), fs->nestedTableSchema());
        }
        break;
    default:
        break;
    }
}

// ---- writer ----

QJsonObject CKTBModelJSONWriter::modelObject(CKTBModel *model, bool compressRecords)
{
    QJsonObject o;
    // This member and the three xmlns ones are constants; the reader checks their types and makes
    // no other use of them.
    o.insert(QStringLiteral("KTBModelNode"), true);
    o.insert(QStringLiteral("DataFormatVersion"), model->version());
    o.insert(QStringLiteral("a:Version"), model->version());
    putStr(o, "BizVersion", model->bizVersion());
    o.insert(QStringLiteral("SimpleDataIntf"), boolToStr(model->simpleDataIntf(), true));
    o.insert(QStringLiteral("xmlns:a"), QStringLiteral("attribute"));
    o.insert(QStringLiteral("xmlns:c"), QStringLiteral("collection"));
    o.insert(QStringLiteral("xmlns:o"), QStringLiteral("object"));
    putStr(o, "a:Name", model->name());
    putStr(o, "a:AliasName", model->aliasName());
    putStr(o, "a:DisplayName", model->displayName());
    putStr(o, "a:ExtData", model->extData());
    putArray(o, "c:ExtPropDefs", extPropsArray(model->extPropDefsObj()));
    putStr(o, "a:Remark", crToLfSpace(model->remark()));
    putStr(o, "a:RequiredTriggerDLLFiles", model->requiredTriggerDLLFiles());
    putArray(o, "c:ConstDefs", constsArray(model->constDefsObj()));
    const int mode = model->mode();
    // A design model is written without a mode, and loadModelObject relies on this when it meets a
    // document that has none.
    if (mode != mDesign && mode != -1)
        o.insert(QStringLiteral("a:Mode"), mode);
    QJsonArray databases;
    for (CKTBDatabase *database : model->databaseList())
        databases.append(databaseObject(database, compressRecords));
    // Inserted directly, so a model without databases still has an empty array here, unlike the
    // lists that go through putArray.
    o.insert(QStringLiteral("c:Databases"), databases);
    return o;
}

QJsonObject CKTBModelJSONWriter::databaseObject(CKTBDatabase *database, bool compressRecords)
{
    QJsonObject o;
    putStr(o, "a:Name", database->name());
    putStr(o, "a:AliasName", database->aliasName());
    putStr(o, "a:DisplayName", database->displayName());
    putStr(o, "a:ExtData", database->extData());
    putArray(o, "c:ExtPropDefs", extPropsArray(database->extPropDefList()));
    putArray(o, "c:Scripts", scriptsArray(database->scriptList()));
    putStr(o, "a:Remark", crToLfSpace(database->remark()));
    putBool(o, "a:LogCommand", database->logCommandFlag(), true);
    putArray(o, "c:ConstDefs", constsArray(database->constDefList()));
    QJsonArray tables;
    CKTBTables *list = database->tableList();
    for (int i = 0; i < list->count(); ++i)
        tables.append(tableObject(list->tableAt(i), compressRecords));
    putArray(o, "c:Tables", tables);
    return o;
}

QJsonObject CKTBModelJSONWriter::tableObject(CKTBTable *table, bool compressRecords)
{
    QJsonObject o;
    // Written for a normal table as well, although the reader takes that kind when the member is
    // missing.
    o.insert(QStringLiteral("TableKind"), table->tableKind());
    putObject(o, "o:TableSchema", tableSchemaObject(table->schema()));
    putObject(o, "o:TableData", tableDataObject(table, compressRecords));
    return o;
}

// Calls itself through fieldSchemaObject for nested tables. ktbSaveModelJsonFile checks the depth
// beforehand; modelObject does not, so another caller has to do it to get a file that can be read
// back.
QJsonObject CKTBModelJSONWriter::tableSchemaObject(CKTBTableSchema *schema)
{
    QJsonObject o;
    putStr(o, "a:NameSpace", schema->nameSpace());
    putStr(o, "a:Name", schema->name());
    putStr(o, "a:AliasName", schema->aliasName());
    putStr(o, "a:DisplayName", schema->displayName());
    putStr(o, "a:Catalog", schema->catalog());
    putStr(o, "a:Remark", crToLfSpace(schema->remark()));
    putStr(o, "a:ExtData", schema->extData());
    putBool(o, "a:CommandEnable", schema->commandEnable(), false);
    putBool(o, "a:ApplyUpdateEnabled", schema->applyUpdateEnabled(), true);
    // A schema without a primary key has no minimum; other kinds than numbers have none in
    // this form.
    const quint64 minimum = schema->primaryKeyFieldSchema() ? schema->primaryKeyMinVal().toULongLong() : 0;
    writeUInt64ToJSON(o, QStringLiteral("a:PrimaryKeyMinVal"), minimum, 0);
    putBool(o, "a:RowRefEnable", schema->rowRefEnable(), false);
    putStr(o, "a:KeyValueMacroFriendTableNames", schema->keyValueMacroFriendTableNames());
    putArray(o, "c:ExtPropDefs", extPropsArray(schema->extPropDefsObject()));

    QJsonArray tableMacros;
    QJsonArray recordMacros;
    if (CKTBCustomMacroDefs *macros = schema->customMacroDefsObject()) {
        for (int i = 0; i < macros->count(); ++i) {
            CKTBCustomMacroDef *def = macros->macroAt(i);
            QJsonObject item;
            putStr(item, "a:Code", crToLfSpace(def->code()));
            putStr(item, "a:AliasCode", crToLfSpace(def->alias()));
            putStr(item, "a:Description", crToLfSpace(def->description()));
            putStr(item, "a:ValueExpr", crToLfSpace(def->expression()));
            putStr(item, "a:ExtData", crToLfSpace(def->extData()));
            putStr(item, "a:Remark", crToLfSpace(def->remark()));
            // The level chooses the array: 0 for the table, 1 for the record. A macro of another
            // level goes into neither.
            const int level = def->recordLevel();
            if (level == 0)
                tableMacros.append(item);
            else if (level == 1)
                recordMacros.append(item);
        }
    }
    putArray(o, "c:TableCustomMacroDefs", tableMacros);
    putArray(o, "c:RecordCustomMacroDefs", recordMacros);
    if (CKTBKeyValueMacroSchema *kv = schema->keyValueMacroSchema()) {
        QJsonObject def;
        putStr(def, "a:CodeFieldName", kv->codeFieldName());
        putStr(def, "a:DescriptionFieldName", kv->descriptionFieldName());
        putStr(def, "a:ValueFieldName", kv->valueFieldName());
        putObject(o, "o:KeyValueMacroDef", def);
    }
    putArray(o, "c:ConstDefs", constsArray(schema->constDefsObject()));
    putRules(o, "c:InsertRuleDefs", "c:RuleDefs", schema->insertRuleDefsObject(), false);
    putRules(o, "c:DeleteRuleDefs", "c:RuleDefs", schema->deleteRuleDefsObject(), false);
    putRules(o, "c:MoveRuleDefs", "c:RuleDefs", schema->moveRuleDefsObject(), false);
    putRules(o, "c:ModifyRuleDefs", "c:RuleDefs", schema->modifyRuleDefsObject(), false);
    putRules(o, "c:ReadOnlyRulesDefs", "c:ReadOnlyRuleDefs", schema->readonlyRuleDefsObject(), true);

    QJsonArray fields;
    CKTBFieldSchemas *list = schema->fieldSchemaList();
    for (int i = 0; i < list->count(); ++i)
        fields.append(fieldSchemaObject(list->fieldAt(i)));
    putArray(o, "c:FieldSchemas", fields);
    return o;
}

// Mirrors readFieldSchema case by case. A member added to one kind here needs its line under the
// same kind there, or it is lost on loading.
QJsonObject CKTBModelJSONWriter::fieldSchemaObject(CKTBFieldSchema *fs)
{
    QJsonObject o;
    const int kind = fs->fieldKind();
    const int dataType = fs->dataType();
    o.insert(QStringLiteral("FieldKind"), kind);
    putStr(o, "a:FieldName", fs->fieldName());
    putStr(o, "a:AliasName", fs->aliasName());
    putStr(o, "a:DisplayName", fs->displayName());
    putStr(o, "a:Hint", crToLfSpace(fs->hint()));
    putStr(o, "a:Remark", crToLfSpace(fs->remark()));
    putStr(o, "a:ExtData", fs->extData());
    if (kind != fkCalc)
        putBool(o, "a:ApplyUpdateEnabled", fs->applyUpdateEnabled(), true);
    putArray(o, "c:ExtPropDefs", extPropsArray(fs->extPropDefsObject()));
    putInt(o, "a:DataType", dataType, dtString);
    // Precision and text parts are written only for the types that have them, because
    // ktbCheckTypeParts refuses them on a field of another type.
    if (dataType == dtDecimal) {
        putInt(o, "a:Precision", fs->precision(), 0);
        putBool(o, "a:IgnoreZero", fs->ignoreZero(), false);
    }
    if (dataType == dtString || dataType == dtText) {
        putBool(o, "a:IsUniCode", fs->isUniCode(), false);
        // No declared length is left out, as the XML writer leaves it (a 255 would refuse longer texts).
        putInt(o, "a:StrLength", fs->strLength(), 0);
        putBool(o, "a:TrimSpace", fs->trimSpace(), true);
        putBool(o, "a:CaseSensitive", fs->caseSensitive(), false);
    }
    switch (kind) {
    case fkPrimaryKey:
        putStr(o, "a:IsUniqueErrMsg", fs->isUniqueErrMsg());
        break;
    case fkForeignKey: {
        writeLookupGroup(o, fs);
        putBool(o, "a:IsUnique", fs->isUnique(), false);
        putStr(o, "a:IsUniqueErrMsg", fs->isUniqueErrMsg());
        if (IKTBForeignKeyFieldSchema *fk = facet<IKTBForeignKeyFieldSchema>(fs)) {
            putBool(o, "a:Aggregate", fk->aggregate(), false);
            putStr(o, "a:MasterTableName", fk->masterTableName());
            putInt(o, "a:Relationship", fk->relationship(), 0);
        }
        putStr(o, "a:ConstraintErrMsg", crToLfSpace(fs->constraintErrMsg()));
        break;
    }
    case fkNormalData:
    case fkEnum:
        writeLookupGroup(o, fs);
        putBool(o, "a:IsIndexField", fs->isIndexField(), false);
        putBool(o, "a:IsUnique", fs->isUnique(), false);
        putStr(o, "a:IsUniqueErrMsg", fs->isUniqueErrMsg());
        putStr(o, "a:Constraint", fs->constraint());
        putStr(o, "a:ConstraintErrMsg", crToLfSpace(fs->constraintErrMsg()));
        if (kind == fkEnum)
            if (IKTBEnumFieldSchema *e = facet<IKTBEnumFieldSchema>(fs)) {
                QString names = e->enumNames();
                // A name list kept with CR between its entries is written with bars: "Red\rGreen"
                // becomes "Red|Green". names is a copy, so the field's own list stays as it is.
                putStr(o, "a:EnumNames", names.replace(QLatin1Char('\r'), QLatin1Char('|')));
            }
        break;
    case fkExpr:
    case fkNullExprData:
        writeLookupGroup(o, fs);
        if (IKTBNullExprDataFieldSchema *x = facet<IKTBNullExprDataFieldSchema>(fs)) {
            putBool(o, "a:CalcResultApplyUpdateEnabled", x->calcResultApplyUpdateEnabled(), false);
            putStr(o, "a:NullExpr", crToLfSpace(x->nullExpr()));
        }
        putStr(o, "a:ConstraintErrMsg", crToLfSpace(fs->constraintErrMsg()));
        break;
    case fkCalc:
        if (IKTBCalcFieldSchema *c = facet<IKTBCalcFieldSchema>(fs)) {
            putBool(o, "a:CalcResultApplyUpdateEnabled", c->calcResultApplyUpdateEnabled(), false);
            putStr(o, "a:CalcExpr", crToLfSpace(c->calcExpr()));
        }
        break;
    case fkNestedTable:
        // A nested schema with nothing to write is left out, and the reader then keeps the one the
        // field was created with.
        if (CKTBTableSchema *nested = fs->nestedTableSchema())
            putObject(o, "o:TableSchema", tableSchemaObject(nested));
        break;
    default:
        break;
    }
    return o;
}

// Writes one of the two forms readRecords accepts and does not mix them: a flag with a block, or
// RecordsFormat with an array of lines.
QJsonObject CKTBModelJSONWriter::tableDataObject(CKTBTable *table, bool compressRecords)
{
    QJsonObject o;
    putBool(o, "a:CompressData", compressRecords, false);
    const int count = table->recordCount();
    // With compression the flag alone remains, which the reader takes for an empty table. Without
    // it the object is empty, and tableObject leaves o:TableData out.
    if (count == 0)
        return o;
    if (compressRecords) {
        o.insert(QStringLiteral("o:Records"), QString::fromLatin1(ktbXmlTableRecordBlock(table, true)));
        return o;
    }
    // Must go with c:Records and be 1, or readRecords refuses the table.
    o.insert(QStringLiteral("RecordsFormat"), 1);
    KTBXmlRecordTexts texts;
    texts.xmlText = false; // JSON strings carry every character
    texts.domWriter = true;
    QJsonArray records;
    // One line for each record, in table order. For a property table the reader accepts a single
    // one.
    for (int i = 0; i < count; ++i)
        records.append(texts.recordText(table->recordAt(i)));
    o.insert(QStringLiteral("c:Records"), records);
    return o;
}
