#pragma once

#include <gst/gst.h>

#include <QByteArray>

// Late in a lesson without waiting for it: a pipeline whose running time
// is `age` already when it starts, as if it had played that long.
void AgePipeline(GstElement* pipeline, GstClockTime age);

// While it lives, each pipeline named `name` is aged so as it is made (at
// the first element put in it), also inside code that does not show it.
class AgedPipelines
{
public:
    AgedPipelines(const QByteArray& name, GstClockTime age);
    ~AgedPipelines();
    AgedPipelines(const AgedPipelines&) = delete;
    AgedPipelines& operator=(const AgedPipelines&) = delete;

private:
    static gboolean OnElementAdded(
        GSignalInvocationHint*, guint count, const GValue* values, gpointer self);

    QByteArray m_name;
    GstClockTime m_age;
    guint m_signal = 0;
    gulong m_hook = 0;
};
