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
    // Never destroyed: at exit Qt's own statics may already be gone (the order depends on which
    // Qt modules the program links), and the application's destructor would still use them.
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

} // namespace kattest
