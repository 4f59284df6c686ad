#pragma once

#include "platform/PulseConnection.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <cstdint>

// The computer's sound for a shared window: what the other programs play,
// without what this client plays itself (the lesson's voices, which the
// others would hear back). While the route stands, the other programs'
// streams on the output the user hears are moved to a sink of the client's
// own; streams that start meanwhile follow. The client plays that sink's
// sound on to the output itself, so that the user hears the programs as
// before and its echo canceller knows what the speakers play. The route's
// end moves them back and takes the sink away. A client that ends without
// ending the route (a crash) leaves it to a guard process, which takes the
// sink away once the client is gone (the sound server then moves the
// streams back to the output); what is left where no guard could run is
// taken away by the next route made with that sound server. GUI thread.
class ShareSoundRoute
{
public:
    ShareSoundRoute();
    ~ShareSoundRoute();
    ShareSoundRoute(const ShareSoundRoute&) = delete;
    ShareSoundRoute& operator=(const ShareSoundRoute&) = delete;

    // False (and logged) where the sound server does not take the route;
    // nothing of it is left then.
    bool Start();
    // The source to take the sound from: what the client's own sink plays.
    QString Source() const;
    // The sink the other programs played on when the route began, where
    // the user hears them (pulsesink's name for it).
    QString Output() const { return QString::fromLatin1(m_strOutput); }

private:
    // Takes away the sinks of routes whose client is gone, and the loops
    // that older clients played them with.
    void RemoveLeftovers();
    uint32_t LoadModule(const char* name, const QByteArray& arguments);
    void UnloadModule(uint32_t index);
    void StartGuard();
    void Stop();
    // Moves what plays on `from` (the other programs' streams only, where
    // `others`) to `to`.
    void MoveStreams(uint32_t from, const QByteArray& to, bool others);
    uint32_t SinkIndex(const QByteArray& name);
    QByteArray DefaultSink();
    static void OnEvent(
        pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* self);
    static void OnNewStream(
        pa_context* context, const pa_sink_input_info* info, int eol, void* self);
    bool IsOtherProgramOn(const pa_sink_input_info* info, uint32_t sink) const;

    PulseConnection m_connection;
    QByteArray m_strSink; // the client's own
    QByteArray m_strOutput; // what the user hears
    uint32_t m_dwSink = UINT32_MAX;
    uint32_t m_dwOutput = UINT32_MAX;
    uint32_t m_dwSinkModule = UINT32_MAX;
    QProcess m_guard;
};
