/*
 * Carries a new field, table or custom macro name into the expressions, rule conditions and path
 * texts that mention the old one. A rename enters through propagateTableRename or
 * propagateFieldRename, which rebuild the derived lists and then notify each table schema of the
 * model, or a single root schema when there is no model. The notifications pass texts to
 * rewriteText, which parses them, lets one of the reference functions change the parsed references
 * and regenerates the text. References are matched while the renamed object still has its old
 * name, so the object itself must take the new name only after propagation has finished.
 */
#include "ktbrename.h"
#include "ki18n.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbnames.h"
#include "ktbparserfactory.h"
#include "ktbruledefs.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QStringList>
#include <memory>

namespace {
constexpr const char *kTableNameExisted = "Table name[%s] has existed";

// Null except while propagateTableRename runs on this thread. tableRenamed reads it through
// renamingTable() to get the exact schema, and resolves the old name only when it is null.
thread_local CKTBTableSchema *g_renamingTable = nullptr;

// Marks the table schema whose rename runs through the model while the scope lives.
class RenamingScope {
public:
    // Keeping the previous pointer lets scopes nest: an inner rename hands the marker back to the
    // outer one. The destructor does this on an exception too, so a failed propagation leaves no
    // stale marker.
    explicit RenamingScope(CKTBTableSchema *schema) : m_previous(g_renamingTable) { g_renamingTable = schema; }
    ~RenamingScope() { g_renamingTable = m_previous; }

private:
    CKTBTableSchema *m_previous;
};

// Visits the schema of each table in each database, passing over databases without a table list
// and tables without a schema. The table count is read once per database, so apply must not add or
// remove tables.
template <class F> void forEachModelSchema(CKTBModel *model, F apply)
{
    for (int d = 0; d < model->databaseList().count(); ++d) {
        CKTBTables *tables = model->databaseAt(d)->tableList();
        const int32_t n = tables ? tables->count() : 0;
        for (int32_t t = 0; t < n; ++t)
            if (CKTBTableSchema *schema = tables->tableAt(t)->schema())
                apply(schema);
    }
}

// The derived lists every schema's references rest on, rebuilt before texts are rewritten.
void prepareModelSchemas(CKTBModel *model)
{
    forEachModelSchema(model, [](CKTBTableSchema *schema) { schema->compileLists(true); });
}

// The nested schema's owner runs the propagation for a schema outside any database.
CKTBTableSchema *propagationRoot(CKTBTableSchema *schema)
{
    // Climbs one level only, from the schema to the table that holds its owner field. A schema
    // without an owner field, or whose owner has no table schema, is its own root.
    CKTBFieldSchema *owner = schema->ownerFieldSchemaObject();
    CKTBTableSchema *top = owner ? owner->tableSchemaObject() : nullptr;
    return top ? top : schema;
}

// Follows a "~" step to the table the foreign key points at. A null current, an unknown field or a
// field that is no foreign key gives null, and the path walkers carry that null through the steps
// behind it, so those match nothing.
CKTBTableSchema *nextAfterKey(CKTBTableSchema *current, const QString &keyName)
{
    CKTBFieldSchemas *fields = current ? current->fieldSchemaList() : nullptr;
    CKTBFieldSchema *key = fields ? fields->findField(keyName) : nullptr;
    return key && key->fieldKind() == fkForeignKey ? key->masterTableSchema() : nullptr;
}

CKTBConditionMacroDef *conditionMacroOf(CKTBRefVarInfo *ref)
{
    // The static cast relies on the caller having checked that the kind is rkConditionMacro. The
    // result is null when the definition is of another class, so callers test it before use.
    return dynamic_cast<CKTBConditionMacroDef *>(static_cast<CKTBRefMacroInfo *>(ref)->definition());
}

// Rebuilds a condition-macro reference's code after its name part or condition changed.
void rebuildConditionMacroCode(CKTBRefVarInfo *ref, CKTBConditionMacroDef *def, const QString &namePart)
{
    // The condition text is taken from the condition's own parser, so references inside the
    // condition must be renamed before this call or the old names would be written back.
    const QString condition = def->condition() ? def->condition()->expressionText() : QString();
    ref->setName(formatConditionMacroCode(namePart, condition, def->aggregate()));
}

// Compiles text for schema and lets rewrite change its references; the regenerated text when
// anything changed. The compile error leaves; anything later leaves the text as it was.
template <class F>
QString rewriteText(CKTBTableSchema *schema, const QString &text, const QString &oldName, CKTBTableSchema *varSchema,
                    F rewrite)
{
    // Parsing is skipped unless the old name occurs somewhere. The test ignores case because names
    // are matched that way further down. An empty old name has to be refused first, since it
    // counts as contained in every string.
    if (text.isEmpty() || oldName.isEmpty() || !text.contains(oldName, Qt::CaseInsensitive))
        return text;
    std::unique_ptr<CKTBParser> parser(CKTBParserFactory::createSchemaExprParser(text, true, false, schema, varSchema));
    // The changes live in this temporary parser, so when rewrite or the regeneration throws,
    // half-renamed references are discarded with it and the caller gets the original text.
    try {
        if (parser && rewrite(parser.get()))
            return parser->expressionText();
    } catch (...) {
    }
    return text;
}

QString joinFriendEntries(const QStringList &entries) { return entries.join(QLatin1Char(';')); }
} // namespace

