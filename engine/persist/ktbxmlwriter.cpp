/*
 * Turns a model, or one table, into XML by a single walk over its objects that can drive two
 * targets, a streaming writer or a DOM tree. The walk decides which elements appear, in what order
 * and with which line break rewriting; the sink decides how an element, an attribute and a table's
 * records are laid down. Records leave as comma-joined value texts or as Base64 of compressed
 * binary images. Property texts are checked before they are written, so an exception names the
 * object whose text XML cannot carry. The model entries check the nesting depth first, then write
 * the root attributes, then start the walk.
 */
#include "ktbxmlwriter.h"
#include "ksavefile.h"
#include "kbufferedstream.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "kdomhelpers.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktbcalcfieldschema.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktextfuncs.h"
#include "text/kgbkcodec.h"
#include "ktbcontainer.h"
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
#include "ktbrecord.h"
#include "ktbruledefs.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbxmlnames.h"
#include "kxmlstreamwriter.h"
#include "kzlibdevice.h"
#include <QDomDocument>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {
using namespace KTBXml;
using B = KTBXmlBreaks;

const char *const kNodeNull = "XML Node field cannot be null";
const char *const kOnlyTempTable = "Only temporary table can use current operation";
// Compared with the size of the gathered record images before compression, and only after a whole
// record was added. A chunk can therefore exceed 4 MiB by part of its last record, and a record is
// never split between two chunks.
constexpr qint64 kChunkBytes = 4194304;

// What one write is told: compress the records, write every property, write data.
struct Switches {
    bool compress;
    // When false, a table schema is cut to its name space and name, a database to its name and
    // tables, and the model to its version, name and databases.
    bool full;
    // Also governs the model's Mode element, so a document written without data holds neither
    // records nor a mode.
    bool data;
};

// The target of the tree walk. Property texts are written only when they differ from their
// default, which the walk has already compared.
class Sink {
public:
    virtual ~Sink() = default;
    // Asked by the walk where the two forms differ: in the line break rule of a text, and in the
    // index attribute of a custom macro, which only the streamed form gets.
    virtual bool isDom() const = 0;
    virtual void start(const char *name) = 0;
    virtual void end() = 0;
    // Belongs to the element started last and not yet ended. It must be called before any child of
    // that element is written, because a streaming writer cannot go back to a start tag that is
    // already closed.
    virtual void attribute(const char *name, const QString &value) = 0;
    virtual void textElement(const char *name, const QString &text) = 0;
    virtual void scriptElement(const QString &scriptName, const QString &text) = 0;
    virtual void tableData(CKTBTable *table, bool compress) = 0;
};

// Starts an element and ends it on every exit, so a failure leaves the elements balanced.
struct Element {
    Sink &sink;
    Element(Sink &s, const char *name) : sink(s) { sink.start(name); }
    ~Element() { sink.end(); }
};

// The character of the text that XML 1.0 cannot carry (a control character but tab, line feed
// and carriage return, U+FFFE, U+FFFF, a surrogate that is not half of a pair), not even as a
// character reference; -1 when there is none. UTF-8 would write a lone surrogate as "?".
int uncarriedCharacter(const QString &text)
{
    const QChar *c = text.constData();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const ushort u = c[i].unicode();
        if (u < 0x20) {
            if (u != 0x09 && u != 0x0A && u != 0x0D)
                return u;
        } else if (u >= 0xD800) {
            // A low surrogate met here stands alone, because a proper pair is stepped over as a
            // whole further down and its second half never reaches this test.
            if (u == 0xFFFE || u == 0xFFFF || (u >= 0xDC00 && u < 0xE000))
                return u;
            if (u < 0xDC00) {
                // A high surrogate needs a low one right after it. D83D DE00 passes and the index
                // moves over both halves; D83D followed by a letter, or at the end of the text,
                // returns D83D.
                if (i + 1 == size || !c[i + 1].isLowSurrogate())
                    return u;
                ++i;
            }
        }
    }
    // Zero is a real finding, the character U+0000, so callers have to test for a negative result
    // and not for a false one.
    return -1;
}

// The objects whose properties are being written, outermost first, each its kind and name.
using Places = std::vector<std::pair<const char *, QString>>;

// A property text XML cannot carry is refused, naming the object, the property and the
// character, rather than written into a file that no reader opens again.
void checkPropertyCarried(const Places &where, const char *name, const QString &value)
{
    const int u = uncarriedCharacter(value);
    if (u < 0)
        return;
    // The path runs from the outermost object inwards, each as kind and bracketed name: for table
    // T of database D in model M it reads 模型[M]数据库[D]表[T].
    QString place;
    for (const auto &p : where)
        place += QString::fromUtf8(p.first) + QLatin1Char('[') + p.second + QLatin1Char(']');
    // The three texts go in through one arg call, which replaces the markers in a single pass.
    // Chained calls would take a "%2" inside an object's name for a marker of the message.
    throw KTBException(getKTBi18nStr(KTBMsg::NoXmlCharacterInProperty)
                           .arg(place, QString::fromLatin1(name), ktbCharacterCode(uint(u))),
                       KTBCode::FieldValueIllegal);
}

// Visits the objects in document order and hands each element to the sink. m_where grows and
// shrinks with the visit, so that a refused text can be reported with its full path. The walk
// keeps only a reference to the sink, which must outlive it.
class Walk {
public:
    explicit Walk(Sink &sink) : s(sink) {}

