#pragma once
// The plug-in's two process-wide registries: the report data-source class list (one instance)
// and the container of loaded regional libraries with the integer-keyed hash made beside it.
// Both are made by the library's start-up and freed when it unloads.
#include "vasto/vastohashutils.h"

#include <QList>
#include <memory>

class TKRptDataSourceClassList {
public:
    // The existing instance when there is one, else a new one that becomes it.
    static TKRptDataSourceClassList *Create();
    // Null while none exists.
    static TKRptDataSourceClassList *Instance();
    // Frees the instance and clears the process-wide reference.
    static void Free();

    QList<void *> &DataSourceClasses() { return m_dataSourceClasses; }
    QList<void *> &DataSetClasses() { return m_dataSetClasses; }

private:
    TKRptDataSourceClassList() = default;
    ~TKRptDataSourceClassList() = default;
    QList<void *> m_dataSourceClasses;
    QList<void *> m_dataSetClasses;
};

class TKCE4RegionPluginLibContainer {
public:
    TKCE4RegionPluginLibContainer();
    // Frees every module handle held, in the hash's order, then the hash.
    ~TKCE4RegionPluginLibContainer();
    TKCE4RegionPluginLibContainer(const TKCE4RegionPluginLibContainer &) = delete;
    TKCE4RegionPluginLibContainer &operator=(const TKCE4RegionPluginLibContainer &) = delete;

    // Name -> module handle (as dlopen gives it).
    TStrKeyHash &Libraries() { return m_libraries; }

    static TKCE4RegionPluginLibContainer *Instance();
    static TIntKeyHash *IntKeyHash();
    // The unit's start (the container and a 257-bucket integer-keyed hash) and end.
    static void Startup();
    static void Finish();

private:
    TStrKeyHash m_libraries{257, false};
};

namespace kce4 {
void RegistriesStartup();
void RegistriesFinish();
} // namespace kce4
