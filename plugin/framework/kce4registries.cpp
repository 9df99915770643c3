/*
 * Holds the process-wide registries in file-local pointers, null until start-up makes the objects
 * and null again once they are freed. Making skips a pointer that is already set, so a repeated
 * start keeps the existing objects and their contents. Freeing deletes and then clears, so a
 * second end does nothing and a later start builds empty registries. Pointers handed out earlier
 * dangle after the end.
 */
#include "framework/kce4registries.h"

#include <dlfcn.h>

namespace {

TKRptDataSourceClassList *g_rptDataSourceClassList = nullptr;
// Plain pointers: the library's end frees them, whatever order the static objects go in.
TKCE4RegionPluginLibContainer *g_regionLibContainer = nullptr;
TIntKeyHash *g_regionIntKeyHash = nullptr;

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
    // The hash keeps each handle as an integer, hence the cast back; entries without a handle are
    // skipped. The member hash is destroyed only after this body, so its entries are still
    // readable here.
    for (auto *entry : m_libraries.Entries())
        if (entry->Value)
            dlclose(reinterpret_cast<void *>(entry->Value));
}

TKCE4RegionPluginLibContainer *TKCE4RegionPluginLibContainer::Instance()
{
    return g_regionLibContainer;
}

TIntKeyHash *TKCE4RegionPluginLibContainer::IntKeyHash()
{
    return g_regionIntKeyHash;
}

void TKCE4RegionPluginLibContainer::Startup()
{
    if (!g_regionLibContainer)
        g_regionLibContainer = new TKCE4RegionPluginLibContainer();
    if (!g_regionIntKeyHash)
        g_regionIntKeyHash = new TIntKeyHash(257, false);
}

void TKCE4RegionPluginLibContainer::Finish()
{
    delete g_regionLibContainer;
    g_regionLibContainer = nullptr;
    delete g_regionIntKeyHash;
    g_regionIntKeyHash = nullptr;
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