    void model(CKTBModel *m, const Switches &sw);
    void database(CKTBDatabase *d, const Switches &sw);
    void table(CKTBTable *t, const Switches &sw);
    void tableSchema(CKTBTableSchema *ts, bool full);
    void tableSchemaChildren(CKTBTableSchema *ts, bool full);

private:
    // The object whose properties are being written, as a refusal names it.
    struct Place {
        Walk &walk;
        // The pair keeps the bare pointer to the kind, so that must be a string literal or
        // something else that lives as long as the place. Places must be ended in reverse order,
        // which holds as long as they are plain local variables.
        Place(Walk &w, const char *kind, const QString &name) : walk(w) { walk.m_where.emplace_back(kind, name); }
        ~Place() { walk.m_where.pop_back(); }
    };
    void carried(const char *name, const QString &value) const { checkPropertyCarried(m_where, name, value); }
    // Writes a free text with the break rule of the current target: dom for a tree, stream for the
    // streaming writer. An empty text leaves no element, so a document does not tell an empty
    // property from a missing one. The check runs on the value before anything is started, so a
    // refused text leaves no half-written element.
    void text(const char *name, const QString &value, B dom, B stream)
    {
        if (value.isEmpty())
            return;
        carried(name, value);
        s.textElement(name, ktbXmlRewriteBreaks(value, s.isDom() ? dom : stream));
    }
    // A value equal to the default leaves no element, so the default passed here is what a missing
    // element stands for. TrimSpace with default true, for example, appears only when it is false.
    // Changing a default here changes the meaning of documents already saved.
    void boolean(const char *name, bool value, bool defaultValue)
    {
        if (value != defaultValue)
            s.textElement(name, ktbXmlBoolText(value));
    }
    void integer(const char *name, qint64 value, qint64 defaultValue)
    {
        if (value != defaultValue)
            s.textElement(name, QString::number(value));
    }
    void extProps(CKVNExtPropDefs *list);
    void constants(CKTBTableConstDefs *list);
    void scripts(CKTBScripts *list);
    void customMacros(CKTBCustomMacroDefs *list, int level, const char *collection);
    void rules(CKTBRuleDefsBase *list, const char *collection, bool readonly);
    void fieldSchema(CKTBFieldSchema *fs);
    void baseGroup(CKTBFieldSchema *fs);
    void dataGroup(CKTBFieldSchema *fs);

    Sink &s;
    Places m_where;
};

void Walk::extProps(CKVNExtPropDefs *list)
{
    if (!list || list->count() == 0)
        return;
    Element c(s, ExtPropDefs);
    for (int i = 0; i < list->count(); ++i) {
        CKVNExtPropDef *def = list->itemAt(i);
        Element o(s, ExtPropDef);
        text(Code, def->code(), B::CrToLfSpace, B::LfToCrLf);
        text(Value, def->value(), B::CrToLfSpace, B::LfToCrLf);
    }
}

void Walk::constants(CKTBTableConstDefs *list)
{
    if (!list || list->count() == 0)
        return;
    Element c(s, ConstDefs);
    for (int i = 0; i < list->count(); ++i) {
        CKTBConstDef *def = list->constAt(i);
        Element o(s, ConstDef);
        text(Code, def->code(), B::CrToLfSpace, B::LfToCrLf);
        text(Description, def->description(), B::CrToLfSpace, B::LfToCrLf);
        text(Value, def->value(), B::CrToLfSpace, B::LfToCrLf);
    }
}

void Walk::scripts(CKTBScripts *list)
{
    if (!list || list->count() == 0)
        return;
    Element c(s, Scripts);
    for (int i = 0; i < list->count(); ++i) {
        CKTBScript *script = list->scriptAt(i);
        // Scripts go to the sink directly and not through text, so both the name and the body have
        // to be checked here. An empty script still gets its element, because no emptiness test
        // stands before it.
        carried(Script, script->name());
        carried(Script, script->text());
        s.scriptElement(script->name(), ktbXmlRewriteBreaks(script->text(), s.isDom() ? B::CrLfToLfSpace : B::None));
    }
}

// One list holds macros of both levels. The table schema calls this twice, with level 0 for the
// table collection and level 1 for the record collection, and each call picks its own macros and
// keeps their order in the list.
void Walk::customMacros(CKTBCustomMacroDefs *list, int level, const char *collection)
{
    if (!list)
        return;
    // The collection element is started at the first macro of the wanted level, so a list without
    // such macros leaves no empty collection. Being declared outside the loop, it ends after the
    // last macro.
    std::unique_ptr<Element> c;
    for (int i = 0; i < list->count(); ++i) {
        CKTBCustomMacroDef *def = list->macroAt(i);
        if (def->recordLevel() != level)
            continue;
        if (!c)
            c.reset(new Element(s, collection));
        Element o(s, CustomMacroDef);
        if (!s.isDom())
            s.attribute(IndexAttr, QString::number(def->index()));
        text(Code, def->code(), B::CrToLfSpace, B::LfToCrLf);
        text(AliasCode, def->alias(), B::CrToLfSpace, B::None);
        text(Description, def->description(), B::CrToLfSpace, B::None);
        text(ValueExpr, def->expression(), B::CrToLfSpace, B::LfToCrLf);
        text(ExtData, def->extData(), B::CrToLfSpace, B::LfToCrLf);
        text(Remark, def->remark(), B::CrToLfSpace, B::LfToCrLf);
    }
}

void Walk::rules(CKTBRuleDefsBase *list, const char *collection, bool readonly)
{
    if (!list || list->ruleCount() == 0)
        return;
    Element c(s, collection);
    for (int i = 0; i < list->ruleCount(); ++i) {
        CKTBRuleDef *rule = list->ruleAt(i);
        Element o(s, RuleDef);
        text(Name, rule->name(), B::None, B::None);
        if (readonly) {
            // Only read-only rules have a separate field constraint. A rule that turns out to be
            // of another class gives a null pointer here, and its field constraint is then left
            // out like an empty one.
            auto *r = dynamic_cast<CKTBReadonlyRuleDef *>(rule);
            text(RecordConstraint, rule->constraint(), B::None, B::LfToCrLf);
            text(FieldConstraint, r ? r->fieldConstraint() : QString(), B::None, B::LfToCrLf);
            text(ConstraintErrMsg, rule->constraintErrMsg(), B::CrToLfSpace, B::LfToCrLf);
            text(Remark, rule->remark(), B::CrToLfSpace, B::LfToCrLf);
        } else {
            text(Constraint, rule->constraint(), B::None, B::LfToCrLf);
            text(ConstraintErrMsg, rule->constraintErrMsg(), B::CrToLfSpace, B::LfToCrLf);
            text(Remark, rule->remark(), B::CrToCrLf, B::LfToCrLf);
        }
    }
}

