/*
 * Records requests in memory up to a number of entries and of bytes, and turns them into JSON with
 * their secrets masked. append() adds at the end and drops from the front, keeping m_bytes equal
 * to the sum of keptBytes() over the entries; clear() resets both together.
 */
#include "RequestLog.h"

#include "Redaction.h"

#include <QMutexLocker>

namespace nvclass::service {

namespace {

// Bodies are text for everything the client sends except uploaded files.
QJsonValue bytesToJson(const QByteArray& bytes, const QString& contentType)
{
    return QString::fromUtf8(Redaction::body(bytes, contentType));
}

} // namespace

QJsonObject LoggedRequest::toJson() const
{
    QJsonObject object {
        { QStringLiteral("channel"), channel },
        { QStringLiteral("path"), Redaction::path(path) },
        { QStringLiteral("body"), bytesToJson(body, contentType) },
    };
    if (!method.isEmpty())
        object.insert(QStringLiteral("method"), method);
    if (!query.isEmpty())
        object.insert(QStringLiteral("query"), Redaction::query(query));
    if (!contentType.isEmpty())
        object.insert(QStringLiteral("contentType"), contentType);
    // 0 is the default of messageType and means that none was set, so the member is left out.
    if (messageType != 0)
        object.insert(QStringLiteral("type"), messageType);
    if (!userId.isEmpty())
        object.insert(QStringLiteral("userId"), userId);
    if (!roomId.isEmpty())
        object.insert(QStringLiteral("roomId"), roomId);
    if (!parts.isEmpty()) {
        QJsonArray array;
        for (const LoggedPart& part : parts) {
            // Only the size of a part's content goes out, not the content itself.
            array.append(QJsonObject {
                { QStringLiteral("name"), part.name },
                { QStringLiteral("fileName"), part.fileName },
                { QStringLiteral("contentType"), part.contentType },
                { QStringLiteral("size"), part.content.size() },
            });
        }
        object.insert(QStringLiteral("parts"), array);
    }
    return object;
}

qint64 LoggedRequest::keptBytes() const
{
    qint64 bytes = body.size();
    for (const LoggedPart& part : parts)
        bytes += part.content.size();
    return bytes;
}

RequestLog::RequestLog(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{ }

void RequestLog::append(const LoggedRequest& request)
{
    QMutexLocker lock(&m_mutex);
    m_entries.append(request);
    m_bytes += request.keptBytes();
    // With a limit of 100 bytes, entries of 40 and 50 and a new one of 30 make 120; dropping the
    // 40 leaves 80. The size test comes first so that a single entry above the limit stays.
    while (m_entries.size() > 1 && (m_entries.size() > kMaxEntries || m_bytes > m_maxBytes))
        m_bytes -= m_entries.takeFirst().keptBytes();
}

QList<LoggedRequest> RequestLog::entries() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

void RequestLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_bytes = 0;
}

QJsonArray RequestLog::toJson() const
{
    QJsonArray array;
    // entries() takes the lock and returns a copy, so masking runs without holding up append().
    // Locking here as well would deadlock, as the mutex is not recursive.
    for (const LoggedRequest& request : entries())
        array.append(request.toJson());
    return array;
}

} // namespace nvclass::service
