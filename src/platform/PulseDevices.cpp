/*
 * Takes one snapshot of the server's devices over a connection that lasts for the call only. The
 * loop has no thread: Turn() runs it on the caller's, so the callbacks fill the Listing without a
 * lock. List() connects, sends three requests together and turns the loop until they have all
 * ended, within one deadline shared by both steps.
 */
#include "platform/PulseDevices.h"

#include <QDeadlineTimer>

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

namespace {

constexpr int kAnswerMs = 2000;
// Microseconds: the longest sleep in one turn, 0.1 s, so that a silent server cannot hold up the
// check of the deadline by more than that.
constexpr int kPollUs = 100000;

struct Listing
{
    PulseDevices devices;
    // Requests still without an end; each callback takes one off, once.
    int pending = 0;
};

QString Text(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

void OnServerInfo(pa_context*, const pa_server_info* info, void* data)
{
    auto* listing = static_cast<Listing*>(data);
    if (info) {
        listing->devices.defaultSink = Text(info->default_sink_name);
        listing->devices.defaultSource = Text(info->default_source_name);
    }
    --listing->pending;
}

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    auto* listing = static_cast<Listing*>(data);
    // A list comes one item per call, then a last call without an item. An error ends it in the
    // same way, so the count goes down either way.
    if (eol != 0 || !info) {
        --listing->pending;
        return;
    }
    listing->devices.sinks.append({ Text(info->name), Text(info->description), false });
}

void OnSourceInfo(pa_context*, const pa_source_info* info, int eol, void* data)
{
    auto* listing = static_cast<Listing*>(data);
    if (eol != 0 || !info) {
        --listing->pending;
        return;
    }
    // Only a monitor source carries the index of a sink.
    listing->devices.sources.append({ Text(info->name), Text(info->description),
        info->monitor_of_sink != PA_INVALID_INDEX });
}

// Turns the loop until `done` or the deadline; false at the deadline or
// when the connection fails.
template <typename Done>
bool Turn(pa_mainloop* loop, pa_context* context, const QDeadlineTimer& deadline, Done done)
{
    // Asked before the deadline is looked at, so an answer that came in the last turn still
    // counts.
    while (!done()) {
        if (deadline.hasExpired() || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            return false;
        if (pa_mainloop_prepare(loop, kPollUs) < 0 || pa_mainloop_poll(loop) < 0
            || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

void Unref(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

PulseDevices PulseDevices::List()
{
    Listing listing;
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "NvClass devices");
    const QDeadlineTimer deadline(kAnswerMs);
    const bool ready = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0
        && Turn(loop, context, deadline,
            [context] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
    if (ready) {
        // Set before the loop turns again, as callbacks run only from there. A request that could
        // not be made is never taken off, and the listing then ends as not reached.
        listing.pending = 3;
        Unref(pa_context_get_server_info(context, OnServerInfo, &listing));
        Unref(pa_context_get_sink_info_list(context, OnSinkInfo, &listing));
        Unref(pa_context_get_source_info_list(context, OnSourceInfo, &listing));
        listing.devices.reached
            = Turn(loop, context, deadline, [&listing] { return listing.pending <= 0; });
    }
    // Ends whatever requests are left while `listing`, which their callbacks point to, still
    // exists.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    // Lists filled only in part are dropped, so a caller never takes them for the whole.
    if (!listing.devices.reached)
        return PulseDevices();
    return listing.devices;
}
