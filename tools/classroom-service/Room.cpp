/*
 * Runs one classroom: it holds the members, their rights, the pages, boards, chat, marks and
 * likes, and answers or passes on what members send. A message enters through handle(), which
 * checks it, stamps it with the sender's identity and calls the handler its type has in
 * handlers(). A handler typically changes the room's state first and then sends through toRoom(),
 * toTeachingSide() or reply(), so that a later list or history request matches what was sent.
 * attach() must come before handle(), which ignores connections that are not the user's current
 * one. The state is changed without any lock.
 */
#include "Room.h"

#include "ChatPictureAddress.h"
#include "ClientConnection.h"
#include "CommandRights.h"
#include "Envelope.h"
#include "MessageSchema.h"
#include "MessageType.h"
#include "SeedData.h"
#include "SenderStamp.h"
#include "ServiceSettings.h"
#include "ServiceUrls.h"

#include <QHash>
#include <QLoggingCategory>
#include <QTimer>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcRoom, "nvclass.service.room")

namespace {

// 86,400,000 ms. The product is computed as int before it is widened, which is enough for one day
// but would overflow from 25 days on.
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;

// Types whose "data" may be missing: requests that carry nothing beyond the
// envelope, and the keep-alive.
const QSet<int> kDataOptional { KeepAlive, LikeCount, UserLogin, UserList, DeviceAll, MarkList,
    CoursewareList, BoardHistory, ChatHistory, MediaList };

// A missing member and one that is not a string both give an empty string, so the handlers below
// need no separate test for either.
QString text(const QJsonObject& data, const char* key)
{
    return data.value(QLatin1String(key)).toString();
}

// The client writes "alive" as the strings "true"/"false" but reads it as a
// bool; accept both.
bool isAlive(const QJsonValue& value)
{
    // Anything but a bool true or the exact text "true" counts as false, a missing value included.
    return value.isBool() ? value.toBool() : value.toString() == QLatin1String("true");
}

} // namespace

Room::Room(
    const Lesson& lesson, const ServiceUrls& urls, const ServiceSettings& settings, QObject* parent)
    : QObject(parent)
    , m_roomId(lesson.roomNo)
    , m_urls(urls)
    , m_conversionStepMs(settings.conversionStepMs)
    , m_courseware(lesson.roomNo, urls)
    , m_whiteboards(settings.maxWhiteboardBytes)
    , m_chatHistory(settings.maxChatHistoryBytes)
    , m_rates(settings)
{
    // Seeded in the constructor, before any member can attach, so these entries come ahead of
    // everything said in the room.
    seedChatHistory(lesson);
}

// An old text of the teacher and a picture of a student, so that a joiner's
// chat shows both kinds and a date line.
void Room::seedChatHistory(const Lesson& lesson)
{
    // The entries are appended in time order: this one is dated 24 hours before the lesson starts,
    // the picture 12 hours before. They use the same fields as the entries of onChat() and
    // onChatImage(), since one history reply carries them all.
    m_chatHistory.append(QJsonObject {
        { QStringLiteral("messageType"), Chat },
        { QStringLiteral("content"), QStringLiteral("同学们好，请提前预习第一章。") },
        { QStringLiteral("operatorUserName"), lesson.teacherName },
        { QStringLiteral("timestamp"), lesson.startMs - kDayMs },
        { QStringLiteral("sourceId"), QStringLiteral("0") },
    });
    const QString imageId = m_roomId + QStringLiteral("-seed");
    m_chatHistory.append(QJsonObject {
        { QStringLiteral("messageType"), ChatImage },
        { QStringLiteral("content"),
            QJsonObject {
                { QStringLiteral("imageId"), imageId },
                { QStringLiteral("slideUrl"),
                    m_urls.chatImage(imageId, QStringLiteral("slide"), QStringLiteral("png")) },
                { QStringLiteral("normalUrl"),
                    m_urls.chatImage(imageId, QStringLiteral("normal"), QStringLiteral("png")) },
                { QStringLiteral("slideSize"), QStringLiteral("160x120") },
            } },
        { QStringLiteral("operatorUserName"), QStringLiteral("小明") },
        { QStringLiteral("timestamp"), lesson.startMs - kDayMs / 2 },
        { QStringLiteral("sourceId"), QStringLiteral("0") },
    });
}

