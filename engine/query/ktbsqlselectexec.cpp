// Select execution: compiling the field list, building and filling the result table, then
// grouping, having, distinct, order by, top and union in place.
#include "ki18n.h"
#include "kconvert.h"
#include "knumeric.h"
#include "kxpinterfaces.h"
#include "ktbconditionparser.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbkeyvalues.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbnames.h"
#include "ktbparserfactory.h"
#include "ktbqlerrors.h"
#include "ktbqlselect.h"
#include "ktbrecordinput.h"
#include "ktbrecord.h"
#include "ktbrecordheap.h"
#include "ktbrecordlookups.h"
#include "ktbrecordsorter.h"
#include "ktbrefchecks.h"
#include "ktbsqlexecutor.h"
#include "ktbsqlrun.h"
#include "ktbsymbolrefs.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "ktbtemptable.h"
#include "ktextfuncs.h"
#include <QSet>
#include <cstring>
#include <limits>

namespace {
constexpr const char *kInvalidEditField = "Invalid Edit Field Name[%1] of Table[%2]";
constexpr const char *kInvalidDataType = "Invalid data type";
constexpr const char *kWhereInvalid = "Where condition valid, %s";
constexpr const char *kHavingInvalid = "Having condition valid, %s";
constexpr const char *kDiffStructure = "Two tables differ in structure";
constexpr const char *kTypeMismatch = "Data type does not match";
constexpr const char *kUnionComputed =
    "Union operation does not support calculation field, expression field, nested table field";
constexpr const char *kAggregateOverflow = "Aggregate of field [%s] exceeds the range of its data type";
constexpr const char *kGeneratedKey = "_ID";

// Field objects die with their last reference; one held for as long as it is used.
struct FieldHold {
    // Holds a reference obtained from fieldRef. The destructor gives it back on every way out of
    // the scope, so an assignment that throws does not leave the field object behind.
    CKTBField *f;
    ~FieldHold() { f->Release(); }
};

// Kinds whose value is worked out rather than stored. copyFieldSchema turns them into normal data
// in a result, and needsOperatingMode looks for them in a table.
bool isComputedKind(int kind) { return kind == fkExpr || kind == fkCalc || kind == fkNullExprData; }

CKTBFieldSchemas *fieldList(CKTBTable *table) { return table->schema()->fieldSchemaList(); }

CKTBFieldSchema *addField(CKTBTable *table, int kind, const QString &name)
{
    // The new field goes in at index count, that is, at the end. buildResultSchema relies on this
    // when it picks up the field copyFieldSchema has just added as the last of the list.
    CKTBFieldSchemas *fields = fieldList(table);
    CKTBFieldSchema *field = fields->insertField(fields->count(), kind);
    field->setFieldName(name);
    return field;
}

// Changes the kind of the field at index; the list makes a new field object.
CKTBFieldSchema *changeKind(CKTBTable *table, int index, int kind)
{
    // A pointer to the field taken before the call must not be used after it; the field is read
    // again from the list for the return value. For the same reason buildResultSchema looks up the
    // target fields only once all kinds are settled.
    CKTBFieldSchemas *fields = fieldList(table);
    fields->changeKind(index, kind);
    return fields->fieldAt(index);
}
} // namespace

// ---- evaluation against a record ----

CKTBParser *sqlCompileExpression(CKTBTable *table, const QString &text)
{
    // Fields bind live, as in the model's own expressions: a function handed a field reaches
    // its record through it.
    return createTableExprParser(table, text, true, true, true);
}

CKTBFieldSchema *plainFieldOf(CKTBTableSchema *schema, const QString &text)
{
    // "[ Price ]" is trimmed, loses its brackets and is trimmed again, giving "Price". "[]" is too
    // short to be stripped and fails the character test below on its bracket.
    QString name = trim(text);
    if (name.size() > 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = trim(name.mid(1, name.size() - 2));
    if (name.isEmpty())
        return nullptr;
    // An operator, dot, blank or parenthesis means the text is more than a name: "Price*2" and
    // "A.B" both end here and go to the expression compiler instead. Any character above 0x7F is
    // accepted, so names in other scripts pass.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 0x7F))
            return nullptr;
    return schema->fieldSchemaList()->findField(name);
}

namespace {
// The fields whose slots feed the expression, in the order of its references; false when a
// reference is a path, macro, parameter or variable, which the record resolves itself.
bool slotFieldsOf(CKTBParser *parser, std::vector<CKTBFieldSchema *> &fields)
{
    // The order must follow the parser's references, since evaluateOnRecord gets the fields as a
    // bare array. An expression without references gives true and an empty list. After false the
    // list may be partly filled and must not be used.
    const int32_t n = parser->refInfoCount();
    fields.clear();
    fields.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        if (!ref || ref->kind() != rkField || ref->stepCount() != 0)
            return false;
        fields.push_back(static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema());
    }
    return true;
}

// Counterpart of sqlEvaluateOnRecord for a caller that has already sorted out the references with
// slotFieldsOf and evaluates the same expression for many records. An empty list means a constant
// expression, which needs no record.
IKXPData *evaluateOnSlots(CKTBParser *parser, CKTBRecord *record, const std::vector<CKTBFieldSchema *> &fields)
{
    // The values come from the record's slots; no field object is made for them.
    return fields.empty() ? parser->evaluate(nullptr) : parser->evaluateOnRecord(record, fields.data());
}
} // namespace

