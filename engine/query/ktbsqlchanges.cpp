// Data-change and table statements: insert, update, delete, create table, remove table and
// remove database, with the table and field property vocabularies of scripts.
#include "ki18n.h"
#include "kconvert.h"
#include "kxpinterfaces.h"
#include "ktbcalcfieldschema.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbexprfieldschema.h"
#include "ktbextprops.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbkeyvalues.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbqlcontrol.h"
#include "ktbqlerrors.h"
#include "ktbqlmodify.h"
#include "ktbqlselect.h"
#include "ktbqltable.h"
#include "ktbrecord.h"
#include "ktbrecordlist.h"
#include "ktbrefchecks.h"
#include "ktbsqlrun.h"
#include "ktbsymbolrefs.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "ktextfuncs.h"
#include <QMap>
#include <memory>

namespace {
constexpr const char *kInvalidEditField = "Invalid Edit Field Name[%1] of Table[%2]";
constexpr const char *kTypeMismatch = "Data type does not match";
constexpr const char *kWhereInvalid = "Where condition valid, %s";

// Fills the message in two passes. The first puts in the field name and turns %2 into %1, which
// the second pass then replaces with the table name.
[[noreturn]] void invalidEditField(const QString &name, const QString &table)
{
    QString message = format(getKTBi18nStr(kInvalidEditField), name, QStringLiteral("%1"));
    ktbError(format(message, table, QStringLiteral("%2")), KTBCode::Unnumbered);
}

// Owns the reference that comes with an evaluated value and drops it at the end of the scope, also
// when a field setter throws. A null value is allowed.
struct ValueHold {
    IKXPData *v;
    ~ValueHold()
    {
        if (v)
            v->Release();
    }
};

// Pairs beginHold with endHold around a block of work, so that the hold ends even when applying a
// field raises. With a null list neither call is made.
struct ProviderHold {
    CKTBTempProviderList *list;
    explicit ProviderHold(CKTBTempProviderList *l) : list(l)
    {
        if (list)
            list->beginHold();
    }
    ~ProviderHold()
    {
        if (list)
            list->endHold();
    }
};

bool propertyBool(const QString &value) { return strToBool(value); }
// Text that is not a number gives 0 instead of an error. Callers narrow the result, Precision to 8
// bits and StrLength to 16, so values have to fit those types.
int propertyInt(const QString &value) { return strToIntDef(trim(value), 0); }
} // namespace

// ---- insert ----

void CSQLExecutor::runInsert(CSQLInsertInfo &statement)
{
    CKTBTable *table = resolveTable(statement);
    // Comes before the values or the select are evaluated, so a table that refuses changes stops
    // the statement before any of its expressions run.
    table->checkModifiable();
    if (statement.select)
        insertSelect(statement, table);
    else
        insertValues(statement, table);
}

void CSQLExecutor::insertValues(CSQLInsertInfo &statement, CKTBTable *table)
{
    CKTBTableSchema *schema = table->schema();
    const CSQLFieldInfoList &values = *statement.fields;
    // positions[i] is the schema index of the field that takes value i. Without field names the
    // values must match the fields one for one, so three values give 0, 1, 2. With names the
    // statement's order counts: naming the third field and then the first gives 2, 0. Names are
    // resolved before the record is created, so an unknown one fails with nothing to undo.
    std::vector<int> positions;
    if (statement.noFieldNames) {
        if (values.count() != schema->fieldCount())
            ktbError(getKTBi18nStr(SQLGeneralMsg::FieldValueCountMismatch), KTBCode::Unnumbered);
        for (int i = 0; i < values.count(); ++i)
            positions.push_back(i);
    } else {
        for (const CSQLFieldInfo *item : values) {
            const int index = schema->fieldSchemaList()->indexOf(item->name);
            if (index < 0)
                invalidEditField(item->name, table->name());
            positions.push_back(index);
        }
    }
    // The record arrives with a reference that belongs to this method, so it is released after the
    // insert and also when evaluating or storing a value throws.
    CKTBRecord *record = table->createRecord();
    try {
        for (int i = 0; i < values.count(); ++i) {
            ValueHold value{table->evalExpr(values[i]->expression)};
            CKTBField *field = record->fieldRef(positions[size_t(i)]);
            // fieldRef hands out a reference as well; this drops it at the end of each pass,
            // whichever setter ran or threw.
            struct Hold {
                CKTBField *f;
                ~Hold() { f->Release(); }
            } hold{field};
            // The kind is tested before null, because an expression field takes the value as
            // expression text, with an empty string for null. Other fields take the typed value or
            // are marked null.
            if (schema->fieldSchemaAt(positions[size_t(i)])->fieldKind() == fkExpr)
                field->setExpression(value.v ? value.v->asString() : QString());
            else if (value.v && !value.v->isNull())
                field->setAsVariant(value.v->asVariant());
            else
                field->setIsNull(true);
        }
        table->insert(-1, static_cast<IKTBRecord *>(record));
    } catch (...) {
        record->Release();
        throw;
    }
    record->Release();
}

