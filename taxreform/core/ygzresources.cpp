#include "ygzresources.h"
#include <QtGlobal>
#include <mutex>

void ygzRegisterResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(taxreform); });
}