// Makes this connection the user's current one. An older connection of the same user is told but
// not closed here; once it is replaced, handle() ignores its messages and its detach() does
// nothing, so it cannot take the newer one out of the room.
void Room::attach(ClientConnection* connection, const SchoolMember& member)
{
    const QString userId = connection->userId();
    if (ClientConnection* older = m_members.value(userId)) {
        qCInfo(lcRoom).noquote() << "user" << userId << "entered room" << m_roomId
                                 << "again; telling the older connection";
        older->send(Envelope::reply(Relogin, userId, m_roomId, {}));
    }
    m_members.insert(userId, connection);
    // The user never left, so the record in the roster stays, with the rights and states gathered
    // during the lesson.
    if (m_roster.contains(userId))
        return;
    const QString name = connection->userName();
    // Someone who left and returns gets the old record back, rights included; take() also removes
    // it from m_departed, so a user is in one of the two places only. The member's role is used
    // just for a first entry.
    Participant participant = m_departed.contains(userId)
        ? m_departed.take(userId)
        : Roster::seeded(userId, name, m_urls.userAvatar(userId), member.classroomRole);
    // A returning record may hold an earlier name, so the name of the current connection is
    // written over it.
    participant.userName = name;
    m_roster.put(participant);
}

void Room::leave(const QString& userId)
{
    m_members.remove(userId);
    // The record is copied before the roster drops it, because find() gives only a pointer to it.
    // attach() looks for the copy when the user comes back.
    if (const Participant* participant = m_roster.find(userId))
        m_departed.insert(userId, *participant);
    m_roster.remove(userId);
}

void Room::detach(ClientConnection* connection)
{
    const QString userId = connection->userId();
    // Not the current connection means that the user has entered again on another one, or that
    // onUserLogout() has already removed this one. In both cases the others must not be told that
    // the user is gone.
    if (m_members.value(userId) != connection)
        return;
    // Leaving comes first, so the notice below goes to the remaining members only.
    leave(userId);
    // The client left without its logout: tell the others, as its own logout
    // would have.
    toRoom(Envelope::make(UserLogout, userId, m_roomId,
        QJsonObject {
            { QStringLiteral("type"), QStringLiteral("abnormalLogout") },
            { QStringLiteral("roomId"), m_roomId },
            { QStringLiteral("userId"), userId },
            { QStringLiteral("timestamp"), Envelope::nowMs() },
        }));
}

// Maps each known type to its handler; the table is built once, on the first call. A null handler
// marks a type that is accepted and ignored, while a type that is not listed is logged as unknown
// by handle(). A new type needs an entry here, and one in kDataOptional if it may come without a
// data object.
const QHash<int, Room::Handler>& Room::handlers()
{
    static const QHash<int, Handler> table {
        { KeepAlive, nullptr }, // nothing to answer: the client would answer back
        { LikeCount, &Room::onLikeCount },
        { MakeLike, &Room::onMakeLike },
        { UserLogin, &Room::onUserLogin },
        { UserLogout, &Room::onUserLogout },
        { UserStatus, &Room::onUserStatus },
        { RemoveUser, &Room::onRemoveUser },
        { UserList, &Room::onUserList },
        { DeviceOne, &Room::onDeviceOne },
        { DeviceAll, &Room::onDeviceAll },
        { MediaQuality, &Room::onMediaQuality },
        { MarkList, &Room::onMarkList },
        { MarkSet, &Room::onMarkSet },
        { MarkDelete, &Room::onMarkDelete },
        { Right, &Room::onRight },
        { ChatRight, &Room::onRight },
        { Camera, &Room::onCamera },
        { Microphone, &Room::onMicrophone },
        { PushToTalk, &Room::relay },
        { PageDelete, &Room::onPageDelete },
        { PageTurn, &Room::onPageTurn },
        { BoardAdd, &Room::onBoardAdd },
        { LaserPointer, &Room::relay },
        { CoursewareList, &Room::onCoursewareList },
        { Shape, &Room::onShape },
        { Undo, &Room::onUndoRedo },
        { Redo, &Room::onUndoRedo },
        { Reset, &Room::onReset },
        { Eraser, &Room::onEraser },
        { TextMove, &Room::onTextMove },
        { BoardHistory, &Room::onBoardHistory },
        { Chat, &Room::onChat },
        { ChatImage, &Room::onChatImage },
        { ChatHistory, &Room::onChatHistory },
        { VideoSeek, &Room::onMediaState },
        { AudioSeek, &Room::onMediaState },
        { VideoDelete, &Room::onMediaDelete },
        { AudioDelete, &Room::onMediaDelete },
        { MediaSwitch, &Room::relay },
        { MediaClose, &Room::onMediaClose },
        { MediaList, &Room::onMediaList },
    };
    return table;
}

void Room::handle(ClientConnection* sender, const QJsonObject& message, qint64 bytes)
{
    const int type = Envelope::type(message);
    // True for a connection that was replaced by a newer one of the same user, and for one that
    // goes on sending after its logout.
    if (m_members.value(sender->userId()) != sender) {
        qCInfo(lcRoom).noquote() << sender->describe() << "is no longer in the room; ignored type"
                                 << type;
        return;
    }
    const auto it = handlers().constFind(type);
    if (it == handlers().constEnd()) {
        qCWarning(lcRoom).noquote() << sender->describe() << "sent unknown type" << type;
        return;
    }
    // The handlers read their fields from "data", so a type that needs them stops here when it is
    // missing or is not an object.
    if (!message.value(QStringLiteral("data")).isObject() && !kDataOptional.contains(type)) {
        qCWarning(lcRoom).noquote()
            << sender->describe() << "sent type" << type << "without a data object; ignored";
        return;
    }
    // The checks run from left to right and stop at the first failure. The rate comes first, so a
    // message refused for its rights or its fields has still used up its sender's budget. Handlers
    // get the stamped copy, never the message as it was received.
    if (it.value() && isWithinRate(sender, message, bytes) && isAllowed(sender, type)
        && isWellFormed(sender, type, Envelope::data(message)))
        (this->*it.value())(sender, stamped(sender, message));
}

