#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace nvclass::test {

// A child program that cannot outlive the test that started it. A test
// killed by its time-out never reaches the destructors that stop its
// servers, so the kernel is asked to end the child when its parent dies.
class BoundProcess : public QProcess
{
protected:
    // Runs in the child between fork and exec: only async-signal-safe calls.
    void setupChildProcess() override { BindToParent(); }

public:
    static void BindToParent()
    {
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before the request was made.
        if (getppid() != parent)
            _exit(1);
    }
};

} // namespace nvclass::test
