/*
 * Builds the texts the media server accepts as signed tokens: comma-separated fields that start
 * with the expiry, then a colon and the Base64 form of their HMAC-SHA1 under the secret.
 */
#include "MediaTokens.h"

#include <QMessageAuthenticationCode>

namespace nvclass::service {

namespace {

const QString kPlugin = QStringLiteral("janus.plugin.videoroom");

} // namespace

MediaTokens::MediaTokens(const QString& secret)
    : m_secret(secret.toUtf8())
{ }

QString MediaTokens::sign(const QString& text) const
{
    const QByteArray signature
        = QMessageAuthenticationCode::hash(text.toUtf8(), m_secret, QCryptographicHash::Sha1);
    return text + QLatin1Char(':') + QString::fromLatin1(signature.toBase64());
}

QString MediaTokens::sessionToken(qint64 expiry) const
{
    return sign(QStringLiteral("%1,janus,%2").arg(expiry).arg(kPlugin));
}

QString MediaTokens::roomToken(const QString& room, qint64 expiry) const
{
    // For room "r1" and expiry 1000 the signed text is "1000,janus.plugin.videoroom,room=r1", so
    // the token opens no other room.
    return sign(QStringLiteral("%1,%2,room=%3").arg(expiry).arg(kPlugin, room));
}

QString MediaTokens::channelKey(const QString& room, qint64 expiry) const
{
    return sessionToken(expiry) + QLatin1Char('|') + roomToken(room, expiry);
}

} // namespace nvclass::service
