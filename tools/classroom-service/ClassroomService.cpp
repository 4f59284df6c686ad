/*
 * Builds the parts of the service, starts and stops them together and forwards the test controls
 * to the part concerned. The constructor only wires things up: the WebSocket side, the context
 * given to the HTTP handlers, and the routes. start() then opens the ports, works out the public
 * addresses from them and only after that lets HTTP requests in. The hub and its connections refer
 * to stores and rules that are members here, so those must outlive them.
 */
#include "ClassroomService.h"

#include "ClassroomHub.h"
#include "ControlApi.h"
#include "EchoServer.h"
#include "HttpFrontend.h"
#include "LobbyApi.h"
#include "MediaRooms.h"
#include "RoomApi.h"
#include "ServiceContext.h"
#include "StaticFiles.h"
#include "UploadApi.h"
#include "WebSocketGate.h"

namespace nvclass::service {

ClassroomService::ClassroomService(const ServiceSettings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_seed(settings.extraStudents)
    , m_submissions(settings.maxUploadBytes)
    , m_images(settings.maxPictureCacheBytes, settings.maxPicturePixels)
    , m_log(settings.maxRequestLogBytes)
    , m_mediaTokens(settings.mediaServerSecret)
{
    m_echo = new EchoServer(m_settings, m_replyRules, m_log, this);
    m_hub = new ClassroomHub(m_settings, m_seed, m_urls, m_tokens, m_replyRules, m_log, this);
    m_gate = new WebSocketGate(m_settings, *m_hub, *m_echo, this);
    // The echo server and the hub must exist by now, as the context takes both.
    m_context.reset(new ServiceContext { m_settings, m_seed, m_urls, m_tokens, m_submissions,
        m_images, m_log, m_faults, m_replyRules, *m_echo, m_hub, m_mediaTokens });
    m_http = std::make_unique<HttpFrontend>(m_settings, m_log, m_faults);
    registerRoutes();
}

// The WebSocket side goes before the stores and rules it refers to.
ClassroomService::~ClassroomService()
{
    stop();
    // Left to QObject, these children would be deleted only after the members they refer to were
    // gone. The gate goes first, as it was given the hub and the echo server.
    delete m_gate;
    delete m_hub;
    delete m_echo;
}

void ClassroomService::registerRoutes()
{
    m_staticFiles = std::make_unique<StaticFiles>(*m_context);
    m_lobbyApi = std::make_unique<LobbyApi>(*m_context);
    m_roomApi = std::make_unique<RoomApi>(*m_context);
    m_uploadApi = std::make_unique<UploadApi>(*m_context);
    if (m_settings.testControls) {
        m_controlApi = std::make_unique<ControlApi>(*m_context);
        m_controlApi->registerRoutes(*m_http);
    }
    m_staticFiles->registerRoutes(*m_http);
    m_lobbyApi->registerRoutes(*m_http);
    m_roomApi->registerRoutes(*m_http);
    m_uploadApi->registerRoutes(*m_http);
}

bool ClassroomService::start(QString* error)
{
    QString reason;
    // The || skips the HTTP bind when the gate fails. When the bind fails the gate is already up,
    // so it is stopped again below.
    if (!m_gate->start(&reason) || !m_http->bind(&reason)) {
        if (error)
            *error = reason;
        m_gate->stop();
        return false;
    }
    // Both ports are known now; the addresses are fixed before any request
    // can be served.
    const QString scheme = m_settings.usesTls() ? QStringLiteral("https") : QStringLiteral("http");
    const QString wsScheme = m_settings.usesTls() ? QStringLiteral("wss") : QStringLiteral("ws");
    // Assigned in place: the hub holds a reference to m_urls and so sees the new addresses. The
    // ports are asked from the two sides because port 0 leaves the choice to the system.
    m_urls
        = ServiceUrls(QStringLiteral("%1://%2:%3").arg(scheme, m_settings.host).arg(m_http->port()),
            QStringLiteral("%1://%2:%3").arg(wsScheme, m_settings.host).arg(m_gate->port()));
    m_http->listen();
    startMediaRooms();
    return true;
}

void ClassroomService::startMediaRooms()
{
    // A second start() keeps the media rooms made by the first.
    if (m_settings.mediaServerUrl.isEmpty() || m_mediaRooms)
        return;
    m_mediaRooms = new MediaRooms(m_settings, m_mediaTokens, this);
    QStringList rooms;
    for (const Lesson& lesson : m_seed.lessons())
        rooms.append(lesson.roomNo);
    m_mediaRooms->create(rooms);
}

// The HTTP side stops first: its handlers may still hand work to the hub.
void ClassroomService::stop()
{
    m_http->stop();
    m_gate->stop();
}

void ClassroomService::setEchoDelay(int delayMs)
{
    m_echo->setDelay(delayMs);
}

bool ClassroomService::injectToRoom(const QString& roomId, const QString& text)
{
    return m_hub->injectToRoom(roomId, text);
}

bool ClassroomService::injectToUser(const QString& userId, const QString& text)
{
    return m_hub->injectToUser(userId, text);
}

bool ClassroomService::closeConnection(const QString& userId, bool abrupt)
{
    return m_hub->closeConnection(userId, abrupt);
}

bool ClassroomService::refuseWebSocketHandshakes(int status)
{
    return m_gate->refuseHandshakes(status);
}

Room* ClassroomService::room(const QString& roomId)
{
    // Makes the room if its lesson is seeded, unlike injectToRoom(), which reaches only rooms that
    // already exist.
    return m_hub->room(roomId);
}

} // namespace nvclass::service