// A sender that floods the room loses what goes beyond a person's rate, in
// messages, bytes and stroke points; the log says so once per flood.
bool Room::isWithinRate(ClientConnection* sender, const QJsonObject& message, qint64 bytes)
{
    const int type = Envelope::type(message);
    const QJsonValue points = Envelope::data(message).value(QStringLiteral("points"));
    // Points count only for a Shape whose "points" is an array. A Shape of 3,000 bytes with 200
    // points is charged as type Shape, 3,000 bytes and 200 points; a Chat of 60 bytes as type
    // Chat, 60 bytes and 0 points.
    const SendRates::Cost cost { type, bytes,
        type == Shape && points.isArray() ? points.toArray().size() : 0 };
    SendRates::Budget exhausted = SendRates::Budget::Count;
    // take() reports through the last argument which budget ran out; it is used only for the
    // wording of the log line.
    const SendRates::Verdict verdict = m_rates.take(sender->userId(), cost, &exhausted);
    return passes(sender, verdict, exhausted);
}

// Needs no more than the size, so it can be asked about a message that has not been parsed. It
// shares passes() with isWithinRate(), and so the logging as well.
bool Room::admits(ClientConnection* sender, qint64 bytes)
{
    return passes(sender, m_rates.admit(sender->userId(), bytes), SendRates::Budget::Bytes);
}

bool Room::passes(ClientConnection* sender, SendRates::Verdict verdict, SendRates::Budget budget)
{
    if (verdict == SendRates::Verdict::DropAndTell) {
        qCWarning(lcRoom).noquote() << sender->describe() << "sends more"
                                    << m_rates.describe(budget)
                                    << "; dropping the excess (logged once per flood)";
    }
    // Every verdict other than Pass drops the message; DropAndTell differs from a plain drop only
    // by the log line above.
    return verdict == SendRates::Verdict::Pass;
}

// A message its sender's role and rights do not allow reaches nobody, the
// sender included.
bool Room::isAllowed(ClientConnection* sender, int type)
{
    // The result names what the sender lacks, for the log; an empty one means that the type is
    // allowed. The roster is asked anew for each message, so a right given or withdrawn by
    // onRight() takes effect with the next one.
    const QString lacking = CommandRights::lacking(type, m_roster.find(sender->userId()));
    if (lacking.isEmpty())
        return true;
    // Noted per user id and kind of trouble, so a sender whose refusals have gone quiet can still
    // have its first malformed message logged.
    if (m_notes.isFirst(sender->userId(), SenderNotes::MissingRight)) {
        qCWarning(lcRoom).noquote() << sender->describe() << "has not" << lacking
                                    << "; refused type" << type
                                    << "(further refusals of this sender are not logged)";
    }
    return false;
}

// Nor does one whose fields do not fit what the clients read.
bool Room::isWellFormed(ClientConnection* sender, int type, const QJsonObject& data)
{
    QString problem = MessageSchema::problem(type, data);
    // Picture addresses are looked at only after the general field check has passed, and only for
    // ChatImage. Either check gives its problem as text, with an empty one meaning that the
    // message fits.
    if (problem.isEmpty() && type == ChatImage)
        problem = ChatPictureAddress::problem(data, m_urls);
    if (problem.isEmpty())
        return true;
    if (m_notes.isFirst(sender->userId(), SenderNotes::Malformed)) {
        qCWarning(lcRoom).noquote()
            << sender->describe() << "sent a malformed type" << type << ":" << problem
            << "; dropped (further malformed messages of this sender are not logged)";
    }
    return false;
}

// Replaces the identity written into a message with that of the connection it came on. A wrong
// identity does not stop the message: it is corrected, logged once, and handled like any other.
// This is what lets relay() and the other handlers pass a message on as they get it.
QJsonObject Room::stamped(ClientConnection* sender, const QJsonObject& message)
{
    QStringList forged;
    const QJsonObject result
        = SenderStamp::apply(message, { sender->userId(), senderName(sender) }, &forged);
    if (!forged.isEmpty() && m_notes.isFirst(sender->userId(), SenderNotes::ForgedIdentity)) {
        qCWarning(lcRoom).noquote()
            << sender->describe() << "wrote another identity into" << forged.join(QLatin1Char(','))
            << "of type" << Envelope::type(message)
            << "; replaced by its own (further ones of this sender are not logged)";
    }
    return result;
}

