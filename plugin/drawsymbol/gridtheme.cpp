/*
 * Keeps the single grid theme object behind one file-level pointer: the first request makes it,
 * later requests get the same object, and freeing sets the pointer back to null so that a further
 * request builds a new one.
 */
#include "drawsymbol/gridtheme.h"

namespace {
TVastoGridThemeServices *g_gridThemeServices = nullptr;
}

TVastoGridThemeServices::TVastoGridThemeServices()
    : m_themeNames(std::make_unique<QStringList>()), m_partNames(std::make_unique<QStringList>())
{
}

TVastoGridThemeServices::~TVastoGridThemeServices() = default;

TVastoGridThemeServices *TVastoGridThemeServices::NewInstance()
{
    if (!g_gridThemeServices)
        g_gridThemeServices = new TVastoGridThemeServices();
    return g_gridThemeServices;
}

TVastoGridThemeServices *TVastoGridThemeServices::Instance()
{
    return g_gridThemeServices;
}

void TVastoGridThemeServices::Free()
{
    // Deleting null does nothing, so a second call is harmless.
    delete g_gridThemeServices;
    g_gridThemeServices = nullptr;
}

void GridThemeStartup()
{
    // A library loaded again starts with no instance of its own.
    g_gridThemeServices = nullptr;
}

void GridThemeFinish()
{
    TVastoGridThemeServices::Free();
}
