#pragma once
// Small reads of the pricing model the norm-item functions share: the model and tables behind a
// record, field positions, index lookups and the name-space choice of a norm item's tables.
#include "vasto/vastointf.h"

#include <QString>
#include <QVariant>
#include <vector>

struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;

using TKCE4Records = std::vector<TIntf<IKTBRecord>>;

TIntf<IKTBTable> TableOf(IKTBRecord *record);
TIntf<IKTBModel> ModelOf(IKTBRecord *record);
bool HasModelParam(IKTBModel *model, const QString &name);
// Position of a field in the table's schema, -1 when it has none.
int FieldIndexOf(IKTBTable *table, const QString &name);
bool TableHasField(IKTBTable *table, const QString &name);
// The record the reference field at that position points to, or none.
TIntf<IKTBRecord> RefRecordOf(IKTBRecord *record, int fieldIdx);
// The table's records whose field equals the value, by the field's index in its order; by a walk
// of the table when the field has no index.
TKCE4Records RecordsWhere(IKTBTable *table, const QString &fieldName, const QVariant &value);
// "FBFX" when the norm item's table stands in the name space spelled exactly "FBFX", else "CSXM".
QString NormTablePrefix(IKTBRecord *normItem);
// The table prefix:name of the norm item's database, or none.
TIntf<IKTBTable> NormDbTable(IKTBRecord *normItem, const QString &prefix, const QString &name);
// True when the dictionary table holds a record whose "LMMDetailID" is the line's ID.
bool FoundInDict(IKTBTable *dict, IKTBRecord *line);
bool HasRecords(IKTBTable *table);
// The first record of the "Option" table of the norm item's database.
TIntf<IKTBRecord> NormOptionRecord(IKTBRecord *normItem);
// "SupplyCalcStyle" of an Option record, 0 when it has no such field.
int SupplyCalcStyleOf(IKTBRecord *option);