bool Room::isTeachingSide(ClientConnection* sender) const
{
    const Participant* participant = m_roster.find(sender->userId());
    // A user without a roster record counts as not teaching.
    return participant && participant->isTeachingSide();
}

// Sends the text to every member exactly as given. It passes none of the checks in handle() and
// changes no state of the room, so history and list replies know nothing of it. The text is not
// parsed, which is why the type is given as 0.
void Room::injectToRoom(const QString& text)
{
    for (ClientConnection* member : qAsConst(m_members)) {
        if (member)
            member->sendText(text, 0, QString::fromLatin1(Envelope::kServiceId));
    }
}

bool Room::injectToUser(const QString& userId, const QString& text)
{
    ClientConnection* member = m_members.value(userId);
    if (member)
        member->sendText(text, 0, QString::fromLatin1(Envelope::kServiceId));
    // The pointer becomes the result: true when the user had a connection to hand the text to,
    // which does not say that it has arrived.
    return member;
}

// Ends a user's connection but leaves m_members and the roster alone; taking the user out is the
// work of detach() and onUserLogout(). The result is false when the user has no connection here.
bool Room::closeMember(const QString& userId, bool abrupt)
{
    ClientConnection* member = m_members.value(userId);
    if (!member)
        return false;
    if (abrupt)
        member->abort();
    else
        member->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("closed by the service"));
    return true;
}

// The service reports the conversion of each uploaded page, then adds the
// pages and tells the room that the courseware changed.
void Room::convertUploadedPages(const QStringList& presentationIds, const QStringList& slides)
{
    const QList<int> steps { 50, 100 };
    for (int s = 0; s < steps.size(); ++s) {
        // With a step of 500 ms, progress 50 goes out after 500 ms and 100 after 1,000 ms, each
        // for every page. The room is the timer's context object, so nothing fires once it is
        // destroyed, and the lists are captured by value because the caller's own may be gone by
        // then.
        QTimer::singleShot((s + 1) * m_conversionStepMs, this, [this, presentationIds, s, steps] {
            for (const QString& id : presentationIds) {
                toRoom(Envelope::make(ConversionProgress, QString::fromLatin1(Envelope::kServiceId),
                    m_roomId,
                    QJsonObject { { QStringLiteral("roomId"), m_roomId },
                        { QStringLiteral("presentationId"), id },
                        { QStringLiteral("progress"), steps.at(s) },
                        { QStringLiteral("timestamp"), Envelope::nowMs() } }));
            }
        });
    }
    // Due after 2 steps, the same delay as the report of 100, and started after it.
    QTimer::singleShot(
        int(steps.size()) * m_conversionStepMs, this, [this, presentationIds, slides] {
            // Pages are added before the change is announced, so a client that answers the notice
            // with a CoursewareList request finds them. A list of slides shorter than the ids
            // yields empty strings for the rest, and those pages are added all the same.
            for (int i = 0; i < presentationIds.size(); ++i)
                m_courseware.addUploadedPage(presentationIds.at(i), slides.value(i));
            toRoom(Envelope::make(CoursewareChanged, QString::fromLatin1(Envelope::kServiceId),
                m_roomId,
                QJsonObject { { QStringLiteral("roomId"), m_roomId },
                    { QStringLiteral("timestamp"), Envelope::nowMs() } }));
        });
}

// Stores the medium first and announces it afterwards, so that a MediaList request made on the
// notice already includes it.
void Room::addUploadedMedium(const Medium& medium)
{
    m_courseware.addMedium(medium);
    // Any type other than "audio" is announced as video.
    const int type = medium.type == QLatin1String("audio") ? AudioChanged : VideoChanged;
    toRoom(Envelope::make(type, QString::fromLatin1(Envelope::kServiceId), m_roomId,
        QJsonObject { { QStringLiteral("roomId"), m_roomId },
            { QStringLiteral("mediaId"), medium.mediaId },
            { QStringLiteral("timestamp"), Envelope::nowMs() } }));
}

// Told to the one user only; the others learn of a picture when a ChatImage message is sent, which
// onChatImage() passes on.
void Room::announceChatImage(const QString& userId, const QJsonObject& image)
{
    toUser(userId, Envelope::reply(ChatImageReady, userId, m_roomId, image));
}

void Room::storeDeviceReport(const QString& userId, const QJsonObject& report)
{
    // A newer report replaces the user's earlier one. It is kept by user id whether or not the
    // user is in the room, and leave() does not remove it.
    m_deviceReports.insert(userId, report);
}

// Written once, sent to every member, queued there behind what the same
// sender sent before.
void Room::toRoom(const QJsonObject& message)
{
    const QString text = Envelope::text(message);
    const int type = Envelope::type(message);
    const QString sender = message.value(QStringLiteral("source")).toString();
    // The sender is not left out: it gets its own message back like everybody else.
    for (ClientConnection* member : qAsConst(m_members)) {
        if (member)
            member->sendText(text, type, sender);
    }
}

