/*
 * Implements a GStreamer audio source that acts like a microphone whose clock runs at a set speed
 * against the system's. The base class calls Prepare() to start afresh and then Read() for piece
 * after piece; Read() waits until a piece is due and fills it through Heard(), with a steady tone
 * or, when glide is above 0, with the syllables of Spoken(). Reset() cuts a wait short from
 * another thread. RegisterDriftingMicrophone() makes the element available by name and has to run
 * before one is created.
 */
#include "DriftingMicrophone.h"

#include <gst/audio/gstaudiosrc.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

struct DriftingMicrophone
{
    // Must stay the first member, since GObject treats a pointer to the instance as a pointer to
    // its parent.
    GstAudioSrc parent;
    // Device time per system time: at 2.0, 48000 frames are delivered in half a second.
    double speed;
    int hertz;
    double glide;
    guint seed;
    // The syllable being spoken, where the voice glides.
    std::mt19937* random;
    double phase;
    guint64 syllableLeft; // samples still to speak, then those of the pause
    guint64 syllableLength;
    guint64 pauseLeft;
    double fromHertz;
    double toHertz;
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
    // GObject reserves property id 0, so the real ones start at 1.
    PROP_0,
    PROP_SPEED,
    PROP_HERTZ,
    PROP_GLIDE,
    PROP_SEED
};

G_DEFINE_TYPE(DriftingMicrophone, drifting_microphone, GST_TYPE_AUDIO_SRC)

constexpr double kAmplitude = 10000;
// Length of the fade at each end of a syllable: 480 samples at 48000 Hz.
constexpr double kRampSeconds = 0.01;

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
    // Prepare may run more than once. A new generator from the same seed makes the speech start
    // over identically.
    delete self->random;
    self->random = new std::mt19937(self->seed);
    self->phase = 0;
    self->syllableLeft = 0;
    self->pauseLeft = 0;
    // Clears the mark of an earlier Reset(), which would otherwise keep Read() from ever waiting.
    g_atomic_int_set(&self->stopping, 0);
    return TRUE;
}

double Uniform(DriftingMicrophone* self, double from, double to)
{
    return std::uniform_real_distribution<double>(from, to)(*self->random);
}

// At 48000 Hz a syllable gets 5760 to 13440 samples and the pause after it 1920 to 7680. With a
// tone of 440 and a glide of 0.5, both end pitches lie between 220 and 660 Hz.
void NextSyllable(DriftingMicrophone* self)
{
    self->syllableLength = guint64(self->rate * Uniform(self, 0.12, 0.28));
    self->syllableLeft = self->syllableLength;
    self->pauseLeft = guint64(self->rate * Uniform(self, 0.04, 0.16));
    self->fromHertz = self->hertz * (1 + Uniform(self, -self->glide, self->glide));
    self->toHertz = self->hertz * (1 + Uniform(self, -self->glide, self->glide));
}

// Syllables of uneven length with pauses between, each gliding smoothly in
// pitch from one note to another, no two alike, as speech does.
double Spoken(DriftingMicrophone* self)
{
    if (self->syllableLeft == 0 && self->pauseLeft == 0)
        NextSyllable(self);
    if (self->syllableLeft == 0) {
        --self->pauseLeft;
        return 0;
    }
    // Takes the position, then counts down: with a length of 5760 the first sample has position 0
    // and leaves 5759, and the last has 5759 and leaves 0.
    const guint64 at = self->syllableLength - self->syllableLeft--;
    const double along = double(at) / double(self->syllableLength);
    // The cosine term rises from 0 to 1 and is flat at both ends; halfway it is 0.5, the mean of
    // the two pitches.
    const double pitch = self->fromHertz
        + (self->toHertz - self->fromHertz) * (0.5 - 0.5 * std::cos(G_PI * along));
    // The phase is summed up sample by sample, so a changing pitch causes no jump in the wave. The
    // remainder keeps it within one turn.
    self->phase = std::fmod(self->phase + 2 * G_PI * pitch / self->rate, 2 * G_PI);
    // Distance to the nearer end, in fade lengths: 240 samples of 480 give 0.5 and a ramp of 0.5.
    // Both ends are thus silent, which avoids clicks.
    const double edge = double(std::min(at, self->syllableLeft)) / (kRampSeconds * self->rate);
    const double ramp = edge < 1 ? 0.5 - 0.5 * std::cos(G_PI * edge) : 1;
    return ramp * std::sin(self->phase);
}

