/*
 * Classifies every symbol reference of a compiled expression by the route it takes to its table
 * and decides whether the expression's context accepts it. refTableKind turns the target table and
 * the path steps into a number, allowedFieldRoute and allowedMacroRoute hold the accepted numbers,
 * and checkSchemaReferences applies them and raises on the first refusal. Paths must be resolved
 * beforehand, because the number is read from the schema and steps stored on the reference.
 * Condition macros carry a compiled condition of their own, so both the check and the collection
 * of referenced tables descend into it.
 */
#include "ktbrefchecks.h"
#include "ki18n.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbsymbolrefs.h"
#include "ktbtableschema.h"

namespace {
constexpr const char *kMsgInvalidReference = "Invalid reference variant[%s]";

// Null steps are normal input: they stand for links that use no foreign key, such as the one from
// a nested table to its holder. The cast turns them into null.
CKTBForeignKeyFieldSchema *foreignKeyOf(CKTBSchemaDef *step) { return dynamic_cast<CKTBForeignKeyFieldSchema *>(step); }

bool isAggregateStep(CKTBSchemaDef *step)
{
    CKTBForeignKeyFieldSchema *fk = foreignKeyOf(step);
    return fk && fk->aggregate();
}

// Whether the table that a path step's field belongs to is a property table.
bool stepInPropertyTable(CKTBSchemaDef *step)
{
    auto *field = dynamic_cast<CKTBFieldSchema *>(step);
    CKTBTableSchema *owner = field ? field->tableSchemaObject() : nullptr;
    return owner && owner->tableKind() == tkPropTable;
}

bool isComputedField(CKTBFieldSchema *field)
{
    if (!field)
        return false;
    // These are the field kinds that a macro condition refuses when object references are not
    // allowed.
    const int32_t kind = field->fieldKind();
    return kind == fkExpr || kind == fkCalc || kind == fkNullExprData;
}

CKTBConditionMacroDef *conditionDefOf(CKTBRefInfo *ref)
{
    auto *macro = dynamic_cast<CKTBRefMacroInfo *>(ref);
    // Null covers a reference that is no macro, a macro without a definition and a macro of
    // another kind.
    return macro ? dynamic_cast<CKTBConditionMacroDef *>(macro->definition()) : nullptr;
}

bool referenceAccepted(CKTBRefVarInfo *ref, bool macroCondition, CKTBTableSchema *subject, CKTBTableSchema *varSchema,
                       bool recordContext, bool paramRecordContext, bool allowObjectRefs, bool noKeyMacros)
{
    // Macros are refused in just one combination: a macro condition that does not allow object
    // references.
    const bool macroUse = allowObjectRefs || !macroCondition;
    switch (ref->kind()) {
    case rkModel:
    case rkDatabase:
    case rkTable: return allowObjectRefs;
    case rkRecord: return allowObjectRefs && recordContext;
    case rkField: {
        // Without a record context, a normal table's own field (route 1) is refused, while a
        // property table's field (route 5) passes.
        if (!allowedFieldRoute(refTableKind(subject, ref), subject, recordContext))
            return false;
        return !(macroCondition && !allowObjectRefs && isComputedField(static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema()));
    }
    case rkParam: {
        // Parameters are judged as seen from varSchema and with their own record flag, so a
        // parameter can be accepted where the same field of the subject is not.
        if (!(allowObjectRefs || macroCondition) || !varSchema)
            return false;
        if (!allowedFieldRoute(refTableKind(varSchema, ref), varSchema, paramRecordContext))
            return false;
        return !(macroCondition && !allowObjectRefs && isComputedField(static_cast<CKTBRefParamInfo *>(ref)->fieldSchema()));
    }
    case rkConditionMacro: {
        if (!macroUse || !allowedMacroRoute(subject, recordContext, refTableKind(subject, ref)))
            return false;
        CKTBConditionMacroDef *def = conditionDefOf(ref);
        // The macro's condition is checked as seen from the macro's own table and with a record
        // context, so that table's fields pass even if the outer expression has no record. A
        // refusal inside raises from the nested call and names the inner reference.
        if (def && def->condition())
            checkSchemaReferences(def->condition(), ref->schema() ? ref->schema() : subject, varSchema, true,
                                  recordContext, allowObjectRefs, noKeyMacros);
        return true;
    }
    case rkTableCustomMacro: return macroUse && allowedMacroRoute(subject, recordContext, refTableKind(subject, ref));
    // A record-level macro needs a single record just as a field does, so it follows the field
    // routes, not the wider macro routes.
    case rkRecordCustomMacro: return macroUse && allowedFieldRoute(refTableKind(subject, ref), subject, recordContext);
    case rkKeyValueMacro:
    case rkRowRefMacro:
        return !noKeyMacros && macroUse && allowedMacroRoute(subject, recordContext, refTableKind(subject, ref));
    case rkVariable: return allowObjectRefs;
    default: return false;
    }
}

void collectInto(CKTBTableSchema *schema, CKTBParser *parser, int depth)
{
    // Condition macros cannot nest deeply; the bound guards against a cycle of definitions.
    if (!parser || depth > 32)
        return;
    QSet<CKTBTableSchema *> &tables = schema->referencedTables();
    for (int32_t i = 0; i < parser->refInfoCount(); ++i) {
        CKTBRefInfo *ref = parser->refInfos(i);
        // A reference that ends in schema itself adds nothing, not even the tables along its
        // steps.
        if (ref->schema() && ref->schema() != schema) {
            tables.insert(ref->schema());
            for (int32_t s = 0; s < ref->stepCount(); ++s) {
                // Masters passed on the way count too: a path over an order to its customer adds
                // both tables. Null steps have no master and are skipped.
                CKTBForeignKeyFieldSchema *fk = foreignKeyOf(ref->pathField(s));
                CKTBTableSchema *master = fk ? fk->masterTableSchemaObject() : nullptr;
                if (master && master != schema)
                    tables.insert(master);
            }
        }
        // This stands outside the test above because a macro of schema itself can have a condition
        // that reaches other tables.
        if (CKTBConditionMacroDef *def = conditionDefOf(ref))
            collectInto(schema, def->condition(), depth + 1);
    }
}

CKTBSchemaDefs *constList(CKTBTableConstDefs *list) { return list; }
} // namespace

