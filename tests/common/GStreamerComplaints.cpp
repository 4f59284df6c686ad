#include "GStreamerComplaints.h"

#include <QByteArray>
#include <QMutexLocker>

GStreamerComplaints::GStreamerComplaints()
{
    m_previous = g_log_set_default_handler(&Handle, this);
}

GStreamerComplaints::~GStreamerComplaints()
{
    g_log_set_default_handler(m_previous, nullptr);
}

QString GStreamerComplaints::First() const
{
    QMutexLocker lock(&m_mutex);
    return m_strFirst;
}

void GStreamerComplaints::Clear()
{
    QMutexLocker lock(&m_mutex);
    m_dwCount = 0;
    m_strFirst.clear();
}

QString GStreamerComplaints::Summary() const
{
    return QStringLiteral("%1 GStreamer complaints, the first: %2").arg(Count()).arg(First());
}

namespace {

// The SRTP decoder inside the WebRTC element gives its RTCP output the
// segment of its RTP output; when the peer's first RTCP comes before its
// first RTP, there is none yet to give, and GStreamer 1.22 says so. No
// caller orders the peer's packets.
bool KnownOfGStreamerItself(const QByteArray& message)
{
    return message.contains(":<srtpdec")
        && message.contains(":rtcp_src> Got data flow before segment event");
}

} // namespace

void GStreamerComplaints::Handle(
    const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self)
{
    auto* complaints = static_cast<GStreamerComplaints*>(self);
    const bool fromGStreamer = domain && QByteArray(domain).startsWith("GStreamer");
    if (fromGStreamer && (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
        && !KnownOfGStreamerItself(QByteArray(message))) {
        QMutexLocker lock(&complaints->m_mutex);
        if (complaints->m_dwCount++ == 0)
            complaints->m_strFirst = QString::fromUtf8(message);
    }
    complaints->m_previous(domain, level, message, nullptr);
}
