/*
 * Compares each address in a picture message with the service's own HTTP base and the path pattern
 * of uploaded chat pictures, and names the first key that fails.
 */
#include "ChatPictureAddress.h"

#include "ServiceUrls.h"

#include <QRegularExpression>
#include <QUrl>

namespace nvclass::service {

namespace {

// The sizes the upload announces (see UploadApi::chatImageMessage) under
// the path the static files answer.
bool isOwnChatPicture(const QUrl& url, const QUrl& base)
{
    static const QRegularExpression path(QStringLiteral(
        "^/static/chat/chat-[A-Za-z0-9_-]+-(slide|medium|normal)\\.[A-Za-z0-9]+$"));
    // A URL without a port gives -1 here, so it does not equal a base that spells out even the
    // scheme's usual port.
    return url.isValid() && url.scheme() == base.scheme() && url.host() == base.host()
        && url.port(-1) == base.port(-1) && url.userInfo().isEmpty() && !url.hasQuery()
        && !url.hasFragment() && path.match(url.path()).hasMatch();
}

} // namespace

QString ChatPictureAddress::problem(const QJsonObject& data, const ServiceUrls& urls)
{
    const QJsonObject content = data.value(QStringLiteral("content")).toObject();
    const QUrl base(urls.httpBase());
    for (const char* key : { "slideUrl", "mediumUrl", "normalUrl" }) {
        const QString address = content.value(QLatin1String(key)).toString();
        // Only the medium size may be left out. A missing or non-string value reads as empty, and
        // an empty slide or normal address is an invalid URL.
        if (address.isEmpty() && qstrcmp(key, "mediumUrl") == 0)
            continue;
        if (!isOwnChatPicture(QUrl(address, QUrl::StrictMode), base))
            return QStringLiteral("\"%1\" is no chat picture of this service").arg(
                QLatin1String(key));
    }
    return QString();
}

} // namespace nvclass::service
