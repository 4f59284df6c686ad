#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace nvclass::service {

class MediaTokens;

// Makes one room on the media server for each lesson, once, when the
// service starts (never at a room entry): a room that only holders of its
// signed token join, subscribers only after joining, up to `publishers`
// senders. Retries every second while the server cannot be reached.
class MediaRooms : public QObject
{
    Q_OBJECT

public:
    MediaRooms(const QUrl& server, const QString& adminKey, const MediaTokens& tokens,
        int publishers, QObject* parent = nullptr);

    void create(const QStringList& rooms);
    bool ready() const { return m_bReady; }

signals:
    void roomsReady();

private:
    void connectToServer();
    void send(const QJsonObject& request);
    void onMessage(const QString& text);
    void createNext();

    const QUrl m_server;
    const QString m_adminKey;
    const MediaTokens& m_tokens;
    const int m_publishers;
    QWebSocket m_socket;
    QTimer m_retry;
    QStringList m_rooms; // still to create
    qint64 m_session = 0;
    qint64 m_handle = 0;
    bool m_bReady = false;
};

} // namespace nvclass::service
