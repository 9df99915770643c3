/*
 * Reads the tax setting by walking from the model to the table, then to its property view and its
 * schema. A null model, a missing table, view, schema or field ends the walk with false, so false
 * can also mean that the setting is absent.
 */
#include "model/kce4vatutils.h"

#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "vasto/vastointf.h"

bool TKCE4VATUtils::IsVATTaxMethod(IKTBModel *model, const QString &databaseName)
{
    if (!model)
        return false;
    TIntf<IKTBTable> table = TIntf<IKTBTable>::Adopt(model->findTable(databaseName, QStringLiteral("Option")));
    if (!table)
        return false;
    void *view = nullptr;
    if (table->QueryInterface(IID_IKTBPropTable, &view) != S_OK || !view)
        return false;
    // QueryInterface hands out a counted reference; Adopt takes it over, so the early return below
    // needs no Release.
    TIntf<IKTBPropTable> options = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(view));
    // The property table refuses to read a field it does not have: ask its schema first.
    TIntf<IKTBTableSchema> schema = TIntf<IKTBTableSchema>::Adopt(table->tableSchema());
    TIntf<IKTBFieldSchemas> fields = schema ? TIntf<IKTBFieldSchemas>::Adopt(schema->fieldSchemas()) : TIntf<IKTBFieldSchemas>();
    if (!fields || fields->indexOf(QStringLiteral("TaxMethod")) < 0)
        return false;
    return options->asInteger(QStringLiteral("TaxMethod")) == 1;
}