// Path texts

bool renameInPaths(CKTBTableSchema *subject, QString &pathText, CKTBFieldSchema *field, const QString &oldName,
                   const QString &newName)
{
    // Walks the path from subject, keeping in current the table reached so far. With foreign key
    // Dept of the subject renamed to Unit, "~Dept.Staff" splits into "~Dept" and "Staff"; the
    // first step matches and the result is "~Unit.Staff".
    QStringList steps = pathText.split(QLatin1Char('.'));
    CKTBTableSchema *fieldTable = field->tableSchemaObject();
    CKTBTableSchema *current = subject;
    bool changed = false;
    for (QString &step : steps) {
        const QString trimmed = step.trimmed();
        if (trimmed.startsWith(QLatin1Char('~'))) {
            const QString keyName = trimmed.mid(1).trimmed();
            // The table has to match as well as the name, because another table on the path may
            // have a key of the same name. This must be decided before current moves on to the
            // key's master table.
            const bool names = current == fieldTable && keyName.compare(oldName, Qt::CaseInsensitive) == 0;
            // The lookup uses the old key name, which works because the field has not been renamed
            // yet.
            current = nextAfterKey(current, keyName);
            if (names) {
                step = QLatin1Char('~') + newName;
                changed = true;
            }
        } else {
            // A plain step only moves the walk on to another table; it never takes the field's new
            // name here.
            current = current ? current->resolveTableSchema(trimmed) : nullptr;
        }
    }
    if (changed)
        pathText = steps.join(QLatin1Char('.'));
    return changed;
}

// Replaces what follows the last dot, or the whole text when there is none: "Orders.Lines" with
// the new name Items becomes "Orders.Items". The old last step is not compared, so the caller must
// already know that it names the renamed field.
bool renameLastStep(QString &pathText, const QString &newName)
{
    const int dot = pathText.lastIndexOf(QLatin1Char('.'));
    const QString replaced = dot < 0 ? newName : pathText.left(dot + 1) + newName;
    // An identical result counts as no change, which spares the caller a needless regeneration of
    // its text.
    if (replaced == pathText)
        return false;
    pathText = replaced;
    return true;
}

bool renameTableInPath(CKTBTableSchema *subject, QString &pathText, CKTBTableSchema *table, const QString &newName)
{
    QStringList steps = pathText.split(QLatin1Char('.'));
    CKTBTableSchema *current = subject;
    bool changed = false;
    for (QString &step : steps) {
        const QString trimmed = step.trimmed();
        if (trimmed.startsWith(QLatin1Char('~'))) {
            // A "~" step names a key field and not a table, so its text stays even when it leads
            // to the renamed table; it only moves the walk forward.
            current = nextAfterKey(current, trimmed.mid(1).trimmed());
            continue;
        }
        current = current ? current->resolveTableSchema(trimmed) : nullptr;
        // The first plain step that resolves to the table takes the new name, and changed then
        // blocks further replacements. The test of table itself is needed because an unresolved
        // step leaves current null, which would otherwise equal a null table.
        if (!changed && current == table && table) {
            step = newName;
            changed = true;
        }
    }
    if (changed)
        pathText = steps.join(QLatin1Char('.'));
    return changed;
}

