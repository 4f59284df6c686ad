#include "DriftingMicrophone.h"

#include <gst/audio/gstaudiosrc.h>

#include <cmath>

namespace {

struct DriftingMicrophone
{
    GstAudioSrc parent;
    double speed;
    int hertz;
    gint64 startUs; // on the monotonic clock, when the device began
    guint64 frames; // delivered so far
    int rate;
    int bytesPerFrame;
    gint stopping; // atomic: set by reset() from another thread
};

struct DriftingMicrophoneClass
{
    GstAudioSrcClass parent;
};

enum
{
    PROP_0,
    PROP_SPEED,
    PROP_HERTZ
};

G_DEFINE_TYPE(DriftingMicrophone, drifting_microphone, GST_TYPE_AUDIO_SRC)

constexpr double kAmplitude = 10000;

DriftingMicrophone* Self(gpointer object)
{
    return reinterpret_cast<DriftingMicrophone*>(object);
}

gboolean Prepare(GstAudioSrc* src, GstAudioRingBufferSpec* spec)
{
    DriftingMicrophone* self = Self(src);
    self->rate = GST_AUDIO_INFO_RATE(&spec->info);
    self->bytesPerFrame = GST_AUDIO_INFO_BPF(&spec->info);
    self->frames = 0;
    self->startUs = g_get_monotonic_time();
    g_atomic_int_set(&self->stopping, 0);
    return TRUE;
}

// Blocks until the device has the piece, by its own clock; a reader that
// comes late gets it at once, as from a sound card's buffer.
guint Read(GstAudioSrc* src, gpointer data, guint length, GstClockTime* timestamp)
{
    DriftingMicrophone* self = Self(src);
    const guint64 frames = length / guint(self->bytesPerFrame);
    const gint64 dueUs = self->startUs
        + gint64(double(self->frames + frames) * G_USEC_PER_SEC / (self->rate * self->speed));
    constexpr gint64 kStepUs = 5000; // how soon a reset is noticed
    while (!g_atomic_int_get(&self->stopping)) {
        const gint64 waitUs = dueUs - g_get_monotonic_time();
        if (waitUs <= 0)
            break;
        g_usleep(gulong(MIN(waitUs, kStepUs)));
    }
    auto* samples = static_cast<gint16*>(data);
    for (guint64 i = 0; i < frames; ++i) {
        const double seconds = double(self->frames + i) / self->rate;
        samples[i] = gint16(kAmplitude * std::sin(2 * G_PI * self->hertz * seconds));
    }
    self->frames += frames;
    *timestamp = GST_CLOCK_TIME_NONE;
    return length;
}

void Reset(GstAudioSrc* src)
{
    g_atomic_int_set(&Self(src)->stopping, 1);
}

gboolean Done(GstAudioSrc*)
{
    return TRUE;
}

guint Delay(GstAudioSrc*)
{
    return 0;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec*)
{
    if (id == PROP_SPEED)
        Self(object)->speed = g_value_get_double(value);
    else if (id == PROP_HERTZ)
        Self(object)->hertz = g_value_get_int(value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec*)
{
    if (id == PROP_SPEED)
        g_value_set_double(value, Self(object)->speed);
    else if (id == PROP_HERTZ)
        g_value_set_int(value, Self(object)->hertz);
}

void drifting_microphone_class_init(DriftingMicrophoneClass* klass)
{
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = SetProperty;
    object->get_property = GetProperty;
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(object, PROP_SPEED,
        g_param_spec_double(
            "speed", "Speed", "The device's clock against the system's", 0.5, 2.0, 1.0, flags));
    g_object_class_install_property(object, PROP_HERTZ,
        g_param_spec_int("hertz", "Hertz", "The tone it hears", 1, 20000, 440, flags));
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Drifting microphone", "Source/Audio",
        "A tone from a device with a clock of its own", "NvClass tests");
    static GstStaticPadTemplate src = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
        GST_STATIC_CAPS("audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1"));
    gst_element_class_add_static_pad_template(element, &src);
    GstAudioSrcClass* audio = GST_AUDIO_SRC_CLASS(klass);
    audio->open = Done;
    audio->prepare = Prepare;
    audio->unprepare = Done;
    audio->close = Done;
    audio->read = Read;
    audio->delay = Delay;
    audio->reset = Reset;
}

void drifting_microphone_init(DriftingMicrophone* self)
{
    self->speed = 1.0;
    self->hertz = 440;
}

} // namespace

namespace nvclass::test {

bool RegisterDriftingMicrophone()
{
    return gst_element_register(
        nullptr, "driftingmicrophone", GST_RANK_NONE, drifting_microphone_get_type());
}

} // namespace nvclass::test
