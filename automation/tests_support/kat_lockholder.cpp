// Holds the named lock given as its argument ("%p" replaced by its process id), says "held" on its output, and keeps the lock
// until its input closes.
#include "katlog.h"

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    // "%p" in the name stands for this process's id.
    QByteArray name(argv[1]);
    name.replace("%p", QByteArray::number(static_cast<qint64>(::getpid())));
    kat::holdNamedMutex(name);
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
