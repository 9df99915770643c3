// Holds the named lock given as its argument, says "held" on its output, and keeps the lock
// until its input closes.
#include "katlog.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    kat::holdNamedMutex(argv[1]);
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
