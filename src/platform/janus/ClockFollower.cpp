#include "platform/janus/ClockFollower.h"

#include <gst/audio/audio.h>

#include <algorithm>
#include <limits>

GST_DEBUG_CATEGORY_STATIC(clockFollower);
#define GST_CAT_DEFAULT clockFollower

namespace {

// A device's buffer, long enough for a streaming thread that a busy
// computer keeps waiting; it costs no delay, as each piece is read as soon
// as the device has it.
constexpr int kDeviceBufferUs = 1000000;

constexpr qint64 kWindowNs = GST_SECOND / 2;
// Closer than this, the count and the clock are taken as together: what a
// busy computer makes the pieces wait is not taken for drift.
constexpr qint64 kDeadbandNs = 5 * GST_MSECOND;
// Further apart than this, samples were lost (or came in a heap): the count
// restarts at the clock rather than mending slowly for seconds.
constexpr qint64 kRestartNs = 80 * GST_MSECOND;
// Where the end of a piece is stamped against the clock as it passes: a
// little ahead, so that a piece that comes a little late is still in time
// for the mixer.
constexpr qint64 kTargetLeadNs = 20 * GST_MSECOND;
// A piece is stretched or squeezed by at most a tenth: unheard in speech,
// and enough for a device far worse than any real one.
constexpr qint64 kMaxMendPerPiece = 10;
// The drift taken stays within 5 % (a real device's is some hundred parts
// per million): whatever the measurements, a voice is never sent far off
// its pitch.
constexpr double kMaxDrift = 0.05;
// Windows read together: a computer that kept the thread waiting through
// all of them is rarer the more there are; a device found off shows in
// the count that much later.
constexpr int kGroupWindows = 3;

} // namespace

void ClockFollower::Attach(GstPad* pad)
{
    GST_DEBUG_CATEGORY_INIT(
        clockFollower, "nvclass-clock", 0, "a device's sound on the pipeline's clock");
    gst_pad_add_probe(pad,
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &ClockFollower::OnData, this, nullptr);
}

void ClockFollower::LeaveTimingToFollower(GstElement* source)
{
    if (!GST_IS_BIN(source)) {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(source), "slave-method")) {
            gst_util_set_object_arg(G_OBJECT(source), "slave-method", "none");
            g_object_set(source, "buffer-time", gint64(kDeviceBufferUs), nullptr);
        }
        return;
    }
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(source));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        LeaveTimingToFollower(GST_ELEMENT(g_value_get_object(&item)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
}

GstPadProbeReturn ClockFollower::OnData(GstPad* pad, GstPadProbeInfo* info, gpointer self)
{
    auto* follower = static_cast<ClockFollower*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GST_PAD_PROBE_INFO_DATA(info) = follower->Follow(pad, GST_PAD_PROBE_INFO_BUFFER(info));
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_STREAM_START
        || GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP)
        follower->Restart();
    else if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS)
        follower->TakeFormat(event);
    return GST_PAD_PROBE_OK;
}

void ClockFollower::Restart()
{
    m_bStarted = false;
    m_bWindowEmpty = true;
    m_fPlanned = 0;
    m_fCarry = 0;
    m_fDrift = 0;
}

void ClockFollower::TakeFormat(GstEvent* event)
{
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstAudioInfo format;
    const bool mendable = gst_audio_info_from_caps(&format, caps)
        && GST_AUDIO_INFO_FORMAT(&format) == GST_AUDIO_FORMAT_S16
        && GST_AUDIO_INFO_LAYOUT(&format) == GST_AUDIO_LAYOUT_INTERLEAVED;
    m_nRate = mendable ? GST_AUDIO_INFO_RATE(&format) : 0;
    m_nBytesPerFrame = GST_AUDIO_INFO_BPF(&format);
    m_nChannels = GST_AUDIO_INFO_CHANNELS(&format);
    Restart();
}

qint64 ClockFollower::RunningTime(GstPad* pad)
{
    GstElement* element = gst_pad_get_parent_element(pad);
    if (!element)
        return -1;
    qint64 time = -1;
    if (GstClock* clock = gst_element_get_clock(element)) {
        time = qint64(gst_clock_get_time(clock)) - qint64(gst_element_get_base_time(element));
        gst_object_unref(clock);
    }
    gst_object_unref(element);
    return time;
}

qint64 ClockFollower::Duration(qint64 frames) const
{
    return qint64(gst_util_uint64_scale_int(quint64(frames), GST_SECOND, m_nRate));
}

GstBuffer* ClockFollower::Follow(GstPad* pad, GstBuffer* buffer)
{
    const qint64 now = RunningTime(pad);
    if (m_nRate == 0 || now < 0)
        return buffer;
    qint64 frames = qint64(gst_buffer_get_size(buffer)) / m_nBytesPerFrame;
    if (!m_bStarted || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)) {
        // What was measured before belongs to the count left behind.
        m_dwNext = std::max<qint64>(0, now + kTargetLeadNs - Duration(frames));
        m_fCarry = 0;
        m_bWindowEmpty = true;
        m_nWindows = 0;
        m_dwShifted = 0;
        m_bStarted = true;
    }
    Measure(m_dwNext + Duration(frames) - now, now);
    buffer = Mend(buffer, &frames);
    GST_BUFFER_PTS(buffer) = GstClockTime(m_dwNext);
    GST_BUFFER_DURATION(buffer) = GstClockTime(Duration(frames));
    m_dwNext += Duration(frames);
    return buffer;
}

