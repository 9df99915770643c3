#pragma once
// Reference checks of a table schema: the route a symbol reference takes to its table, which
// routes an expression context allows, the tables an expression reaches, and name clashes with
// constants. The table schema calls these from its binding hooks.
#include <QString>
#include <cstdint>

class CKTBTableSchema;
class CKTBParser;
class CKTBRefInfo;
class CKTBRefVarInfo;

// Route code 1 to 13 of ref as seen from schema.
int32_t refTableKind(CKTBTableSchema *schema, CKTBRefInfo *ref);
bool allowedFieldRoute(int32_t route, CKTBTableSchema *schema, bool recordContext);
bool allowedMacroRoute(CKTBTableSchema *schema, bool recordContext, int32_t route);

// Throws "Invalid reference variant[%s]" (code -1) on the first reference the context refuses.
void checkSchemaReferences(CKTBParser *parser, CKTBTableSchema *subject, CKTBTableSchema *varSchema,
                           bool recordContext, bool paramRecordContext, bool allowObjectRefs, bool noKeyMacros);
// Adds the other table schemas the references reach to schema's referenced tables.
void collectSchemaReferencedTables(CKTBTableSchema *schema, CKTBParser *parser);
// Counts parameterised condition-macro references on the schemas of their fields.
void countConditionMacroRefs(CKTBParser *parser);

// Raises message (filled with name) with code when a constant of the table (with checkTable),
// its database or the model has that code.
void checkNameAgainstConstants(CKTBTableSchema *schema, const QString &name, const char *message, int32_t code,
                               bool checkTable = true);
bool isFieldOrRecordMacro(CKTBTableSchema *schema, const QString &name);
// base with "_" put in front until no field of schema has that name.
QString uniqueFieldName(CKTBTableSchema *schema, const QString &base);
