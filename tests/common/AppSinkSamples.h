#pragma once

#include <QtGlobal>

#include <gst/gst.h>

namespace nvclass::test {

// Pulls an appsink's next sample and hands its 16-bit samples to `take`
// (const qint16* samples, int count): the body of a "new-sample" handler.
template <typename Take> GstFlowReturn PullSamples(GstElement* sink, Take&& take)
{
    GstSample* sample = nullptr;
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    if (!sample)
        return GST_FLOW_OK;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        take(reinterpret_cast<const qint16*>(map.data), int(map.size / 2));
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace nvclass::test
