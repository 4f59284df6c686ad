/*
 * Keeps one random token per room and user, so that a WebSocket can be matched to the latest join.
 */
#include "TokenStore.h"

#include <QMutexLocker>
#include <QRandomGenerator>

namespace nvclass::service {

QString TokenStore::issue(const QString& roomId, const QString& userId)
{
    QString token;
    // Padding each 32-bit number to 8 digits makes every token 32 hex digits long.
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, '0');
    QMutexLocker lock(&m_mutex);
    m_tokens.insert(key(roomId, userId), token);
    return token;
}

bool TokenStore::isValid(const QString& roomId, const QString& userId, const QString& token) const
{
    // The lookup yields an empty string for an unknown pair, which an empty token would equal.
    if (token.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    return m_tokens.value(key(roomId, userId)) == token;
}

QString TokenStore::key(const QString& roomId, const QString& userId)
{
    return roomId + QLatin1Char('\n') + userId;
}

} // namespace nvclass::service