void CSQLExecutor::insertSelect(CSQLInsertInfo &statement, CKTBTable *table)
{
    CKTBTable *result = nullptr;
    // Raised only while the inner select runs and lowered on both paths, so a failing select
    // leaves the depth as it was.
    ++m_depth;
    try {
        result = runSelectHeld(*statement.select, false, true);
    } catch (...) {
        --m_depth;
        throw;
    }
    --m_depth;
    try {
        // The vector adds no references to the records, so the result table must stay held until
        // appendRecordVector has returned. It is released afterwards on both paths.
        QVector<CKTBRecord *> records;
        records.reserve(result->recordCount());
        for (int i = 0; i < result->recordCount(); ++i)
            records.append(result->recordAt(i));
        table->appendRecordVector(records);
    } catch (...) {
        result->Release();
        throw;
    }
    result->Release();
}

// ---- update ----

void CSQLExecutor::runUpdate(CSQLUpdateInfo &statement)
{
    CKTBTable *table = resolveTable(statement);
    // An update changes records as insert and delete do: the same guard first.
    table->checkModifiable();
    CKTBContext *context = table->context();
    // Each way out from here has to end the observer. If beginTransaction fails there is no
    // transaction to roll back and only the observer is ended; any later failure rolls back first
    // and then ends it.
    context->beginLockObserver();
    CKTBCommandCenter *center = context->commandCenter();
    try {
        center->beginTransaction();
    } catch (...) {
        context->endLockObserver();
        throw;
    }
    // Every set item is resolved, compiled and type checked before a record is selected or
    // written. A wrong name or type in the last item therefore fails before the earlier items have
    // changed anything.
    std::vector<std::unique_ptr<KTBUpdateFieldInfo>> infos;
    try {
        CKTBTableSchema *schema = table->schema();
        if (statement.setList) {
            for (const CSQLFieldInfo *item : *statement.setList) {
                std::unique_ptr<KTBUpdateFieldInfo> info(new KTBUpdateFieldInfo);
                info->targetField = schema->fieldSchemaList()->findField(item->name);
                if (!info->targetField)
                    invalidEditField(item->name, table->name());
                info->expression = sqlCompileExpression(table, trim(item->expression));
                CKTBParser *parser = info->expression;
                // True when the whole expression is one field reference. Price qualifies; Price +
                // 1 also has just one reference, but its root node is the addition, so it does
                // not. The rkField test is also what permits the static_cast below.
                const bool singleField = parser->refInfoCount() == 1 &&
                                         parser->nodeRef(parser->rootNode()) == parser->refVarInfos(0) &&
                                         parser->refVarInfos(0)->kind() == rkField;
                CKTBFieldSchema *source =
                    singleField ? static_cast<CKTBRefFieldInfo *>(parser->refVarInfos(0))->fieldSchema() : nullptr;
                // A lone field reference carries its field's type.
                const uint8_t type = source ? dataTypeToExprType(KTBDataType(source->dataType())) : parser->dataType();
                // Checked once per item against the target field's type, so a mismatch is reported
                // even if the where clause would match no record.
                if (!isExprTypeAssignable(type, KTBDataType(info->targetField->dataType())))
                    ktbError(getKTBi18nStr(kTypeMismatch), KTBCode::Unnumbered);
                // Only a lone field reference fills in the source field, its schema and how that
                // table relates to the updated one. For other expressions these members keep their
                // initial values.
                if (source) {
                    info->sourceField = source;
                    info->sourceSchema = source->tableSchemaObject();
                    info->kind = refTableKind(schema, parser->refVarInfos(0));
                }
                infos.push_back(std::move(info));
            }
        }
        std::unique_ptr<CKTBRecordObjectList> selected;
        try {
            // The matching records are collected before the first write, so changing a field that
            // the condition tests does not alter which records are visited: in "set Qty = 0 where
            // Qty > 5" each match is still updated once.
            selected.reset(table->selectRecords(statement.where ? statement.where->text : QString(), true, true));
        } catch (const KVNException &e) {
            // Rewraps a failure while selecting so that the message points at the where condition.
            // Errors from compiling the set items or applying them are not reworded.
            ktbErrorFmt(getKTBi18nStr(kWhereInvalid), e.message(), KTBCode::Unnumbered);
        }
        // Items apply in order to one record: a later item sees what earlier ones wrote.
        std::vector<KTBUpdateFieldInfo *> plain;
        for (const auto &info : infos)
            plain.push_back(info.get());
        {
            ProviderHold hold(context->tempProviders());
            // The same record is passed twice, as source and as target, since an update reads and
            // writes in place.
            for (int i = 0; i < selected->count(); ++i)
                CSQLSelectRunner::applyFieldInfos(plain, (*selected)[i], (*selected)[i]);
        }
        center->endTransaction();
    } catch (...) {
        // An error from the rollback itself is swallowed, so that the observer is still ended and
        // the caller gets the error that caused the rollback.
        try {
            center->rollback();
        } catch (...) {
        }
        context->endLockObserver();
        throw;
    }
    context->endLockObserver();
}

