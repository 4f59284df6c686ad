/*
 * Gives PulseAudio's asynchronous client a blocking face: the caller's thread sleeps on the loop
 * while the loop's own thread runs the callbacks that wake it. Connect() makes the loop and the
 * context as a pair and Disconnect() takes both down. Run() connects first, then starts one
 * operation and waits for its end. A Deadline bounds each wait, and the conditions are checked
 * again after each wake-up, which says only that something may have changed.
 */
#include "platform/PulseConnection.h"

#include <QDebug>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <utility>

namespace {

// A sound server that does not answer in this time is given up on: the
// thread waiting for it is often the GUI thread.
constexpr pa_usec_t kAnswerUs = 3 * PA_USEC_PER_SEC;

void OnContextState(pa_context*, void* data)
{
    // Also wakes Run() when the connection is lost, which would otherwise sleep until its
    // deadline.
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0);
}

// Wakes the waiting thread at a deadline, on the loop's thread; gone with
// the object. Made and ended with the loop locked.
class Deadline
{
public:
    // Each deadline is three seconds from now. Run() may use two in a row, one to connect and one
    // for the answer: about six seconds at worst.
    Deadline(pa_threaded_mainloop* loop, pa_context* context)
        : m_pApi(pa_threaded_mainloop_get_api(loop))
        , m_pLoop(loop)
        , m_pEvent(
              pa_context_rttime_new(context, pa_rtclock_now() + kAnswerUs, &Deadline::OnTime, this))
    { }
    // Freed under the loop's lock, so OnTime cannot be running on an object that is going.
    ~Deadline() { m_pApi->time_free(m_pEvent); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    bool Passed() const { return m_bPassed; }

private:
    static void OnTime(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
    {
        auto* deadline = static_cast<Deadline*>(self);
        deadline->m_bPassed = true;
        pa_threaded_mainloop_signal(deadline->m_pLoop, 0);
    }

    pa_mainloop_api* m_pApi;
    pa_threaded_mainloop* m_pLoop;
    pa_time_event* m_pEvent;
    bool m_bPassed = false;
};

} // namespace

PulseConnection::PulseConnection(const char* name)
    : m_szName(name)
{ }

PulseConnection::~PulseConnection()
{
    Disconnect();
}

bool PulseConnection::Connect()
{
    if (m_pContext && pa_context_get_state(m_pContext) == PA_CONTEXT_READY)
        return true;
    // A failed context cannot be connected again: its remains go before a new pair is made.
    Disconnect();
    m_pLoop = pa_threaded_mainloop_new();
    m_pContext = pa_context_new(pa_threaded_mainloop_get_api(m_pLoop), m_szName);
    pa_context_set_state_callback(m_pContext, OnContextState, m_pLoop);
    // Held from before the loop starts, so that no state change falls between a check and the
    // wait; the wait itself releases the lock.
    pa_threaded_mainloop_lock(m_pLoop);
    bool ready = pa_context_connect(m_pContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0
        && pa_threaded_mainloop_start(m_pLoop) >= 0;
    {
        const Deadline deadline(m_pLoop, m_pContext);
        while (ready) {
            const pa_context_state_t state = pa_context_get_state(m_pContext);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state) || deadline.Passed())
                ready = false;
            else
                pa_threaded_mainloop_wait(m_pLoop);
        }
    }
    pa_threaded_mainloop_unlock(m_pLoop);
    if (!ready) {
        qWarning("%s: no sound server: %s", m_szName, pa_strerror(pa_context_errno(m_pContext)));
        Disconnect();
    }
    return ready;
}

void PulseConnection::Disconnect()
{
    if (!m_pLoop)
        return;
    // Stopped first and without the lock: this joins the loop's thread, which may need the lock to
    // finish. After it no callback runs beside the clean-up.
    pa_threaded_mainloop_stop(m_pLoop);
    pa_context_disconnect(m_pContext);
    pa_context_unref(std::exchange(m_pContext, nullptr));
    pa_threaded_mainloop_free(std::exchange(m_pLoop, nullptr));
}

bool PulseConnection::Run(const std::function<pa_operation*()>& start)
{
    if (!Connect())
        return false;
    pa_threaded_mainloop_lock(m_pLoop);
    pa_operation* operation = start();
    bool answered = operation != nullptr;
    if (operation) {
        const Deadline deadline(m_pLoop, m_pContext);
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING
            && pa_context_get_state(m_pContext) == PA_CONTEXT_READY && !deadline.Passed())
            pa_threaded_mainloop_wait(m_pLoop);
        // An answer that came along with the deadline still counts. Cancelling an unfinished
        // operation lets `start` give its callback a pointer into the caller's stack.
        answered = pa_operation_get_state(operation) == PA_OPERATION_DONE;
        if (!answered)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    pa_threaded_mainloop_unlock(m_pLoop);
    if (!answered)
        qWarning("%s: the sound server does not answer", m_szName);
    return answered;
}

void PulseConnection::Wake()
{
    pa_threaded_mainloop_signal(m_pLoop, 0);
}
