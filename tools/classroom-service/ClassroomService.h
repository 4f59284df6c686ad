#pragma once

#include "HttpFaults.h"
#include "ImageRenderer.h"
#include "MediaTokens.h"
#include "ReplyRules.h"
#include "RequestLog.h"
#include "SeedData.h"
#include "ServiceSettings.h"
#include "ServiceUrls.h"
#include "SubmissionStore.h"
#include "TokenStore.h"

#include <QObject>

#include <memory>

namespace nvclass::service {

class ClassroomHub;
class ControlApi;
class EchoServer;
class HttpFrontend;
class LobbyApi;
class MediaRooms;
class Room;
class RoomApi;
class StaticFiles;
class UploadApi;
class WebSocketGate;
struct ServiceContext;

// The local stand-in of the Narvi service: the web interface (HTTP), the
// classroom and echo WebSockets, and the test controls. Tests make one
// in-process on port 0; `nvclass-service` wraps one for the command line.
// Lives on the thread that creates it; the HTTP side runs on its own threads.
class ClassroomService : public QObject
{
    Q_OBJECT

public:
    explicit ClassroomService(
        const ServiceSettings& settings = ServiceSettings(), QObject* parent = nullptr);
    ~ClassroomService() override;

    bool start(QString* error = nullptr);
    void stop();

    const ServiceUrls& urls() const { return m_urls; }
    const SeedData& seed() const { return m_seed; }

    // Test controls, for the thread that owns the service.
    RequestLog& requestLog() { return m_log; }
    HttpFaults& httpFaults() { return m_faults; }
    ReplyRules& replyRules() { return m_replyRules; }
    void setEchoDelay(int delayMs);
    bool injectToRoom(const QString& roomId, const QString& text);
    bool injectToUser(const QString& userId, const QString& text);
    bool closeConnection(const QString& userId, bool abrupt = false);
    // Answers every WebSocket upgrade with the HTTP `status`, keeping its
    // connection open; 0 accepts upgrades again.
    bool refuseWebSocketHandshakes(int status);
    // The room of a seeded lesson (made on first use); null for unknown rooms.
    Room* room(const QString& roomId);
    // The lessons' rooms on the media server; null without one.
    const MediaRooms* mediaRooms() const { return m_mediaRooms; }

private:
    void registerRoutes();
    void startMediaRooms();

    const ServiceSettings m_settings;
    const SeedData m_seed;
    ServiceUrls m_urls;
    TokenStore m_tokens;
    SubmissionStore m_submissions;
    ImageRenderer m_images;
    RequestLog m_log;
    HttpFaults m_faults;
    ReplyRules m_replyRules;
    MediaTokens m_mediaTokens;
    MediaRooms* m_mediaRooms = nullptr;

    EchoServer* m_echo = nullptr;
    ClassroomHub* m_hub = nullptr;
    WebSocketGate* m_gate = nullptr;
    std::unique_ptr<ServiceContext> m_context;
    std::unique_ptr<HttpFrontend> m_http;
    std::unique_ptr<StaticFiles> m_staticFiles;
    std::unique_ptr<LobbyApi> m_lobbyApi;
    std::unique_ptr<RoomApi> m_roomApi;
    std::unique_ptr<UploadApi> m_uploadApi;
    std::unique_ptr<ControlApi> m_controlApi;
};

} // namespace nvclass::service