// ---- delete ----

void CSQLExecutor::runDelete(CSQLDeleteInfo &statement)
{
    CKTBTable *table = resolveTable(statement);
    table->checkModifiable();
    std::unique_ptr<CKTBRecordObjectList> selected(
        table->selectRecords(statement.where ? statement.where->text : QString(), true, true));
    QVector<CKTBRecord *> records;
    records.reserve(selected->count());
    for (int i = 0; i < selected->count(); ++i)
        records.append((*selected)[i]);
    // When nothing matches, the statement ends here without calling the model.
    if (records.isEmpty())
        return;
    // The model puts them in deletion order, details first, and records the command.
    m_model->deleteRecordList(records);
}

// ---- table properties ----

void applyTableProperties(CKTBTable *table, const CSQLAttributeList &attributes)
{
    // Writes only the properties that are present, so those left out keep their current values,
    // while one given with an empty value is still applied. Unlike field property names, these are
    // compared with regard to case, and names not tested here are ignored.
    CKTBTableSchema *schema = table->schema();
    const auto has = [&](const char *name) {
        for (int i = 0; i < attributes.count(); ++i)
            if (attributes.at(i).key == QLatin1String(name))
                return true;
        return false;
    };
    const auto value = [&](const char *name) { return attributes.value(QLatin1String(name)); };
    if (has("AliasName"))
        schema->setAliasName(value("AliasName"));
    if (has("DisplayName"))
        schema->setDisplayName(value("DisplayName"));
    if (has("Catalog"))
        schema->setCatalog(value("Catalog"));
    if (has("ExtData"))
        schema->setExtData(value("ExtData"));
    if (has("PrimaryKeyMinVal"))
        schema->setPrimaryKeyMinValue(strToInt(value("PrimaryKeyMinVal")));
    if (has("CommandEnable"))
        schema->setCommandEnable(strToBool(value("CommandEnable")));
    if (has("RowRefEnable"))
        schema->setRowRefEnable(strToBool(value("RowRefEnable")));
    if (has("KeyValueMacroFriendTableNames"))
        schema->setKeyValueMacroFriendTableNames(value("KeyValueMacroFriendTableNames"));
}

