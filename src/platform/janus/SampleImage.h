#pragma once

#include <QImage>

#include <gst/gst.h>

// The next picture of an appsink that delivers BGRx, as a picture of its
// own; null when there is none. Streaming threads.
QImage SampleImage(GstElement* appSink);
