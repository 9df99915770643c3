#pragma once
// The one application object of the engine's test program, and the folder the program works in.
#include "katsupport.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace kattest {

// The engine's group files and its log go here, never beside the test program; removed at exit.
inline QString workFolder()
{
    static QTemporaryDir folder;
    return folder.path();
}

inline void initApplication()
{
    if (qApp)
        return;
    kat::setGroupFileFolder(workFolder());
    QDir::setCurrent(workFolder());
    static int argc = 1;
    static char arg0[] = "kat_tests";
    static char *argv[] = {arg0, nullptr};
    // Deleted once the tests have run: destroyed among the statics at exit it would find Qt's own
    // already gone (the order depends on which Qt modules the program links).
    static QApplication *app = new QApplication(argc, argv);
    ktest::deleteApplicationAfterTests();
    (void)app;
}

} // namespace kattest
