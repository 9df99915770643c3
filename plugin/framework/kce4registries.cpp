#include "framework/kce4registries.h"

#include <dlfcn.h>

namespace {

TKRptDataSourceClassList *g_rptDataSourceClassList = nullptr;
std::unique_ptr<TKCE4RegionPluginLibContainer> g_regionLibContainer;
std::unique_ptr<TIntKeyHash> g_regionIntKeyHash;

} // namespace

TKRptDataSourceClassList *TKRptDataSourceClassList::Create()
{
    if (!g_rptDataSourceClassList)
        g_rptDataSourceClassList = new TKRptDataSourceClassList();
    return g_rptDataSourceClassList;
}

TKRptDataSourceClassList *TKRptDataSourceClassList::Instance()
{
    return g_rptDataSourceClassList;
}

void TKRptDataSourceClassList::Free()
{
    delete g_rptDataSourceClassList;
    g_rptDataSourceClassList = nullptr;
}

TKCE4RegionPluginLibContainer::TKCE4RegionPluginLibContainer() = default;

TKCE4RegionPluginLibContainer::~TKCE4RegionPluginLibContainer()
{
    for (auto *entry : m_libraries.Entries())
        if (entry->Value)
            dlclose(reinterpret_cast<void *>(entry->Value));
}

TKCE4RegionPluginLibContainer *TKCE4RegionPluginLibContainer::Instance()
{
    return g_regionLibContainer.get();
}

TIntKeyHash *TKCE4RegionPluginLibContainer::IntKeyHash()
{
    return g_regionIntKeyHash.get();
}

void TKCE4RegionPluginLibContainer::Startup()
{
    if (!g_regionLibContainer)
        g_regionLibContainer = std::make_unique<TKCE4RegionPluginLibContainer>();
    if (!g_regionIntKeyHash)
        g_regionIntKeyHash = std::make_unique<TIntKeyHash>(257, false);
}

void TKCE4RegionPluginLibContainer::Finish()
{
    g_regionLibContainer.reset();
    g_regionIntKeyHash.reset();
}

void kce4::RegistriesStartup()
{
    TKRptDataSourceClassList::Create();
    TKCE4RegionPluginLibContainer::Startup();
}

void kce4::RegistriesFinish()
{
    TKCE4RegionPluginLibContainer::Finish();
    TKRptDataSourceClassList::Free();
}