IKXPData *sqlEvaluateOnRecord(CKTBParser *parser, CKTBRecord *record)
{
    // The references are checked afresh with each call, so any parser can be passed with any
    // record of its table. One reference that is not a direct field is enough to hand the whole
    // expression to the record.
    const int32_t n = parser->refInfoCount();
    // Paths, macros, parameters and variables are resolved by the record itself.
    for (int32_t i = 0; i < n; ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        if (!ref || ref->kind() != rkField || ref->stepCount() != 0)
            return record->evaluateParser(parser);
    }
    if (n == 0)
        return parser->evaluate(nullptr);
    // Up to 8 references use the array on the stack and cost no allocation per record; with 9 or
    // more the vector takes over. Both must live until evaluateOnRecord returns, as fields only
    // points into one of them.
    CKTBFieldSchema *few[8];
    std::vector<CKTBFieldSchema *> many;
    CKTBFieldSchema **fields = few;
    if (n > 8) {
        many.resize(size_t(n));
        fields = many.data();
    }
    for (int32_t i = 0; i < n; ++i)
        fields[i] = static_cast<CKTBRefFieldInfo *>(parser->refVarInfos(i))->fieldSchema();
    return parser->evaluateOnRecord(record, fields);
}

void sqlStoreValue(CKTBRecord *record, CKTBFieldSchema *field, IKXPData *value)
{
    // A missing value is stored the same way as a null one: only the null state is set and no
    // conversion is tried.
    if (!value || value->isNull()) {
        record->setNull(field, true);
        return;
    }
    switch (dataTypeCategory(KTBDataType(field->dataType()))) {
    case dcInt64:
        // Unsigned 64-bit fields share the category of the signed ones but need their own path:
        // values from 2^63 upwards do not fit a signed 64-bit integer.
        if (field->dataType() == dtUInt64)
            record->storeUInt64(field, value->asUInt64());
        else
            record->storeInt64(field, value->asInt64());
        break;
    case dcInteger:
        record->storeInteger(field, value->asInteger());
        break;
    case dcFloat:
        record->storeFloat(field, value->asFloat(), true);
        break;
    case dcBoolean:
        record->storeBoolean(field, value->asBoolean() ? 1 : 0);
        break;
    case dcText:
        // As text: a condition macro's value (T.F[cond]) is the list of its matches, whose
        // variant form is no text.
        record->storeVariant(field, value->asString());
        break;
    default:
        record->storeVariant(field, value->asVariant());
        break;
    }
    // The slot may have been null before the store, so the null state is cleared explicitly for
    // every type.
    record->setNull(field, false);
}

// ---- needs operating mode ----

bool CSQLSelectRunner::needsOperatingMode(CKTBTable *table, const QStringList *names)
{
    // Without names the whole schema is searched. With names, as from an order-by or group-by
    // list, only those fields count.
    CKTBTableSchema *schema = table->schema();
    if (!names) {
        for (int i = 0; i < schema->fieldCount(); ++i)
            if (isComputedKind(schema->fieldSchemaAt(i)->fieldKind()))
                return true;
        return false;
    }
    for (const QString &item : *names) {
        // An item may carry a direction after the name: "Price Desc" is cut at the first blank to
        // "Price". A name the schema does not know is passed over here without an error.
        QString name = trim(item);
        const int blank = name.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            name = name.left(blank);
        CKTBFieldSchema *field = schema->fieldSchemaList()->findField(name);
        if (field && isComputedKind(field->fieldKind()))
            return true;
    }
    return false;
}

// ---- the select ----

CKTBTable *CSQLExecutor::runSelect(CSQLSelectInfos &statement, bool forceKey, bool setOperating)
{
    CKTBTable *table = runSelectHeld(statement, forceKey, setOperating);
    // Kept alive by the result list or by the database that took it; a nested result is the
    // caller's through runSelectHeld.
    table->Release();
    return table;
}

