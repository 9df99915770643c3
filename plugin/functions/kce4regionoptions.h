#pragma once
// Option reads the regional functions share: a named option of a database's "Option" table,
// whether the table is a property table or a table of one record, and the platform's tolerant
// equality of two figures.
#include "vasto/vastointf.h"

#include <QString>

struct IKTBField;
struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;

// The option field of that name in the table, or none when the table or the field is missing.
TIntf<IKTBField> OptionFieldIn(IKTBTable *table, const QString &name);
// The same in the "Option" table of the record's own database.
TIntf<IKTBField> DbOptionField(IKTBRecord *record, const QString &name);
// The same in the "Option" table of database "BusinessDB".
TIntf<IKTBField> BusinessOptionField(IKTBModel *model, const QString &name);
// A version marker of BusinessDB's options: true when the property is absent.
bool BusinessOptionTrueOrAbsent(IKTBModel *model, const QString &name);
// Equal within the platform's default tolerance: 1e-12 relative to the smaller magnitude, at
// least 1e-12.
bool SameFigure(double a, double b);
// The first record of the table for which the condition holds, or none.
TIntf<IKTBRecord> FirstWhere(IKTBTable *table, const QString &condition);
