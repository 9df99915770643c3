#pragma once
// Starts the main program from the companion program's own folder, detached, so that it keeps
// running after the companion ends.
#include <QString>

class KMXMainStarter {
public:
    // The folder the main program is started from: the program's own, unless set.
    static QString programFolder();
    static void setProgramFolder(const QString &folder);
    static QString mainProgramPath();
    // False when it could not be started; nobody is told.
    static bool start();
    // How many starts this process has asked for (tests count a click's starts by it: a started
    // program's own record comes at a time of its own).
    static int startsAsked();
};
