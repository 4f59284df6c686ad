/*
 * Carries a termination signal from its handler to the Qt event loop: the handler writes the
 * signal's number as one byte into a socket pair, and a notifier on the other end reads it and
 * emits QuitRequested.
 */
#include "platform/QuitSignalWatcher.h"

#include <QDebug>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to the first end, OnReadable() reads the second. Shared by the whole process,
// as a handler takes no object: one watcher at a time.
int g_pipe[2] = { -1, -1 };

// Async-signal-safe: only write() happens in the handler.
void onSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}

} // namespace

QuitSignalWatcher::QuitSignalWatcher(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        qWarning() << "QuitSignalWatcher: no socket pair, termination signals end the process";
        return;
    }
    m_pNotifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &QuitSignalWatcher::OnReadable);

    // Installed only once the pair and its notifier exist, so the handler has somewhere to write.
    // SA_RESTART resumes many system calls that a signal interrupts.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signalNumber, &action, nullptr);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    // The default handling comes back before the ends are closed, so no handler writes to a closed
    // descriptor.
    for (int signalNumber : { SIGTERM, SIGINT, SIGHUP })
        ::signal(signalNumber, SIG_DFL);
    if (g_pipe[0] >= 0) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

void QuitSignalWatcher::OnReadable()
{
    char byte = 0;
    if (::read(g_pipe[1], &byte, 1) == 1) {
        qDebug() << "QuitSignalWatcher, quit requested by signal" << int(byte);
        emit QuitRequested(int(byte));
    }
}