CKTBTable *CSQLExecutor::runSelectHeld(CSQLSelectInfos &statement, bool forceKey, bool setOperating)
{
    // Runs the members in order. The first one's table becomes the result and the later ones are
    // merged into it by appendUnion, so the first also decides the name, the columns and the into
    // target. The caller receives one reference.
    if (statement.isEmpty())
        sqlError(SQLError::InvalidSelect);
    CSQLSelectInfo *first = statement[0];
    // Only the outermost select may name a target table; m_depth is above 0 while a select in a
    // from clause is running.
    if (m_depth >= 1 && !first->into.isEmpty())
        sqlError(SQLError::IntoNotAvailable);
    // 0 asks for nothing, 1 asks for a primary key, 2 has one generated. buildResultSchema turns 1
    // into 0 or 2 with the first member, and the value is then carried to the later members. With
    // 2 each of them also gets a generated key as its last column, so the columns still line up
    // for the union.
    int keyMode = (!first->into.isEmpty() || forceKey) ? 1 : 0;
    CSQLSelectRunner runner(this);
    CKTBTable *result = nullptr;
    try {
        for (int i = 0; i < statement.count(); ++i) {
            CSQLSelectInfo *member = statement[i];
            // The columns come from the first member alone, so a run for the schema only has no
            // use for the others.
            if (i > 0 && m_schemaOnly)
                break;
            CKTBTable *source = nullptr;
            if (member->fromSelect) {
                // The depth must go down again on both ways out. Left too high, a later outermost
                // select would be taken for a nested one: its into refused and its result not put
                // in the result list.
                ++m_depth;
                try {
                    source = runSelectHeld(*member->fromSelect, false, true);
                } catch (...) {
                    --m_depth;
                    throw;
                }
                --m_depth;
            } else {
                source = resolveTable(*member);
                // runSelectHeld hands over a reference and resolveTable's table is given one here,
                // so either kind of source can be released the same way below.
                source->AddRef();
            }
            try {
                CKTBTable *part = runner.runSelectPart(source, member, keyMode);
                if (i == 0) {
                    // The reference of the first part passes to result. Each later part is
                    // released as soon as its rows have been merged, or when the merge fails.
                    result = part;
                } else {
                    try {
                        runner.appendUnion(part, result, !member->unionAll);
                    } catch (...) {
                        part->Release();
                        throw;
                    }
                    part->Release();
                }
            } catch (...) {
                source->Release();
                throw;
            }
            source->Release();
        }
        if (!first->into.isEmpty()) {
            QString databaseName, tableName;
            const QString into = trim(first->into);
            // The last dot separates the names: "A.B.T" means table "T" in database "A.B". Without
            // a dot the database name stays empty and findOrCreateDatabase is asked with that.
            const int dot = into.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) {
                databaseName = trim(into.left(dot));
                tableName = trim(into.mid(dot + 1));
            } else {
                tableName = into;
            }
            bool created = false;
            CKTBDatabase *database = findOrCreateDatabase(databaseName, created);
            if (created)
                static_cast<IKTBDatabase *>(database)->AddRef();
            CKTBTable *made = nullptr;
            try {
                // The table is completed before the database lists it, and a new database joins
                // the model only after that. A failure while copying therefore leaves no
                // half-filled table in the list and no new database in the model.
                made = runner.copyResultToNewTable(result, database, tableName, nullptr);
                database->tableList()->add(made);
                if (created) {
                    database->setLogCommand(made->schema()->commandEnable());
                    m_model->add(static_cast<IKTBDatabase *>(database));
                }
            } catch (...) {
                if (made)
                    made->Release();
                if (created)
                    static_cast<IKTBDatabase *>(database)->Release();
                throw;
            }
            if (created)
                static_cast<IKTBDatabase *>(database)->Release();
            // The intermediate result was never put in the result list, so this gives up the
            // reference held here. The function goes on with the new table as its result.
            result->Release();
            result = made; // one reference, ours
        } else if (m_depth == 0) {
            // A nested result is left out of the list: it is only the source of the select around
            // it, which releases it when that member is done.
            m_results.append(result);
        }
        // Mode 2 is the operating mode that applyFieldInfos tests for. A result owned by a
        // database stays in the mode it has.
        if (setOperating && !result->ownerDatabase() && result->mode() != 2)
            result->setMode(2);
    } catch (...) {
        if (result) {
            // The result may already be in the list when setMode throws, so it is taken out before
            // its reference is given up.
            m_results.remove(result);
            result->Release();
        }
        throw;
    }
    return result;
}

// ---- one member ----

CKTBTable *CSQLSelectRunner::runSelectPart(CKTBTable *source, CSQLSelectInfo *member, int &keyMode)
{
    KTBSelectFieldInfos infos;
    // One runner serves all members of a union; without the reset, the order found for one member
    // would be taken as holding for the next.
    resultOrdered = false;
    compileSelectFields(infos, member, source);
    CKTBTempTable *result = newTempTable(executor->model(), executor->model()->engineObj());
    result->AddRef();
    try {
        result->schema()->setCommandEnable(false);
        buildResultSchema(infos, result, member, source, keyMode);
        if (!executor->m_schemaOnly) {
            // The order of the steps matters. Having needs the grouped rows, distinct must see
            // only the rows having leaves, and top has to come last because it cuts the rows that
            // ordering has put first. When fillResult returns true the rows are grouped already
            // and must not be grouped again.
            if (!fillResult(infos, result, member, source))
                groupResult(result, infos, member);
            filterHaving(result, member);
            removeDuplicates(result, member);
            orderResult(result, member);
            applyTop(result, member);
        }
    } catch (...) {
        result->Release();
        throw;
    }
    return result;
}

