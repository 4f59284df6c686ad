#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace nvclass::service {

class MediaTokens;
struct ServiceSettings;

// Makes one room on the media server for each lesson (never at a room
// entry): a room that only holders of its signed token join, subscribers
// only after joining, up to the settings' number of senders. A server that
// restarts has lost its rooms, so the service stays connected to it and
// makes them again once it is back. While the server cannot be reached it
// is tried again at a short, steady pause: the clients of every lesson wait
// for the rooms, however long it was away. A server that refuses the
// service will refuse it again, so it is tried after pauses that double up
// to a ceiling. What went wrong is said once, not at every attempt.
class MediaRooms : public QObject
{
    Q_OBJECT

public:
    MediaRooms(const ServiceSettings& settings, const MediaTokens& tokens, QObject* parent = nullptr);
    ~MediaRooms() override;

    void create(const QStringList& rooms);
    // The rooms are there, as far as the service knows.
    bool ready() const { return m_bReady; }

signals:
    // The rooms were made: at the start and after every return of the server.
    void roomsReady();

private:
    enum class Trouble
    {
        None,
        Unreachable,
        TokenRefused,
        AdminKeyRefused,
        Refused,
    };

    void connectToServer();
    void onConnectionEnded();
    void retryLater();
    // Says why the server is not used yet, once for each new trouble.
    void explain(Trouble trouble, const QString& reason);
    void send(const QJsonObject& request);
    void onMessage(const QString& text);
    void onRoomReply(const QJsonObject& reply);
    void refused(Trouble trouble, const QString& reason);
    void createNext();
    void finish();

    const QUrl m_server;
    const QString m_adminKey;
    const MediaTokens& m_tokens;
    const int m_publishers;
    const int m_firstRetryMs;
    const int m_maxRetryMs;
    QWebSocket m_socket;
    QTimer m_retry;
    int m_nextRetryMs;
    QStringList m_rooms; // every lesson's room
    QStringList m_pending; // still to make in this round
    qint64 m_session = 0;
    qint64 m_handle = 0;
    bool m_bReady = false;
    bool m_bRefused = false; // this connection ends because the server refused the service
    Trouble m_trouble = Trouble::None; // the last one logged
};

} // namespace nvclass::service
