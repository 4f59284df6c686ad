/*
 * Keeps the pages and media of one room in memory and renders both lists as JSON. The constructor
 * seeds a few image pages, one audio and one video, and later calls append, remove or select
 * entries. The shown page and the shared medium are held as ids beside the lists, so removing an
 * entry also has to repair the id that refers to it. Nothing here locks, so calls on one object
 * must not overlap.
 */
#include "Courseware.h"

#include "ServiceUrls.h"

namespace nvclass::service {

namespace {

// Must stay at least 1, because the constructor calls first() on the seeded pages.
constexpr int kSeededPages = 3;

} // namespace

Courseware::Courseware(const QString& roomId, const ServiceUrls& urls)
    : m_roomId(roomId)
    , m_urls(urls)
{
    // For room "r1" this gives the pages r1-p1, r1-p2 and r1-p3, with the whiteboards r1-p1-wb and
    // so on.
    for (int i = 0; i < kSeededPages; ++i) {
        const QString id = newPageId();
        m_pages.append(
            { id, id + QStringLiteral("-wb"), m_urls.page(id), QStringLiteral("image") });
    }
    m_shownPage = m_pages.first().presentationId;
    const QString audioId = roomId + QStringLiteral("-audio");
    const QString videoId = roomId + QStringLiteral("-video");
    m_media.append({ audioId, QStringLiteral("audio"), m_urls.mediaSlide(audioId),
        m_urls.mediaFile(audioId, QStringLiteral("mp3")), 180 });
    m_media.append({ videoId, QStringLiteral("video"), m_urls.mediaSlide(videoId),
        m_urls.mediaFile(videoId, QStringLiteral("mp4")), 300 });
}

QJsonObject Courseware::pageList() const
{
    QJsonArray pages;
    for (const Page& page : m_pages) {
        pages.append(QJsonObject {
            { QStringLiteral("presentationId"), page.presentationId },
            { QStringLiteral("whiteboardId"), page.whiteboardId },
            { QStringLiteral("slide"), page.slide },
            { QStringLiteral("type"), page.type },
        });
    }
    return QJsonObject {
        { QStringLiteral("presentationShare"), m_shownPage },
        { QStringLiteral("presentations"), pages },
    };
}

QJsonObject Courseware::mediaList() const
{
    QJsonArray media;
    for (const Medium& medium : m_media) {
        media.append(QJsonObject {
            { QStringLiteral("type"), medium.type },
            { QStringLiteral("mediaId"), medium.mediaId },
            { QStringLiteral("slide"), medium.slide },
            { QStringLiteral("url"), medium.url },
            { QStringLiteral("duration"), medium.duration },
        });
    }
    return QJsonObject {
        { QStringLiteral("mediaShare"), m_sharedMedium },
        { QStringLiteral("mediaStatus"), m_mediaStatus },
        { QStringLiteral("seek"), m_seek },
        { QStringLiteral("medias"), media },
    };
}

void Courseware::turnTo(const QString& presentationId)
{
    m_shownPage = presentationId;
}

void Courseware::removePage(const QString& presentationId)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i).presentationId == presentationId) {
            m_pages.removeAt(i);
            break;
        }
    }
    // With p1, p2 and p3 in the list and p2 shown, removing p2 shows p1, while removing p3 leaves
    // p2 shown. Once the last page is gone the shown id is empty.
    if (m_shownPage == presentationId)
        m_shownPage = m_pages.isEmpty() ? QString() : m_pages.first().presentationId;
}

// Appends the page without turning to it; the caller gets a copy with the new ids.
Page Courseware::addBlankPage()
{
    const QString id = newPageId();
    const Page page { id, id + QStringLiteral("-wb"), m_urls.blankPage(id),
        QStringLiteral("blank") };
    m_pages.append(page);
    return page;
}

Page Courseware::addUploadedPage(const QString& presentationId, const QString& slide)
{
    const Page page { presentationId, presentationId + QStringLiteral("-wb"), slide,
        QStringLiteral("image") };
    m_pages.append(page);
    return page;
}

void Courseware::addMedium(const Medium& medium)
{
    m_media.append(medium);
}

void Courseware::setMediaState(const QString& mediaId, const QString& state, int seek)
{
    // An empty id keeps the medium shared so far, so a message can change just its state and
    // position.
    if (!mediaId.isEmpty())
        m_sharedMedium = mediaId;
    // Other states leave the last status in place, but the position below is overwritten in either
    // case.
    if (state == QLatin1String("play") || state == QLatin1String("pause"))
        m_mediaStatus = state;
    m_seek = seek;
}

void Courseware::removeMedium(const QString& mediaId)
{
    for (int i = 0; i < m_media.size(); ++i) {
        if (m_media.at(i).mediaId == mediaId) {
            m_media.removeAt(i);
            break;
        }
    }
    // Does nothing unless the removed medium is the shared one, so another medium goes on playing.
    closeMedium(mediaId);
}

void Courseware::closeMedium(const QString& mediaId)
{
    if (m_sharedMedium != mediaId)
        return;
    m_sharedMedium.clear();
    m_mediaStatus = QStringLiteral("hidden");
    m_seek = 0;
}

// The counter only goes up, so the id of a deleted page is not given out again: after r1-p3 is
// removed the next page is r1-p4.
QString Courseware::newPageId()
{
    return QStringLiteral("%1-p%2").arg(m_roomId).arg(++m_lastPageNumber);
}

} // namespace nvclass::service