// References

bool renameFieldRefs(CKTBTableSchema *subject, CKTBParser *parser, CKTBFieldSchema *field, const QString &oldName,
                     const QString &newName)
{
    // Handles each reference in two parts: first its name, or its macro code for a condition
    // macro, then its path text. Either part alone is enough to report a change.
    if (!parser || !field)
        return false;
    CKTBTableSchema *fieldTable = field->tableSchemaObject();
    const int32_t kind = field->fieldKind();
    bool changed = false;
    const int32_t n = parser->refInfoCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        const int32_t refKind = ref->kind();
        // The kind decides which class the reference is cast to, so this test must stay in step
        // with the two casts below.
        if (refKind == rkField || refKind == rkParam) {
            CKTBFieldSchema *target = refKind == rkField ? static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema()
                                                         : static_cast<CKTBRefParamInfo *>(ref)->fieldSchema();
            // Matching is by field object and owning table, so a field of the same name in another
            // table is left alone. The name comparison is case-sensitive, so a change from "dept"
            // to "Dept" still counts.
            if (ref->schema() == fieldTable && target == field && ref->name() != newName) {
                ref->setName(newName);
                changed = true;
            }
        } else if (refKind == rkConditionMacro) {
            if (CKTBConditionMacroDef *def = conditionMacroOf(ref)) {
                // A condition macro can be affected twice: the field it works on may be the
                // renamed one, and its condition may mention that field.
                const bool ownField = ref->schema() == fieldTable && def->field() == field;
                bool macroChanged = ownField;
                // The condition is searched with the macro's own table as subject. The recursive
                // call stands left of the "||" so that it runs even when ownField has already set
                // macroChanged; otherwise the condition would keep the old name.
                if (CKTBMacroConditionParser *condition = def->condition())
                    macroChanged = renameFieldRefs(ref->schema(), condition, field, oldName, newName) || macroChanged;
                if (macroChanged) {
                    // The definition's field still reports its old name at this point, so the new
                    // one is passed explicitly when the macro's own field is renamed.
                    rebuildConditionMacroCode(ref, def, ownField ? newName
                                                                 : (def->field() ? def->field()->fieldName() : QString()));
                    changed = true;
                }
            }
        }
        QString path = ref->pathText();
        if (path.isEmpty())
            continue;
        bool pathChanged = false;
        // The substring test only filters: "~DeptHead" also contains "~Dept". renameInPaths then
        // compares whole steps and the table they start from.
        if (kind == fkForeignKey && path.contains(QLatin1Char('~') + oldName, Qt::CaseSensitive))
            pathChanged = renameInPaths(subject, path, field, oldName, newName);
        // A nested-table field appears as the last step of the paths of references into its nested
        // schema, so comparing the schemas is enough to know that the last step is this field.
        if (!pathChanged && kind == fkNestedTable && field->nestedTableSchema() == ref->schema())
            pathChanged = renameLastStep(path, newName);
        if (pathChanged) {
            ref->setPathText(path);
            changed = true;
        }
    }
    return changed;
}

bool renameTableRefs(CKTBTableSchema *subject, CKTBParser *parser, CKTBTableSchema *table, const QString &newName)
{
    if (!parser || !table)
        return false;
    // This is still the old name, because the table schema is renamed only after its references
    // are rewritten.
    const QString oldName = table->fullName();
    bool changed = false;
    const int32_t n = parser->refInfoCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        if (ref->kind() == rkConditionMacro) {
            CKTBConditionMacroDef *def = conditionMacroOf(ref);
            CKTBMacroConditionParser *condition = def ? def->condition() : nullptr;
            // Only the condition can mention the table; the name part of the macro code is a field
            // name and is passed on unchanged below.
            if (condition && renameTableRefs(ref->schema(), condition, table, newName)) {
                rebuildConditionMacroCode(ref, def, def->field() ? def->field()->fieldName() : QString());
                changed = true;
            }
        }
        QString path = ref->pathText();
        if (path.isEmpty())
            continue;
        bool pathChanged = false;
        if (path.contains(oldName, Qt::CaseSensitive))
            pathChanged = renameTableInPath(subject, path, table, newName);
        // Catches a one-step path that the case-sensitive test above passed over. For table
        // "Orders", a path "orders" does not contain the full name, but it has no dot or "~" and
        // its reference belongs to the table, so the whole path is replaced.
        if (!pathChanged && !path.contains(QLatin1Char('.')) && !path.trimmed().startsWith(QLatin1Char('~')) &&
            ref->schema() == table && path != newName) {
            path = newName;
            pathChanged = true;
        }
        if (pathChanged) {
            ref->setPathText(path);
            changed = true;
        }
    }
    return changed;
}

