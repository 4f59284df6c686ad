#include "PipelineAge.h"

namespace {

const char kAgedMark[] = "nvclass-test-aged";

} // namespace

// The pipeline keeps the base time given, instead of taking the clock's
// time when it starts to play.
void AgePipeline(GstElement* pipeline, GstClockTime age)
{
    GstClock* clock = gst_system_clock_obtain();
    gst_element_set_start_time(pipeline, GST_CLOCK_TIME_NONE);
    gst_element_set_base_time(pipeline, gst_clock_get_time(clock) - age);
    gst_object_unref(clock);
}

AgedPipelines::AgedPipelines(const QByteArray& name, GstClockTime age)
    : m_name(name)
    , m_age(age)
{
    GTypeClass* bin = static_cast<GTypeClass*>(g_type_class_ref(GST_TYPE_BIN));
    m_signal = g_signal_lookup("element-added", GST_TYPE_BIN);
    m_hook = g_signal_add_emission_hook(m_signal, 0, &AgedPipelines::OnElementAdded, this, nullptr);
    g_type_class_unref(bin);
}

AgedPipelines::~AgedPipelines()
{
    g_signal_remove_emission_hook(m_signal, m_hook);
}

// Only before it plays, and once: a pipeline that plays keeps its time.
gboolean AgedPipelines::OnElementAdded(
    GSignalInvocationHint*, guint count, const GValue* values, gpointer self)
{
    const auto* aged = static_cast<AgedPipelines*>(self);
    GObject* bin = count > 0 ? G_OBJECT(g_value_get_object(&values[0])) : nullptr;
    if (!GST_IS_PIPELINE(bin) || g_object_get_data(bin, kAgedMark)
        || GST_STATE(bin) != GST_STATE_NULL || aged->m_name != GST_OBJECT_NAME(bin))
        return TRUE;
    g_object_set_data(bin, kAgedMark, GINT_TO_POINTER(1));
    AgePipeline(GST_ELEMENT(bin), aged->m_age);
    return TRUE;
}