void Room::toUser(const QString& userId, const QJsonObject& message)
{
    // A message for a user without a connection in this room is dropped; nothing is kept for
    // later.
    if (ClientConnection* member = m_members.value(userId))
        member->send(message);
}

void Room::toTeachingSide(const QJsonObject& message)
{
    for (ClientConnection* member : qAsConst(m_members)) {
        // The side is read from the roster at the time of sending, not remembered from when the
        // member entered.
        if (member && isTeachingSide(member))
            member->send(message);
    }
}

void Room::reply(ClientConnection* sender, int type, const QJsonObject& data)
{
    // Goes straight to the connection that asked, without a look-up by user id, and no other
    // member sees it.
    sender->send(Envelope::reply(type, sender->userId(), m_roomId, data));
}

// The roster's name comes first; the connection's own name serves when the sender has no record
// there.
QString Room::senderName(ClientConnection* sender) const
{
    const Participant* participant = m_roster.find(sender->userId());
    return participant ? participant->userName : sender->userName();
}

// For types of which the room keeps no state, such as LaserPointer: members present now receive
// them, and someone who enters later cannot ask for them.
void Room::relay(ClientConnection*, const QJsonObject& message)
{
    toRoom(message);
}

void Room::onLikeCount(ClientConnection* sender, const QJsonObject& message)
{
    // The id asked about is only echoed; the count is the number of users who have made a like in
    // this room.
    reply(sender, LikeCount,
        QJsonObject {
            { QStringLiteral("likedUserId"), text(Envelope::data(message), "likedUserId") },
            { QStringLiteral("likedCount"), m_likedBy.size() },
            { QStringLiteral("liked"), m_likedBy.contains(sender->userId()) },
        });
}

void Room::onMakeLike(ClientConnection* sender, const QJsonObject& message)
{
    // One like per user for the life of the room. The set holds user ids and is not touched by
    // leave(), so entering again does not allow a second one.
    if (m_likedBy.contains(sender->userId())) {
        qCInfo(lcRoom).noquote() << sender->describe() << "liked the teacher before; ignored";
        return;
    }
    m_likedBy.insert(sender->userId());
    const QJsonObject data = Envelope::data(message);
    reply(sender, LikeAccepted, { { QStringLiteral("likedUserId"), text(data, "likedUserId") } });
    // The stock text stands in when "message" is missing or not a string; an empty string is kept
    // as it is.
    const QString content
        = data.value(QStringLiteral("message")).toString(QStringLiteral("老师辛苦了，给个赞"));
    // Read once, so that the notice sent now and the history entry below carry the same time.
    const qint64 now = Envelope::nowMs();
    toRoom(Envelope::make(LikeNotice, QString::fromLatin1(Envelope::kServiceId), m_roomId,
        QJsonObject {
            { QStringLiteral("roomId"), m_roomId },
            { QStringLiteral("messageType"), QStringLiteral("like") },
            { QStringLiteral("content"), content },
            { QStringLiteral("operatorUserName"), senderName(sender) },
            { QStringLiteral("timestamp"), now },
        }));
    // Here "messageType" is the number LikeNotice, as in the other history entries, while the live
    // notice above carries the text "like".
    m_chatHistory.append(QJsonObject {
        { QStringLiteral("messageType"), LikeNotice },
        { QStringLiteral("content"), content },
        { QStringLiteral("operatorUserName"), senderName(sender) },
        { QStringLiteral("timestamp"), now },
        { QStringLiteral("sourceId"), sender->userId() },
    });
}

// The client announces itself with the bare envelope; the room answers for it
// with its participant record, which also gives the sender its own rights.
void Room::onUserLogin(ClientConnection* sender, const QJsonObject& message)
{
    const Participant* participant = m_roster.find(sender->userId());
    if (!participant)
        return;
    QJsonObject data = Envelope::data(message);
    const QJsonObject record = participant->loginRecord();
    // The room's record is written over what the client sent, so a client cannot announce a role
    // or right of its own choosing. Other fields it sent are kept.
    for (auto it = record.begin(); it != record.end(); ++it)
        data.insert(it.key(), it.value());
    data.insert(QStringLiteral("roomId"), m_roomId);
    data.insert(QStringLiteral("operatorId"), sender->userId());
    // The client's own timestamp wins; the service's clock fills in only when there is none.
    if (!data.contains(QStringLiteral("timestamp")))
        data.insert(QStringLiteral("timestamp"), Envelope::nowMs());
    toRoom(Envelope::make(UserLogin, sender->userId(), m_roomId, data));
}

void Room::onUserLogout(ClientConnection* sender, const QJsonObject& message)
{
    // Sent before leaving, so the user who logs out receives the message too. After leave() the
    // connection is no longer the current one, and its later detach() therefore sends no second,
    // abnormal logout.
    toRoom(message);
    leave(sender->userId());
}