// Applies one property to the field at a position. Names match without regard to case, and a name
// that no branch knows is stored as an extended property. FieldName has a branch that does
// nothing, which keeps it out of the extended properties; runCreateTable sets the name itself.
void applyFieldProperty(CKTBTable *table, int fieldIndex, const QString &name, const QString &value)
{
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    CKTBFieldSchema *field = fields->fieldAt(fieldIndex);
    const auto is = [&](const char *key) { return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0; };
    if (is("FieldKind")) {
        // Goes through the list by index, and the field pointer fetched above is not used
        // afterwards. Each call looks the field up again, so a property that follows FieldKind
        // reaches whatever field then stands at that position.
        fields->changeKind(fieldIndex, strToFieldKind(value));
    } else if (is("FieldName")) {
    } else if (is("AliasName")) {
        field->setAliasName(value);
    } else if (is("DisplayName")) {
        field->setDisplayName(value);
    } else if (is("DataType")) {
        field->setDataType(strToDataType(value));
    } else if (is("Precision")) {
        field->setPrecision(uint8_t(propertyInt(value)));
    } else if (is("IsIndexField")) {
        field->setIsIndexField(propertyBool(value));
    } else if (is("StrLength")) {
        field->setStrLength(int16_t(propertyInt(value)));
    } else if (is("TrimSpace")) {
        field->setTrimSpace(propertyBool(value));
    } else if (is("CaseSensitive")) {
        field->setCaseSensitive(propertyBool(value));
    } else if (is("IgnoreZero")) {
        field->setIgnoreZero(propertyBool(value));
    } else if (is("IsUnique")) {
        field->setIsUnique(propertyBool(value));
    } else if (is("IsUniqueErrMsg")) {
        field->setIsUniqueErrMsg(value);
    } else if (is("Required")) {
        field->setRequired(propertyBool(value));
    } else if (is("RequiredErrMsg")) {
        field->setRequiredErrMsg(value);
    } else if (is("LookupKind")) {
        field->setLookupKind(strToLookupKind(value));
    } else if (is("LookupList")) {
        field->setLookupList(value);
    } else if (is("LookupSQL")) {
        field->setLookupSQL(value);
    } else if (is("LookupTableName")) {
        field->setLookupTableName(value);
    } else if (is("LookupDescription")) {
        field->setLookupDescription(value);
    } else if (is("LookupResult")) {
        field->setLookupResult(value);
    } else if (is("LookupCondition")) {
        field->setLookupCondition(value);
    } else if (is("LookupNullStr")) {
        field->setLookupNullStr(value);
    } else if (is("DefaultExpr")) {
        field->setDefaultExpr(value);
    } else if (is("ReadonlyExpr")) {
        field->setReadonlyExpr(value);
    } else if (is("ApplyUpdateEnabled")) {
        field->setApplyUpdateEnabled(propertyBool(value));
    } else if (is("Aggregate") || is("Relationship") || is("MasterTableName")) {
        // These apply only to foreign key fields. On another kind they are dropped silently and do
        // not become extended properties. EnumNames, CalcExpr and NullExpr below treat their own
        // field classes the same way.
        if (auto *key = dynamic_cast<CKTBForeignKeyFieldSchema *>(field)) {
            if (is("Aggregate"))
                key->setAggregate(propertyBool(value));
            else if (is("Relationship"))
                key->setRelationship(strToMasterDetailRelation(value));
            else
                key->setMasterTableName(value);
        }
    } else if (is("Constraint")) {
        field->setConstraint(value);
    } else if (is("ConstraintErrMsg")) {
        field->setConstraintErrMsg(value);
    } else if (is("EnumNames")) {
        if (auto *e = dynamic_cast<CKTBEnumFieldSchema *>(field)) {
            // Scripts separate the names with a bar, while the schema takes one per line:
            // "Red|Green" is stored as Red, a line break, then Green.
            QString names = value;
            names.replace(QLatin1Char('|'), QLatin1String("\r\n"));
            e->setEnumNames(names);
        }
    } else if (is("CalcExpr")) {
        if (auto *c = dynamic_cast<CKTBCalcFieldSchema *>(field))
            c->setCalcExpr(value);
    } else if (is("NullExpr")) {
        if (auto *n = dynamic_cast<CKTBNullExprDataFieldSchema *>(field))
            n->setNullExpr(value);
    } else {
        CKVNExtPropDefs *defs = field->extPropDefsObject();
        // Looked up first, so giving the same name twice replaces the value instead of adding a
        // second definition.
        CKVNExtPropDef *def = defs->find(name);
        if (!def) {
            def = defs->add();
            def->setCode(name);
        }
        def->setValue(value);
    }
}

