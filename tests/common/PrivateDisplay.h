#pragma once

#include "BoundProcess.h"
#include "TestEnv.h"

#include <QApplication>
#include <QProcess>
#include <QSize>

#include <sys/types.h>

namespace nvclass::test {

// An X server of the test's own (Xvfb) with a window manager (openbox):
// windows are placed, sized and decorated as on a desktop, and no other
// test's windows share the screen (the tests run side by side, and a
// window manager on a shared display would take their windows over too).
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    ~PrivateDisplay();

    // The screen a run names in NVCLASS_TEST_SCREEN ("WIDTHxHEIGHT"), so
    // that one test runs on several sizes; `fallback` when it names none.
    static QSize NamedScreen(QSize fallback);

    // Starts the server with one screen of `screen` and points DISPLAY at
    // it. Call it before the application object is made.
    bool StartServer(QSize screen);
    // Starts the window manager and waits until it manages the screen.
    // Call it once the application object exists.
    bool StartWindowManager();

private:
    pid_t m_server = 0;
    BoundProcess m_windowManager;
};

enum class WindowManager
{
    None,
    Openbox,
};

// A test program's whole main for a test class that needs a display of its
// own: a screen of `screen`, with a window manager where asked, then the
// test's cases.
template <typename Test>
int ExecOnPrivateDisplay(QSize screen, WindowManager manager, int argc, char** argv)
{
    PrepareEnvironment();
    PrivateDisplay display;
    if (!display.StartServer(screen))
        return 1;
    QApplication app(argc, argv);
    if (manager == WindowManager::Openbox && !display.StartWindowManager())
        return 1;
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace nvclass::test