// Presence is addressed to the sender itself; the teaching side shows it.
void Room::onUserStatus(ClientConnection* sender, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    // A status that is missing or not a number is stored as 1. The message itself is passed on
    // unchanged.
    m_roster.setStatus(sender->userId(), data.value(QStringLiteral("userStatus")).toInt(1));
    toTeachingSide(message);
}

// Addressed to the removed user; the whole room gets it so that every
// participant list drops that user's rights.
void Room::onRemoveUser(ClientConnection*, const QJsonObject& message)
{
    // Only the rights are taken away here. The removed user stays in the member list and the
    // roster until its client logs out or its connection is detached, and so still receives the
    // message below.
    m_roster.clearRights(text(Envelope::data(message), "kickedUserId"));
    toRoom(message);
}

void Room::onUserList(ClientConnection* sender, const QJsonObject&)
{
    // Lists those in the room now; the records of users who left have moved to m_departed.
    reply(sender, UserList, { { QStringLiteral("userList"), m_roster.toJson() } });
}

void Room::onDeviceOne(ClientConnection* sender, const QJsonObject& message)
{
    const QString target = text(Envelope::data(message), "targetUserId");
    QJsonObject entry = deviceEntry(target);
    // This reply carries the user id as a number.
    entry.insert(QStringLiteral("userId"), target.toLongLong());
    reply(sender, DeviceOne, entry);
}

// The one reply whose "data" is an array.
void Room::onDeviceAll(ClientConnection* sender, const QJsonObject&)
{
    // A user may have a device report, a media quality, or both; the set lists each of them once.
    QSet<QString> reported;
    for (auto it = m_deviceReports.constBegin(); it != m_deviceReports.constEnd(); ++it)
        reported.insert(it.key());
    for (auto it = m_mediaQuality.constBegin(); it != m_mediaQuality.constEnd(); ++it)
        reported.insert(it.key());
    QStringList userIds = reported.values();
    // The order of a set is not defined, so the ids are sorted to give the same reply each time.
    // They sort as text, with "10" before "9".
    userIds.sort();
    QJsonArray entries;
    for (const QString& userId : qAsConst(userIds))
        entries.append(deviceEntry(userId));
    // The envelope is made with empty data, and the array is put in its place afterwards.
    QJsonObject message = Envelope::make(
        DeviceAll, QString::fromLatin1(Envelope::kServiceId), sender->userId(), {});
    message.insert(QStringLiteral("data"), entries);
    sender->send(message);
}

// A report of the client (posted to the statistics URL) in the field names of
// the device replies.
QJsonObject Room::deviceEntry(const QString& userId) const
{
    // Each look-up falls back to an empty object or to zeros, so the entry has all its fields even
    // for a user nobody has heard of: empty texts and 0.
    const QJsonObject report = m_deviceReports.value(userId);
    const QJsonObject device = report.value(QStringLiteral("device")).toObject();
    const QJsonObject hardware = report.value(QStringLiteral("hardware")).toObject();
    const QJsonObject network = report.value(QStringLiteral("network")).toObject();
    const QJsonObject software = report.value(QStringLiteral("software")).toObject();
    const QPair<int, int> quality = m_mediaQuality.value(userId);
    return QJsonObject {
        { QStringLiteral("userId"), userId },
        { QStringLiteral("networkSupplier"), text(network, "supplier") },
        { QStringLiteral("networkLocation"), text(network, "location") },
        { QStringLiteral("networkUserIp"), text(network, "userIp") },
        { QStringLiteral("networkServerIp"), text(network, "serverIp") },
        { QStringLiteral("deviceSystem"), text(device, "system") },
        { QStringLiteral("softwareVersion"), text(software, "version") },
        { QStringLiteral("softwareBuild"), text(software, "buildDate") },
        { QStringLiteral("deviceVersion"), text(device, "version") },
        { QStringLiteral("deviceSystemVersion"), text(device, "systemVersion") },
        { QStringLiteral("hardwareSoundCount"),
            hardware.value(QStringLiteral("soundCount")).toInt() },
        { QStringLiteral("hardwareMicCount"), hardware.value(QStringLiteral("micCount")).toInt() },
        { QStringLiteral("agoraRx"), quality.first },
        { QStringLiteral("agoraTx"), quality.second },
    };
}

void Room::onMediaQuality(ClientConnection* sender, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    // Keeps the latest pair for each user and sends nothing; the values go out when a device reply
    // is asked for.
    m_mediaQuality.insert(sender->userId(),
        { data.value(QStringLiteral("agoraRx")).toInt(),
            data.value(QStringLiteral("agoraTx")).toInt() });
}