// The properties that start the element of every field kind. What follows them depends on the kind
// and is added by fieldSchema.
void Walk::baseGroup(CKTBFieldSchema *fs)
{
    text(FieldName, fs->fieldName(), B::None, B::None);
    text(AliasName, fs->aliasName(), B::None, B::None);
    text(DisplayName, fs->displayName(), B::None, B::None);
    text(Hint, fs->hint(), B::CrToLfSpace, B::LfToCrLf);
    text(Remark, fs->remark(), B::CrToLfSpace, B::LfToCrLf);
    // A calculated field gets no such element even when its value differs from the default;
    // fieldSchema writes CalcResultApplyUpdateEnabled for it.
    if (fs->fieldKind() != fkCalc)
        boolean(ApplyUpdateEnabled, fs->applyUpdateEnabled(), true);
    text(ExtData, fs->extData(), B::None, B::LfToCrLf);
    extProps(fs->extPropDefsObject());
    const int type = fs->dataType();
    integer(DataType, type, 0);
    // The type decides which of the remaining properties are stored: precision and zero handling
    // for decimals, the length and comparison settings for strings and texts. A field of any other
    // type ends with its data type.
    if (type == dtDecimal) {
        integer(Precision, fs->precision(), 0);
        boolean(IgnoreZero, fs->ignoreZero(), false);
    } else if (type == dtString || type == dtText) {
        boolean(IsUniCode, fs->isUniCode(), false);
        // Length 0 (no declared length) is left out, as the readers take a missing one: a 255
        // in its place would refuse the longer texts the field holds when the file is read.
        integer(StrLength, fs->strLength(), 0);
        boolean(TrimSpace, fs->trimSpace(), true);
        boolean(CaseSensitive, fs->caseSensitive(), false);
    }
}

// Shared by foreign key, normal, enum, expression and null-expression fields. Primary key,
// calculated and nested table fields skip it, so none of these properties is stored for them.
void Walk::dataGroup(CKTBFieldSchema *fs)
{
    boolean(Required, fs->required(), false);
    text(RequiredErrMsg, fs->requiredErrMsg(), B::None, B::LfToCrLf);
    integer(LookupKind, fs->lookupKind(), 0);
    text(LookupList, fs->lookupList(), B::CrToLfSpace, B::LfToCrLf);
    text(LookupSQL, fs->lookupSQL(), B::None, B::LfToCrLf);
    text(LookupTableName, fs->lookupTableName(), B::None, B::LfToCrLf);
    text(LookupResult, fs->lookupResult(), B::None, B::LfToCrLf);
    text(LookupDescription, fs->lookupDescription(), B::None, B::LfToCrLf);
    text(LookupCondition, fs->lookupCondition(), B::None, B::LfToCrLf);
    text(LookupNullStr, fs->lookupNullStr(), B::None, B::LfToCrLf);
    text(ReadonlyExpr, fs->readonlyExpr(), B::None, B::LfToCrLf);
    text(DefaultExpr, fs->defaultExpr(), B::None, B::LfToCrLf);
}

void Walk::fieldSchema(CKTBFieldSchema *fs)
{
    const int kind = fs->fieldKind();
    const Place place(*this, "字段", fs->fieldName());
    Element o(s, FieldSchema);
    s.attribute(FieldKindAttr, QString::number(kind));
    baseGroup(fs);
    switch (kind) {
    case fkPrimaryKey: text(IsUniqueErrMsg, fs->isUniqueErrMsg(), B::None, B::LfToCrLf); break;
    case fkForeignKey: {
        // The casts in this switch ask for the interface of the kind. Where a field does not offer
        // it, the pointer is null and the default is used, so the property leaves no element and
        // the save goes on.
        auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs);
        dataGroup(fs);
        boolean(IsUnique, fs->isUnique(), false);
        text(IsUniqueErrMsg, fs->isUniqueErrMsg(), B::None, B::LfToCrLf);
        boolean(Aggregate, fk && fk->aggregate(), false);
        text(MasterTableName, fk ? fk->masterTableName() : QString(), B::None, B::None);
        integer(Relationship, fk ? fk->relationship() : 0, 0);
        text(ConstraintErrMsg, fs->constraintErrMsg(), B::CrToLfSpace, B::LfToCrLf);
        break;
    }
    case fkNormalData:
    case fkEnum:
        dataGroup(fs);
        boolean(IsUnique, fs->isUnique(), false);
        text(IsUniqueErrMsg, fs->isUniqueErrMsg(), B::None, B::None);
        boolean(IsIndexField, fs->isIndexField(), false);
        text(Constraint, fs->constraint(), B::None, B::LfToCrLf);
        text(ConstraintErrMsg, fs->constraintErrMsg(), B::CrToLfSpace, B::LfToCrLf);
        if (kind == fkEnum) {
            auto *e = dynamic_cast<IKTBEnumFieldSchema *>(fs);
            text(EnumNames, ktbXmlEnumNamesText(e ? e->enumNames() : QString()), B::None, B::None);
        }
        break;
    case fkExpr:
    case fkNullExprData: {
        auto *x = dynamic_cast<IKTBNullExprDataFieldSchema *>(fs);
        dataGroup(fs);
        boolean(CalcResultApplyUpdateEnabled, x && x->calcResultApplyUpdateEnabled(), false);
        text(NullExpr, x ? x->nullExpr() : QString(), B::CrToLfSpace, B::LfToCrLf);
        text(ConstraintErrMsg, fs->constraintErrMsg(), B::CrToLfSpace, B::LfToCrLf);
        break;
    }
    case fkCalc: {
        auto *c = dynamic_cast<IKTBCalcFieldSchema *>(fs);
        boolean(CalcResultApplyUpdateEnabled, c && c->calcResultApplyUpdateEnabled(), false);
        text(CalcExpr, c ? c->calcExpr() : QString(), B::CrToLfSpace, B::LfToCrLf);
        break;
    }
    case fkNestedTable:
        // This recursion adds one level of elements for each nested schema. Passing true loses
        // nothing, because fields are reached only when the outer schema is itself written in
        // full. A field without a nested schema ends with its base properties.
        if (CKTBTableSchema *nested = fs->nestedTableSchema())
            tableSchema(nested, true);
        break;
    default: break;
    }
}

