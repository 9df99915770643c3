#pragma once
// The one application object of the engine's test program.
#include <QApplication>

namespace kattest {

inline void initApplication()
{
    if (qApp)
        return;
    static int argc = 1;
    static char arg0[] = "kat_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication app(argc, argv);
}

} // namespace kattest
