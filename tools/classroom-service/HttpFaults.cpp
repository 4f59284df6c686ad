/*
 * Parses forced HTTP faults from JSON and keeps at most one per path, behind a mutex. fromJson()
 * corrects out-of-range sizes and times but refuses an unknown kind, a redirect without a location
 * and an impossible status. take() hands each request a copy and counts limited faults down until
 * they vanish.
 */
#include "HttpFaults.h"

#include <QMutexLocker>

namespace nvclass::service {

std::optional<HttpFault> HttpFault::fromJson(const QJsonObject& object, QString* error)
{
    static const QHash<QString, Kind> kinds {
        { QStringLiteral("status"), Kind::Status },
        { QStringLiteral("redirect"), Kind::Redirect },
        { QStringLiteral("trickle"), Kind::Trickle },
        { QStringLiteral("silence"), Kind::Silence },
        { QStringLiteral("malformed"), Kind::Malformed },
        { QStringLiteral("delay"), Kind::Delay },
        { QStringLiteral("stream"), Kind::Stream },
    };
    const QString kindName = object.value(QStringLiteral("kind")).toString();
    if (!kinds.contains(kindName)) {
        *error = QStringLiteral("unknown fault kind \"%1\"").arg(kindName);
        return std::nullopt;
    }
    HttpFault fault;
    fault.kind = kinds.value(kindName);
    const int defaultStatus = fault.kind == Kind::Redirect ? 302 : 500;
    fault.status = object.value(QStringLiteral("status")).toInt(defaultStatus);
    fault.location = object.value(QStringLiteral("location")).toString();
    // At least one byte per chunk, or a trickle or stream would make no progress.
    fault.chunkBytes = qMax(1, object.value(QStringLiteral("chunkBytes")).toInt(16));
    fault.intervalMs = qMax(0, object.value(QStringLiteral("intervalMs")).toInt(200));
    fault.delayMs = qMax(0, object.value(QStringLiteral("delayMs")).toInt(0));
    fault.cutAfterBytes = qMax(0, object.value(QStringLiteral("cutAfterBytes")).toInt(0));
    // Read as a double because toInt() would fall back to its default for sizes beyond an int,
    // such as 5000000000.
    fault.streamBytes
        = qMax(qint64(0), qint64(object.value(QStringLiteral("streamBytes")).toDouble(0)));
    fault.remaining = object.value(QStringLiteral("times")).toInt(-1);
    if (fault.kind == Kind::Redirect && fault.location.isEmpty()) {
        *error = QStringLiteral("a redirect needs a location");
        return std::nullopt;
    }
    // Checked for each kind, even those that do not use the status.
    if (fault.status < 100 || fault.status > 599) {
        *error = QStringLiteral("status %1 is not an HTTP status").arg(fault.status);
        return std::nullopt;
    }
    return fault;
}

void HttpFaults::set(const QString& path, const HttpFault& fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults.insert(path, fault);
}

void HttpFaults::clear(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_faults.remove(path);
}

void HttpFaults::clearAll()
{
    QMutexLocker lock(&m_mutex);
    m_faults.clear();
}

std::optional<HttpFault> HttpFaults::take(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_faults.find(path);
    if (it == m_faults.end())
        return std::nullopt;
    // Copied before the entry may be erased, since erasing it ends the iterator's target.
    const HttpFault fault = it.value();
    // With 2 remaining, the first request leaves 1 and the second reaches 0 and removes the fault.
    // Lookup and countdown share one lock, so two threads cannot both take the last use.
    if (it->remaining > 0 && --it->remaining == 0)
        m_faults.erase(it);
    return fault;
}

} // namespace nvclass::service