int CSQLSelectRunner::aggregateKind(QString &text, CSQLSelectInfo *member)
{
    // Aggregates are recognised only in a select with group by; otherwise the text is left as it
    // is and compiled like any other expression.
    if (member->groupBy.items.isEmpty())
        return 0;
    const QString t = trim(text);
    const int open = t.indexOf(QLatin1Char('('));
    if (!t.endsWith(QLatin1Char(')')) || open < 0)
        return 0;
    const QString head = trim(t.left(open));
    static const struct {
        const char *name;
        int code;
    } kinds[] = {{"Sum", 1}, {"Count", 5}, {"Max", 3}, {"Min", 4}, {"Average", 2}};
    for (const auto &k : kinds)
        if (head.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0) {
            // The text is changed only on a match, so the caller compiles just the argument. For
            // "Sum(Price)", 10 characters with the parenthesis at 3, mid(4, 5) gives "Price" and
            // the code is 1. "Round(Price)" matches no name and keeps its full text with code 0.
            text = trim(t.mid(open + 1, t.size() - open - 2));
            return k.code;
        }
    return 0;
}

namespace {
[[noreturn]] void invalidEditField(const QString &name, const QString &table)
{
    QString message = format(getKTBi18nStr(kInvalidEditField), name, QStringLiteral("%1"));
    ktbError(format(message, table, QStringLiteral("%2")), KTBCode::Unnumbered);
}
} // namespace

void CSQLSelectRunner::compileSelectFields(KTBSelectFieldInfos &infos, CSQLSelectInfo *member, CKTBTable *source)
{
    // Named items become infos in the order written, and the star's fields follow in schema order
    // wherever the star stood. In infos, kind 0 is a value to evaluate, 1 a field of the source
    // itself, and higher kinds a field reached through a reference.
    CKTBTableSchema *schema = source->schema();
    QStringList excluded;
    bool star = false;
    QSet<QString> names;
    for (CSQLFieldInfo *item : member->fields) {
        if (item->name.startsWith(QLatin1Char('*'))) {
            QStringList list;
            if (!parseStarExceptList(item->name, list))
                invalidEditField(item->name, source->name());
            excluded << list;
            star = true;
            continue;
        }
        // Column names are compared without regard to case, so "Price" and "PRICE" in one field
        // list are refused as repeated.
        const QString key = item->name.toCaseFolded();
        if (names.contains(key))
            ktbErrorFmt(getKTBi18nStr(SQLGeneralMsg::FieldNameRepeated), item->name, KTBCode::Unnumbered);
        names.insert(key);
        // A named item also keeps its field out of the star: with "*" and an item named Price
        // computed as Price*2, the result has one Price column, the computed one.
        excluded << item->name;
        std::unique_ptr<KTBSelectFieldInfo> info(new KTBSelectFieldInfo);
        info->name = item->name;
        QString text = trim(item->expression);
        if (text.isEmpty()) {
            CKTBFieldSchema *field = schema->fieldSchemaList()->findField(item->name);
            if (!field)
                invalidEditField(item->name, source->name());
            info->kind = 1;
            info->sourceSchema = schema;
            info->sourceField = field;
            infos.push_back(std::move(info));
            continue;
        }
        // Must run before the text is stored or compiled, since it strips the aggregate's name and
        // parentheses from it.
        info->aggregate = aggregateKind(text, member);
        info->expressionText = text;
        if (info->aggregate == 5) {
            // Count is turned into a value per row: 1, or null where the argument is null.
            // Count(Price) becomes "Iif (Price = Null, NullInteger, 1)", while Count(*) becomes
            // the constant 1 and so takes in every row.
            const QString counted = text == QLatin1String("*")
                                        ? QStringLiteral("1")
                                        : QStringLiteral("Iif (%1 = Null, NullInteger, 1)").arg(text);
            info->expression = CKTBParserFactory::createSchemaExprParser(counted, true, true, schema);
            info->kind = 0;
        } else if (CKTBFieldSchema *field = plainFieldOf(schema, text)) {
            // A bare field name needs no compiled expression: it is the field itself.
            info->kind = 1;
            info->sourceSchema = schema;
            info->sourceField = field;
            // Sum, Average, Max and Min are refused for texts, booleans and blobs here, before any
            // row is read. Count is free of this check, as it only asks whether its argument is
            // null.
            if (info->aggregate >= 1 && info->aggregate <= 4) {
                const KTBDataCategory category = dataTypeCategory(KTBDataType(field->dataType()));
                if (category == dcText || category == dcBoolean || category == dcBlob)
                    ktbErrorFmt(getKTBi18nStr(kInvalidDataType), item->name, KTBCode::Unnumbered);
            }
        } else {
            info->expression = sqlCompileExpression(source, text);
            CKTBParser *parser = info->expression;
            // The expression is nothing but one field reference when its root node is that
            // reference and there is no other. The column can then take the type and properties of
            // the field it leads to and copy the value from there, rather than being evaluated as
            // an expression.
            if (parser->refInfoCount() == 1 && parser->nodeRef(parser->rootNode()) == parser->refVarInfos(0) &&
                parser->refVarInfos(0)->kind() == rkField) {
                auto *ref = static_cast<CKTBRefFieldInfo *>(parser->refVarInfos(0));
                info->sourceField = ref->fieldSchema();
                info->sourceSchema = info->sourceField ? info->sourceField->tableSchemaObject() : nullptr;
                info->kind = info->sourceField ? refTableKind(schema, ref) : 0;
            }
            if (info->aggregate >= 1 && info->aggregate <= 4) {
                const KTBDataType type = info->sourceField ? KTBDataType(info->sourceField->dataType())
                                                           : exprTypeToDataType(parser->dataType());
                const KTBDataCategory category = dataTypeCategory(type);
                if (category == dcText || category == dcBoolean || category == dcBlob)
                    ktbErrorFmt(getKTBi18nStr(kInvalidDataType), item->name, KTBCode::Unnumbered);
            }
        }
        infos.push_back(std::move(info));
    }
    if (!star)
        return;
    for (int i = 0; i < schema->fieldCount(); ++i) {
        CKTBFieldSchema *field = schema->fieldSchemaAt(i);
        // Covers both the star's except list and the items already named, so neither turns up a
        // second time.
        if (excluded.contains(field->fieldName()))
            continue;
        std::unique_ptr<KTBSelectFieldInfo> info(new KTBSelectFieldInfo);
        info->name = field->fieldName();
        info->kind = 1;
        info->sourceSchema = schema;
        info->sourceField = field;
        infos.push_back(std::move(info));
    }
}

