#pragma once

#include <ctime>

// CPU time the calling thread has used so far, in milliseconds. Work bounded
// by it stays bounded on a loaded machine, where the wall clock also counts
// every other thread's turn.
inline double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}
