#pragma once
// Field lookup that tells absence instead of raising, as the engine's findField does.
#include "ktbfieldinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "vasto/vastointf.h"

#include <QString>

// The record's field of that name (letter case ignored), or none.
inline TIntf<IKTBField> FieldOf(IKTBRecord *record, const QString &name)
{
    for (int i = 0; i < record->fieldCount(); ++i) {
        TIntf<IKTBField> field = TIntf<IKTBField>::Adopt(record->fields(i));
        if (field && field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return TIntf<IKTBField>();
}