bool renameMacroRefs(CKTBParser *parser, CKTBCustomMacroDef *definition, const QString &newName)
{
    if (!parser || !definition)
        return false;
    // Record-level and table-level macros have different reference kinds, so a macro of the other
    // level with the same code is not touched.
    const int32_t wanted = definition->recordLevel() ? rkRecordCustomMacro : rkTableCustomMacro;
    const QString oldName = definition->code();
    bool changed = false;
    const int32_t n = parser->refInfoCount();
    for (int32_t i = 0; i < n; ++i) {
        CKTBRefVarInfo *ref = parser->refVarInfos(i);
        if (ref->kind() == wanted && ref->name().compare(oldName, Qt::CaseInsensitive) == 0 && ref->name() != newName) {
            ref->setName(newName);
            changed = true;
        }
    }
    return changed;
}

// Table schema: text operations

CKTBTableSchema *CKTBTableSchema::renamingTable() { return g_renamingTable; }

CKTBTableSchema *CKTBTableSchema::tableOfStep(const QString &step) { return resolveTableSchema(step.trimmed()); }

QString CKTBTableSchema::fieldRenamedInText(const QString &text, const QString &newName, CKTBFieldSchema *field,
                                            CKTBTableSchema *varSchema)
{
    if (!field)
        return text;
    // The old name is read from the field itself, so this must be called before the field takes
    // its new name.
    const QString oldName = field->fieldName();
    return rewriteText(this, text, oldName, varSchema, [&](CKTBParser *parser) {
        return renameFieldRefs(this, parser, field, oldName, newName);
    });
}

QString CKTBTableSchema::tableRenamedInText(const QString &text, const QString &newName, CKTBTableSchema *table,
                                            CKTBTableSchema *varSchema)
{
    if (!table)
        return text;
    // As with fields, the table must still answer its old full name here, both for the text filter
    // and for the path matching.
    return rewriteText(this, text, table->fullName(), varSchema,
                       [&](CKTBParser *parser) { return renameTableRefs(this, parser, table, newName); });
}

QString CKTBTableSchema::definitionRenamedInText(const QString &text, const QString &newName,
                                                 CKTBSchemaDef *definition, CKTBTableSchema *varSchema)
{
    // Only custom macros are rewritten in texts; any other kind of definition, or null, returns
    // the text unchanged.
    auto *macro = dynamic_cast<CKTBCustomMacroDef *>(definition);
    if (!macro)
        return text;
    return rewriteText(this, text, macro->code(), varSchema,
                       [&](CKTBParser *parser) { return renameMacroRefs(parser, macro, newName); });
}

// Table schema: notifications

namespace {
// Rule conditions name fields, tables and macros like any expression, so they follow renames.
template <class F> void rewriteRuleConditions(CKTBTableSchema *schema, F rewrite)
{
    CKTBRuleDefsBase *const lists[] = {schema->insertRuleDefsObject(), schema->deleteRuleDefsObject(),
                                       schema->moveRuleDefsObject(), schema->modifyRuleDefsObject(),
                                       schema->readonlyRuleDefsObject()};
    for (CKTBRuleDefsBase *list : lists) {
        // Each of the five rule lists may be absent, so each is tested on its own.
        if (!list)
            continue;
        for (int32_t i = 0; i < list->ruleCount(); ++i) {
            CKTBRuleDef *rule = list->ruleAt(i);
            rule->setRewrittenConstraint(rewrite(rule->constraint()));
        }
    }
}
} // namespace

