#include "PrivateDisplay.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace nvclass::test {

QSize PrivateDisplay::NamedScreen(QSize fallback)
{
    const QStringList parts = qEnvironmentVariable("NVCLASS_TEST_SCREEN").split(QLatin1Char('x'));
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return QSize(parts[0].toInt(), parts[1].toInt());
    return fallback;
}

namespace {

// An upper bound for a hung server, not a measure: each wait ends as soon
// as the server names its display or exits (the pipe's end then closes), or
// the window manager frames a window or exits. On a starved machine Xvfb
// took past 20 s to come up, after skipping display numbers other suites'
// servers held.
constexpr int kStartMs = 120000;

// Reads what the server writes to its display pipe: the display number
// and a line break, once it accepts connections.
QByteArray ReadDisplayNumber(int fd, int timeoutMs)
{
    QByteArray number;
    QDeadlineTimer deadline(timeoutMs);
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd wait { fd, POLLIN, 0 };
        if (poll(&wait, 1, int(deadline.remainingTime())) <= 0)
            break;
        char chunk[16];
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        number.append(chunk, int(got));
    }
    return number.trimmed();
}

// openbox names itself on the screen before it takes windows in, and a
// window shown in between is never mapped: a probe window is shown, again
// while it is not, until the window manager frames it.
bool FramesWindows(const QProcess& manager)
{
    QWidget probe;
    probe.resize(64, 64);
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired() && manager.state() != QProcess::NotRunning) {
        probe.show();
        if (QTest::qWaitForWindowExposed(&probe, 1000)
            && QTest::qWaitFor([&] { return !probe.windowHandle()->frameMargins().isNull(); }, 1000))
            return true;
        probe.hide();
    }
    return false;
}

} // namespace

PrivateDisplay::~PrivateDisplay()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(5000))
            m_windowManager.kill();
    }
    if (m_server > 0) {
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
    }
}

bool PrivateDisplay::StartServer(QSize screen)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    const std::string geometry
        = std::to_string(screen.width()) + 'x' + std::to_string(screen.height()) + "x24";
    const std::string writeFd = std::to_string(pipeFds[1]);
    std::vector<std::string> args { "Xvfb", "-displayfd", writeFd, "-screen", "0", geometry,
        "-nolisten", "tcp" };
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    m_server = fork();
    if (m_server == 0) {
        close(pipeFds[0]);
        BoundProcess::BindToParent();
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    const bool failed = m_server < 0;
    close(pipeFds[1]);
    const QByteArray number = failed ? QByteArray() : ReadDisplayNumber(pipeFds[0], kStartMs);
    close(pipeFds[0]);
    if (number.isEmpty()) {
        qWarning("PrivateDisplay: Xvfb did not start");
        return false;
    }
    qputenv("DISPLAY", ':' + number);
    return true;
}

bool PrivateDisplay::StartWindowManager()
{
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
    if (!m_windowManager.waitForStarted(kStartMs)) {
        qWarning("PrivateDisplay: openbox did not start");
        return false;
    }
    if (!FramesWindows(m_windowManager)) {
        qWarning("PrivateDisplay: openbox does not manage the screen");
        return false;
    }
    return true;
}

} // namespace nvclass::test
