#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

namespace nvclass::service {

struct LoggedPart
{
    QString name;
    QString fileName;
    QString contentType;
    QByteArray content;
};

// One request as the service received it: an HTTP request, or one message on
// a classroom or echo WebSocket.
struct LoggedRequest
{
    QString channel; // "http", "classroom" or "echo"
    QString method; // HTTP method; empty for WebSocket messages
    QString path;
    QString query;
    QString contentType;
    QByteArray body; // HTTP body, or the WebSocket message text
    QList<LoggedPart> parts;
    int messageType = 0;
    QString userId;
    QString roomId;

    // As the test controls hand it out: with every secret masked.
    QJsonObject toJson() const;
    // Bytes of the bodies and parts this entry keeps.
    qint64 keptBytes() const;
};

// The log that tests read to check call order, retries and request contents.
// The entries keep what came, for the tests of the process that owns the
// service; the JSON form, which leaves the process, masks every secret.
// Written from the HTTP threads and the classroom thread, hence the lock.
class RequestLog
{
public:
    // Oldest entries are dropped beyond this many, or beyond `maxBytes` of
    // kept bodies (uploads and WebSocket messages are large), so a long run
    // stays small. The newest entry is always kept.
    static constexpr int kMaxEntries = 20000;

    explicit RequestLog(qint64 maxBytes);

    void append(const LoggedRequest& request);
    QList<LoggedRequest> entries() const;
    void clear();
    // Every entry's JSON form, oldest first.
    QJsonArray toJson() const;

private:
    const qint64 m_maxBytes;
    mutable QMutex m_mutex;
    QList<LoggedRequest> m_entries;
    qint64 m_bytes = 0;
};

} // namespace nvclass::service