void CKTBTableSchema::fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName)
{
    // The field is found by its old name in the schema that owns it, so the notification has to
    // come before the field is renamed.
    CKTBFieldSchema *field = schema ? schema->fieldSchemaList()->findField(oldName) : nullptr;
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i)
        m_fieldSchemas->fieldAt(i)->fieldRenamed(schema, oldName, newName);
    // The fields above are notified even when the lookup fails, as they receive the names only;
    // everything below needs the field object.
    if (!field)
        return;
    for (int32_t i = 0; i < m_customMacroDefs->CKTBSchemaDefs::count(); ++i) {
        CKTBCustomMacroDef *macro = m_customMacroDefs->macroAt(i);
        macro->setRewrittenExpression(fieldRenamedInText(macro->expression(), newName, field, nullptr));
    }
    rewriteRuleConditions(this, [&](const QString &text) { return fieldRenamedInText(text, newName, field, nullptr); });
    renameFriendTables(field, nullptr, newName);
    // The key-value macro settings hold bare field names of this very table, so they are compared
    // directly instead of parsed, and only when the renamed field belongs here. The three tests
    // are independent because one field may fill several roles.
    if (schema == this) {
        CKTBKeyValueMacroSchema *kv = m_keyValueMacroSchema;
        if (kv->codeFieldName().compare(oldName, Qt::CaseInsensitive) == 0)
            kv->setCodeFieldName(newName);
        if (kv->descriptionFieldName().compare(oldName, Qt::CaseInsensitive) == 0)
            kv->setDescriptionFieldName(newName);
        if (kv->valueFieldName().compare(oldName, Qt::CaseInsensitive) == 0)
            kv->setValueFieldName(newName);
    }
}

void CKTBTableSchema::tableRenamed(const QString &oldName, const QString &newName)
{
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i)
        m_fieldSchemas->fieldAt(i)->tableRenamed(oldName, newName);
    // The marker set by propagateTableRename identifies the renamed schema whatever the old name
    // would resolve to from here. Resolving the name serves calls made outside such a rename.
    CKTBTableSchema *table = renamingTable();
    if (!table)
        table = resolveTableSchema(oldName);
    if (!table)
        return;
    for (int32_t i = 0; i < m_customMacroDefs->CKTBSchemaDefs::count(); ++i) {
        CKTBCustomMacroDef *macro = m_customMacroDefs->macroAt(i);
        macro->setRewrittenExpression(tableRenamedInText(macro->expression(), newName, table, nullptr));
    }
    rewriteRuleConditions(this, [&](const QString &text) { return tableRenamedInText(text, newName, table, nullptr); });
    renameFriendTables(nullptr, table, newName);
}

void CKTBTableSchema::definitionRenamed(CKTBSchemaDef *definition, const QString &oldName, const QString &newName)
{
    // The order is fields, custom macro expressions, then rule conditions. The friend table list
    // is left out because its paths consist of table and key steps, which name no macro.
    const int32_t n = fieldCount();
    for (int32_t i = 0; i < n; ++i)
        m_fieldSchemas->fieldAt(i)->definitionRenamed(definition, oldName, newName);
    for (int32_t i = 0; i < m_customMacroDefs->CKTBSchemaDefs::count(); ++i) {
        CKTBCustomMacroDef *macro = m_customMacroDefs->macroAt(i);
        macro->setRewrittenExpression(definitionRenamedInText(macro->expression(), newName, definition, nullptr));
    }
    rewriteRuleConditions(this, [&](const QString &text) {
        return definitionRenamedInText(text, newName, definition, nullptr);
    });
}

// Callers give either field or table and pass null for the other; field wins if both are set.
void CKTBTableSchema::renameFriendTables(CKTBFieldSchema *field, CKTBTableSchema *table, const QString &newName)
{
    if (m_keyValueMacroFriendTableNames.isEmpty())
        return;
    // Semicolons inside brackets do not separate entries. With foreign key Dept of this table
    // renamed to Unit, "~Dept.Staff; Log" splits in two, the first entry changes and the list
    // becomes "~Unit.Staff; Log".
    QStringList entries = splitOutsideBrackets(m_keyValueMacroFriendTableNames, QLatin1Char(';'));
    bool changed = false;
    for (QString &entry : entries) {
        QString path = entry.trimmed();
        bool entryChanged = false;
        if (field) {
            const QString oldName = field->fieldName();
            // Only a foreign key can stand behind "~", so renaming a field of another kind leaves
            // the list as it is.
            if (field->fieldKind() == fkForeignKey && path.contains(QLatin1Char('~') + oldName))
                entryChanged = renameInPaths(this, path, field, oldName, newName);
        } else if (table && path.contains(table->fullName(), Qt::CaseInsensitive)) {
            entryChanged = renameTableInPath(this, path, table, newName);
        }
        if (entryChanged) {
            // A changed entry is stored trimmed, while untouched entries keep their spacing.
            entry = path;
            changed = true;
        }
    }
    if (changed)
        m_keyValueMacroFriendTableNames = joinFriendEntries(entries);
}

