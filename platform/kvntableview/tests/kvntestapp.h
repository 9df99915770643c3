#pragma once
// The application of the table-view tests: widgets offscreen unless a display is asked for.
#include "ktestsupport.h"

#include <QApplication>

namespace kvntestapp {
inline QApplication &app()
{
    static int argc = 1;
    static char arg0[] = "kvntableview_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *instance = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *created = new QApplication(argc, argv);
        ktest::deleteApplicationAfterTests();
        return created;
    }();
    return *instance;
}
} // namespace kvntestapp
