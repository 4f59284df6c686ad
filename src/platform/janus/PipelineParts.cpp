#include "platform/janus/PipelineParts.h"

#include <QDebug>

namespace {

// A stream a pipeline adds while it runs starts where its first buffer
// lies, not at the pipeline's start: its frame rate keeper would otherwise
// make up every frame since then, and a mixer every piece of sound, and send
// them all at once. An element of either kind starts so, also inside a bin.
void StartAtFirstBuffer(GObject* element)
{
    GObjectClass* type = G_OBJECT_GET_CLASS(element);
    if (g_object_class_find_property(type, "skip-to-first"))
        g_object_set(element, "skip-to-first", TRUE, nullptr);
    if (g_object_class_find_property(type, "start-time-selection"))
        gst_util_set_object_arg(element, "start-time-selection", "first");
}

} // namespace

void StartAllAtFirstBuffer(GstElement* element)
{
    StartAtFirstBuffer(G_OBJECT(element));
    if (!GST_IS_BIN(element))
        return;
    GstIterator* inside = gst_bin_iterate_recurse(GST_BIN(element));
    gst_iterator_foreach(
        inside,
        [](const GValue* value, gpointer) {
            StartAtFirstBuffer(G_OBJECT(g_value_get_object(value)));
        },
        nullptr);
    gst_iterator_free(inside);
}

GstElement* ParsePart(const QString& description)
{
    GError* error = nullptr;
    GstElement* element
        = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
    if (!element)
        qWarning() << "Media engine: cannot build" << description << (error ? error->message : "");
    g_clear_error(&error);
    return element;
}

GstElement* AddPart(GstElement* pipeline, const QString& description)
{
    GstElement* element = ParsePart(description);
    if (!element)
        return nullptr;
    StartAllAtFirstBuffer(element);
    gst_bin_add(GST_BIN(pipeline), element);
    return element;
}

void RemovePart(GstElement* pipeline, GstElement* element)
{
    // Locked first: a state change of the whole pipeline meanwhile, from
    // another thread, would start it again between its stop and its
    // removal, and a source would then be released while its thread runs.
    gst_element_set_locked_state(element, TRUE);
    if (gst_element_set_state(element, GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE)
        qWarning() << "Media engine: an element does not stop:" << GST_ELEMENT_NAME(element);
    gst_bin_remove(GST_BIN(pipeline), element);
}
