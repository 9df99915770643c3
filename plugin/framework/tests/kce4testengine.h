#pragma once
// What the plug-in's tests share: the engine library of build/bin loaded as the host loads it,
// expression engines and a small table to evaluate expressions on.
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "ktbengineinterfaces.h"
#include "ktbengineutils.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktbtypeinterfaces.h"
#include "vasto/vastointf.h"

namespace kce4test {

inline IKTBEngine *dataEngine()
{
    static IKTBEngine *engine = GetEngine(QStringLiteral(KTB_ENGINE_LIBRARY));
    return engine;
}

inline TIntf<IKXPEngine> newExpressionEngine()
{
    return TIntf<IKXPEngine>::Adopt(dataEngine()->createKXPEngine());
}

// A one-record table on the engine with a Float field "Qty" and a text field "Detail".
struct Sheet {
    TIntf<IKTBTable> table;
    TIntf<IKTBRecord> record;

    explicit Sheet(IKXPEngine *engine)
    {
        table = TIntf<IKTBTable>::Adopt(dataEngine()->createTempTable(QStringLiteral("T"), nullptr, engine));
        TIntf<IKTBTableSchema> schema = TIntf<IKTBTableSchema>::Adopt(table->tableSchema());
        TIntf<IKTBFieldSchemas> fields = TIntf<IKTBFieldSchemas>::Adopt(schema->fieldSchemas());
        const struct {
            const char *name;
            int type;
        } columns[] = {{"Qty", dtDouble}, {"Detail", dtString}};
        for (const auto &c : columns) {
            TIntf<IKTBFieldSchema> field = TIntf<IKTBFieldSchema>::Adopt(fields->add(fkNormalData));
            field->setFieldName(QString::fromLatin1(c.name));
            field->setDataType(c.type);
        }
        table->setMode(mOperating);
        record = TIntf<IKTBRecord>::Adopt(table->newRecord());
        table->append(record.get());
    }

    TIntf<IKXPData> eval(const QString &expression) const
    {
        return TIntf<IKXPData>::Adopt(record->evalExpr(expression));
    }
};

} // namespace kce4test
