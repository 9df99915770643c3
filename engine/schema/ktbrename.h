#pragma once
// Rewriting the references of a compiled expression when a field, a table or a custom macro
// gets a new name. Each operation answers whether anything changed; the caller regenerates the
// expression text from the parser.
#include <QString>

class CKTBParser;
class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBCustomMacroDef;

// subject: the table schema the expression is compiled for; oldName: the field's name before.
bool renameFieldRefs(CKTBTableSchema *subject, CKTBParser *parser, CKTBFieldSchema *field, const QString &oldName,
                     const QString &newName);
// table: the renamed table schema, still under its old full name.
bool renameTableRefs(CKTBTableSchema *subject, CKTBParser *parser, CKTBTableSchema *table, const QString &newName);
bool renameMacroRefs(CKTBParser *parser, CKTBCustomMacroDef *definition, const QString &newName);

// Path texts: steps joined by ".", a "~" step following a foreign key, any other step naming a
// table (or, last, a nested-table field). The steps are followed from subject.
bool renameInPaths(CKTBTableSchema *subject, QString &pathText, CKTBFieldSchema *field, const QString &oldName,
                   const QString &newName);
bool renameLastStep(QString &pathText, const QString &newName);
bool renameTableInPath(CKTBTableSchema *subject, QString &pathText, CKTBTableSchema *table,
                       const QString &newName);
