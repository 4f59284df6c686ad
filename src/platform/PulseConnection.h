#pragma once

#include <functional>

struct pa_context;
struct pa_operation;
struct pa_threaded_mainloop;

// A connection to the sound server through the PulseAudio client library,
// with a loop of its own on a thread of its own: callbacks run there. Made
// on first use and again after the server went; without a server every
// request fails at once, and one that does not answer within seconds is
// given up on. Used from one thread at a time.
class PulseConnection
{
public:
    explicit PulseConnection(const char* name);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // True once connected (connecting first if need be).
    bool Connect();
    void Disconnect();
    // Runs the operation `start` makes and waits for its end, with the loop
    // locked; false without a server or an answer (the operation is then
    // cancelled: its callback does not run). Callbacks that wake the waiting
    // thread call Wake().
    bool Run(const std::function<pa_operation*()>& start);
    void Wake();
    pa_context* Context() const { return m_pContext; }
    pa_threaded_mainloop* Loop() const { return m_pLoop; }

private:
    const char* m_szName;
    pa_threaded_mainloop* m_pLoop = nullptr;
    pa_context* m_pContext = nullptr;
};
