#pragma once
// What the norm-pricing tests share: the generated pricing models opened on an expression engine
// that knows the plug-in's functions, records found by table and ID, and cost-item texts shown
// as "(code,value)" lists.
#include "framework/tests/kce4testengine.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"

#include <QByteArray>
#include <string>

namespace kce4normtest {

// The model file of build/fixtures/plugin opened on the engine: the engine computes every
// calculated field as the model starts running.
inline TIntf<IKTBModel> openModel(IKXPEngine *engine, const char *file)
{
    TIntf<IKTBModel> model = TIntf<IKTBModel>::Adopt(kce4test::dataEngine()->createModel(false, engine));
    void *p = nullptr;
    model->QueryInterface(IID_IKTBModelPersistent, &p);
    TIntf<IKTBModelPersistent> persistent = TIntf<IKTBModelPersistent>::Adopt(static_cast<IKTBModelPersistent *>(p));
    persistent->loadFromFile(QStringLiteral(KMX_BUILD_DIR "/fixtures/plugin/") + QLatin1String(file));
    return model;
}

// A table of the project database, else of BusinessDB.
inline TIntf<IKTBTable> tableOf(IKTBModel *model, const char *name)
{
    TIntf<IKTBTable> table =
        TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("Project"), QString::fromUtf8(name)));
    return table ? table
                 : TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"), QString::fromUtf8(name)));
}

inline TIntf<IKTBRecord> recordOf(IKTBModel *model, const char *table, int id)
{
    TIntf<IKTBTable> t = tableOf(model, table);
    return t ? TIntf<IKTBRecord>::Adopt(t->findByID(id)) : TIntf<IKTBRecord>();
}

// Values to nine significant digits: what the rounding leaves of a figure.
inline std::string shown(const QString &text)
{
    TCostItemArr items;
    TKCE4CostItemArrayUtils::StrToCostItems(CostTextBytes(text), items);
    std::string out;
    for (const TCostItem &item : items)
        out += "(" + std::to_string(item.ID) + "," + QByteArray::number(item.Value, 'g', 9).toStdString() + ")";
    return out;
}

} // namespace kce4normtest