void Walk::tableSchemaChildren(CKTBTableSchema *ts, bool full)
{
    text(NameSpace, ts->nameSpace(), B::None, B::None);
    text(Name, ts->name(), B::None, B::None);
    if (!full)
        return;
    text(AliasName, ts->aliasName(), B::None, B::None);
    text(DisplayName, ts->displayName(), B::None, B::None);
    text(Catalog, ts->catalog(), B::None, B::None);
    text(Remark, ts->remark(), B::CrToLfSpace, B::None);
    text(ExtData, ts->extData(), B::None, B::LfToCrLf);
    extProps(ts->extPropDefsObject());
    boolean(CommandEnable, ts->commandEnable(), false);
    boolean(ApplyUpdateEnabled, ts->applyUpdateEnabled(), true);
    // A table without a key (a property table, or one still being designed) has no minimum, and
    // asking for it would refuse the save.
    const QVariant minimum = ts->primaryKeyFieldSchema() ? ts->primaryKeyMinVal() : QVariant();
    const quint64 min = minimum.isValid() ? minimum.toULongLong() : 0;
    // Written directly and not through integer, which takes a signed value: a minimum above
    // 9223372036854775807 would come out negative there. No minimum and a minimum of zero look the
    // same in the document, as neither leaves an element.
    if (min != 0)
        s.textElement(PrimaryKeyMinVal, QString::number(min));
    boolean(RowRefEnable, ts->rowRefEnable(), false);
    text(KeyValueMacroFriendTableNames, ts->keyValueMacroFriendTableNames(), B::None, B::LfToCrLf);
    customMacros(ts->customMacroDefsObject(), 0, TableCustomMacroDefs);
    customMacros(ts->customMacroDefsObject(), 1, RecordCustomMacroDefs);
    if (CKTBKeyValueMacroSchema *kv = ts->keyValueMacroSchema()) {
        // The code field decides whether the definition exists. Without it the description and
        // value field names are not written either, even when they are set.
        if (!kv->codeFieldName().isEmpty()) {
            Element o(s, KeyValueMacroDef);
            text(CodeFieldName, kv->codeFieldName(), B::None, B::LfToCrLf);
            text(DescriptionFieldName, kv->descriptionFieldName(), B::None, B::LfToCrLf);
            text(ValueFieldName, kv->valueFieldName(), B::None, B::LfToCrLf);
        }
    }
    constants(ts->constDefsObject());
    rules(ts->insertRuleDefsObject(), InsertRuleDefs, false);
    rules(ts->deleteRuleDefsObject(), DeleteRuleDefs, false);
    rules(ts->moveRuleDefsObject(), MoveRuleDefs, false);
    rules(ts->modifyRuleDefsObject(), ModifyRuleDefs, false);
    rules(ts->readonlyRuleDefsObject(), ReadonlyRuleDefs, true);
    CKTBFieldSchemas *fields = ts->fieldSchemaList();
    if (fields && fields->count() > 0) {
        Element c(s, FieldSchemas);
        for (int i = 0; i < fields->count(); ++i)
            fieldSchema(fields->fieldAt(i));
    }
}

void Walk::tableSchema(CKTBTableSchema *ts, bool full)
{
    Element o(s, TableSchema);
    tableSchemaChildren(ts, full);
}

void Walk::table(CKTBTable *t, const Switches &sw)
{
    const Place place(*this, "表", t->name());
    Element o(s, Table);
    s.attribute(TableKindAttr, QString::number(t->tableKind()));
    // The schema goes before the data because record texts carry no field names. A value is known
    // only by its position, which is the order of the fields written here.
    tableSchema(t->schema(), sw.full);
    if (sw.data)
        s.tableData(t, sw.compress);
}

void Walk::database(CKTBDatabase *d, const Switches &sw)
{
    const Place place(*this, "数据库", d->name());
    Element o(s, Database);
    text(Name, d->name(), B::None, B::None);
    if (sw.full) {
        text(AliasName, d->aliasName(), B::None, B::None);
        text(DisplayName, d->displayName(), B::None, B::None);
        text(ExtData, d->extData(), B::None, B::LfToCrLf);
        extProps(d->extPropDefList());
        scripts(d->scriptList());
        text(Remark, d->remark(), B::CrToLfSpace, B::LfToCrLf);
        boolean(LogCommand, d->logCommandFlag(), true);
        constants(d->constDefList());
    }
    // Unlike the optional collections, this element is written even when the database has no
    // tables; the Databases element of the model behaves in the same way.
    Element c(s, Tables);
    CKTBTables *tables = d->tableList();
    for (int i = 0; i < tables->count(); ++i)
        table(tables->tableAt(i), sw);
}

void Walk::model(CKTBModel *m, const Switches &sw)
{
    const Place place(*this, "模型", m->name());
    text(Version, m->version(), B::None, B::None);
    text(Name, m->name(), B::None, B::None);
    if (sw.full) {
        text(AliasName, m->aliasName(), B::None, B::None);
        text(DisplayName, m->displayName(), B::None, B::None);
        text(ExtData, m->extData(), B::None, B::LfToCrLf);
        extProps(m->extPropDefsObj());
        text(Remark, m->remark(), B::CrToLfSpace, B::LfToCrLf);
        text(RequiredTriggerDLLFiles, m->requiredTriggerDLLFiles(), B::None, B::LfToCrLf);
        constants(m->constDefsObj());
    }
    // A mode of -1 means the model has none to store, so the element is left out and the document
    // then says nothing about a mode.
    if (sw.data && m->mode() != -1)
        s.textElement(Mode, QString::number(m->mode()));
    Element c(s, Databases);
    for (int i = 0; i < m->databaseCount(); ++i)
        database(m->databaseAt(i), sw);
}

void rootAttributes(Sink &s, CKTBModel *m)
{
    // No walk exists yet when the root attributes are written, so the path for a refusal is built
    // by hand. Both versions are checked before the first attribute is set, so a refusal leaves
    // the element without new attributes. The remaining values are constants and one boolean and
    // need no check.
    const Places where{{"模型", m->name()}};
    checkPropertyCarried(where, DataFormatVersionAttr, m->version());
    checkPropertyCarried(where, BizVersionAttr, m->bizVersion());
    s.attribute(ModelNodeAttr, QString::fromLatin1(TrueText));
    s.attribute(DataFormatVersionAttr, m->version());
    s.attribute(BizVersionAttr, m->bizVersion());
    s.attribute(SimpleDataIntfAttr, ktbXmlBoolText(m->simpleDataIntf()));
    s.attribute(NsAttributeAttr, QString::fromLatin1(NsAttributeValue));
    s.attribute(NsCollectionAttr, QString::fromLatin1(NsCollectionValue));
    s.attribute(NsObjectAttr, QString::fromLatin1(NsObjectValue));
}

// Takes a stream that was just written, whose position is at its end, hence the step back before
// compressing. The compressed stream belongs to this method and is freed on return. The result is
// plain ASCII, so callers may put it into XML without escaping or turn it into a string as
// Latin-1.
QByteArray compressedBase64(KBlockMemoryStream &image)
{
    image.seek(0);
    std::unique_ptr<QIODevice> packed(compressStream(&image, true));
    packed->seek(0);
    return base64Encode(packed->readAll());
}

