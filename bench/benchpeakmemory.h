#pragma once
// Peak resident growth of one piece of work, measured in a fresh child process so earlier runs do
// not count: the peak mark is reset ("5" to clear_refs) before the work runs.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <type_traits>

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

// What one piece of work cost in a fresh child: its wall time and the megabytes it added to the
// peak resident size; -1 each when they could not be measured. A work that returns a description
// of what it made (a std::function<std::string()>, called once the peak is read, while what it
// made still lives) sends its text back in result, so that the parent can check that the work it
// measured was the whole work and gave the right result.
struct ChildCost {
    double seconds = -1;
    double peakMB = -1;
    double cpuSeconds = -1; // the child's processor time: steadier than wall time on a busy machine
    char result[512] = {};
};

using Description = std::function<std::string()>;

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class Work> ChildCost costInChild(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        // Memory the parent freed but kept would be reused without showing as growth.
        malloc_trim(0);
        if (FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);
            std::fclose(clear);
        }
        const long before = statusKB("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        ChildCost cost;
        Description describe;
        if constexpr (std::is_void_v<decltype(work())>)
            work();
        else
            describe = work();
        cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cost.cpuSeconds = processCpuSeconds() - cpuStart;
        cost.peakMB = double(statusKB("VmHWM:") - before) / 1024.0;
        if (describe) {
            const std::string text = describe();
            std::snprintf(cost.result, sizeof cost.result, "%s", text.c_str());
        }
        if (write(fds[1], &cost, sizeof cost) != sizeof cost)
            _exit(1);
        _exit(0);
    }
    // The parent's own write end goes first, so that a child that ends without writing (a crash,
    // an _exit of a failed check) ends the read instead of leaving it waiting for ever.
    close(fds[1]);
    ChildCost cost;
    if (read(fds[0], &cost, sizeof cost) != sizeof cost)
        cost = ChildCost();
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return cost;
}

// Megabytes the work added to the peak resident size; -1 when it could not be measured.
template <class Work> double peakGrowthMB(Work work) { return costInChild(work).peakMB; }

// The work's peak growth, measured once per benchmark iteration, as the "ratio_MB" counter; the
// last child's cost, its result's text with it.
template <class State, class Work> ChildCost reportPeakMB(State &state, Work work)
{
    ChildCost cost;
    for (auto _ : state)
        cost = costInChild(work);
    state.counters["ratio_MB"] = cost.peakMB;
    return cost;
}

// A peak below the bytes its work must hold at the end (worked out from what it was given) was
// not the work's, or was not measured: "" when it is not below, else what is wrong.
inline std::string peakBelow(double peakMB, double leastBytes)
{
    if (peakMB * 1048576.0 >= leastBytes)
        return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "a peak of %.3f MB, below the %.3f MB the work holds", peakMB, leastBytes / 1048576.0);
    return text;
}

} // namespace benchmem