// `lead`: how far the end of the piece lies ahead of the clock as it passes.
// Each window plans what the next one mends, spread over its pieces: the
// drift, and an eighth of what the count was found off, so that a reading
// the computer made late moves it little.
void ClockFollower::Measure(qint64 lead, qint64 now)
{
    const qint64 unmoved = lead - m_dwShifted;
    if (m_bWindowEmpty) {
        m_dwWindowStart = now;
        m_window = Window { unmoved, now };
        m_bWindowEmpty = false;
    }
    if (unmoved > m_window.lead)
        m_window = Window { unmoved, now };
    if (now - m_dwWindowStart < kWindowNs)
        return;
    m_bWindowEmpty = true;
    m_aWindows[size_t(m_nWindows % kHistory)] = m_window;
    ++m_nWindows;
    m_fDrift = Drift();
    const qint64 off = Reading(now) + m_dwShifted - kTargetLeadNs;
    GST_DEBUG("ahead of the clock by %.1f ms (%.1f ms this window), drifting %.2f %%",
        double(off + kTargetLeadNs) / GST_MSECOND,
        double(m_window.lead + m_dwShifted) / GST_MSECOND, m_fDrift * 100);
    if (std::abs(off) > kRestartNs) {
        Shift(-off);
        return;
    }
    const double perWindow = double(m_nRate) * kWindowNs / GST_SECOND;
    const double found = std::abs(off) > kDeadbandNs ? double(off) * m_nRate / GST_SECOND : 0;
    m_fPlanned = m_fDrift * perWindow + found / 8;
}

const ClockFollower::Window& ClockFollower::At(int window) const
{
    return m_aWindows[size_t(window % kHistory)];
}

int ClockFollower::Group() const
{
    return std::max(1, std::min(kGroupWindows, m_nWindows / 2));
}

int ClockFollower::Span() const
{
    return std::min(m_nWindows - Group(), kHistory - Group());
}

qint64 ClockFollower::Reading(qint64 now) const
{
    qint64 soonest = std::numeric_limits<qint64>::min();
    for (int window = m_nWindows - Group(); window < m_nWindows; ++window) {
        const Window& at = At(window);
        soonest = std::max(soonest, at.lead + qint64(m_fDrift * double(now - at.at)));
    }
    return soonest;
}

// The soonest pieces of two groups alike in how the computer delayed them:
// what the device gained on the clock from one to the other.
double ClockFollower::Drift() const
{
    if (Span() <= 0)
        return m_fDrift; // what was found before a skip still holds
    Window recent { std::numeric_limits<qint64>::min(), 0 };
    Window before = recent;
    for (int window = m_nWindows - Group(); window < m_nWindows; ++window) {
        if (At(window).lead > recent.lead)
            recent = At(window);
        if (At(window - Span()).lead > before.lead)
            before = At(window - Span());
    }
    if (recent.at <= before.at)
        return m_fDrift;
    return std::clamp(
        double(recent.lead - before.lead) / double(recent.at - before.at), -kMaxDrift, kMaxDrift);
}

void ClockFollower::Shift(qint64 ns)
{
    m_dwNext += ns;
    m_dwShifted += ns;
}

// Stretches or squeezes the piece by what is still to mend, by linear
// interpolation between its samples.
GstBuffer* ClockFollower::Mend(GstBuffer* buffer, qint64* frames)
{
    m_fCarry += m_fPlanned * double(Duration(*frames)) / kWindowNs;
    const qint64 limit = *frames / kMaxMendPerPiece;
    const qint64 change = std::clamp(qint64(m_fCarry), -limit, limit);
    if (change == 0 || *frames < 2)
        return buffer;
    m_fCarry -= double(change);
    m_dwShifted -= change > 0 ? Duration(change) : -Duration(-change);
    const qint64 count = *frames - change;
    GstBuffer* mended = gst_buffer_new_allocate(nullptr, gsize(count * m_nBytesPerFrame), nullptr);
    gst_buffer_copy_into(mended, buffer,
        GstBufferCopyFlags(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS), 0, 0);
    GstMapInfo from;
    GstMapInfo to;
    gst_buffer_map(buffer, &from, GST_MAP_READ);
    gst_buffer_map(mended, &to, GST_MAP_WRITE);
    const auto* in = reinterpret_cast<const qint16*>(from.data);
    auto* out = reinterpret_cast<qint16*>(to.data);
    for (qint64 i = 0; i < count; ++i) {
        const double position = double(i) * double(*frames - 1) / double(count - 1);
        const qint64 left = std::min<qint64>(qint64(position), *frames - 2);
        const double weight = position - double(left);
        for (int c = 0; c < m_nChannels; ++c) {
            const double a = in[left * m_nChannels + c];
            const double b = in[(left + 1) * m_nChannels + c];
            out[i * m_nChannels + c] = qint16(a + (b - a) * weight);
        }
    }
    gst_buffer_unmap(mended, &to);
    gst_buffer_unmap(buffer, &from);
    gst_buffer_unref(buffer);
    *frames = count;
    return mended;
}