// The field's text of a date ("yyyy-MM-dd", with " hh:mm:ss" unless the time is midnight) made
// without the general formatter, which consults the time zone for every value.
QString dateText(double value)
{
    // Not-a-number, infinities and values at or beyond the largest 32-bit integer go to the
    // general formatter before any year, month or day is taken from them.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0)
        return dateTimeToStr(value);
    const int y = yearOf(value), mo = monthOf(value), d = dayOf(value);
    // Years outside 1 to 9999 do not fit the fixed four-digit form and also go to the general
    // formatter.
    if (y < 1 || y > 9999)
        return dateTimeToStr(value);
    const QTime t = doubleToTime(value);
    // The longest text, "yyyy-MM-dd hh:mm:ss", takes 19 characters and a terminator. The fifth of
    // March 2024 at midnight gives "2024-03-05", and at nine seconds past 14:07 "2024-03-05
    // 14:07:09"; parts of a second are not written.
    char buffer[24];
    if (t == QTime(0, 0))
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, mo, d);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, t.hour(), t.minute(), t.second());
    return QString::fromLatin1(buffer);
}

// Must not return: fieldText calls it for an invalid value and then goes on as if the value were
// valid.
[[noreturn]] void illegalValue(CKTBRecord *record, CKTBFieldSchema *fs)
{
    ktbRecordError(format(getKTBi18nStr(KTBMsg::FieldValueIllegal), fs->fieldName(), QStringLiteral("%s")),
                   static_cast<IKTBRecord *>(record), KTBCode::FieldValueIllegal);
}

// ---- streaming sink ----

class StreamSink : public Sink {
public:
    StreamSink(KVNXMLWriter &writer, bool unicode, bool chunked, bool nested)
        : w(writer), m_unicode(unicode), m_chunked(chunked)
    {
        m_texts.domWriter = false;
        // Chooses where nested tables go when records are written as text. When set, the field
        // reads "[]" and the nested records follow as elements of their own; otherwise the nested
        // table stands inside the field's brackets as a Base64 block.
        m_texts.nestedRecords = nested;
        // A nested table's block in a record text says its own text flag, which every reader
        // follows: it goes in UTF-16 also where the blocks are 8-bit, which would turn the
        // characters GBK has no code for into "?".
        m_texts.unicode = true;
    }
    bool isDom() const override { return false; }
    void start(const char *name) override { w.writeStartElement(QByteArray(name)); }
    void end() override { w.writeEndElement(true); }
    void attribute(const char *name, const QString &value) override
    {
        w.writeAttribute(QString::fromLatin1(name), value);
    }
    void textElement(const char *name, const QString &text) override { w.writeTextElement(QByteArray(name), text); }
    void scriptElement(const QString &scriptName, const QString &text) override
    {
        w.writeTextElement(QByteArray(Script), text, QStringList{QString::fromLatin1(Name)}, QStringList{scriptName});
    }
    void tableData(CKTBTable *table, bool compress) override;

private:
    void nestedRecords(CKTBRecord *record);

    KVNXMLWriter &w;
    // The string form of the compressed record images only. Texts of uncompressed records use the
    // flag in m_texts, which the constructor sets on its own.
    bool m_unicode;
    bool m_chunked;
    KTBXmlRecordTexts m_texts;
};

// The records of the record's nested tables, one list per nested-table field. A nested record
// with nested tables of its own is followed by its own holder in the same way, so every level
// is spelled out (the nested fields of every record text read "[]").
void StreamSink::nestedRecords(CKTBRecord *record)
{
    CKTBTableSchema *ts = record->ownerTable()->schema();
    const QList<int32_t> &nested = ts->nestedFieldIndexes();
    if (nested.isEmpty())
        return;
    Element holder(*this, NestTableRecords);
    for (int index : nested) {
        CKTBTable *t = record->nestedTable(ts->fieldSchemaAt(index));
        // The list is started before the test for a missing table, so such a field still gets an
        // empty list. The lists carry no field name, and dropping one would move the lists after
        // it to the wrong field.
        Element list(*this, NestRecords);
        if (!t)
            continue;
        for (int i = 0; i < t->recordCount(); ++i) {
            CKTBRecord *inner = t->recordAt(i);
            w.writeTextElementKeepingCR(QByteArray(NestRecord), m_texts.recordText(inner));
            nestedRecords(inner);
        }
    }
}

// Picks one of three layouts: text records, compressed chunks of records, or one compressed block
// for the whole table. An empty table keeps its TableData element, with the compression flag if
// asked for, and nothing else inside.
void StreamSink::tableData(CKTBTable *table, bool compress)
{
    Element data(*this, TableData);
    if (compress)
        textElement(CompressData, QString::fromLatin1(TrueText));
    const int count = table->recordCount();
    if (count == 0)
        return;
    if (!compress) {
        Element records(*this, Records);
        // Chunks use the same Records and Record elements without this attribute, so it marks
        // records that hold value texts and not compressed images.
        attribute(FormatAttr, QStringLiteral("1"));
        for (int i = 0; i < count; ++i) {
            CKTBRecord *record = table->recordAt(i);
            // A carriage return inside a value has to be kept explicitly, because XML parsers turn
            // a plain one, alone or before a line feed, into a line feed.
            w.writeTextElementKeepingCR(QByteArray(Record), m_texts.recordText(record));
            // The nested records follow their record as a sibling element and not as a child, so
            // the order inside Records ties the two together.
            if (m_texts.nestedRecords)
                nestedRecords(record);
        }
        return;
    }
    // Chunks have no stream header, so readers take their strings as UTF-16; with 8-bit strings
    // the whole-table block, whose header says so, is written instead.
    if (m_chunked && m_unicode && table->tableKind() != tkPropTable) {
        Element records(*this, Records);
        KBlockMemoryStream chunk;
        for (int i = 0; i < count; ++i) {
            table->recordAt(i)->saveToDevice(&chunk, true, m_unicode);
            // The last record always closes the chunk, whatever its size. With three records of 3
            // MiB each, the second brings the total to 6 MiB and a chunk of two is written; the
            // third then goes out alone.
            if (chunk.size() >= kChunkBytes || i == count - 1) {
                const QByteArray text = compressedBase64(chunk);
                chunk.reset();
                w.writeStartElement(QByteArray(Record));
                // The Base64 text is written to the device past the writer, so the start tag must
                // be completed first or the text would land inside it. Skipping the writer's
                // escaping is possible because the Base64 alphabet has no character with a meaning
                // in XML.
                w.closeStartTag();
                w.device()->write(text);
                w.writeEndElement(false);
            }
        }
        return;
    }
    // Made before its element is started, because the block can be refused when strings are 8-bit.
    // An exception then leaves no empty RecordsBlock behind.
    const QByteArray block = ktbXmlTableRecordBlock(table, m_unicode);
    w.writeStartElement(QByteArray(RecordsBlock));
    w.closeStartTag();
    w.device()->write(block);
    w.writeEndElement(true);
}