// ---- create table ----

CKTBTableDynArray *CSQLExecutor::runCreateTable(CSQLCreateTableInfos &statement)
{
    // Returns an empty array, not null, and guards the access to the first member below, whose
    // database name serves for the whole statement.
    if (statement.isEmpty())
        return new CKTBTableDynArray;
    bool created = false;
    CKTBDatabase *database = findOrCreateDatabase(statement[0]->databaseName, created);
    // Holds a database made by this call while its tables are built, because it joins the model
    // only at the end. Both the normal and the failing path drop this reference; a database that
    // already existed is left alone.
    if (created)
        static_cast<IKTBDatabase *>(database)->AddRef();
    std::unique_ptr<CKTBTableDynArray> tables(new CKTBTableDynArray);
    try {
        for (CSQLCreateTableInfo *member : statement) {
            // A field list takes precedence over a select. A member with neither adds no table to
            // the result.
            if (member->fields.count() > 0) {
                CKTBTable *table = database->tableList()->newTable(member->tableKind);
                tables->append(table);
                // The array keeps the table from here on, so the reference from newTable is given
                // up. If a later step throws, destroying the array lets the table go.
                table->Release();
                CKTBTableSchema *schema = table->schema();
                schema->setName(trim(member->tableName));
                schema->setDisplayName(member->displayName);
                schema->setAliasName(member->aliasName);
                schema->setCatalog(member->catalog);
                if (member->primaryKeyMinVal.isValid())
                    schema->setPrimaryKeyMinValue(member->primaryKeyMinVal.toInt());
                // The member stores the opposite sense: commandDisable false means commands are
                // enabled.
                schema->setCommandEnable(!member->commandDisable);
                schema->setExtData(member->extData);
                schema->setRowRefEnable(member->rowRefEnable);
                schema->setKeyValueMacroFriendTableNames(member->keyValueMacroFriendTableNames);
                schema->extPropDefsObject()->setText(member->attributes.text());
                CKTBFieldSchemas *fields = schema->fieldSchemaList();
                for (const CSQLFieldInfo *definition : member->fields) {
                    // The kind is needed to create the right field object, so it is read ahead of
                    // the other attributes. The loop below meets FieldKind again and passes it to
                    // changeKind.
                    const int kind = strToFieldKind(definition->attributes.value(QStringLiteral("FieldKind")));
                    CKTBFieldSchema *field = fields->insertField(fields->count(), kind);
                    field->setFieldName(definition->name);
                    const int index = fields->count() - 1;
                    // Attributes apply in the order written, so where one sets the same property
                    // twice, the later value stands.
                    for (int a = 0; a < definition->attributes.count(); ++a)
                        applyFieldProperty(table, index, definition->attributes.at(a).key,
                                           definition->attributes.at(a).value);
                }
            } else if (member->select && !member->select->isEmpty()) {
                CSQLSelectInfo *first = (*member->select)[0];
                // The first select carries the new table's name only while it runs. The old name
                // is put back on success and on failure, so the statement object comes out
                // unchanged.
                const QString savedName = first->name;
                first->name = trim(member->tableName);
                ++m_depth;
                CKTBTable *result = nullptr;
                try {
                    result = runSelectHeld(*member->select, true, false);
                } catch (...) {
                    --m_depth;
                    first->name = savedName;
                    throw;
                }
                --m_depth;
                first->name = savedName;
                CSQLSelectRunner runner(this);
                CKTBTable *table = nullptr;
                try {
                    // The select result is only a source for the copy. It is released whether or
                    // not copying succeeds, and the new table is what goes into the array.
                    table = runner.copyResultToNewTable(result, database, trim(member->tableName), member);
                } catch (...) {
                    result->Release();
                    throw;
                }
                result->Release();
                tables->append(table);
                table->Release();
            }
        }
        // Tables are added to the database only after every member has been built. If the third of
        // three fails, this loop has not run and the first two are not added.
        for (int i = 0; i < tables->count(); ++i)
            database->tableList()->add((*tables)[i]);
        if (created) {
            // A new database logs commands if at least one of its tables has them enabled: one
            // enabled and one disabled table give true. This is set, and the tables added, before
            // the model receives the database.
            bool commands = false;
            for (int i = 0; i < tables->count(); ++i)
                commands = commands || (*tables)[i]->schema()->commandEnable();
            database->setLogCommand(commands);
            m_model->add(static_cast<IKTBDatabase *>(database));
        }
    } catch (...) {
        if (created)
            static_cast<IKTBDatabase *>(database)->Release();
        throw;
    }
    if (created)
        static_cast<IKTBDatabase *>(database)->Release();
    return tables.release();
}