void CSQLSelectRunner::copyFieldSchema(CKTBFieldSchema *source, CKTBTable *target, const QString &name)
{
    int kind = source->fieldKind();
    bool index = false;
    if (kind == fkForeignKey) {
        // A foreign key into another table becomes normal data marked as an index field. One that
        // points into its own table stays a foreign key for now; buildResultSchema changes it to
        // normal data if the result ends up without a primary key.
        if (source->masterTableSchema() != source->tableSchemaObject()) {
            kind = fkNormalData;
            index = true;
        }
    } else if (isComputedKind(kind)) {
        // The result stores the values the computed field had when the rows were copied; it does
        // not compute them again.
        kind = fkNormalData;
    }
    CKTBFieldSchema *field = addField(target, kind, name);
    copyFieldProperties(source, field);
    if (index)
        field->setIsIndexField(true);
}

void CSQLSelectRunner::copyFieldProperties(CKTBFieldSchema *source, CKTBFieldSchema *field)
{
    field->setAliasName(source->aliasName());
    field->setDisplayName(source->displayName());
    // The target may have been given another kind than the source, so the properties special to a
    // kind are copied only when the target has that kind and both objects are of the matching
    // class.
    if (field->fieldKind() == fkForeignKey) {
        auto *from = dynamic_cast<CKTBForeignKeyFieldSchema *>(source);
        auto *to = dynamic_cast<CKTBForeignKeyFieldSchema *>(field);
        if (from && to) {
            to->setMasterTableName(from->masterTableName());
            to->setRelationship(from->relationship());
            to->setAggregate(from->aggregate());
        }
    } else if (field->fieldKind() == fkEnum) {
        auto *from = dynamic_cast<CKTBEnumFieldSchema *>(source);
        auto *to = dynamic_cast<CKTBEnumFieldSchema *>(field);
        if (from && to)
            to->setEnumNames(from->enumNames());
    }
    // An expression field arrives as text, whatever data type it reports. The type is set before
    // length and precision, which are copied only for the types they belong to.
    const int type = source->fieldKind() == fkExpr ? int(dtText) : source->dataType();
    field->setDataType(type);
    if (type == dtString || type == dtText)
        field->setStrLength(source->strLength());
    else if (type == dtDecimal)
        field->setPrecision(source->precision());
}

namespace {
bool computeRawCopy(CKTBFieldSchema *s, CKTBFieldSchema *t)
{
    // Decides whether a value can move across without conversion or loss; the types of both fields
    // must be final by now.
    if (s->dataType() != t->dataType() || s->dataType() == dtTable)
        return false;
    if (s->fieldKind() == fkExpr || t->fieldKind() == fkExpr)
        return false;
    if (s->fieldKind() == fkNullExprData && t->fieldKind() != fkNullExprData)
        return false;
    // A target length of 0 or less sets no limit. Otherwise the source must have a limit that
    // fits: 20 into 30 is a raw copy, 30 into 20 is not, and neither is an unlimited source into
    // 20.
    if (s->dataType() == dtString || s->dataType() == dtText)
        return t->strLength() <= 0 || (s->strLength() > 0 && s->strLength() <= t->strLength());
    // Digits after the point must not get lost: precision 2 into 4 is fine, 4 into 2 needs the
    // converting copy.
    if (s->dataType() == dtDecimal)
        return t->precision() >= s->precision();
    return true;
}

// The value bytes (status byte excluded) a raw copy may move as they are: fixed-size values
// of the same form on both sides; 0 for texts, blobs, tables and computed or mapped kinds.
int rawSlotBytes(CKTBFieldSchema *s, CKTBFieldSchema *t)
{
    auto plainKind = [](int kind) { return kind != fkExpr && kind != fkEnum && kind != fkNestedTable; };
    if (!plainKind(s->fieldKind()) || !plainKind(t->fieldKind()) || s->dataType() != t->dataType())
        return 0;
    switch (s->dataType()) {
    case dtString:
    case dtText:
    case dtBlob:
    case dtTable:
    case dtBoolean: return 0; // the typed copy turns any set byte into 1
    // The slot begins with its status byte, which applyFieldInfos copies separately, so a slot of
    // 9 bytes would give 8 here.
    default: return ktbSlotSize(s->dataType()) - 1;
    }
}
} // namespace

