/*
 * Strips user information and secret query values from addresses and free text before they are
 * logged. RedactedUrl works on a parsed address, item by item. Redacted swaps the spellings of a
 * known address for that result, then runs two patterns over the text. Both draw on the same key
 * list, so a key added there counts in both.
 */
#include "core/LogRedaction.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace {

const char* const kSecretKeys[] = { "password", "pwd", "token", "channelkey", "ticket", "secret" };

bool isSecretKey(const QString& key)
{
    // Decoded before the comparison, so a key written as "%54oken" is compared as "token".
    const QString lower = QUrl::fromPercentEncoding(key.toUtf8()).toLower();
    for (const char* secret : kSecretKeys) {
        if (lower == QLatin1String(secret))
            return true;
    }
    return false;
}

// "scheme://name:password@" keeps only "scheme://".
const QRegularExpression& userInfoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/?#@\\s]*@"));
    return pattern;
}

// A secret query item anywhere in a text: its value up to the next item.
const QRegularExpression& secretItemPattern()
{
    static const QRegularExpression pattern = [] {
        QStringList keys;
        for (const char* secret : kSecretKeys)
            keys << QLatin1String(secret);
        return QRegularExpression(
            QStringLiteral("(^|[?&;\\s])(%1)=[^&#\\s]*").arg(keys.join(QLatin1Char('|'))),
            QRegularExpression::CaseInsensitiveOption);
    }();
    return pattern;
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

QString Redacted(const QString& text, const QUrl& source)
{
    QString result = text;
    if (!source.isEmpty()) {
        const QString shown = RedactedUrl(source);
        // This has to come before the patterns: the item pattern stops at a blank, so for a
        // decoded "token=a b" it alone would leave "b" standing.
        for (const QString& form : { source.toString(), source.toString(QUrl::FullyEncoded),
                 source.toDisplayString(), source.toString(QUrl::RemoveUserInfo) })
            result.replace(form, shown);
    }
    result.replace(userInfoPattern(), QStringLiteral("\\1"));
    // The separator and the key are put back: "?token=abc&x=1" becomes "?token=***&x=1".
    result.replace(secretItemPattern(), QStringLiteral("\\1\\2=***"));
    return result;
}

QString ReplyErrorText(const QNetworkReply* reply)
{
    return reply ? Redacted(reply->errorString(), reply->url()) : QStringLiteral("no reply");
}
