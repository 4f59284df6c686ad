#pragma once

#include "ChatHistoryStore.h"
#include "Courseware.h"
#include "Roster.h"
#include "SendRates.h"
#include "SenderNotes.h"
#include "WhiteboardHistory.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace nvclass::service {

class ClientConnection;
class ServiceUrls;
struct Lesson;
struct ServiceSettings;
struct SchoolMember;

// The live classroom of one lesson: who is connected, and the state a late
// joiner must see (roster and rights, pages and media, whiteboards, chat,
// marks, likes, device reports). Every message of a member goes through
// `handle`, which drops what goes beyond the rate a person sends at (in
// messages, bytes and stroke points),
// refuses what the sender's role and rights do not allow,
// drops what does not fit the clients' reading, and writes every field that
// names the sender from its session; messages to the room reach every
// member, the sender included.
// Lives on the service's Qt thread.
class Room : public QObject
{
    Q_OBJECT

public:
    Room(const Lesson& lesson, const ServiceUrls& urls, const ServiceSettings& settings,
        QObject* parent);

    void attach(ClientConnection* connection, const SchoolMember& member);
    void detach(ClientConnection* connection);
    // `bytes`: the message's size as it came, which the sender's budget pays.
    void handle(ClientConnection* sender, const QJsonObject& message, qint64 bytes);
    // Whether the sender's byte budget holds a message of `bytes` (before
    // it is parsed; `handle` takes what it costs).
    bool admits(ClientConnection* sender, qint64 bytes);

    // Test controls.
    void injectToRoom(const QString& text);
    bool injectToUser(const QString& userId, const QString& text);
    bool closeMember(const QString& userId, bool abrupt);

    // Work handed over from the HTTP side.
    void convertUploadedPages(const QStringList& presentationIds, const QStringList& slides);
    void addUploadedMedium(const Medium& medium);
    void announceChatImage(const QString& userId, const QJsonObject& image);
    void storeDeviceReport(const QString& userId, const QJsonObject& report);

private:
    using Handler = void (Room::*)(ClientConnection*, const QJsonObject&);
    static const QHash<int, Handler>& handlers();

    void toRoom(const QJsonObject& message);
    void toUser(const QString& userId, const QJsonObject& message);
    void toTeachingSide(const QJsonObject& message);
    void reply(ClientConnection* sender, int type, const QJsonObject& data);
    QString senderName(ClientConnection* sender) const;
    bool isWithinRate(ClientConnection* sender, const QJsonObject& message, qint64 bytes);
    bool passes(ClientConnection* sender, SendRates::Verdict verdict, SendRates::Budget budget);
    bool isAllowed(ClientConnection* sender, int type);
    bool isWellFormed(ClientConnection* sender, int type, const QJsonObject& data);
    QJsonObject stamped(ClientConnection* sender, const QJsonObject& message);
    bool isTeachingSide(ClientConnection* sender) const;
    void seedChatHistory(const Lesson& lesson);
    QJsonObject deviceEntry(const QString& userId) const;
    void leave(const QString& userId);

    void relay(ClientConnection* sender, const QJsonObject& message);
    void onLikeCount(ClientConnection* sender, const QJsonObject& message);
    void onMakeLike(ClientConnection* sender, const QJsonObject& message);
    void onUserLogin(ClientConnection* sender, const QJsonObject& message);
    void onUserLogout(ClientConnection* sender, const QJsonObject& message);
    void onUserStatus(ClientConnection* sender, const QJsonObject& message);
    void onRemoveUser(ClientConnection* sender, const QJsonObject& message);
    void onUserList(ClientConnection* sender, const QJsonObject& message);
    void onDeviceOne(ClientConnection* sender, const QJsonObject& message);
    void onDeviceAll(ClientConnection* sender, const QJsonObject& message);
    void onMediaQuality(ClientConnection* sender, const QJsonObject& message);
    void onMarkList(ClientConnection* sender, const QJsonObject& message);
    void onMarkSet(ClientConnection* sender, const QJsonObject& message);
    void onMarkDelete(ClientConnection* sender, const QJsonObject& message);
    void onRight(ClientConnection* sender, const QJsonObject& message);
    void onCamera(ClientConnection* sender, const QJsonObject& message);
    void onMicrophone(ClientConnection* sender, const QJsonObject& message);
    void onPageDelete(ClientConnection* sender, const QJsonObject& message);
    void onPageTurn(ClientConnection* sender, const QJsonObject& message);
    void onBoardAdd(ClientConnection* sender, const QJsonObject& message);
    void onCoursewareList(ClientConnection* sender, const QJsonObject& message);
    void onShape(ClientConnection* sender, const QJsonObject& message);
    void onUndoRedo(ClientConnection* sender, const QJsonObject& message);
    void onReset(ClientConnection* sender, const QJsonObject& message);
    void onEraser(ClientConnection* sender, const QJsonObject& message);
    void onTextMove(ClientConnection* sender, const QJsonObject& message);
    void onBoardHistory(ClientConnection* sender, const QJsonObject& message);
    void onChat(ClientConnection* sender, const QJsonObject& message);
    void onChatImage(ClientConnection* sender, const QJsonObject& message);
    void onChatHistory(ClientConnection* sender, const QJsonObject& message);
    void onMediaState(ClientConnection* sender, const QJsonObject& message);
    void onMediaDelete(ClientConnection* sender, const QJsonObject& message);
    void onMediaClose(ClientConnection* sender, const QJsonObject& message);
    void onMediaList(ClientConnection* sender, const QJsonObject& message);

    QString m_roomId;
    const ServiceUrls& m_urls;
    int m_conversionStepMs;
    QMap<QString, QPointer<ClientConnection>> m_members; // the active connection per user
    Roster m_roster;
    // Participants who left, so that a reconnecting client keeps its rights.
    QHash<QString, Participant> m_departed;
    Courseware m_courseware;
    WhiteboardHistory m_whiteboards;
    ChatHistoryStore m_chatHistory;
    QHash<QString, QList<QJsonObject>> m_marks; // by user id, in creation order
    QSet<QString> m_likedBy;
    QHash<QString, QJsonObject> m_deviceReports; // by user id, as the client reported
    QHash<QString, QPair<int, int>> m_mediaQuality; // by user id: receive, send grade
    SenderNotes m_notes;
    SendRates m_rates;
};

} // namespace nvclass::service
