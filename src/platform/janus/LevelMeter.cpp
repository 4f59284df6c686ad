/*
 * Turns the measurements that `level` elements post on the bus into one linear loudness per meter.
 * Attach() leaves a pointer to the meter on the element, and the static Take() finds it again
 * through the message's source. Take() writes the level and its time to atomics, which Level()
 * reads without a lock.
 */
#include "platform/janus/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char kMeterKey[] = "nvclass-level-meter";
// How late a measurement may come on a busy machine.
constexpr qint64 kLateMs = 100;

qint64 NowMs()
{
    return qint64(g_get_monotonic_time() / 1000);
}

// The loudest channel's root mean square, in dB below full scale.
double LoudestDecibels(const GstStructure* measurement)
{
    const GValue* channels = gst_structure_get_value(measurement, "rms");
    if (!channels || !G_VALUE_HOLDS_BOXED(channels))
        return -INFINITY;
    double loudest = -INFINITY;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const auto* values = static_cast<const GValueArray*>(g_value_get_boxed(channels));
    // A null array or one without channels leaves minus infinity, which Take() stores as 0.
    for (guint i = 0; values && i < values->n_values; ++i)
        loudest = std::max(loudest,
            g_value_get_double(g_value_array_get_nth(const_cast<GValueArray*>(values), i)));
    G_GNUC_END_IGNORE_DEPRECATIONS
    return loudest;
}

} // namespace

// Attaching and a new interval may come from different threads: whichever
// comes second sets the interval on the element.
void LevelMeter::Attach(GstElement* level)
{
    g_object_set_data(G_OBJECT(level), kMeterKey, this);
    // Stored before the interval is read, while SetInterval() stores the interval before it reads
    // the element: at least one of them sees the other's value.
    m_pElement.store(level);
    g_object_set(level, "interval", guint64(m_dwIntervalMs.load()) * GST_MSECOND, nullptr);
}

void LevelMeter::SetInterval(int intervalMs)
{
    m_dwIntervalMs.store(intervalMs > 0 ? intervalMs : kDefaultIntervalMs);
    if (GstElement* element = m_pElement.load())
        g_object_set(element, "interval", guint64(m_dwIntervalMs.load()) * GST_MSECOND, nullptr);
}

float LevelMeter::Level() const
{
    const qint64 measured = m_dwMeasuredMs.load();
    // At an interval of 100 ms a level holds for 2 * 100 + 100 = 300 ms.
    if (measured < 0 || NowMs() - measured > 2 * m_dwIntervalMs.load() + kLateMs)
        return 0;
    return m_fLevel.load();
}

bool LevelMeter::Take(GstMessage* message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT)
        return false;
    const GstStructure* measurement = gst_message_get_structure(message);
    if (!measurement || !gst_structure_has_name(measurement, "level") || !GST_MESSAGE_SRC(message))
        return false;
    auto* meter = static_cast<LevelMeter*>(
        g_object_get_data(G_OBJECT(GST_MESSAGE_SRC(message)), kMeterKey));
    if (meter) {
        const double decibels = LoudestDecibels(measurement);
        // -20 dB becomes 10^(-20 / 20) = 0.1, and 0 dB becomes 1.
        meter->m_fLevel.store(std::isfinite(decibels) ? float(std::pow(10.0, decibels / 20)) : 0);
        meter->m_dwMeasuredMs.store(NowMs());
    }
    // Also true without a meter: the message was a measurement all the same.
    return true;
}
