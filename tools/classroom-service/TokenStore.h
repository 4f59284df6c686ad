#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

namespace nvclass::service {

// Classroom tokens handed out by the room join and checked when the classroom
// WebSocket opens. A new join of the same user in the same room replaces the
// token (the client joins again before every reconnection). Written by the HTTP
// threads, read by the classroom thread.
class TokenStore
{
public:
    QString issue(const QString& roomId, const QString& userId);
    bool isValid(const QString& roomId, const QString& userId, const QString& token) const;

private:
    static QString key(const QString& roomId, const QString& userId);

    mutable QMutex m_mutex;
    QHash<QString, QString> m_tokens;
};

} // namespace nvclass::service
