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

    QJsonObject toJson() const;
};

// The log that tests read to check call order, retries and request contents.
// Written from the HTTP threads and the classroom thread, hence the lock.
class RequestLog
{
public:
    // Oldest entries are dropped beyond this, so a long run stays small.
    static constexpr int kMaxEntries = 20000;

    void append(const LoggedRequest& request);
    QList<LoggedRequest> entries() const;
    void clear();
    QJsonArray toJson() const;

private:
    mutable QMutex m_mutex;
    QList<LoggedRequest> m_entries;
};

} // namespace nvclass::service