void Room::onMarkList(ClientConnection* sender, const QJsonObject&)
{
    QJsonArray marks;
    // Marks are private to a user: the list is looked up by the sender's id, and so are changes
    // and deletions.
    for (const QJsonObject& mark : m_marks.value(sender->userId()))
        marks.append(mark);
    reply(sender, MarkList,
        { { QStringLiteral("userId"), sender->userId() }, { QStringLiteral("markList"), marks } });
}

// Creates a mark, or changes the one with the same id.
void Room::onMarkSet(ClientConnection* sender, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    const QString uuid = text(data, "uuid");
    // A mark needs an id, a text and a numeric time; the text may be empty, and the page address
    // may be missing. A mark that fails is not stored, and the reply says so with "result" false.
    const bool valid = !uuid.isEmpty() && data.value(QStringLiteral("markMessage")).isString()
        && data.value(QStringLiteral("markTimestamp")).isDouble();
    if (valid) {
        const QJsonObject mark {
            { QStringLiteral("markTimestamp"), data.value(QStringLiteral("markTimestamp")) },
            { QStringLiteral("markMessage"), data.value(QStringLiteral("markMessage")) },
            { QStringLiteral("presentationUrl"), text(data, "presentationUrl") },
            { QStringLiteral("uuid"), uuid },
        };
        QList<QJsonObject>& marks = m_marks[sender->userId()];
        auto it = std::find_if(marks.begin(), marks.end(),
            [&](const QJsonObject& m) { return text(m, "uuid") == uuid; });
        // A changed mark keeps its place in the list; a new one goes to the end.
        if (it != marks.end())
            *it = mark;
        else
            marks.append(mark);
    }
    reply(
        sender, MarkSet, { { QStringLiteral("uuid"), uuid }, { QStringLiteral("result"), valid } });
}

void Room::onMarkDelete(ClientConnection* sender, const QJsonObject& message)
{
    const QString uuid = text(Envelope::data(message), "uuid");
    QList<QJsonObject>& marks = m_marks[sender->userId()];
    const int before = marks.size();
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                    [&](const QJsonObject& m) { return text(m, "uuid") == uuid; }),
        marks.end());
    // The deletion succeeded if the list became shorter: from 3 marks to 2 gives true, while an
    // unknown id leaves 3 and gives false.
    reply(sender, MarkDelete,
        { { QStringLiteral("uuid"), uuid }, { QStringLiteral("result"), marks.size() < before } });
}

void Room::onRight(ClientConnection*, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    // Serves both Right and ChatRight; "privilege" says which right is meant. A missing "enabled"
    // reads as false and so withdraws it. The roster is changed before the message goes out, as
    // isAllowed() judges the next messages by it.
    m_roster.applyRight(text(data, "userId"), text(data, "privilege"),
        data.value(QStringLiteral("enabled")).toBool());
    toRoom(message);
}

void Room::onCamera(ClientConnection* sender, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    // A message about another device is passed on without touching the record. For the camera, any
    // value but "open" counts as closed.
    if (text(data, "name") == QLatin1String("camera"))
        m_roster.setCamera(sender->userId(), text(data, "value") == QLatin1String("open"));
    toRoom(message);
}

void Room::onMicrophone(ClientConnection* sender, const QJsonObject& message)
{
    // The state is kept for the sender's own record, whichever form of "alive" its client used.
    m_roster.setMicrophone(
        sender->userId(), isAlive(Envelope::data(message).value(QStringLiteral("alive"))));
    toRoom(message);
}

void Room::onPageDelete(ClientConnection*, const QJsonObject& message)
{
    // Removed here as well as on the clients, because onCoursewareList() answers from
    // m_courseware.
    m_courseware.removePage(text(Envelope::data(message), "presentationId"));
    toRoom(message);
}

void Room::onPageTurn(ClientConnection*, const QJsonObject& message)
{
    m_courseware.turnTo(text(Envelope::data(message), "presentationId"));
    toRoom(message);
}

void Room::onBoardAdd(ClientConnection*, const QJsonObject& message)
{
    // Nothing in the message shapes the new page; the message is only passed on.
    m_courseware.addBlankPage();
    toRoom(message);
}

void Room::onCoursewareList(ClientConnection* sender, const QJsonObject&)
{
    reply(sender, CoursewareList, m_courseware.pageList());
}

void Room::onShape(ClientConnection*, const QJsonObject& message)
{
    // Stored before it is passed on, so that a BoardHistory request handled later can include it.
    m_whiteboards.addShape(Envelope::data(message));
    toRoom(message);
}

