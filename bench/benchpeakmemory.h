#pragma once
// Peak resident growth of one piece of work, measured in a fresh child process so earlier runs do
// not count: the peak mark is reset ("5" to clear_refs) before the work runs.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchmem {

inline long statusKB(const char *key)
{
    long kb = -1;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, key, n) == 0)
                kb = std::strtol(line + n, nullptr, 10);
        std::fclose(status);
    }
    return kb;
}

// Megabytes the work added to the peak resident size; -1 when it could not be measured.
template <class Work> double peakGrowthMB(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // Memory the parent freed but kept would be reused without showing as growth.
        malloc_trim(0);
        if (FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        const long before = statusKB("VmRSS:");
        work();
        const double mb = double(statusKB("VmHWM:") - before) / 1024.0;
        if (write(fds[1], &mb, sizeof mb) != sizeof mb)
            _exit(1);
        _exit(0);
    }
    double mb = -1;
    if (read(fds[0], &mb, sizeof mb) != sizeof mb)
        mb = -1;
    close(fds[0]);
    close(fds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return mb;
}

// The work's peak growth, measured once per benchmark iteration, as the "ratio_MB" counter.
template <class State, class Work> void reportPeakMB(State &state, Work work)
{
    double mb = 0;
    for (auto _ : state)
        mb = peakGrowthMB(work);
    state.counters["ratio_MB"] = mb;
}

} // namespace benchmem