// ---- remove ----

CKTBTableDynArray *CSQLExecutor::runRemoveTable(CSQLRemoveTableInfo &statement)
{
    // Keeps databases in the order first mentioned, since the map sorts its keys. "B.x, A.y, B.z"
    // gives the order B, A, with x and z grouped under B.
    QStringList order;
    QMap<QString, QStringList> groups;
    for (const QString &text : statement.tableNames) {
        QString databaseName, tableName;
        const QString name = trim(text);
        // Splits at the last dot, so "Main.Sub.T" means table T in database "Main.Sub". A name
        // without a dot is filed under an empty database name, which stands for the model's first
        // database below.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            databaseName = trim(name.left(dot));
            tableName = trim(name.mid(dot + 1));
        } else {
            tableName = name;
        }
        if (!groups.contains(databaseName))
            order << databaseName;
        groups[databaseName] << tableName;
    }
    std::unique_ptr<CKTBTableDynArray> removed(new CKTBTableDynArray);
    for (const QString &databaseName : order) {
        CKTBDatabase *database = databaseName.isEmpty()
                                     ? (m_model->databaseCount() > 0 ? m_model->databaseAt(0) : nullptr)
                                     : m_model->findDatabase(databaseName);
        if (!database)
            sqlErrorFmt(SQLError::DatabaseNotExist, databaseName);
        const QStringList &names = groups[databaseName];
        // Tables are collected before removeByNames runs, while they can still be found, and the
        // array keeps them for the caller. Names that match no table are left out of the result.
        for (const QString &name : names)
            if (CKTBTable *table = database->findTable(name))
                removed->append(table);
        database->tableList()->removeByNames(names);
    }
    return removed.release();
}

KInterfaceObjectList<CKTBDatabase *> *CSQLExecutor::runRemoveDatabase(CSQLRemoveDatabaseInfo &statement)
{
    std::unique_ptr<KInterfaceObjectList<CKTBDatabase *>> removed(new KInterfaceObjectList<CKTBDatabase *>(true));
    // A first pass gathers the databases while the model can still find them, and the owning list
    // keeps them alive past the second pass that deletes them. Unknown names add nothing to the
    // result.
    for (const QString &name : statement.databaseNames)
        if (CKTBDatabase *database = m_model->findDatabase(trim(name)))
            removed->append(database);
    for (const QString &name : statement.databaseNames)
        m_model->deleteByName(trim(name));
    return removed.release();
}
