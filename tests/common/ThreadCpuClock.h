#pragma once

#include <ctime>

namespace nvclass::test {

// CPU time the calling thread has used so far, in milliseconds. A bound on
// the GUI thread's own work measured this way holds on a loaded machine,
// where wall-clock time also counts every other thread's turn.
inline double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

} // namespace nvclass::test
