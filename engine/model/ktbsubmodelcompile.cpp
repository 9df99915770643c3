/*
 * Builds a smaller model out of a running one, following a description of tables, fields, rules,
 * parameters and SQL. compileSubModel drives it: the result's table schemas are built first, then
 * whatever refers to things left out is cut back, then source records are selected and copied. The
 * compile context links the stages, since building a table notes which source schema, field or
 * expression each result part comes from, and the later stages look that up. Selection fills one
 * set for all tables before copying starts, so a copied foreign key can be checked against the
 * masters that come along. The work runs inside a transaction on the source model, which is rolled
 * back on failure.
 */
#include "ktbsubmodelcompile.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktextfuncs.h"
#include "kxpinterfaces.h"
#include "ktbcalcfieldschema.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbexprfieldschema.h"
#include "ktbextprops.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbgraph.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbnames.h"
#include "ktbparserfactory.h"
#include "ktbrecord.h"
#include "ktbruledefs.h"
#include "ktbscripts.h"
#include "ktbsqlexecutor.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodelrules.h"
#include "ktbsubmodelsupport.h"
#include "ktbsubmodeltables.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbvariables.h"
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <memory>

using namespace KTBSubModelCompileMsg;

// ---- the compile context's parts ----

CKTBSubModelCompileInfoHash::CKTBSubModelCompileInfoHash(KTBSubModelTableInfos *tables)
{
    // Each description gets its link record up front, so orderSubModelTables and the select
    // methods can use the looked-up pointer without a null test. A null list gives an empty hash.
    // The hash owns the records and deletes them in its destructor.
    for (int i = 0, n = tables ? tables->count() : 0; i < n; ++i)
        m_infos.insert(tables->item(i), new CKTBSubModelCompileInfo);
}

CKTBSubModelCompileInfoHash::~CKTBSubModelCompileInfoHash() { qDeleteAll(m_infos); }

CKTBSubModelFieldSchemaHash::~CKTBSubModelFieldSchemaHash()
{
    // Parsers are freed from their own list and not from the value map, so each goes once even
    // after its map entry was replaced or moved to another key.
    for (CKTBParser *parser : m_parsers)
        delete parser;
}

// A result field's value comes either from a source field, as here, or from a parser, as in the
// other overload. copySubModelRecord tells the two apart by which pointer is set.
void CKTBSubModelFieldSchemaHash::add(CKTBFieldSchema *result, CKTBFieldSchema *source)
{
    KTBSubModelValueSource value;
    value.field = source;
    m_values.insert(result, value);
}

// Takes ownership of the parser, which then lives as long as the hash. Record copying evaluates it
// later, so it must not be freed by the caller.
void CKTBSubModelFieldSchemaHash::add(CKTBFieldSchema *result, CKTBParser *parser)
{
    m_parsers.push_back(parser);
    KTBSubModelValueSource value;
    value.parser = parser;
    m_values.insert(result, value);
}

// Hands the value source on when a change of kind puts another field object in the old one's
// place. The old pointer serves only as a key and is not dereferenced, so it may already be stale.
void CKTBSubModelFieldSchemaHash::replaceKey(CKTBFieldSchema *oldKey, CKTBFieldSchema *newKey)
{
    const KTBSubModelValueSource value = m_values.value(oldKey);
    m_values.remove(oldKey);
    m_values.insert(newKey, value);
}

// Stored in both directions, so one lookup serves both ways: refsResolvable asks with a source
// schema for its result, dropUnresolvedCustomMacros with a result schema for its source.
void CKTBSubModelTableSchemaPairs::add(CKTBTableSchema *result, CKTBTableSchema *source)
{
    m_pairs.insert(result, source);
    m_pairs.insert(source, result);
}

namespace {

// The database that a result table goes into when its description names none.
constexpr const char *BusinessDatabaseName = "Business";

[[noreturn]] void fail(const char *message, const QString &text)
{
    ktbErrorFmt(getKTBi18nStr(message), text, KTBCode::Unnumbered);
}

// Fills the "%s" placeholders in order.
[[noreturn]] void failWith(const char *message, const QStringList &parts)
{
    QString text = getKTBi18nStr(message);
    for (const QString &part : parts) {
        const int at = text.indexOf(QLatin1String("%s"));
        // Parts beyond the last placeholder are ignored.
        if (at < 0)
            break;
        text.replace(at, 2, part);
    }
    ktbError(text, KTBCode::Unnumbered);
}

[[noreturn]] void invalidEditField(const QString &entry, const QString &tableName)
{
    ktbError(getKVNi18nStr(InvalidEditField).arg(entry, tableName), KTBCode::Unnumbered);
}

QString joined(const QString &database, const QString &table)
{
    // Gives "Business.Orders" for a database and a table, and plain "Orders" when the database
    // name is empty.
    return database.isEmpty() ? table : database + QLatin1Char('.') + table;
}

// The two kinds that have a separate switch for writing back their calculated result, which
// enableCalcResultApplyUpdate sets in addition to the field's general one.
bool isComputedResult(CKTBFieldSchema *fs) { return fs->fieldKind() == fkCalc || fs->fieldKind() == fkNullExprData; }

void enableCalcResultApplyUpdate(CKTBFieldSchema *fs)
{
    if (fs->fieldKind() == fkCalc) {
        if (auto *calc = dynamic_cast<IKTBCalcFieldSchema *>(fs))
            calc->setCalcResultApplyUpdateEnabled(true);
    } else if (fs->fieldKind() == fkNullExprData) {
        if (auto *nullExpr = dynamic_cast<IKTBNullExprDataFieldSchema *>(fs))
            nullExpr->setCalcResultApplyUpdateEnabled(true);
    }
}

// fkExpr and fkNullExprData take their text through the same interface, while fkCalc has its own.
// Other kinds, and fields that lack the interface, are left unchanged.
void setExpressionOf(CKTBFieldSchema *fs, int kind, const QString &text)
{
    if (kind == fkCalc) {
        if (auto *calc = dynamic_cast<IKTBCalcFieldSchema *>(fs))
            calc->setCalcExpr(text);
    } else if (kind == fkExpr || kind == fkNullExprData) {
        if (auto *nullExpr = dynamic_cast<IKTBNullExprDataFieldSchema *>(fs))
            nullExpr->setNullExpr(text);
    }
}

QString calcExprOf(CKTBFieldSchema *fs)
{
    auto *calc = dynamic_cast<IKTBCalcFieldSchema *>(fs);
    return calc ? calc->calcExpr() : QString();
}

QString nullExprOf(CKTBFieldSchema *fs)
{
    auto *nullExpr = dynamic_cast<IKTBNullExprDataFieldSchema *>(fs);
    return nullExpr ? nullExpr->nullExpr() : QString();
}

QString databaseNameOf(CKTBTableSchema *schema)
{
    CKTBDatabase *database = schema ? schema->database() : nullptr;
    return database ? database->name() : QString();
}

// Compiles one description. The stages must run in the order createSubModelTable for each table,
// reconcile, copySubModelRecords, sortSubModelTables, because each relies on what the earlier ones
// put into the result and the context. The models, the description and the context are borrowed
// and have to outlive the object; info must not be null, since the constructor already reads its
// tables.
class CKTBSubModelCompiler {
public:
    CKTBSubModelCompiler(CKTBModel *source, CKTBModel *result, CKTBSubModelInfo *info, CKTBSubModelCompileContext &context)
        : m_source(source), m_result(result), m_info(info), m_tables(info->tableInfos()), m_context(context)
    {
    }

    // Makes one result table: resolves its source, creates the result database if needed, builds
    // the schema and only then adds the table. A result name already present, or a source name
    // that cannot be found, raises an error before anything is created.
    void createSubModelTable(KTBSubModelTableInfo *table);
    void reconcile();
    void copySubModelRecords();
    void sortSubModelTables();

private:
    // ---- tables and fields
    void buildSubModelTableSchema(CKTBTableSchema *source, CKTBTableSchema *result, KTBSubModelTableInfo *table);
    void editSubModelField(CKTBTableSchema *source, CKTBTableSchema *result, KTBSubModelFieldInfo *field);
    void addSubModelField(CKTBTableSchema *source, CKTBTableSchema *result, KTBSubModelFieldInfo *field);
    void pairSubModelTableSchemas(CKTBTableSchema *source, CKTBTableSchema *result);
    static void copySubModelRuleDefs(KTBSubModelRuleDefs *rules, CKTBRuleDefsBase *target);