void CSQLSelectRunner::buildResultSchema(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member,
                                         CKTBTable *source, int &keyMode)
{
    // Fields are added and changed in mode 0, and mode 1 is set once the columns and key are
    // settled. The having check and the lookup of target fields come after that, as they need the
    // final columns.
    if (result->mode() != 0)
        result->setMode(0);
    // The member's own name comes first, then the table named in from without its prefix, then the
    // source's name. A from name starting with "@" is not used and falls through to the source's
    // name.
    QString name = member->name;
    if (name.isEmpty() && !member->tableName.isEmpty() && !member->tableName.startsWith(QLatin1Char('@'))) {
        name = trim(member->tableName);
        // A name-space prefix ("FBFX:BQItem") is not part of the table's own name.
        name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    }
    if (name.isEmpty())
        name = source->name();
    result->schema()->setName(name);
    result->schema()->setPrimaryKeyMinVal(source->schema()->primaryKeyMinVal());
    for (const auto &info : infos) {
        CKTBFieldSchema *field = nullptr;
        // Count gives a long integer, and Average a double even over integers, as the average of 1
        // and 2 is 1.5. Sum, Max and Min keep the type of their source field, or that of the
        // expression when there is none.
        if (info->aggregate != 0 || info->kind == 0) {
            field = addField(result, fkNormalData, info->name);
            if (info->aggregate == 5)
                field->setDataType(dtLongInt);
            else if (info->aggregate == 2)
                field->setDataType(dtDouble);
            else if (info->sourceField)
                copyFieldProperties(info->sourceField, field);
            else
                field->setDataType(exprTypeToDataType(info->expression->dataType()));
        } else if (info->sourceSchema == source->schema()) {
            copyFieldSchema(info->sourceField, result, info->name);
            field = fieldList(result)->fieldAt(fieldList(result)->count() - 1);
        } else {
            // A field from another table keeps its kind only if it is an enum or a nested table.
            // Keys of that table identify nothing in this result and become normal data.
            const int kind = info->sourceField->fieldKind();
            field = addField(result, kind == fkEnum || kind == fkNestedTable ? kind : int(fkNormalData), info->name);
            copyFieldProperties(info->sourceField, field);
        }
        // The copied alias belongs to the source field's name, so a column given another name
        // drops it. A difference in case alone, such as "price" for "Price", keeps it.
        if (info->sourceField && info->name.compare(info->sourceField->fieldName(), Qt::CaseInsensitive) != 0)
            field->setAliasName(QString());
    }
    // One primary key at most; without one, foreign keys lose their meaning.
    CKTBTableSchema *schema = result->schema();
    // Two columns can both come from the key, for example when it is selected a second time under
    // another name. The first stays the primary key and each later one becomes normal data.
    bool hasKey = false;
    for (int i = 0; i < schema->fieldCount(); ++i) {
        if (schema->fieldSchemaAt(i)->fieldKind() != fkPrimaryKey)
            continue;
        if (hasKey)
            changeKind(result, i, fkNormalData);
        hasKey = true;
    }
    if (hasKey) {
        // A key was asked for and the columns already hold one, so none is generated for this
        // member or the later ones.
        if (keyMode == 1)
            keyMode = 0;
    } else {
        for (int i = 0; i < schema->fieldCount(); ++i)
            if (schema->fieldSchemaAt(i)->fieldKind() == fkForeignKey)
                changeKind(result, i, fkNormalData);
        if (keyMode == 1)
            keyMode = 2;
    }
    if (keyMode == 2) {
        // Only a later union member can have a key of its own here, since the first reaches mode 2
        // only without one. That key gives way, so the table still has a single primary key.
        for (int i = 0; i < schema->fieldCount(); ++i)
            if (schema->fieldSchemaAt(i)->fieldKind() == fkPrimaryKey)
                changeKind(result, i, fkNormalData);
        // uniqueFieldName is given the schema because a selected column may already be called
        // "_ID".
        CKTBFieldSchema *key = addField(result, fkPrimaryKey, uniqueFieldName(schema, QLatin1String(kGeneratedKey)));
        key->setDataType(dtLongInt);
        key->setAutoIncrement(true);
    }
    result->setMode(1);
    // The having text is parsed against the result's columns and the parser dropped again, so a
    // mistake in it is reported before any row is copied.
    if (!trim(member->having).isEmpty()) {
        try {
            std::unique_ptr<CKTBConditionParser> check(createTableConditionParser(result, member->having, true, true));
        } catch (const KVNException &e) {
            ktbErrorFmt(getKTBi18nStr(kHavingInvalid), e.message(), KTBCode::Unnumbered);
        }
    }
    for (const auto &info : infos) {
        info->targetField = schema->fieldSchemaList()->findField(info->name);
        if (info->kind >= 1 && info->sourceField && info->targetField)
            info->rawCopy = computeRawCopy(info->sourceField, info->targetField);
        // Only fields of the source itself take the byte copy. A field reached through a reference
        // first needs its supplying record, which the later part of applyFieldInfos finds.
        if (info->rawCopy && info->kind == 1) {
            info->slotBytes = rawSlotBytes(info->sourceField, info->targetField);
            info->keepDataNull = info->sourceField->fieldKind() == fkNullExprData &&
                                 info->targetField->fieldKind() == fkNullExprData;
        }
    }
}

