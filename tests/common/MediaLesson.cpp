/*
 * Brings up a media server and then the classroom service that is configured with its address and
 * secrets, and joins clients to the first seeded lesson. Start() must succeed before the other
 * calls, as they use the service and the room it sets. Waits run the event loop, so the service
 * can answer requests made from the same thread.
 */
#include "MediaLesson.h"

#include "MediaRooms.h"
#include "SeedData.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

// Upper bounds, not measures: each wait ends with what it waits for, and
// a heavily loaded machine stretches the media server's start-up well past
// ten seconds.
constexpr int kStartMs = 120000;

} // namespace

bool MediaLesson::Start(ServiceSettings settings)
{
    if (!m_server.Start())
        return false;
    m_settings = settings;
    m_settings.mediaServerUrl = m_server.Url();
    m_settings.mediaServerSecret = m_server.Secret();
    m_settings.mediaServerAdminKey = m_server.AdminKey();
    return StartService();
}

bool MediaLesson::RestartService()
{
    // Stopping first matters: the assignment in StartService() would otherwise construct the new
    // service while the old one still exists.
    StopService();
    return StartService();
}

void MediaLesson::StopService()
{
    m_service.reset();
}

bool MediaLesson::StartService()
{
    m_service = std::make_unique<ClassroomService>(m_settings);
    if (!m_service->start())
        return false;
    QSignalSpy made(m_service->mediaRooms(), &nvclass::service::MediaRooms::roomsReady);
    // ready() is asked as well because the spy sees only signals emitted after it was made; rooms
    // finished during start() would otherwise be waited for in vain.
    if (!m_service->mediaRooms()->ready() && !made.wait(kStartMs)) {
        qWarning() << "The media server's rooms were not made";
        return false;
    }
    const auto& lesson = m_service->seed().lessons().first();
    m_strRoom = lesson.roomNo;
    m_strSchool = lesson.schoolId;
    return true;
}

qint64 MediaLesson::Member(int index) const
{
    int seen = 0;
    for (const auto& member : m_service->seed().members()) {
        // `seen` advances only for members of the lesson's school: with schools A, B, A and lesson
        // school A, index 1 gives the third member. An index past the last gives 0.
        if (member.schoolId == m_strSchool && seen++ == index)
            return member.userId.toLongLong();
    }
    return 0;
}

QString MediaLesson::FetchKey(qint64 uid, QString* appId, const QString& room)
{
    QNetworkReply* reply = m_network.get(QNetworkRequest(QUrl(m_service->urls().httpBase()
        + QStringLiteral("/api/media/key/room/%1/%2/token")
              .arg(room.isEmpty() ? m_strRoom : room)
              .arg(uid))));
    QSignalSpy done(reply, &QNetworkReply::finished);
    done.wait(kStartMs);
    // After a timeout or a body that is no JSON object, `answer` is empty, and key and app id come
    // out as empty strings.
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    if (appId)
        *appId = answer.value(QStringLiteral("appId")).toString();
    return answer.value(QStringLiteral("channelKey")).toString();
}

std::unique_ptr<MediaClient> MediaLesson::Join(qint64 uid, const QString& key, bool sounding)
{
    auto client = std::make_unique<MediaClient>(uid, sounding);
    QString appId;
    const QString channelKey = key.isEmpty() ? FetchKey(uid, &appId) : key;
    // A key passed in skips the fetch and so brings no app id; the media server's own URL takes
    // its place.
    if (appId.isEmpty())
        appId = m_server.Url();
    if (!client->Join(appId, channelKey, m_strRoom))
        return nullptr;
    return client;
}