// The client's undo and redo name only the board, but the receivers drop an
// undo without "shapeId": the room fills in the shape it undid or redid.
void Room::onUndoRedo(ClientConnection*, const QJsonObject& message)
{
    QJsonObject data = Envelope::data(message);
    const QString whiteboardId = text(data, "whiteboardId");
    // The board's own undo or redo picks the shape and returns its id; an empty one means that
    // there is nothing to fill in, and the message goes out as it came.
    const QString shapeId = Envelope::type(message) == Undo ? m_whiteboards.undo(whiteboardId)
                                                            : m_whiteboards.redo(whiteboardId);
    QJsonObject relayed = message;
    if (!data.contains(QStringLiteral("shapeId")) && !shapeId.isEmpty()) {
        // If undo took back shape "s7", {"whiteboardId":"b1"} goes out as
        // {"whiteboardId":"b1","shapeId":"s7"}. "data" is a copy, so it has to be put back into
        // the message.
        data.insert(QStringLiteral("shapeId"), shapeId);
        relayed.insert(QStringLiteral("data"), data);
    }
    toRoom(relayed);
}

void Room::onReset(ClientConnection*, const QJsonObject& message)
{
    m_whiteboards.reset(text(Envelope::data(message), "whiteboardId"));
    toRoom(message);
}

void Room::onEraser(ClientConnection*, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    const QJsonArray shapeIds = data.value(QStringLiteral("shapesId")).toArray();
    // An empty array has no first element to read, hence the test; the message is passed on in
    // either case.
    if (!shapeIds.isEmpty())
        m_whiteboards.erase(text(data, "whiteboardId"), shapeIds.first().toString());
    toRoom(message);
}

void Room::onTextMove(ClientConnection*, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    const QJsonObject shape = data.value(QStringLiteral("shapes")).toArray().at(0).toObject();
    // The board named in the shape itself comes first; the one beside "shapes" is used when the
    // shape names none.
    const QString whiteboardId
        = shape.value(QStringLiteral("whiteboardId")).toString(text(data, "whiteboardId"));
    m_whiteboards.moveText(whiteboardId, text(shape, "shapeId"),
        shape.value(QStringLiteral("x")).toInt(), shape.value(QStringLiteral("y")).toInt());
    toRoom(message);
}

void Room::onBoardHistory(ClientConnection* sender, const QJsonObject&)
{
    reply(sender, BoardHistory, { { QStringLiteral("whiteboards"), m_whiteboards.toJson() } });
}

void Room::onChat(ClientConnection* sender, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    // The entry is built from chosen fields rather than copied, so further members of the message
    // do not enter the history. Name and source id come from the room's knowledge of the sender,
    // not from the text of the message.
    m_chatHistory.append(QJsonObject {
        { QStringLiteral("messageType"), Chat },
        { QStringLiteral("content"), text(data, "content") },
        { QStringLiteral("operatorUserName"), senderName(sender) },
        { QStringLiteral("timestamp"),
            data.value(QStringLiteral("timestamp")).toDouble(double(Envelope::nowMs())) },
        { QStringLiteral("sourceId"), sender->userId() },
    });
    toRoom(message);
}

void Room::onChatImage(ClientConnection* sender, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    const QJsonObject content = data.value(QStringLiteral("content")).toObject();
    m_chatHistory.append(QJsonObject {
        { QStringLiteral("messageType"), ChatImage },
        { QStringLiteral("content"),
            QJsonObject {
                { QStringLiteral("imageId"), text(content, "imageId") },
                { QStringLiteral("normalUrl"), text(content, "normalUrl") },
                { QStringLiteral("slideUrl"), text(content, "slideUrl") },
                { QStringLiteral("slideSize"), text(content, "slideSize") },
            } },
        { QStringLiteral("operatorUserName"), senderName(sender) },
        { QStringLiteral("timestamp"),
            content.value(QStringLiteral("timestamp")).toDouble(double(Envelope::nowMs())) },
        { QStringLiteral("sourceId"), sender->userId() },
    });
    toRoom(message);
}

// Sent to the room, answered to the requester alone.
void Room::onChatHistory(ClientConnection* sender, const QJsonObject&)
{
    reply(sender, ChatHistory, { { QStringLiteral("chatHistory"), m_chatHistory.toJson() } });
}

void Room::onMediaState(ClientConnection*, const QJsonObject& message)
{
    const QJsonObject data = Envelope::data(message);
    // Serves video and audio alike, as the medium is found by its id; a missing "seek" counts as
    // 0.
    m_courseware.setMediaState(
        text(data, "mediaId"), text(data, "state"), data.value(QStringLiteral("seek")).toInt());
    toRoom(message);
}

void Room::onMediaDelete(ClientConnection*, const QJsonObject& message)
{
    m_courseware.removeMedium(text(Envelope::data(message), "mediaId"));
    toRoom(message);
}

void Room::onMediaClose(ClientConnection*, const QJsonObject& message)
{
    m_courseware.closeMedium(text(Envelope::data(message), "mediaId"));
    toRoom(message);
}

void Room::onMediaList(ClientConnection* sender, const QJsonObject&)
{
    // Answered from the same m_courseware that addUploadedMedium() and the media handlers above
    // change, so a client that enters late gets the present state.
    reply(sender, MediaList, m_courseware.mediaList());
}

} // namespace nvclass::service