void CSQLSelectRunner::applyFieldInfos(const std::vector<KTBUpdateFieldInfo *> &infos, CKTBRecord *source,
                                       CKTBRecord *target)
{
    // A target in operating mode is written through its field objects; otherwise the values go
    // straight into the record's slots.
    const bool operating = target->ownerTable() && target->ownerTable()->mode() == 2;
    for (KTBUpdateFieldInfo *info : infos) {
        if (info->kind >= 7)
            continue; // references through several tables give no value here
        if (info->slotBytes > 0 && !operating && source->values() && target->values()) {
            // What the typed copy does for a fixed-size value of the same form: the status
            // byte, then the value unless it is null, invalid or a kept data-null.
            const uint8_t *from = source->values() + info->sourceField->recordOffset();
            uint8_t *to = target->values() + info->targetField->recordOffset();
            const uint8_t status = from[0];
            to[0] = status;
            // The status is already copied, so a null or invalid value is complete and the
            // target's old value bytes no longer count.
            if (status & (KTBSlot::Null | KTBSlot::Invalid))
                continue;
            // The data-null mark stays only when both fields are of the kind that knows it. In
            // other cases the value bytes are copied and the mark is cleared from the status.
            if ((status & KTBSlot::DataNull) && info->keepDataNull)
                continue;
            std::memcpy(to + 1, from + 1, size_t(info->slotBytes));
            to[0] = uint8_t(status & ~KTBSlot::DataNull);
            continue;
        }
        if (info->kind == 0) {
            // What the references are is the same for every record: found with the first.
            if (info->slotFed == 0)
                info->slotFed = slotFieldsOf(info->expression, info->slotFields) ? 1 : -1;
            IKXPData *value = info->slotFed > 0 ? evaluateOnSlots(info->expression, source, info->slotFields)
                                                : source->evaluateParser(info->expression);
            if (operating) {
                CKTBField *field = target->fieldRef(info->targetField->index());
                FieldHold hold{field};
                if (value)
                    field->assignData(value);
                else
                    field->setIsNull(true);
            } else {
                sqlStoreValue(target, info->targetField, value);
            }
            continue;
        }
        // A field of another table: the record the reference reaches from the source supplies it.
        CKTBRecord *supplier = source;
        if (info->kind != 1) {
            CKTBRefVarInfo *ref = info->expression && info->expression->refInfoCount() > 0
                                      ? info->expression->refVarInfos(0)
                                      : nullptr;
            supplier = ref ? source->resolveRecord(ref) : nullptr;
            // The source field's slot position holds only for records of its own table, so any
            // other record is turned away. When the reference reaches no record, the target field
            // is left as it was created.
            if (!supplier || supplier->tableSchema() != info->sourceField->tableSchemaObject())
                continue;
        }
        if (operating) {
            CKTBField *from = supplier->fieldRef(info->sourceField->index());
            FieldHold holdFrom{from};
            CKTBField *to = target->fieldRef(info->targetField->index());
            FieldHold holdTo{to};
            to->assign(static_cast<IKTBField *>(from));
        } else {
            copyFieldValue(supplier, target, info->sourceField, info->targetField);
        }
    }
}

namespace {
// With distinct alone and every column a raw copy of a source field that compares as the column
// does, the rows that distinct would drop are known from the source records: only the first of
// each class of equal rows is copied. Empty when that does not hold.
std::vector<bool> distinctSourceRows(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member,
                                     CKTBTable *source, const CKTBRecordObjectList &selected)
{
    std::vector<bool> first;
    // Group by and having change or drop rows before distinct would look at them, so the shortcut
    // must not be taken with either. Fewer than two records cannot hold a duplicate.
    if (!member->distinct || !member->groupBy.items.isEmpty() || !trim(member->having).isEmpty() ||
        selected.count() < 2 || infos.empty() || CSQLSelectRunner::needsOperatingMode(result, nullptr))
        return first;
    CKTBTableSchema *schema = result->schema();
    for (int i = 0; i < schema->fieldCount(); ++i) {
        CKTBFieldSchema *field = schema->fieldSchemaAt(i);
        if (field->fieldKind() == fkPrimaryKey && field->tag() == 0x5F4944)
            return first; // generated keys number the copied rows
    }
    // Every column of the result must come from one of the infos, or rows could differ in a column
    // that is not compared here.
    if (int(infos.size()) != schema->fieldCount())
        return first;
    std::vector<CKTBFieldSchema *> fields;
    for (const auto &info : infos) {
        CKTBFieldSchema *from = info->sourceField, *to = info->targetField;
        // Two source rows must count as equal exactly when their copies would. A difference in
        // case sensitivity is enough to break that: "abc" and "ABC" could be one row on one side
        // and two on the other.
        if (info->kind != 1 || !info->rawCopy || !from || !to || info->sourceSchema != source->schema() ||
            from->dataType() != to->dataType() || from->caseSensitive() != to->caseSensitive() ||
            from->fieldKind() != to->fieldKind() || isComputedKind(from->fieldKind()) ||
            from->fieldName() != to->fieldName())
            return std::vector<bool>();
        fields.push_back(from);
    }
    // An empty list tells fillResult to copy every row and leave the duplicates to
    // removeDuplicates, so marks from an unfinished comparison must not get out.
    if (!sqlFirstOfEqualRecords(selected, fields, first))
        first.clear();
    return first;
}
} // namespace