// A null first step means the path starts with a link other than a foreign key. For example, an
// own field without steps gives 1, and a normal table reached over one non-aggregate foreign key
// gives 4.
int32_t refTableKind(CKTBTableSchema *schema, CKTBRefInfo *ref)
{
    CKTBTableSchema *target = ref->schema();
    const int32_t n = ref->stepCount();
    CKTBSchemaDef *first = n > 0 ? ref->pathField(0) : nullptr;
    CKTBSchemaDef *second = n > 1 ? ref->pathField(1) : nullptr;
    if (target == schema)
        return n == 0 ? 1 : 2;
    // A reference without a target is classified as if it led to a normal table.
    const int32_t kind = target ? target->tableKind() : tkNormalTable;
    // A property table gets 5 whatever the number of steps, so this test has to precede those on
    // the steps.
    if (kind == tkPropTable)
        return 5;
    if (kind == tkNestedTable) {
        if (n == 0)
            return 7;
        CKTBFieldSchema *ownerField = target->ownerFieldSchemaObject();
        if (first) {
            if (ownerField && ownerField->tableSchemaObject() == schema)
                return 8;
            return isAggregateStep(first) ? 9 : 10;
        }
        // From here on the first step is null, so only the nested table's owner or the second step
        // can tell the routes apart.
        if (n == 1) {
            CKTBTableSchema *ownerTable = ownerField ? ownerField->tableSchemaObject() : nullptr;
            return ownerTable && ownerTable->tableKind() == tkPropTable ? 11 : 9;
        }
        return stepInPropertyTable(second) ? 12 : 9;
    }
    if (n == 0)
        return 13;
    if (first)
        return isAggregateStep(first) ? 3 : 4;
    if (n == 1)
        return 3;
    // A null step followed by a foreign key that belongs to a property table gives 6; other paths
    // of two or more steps with a null start give 3.
    return stepInPropertyTable(second) ? 6 : 3;
}

