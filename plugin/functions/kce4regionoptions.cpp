/*
 * Finds option fields and single records for the regional functions. The two option readers differ
 * in how they reach an "Option" table, then share OptionFieldIn to get the field. Missing tables,
 * fields and records come back as empty pointers, so callers choose their own default.
 */
#include "functions/kce4regionoptions.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"

#include <algorithm>
#include <cmath>

TIntf<IKTBField> OptionFieldIn(IKTBTable *table, const QString &name)
{
    if (!table || !TableHasField(table, name))
        return TIntf<IKTBField>();
    void *p = nullptr;
    // A property table holds the field itself; any other table is read through its first record,
    // so an empty one gives none.
    if (table->QueryInterface(IID_IKTBPropTable, &p) == S_OK && p) {
        TIntf<IKTBPropTable> props = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(p));
        return TIntf<IKTBField>::Adopt(props->findField(name));
    }
    TIntf<IKTBRecord> first = FirstRecord(table);
    return first ? FindRecordField(first.get(), name) : TIntf<IKTBField>();
}

TIntf<IKTBField> DbOptionField(IKTBRecord *record, const QString &name)
{
    // The record must belong to a table, as its database is reached from there.
    TIntf<IKTBTable> table = TableOf(record);
    TIntf<IKTBDatabase> db = TIntf<IKTBDatabase>::Adopt(table->database());
    TIntf<IKTBTable> option = db ? TIntf<IKTBTable>::Adopt(db->findTable(QStringLiteral("Option"))) : TIntf<IKTBTable>();
    return OptionFieldIn(option.get(), name);
}

TIntf<IKTBField> BusinessOptionField(IKTBModel *model, const QString &name)
{
    TIntf<IKTBTable> option =
        TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
    return OptionFieldIn(option.get(), name);
}

bool BusinessOptionTrueOrAbsent(IKTBModel *model, const QString &name)
{
    TIntf<IKTBField> field = BusinessOptionField(model, name);
    return !field || field->asBoolean();
}

bool SameFigure(double a, double b)
{
    // Two figures near 2,000,000 may differ by 0.000002; below 1 the floor of 1e-12 applies, which
    // also covers comparison with 0.
    const double epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= epsilon; // no figure summed: a tolerance comparison
}

TIntf<IKTBRecord> FirstWhere(IKTBTable *table, const QString &condition)
{
    if (!table)
        return TIntf<IKTBRecord>();
    TIntf<IKTBRecordList> list = TIntf<IKTBRecordList>::Adopt(table->createRecordList(condition, nullptr));
    return list && list->count() > 0 ? TIntf<IKTBRecord>::Adopt(list->records(0)) : TIntf<IKTBRecord>();
}