    // ---- reconciliation
    std::vector<CKTBTableSchema *> visitedSchemas() const;
    bool refsResolvable(CKTBParser *parser) const;
    void downgradeDanglingForeignKeys();
    void dropUnresolvedCustomMacros();
    void detachUnresolvedCalcFields();
    void detachUnresolvedNullExprFields();
    void clearUnresolvedFieldExpressions();
    CKTBFieldSchema *changeToNormalData(CKTBTableSchema *schema, int index);

    // ---- records
    CKTBTable *sourceTableOf(KTBSubModelTableInfo *table) const;
    QString tableText(CKTBTable *table) const;
    int subModelMasterIndex(CKTBFieldSchema *key, const QString &name, const char *attribute, const QString &text) const;
    void orderSubModelTables(std::vector<int> &order, std::vector<int> &repeat);
    bool visit(KTBSubModelTableInfo *table);
    bool select(CKTBRecord *record);
    bool selectRecordsByFilter(KTBSubModelTableInfo *table, CKTBTable *source);
    bool selectDetailsOfSelectedMasters(KTBSubModelTableInfo *table, CKTBTable *source);
    bool selectMastersOfSelectedDetails(KTBSubModelTableInfo *table);
    bool selectTreeDescendants(KTBSubModelTableInfo *table, CKTBTable *source);
    bool selectTreeAncestors(KTBSubModelTableInfo *table, CKTBTable *source);
    void copySubModelRecord(CKTBRecord *record, CKTBTable *target, bool checkMasters);
    void copyField(CKTBRecord *source, CKTBFieldSchema *sourceSchema, CKTBField *target, CKTBFieldSchema *targetSchema,
                   bool checkMasters);