// ---- DOM sink ----

class DomSink : public Sink {
public:
    // The stack holds the open elements, with the caller's root at the bottom and the current
    // parent on top. Each end must match a start, or the root itself would be removed. QDomElement
    // copies refer to the same node, so what is added through the stack reaches the caller's
    // document.
    explicit DomSink(const QDomElement &root) : m_doc(root.ownerDocument()) { m_stack.append(root); }
    bool isDom() const override { return true; }
    void start(const char *name) override
    {
        QDomElement e = m_doc.createElement(QString::fromLatin1(name));
        m_stack.last().appendChild(e);
        m_stack.append(e);
    }
    void end() override { m_stack.removeLast(); }
    void attribute(const char *name, const QString &value) override
    {
        m_stack.last().setAttribute(QString::fromLatin1(name), value);
    }
    void textElement(const char *name, const QString &text) override
    {
        QDomElement e = m_doc.createElement(QString::fromLatin1(name));
        if (!text.isEmpty())
            e.appendChild(m_doc.createTextNode(text));
        m_stack.last().appendChild(e);
    }
    void scriptElement(const QString &scriptName, const QString &text) override
    {
        QDomElement e = m_doc.createElement(QString::fromLatin1(Script));
        if (!scriptName.isEmpty())
            e.setAttribute(QString::fromLatin1(Name), scriptName);
        if (!text.isEmpty())
            e.appendChild(m_doc.createTextNode(text));
        m_stack.last().appendChild(e);
    }
    void tableData(CKTBTable *table, bool compress) override
    {
        Element data(*this, TableData);
        if (compress)
            textElement(CompressData, QString::fromLatin1(TrueText));
        const int count = table->recordCount();
        if (count == 0)
            return;
        if (compress) {
            // Strings in this block are always in the Unicode form, and the table always goes as
            // one block: the DOM form has no switch for 8-bit strings or chunks.
            textElement(RecordsBlock, QString::fromLatin1(ktbXmlTableRecordBlock(table, true)));
            return;
        }
        KTBXmlRecordTexts texts;
        // Makes nulls and most invalid values come out empty and puts nested tables inside the
        // record text, whatever the nestedRecords flag says.
        texts.domWriter = true;
        Element records(*this, Records);
        attribute(FormatAttr, QStringLiteral("1"));
        for (int i = 0; i < count; ++i)
            textElement(Record, texts.recordText(table->recordAt(i)));
    }

private:
    QDomDocument m_doc;
    QList<QDomElement> m_stack;
};

void writeTableFragment(QDomElement &element, CKTBTable *table, bool compress)
{
    // Tested before the table, so a null element raises even when there is no table to write,
    // while a null table on its own is passed over silently.
    if (element.isNull())
        throw KTBException(getKTBi18nStr(kNodeNull), -1);
    if (!table)
        return;
    DomSink sink(element);
    Walk walk(sink);
    const Switches sw{compress, true, true};
    // A temporary table has no Table element around it: its schema and data become direct children
    // of the given element, which takes the format attributes itself. Tables of other kinds go
    // through the walk and get a Table element with their kind.
    if (table->tableKind() == tkTempTable) {
        sink.attribute(NsAttributeAttr, QString::fromLatin1(NsAttributeValue));
        sink.attribute(NsCollectionAttr, QString::fromLatin1(NsCollectionValue));
        sink.attribute(NsObjectAttr, QString::fromLatin1(NsObjectValue));
        sink.attribute(DataFormatVersionAttr, table->version());
        walk.tableSchema(table->schema(), true);
        sink.tableData(table, compress);
        return;
    }
    walk.table(table, sw);
}
} // namespace

// ---- record texts ----

namespace {
// XML 1.0 carries no control character but tab, line feed and carriage return, and neither
// U+FFFE nor U+FFFF, not even as a character reference, and the value texts have no escape of
// their own. A text holding one is refused, naming the record, the field and the character,
// rather than written into a file whose reader refuses it.
void checkXmlCarries(CKTBRecord *record, CKTBFieldSchema *fs, const QString &text)
{
    const int u = uncarriedCharacter(text);
    if (u < 0)
        return;
    CKTBTable *table = record->ownerTable();
    const QString message = getKTBi18nStr(KTBMsg::NoXmlCharacter)
                                .arg(table ? table->name() : QString(), QString::number(record->recNo() + 1),
                                     fs->fieldName(), ktbCharacterCode(uint(u)));
    ktbRecordError(message, static_cast<IKTBRecord *>(record), KTBCode::FieldValueIllegal);
}
} // namespace

// Gives the text of the value alone, chosen by data type; fieldText adds what the field kind needs
// around it. With domWriter a null of any type is empty. Without it, a null string is quoted like
// any other string, while null booleans, doubles and dates are still empty.
QString KTBXmlRecordTexts::valueText(CKTBRecord *record, CKTBFieldSchema *fs, bool domWriter, bool xmlText)
{
    if (domWriter && record->isFieldNull(fs))
        return QString();
    switch (fs->dataType()) {
    case dtString:
    case dtText: {
        const QString value = record->fieldAsString(fs);
        if (xmlText)
            checkXmlCarries(record, fs, value);
        // The quotes let a text hold a comma: recordText joins the fields with bare commas, so an
        // unquoted a,b would read as two fields.
        return quotedStr(value, '\'');
    }
    case dtBoolean:
        if (record->isFieldNull(fs))
            return QString();
        return record->fieldAsBoolean(fs) ? QStringLiteral("1") : QStringLiteral("0");
    case dtBlob: return QString::fromLatin1(base64Encode(record->fieldAsByteArray(fs)));
    // The shown text keeps 15 digits; a file must read back the value it was given.
    case dtDouble:
        return record->isFieldNull(fs) ? QString() : floatToExactStr(record->fieldAsFloat(fs));
    case dtDecimal: {
        const QString shown = record->fieldAsString(fs);
        // An empty text stays empty; going on to the number would turn a missing value into a
        // digit.
        if (shown.isEmpty())
            return shown;
        const double value = record->fieldAsFloat(fs);
        // The shown text is kept when it reads back as the same number. If 2.345 is shown as 2.35,
        // that test fails and the exact digits are written instead; 12.5 shown as 12.5 stays as it
        // is.
        return floatTextIsExact(shown, value) ? shown : floatToExactStr(value);
    }
    case dtDateTime:
        if (record->isFieldNull(fs))
            return QString();
        return dateText(record->fieldAsFloat(fs));
    default: return record->fieldAsString(fs);
    }
}