namespace {
// A sorted order jumps about the source table, and each copy would wait on the memory of its
// record; the records a few steps ahead are asked for in stages instead (the list entry, the
// object, its value block, its texts), each stage reading only what the one before fetched.
inline void prefetchSources(const CKTBRecordObjectList &selected, const std::vector<int> &order, int i)
{
    // With 8 steps between stages, the record at place 32 has its list entry fetched at step 0,
    // its object at 8, its block at 16 and its texts at 24, and is copied at 32. Near the end,
    // stages that would pass the last record are skipped.
    constexpr int kAhead = 8;
    const int n = int(order.size());
    if (i + 4 * kAhead < n)
        __builtin_prefetch(&selected[order[size_t(i + 4 * kAhead)]]);
    if (i + 3 * kAhead < n)
        selected[order[size_t(i + 3 * kAhead)]]->prefetchObject();
    if (i + 2 * kAhead < n)
        selected[order[size_t(i + 2 * kAhead)]]->prefetchBlock();
    if (i + kAhead < n)
        selected[order[size_t(i + kAhead)]]->prefetchTexts();
}

// The same in the selection's own order: the list itself is read in sequence.
inline void prefetchSources(const CKTBRecordObjectList &selected, int i)
{
    constexpr int kAhead = 8;
    const int n = selected.count();
    if (i + 3 * kAhead < n)
        selected[i + 3 * kAhead]->prefetchObject();
    if (i + 2 * kAhead < n)
        selected[i + 2 * kAhead]->prefetchBlock();
    if (i + kAhead < n)
        selected[i + kAhead]->prefetchTexts();
}
} // namespace

bool CSQLSelectRunner::fillResult(KTBSelectFieldInfos &infos, CKTBTable *result, CSQLSelectInfo *member,
                                  CKTBTable *source)
{
    std::unique_ptr<CKTBRecordObjectList> selected;
    try {
        selected.reset(source->selectRecords(member->where, false, true));
    } catch (const KVNException &e) {
        ktbErrorFmt(getKTBi18nStr(kWhereInvalid), e.message(), KTBCode::Unnumbered);
    }
    // These pointers are borrowed from infos, which has to stay unchanged until the copying is
    // done.
    std::vector<KTBUpdateFieldInfo *> plain;
    plain.reserve(infos.size());
    for (const auto &info : infos)
        plain.push_back(info.get());
    const std::vector<bool> first = distinctSourceRows(infos, result, member, source, *selected);
    // The two shortcuts exclude each other. If distinct has already picked the rows, they are
    // copied in the selection's order and left for orderResult to sort.
    const std::vector<int> order = first.empty() ? sourceOrder(infos, result, member, source, *selected)
                                                 : std::vector<int>();
    // The hold spans grouping and copying and must be ended exactly once, on the normal way out as
    // well as after an exception.
    CKTBTempProviderList *held = result->context() ? result->context()->tempProviders() : nullptr;
    if (held)
        held->beginHold();
    bool grouped = false;
    try {
        // Grouping straight from the source is tried first. If it succeeds, the result is complete
        // and the loop below does not run at all.
        grouped = groupSourceRecords(infos, result, member, source, *selected);
        if (!grouped)
            result->recordVector().reserve(result->recordCount() + selected->count());
        // The copies share one schema: its slot layout is checked with the first only, and
        // each copy is attached as soon as it is filled.
        CKTBRecordLayoutScope layout(result->schema());
        CKTBRecordAttachScope attaching(result);
        // Each copy takes two blocks and its packed texts grow one: from a run, not one lock each.
        ktbheap::Run run;
        const int n = selected->count();
        for (int i = 0; i < n && !grouped; ++i) {
            // The marks follow the places in the selection. That fits here because order is empty
            // whenever marks exist, so i is the record's own place.
            if (!first.empty() && !first[size_t(i)])
                continue;
            if (!order.empty())
                prefetchSources(*selected, order, i);
            else
                prefetchSources(*selected, i);
            CKTBRecord *from = (*selected)[order.empty() ? i : order[size_t(i)]];
            CKTBRecord *record = result->createRecord();
            try {
                applyFieldInfos(plain, from, record);
                // Copies would share texts spread over the source's memory, so every later read
                // or release of them would wait on it; their texts move into their own block.
                record->packTexts();
            } catch (...) {
                record->Release();
                throw;
            }
            result->attachRecord(-1, record);
            // The reference from createRecord is given back after attaching, as it is when filling
            // the record fails.
            record->Release();
        }
    } catch (...) {
        if (held)
            held->endHold();
        throw;
    }
    if (held)
        held->endHold();
    // Set only after all rows were copied in the sorted order. Grouped rows do not count as
    // ordered, even if an order had been worked out for the source.
    resultOrdered = !grouped && !order.empty();
    return grouped;
}
