#include "kglobaltest.h"

#include "global/kglobalfuncs.h"

#include <gtest/gtest.h>

namespace kgt {

void app()
{
    static const bool made = [] {
        ktest::application<QGuiApplication>("global_tests", ktest::KPlatform::Offscreen);
        // The network check's thread ends while the application still lives.
        ktest::beforeDeletingApplication(kglobal::stopNetCheck);
        return true;
    }();
    (void)made;
}

} // namespace kgt
