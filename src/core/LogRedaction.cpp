#include "core/LogRedaction.h"

#include <QUrlQuery>

namespace {

bool isSecretKey(const QString& key)
{
    static const char* const kSecrets[]
        = { "password", "pwd", "token", "channelkey", "ticket", "secret" };
    const QString lower = key.toLower();
    for (const char* secret : kSecrets) {
        if (lower == QLatin1String(secret))
            return true;
    }
    return false;
}

} // namespace

QString RedactedUrl(const QUrl& url)
{
    QUrl copy(url);
    copy.setUserInfo(QString());
    if (!url.hasQuery())
        return copy.toString();
    const QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyEncoded);
    QUrlQuery redacted;
    for (const auto& item : items)
        redacted.addQueryItem(
            item.first, isSecretKey(item.first) ? QStringLiteral("***") : item.second);
    copy.setQuery(redacted);
    return copy.toString();
}

QString RedactedUrl(const QString& url)
{
    return RedactedUrl(QUrl(url));
}
