#include "kmxstartup.h"

int main(int argc, char **argv)
{
    return kshell::runMain(argc, argv);
}
