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
    ktest::application<QApplication>("kat_tests", [] {
        kat::setGroupFileFolder(workFolder());
        QDir::setCurrent(workFolder());
    });
}

} // namespace kattest