// Table schema: renames

void CKTBTableSchema::rename(const QString &newName)
{
    checkDesignPeriod();
    const QString text = newName.trimmed();
    // An empty name, or one that differs from the current full name only in letter case, ends here
    // without any change.
    if (text.isEmpty() || text.compare(fullName(), Qt::CaseInsensitive) == 0)
        return;
    QString space, name;
    // The first colon separates the name space: "Sales:Orders" gives "Sales" and "Orders". Any
    // further colon stays in the name and is judged by checkName.
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        name = text;
    } else {
        space = text.left(colon).trimmed();
        name = text.mid(colon + 1).trimmed();
    }
    // Both parts are checked before anything is propagated; a failure is reported again as an
    // error of this table schema.
    try {
        if (!space.isEmpty())
            checkIdentifier(space, QString::fromLatin1(KTBMsg::NameSpace));
        checkName(name, QString::fromLatin1(KTBMsg::TableName));
    } catch (const KTBException &e) {
        ktbTableSchemaError(e.message(), this, KTBCode::Unnumbered);
    }
    // Built from the trimmed parts, so "Sales : Orders" becomes "Sales:Orders", and an empty name
    // space leaves no leading colon.
    const QString newFullName = space.isEmpty() ? name : space + QLatin1Char(':') + name;
    // A schema that has no name yet cannot be referred to by name, so it needs neither the check
    // against other tables nor propagation.
    if (!fullName().isEmpty()) {
        if (CKTBDatabase *db = database()) {
            CKTBTables *tables = db->tableList();
            const int32_t n = tables ? tables->count() : 0;
            for (int32_t i = 0; i < n; ++i) {
                CKTBTable *table = tables->tableAt(i);
                // Aliases count as taken too, since the new name must not match the full name or
                // the full alias name of a table in the database.
                if (CKTBTables::fullNameOf(table).compare(text, Qt::CaseInsensitive) == 0 ||
                    CKTBTables::fullAliasNameOf(table).compare(text, Qt::CaseInsensitive) == 0)
                    ktbErrorFmt(getKTBi18nStr(kTableNameExisted), newName, KTBCode::Unnumbered);
            }
        }
        // Must run before setNameSpace and setName: the rewriting finds references through the old
        // full name.
        propagateTableRename(fullName(), newFullName);
    }
    setNameSpace(space);
    setName(name);
}

void CKTBTableSchema::propagateTableRename(const QString &oldName, const QString &newName)
{
    RenamingScope scope(this);
    CKTBModel *model = database() ? modelObject() : nullptr;
    if (model) {
        // All schemas are prepared before the first one is rewritten, because resolving a path in
        // one schema can lead into others.
        prepareModelSchemas(model);
        forEachModelSchema(model, [&](CKTBTableSchema *schema) { schema->tableRenamed(oldName, newName); });
        return;
    }
    // Without a model only one schema is notified: the table holding the owner field for a nested
    // schema, otherwise this schema itself.
    CKTBTableSchema *root = propagationRoot(this);
    root->compileLists(false);
    root->tableRenamed(oldName, newName);
}

// The field argument is unused: each notified schema gets this schema and the old name and looks
// the field up again, so the field must still carry its old name during the call.
void CKTBTableSchema::propagateFieldRename(CKTBFieldSchema *, const QString &oldName, const QString &newName)
{
    CKTBModel *model = database() ? modelObject() : nullptr;
    if (model) {
        prepareModelSchemas(model);
        forEachModelSchema(model, [&](CKTBTableSchema *schema) { schema->fieldRenamed(this, oldName, newName); });
        return;
    }
    CKTBTableSchema *root = propagationRoot(this);
    root->compileLists(false);
    root->fieldRenamed(this, oldName, newName);
}
