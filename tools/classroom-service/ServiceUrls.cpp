/*
 * Puts fixed path patterns behind the HTTP base to make the addresses that clients receive. The
 * avatar, lesson, page, media, chat and installer patterns have matching routes in StaticFiles, so
 * a pattern changed here must change there too.
 */
#include "ServiceUrls.h"

namespace nvclass::service {

ServiceUrls::ServiceUrls(const QString& httpBase, const QString& wsBase)
    : m_httpBase(httpBase)
    , m_wsBase(wsBase)
{ }

QString ServiceUrls::userAvatar(const QString& userId) const
{
    return http(QStringLiteral("/static/avatar/avatar-%1.png").arg(userId));
}

QString ServiceUrls::teacherAvatar(const QString& teacherId) const
{
    return http(QStringLiteral("/static/avatar/teacher-%1.png").arg(teacherId));
}

QString ServiceUrls::lessonPicture(const QString& sessionId) const
{
    return http(QStringLiteral("/static/lesson/lesson-%1.png").arg(sessionId));
}

QString ServiceUrls::page(const QString& presentationId) const
{
    return http(QStringLiteral("/static/page/page-%1.png").arg(presentationId));
}

QString ServiceUrls::blankPage(const QString& presentationId) const
{
    // The id is a directory here, so the last segment stays exactly "blank.jpg" for each page.
    return http(QStringLiteral("/static/blank/%1/blank.jpg").arg(presentationId));
}

QString ServiceUrls::mediaSlide(const QString& mediaId) const
{
    return http(QStringLiteral("/static/media/slide-%1.png").arg(mediaId));
}

QString ServiceUrls::mediaFile(const QString& mediaId, const QString& suffix) const
{
    // Both values go into one arg() call, which fills the places in a single pass; chained calls
    // would expand a "%2" that came in with the id.
    return http(QStringLiteral("/static/media/%1.%2").arg(mediaId, suffix));
}

QString ServiceUrls::chatImage(
    const QString& imageId, const QString& size, const QString& suffix) const
{
    return http(QStringLiteral("/static/chat/chat-%1-%2.%3").arg(imageId, size, suffix));
}

QString ServiceUrls::recording(const QString& sessionId) const
{
    return http(QStringLiteral("/replay/%1").arg(sessionId));
}

QString ServiceUrls::installer(const QString& version) const
{
    return http(QStringLiteral("/dl/NvClass-%1.pkg").arg(version));
}

} // namespace nvclass::service
