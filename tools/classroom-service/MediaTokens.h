#pragma once

#include <QString>

namespace nvclass::service {

// The keys of the media server's rooms. The server checks signed tokens
// itself, so the service mints them without asking it: a session token for
// the VideoRoom plugin and a token for one room, both valid until `expiry`
// (seconds since the epoch) and signed with the secret the server was
// started with. Safe from any thread.
class MediaTokens
{
public:
    explicit MediaTokens(const QString& secret);

    QString sessionToken(qint64 expiry) const;
    QString roomToken(const QString& room, qint64 expiry) const;
    // The channel key the client gets: "<session token>|<room token>".
    QString channelKey(const QString& room, qint64 expiry) const;

private:
    QString sign(const QString& text) const;

    const QByteArray m_secret;
};

} // namespace nvclass::service
