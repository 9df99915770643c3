#pragma once
// The widget application a benchmark's views need, made once per process on the offscreen
// platform unless another is set.
#include <QApplication>

namespace benchqt {

// `name` is the program's name, a literal: the first call's stays for the process.
inline QApplication &widgetApp(const char *name)
{
    static int argc = 1;
    static char *argv[] = {const_cast<char *>(name), nullptr};
    static QApplication *instance = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

} // namespace benchqt