// The frame number matters for the steady tone only. Speech moves its own state forward, so this
// must be called once per sample, in order.
double Heard(DriftingMicrophone* self, guint64 frame)
{
    if (self->glide > 0)
        return Spoken(self);
    const double seconds = double(frame) / self->rate;
    return std::sin(2 * G_PI * self->hertz * seconds);
}

// Blocks until the device has the piece, by its own clock; a reader that
// comes late gets it at once, as from a sound card's buffer.
guint Read(GstAudioSrc* src, gpointer data, guint length, GstClockTime* timestamp)
{
    DriftingMicrophone* self = Self(src);
    const guint64 frames = length / guint(self->bytesPerFrame);
    // Counted from the start and not from the previous piece, so delays do not add up. At 48000
    // Hz, the first 480 frames are due after 10 ms at speed 1.0 and after 5 ms at 2.0.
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
    // One sample per frame, which holds because the pad template allows a single channel of 16
    // bits.
    for (guint64 i = 0; i < frames; ++i)
        samples[i] = gint16(kAmplitude * Heard(self, self->frames + i));
    self->frames += frames;
    *timestamp = GST_CLOCK_TIME_NONE;
    return length;
}

void Reset(GstAudioSrc* src)
{
    g_atomic_int_set(&Self(src)->stopping, 1);
}

// Serves as open, unprepare and close, as there is no real device to handle.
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
    else if (id == PROP_GLIDE)
        Self(object)->glide = g_value_get_double(value);
    else if (id == PROP_SEED)
        Self(object)->seed = g_value_get_uint(value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec*)
{
    if (id == PROP_SPEED)
        g_value_set_double(value, Self(object)->speed);
    else if (id == PROP_HERTZ)
        g_value_set_int(value, Self(object)->hertz);
    else if (id == PROP_GLIDE)
        g_value_set_double(value, Self(object)->glide);
    else if (id == PROP_SEED)
        g_value_set_uint(value, Self(object)->seed);
}

void Finalize(GObject* object)
{
    // Still null if the element was never prepared, and deleting null does nothing.
    delete Self(object)->random;
    G_OBJECT_CLASS(drifting_microphone_parent_class)->finalize(object);
}

void drifting_microphone_class_init(DriftingMicrophoneClass* klass)
{
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = SetProperty;
    object->get_property = GetProperty;
    object->finalize = Finalize;
    const auto flags = GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(object, PROP_SPEED,
        g_param_spec_double(
            "speed", "Speed", "The device's clock against the system's", 0.5, 2.0, 1.0, flags));
    g_object_class_install_property(object, PROP_HERTZ,
        g_param_spec_int("hertz", "Hertz", "The tone it hears", 1, 20000, 440, flags));
    g_object_class_install_property(object, PROP_GLIDE,
        g_param_spec_double("glide", "Glide",
            "Above 0, it hears speech instead: syllables that glide in pitch up to this share "
            "either way of the tone",
            0, 0.5, 0, flags));
    g_object_class_install_property(object, PROP_SEED,
        g_param_spec_uint("seed", "Seed", "Which speech it hears", 0, G_MAXUINT, 1, flags));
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
    // GObject zeroes new instances, so glide and the generator need no line here. These values
    // repeat the defaults of the property specs, which are not applied by themselves.
    self->speed = 1.0;
    self->hertz = 440;
    self->seed = 1;
}

} // namespace

namespace nvclass::test {

bool RegisterDriftingMicrophone()
{
    // Registered without a plugin, for this process only. Rank none keeps automatic selection from
    // picking it.
    return gst_element_register(
        nullptr, "driftingmicrophone", GST_RANK_NONE, drifting_microphone_get_type());
}

} // namespace nvclass::test
