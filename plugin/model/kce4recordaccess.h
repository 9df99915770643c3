#pragma once
// Small reads of the pricing model the norm-item functions share: the model and tables behind a
// record, field positions, index lookups and the name-space choice of a norm item's tables.
#include "vasto/vastointf.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

struct IKTBModel;
struct IKTBFieldSchemas;
struct IKTBRecord;
struct IKTBTable;

using TKCE4Records = std::vector<TIntf<IKTBRecord>>;

TIntf<IKTBTable> TableOf(IKTBRecord *record);
TIntf<IKTBModel> ModelOf(IKTBRecord *record);
bool HasModelParam(IKTBModel *model, const QString &name);
// Position of a field in the table's schema, -1 when it has none.
int FieldIndexOf(IKTBTable *table, const QString &name);
// The same for many names of one table: the schema's field list is taken once.
class TKCE4FieldPositions {
public:
    explicit TKCE4FieldPositions(IKTBTable *table);
    ~TKCE4FieldPositions();
    TKCE4FieldPositions(const TKCE4FieldPositions &) = delete;
    TKCE4FieldPositions &operator=(const TKCE4FieldPositions &) = delete;
    int operator()(const QString &name) const;

private:
    IKTBFieldSchemas *m_fields = nullptr;
};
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
// A table of the project database (database 0 of the model), or none.
TIntf<IKTBTable> ProjectTable(IKTBModel *model, const QString &name);
// The table's first record, or none.
TIntf<IKTBRecord> FirstRecord(IKTBTable *table);
// Raised by the readers of stored cost-item texts below when the field's value is not computed
// yet (the engine marks such a field invalid until its turn comes): the calling function then
// marks its own result invalid, and the engine computes it again after its inputs.
struct EKCE4InputNotReady {};
// The stored cost-item text of a record's field, by position or by name.
QByteArray StoredCostText(IKTBRecord *record, int fieldIdx);
QByteArray StoredCostText(IKTBRecord *record, const QString &fieldName);

// The first record of the "Option" table of the norm item's database.
TIntf<IKTBRecord> NormOptionRecord(IKTBRecord *normItem);
// "SupplyCalcStyle" of an Option record, 0 when it has no such field.
int SupplyCalcStyleOf(IKTBRecord *option);
