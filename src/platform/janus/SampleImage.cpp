/*
 * Pulls one sample from an appsink, reads its size from the caps and copies its pixels into a
 * QImage that outlives the buffer.
 */
#include "platform/janus/SampleImage.h"

#include <gst/app/gstappsink.h>

QImage SampleImage(GstElement* appSink)
{
    GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(appSink));
    if (!sample)
        return {};
    const GstStructure* caps = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    int width = 0;
    int height = 0;
    gst_structure_get_int(caps, "width", &width);
    gst_structure_get_int(caps, "height", &height);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    QImage frame;
    // The line length comes from the mapped bytes: 360 x 360 gives 518400 / 360 = 1440. copy() is
    // needed because the inner QImage only wraps memory that the unmap gives back.
    if (width > 0 && height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // BGRx in memory is Qt's RGB32 on little-endian machines.
        frame
            = QImage(map.data, width, height, int(map.size) / height, QImage::Format_RGB32).copy();
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return frame;
}