QString KTBXmlRecordTexts::fieldText(CKTBRecord *record, CKTBFieldSchema *fs) const
{
    const int kind = fs->fieldKind();
    const bool invalid = record->isInvalid(fs);
    if (invalid) {
        // Kinds whose invalid value becomes an empty text in a DOM document. Invalid expression
        // and null-expression fields raise there too, and in the streamed form an invalid value
        // raises for every kind.
        const bool blankable = kind == fkPrimaryKey || kind == fkForeignKey || kind == fkNormalData || kind == fkEnum
                               || kind == fkCalc || kind == fkNestedTable;
        if (domWriter && blankable)
            return QString();
        illegalValue(record, fs);
    }
    switch (kind) {
    case fkEnum:
        if (record->isFieldNull(fs))
            return QString();
        return QString::number(record->fieldAsInteger(fs));
    case fkExpr: {
        const QString value = valueText(record, fs, domWriter, xmlText);
        const QString expression = record->expressionText(fs);
        if (xmlText)
            checkXmlCarries(record, fs, expression);
        // Value and expression are both kept, since the expression belongs to the record and not
        // to the schema. A decimal of 12.5 with the expression A+B gives 12.5:'A+B'.
        return value + QLatin1Char(':') + quotedStr(expression, '\'');
    }
    case fkNullExprData: {
        const QString value = valueText(record, fs, domWriter, xmlText);
        // The prefix tells that the field has no data of its own although a value is shown. A
        // value of 7 is written as 1:7 in that case and as 7 when the record holds the data
        // itself.
        return record->dataIsNull(fs) ? QStringLiteral("1:") + value : value;
    }
    case fkNestedTable: {
        // Given even when the record has no nested table, because nestedRecords writes the list
        // for that field in any case. The block form below leaves the field empty instead.
        if (nestedRecords && !domWriter)
            return QStringLiteral("[]");
        CKTBTable *nested = record->nestedTable(fs);
        if (!nested)
            return QString();
        return QLatin1Char('[') + QString::fromLatin1(ktbXmlTableRecordBlock(nested, domWriter ? true : unicode))
               + QLatin1Char(']');
    }
    default:
        if (domWriter && record->isFieldNull(fs))
            return QString();
        return valueText(record, fs, domWriter, xmlText);
    }
}

QString KTBXmlRecordTexts::recordText(CKTBRecord *record) const
{
    CKTBFieldSchemas *fields = record->ownerTable()->schema()->fieldSchemaList();
    QString out;
    const int count = fields->count();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        // An empty field text still keeps its comma, so positions stay in step with the schema.
        // Fields holding 5, nothing and the text x give 5,,'x'.
        out += fieldText(record, fields->fieldAt(i));
    }
    return out;
}

namespace {
// The 8-bit record streams write texts in GBK: a character GBK has no code for would come back
// as "?", and a string of more than 255 bytes has no length byte to hold its size. Either is
// refused before the block is written, naming the record, the field and what does not fit.
void checkAnsiText(CKTBRecord *record, CKTBFieldSchema *fs, const QString &text, bool shortString)
{
    CKTBTable *table = record->ownerTable();
    const QString tableName = table ? table->name() : QString();
    const QString recordNo = QString::number(record->recNo() + 1);
    const int at = kgbk::firstUnencodable(text);
    if (at >= 0) {
        // When the character is a surrogate pair, both halves are joined for the message: D83D
        // DE00 is reported as the one character U+1F600 and not as half of it.
        const uint code = text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()
                              ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                              : text.at(at).unicode();
        ktbRecordError(getKTBi18nStr(KTBMsg::NoGbkCharacter).arg(tableName, recordNo, fs->fieldName(), ktbShownCharacter(code)),
                       static_cast<IKTBRecord *>(record), KTBCode::FieldValueIllegal);
    }
    // GBK takes at most two bytes for a character, so 127 characters need no more than 254 and are
    // not encoded just to be counted. Of longer strings, 255 ASCII letters still pass, while 128
    // Chinese characters take 256 bytes and are refused.
    if (shortString && text.size() > 127) {
        const int bytes = kgbk::encode(text).size();
        if (bytes > 255)
            ktbRecordError(getKTBi18nStr(KTBMsg::GbkTextTooLong).arg(tableName, recordNo, fs->fieldName(), QString::number(bytes)),
                           static_cast<IKTBRecord *>(record), KTBCode::StringLengthExceeded);
    }
}

// Goes through the whole table, nested tables included, before any byte of the image is made. Each
// nested table is followed down by recursion, and its refusals name the nested table and the
// record number within it.
void checkAnsiTexts(CKTBTable *table)
{
    CKTBTableSchema *ts = table->schema();
    const int count = ts->fieldCount();
    for (int r = 0; r < table->recordCount(); ++r) {
        CKTBRecord *record = table->recordAt(r);
        for (int f = 0; f < count; ++f) {
            CKTBFieldSchema *fs = ts->fieldSchemaAt(f);
            const int kind = fs->fieldKind();
            if (kind == fkNestedTable) {
                if (CKTBTable *nested = record->nestedTable(fs))
                    checkAnsiTexts(nested);
                continue;
            }
            // The expression is checked whatever the data type of the field, since even a numeric
            // expression field carries a text here. The field then goes on to the check of its
            // value.
            if (kind == fkExpr)
                checkAnsiText(record, fs, record->expressionText(fs), false);
            const int type = fs->dataType();
            // Invalid and null values are sorted out before the value is read as a string. Enum
            // fields are passed over even when their data type is a string.
            if (kind == fkEnum || (type != dtString && type != dtText) || record->isInvalid(fs) || record->isFieldNull(fs))
                continue;
            checkAnsiText(record, fs, record->fieldAsString(fs), type == dtString);
        }
    }
}
} // namespace