    CKTBModel *m_source;
    CKTBModel *m_result;
    CKTBSubModelInfo *m_info;
    KTBSubModelTableInfos *m_tables;
    CKTBSubModelCompileContext &m_context;
    // The source records chosen so far, from all tables together. The select methods read it as
    // well as fill it, and copyField nulls keys by it, so it has to be complete before the first
    // record is copied.
    QSet<CKTBRecord *> m_selection;
};

// ---- tables and fields ----

void CKTBSubModelCompiler::createSubModelTable(KTBSubModelTableInfo *info)
{
    const QString resultDatabase = info->resultDatabaseName();
    const QString resultTable = info->resultTableName();
    if (m_result->findTable(resultDatabase, resultTable, nullptr))
        fail(TableExists, joined(resultDatabase, resultTable));

    CKTBTable *source = nullptr;
    // Without a source table the description decides between a property table and a normal one;
    // with a source, the source's own kind replaces this choice.
    int kind = info->isPropTable() ? tkPropTable : tkNormalTable;
    if (!info->tableName().isEmpty()) {
        source = m_source->findTable(info->databaseName(), info->tableName(), nullptr);
        if (!source)
            fail(TableInvalid, joined(info->databaseName(), info->tableName()));
        kind = source->tableKind();
    }

    const QString databaseName = resultDatabase.isEmpty() ? QString::fromLatin1(BusinessDatabaseName) : resultDatabase;
    CKTBDatabase *database = m_result->findDatabase(databaseName);
    if (!database) {
        database = m_result->newDatabase(databaseName, QString());
        // This reference keeps the new database alive while it is set up and added. It is given
        // back on both paths, after which the model's hold on the database decides.
        database->AddRef();
        try {
            // Only the table that causes the database to be created passes on alias, display name
            // and property definitions; later tables from another source database do not change
            // them.
            if (CKTBDatabase *from = source ? source->ownerDatabase() : nullptr) {
                database->setAliasName(from->aliasName());
                database->setDisplayName(from->displayName());
                database->extPropDefList()->assign(from->extPropDefList());
            }
            m_result->add(static_cast<IKTBDatabase *>(database));
        } catch (...) {
            database->Release();
            throw;
        }
        database->Release();
    }

    // newTable's reference belongs to this method, which releases it after success and failure
    // alike.
    CKTBTable *table = database->tableList()->newTable(kind);
    try {
        // Built before the table joins the list, so an error in the description discards the table
        // and leaves no half-made one in the result.
        buildSubModelTableSchema(source ? source->schema() : nullptr, table->schema(), info);
        database->tableList()->add(table);
    } catch (...) {
        table->Release();
        throw;
    }
    table->Release();
}

// Notes which schemas belong together. For two nested schemas it also pairs their fields by
// position, so it must be called while both lists have the same order. Fields of ordinary tables
// are paired one by one as they are created. A null on either side does nothing.
void CKTBSubModelCompiler::pairSubModelTableSchemas(CKTBTableSchema *source, CKTBTableSchema *result)
{
    if (!source || !result)
        return;
    m_context.tableSchemas.add(result, source);
    if (source->tableKind() != tkNestedTable || result->tableKind() != tkNestedTable)
        return;
    CKTBFieldSchemas *resultFields = result->fieldSchemaList();
    CKTBFieldSchemas *sourceFields = source->fieldSchemaList();
    for (int i = 0; i < resultFields->count() && i < sourceFields->count(); ++i)
        m_context.fieldSchemas.add(resultFields->fieldAt(i), sourceFields->fieldAt(i));
}

// Adds the described rules to those the target already holds and does not replace them. Missing
// rules or a missing target mean there is nothing to do.
void CKTBSubModelCompiler::copySubModelRuleDefs(KTBSubModelRuleDefs *rules, CKTBRuleDefsBase *target)
{
    if (!rules || !target)
        return;
    for (int i = 0; i < rules->count(); ++i) {
        KTBSubModelRuleDef *rule = rules->item(i);
        CKTBRuleDef *def = target->insertRule(-1);
        def->setConstraint(rule->constraint());
        def->setConstraintErrMsg(rule->constraintErrMsg());
        def->setRemark(rule->remark());
    }
}

// Starts from a full copy of the source schema where there is one, lays the description's settings
// over it, and then builds the field list anew. Name and update flag are set after assign so that
// the description's values win.
void CKTBSubModelCompiler::buildSubModelTableSchema(CKTBTableSchema *source, CKTBTableSchema *result,
                                                     KTBSubModelTableInfo *info)
{
    if (source) {
        result->assign(static_cast<IKTBTableSchema *>(source));
        result->setFullName(info->resultTableName());
        result->setApplyUpdateEnabled(info->applyUpdateEnable());
        stripTableSchema(result, info->discardMacroDefs());
        pairSubModelTableSchemas(source, result);
    } else {
        // A table without a source has nowhere to write changes back to.
        result->setApplyUpdateEnabled(false);
        result->setFullName(info->resultTableName());
    }

    copySubModelRuleDefs(info->insertRuleDefs(), result->insertRuleDefsObject());
    copySubModelRuleDefs(info->deleteRuleDefs(), result->deleteRuleDefsObject());
    copySubModelRuleDefs(info->moveRuleDefs(), result->moveRuleDefsObject());
    copySubModelRuleDefs(info->modifyRuleDefs(), result->modifyRuleDefsObject());
    copySubModelRuleDefs(info->readonlyRuleDefs(), result->readonlyRuleDefsObject());

    // For this and the following texts an empty description means not given, so the value copied
    // from the source stays.
    if (!info->displayName().isEmpty())
        result->setDisplayName(info->displayName());
    if (!info->aliasName().isEmpty())
        result->setAliasName(info->aliasName());
    if (!info->catalog().isEmpty())
        result->setCatalog(info->catalog());
    if (!info->extData().isEmpty())
        result->setExtData(info->extData());
    const QVariant minimum = info->primaryKeyMinVal();
    // A minimum of 1 counts as not given, like a null: 1000 is set, while 1 leaves what assign
    // brought.
    if (minimum.isValid() && !minimum.isNull() && minimum.toULongLong() != 1)
        result->setPrimaryKeyMinVal(QVariant(qulonglong(minimum.toULongLong())));
    result->setCommandEnable(info->commandEnable());

    // The copied fields are thrown away and inserted again one at a time, so that only requested
    // fields remain, in the requested order, and each is paired with its source field.
    result->fieldSchemaList()->clear();

    KTBSubModelFieldInfos *fields = info->fieldInfos();
    QStringList met;
    bool wildcard = false;
    // Matches the wildcard with exceptions: "*-[Code, Name]" captures "Code, Name", which is split
    // into the names Code and Name.
    static const QRegularExpression except(QStringLiteral("^\\*-\\[(.*)\\]$"));
    for (int i = 0; i < fields->count(); ++i) {
        KTBSubModelFieldInfo *field = fields->item(i);
        if (field->isNewField()) {
            // New fields are tested first because they are the only kind allowed when the table
            // has no source; the branches after the source test may use the source pointer freely.
            addSubModelField(source, result, field);
        } else if (!source) {
            ktbError(getKTBi18nStr(NewTableNewFieldsOnly), KTBCode::Unnumbered);
        } else if (field->fieldName().startsWith(QLatin1Char('*'))) {
            // The wildcard is only noted here and expanded after the loop. Fields listed behind it
            // are thus known as well and are not inserted twice.
            wildcard = true;
            const QString text = field->fieldName().trimmed();
            if (text != QLatin1String("*")) {
                const QRegularExpressionMatch match = except.match(text);
                // Text that starts with a star but has neither wildcard form, such as "*Code", is
                // refused.
                if (!match.hasMatch())
                    invalidEditField(field->fieldName(), source->fullName());
                for (const QString &name : match.captured(1).split(QLatin1Char(',')))
                    met << name.trimmed();
            }
            continue;
        } else {
            editSubModelField(source, result, field);
        }
        // Names of new fields are noted too, so a new field takes the place of a source field of
        // the same name when the wildcard is expanded.
        met << field->fieldName();
    }

    // The flag can be set only in a branch that runs with a source, so the source is not null
    // below.
    if (!wildcard)
        return;
    CKTBFieldSchemas *sourceFields = source->fieldSchemaList();
    for (int i = 0; i < sourceFields->count(); ++i) {
        CKTBFieldSchema *from = sourceFields->fieldAt(i);
        // Excluded and explicitly listed names are compared exactly, case included. What remains
        // is appended in source order behind the listed fields.
        if (met.contains(from->fieldName()))
            continue;
        CKTBFieldSchema *to = result->fieldSchemaList()->insertField(-1, from->fieldKind());
        to->assign(static_cast<IKTBFieldSchema *>(from));
        to->setApplyUpdateEnabled(true);
        if (isComputedResult(to))
            enableCalcResultApplyUpdate(to);
        m_context.fieldSchemas.add(to, from);
        if (to->fieldKind() == fkNestedTable)
            pairSubModelTableSchemas(from->nestedTableSchema(), to->nestedTableSchema());
    }
}

// Copies a source field and then overrides just the properties the description marks as used. It
// may also adjust the description itself, since the kind and data type settled here steer the rest
// of the method.
void CKTBSubModelCompiler::editSubModelField(CKTBTableSchema *source, CKTBTableSchema *result, KTBSubModelFieldInfo *f)
{
    CKTBFieldSchema *from = source->fieldSchemaList()->findField(f->fieldName());
    if (!from)
        invalidEditField(f->fieldName(), source->fullName());
    KTBSubModelFieldPropNames *used = f->usedPropNames();
    if (used->contains(QStringLiteral("FieldKind")) && f->fieldKind() != from->fieldKind()) {
        if (from->fieldKind() == fkExpr) {
            // An expression field turned into another kind becomes a text field, because copyField
            // stores the expression's text in it. Adding DataType to the used names makes the
            // retyping below take effect.
            f->setDataType(dtString);
            used->add(QStringLiteral("DataType"));
        }
    } else {
        // Without a change of kind the description takes over the source's kind, so that the
        // switch further down selects the properties that fit the field.
        f->setFieldKind(KTBFieldKind(from->fieldKind()));
    }
    CKTBFieldSchema *to = result->fieldSchemaList()->insertField(-1, f->fieldKind());
    to->assign(static_cast<IKTBFieldSchema *>(from));
    to->setApplyUpdateEnabled(true);
    if (isComputedResult(to))
        enableCalcResultApplyUpdate(to);
    m_context.fieldSchemas.add(to, from);

    // Tells a property given as empty or false from one not given: a listed Required of false
    // removes the source's requirement, an unlisted one leaves it.
    auto has = [used](const char *name) { return used->contains(QString::fromLatin1(name)); };
    if (has("AliasName"))
        to->setAliasName(f->aliasName());
    if (has("DisplayName"))
        to->setDisplayName(f->displayName());
    if (has("DataType") && int(f->dataType()) != to->dataType()) {
        // A retyped field no longer matches its source, so its changes are not written back. A
        // default expression meant for the old type goes, together with the requirement and its
        // message. Default and requirement from the description are applied further down and
        // therefore still win.
        to->setDataType(f->dataType());
        to->setApplyUpdateEnabled(false);
        if (!to->defaultExpr().isEmpty()) {
            to->setDefaultExpr(QString());
            to->setRequired(false);
            to->setRequiredErrMsg(QString());
        }
    }
    if (has("ExtPropDefs") && f->extPropDefs())
        to->extPropDefsObject()->assign(f->extPropDefs());
    if (has("IgnoreZero"))
        to->setIgnoreZero(f->ignoreZero());
    if (has("TrimSpace"))
        to->setTrimSpace(f->trimSpace());
    if (has("CaseSensitive"))
        to->setCaseSensitive(f->caseSensitive());
    if (has("IsUnique"))
        to->setIsUnique(f->isUnique());
    if (has("IsUniqueErrMsg"))
        to->setIsUniqueErrMsg(f->isUniqueErrMsg());
    if (has("Required"))
        to->setRequired(f->required());
    if (has("RequiredErrMsg"))
        to->setRequiredErrMsg(f->requiredErrMsg());
    if (has("LookupKind"))
        to->setLookupKind(f->lookupKind());
    if (has("LookupTableName"))
        to->setLookupTableName(f->lookupTableName());
    if (has("LookupList"))
        to->setLookupList(f->lookupList());
    if (has("LookupSQL"))
        to->setLookupSQL(f->lookupSQL());
    if (has("LookupDescription"))
        to->setLookupDescription(f->lookupDescription());
    if (has("LookupResult"))
        to->setLookupResult(f->lookupResult());
    if (has("LookupCondition"))
        to->setLookupCondition(f->lookupCondition());
    if (has("LookupNullStr"))
        to->setLookupNullStr(f->lookupNullStr());
    if (has("DefaultExpr"))
        to->setDefaultExpr(f->defaultExpr());
    if (has("ReadonlyExpr"))
        to->setReadonlyExpr(f->readonlyExpr());

    // Properties belonging to another kind are ignored even when marked as used; a constraint, for
    // example, reaches only fkNormalData.
    switch (f->fieldKind()) {
    case fkForeignKey:
        if (auto *key = dynamic_cast<IKTBForeignKeyFieldSchema *>(to)) {
            if (has("Aggregate"))
                key->setAggregate(f->aggregate());
            if (has("Relationship"))
                key->setRelationship(f->relationship());
            if (has("MasterTableName"))
                key->setMasterTableName(f->masterTableName());
        }
        if (has("ConstraintErrMsg"))
            to->setConstraintErrMsg(f->constraintErrMsg());
        break;
    case fkNormalData:
        if (has("IsIndexField"))
            to->setIsIndexField(f->isIndexField());
        if (has("Constraint"))
            to->setConstraint(f->constraint());
        if (has("ConstraintErrMsg"))
            to->setConstraintErrMsg(f->constraintErrMsg());
        break;
    case fkEnum:
        if (has("EnumNames"))
            if (auto *item = dynamic_cast<IKTBEnumFieldSchema *>(to))
                item->setEnumNames(f->enumNames());
        break;
    case fkExpr:
    case fkCalc:
        if (has("Expression"))
            setExpressionOf(to, f->fieldKind(), f->expression());
        break;
    case fkNullExprData:
        if (has("Expression"))
            setExpressionOf(to, fkNullExprData, f->expression());
        if (has("ConstraintErrMsg"))
            to->setConstraintErrMsg(f->constraintErrMsg());
        break;
    default:
        break;
    }

    if (to->fieldKind() != fkNestedTable)
        return;
    // The nested table of a sub-model holds data only.
    CKTBTableSchema *nested = to->nestedTableSchema();
    CKTBFieldSchemas *nestedFields = nested->fieldSchemaList();
    for (int i = 0; i < nestedFields->count(); ++i) {
        CKTBFieldSchema *fs = nestedFields->fieldAt(i);
        const int kind = fs->fieldKind();
        if (kind != fkExpr && kind != fkCalc && kind != fkNullExprData)
            continue;
        if (kind == fkExpr) {
            // The type becomes string before the kind changes, so that the plain field can hold
            // the expression's text.
            fs->setDataType(dtString);
            if (!fs->defaultExpr().isEmpty()) {
                fs->setDefaultExpr(QString());
                fs->setRequired(false);
                fs->setRequiredErrMsg(QString());
            }
        }
        // Computed nested fields turn into stored data. The change can put another field object at
        // this index, so properties are set before it and the pairing waits until the loop is
        // through.
        nestedFields->changeKind(i, fkNormalData);
    }
    pairSubModelTableSchemas(from->nestedTableSchema(), nested);
}

// Creates a field with no source field behind it. Its content is an expression the result itself
// keeps, an expression evaluated on each source record while copying, or nothing.
void CKTBSubModelCompiler::addSubModelField(CKTBTableSchema *source, CKTBTableSchema *result, KTBSubModelFieldInfo *f)
{
    const int kind = f->fieldKind();
    CKTBFieldSchema *to = result->fieldSchemaList()->insertField(-1, kind);
    // These two kinds carry their expression into the result. For other kinds it is parsed against
    // the source schema and evaluated in copySubModelRecord, and the result stores just the value.
    if (kind == fkCalc || kind == fkNullExprData) {
        setExpressionOf(to, kind, f->expression());
    } else {
        if (kind == fkNormalData || kind == fkEnum)
            to->setIsIndexField(f->isIndexField());
        // Values computed from the source record need a source table to read.
        if (!f->expression().isEmpty() && source && kind != fkNestedTable)
            m_context.fieldSchemas.add(to, CKTBParserFactory::createSchemaExprParser(f->expression(), true, false, source));
    }
    // No source field corresponds to this one, so its changes have nowhere to go back to.
    to->setApplyUpdateEnabled(false);
    to->setFieldName(f->fieldName());
    to->setAliasName(f->aliasName());
    to->setDisplayName(f->displayName());
    to->setDataType(f->dataType());
    if (f->extPropDefs())
        to->extPropDefsObject()->assign(f->extPropDefs());
    if (f->dataType() == dtString || f->dataType() == dtText)
        to->setStrLength(int16_t(f->strLength()));
    else if (f->dataType() == dtDecimal)
        to->setPrecision(f->precision());
    to->setIgnoreZero(f->ignoreZero());
    to->setTrimSpace(f->trimSpace());
    to->setCaseSensitive(f->caseSensitive());
    // Here and for the other optional settings only a true or non-empty value is passed on, since
    // the field was just created and has its own defaults. Editing an existing field needs the
    // list of used names instead.
    if (f->isUnique())
        to->setIsUnique(true);
    if (!f->isUniqueErrMsg().isEmpty())
        to->setIsUniqueErrMsg(f->isUniqueErrMsg());
    if (f->required())
        to->setRequired(true);
    if (!f->requiredErrMsg().isEmpty())
        to->setRequiredErrMsg(f->requiredErrMsg());
    // The lookup kind decides which source property applies. A list lookup gets no description or
    // result expression, while table and SQL lookups get both; condition and null text go with
    // each kind except lkNone.
    const int lookup = f->lookupKind();
    if (lookup != lkNone) {
        to->setLookupKind(lookup);
        if (lookup == lkTable)
            to->setLookupTableName(f->lookupTableName());
        else if (lookup == lkList)
            to->setLookupList(f->lookupList());
        else if (lookup == lkSQL)
            to->setLookupSQL(f->lookupSQL());
        if (lookup == lkTable || lookup == lkSQL) {
            to->setLookupDescription(f->lookupDescription());
            to->setLookupResult(f->lookupResult());
        }
        to->setLookupCondition(f->lookupCondition());
        to->setLookupNullStr(f->lookupNullStr());
    }
    if (!f->defaultExpr().isEmpty())
        to->setDefaultExpr(f->defaultExpr());
    if (!f->readonlyExpr().isEmpty())
        to->setReadonlyExpr(f->readonlyExpr());
    switch (kind) {
    case fkForeignKey:
        if (auto *key = dynamic_cast<IKTBForeignKeyFieldSchema *>(to)) {
            key->setAggregate(f->aggregate());
            key->setRelationship(f->relationship());
            key->setMasterTableName(f->masterTableName());
        }
        to->setConstraintErrMsg(f->constraintErrMsg());
        break;
    case fkNormalData:
        to->setIsIndexField(f->isIndexField());
        to->setConstraint(f->constraint());
        to->setConstraintErrMsg(f->constraintErrMsg());
        break;
    case fkEnum:
        if (auto *item = dynamic_cast<IKTBEnumFieldSchema *>(to))
            item->setEnumNames(f->enumNames());
        break;
    case fkNullExprData:
        setExpressionOf(to, fkNullExprData, f->expression());
        to->setConstraintErrMsg(f->constraintErrMsg());
        break;
    default:
        break;
    }
}

// ---- reconciliation ----

std::vector<CKTBTableSchema *> CKTBSubModelCompiler::visitedSchemas() const
{
    // Collects each table schema of the result followed by the schemas of its nested table fields.
    // The list is a copy, and the reconciliation steps change the kind of key and computed fields
    // only, so the nested schema pointers stay valid while callers alter field lists.
    std::vector<CKTBTableSchema *> schemas;
    for (CKTBDatabase *database : m_result->databaseList()) {
        CKTBTables *tables = database->tableList();
        for (int t = 0; t < tables->count(); ++t) {
            CKTBTableSchema *schema = tables->tableAt(t)->schema();
            schemas.push_back(schema);
            CKTBFieldSchemas *fields = schema->fieldSchemaList();
            for (int i = 0; i < fields->count(); ++i)
                if (fields->fieldAt(i)->fieldKind() == fkNestedTable && fields->fieldAt(i)->nestedTableSchema())
                    schemas.push_back(fields->fieldAt(i)->nestedTableSchema());
        }
    }
    return schemas;
}

// Takes a parser of the source model and tells whether everything it refers to has a counterpart
// in the result. No parser means nothing to resolve, which counts as true. One missing schema,
// field or macro makes the whole expression unresolvable.
bool CKTBSubModelCompiler::refsResolvable(CKTBParser *parser) const
{
    if (!parser)
        return true;
    for (int i = 0; i < parser->refInfoCount(); ++i) {
        CKTBRefInfo *ref = parser->refInfos(i);
        CKTBTableSchema *partner = m_context.tableSchemas.value(ref->schema());
        // A source schema without a partner belongs to a table that was not taken over.
        if (!partner)
            return false;
        auto *named = dynamic_cast<CKTBRefVarInfo *>(ref);
        // A reference that names no variable needs only its schema to be present.
        if (!named)
            continue;
        switch (named->kind()) {
        case rkField:
        case rkParam:
            // Checked by name in the result's field list, so a new field that bears the source
            // field's name satisfies the reference too.
            if (partner->fieldSchemaList()->indexOf(named->name()) == -1)
                return false;
            break;
        case rkConditionMacro: {
            auto *macro = dynamic_cast<CKTBRefMacroInfo *>(named);
            auto *def = macro ? dynamic_cast<CKTBConditionMacroDef *>(macro->definition()) : nullptr;
            // A condition macro depends on its field and on everything in its condition, hence the
            // recursive call after this test.
            if (!def || !def->field() || partner->fieldSchemaList()->indexOf(def->field()->fieldName()) == -1)
                return false;
            if (!refsResolvable(def->condition()))
                return false;
            break;
        }
        case rkTableCustomMacro:
        case rkRecordCustomMacro:
            // Looks at the macros the result still has, which is why dropUnresolvedCustomMacros
            // must have settled before field expressions are tested.
            if (!partner->customMacroDefsObject() || partner->customMacroDefsObject()->indexOf(named->name()) == -1)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// Turns a field into stored data and returns the object now at that index. Callers must go on with
// the returned pointer, since the one they held may have been replaced.
CKTBFieldSchema *CKTBSubModelCompiler::changeToNormalData(CKTBTableSchema *schema, int index)
{
    CKTBFieldSchemas *fields = schema->fieldSchemaList();
    CKTBFieldSchema *before = fields->fieldAt(index);
    fields->changeKind(index, fkNormalData);
    CKTBFieldSchema *after = fields->fieldAt(index);
    // Moved only if there is a value source, so that a field without one does not gain an empty
    // entry.
    if (!m_context.fieldSchemas.value(before).isNull())
        m_context.fieldSchemas.replaceKey(before, after);
    return after;
}

// Makes plain data of foreign keys whose master table did not come along. Their values are then
// still copied, because copyField nulls a key without a selected master only where the target is
// itself a foreign key.
void CKTBSubModelCompiler::downgradeDanglingForeignKeys()
{
    for (CKTBTableSchema *schema : visitedSchemas()) {
        CKTBFieldSchemas *fields = schema->fieldSchemaList();
        for (int i = 0; i < fields->count(); ++i) {
            CKTBFieldSchema *fs = fields->fieldAt(i);
            if (fs->fieldKind() != fkForeignKey)
                continue;
            KTBSubModelTableInfo *info = m_tables->findResultTable(databaseNameOf(schema), schema->fullName());
            KTBSubModelFieldInfo *described = info ? info->fieldInfos()->findField(fs->fieldName()) : nullptr;
            // A key that the description adds as new stays a foreign key even if its master is
            // missing.
            if (described && described->isNewField())
                continue;
            CKTBTable *table = schema->tableObject();
            if (!table)
                continue;
            auto *key = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs);
            const QString master = key ? key->masterTableName() : QString();
            // "Business.Orders" is split into database Business and table Orders; without a dot
            // the database name stays empty and the whole text is the table name.
            const int dot = master.indexOf(QLatin1Char('.'));
            const QString databaseName = dot >= 0 ? master.left(dot) : QString();
            const QString tableName = dot >= 0 ? master.mid(dot + 1) : master;
            if (m_result->findTable(databaseName, tableName, table))
                continue;
            changeToNormalData(schema, i)->setDataType(dtLongInt);
        }
    }
}

// Repeats until a round removes nothing, because one macro may use another. If A uses B and B
// needs a missing field, A can pass before B is removed and then fails in the next round. Each
// repeated round has removed at least one macro, so the loop ends.
void CKTBSubModelCompiler::dropUnresolvedCustomMacros()
{
    bool removed = true;
    while (removed) {
        removed = false;
        for (CKTBTableSchema *schema : visitedSchemas()) {
            CKTBTableSchema *source = m_context.tableSchemas.value(schema);
            CKTBCustomMacroDefs *macros = schema->customMacroDefsObject();
            if (!source || !macros || !source->customMacroDefsObject())
                continue;
            // Runs backwards so that removing an entry does not shift those still to be tested.
            for (int i = macros->count() - 1; i >= 0; --i) {
                CKTBCustomMacroDef *from = source->customMacroDefsObject()->findMacro(macros->macroAt(i)->code());
                // The source's parser is examined, as its references point to source schemas,
                // which is what refsResolvable looks up. A macro without a namesake in the source
                // is kept.
                if (from && !refsResolvable(from->parser())) {
                    macros->removeAt(i);
                    removed = true;
                }
            }
        }
    }
}

// Turns calculated fields that can no longer be calculated into stored data. copySubModelRecord
// skips fkCalc fields, so only through this change does the source's calculated value get copied.
void CKTBSubModelCompiler::detachUnresolvedCalcFields()
{
    for (CKTBTableSchema *schema : visitedSchemas()) {
        CKTBFieldSchemas *fields = schema->fieldSchemaList();
        for (int i = 0; i < fields->count(); ++i) {
            CKTBFieldSchema *fs = fields->fieldAt(i);
            const KTBSubModelValueSource value = m_context.fieldSchemas.value(fs);
            if (fs->fieldKind() != fkCalc || !value.field || value.field->fieldKind() != fkCalc)
                continue;
            // Equal texts show that the description left the expression alone. A replaced
            // expression is not covered by the source field's parser and is therefore left as
            // given.
            if (calcExprOf(fs) == calcExprOf(value.field) && !refsResolvable(value.field->exprParser()))
                changeToNormalData(schema, i)->setApplyUpdateEnabled(true);
        }
    }
}

// Does the same for fkNullExprData fields. The source may also be a calculated field whose kind
// the description changed, so the text to compare is fetched according to the source's kind; with
// other source kinds the field is left alone.
void CKTBSubModelCompiler::detachUnresolvedNullExprFields()
{
    for (CKTBTableSchema *schema : visitedSchemas()) {
        CKTBFieldSchemas *fields = schema->fieldSchemaList();
        for (int i = 0; i < fields->count(); ++i) {
            CKTBFieldSchema *fs = fields->fieldAt(i);
            const KTBSubModelValueSource value = m_context.fieldSchemas.value(fs);
            if (fs->fieldKind() != fkNullExprData || !value.field)
                continue;
            QString text;
            if (value.field->fieldKind() == fkNullExprData)
                text = nullExprOf(value.field);
            else if (value.field->fieldKind() == fkCalc)
                text = calcExprOf(value.field);
            else
                continue;
            if (text == nullExprOf(fs) && !refsResolvable(value.field->exprParser()))
                changeToNormalData(schema, i)->setApplyUpdateEnabled(true);
        }
    }
}

// Removes read-only and default expressions and table lookups that the result cannot resolve,
// judged by the parsers of the source field. Unlike the two steps before it, this one keeps the
// kind of the field.
void CKTBSubModelCompiler::clearUnresolvedFieldExpressions()
{
    for (CKTBTableSchema *schema : visitedSchemas()) {
        CKTBFieldSchemas *fields = schema->fieldSchemaList();
        for (int i = 0; i < fields->count(); ++i) {
            CKTBFieldSchema *fs = fields->fieldAt(i);
            CKTBFieldSchema *from = m_context.fieldSchemas.value(fs).field;
            // Fields valued by a parser, and new fields without a value source, have no source
            // field to judge by.
            if (!from)
                continue;
            if (!refsResolvable(from->readonlyParser()))
                fs->setReadonlyExpr(QString());
            if (!refsResolvable(from->defaultParser()))
                fs->setDefaultExpr(QString());
            // A table lookup needs its table in the result as well as all three of its
            // expressions; if one fails, the lookup is switched off as a whole.
            if (from->lookupKind() == lkTable &&
                (!m_context.tableSchemas.value(from->lookupTableSchema()) || !refsResolvable(from->lookupDescriptionParser()) ||
                 !refsResolvable(from->lookupResultParser()) || !refsResolvable(from->lookupConditionParser())))
                fs->setLookupKind(lkNone);
        }
    }
}

// The order matters: macros are removed before the steps that follow, because an expression using
// a removed macro must then count as unresolvable. forceForeignKey keeps keys even without their
// master table.
void CKTBSubModelCompiler::reconcile()
{
    if (!m_tables->forceForeignKey())
        downgradeDanglingForeignKeys();
    dropUnresolvedCustomMacros();
    detachUnresolvedCalcFields();
    detachUnresolvedNullExprFields();
    clearUnresolvedFieldExpressions();
}

// ---- record selection and copy ----

CKTBTable *CKTBSubModelCompiler::sourceTableOf(KTBSubModelTableInfo *info) const
{
    // A table described without a source yields null, and selection and copying pass over it.
    if (info->tableName().isEmpty())
        return nullptr;
    return m_source->findTable(info->databaseName(), info->tableName(), nullptr);
}

QString CKTBSubModelCompiler::tableText(CKTBTable *table) const
{
    return joined(databaseNameOf(table->schema()), table->schema()->fullName());
}

int CKTBSubModelCompiler::subModelMasterIndex(CKTBFieldSchema *key, const QString &name, const char *attribute,
                                               const QString &text) const
{
    // Finds the description whose source is the key's master table. If there is none, the result
    // is -1 as long as the key field itself was left out too; a result that keeps the field but
    // lacks the master table raises an error.
    CKTBTableSchema *master = key->masterTableSchemaObject();
    if (master) {
        const int index = m_tables->indexOfSourceTable(databaseNameOf(master), master->fullName());
        if (index >= 0)
            return index;
    }
    CKTBTableSchema *result = m_context.tableSchemas.value(key->tableSchemaObject());
    if (result && result->fieldSchemaList()->findField(key->fieldName()))
        failWith(MasterTableMissing, {name, QString::fromLatin1(attribute), text});
    return -1;
}

namespace {
template <class T> void addOnce(std::vector<T> &list, T item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}
} // namespace

// Reads the two filter lists of each description, files the keys for the select methods, and works
// out the order in which tables are visited. A table whose selection depends on another should
// come after it; tables that depend on each other go into repeat as well.
void CKTBSubModelCompiler::orderSubModelTables(std::vector<int> &order, std::vector<int> &repeat)
{
    CKTBGraph graph;
    const int count = m_tables->count();
    for (int j = 0; j < count; ++j)
        graph.addVertice(KTBGraphKey(j));
    std::vector<int> conflicts;
    for (int j = 0; j < count; ++j) {
        KTBSubModelTableInfo *info = m_tables->item(j);
        CKTBTable *source = sourceTableOf(info);
        if (!source)
            continue;
        const QString text = tableText(source);
        for (const QString &entry : info->filterByMasterFieldNames()) {
            const QString name = entry.trimmed();
            if (name.isEmpty())
                continue;
            CKTBFieldSchema *key =
                findForeignKeyFieldSchema(source->schema(), name, "FilterByMasterFieldNames", text);
            // selectDetailsOfSelectedMasters walks the records of the source table itself, so a
            // key inside one of its nested tables cannot be used here.
            if (key->tableSchemaObject()->tableKind() == tkNestedTable)
                failWith(NestedMasterKey, {name, text});
            const int t = subModelMasterIndex(key, name, "FilterByMasterFieldNames", text);
            // Filed even when the master table is not part of the sub-model; an empty filter on
            // this table then still selects nothing by itself.
            addOnce(m_context.compileInfos.value(info)->masterKeys, key);
            // The edge runs from master to detail: with the master at index 0 and the detail at 1
            // it is 0 to 1. A key to its own table gets no edge, as the tree steps resolve it
            // within a single visit.
            if (t != -1 && key->masterTableSchemaObject() != key->tableSchemaObject() &&
                !graph.hasEdge(KTBGraphKey(t), KTBGraphKey(j)))
                graph.addEdge(KTBGraphKey(t), KTBGraphKey(j));
        }
        for (const QString &entry : info->filterMasterFieldNames()) {
            const QString name = entry.trimmed();
            if (name.isEmpty())
                continue;
            CKTBFieldSchema *key = findForeignKeyFieldSchema(source->schema(), name, "FilterMasterFieldNames", text);
            const int t = subModelMasterIndex(key, name, "FilterMasterFieldNames", text);
            if (t == -1)
                continue;
            // Filed under the master's description, not this table's, because the masters get
            // selected when the master table is visited.
            addOnce(m_context.compileInfos.value(m_tables->item(t))->detailKeys, key);
            if (key->masterTableSchemaObject() == key->tableSchemaObject())
                continue;
            // The opposite edge exists already when masters pick details and details pick masters
            // between the same two tables. A second edge would close a cycle, so the master is
            // noted for repeated visits instead.
            if (graph.hasEdge(KTBGraphKey(t), KTBGraphKey(j)))
                addOnce(conflicts, t);
            else if (!graph.hasEdge(KTBGraphKey(j), KTBGraphKey(t)))
                graph.addEdge(KTBGraphKey(j), KTBGraphKey(t));
        }
    }

    KVNVector<KTBGraphKey> keys;
    for (int j = 0; j < count; ++j)
        keys.append(KTBGraphKey(j));
    KVNVector<KTBGraphKey> emitted;
    graph.topoSort(keys, emitted, tsdAlongEdges, false);
    order.clear();
    for (int i = emitted.count() - 1; i >= 0; --i)
        order.push_back(int(emitted[i]));

    repeat.clear();
    // Without such mutual dependence one pass in order is enough, and repeat stays empty.
    if (conflicts.empty())
        return;
    KVNVector<KTBGraphKey> starts;
    for (int t : conflicts)
        starts.append(KTBGraphKey(t));
    graph.topoSort(starts, emitted, tsdAlongEdges, false);
    for (int i = emitted.count() - 1; i >= 1; --i)
        repeat.push_back(int(emitted[i]));
}

// Returns true only for a record not chosen before. The repeat loop in copySubModelRecords relies
// on this to end; a null record, as from a key without a master, is simply not added.
bool CKTBSubModelCompiler::select(CKTBRecord *record)
{
    if (!record || m_selection.contains(record))
        return false;
    m_selection.insert(record);
    return true;
}

bool CKTBSubModelCompiler::selectRecordsByFilter(KTBSubModelTableInfo *info, CKTBTable *source)
{
    CKTBSubModelCompileInfo *links = m_context.compileInfos.value(info);
    QString condition = info->filter();
    // An empty filter on a table linked through keys becomes "False", so its records come in
    // through the keys alone. A table without such keys passes its empty filter on.
    if (condition.trimmed().isEmpty() && (!links->masterKeys.empty() || !links->detailKeys.empty()))
        condition = QStringLiteral("False");
    std::unique_ptr<CKTBRecordObjectList> records(source->selectRecords(condition, false, true));
    bool added = false;
    if (records)
        for (int i = 0; i < records->count(); ++i)
            added |= select((*records)[i]);
    return added;
}

// Adds the records whose master is already selected. This works only if the master table was
// visited earlier, which orderSubModelTables arranges.
bool CKTBSubModelCompiler::selectDetailsOfSelectedMasters(KTBSubModelTableInfo *info, CKTBTable *source)
{
    bool added = false;
    for (CKTBFieldSchema *key : m_context.compileInfos.value(info)->masterKeys) {
        // Keys to the same table need a walk from parent to child and are left to
        // selectTreeDescendants.
        if (key->masterTableSchemaObject() == key->tableSchemaObject())
            continue;
        for (int i = 0; i < source->recordCount(); ++i) {
            CKTBRecord *record = source->recordAt(i);
            CKTBRecord *master = record->masterRecordOf(key);
            if (master && m_selection.contains(master))
                added |= select(record);
        }
    }
    return added;
}

// Adds the masters that already selected detail records point to, so it has to follow the visit of
// the detail tables.
bool CKTBSubModelCompiler::selectMastersOfSelectedDetails(KTBSubModelTableInfo *info)
{
    bool added = false;
    for (CKTBFieldSchema *key : m_context.compileInfos.value(info)->detailKeys) {
        CKTBTableSchema *schema = key->tableSchemaObject();
        if (key->masterTableSchemaObject() == schema)
            continue;
        // Nested rows are not in the selection themselves; they belong to it through the record
        // that holds them. The walk therefore goes over the selected owner records and takes the
        // master of each nested row.
        if (schema->tableKind() == tkNestedTable) {
            CKTBFieldSchema *holder = schema->ownerFieldSchemaObject();
            CKTBTable *owner = holder ? holder->tableSchemaObject()->tableObject() : nullptr;
            if (!owner)
                continue;
            for (int i = 0; i < owner->recordCount(); ++i) {
                CKTBRecord *record = owner->recordAt(i);
                if (!m_selection.contains(record))
                    continue;
                CKTBTable *nested = record->nestedTable(holder);
                for (int n = 0; nested && n < nested->recordCount(); ++n)
                    added |= select(nested->recordAt(n)->masterRecordOf(key));
            }
        } else if (CKTBTable *details = schema->tableObject()) {
            for (int i = 0; i < details->recordCount(); ++i)
                if (m_selection.contains(details->recordAt(i)))
                    added |= select(details->recordAt(i)->masterRecordOf(key));
        }
    }
    return added;
}

namespace {
// Children of every record through a self-referencing key, in table order; the roots under null.
QHash<CKTBRecord *, QVector<CKTBRecord *>> treeOf(CKTBTable *table, CKTBFieldSchema *key)
{
    QHash<CKTBRecord *, QVector<CKTBRecord *>> children;
    for (int i = 0; i < table->recordCount(); ++i) {
        CKTBRecord *record = table->recordAt(i);
        CKTBRecord *parent = record->masterRecordOf(key);
        // A record that is its own master is filed as a root, since it would otherwise hang below
        // itself and the walk would not reach it.
        children[parent == record ? nullptr : parent].append(record);
    }
    return children;
}

// Each record followed by its descendants, roots first.
QVector<CKTBRecord *> preOrder(const QHash<CKTBRecord *, QVector<CKTBRecord *>> &children)
{
    QVector<CKTBRecord *> order;
    QSet<CKTBRecord *> seen;
    std::vector<CKTBRecord *> stack;
    const QVector<CKTBRecord *> roots = children.value(nullptr);
    // Pushed in reverse so that the first root is popped first. With roots A and B, and C and D
    // below A, the order becomes A, C, D, B.
    for (int i = roots.size() - 1; i >= 0; --i)
        stack.push_back(roots[i]);
    while (!stack.empty()) {
        CKTBRecord *record = stack.back();
        stack.pop_back();
        // Guards against visiting a record a second time and so keeps the walk finite.
        if (seen.contains(record))
            continue;
        seen.insert(record);
        order.append(record);
        const QVector<CKTBRecord *> below = children.value(record);
        for (int i = below.size() - 1; i >= 0; --i)
            stack.push_back(below[i]);
    }
    return order;
}
} // namespace

// Spreads the selection downwards in a table that refers to itself: children of selected records
// are selected, and theirs in turn.
bool CKTBSubModelCompiler::selectTreeDescendants(KTBSubModelTableInfo *info, CKTBTable *source)
{
    bool added = false;
    for (CKTBFieldSchema *key : m_context.compileInfos.value(info)->masterKeys) {
        if (key->masterTableSchemaObject() != key->tableSchemaObject())
            continue;
        const auto children = treeOf(source, key);
        // Pre-order visits a parent before its children, so a selection spreads all the way down.
        for (CKTBRecord *record : preOrder(children)) {
            CKTBRecord *parent = record->masterRecordOf(key);
            if (parent && parent != record && m_selection.contains(parent))
                added |= select(record);
        }
    }
    return added;
}

// Spreads the selection upwards, so that the selected records of a self-referencing table bring
// their parents along.
bool CKTBSubModelCompiler::selectTreeAncestors(KTBSubModelTableInfo *info, CKTBTable *source)
{
    bool added = false;
    for (CKTBFieldSchema *key : m_context.compileInfos.value(info)->detailKeys) {
        // The detail keys may include keys from other tables that point here; only a key of this
        // table to itself forms the tree.
        if (key->masterTableSchemaObject() != key->tableSchemaObject() || key->tableSchemaObject() != source->schema())
            continue;
        const QVector<CKTBRecord *> order = preOrder(treeOf(source, key));
        // Children come after their parents: walking backwards reaches every ancestor in one go.
        for (int i = order.size() - 1; i >= 0; --i)
            if (m_selection.contains(order[i])) {
                CKTBRecord *parent = order[i]->masterRecordOf(key);
                if (parent != order[i])
                    added |= select(parent);
            }
    }
    return added;
}

// Runs all ways of selecting for one table. The tree steps come last, so that they spread from the
// records found by filter, masters and details as well. Returns whether the selection grew.
bool CKTBSubModelCompiler::visit(KTBSubModelTableInfo *info)
{
    CKTBTable *source = sourceTableOf(info);
    if (!source)
        return false;
    bool added = selectRecordsByFilter(info, source);
    added |= selectDetailsOfSelectedMasters(info, source);
    added |= selectMastersOfSelectedDetails(info);
    added |= selectTreeDescendants(info, source);
    added |= selectTreeAncestors(info, source);
    return added;
}

void CKTBSubModelCompiler::copyField(CKTBRecord *record, CKTBFieldSchema *sourceSchema, CKTBField *target,
                                     CKTBFieldSchema *targetSchema, bool checkMasters)
{
    CKTBField *source = record->fieldAt(sourceSchema->index());
    // If either side is a nested table, rows are copied only where both are; otherwise the target
    // field stays as it was created.
    if (targetSchema->fieldKind() == fkNestedTable || sourceSchema->fieldKind() == fkNestedTable) {
        CKTBTable *from = record->nestedTable(sourceSchema);
        CKTBRecord *owner = target->ownerRecord();
        CKTBTable *to = owner && targetSchema->fieldKind() == fkNestedTable ? owner->nestedTable(targetSchema) : nullptr;
        if (!from || !to)
            return;
        // Nested rows travel whole; their keys are not checked against the selection.
        for (int i = 0; i < from->recordCount(); ++i)
            copySubModelRecord(from->recordAt(i), to, false);
        return;
    }
    if (checkMasters && targetSchema->fieldKind() == fkForeignKey && sourceSchema->fieldKind() == fkForeignKey) {
        CKTBRecord *master = record->masterRecordOf(sourceSchema);
        // A key is kept only if its master comes along; otherwise it is set to null so that the
        // result holds no key to an absent record.
        if (master && m_selection.contains(master))
            CKTBField::copyFromProvider(source, target, false, false);
        else
            target->setIsNull(true);
    } else if (sourceSchema->fieldKind() == fkExpr && targetSchema->fieldKind() == fkExpr) {
        CKTBField::copyFromProvider(source, target, false, true);
    } else {
        CKTBField::copyFromProvider(source, target, false, false);
    }
    // An expression field taken over as data keeps its text where the data can hold it.
    if (sourceSchema->fieldKind() == fkExpr && targetSchema->fieldKind() != fkExpr &&
        (targetSchema->dataType() == dtString || targetSchema->dataType() == dtText))
        target->setAsText(source->expression());
}

// Fills one target record from a source record, field by field through the value sources noted
// while the schema was built. checkMasters is false for nested rows.
void CKTBSubModelCompiler::copySubModelRecord(CKTBRecord *source, CKTBTable *target, bool checkMasters)
{
    const bool property = target->tableKind() == tkPropTable;
    CKTBRecord *record = nullptr;
    // A property table keeps a single record here: if one exists it is filled again, so the last
    // copied source record wins.
    if (property && target->recordCount() > 0) {
        record = target->recordAt(0);
        // createRecord hands over a reference, so one is taken here as well and the single Release
        // below fits both branches.
        record->AddRef();
    } else {
        record = target->createRecord();
    }
    try {
        CKTBTableSchema *schema = target->schema();
        for (int i = 0; i < schema->fieldCount(); ++i) {
            CKTBFieldSchema *fs = schema->fieldSchemaAt(i);
            // Calculated fields are not copied; those that cannot be calculated in the result were
            // turned into stored data during reconciliation.
            if (fs->fieldKind() == fkCalc)
                continue;
            const KTBSubModelValueSource value = m_context.fieldSchemas.value(fs);
            // An expression is evaluated on the source record. A field with neither parser nor
            // source field keeps the state the record was created with.
            if (value.parser)
                CKTBField::copyFromData(source->evaluateParser(value.parser), record->fieldAt(i));
            else if (value.field)
                copyField(source, value.field, record->fieldAt(i), fs, checkMasters);
        }
        // A new record joins the table only when all its fields are filled, so a failure while
        // copying does not leave a partial record behind. A reused property record is already in
        // the table.
        if (!property || target->recordCount() == 0)
            target->attachRecord(-1, record);
    } catch (...) {
        record->Release();
        throw;
    }
    record->Release();
}

// First completes the selection over all tables, then copies. The two must not be interleaved,
// because a table visited later can still add masters or details to one visited earlier.
void CKTBSubModelCompiler::copySubModelRecords()
{
    std::vector<int> order, repeat;
    orderSubModelTables(order, repeat);
    m_selection.clear();
    for (int index : order)
        visit(m_tables->item(index));
    if (!repeat.empty()) {
        bool added = true;
        // Visits the mutually dependent tables until a full round adds nothing. Each record can be
        // added once, so the loop ends after finitely many rounds.
        while (added) {
            added = false;
            for (int index : repeat)
                added |= visit(m_tables->item(index));
        }
    }
    for (int j = 0; j < m_tables->count(); ++j) {
        KTBSubModelTableInfo *info = m_tables->item(j);
        CKTBTable *source = sourceTableOf(info);
        if (!source)
            continue;
        CKTBTable *target = m_result->findTable(info->resultDatabaseName(), info->resultTableName(), nullptr);
        if (!target)
            continue;
        // Records are taken in the order of the source table, not in the order in which they were
        // selected.
        for (int i = 0; i < source->recordCount(); ++i)
            if (m_selection.contains(source->recordAt(i)))
                copySubModelRecord(source->recordAt(i), target, true);
    }
}

void CKTBSubModelCompiler::sortSubModelTables()
{
    for (int j = 0; j < m_tables->count(); ++j) {
        KTBSubModelTableInfo *info = m_tables->item(j);
        if (info->sortFieldNames().isEmpty())
            continue;
        CKTBTable *target = m_result->findTable(info->resultDatabaseName(), info->resultTableName(), nullptr);
        // With a comma as list separator, the fields Code and Name are passed as "Code, Name".
        if (target)
            target->sort(info->sortFieldNames().join(info->listSeparator() + QLatin1Char(' ')));
    }
}

// Runs the scripts in list order. The executor each one returns goes straight into a temporary
// owner, so it is deleted before the next script starts. A null list runs nothing.
void runStatements(CKTBModel *model, KTBSubModelSQLInfos *statements, bool schemaOnly)
{
    for (int i = 0; statements && i < statements->count(); ++i)
        std::unique_ptr<CSQLExecutor>(runSQLScript(model, statements->item(i)->SQLText(), schemaOnly));
}

// The variables live while the compilation holds them: released at its end, they leave the
// source model again, and with them the reference to the result model.
class DeclaredVariables {
public:
    DeclaredVariables() = default;
    // A copy would release the same variables a second time.
    DeclaredVariables(const DeclaredVariables &) = delete;
    DeclaredVariables &operator=(const DeclaredVariables &) = delete;
    ~DeclaredVariables()
    {
        // Released in the reverse order of their declaration.
        for (auto it = m_variables.rbegin(); it != m_variables.rend(); ++it)
            (*it)->Release();
    }
    // Takes a reference and passes the variable through, so it can wrap a declare call directly.
    // Null is returned but not kept.
    CKTBVariable *keep(CKTBVariable *variable)
    {
        if (variable) {
            variable->AddRef();
            m_variables.push_back(variable);
        }
        return variable;
    }

private:
    std::vector<CKTBVariable *> m_variables;
};

// Makes the description's parameters and the result model known to expressions and scripts of the
// source model. It must run before the first script does. Without a variable register nothing is
// declared, and a parameter without a value leaves its variable's value alone.
void declareParameters(CKTBModel *source, CKTBModel *result, CKTBSubModelInfo *info, DeclaredVariables &declared)
{
    CKTBVariableRegister *variables = source->context() ? source->context()->variableRegister : nullptr;
    if (!variables)
        return;
    KTBSubModelParameters *parameters = info->parameters();
    for (int i = 0; i < parameters->count(); ++i) {
        KTBSubModelParameter *parameter = parameters->item(i);
        CKTBVariable *variable = declared.keep(variables->declare(parameter->code(), parameter->dataType()));
        if (variable && variable->valueObj() && parameter->value())
            variable->valueObj()->assign(parameter->value());
    }
    // Under this name scripts that run on the source model can reach the model being built.
    CKTBVariable *model = declared.keep(variables->declare(QStringLiteral("_ResultModel"), 50));
    if (model && model->valueObj())
        model->valueObj()->setAsInterface(result ? static_cast<IUnknown *>(result->modelIntf()) : nullptr);
}

} // namespace

// Returns a new model whose reference passes to the caller, or null when an argument is missing or
// the event before extraction declines. schemaOnly leaves out the records, and reconcile decides
// whether unresolved references are cut back. Any failure restores the source's update state,
// rolls back, releases the partial result and is thrown on.
CKTBModel *compileSubModel(CKTBModel *source, CKTBSubModelInfo *info, bool createArg, bool schemaOnly, bool reconcile)
{
    if (!source || !info)
        return nullptr;
    if (source->mode() != mOperating)
        ktbError(getKTBi18nStr(KTBMsg::OperatingPeriodOnly), KTBCode::Unnumbered);
    CKTBSubModelCompileContext context(info->tableInfos());
    // The returned state has to be restored exactly once on each path; restored tells the handler
    // below whether that has been done.
    const int32_t updates = source->clearUpdate();
    bool restored = false;
    CKTBModel *result = nullptr;
    DeclaredVariables declared;
    try {
        // Guarded separately because a transaction that did not start must not be rolled back;
        // only the update state is restored here.
        source->beginTransaction();
    } catch (...) {
        source->restoreUpdate(updates);
        throw;
    }
    try {
        result = createModel(createArg, source->engineObj());
        declareParameters(source, result, info, declared);
        result->setMode(mDesign);
        result->setName(source->name());
        result->setAliasName(source->aliasName());
        result->setDisplayName(source->displayName());
        result->constDefsObj()->assign(static_cast<IKTBConstDefs *>(source->constDefsObj()));
        // Runs before any table is compiled, so changes these scripts make to the source show in
        // the selection and the copy.
        runStatements(source, info->preSQLInfos(), schemaOnly);

        CKTBSubModelCompiler compiler(source, result, info, context);
        // If the event declines, no tables are made and the result is dropped, but the closing
        // scripts still run and the transaction still ends normally.
        if (fireBeforeGetSubModel(source, info)) {
            for (int i = 0; i < info->tableInfos()->count(); ++i)
                compiler.createSubModelTable(info->tableInfos()->item(i));
            if (reconcile)
                compiler.reconcile();
            if (!schemaOnly) {
                // Schemas are built in design mode; the model switches to loading mode only for
                // taking in records.
                result->setMode(mLoading);
                compiler.copySubModelRecords();
            }
            fireAfterGetSubModel(source, result->modelIntf(), info);
        } else {
            result->Release();
            // Cleared so that neither the sorting nor the error handler touches the released
            // model.
            result = nullptr;
        }
        runStatements(source, info->postSQLInfos(), schemaOnly);
        // Set before the call, so that an exception thrown by restoreUpdate itself does not make
        // the handler restore a second time.
        restored = true;
        source->restoreUpdate(updates);
        if (result && !schemaOnly)
            compiler.sortSubModelTables();
        source->endTransaction();
    } catch (...) {
        try {
            // An error during the rollback is swallowed so that the caller receives the original
            // one.
            source->rollback();
        } catch (...) {
        }
        if (!restored)
            source->restoreUpdate(updates);
        if (result)
            result->Release();
        throw;
    }
    return result;
}

// Answers whether an extraction would succeed. Source tables and listed fields are looked up first
// as a cheap test; then a trial extraction runs and its result is thrown away. Exceptions from the
// trial are not passed on but give false.
bool canExtractSubModel(CKTBModel *model, CKTBSubModelInfo *info)
{
    if (!model || !info)
        return false;
    KTBSubModelTableInfos *tables = info->tableInfos();
    for (int i = 0; i < tables->count(); ++i) {
        KTBSubModelTableInfo *table = tables->item(i);
        // A table without a source has no names to look up in the model.
        if (table->tableName().isEmpty())
            continue;
        CKTBTable *found = model->findTable(table->databaseName(), table->tableName(), nullptr);
        if (!found)
            return false;
        KTBSubModelFieldInfos *fields = table->fieldInfos();
        for (int f = 0; f < fields->count(); ++f) {
            KTBSubModelFieldInfo *field = fields->item(f);
            if (field->fieldName() == QLatin1String("*") || field->isNewField())
                continue;
            if (!found->schema()->fieldSchemaList()->findField(field->fieldName()))
                return false;
        }
    }
    model->beginUpdate();
    bool closed = false;
    try {
        IKTBModel *subModel = model->getSubModel(static_cast<IKTBSubModelInfo *>(info), false, true, true);
        // A null result without an exception still counts as success.
        if (subModel)
            subModel->Release();
        // Marked before endUpdate is called, so that an exception from that very call does not
        // lead the handler to end the update twice.
        closed = true;
        model->endUpdate();
    } catch (...) {
        if (!closed) {
            try {
                model->endUpdate();
            } catch (...) {
            }
        }
        return false;
    }
    return true;
}
