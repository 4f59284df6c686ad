#pragma once

#include <QMutex>
#include <QString>

#include <glib.h>

#include <atomic>

// GStreamer's criticals and warnings, counted while it lives, from every
// thread; the rest of the log goes where it went.
class GStreamerComplaints
{
public:
    GStreamerComplaints();
    ~GStreamerComplaints();
    GStreamerComplaints(const GStreamerComplaints&) = delete;
    GStreamerComplaints& operator=(const GStreamerComplaints&) = delete;

    int Count() const { return m_dwCount.load(); }
    QString First() const;
    void Clear();
    // "<count> GStreamer complaints, the first: <text>", for a failure.
    QString Summary() const;

private:
    static void Handle(
        const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self);

    GLogFunc m_previous = nullptr;
    mutable QMutex m_mutex;
    std::atomic<int> m_dwCount { 0 };
    QString m_strFirst;
};