// Serves both the RecordsBlock element and the bracketed text of a nested field. With 8-bit
// strings the check comes first, so an unfit text raises before the image is built.
QByteArray ktbXmlTableRecordBlock(CKTBTable *table, bool unicode)
{
    if (!unicode)
        checkAnsiTexts(table);
    KBlockMemoryStream image;
    table->saveRecordsToStream(&image, true, unicode);
    return compressedBase64(image);
}

// ---- streaming entries ----

void CKTBModelXMLWriter::saveToFile(const QString &fileName, CKTBModel *model, bool compress, bool encipher)
{
    // A save that cannot reach the disk raises: callers must never take it for a save.
    saveFileAtomically(
        fileName, [&](QIODevice *file) { saveToDevice(file, model, compress, encipher); }, KSaveErrorCode::Unnumbered);
}

void CKTBModelXMLWriter::saveToDevice(QIODevice *device, CKTBModel *model, bool compress, bool encipher)
{
    if (!device || !model)
        return;
    // Runs before the first byte goes out, so a model nested too deeply is refused with the device
    // untouched.
    ktbCheckNestingForSave(model, KTBNestingForm::Xml);
    std::unique_ptr<KBlockMemoryStream> image;
    std::unique_ptr<KWriteBufferedStream> buffered;
    QIODevice *target = nullptr;
    // Enciphering works on the finished document, so the whole XML is gathered in memory first.
    // Without it the text goes to the device through a small buffer, and the document is never
    // held as a whole.
    if (encipher) {
        image.reset(new KBlockMemoryStream(QIODevice::ReadWrite));
        target = image.get();
    } else {
        buffered.reset(new KWriteBufferedStream(device, 4096, false));
        target = buffered.get();
    }
    {
        // The inner block matters: leaving it destroys the root element, which writes its end tag,
        // and then the sink and the writer. Only after that is the document complete and may be
        // enciphered or flushed below.
        KVNXMLWriter writer(target, true);
        StreamSink sink(writer, m_unicodeStrings != 0, m_chunkedRecords, m_nestedRecords);
        writer.writeStartDocument(QStringLiteral("1.0"), QStringLiteral("utf-8"), QString());
        Element root(sink, ModelRoot);
        rootAttributes(sink, model);
        Walk(sink).model(model, Switches{compress, true, true});
    }
    if (encipher) {
        image->seek(0);
        packEncipheredStream(image.get(), device);
    } else {
        // What is still in the buffer has to reach the device before returning, because saveToFile
        // takes the file for complete once this method is done.
        buffered->flush();
    }
}

// ---- DOM entries ----

void CKTBModelXMLWriter::writeModel(QDomElement &element, CKTBModel *model, bool compress, bool full, bool data)
{
    if (element.isNull())
        throw KTBException(getKTBi18nStr(kNodeNull), -1);
    if (!model)
        return;
    // Done before the root attributes, so a refusal for depth leaves the caller's element
    // unchanged.
    ktbCheckNestingForSave(model, KTBNestingForm::Xml);
    DomSink sink(element);
    rootAttributes(sink, model);
    Walk(sink).model(model, Switches{compress, full, data});
}

// Saves the structure without records. The last parameter has no name and no effect, and without a
// model no file is written.
void CKTBModelXMLWriter::saveSchemaToFile(const QString &fileName, CKTBModel *model, bool)
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    if (!model)
        return;
    QDomElement root = document.documentElement();
    if (root.isNull()) {
        root = document.createElement(QString::fromLatin1(ModelRoot));
        document.appendChild(root);
    }
    // The compression flag has no effect here, because data is false and it is looked at only when
    // records are written.
    writeModel(root, model, true, true, false);
    saveXMLDocument(document, fileName);
}

void CKTBModelXMLWriter::writeTable(QDomElement &element, CKTBTable *table, bool compress)
{
    writeTableFragment(element, table, compress);
}

void CKTBModelXMLWriter::writeTempTable(QDomDocument &document, CKTBTable *table, bool compress)
{
    QDomElement root = document.documentElement();
    if (document.isNull() || root.isNull() || !table)
        return;
    // Set here for a table of any kind. For a temporary table writeTableFragment sets the same
    // three again, which replaces the values and does not double the attributes.
    root.setAttribute(QString::fromLatin1(NsAttributeAttr), QString::fromLatin1(NsAttributeValue));
    root.setAttribute(QString::fromLatin1(NsCollectionAttr), QString::fromLatin1(NsCollectionValue));
    root.setAttribute(QString::fromLatin1(NsObjectAttr), QString::fromLatin1(NsObjectValue));
    writeTableFragment(root, table, compress);
}

namespace {
// The root element must be in the document before writeTempTable is called, because that method
// returns without writing when there is none. A table of another kind raises before a document is
// made, so the callers then save nothing.
QDomDocument tempTableDocument(CKTBModelXMLWriter &writer, CKTBTable *table, bool compress)
{
    if (table->tableKind() != tkTempTable)
        throw KTBException(getKTBi18nStr(kOnlyTempTable), -1);
    QDomDocument document;
    document.appendChild(document.createElement(QString::fromLatin1(TempTableRoot)));
    writer.writeTempTable(document, table, compress);
    return document;
}
} // namespace

void CKTBModelXMLWriter::saveTempTableToFile(const QString &fileName, CKTBTable *table, bool compress, bool)
{
    if (!table)
        return;
    saveXMLDocument(tempTableDocument(*this, table, compress), fileName);
}

void CKTBModelXMLWriter::saveTempTableToDevice(QIODevice *device, CKTBTable *table, bool compress)
{
    if (!table || !device)
        return;
    saveXMLDocument(tempTableDocument(*this, table, compress), device);
}

// recordsAsText is the reverse of the writer's compress switch. The unicode and chunked choices
// show only in compressed records, nestedRecords only in text records; setting one of them for the
// other form changes nothing in the file.
void ktbSaveModelXmlFile(CKTBModel *model, const QString &fileName, bool enciphered, bool unicode, bool chunked,
                         bool recordsAsText, bool nestedRecords)
{
    CKTBModelXMLWriter writer(unicode, chunked);
    writer.setNestedRecords(nestedRecords);
    writer.saveToFile(fileName, model, !recordsAsText, enciphered);
}