bool allowedFieldRoute(int32_t route, CKTBTableSchema *schema, bool recordContext)
{
    if (recordContext || schema->tableKind() == tkPropTable)
        return route >= 1 && route <= 6;
    // Route 3 is added because it is how a nested table reaches its holder: one null step to a
    // normal table.
    if (schema->tableKind() == tkNestedTable)
        return route == 3 || route == 5 || route == 6;
    return route == 5 || route == 6;
}

bool allowedMacroRoute(CKTBTableSchema *schema, bool recordContext, int32_t route)
{
    // refTableKind returns nothing outside 1 to 13, so this accepts every route.
    if (recordContext || schema->tableKind() == tkPropTable)
        return route >= 1 && route <= 13;
    switch (route) {
    case 1: case 3: case 4: case 5: case 6: case 11: case 12: case 13: return true;
    // Routes 2, 7, 8 and 10 fall through to the refusal below.
    case 9: return schema->tableKind() == tkNestedTable;
    default: return false;
    }
}

void checkSchemaReferences(CKTBParser *parser, CKTBTableSchema *subject, CKTBTableSchema *varSchema,
                           bool recordContext, bool paramRecordContext, bool allowObjectRefs, bool noKeyMacros)
{
    if (!parser)
        return;
    // The parser's own type decides this, so a macro's condition is judged by its own type and not
    // by that of the expression using it.
    const bool macroCondition = dynamic_cast<CKTBMacroConditionParser *>(parser) != nullptr;
    for (int32_t i = 0; i < parser->refInfoCount(); ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        if (!referenceAccepted(ref, macroCondition, subject, varSchema, recordContext, paramRecordContext,
                               allowObjectRefs, noKeyMacros))
            ktbErrorFmt(getKTBi18nStr(kMsgInvalidReference), ref->fullName(), KTBCode::Unnumbered);
    }
}

void collectSchemaReferencedTables(CKTBTableSchema *schema, CKTBParser *parser) { collectInto(schema, parser, 0); }

void countConditionMacroRefs(CKTBParser *parser)
{
    if (!parser)
        return;
    for (int32_t i = 0; i < parser->refInfoCount(); ++i) {
        CKTBRefInfo *ref = parser->refInfos(i);
        if (static_cast<CKTBRefVarInfo *>(ref)->kind() != rkConditionMacro)
            continue;
        CKTBConditionMacroDef *def = conditionDefOf(ref);
        if (!def || !def->hasParams() || !def->field())
            continue;
        // Each reference counts, so an expression that uses the same macro twice adds 2.
        if (CKTBTableSchema *owner = def->field()->tableSchemaObject())
            owner->setParameterisedMacroRefCount(owner->parameterisedMacroRefCount() + 1);
    }
}

void checkNameAgainstConstants(CKTBTableSchema *schema, const QString &name, const char *message, int32_t code,
                               bool checkTable)
{
    auto raise = [&]() {
        ktbTableSchemaErrorFmt(getKTBi18nStr(message), name, static_cast<IKTBTableSchema *>(schema), code);
    };
    if (checkTable && schema->constDefsObject() && constList(schema->constDefsObject())->findItem(name))
        raise();
    // A schema without a database is compared with its own constants only.
    CKTBDatabase *database = schema->database();
    if (!database)
        return;
    if (database->constDefList() && database->constDefList()->findItem(name))
        raise();
    CKTBModel *model = schema->modelObject();
    if (model && model->constDefsObj() && model->constDefsObj()->findItem(name))
        raise();
}

bool isFieldOrRecordMacro(CKTBTableSchema *schema, const QString &name)
{
    if (!schema)
        return false;
    if (schema->fieldSchemaList()->findField(name))
        return true;
    CKTBCustomMacroDefs *macros = schema->customMacroDefsObject();
    CKTBCustomMacroDef *def = macros ? macros->findMacro(name) : nullptr;
    // Macros of any other level do not count, since they are not tied to a record.
    return def && def->recordLevel() == 1;
}

QString uniqueFieldName(CKTBTableSchema *schema, const QString &base)
{
    QString name = base;
    // With "Name" and "_Name" both taken, base "Name" becomes "__Name". The loop ends because a
    // schema has a finite number of fields.
    while (schema->fieldSchemaList()->findField(name))
        name.prepend(QLatin1Char('_'));
    return name;
}
