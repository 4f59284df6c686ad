#pragma once

#include <QString>

#include <gst/gst.h>

// Parts put into a pipeline and taken out of it while it runs.

// An element of its own, or every element inside a bin, starts where its
// first buffer lies, not at the pipeline's start.
void StartAllAtFirstBuffer(GstElement* element);
// A bin built from a launch description, in no pipeline yet; null (and
// logged) when it cannot be built.
GstElement* ParsePart(const QString& description);
// A bin built from a launch description, in `pipeline`, stopped; null
// (and logged) when it cannot be built.
GstElement* AddPart(GstElement* pipeline, const QString& description);
// Stops `element` and takes it out of `pipeline`.
void RemovePart(GstElement* pipeline, GstElement* element);
