// Chat, likes and marks: what the classroom channel brings for the chat
// pane, the like displays and the mark list, and the requests the own user
// makes of them.

#include "data/DataManager.h"

#include "core/ClassroomTypes.h"
#include "core/JsonNumber.h"
#include "core/LogCategories.h"
#include "core/NoticeCodes.h"
#include "core/PeerText.h"
#include "core/ProfileSettings.h"
#include "core/Utilities.h"
#include "data/ClassroomMessage.h"
#include "data/chatImageStruct.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <utility>

namespace {

// A missing key, or a value that is not a JSON string, gives an empty text, so the callers test
// for emptiness where a field is required.
QString ChatText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// The writer's name as shown: one line of visible characters.
QString Name(const QJsonObject& object)
{
    return PeerText::Name(ChatText(object, "operatorUserName"));
}

// A millisecond time stamp: a JSON number (its fraction dropped) or a
// numeric text.
std::optional<qint64> Milliseconds(const QJsonValue& value)
{
    // The two forms differ in strictness: the number 1500.7 gives 1500, while the text "1500.7" or
    // an empty text fails to parse and gives no value at all.
    if (!value.isString())
        return JsonNumber::ToInt64(value, JsonNumber::Fraction::Dropped);
    bool number = false;
    const qint64 ms = value.toString().toLongLong(&number);
    return number ? std::optional<qint64>(ms) : std::nullopt;
}

// The time stamp in whole seconds; 0 when it is missing or out of range.
int Seconds(const QJsonValue& value)
{
    // 1700000065123 ms becomes 1700000065. The 0 stands for "no usable time": OnChatImageSend
    // refuses a picture for it, while the text handlers pass it on.
    return JsonNumber::WholeSeconds(Milliseconds(value)).value_or(0);
}

int Seconds(const QJsonObject& object, const char* key)
{
    return Seconds(object.value(QLatin1String(key)));
}

// Time, sender and name are passed in because the two callers find them in different places: a
// live picture has its time inside the content and its sender in the envelope, a history entry has
// both beside the content.
QVariant ImageVariant(const QJsonObject& content, int time, int sender, const QString& name)
{
    chatImageStruct image;
    image.m_dwTimestamp = time;
    image.m_dwUid = sender;
    image.m_strOperatorUserName = name;
    image.m_strImageId = ChatText(content, "imageId");
    image.m_strSlideUrl = ChatText(content, "slideUrl");
    image.m_strSlideSize = ChatText(content, "slideSize");
    image.m_strNormalUrl = ChatText(content, "normalUrl");
    return QVariant::fromValue(image);
}

} // namespace

// ---- Chat -------------------------------------------------------------------

void DataManager::OnChatMsgRecv(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnChatMsgRecv, Message received:" << message;
    QJsonObject data;
    // The type stands in the envelope, not in the data, so both have to fit before anything is
    // read from the message.
    if (!ClassroomMessage::DataOf(message, &data)
        || message.value(QStringLiteral("type")).toInt() != MsgChat)
        return;
    // Without a sender the line could not be told from an own one coming back, so it is dropped
    // rather than shown.
    if (!data.contains(QStringLiteral("sourceId")))
        return;
    if (ClassroomMessage::IdFromValue(data.value(QStringLiteral("sourceId"))) == m_dwUserId) {
        qCDebug(lcChannel) << "这是一个自己发送的消息，忽略. fromUid:" << ChatText(data, "sourceId");
        // The own line coming back is the receipt the outbox waits for. It is matched with the
        // full milliseconds, not the seconds used for showing, and is not reported to the pane.
        m_chatOutbox.Confirm(
            ChatText(data, "content"), Milliseconds(data.value(QStringLiteral("timestamp"))).value_or(0));
        return;
    }
    Report<&DataManager::DirectShowChatMsg>(Name(data), ChatText(data, "content"),
        Seconds(data, "timestamp"),
        ClassroomMessage::IdFromValue(data.value(QStringLiteral("sourceId"))));
}

// Turns the finished conversion of a picture into a chat message of its own: the picture's fields
// are copied into a content object, checked, and sent to the room under the own name and id.
void DataManager::OnChatImageTransResultRecv(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnChatImageTransResultRecv, Message received:"
                       << message;
    const QJsonObject data = message.value(QStringLiteral("data")).toObject();
    QJsonObject content;
    // Each key is inserted even when the data lacks it, as an empty text, which the check below
    // then finds. The sizes may stay empty; the id and the three addresses may not.
    for (const char* key : { "imageId", "slideUrl", "slideSize", "mediumUrl", "mediumSize",
             "normalUrl", "normalSize" })
        content.insert(QLatin1String(key), ChatText(data, key));
    for (const char* key : { "imageId", "slideUrl", "mediumUrl", "normalUrl" }) {
        if (content.value(QLatin1String(key)).toString().isEmpty()) {
            qCDebug(lcChannel) << "in OnChatImageTransResultRecv, data is incomplete";
            return;
        }
    }
    // Kept as a number in milliseconds inside the content, the same place OnChatImageSend reads a
    // picture's time from.
    content.insert(QStringLiteral("timestamp"),
        JsonNumber::ToInt64(data.value(QStringLiteral("timestamp")), JsonNumber::Fraction::Dropped)
            .value_or(0));
    content.insert(QStringLiteral("roomId"), m_strRoomId.get());
    const QString self = QString::number(m_dwUserId);
    const QString text = ClassroomMessage::Compose(MsgChatImage, self, m_strRoomId,
        QJsonObject {
            { QStringLiteral("roomId"), m_strRoomId.get() },
            { QStringLiteral("operatorUserName"), m_strUserName.get() },
            { QStringLiteral("sourceId"), self },
            { QStringLiteral("type"), QStringLiteral("public") },
            { QStringLiteral("content"), content },
        });
    qCDebug(lcChannel) << "in OnChatImageTransResultRecv, strJson:" << text;
    Send(text);
}

void DataManager::OnChatImageSend(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnChatImageSend, Message received:" << message;
    const QString source = ChatText(message, "source");
    // The sender is taken from the envelope's source here, not from a sourceId in the data as in
    // OnChatMsgRecv. A source that is not a decimal number reads as 0.
    if (source.toInt(nullptr, 10) == m_dwUserId) {
        qCDebug(lcChannel) << "这是一个自己发送的消息，忽略. source:" << source;
        return;
    }
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    const QJsonObject content = data.value(QStringLiteral("content")).toObject();
    const QString name = Name(data);
    const int time = Seconds(content, "timestamp");
    // Only what is needed to show the picture is demanded: a name, both addresses and a time. A
    // missing imageId or slideSize passes and stays empty.
    if (name.isEmpty() || ChatText(content, "slideUrl").isEmpty()
        || ChatText(content, "normalUrl").isEmpty() || time == 0) {
        qCDebug(lcChannel) << "in OnChatImageSend, data is incomplete";
        return;
    }
    Report<&DataManager::ShowChatImageMsg>(ImageVariant(content, time, source.toInt(nullptr, 10), name));
}

void DataManager::OnChatLikeSend(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnChatLikeSend, Message received:" << message;
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    // The notice names its liker, by id where it carries one. Where only the
    // name comes, it is the own like when the service has just accepted one
    // from this client (its answer comes right before) and the name is the
    // own one; another's name, however alike, is not.
    const QString name = Name(data);
    // Read and cleared in one step by the first like notice that follows, whoever sent it. An
    // acceptance left standing could claim a later notice from another user who bears the same
    // name.
    const bool accepted = std::exchange(m_bOwnLikeAccepted, false);
    int sender = 0;
    // An id in the notice decides alone, even if the name is the own one. With neither an id nor
    // an accepted own like the sender stays 0, and the notice is shown by name only.
    if (data.contains(QStringLiteral("sourceId")))
        sender = ClassroomMessage::IdFromValue(data.value(QStringLiteral("sourceId")));
    else if (accepted && name == m_strUserName.get())
        sender = m_dwUserId;
    Report<&DataManager::UpdateLikeCnt>();
    qCDebug(lcChannel) << "in OnChatLikeSend, messageType：" << ChatText(data, "messageType")
                       << ",content:" << ChatText(data, "content");
    Report<&DataManager::ShowChatSystemMsg>(
        name, ChatText(data, "content"), Seconds(data, "timestamp"), sender);
}

// Replays the chat history and then settles the lines waiting in the outbox. Each way out goes
// through SettleWaitingChat, even without a usable history: a channel held back by OnChatConnected
// is opened there, and leaving it out would keep the waiting lines unsent.
void DataManager::OnChatHistoryMsgRecv(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnChatHistoryMsgRecv, Message received:" << message;
    const bool replacing = TakeCatchUp(CatchUpChat);
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data)) {
        // An empty history confirms nothing, so the lines in the outbox all still count as
        // waiting. False is passed because the chat shown has not been cleared.
        SettleWaitingChat({}, false);
        return;
    }
    const QJsonValue history = data.value(QStringLiteral("chatHistory"));
    if (!history.isArray()) {
        qCDebug(lcChannel) << "has none chat history";
        SettleWaitingChat({}, false);
        return;
    }
    // Asked for again after a renewed connection: the history is the whole
    // chat, and what is shown would otherwise come twice.
    if (replacing)
        Report<&DataManager::ChatCleared>();
    // An empty array is a valid answer and no reason to leave: the lines that wait must still be
    // settled below.
    if (history.toArray().isEmpty())
        qCDebug(lcChannel) << "GetHistoryMsg, data is empty.";
    for (const QJsonValue& element : history.toArray())
        ReplayChatEntry(element.toObject());
    // Comes after the replay so that own lines shown again stand below the history, not above it.
    SettleWaitingChat(history.toArray(), replacing);
}

// History pictures are shown as they are; texts take only values of the
// right JSON type (a time stamp given as text reads as 0). A like notice
// comes back as a like notice, so that it looks as it did live.
void DataManager::ReplayChatEntry(const QJsonObject& entry)
{
    // Any type other than a picture or a like ends up as a plain chat line. Unlike the live
    // handlers, nothing here skips own entries, since the history has to give the whole chat.
    const int type = entry.value(QStringLiteral("messageType")).toInt();
    const int sender = ClassroomMessage::IdFromValue(entry.value(QStringLiteral("sourceId")));
    if (type == MsgChatImage) {
        Report<&DataManager::ShowChatImageMsg>(
            ImageVariant(entry.value(QStringLiteral("content")).toObject(),
                Seconds(entry, "timestamp"), sender, Name(entry)));
        return;
    }
    const QJsonValue timestamp = entry.value(QStringLiteral("timestamp"));
    const int time = timestamp.isDouble() ? Seconds(timestamp) : 0;
    if (type == MsgChatLike)
        Report<&DataManager::ShowChatSystemMsg>(Name(entry), ChatText(entry, "content"), time, sender);
    else
        Report<&DataManager::ShowChatMsg>(Name(entry), ChatText(entry, "content"), time, sender);
}

// ---- The own chat lines ----------------------------------------------------

// Every line waits in the outbox until the service shows it has it: a line
// typed while the channel is down goes out once it is back, in order, and
// is never shown as sent while it is lost.
void DataManager::OnSendChatMsg(const QString& text)
{
    // The time stamp is taken once and used both in the record and in the message built from it,
    // so that the line coming back can be matched to the one waiting.
    ChatOutbox::Line line;
    line.content = text;
    line.timestamp = ClassroomMessage::NowTimestamp();
    line.message = BuildRequestAt(MsgChat, false, text, 0, line.timestamp);
    // Stored before any attempt to send, so a failed send or a connection lost right after it
    // still leaves the line in the outbox.
    m_chatOutbox.Add(m_strRoomId, line);
    if (!m_bChatOpen) {
        qCDebug(lcChannel) << "DataManager: a chat line waits for the channel";
        return;
    }
    // A result of 0 means the line was not handed over. With the channel marked closed, lines
    // typed next only queue up behind this one instead of overtaking it.
    if (Send(line.message) == 0)
        OnChatDisconnected(); // the rest waits, so that the order holds
}

// Opens the channel at once only when nothing waits. Otherwise the flag stays as it is, and
// SettleWaitingChat opens the channel once the history answer has arrived.
void DataManager::OnChatConnected()
{
    if (m_chatOutbox.IsEmpty()) {
        m_bChatOpen = true;
        return;
    }
    // Handed to the connection that was lost, a line may have reached the
    // service or not: the history tells, so that none comes twice.
    qCDebug(lcChannel) << "DataManager: chat lines wait for the history:"
                       << m_chatOutbox.Lines().size();
}

void DataManager::OnChatDisconnected()
{
    // Only the flag changes; the outbox keeps its lines for the next connection.
    m_bChatOpen = false;
}

// The history holds what the service got: the rest is sent now, after being
// shown again where the history took the place of the chat shown (or of an
// empty one, at the entry after a lesson left with lines waiting).
void DataManager::SettleWaitingChat(const QJsonArray& history, bool replaced)
{
    // Noted before the flag is changed below. Held means that the waiting lines have not been
    // handed to the present connection.
    const bool held = !m_bChatOpen;
    for (const QJsonValue& element : history) {
        const QJsonObject entry = element.toObject();
        // Only own text lines go through the outbox, so pictures, likes and the lines of others
        // confirm nothing. With A, B and C waiting and A in the history, B and C are left to be
        // shown and sent.
        if (ClassroomMessage::IdFromValue(entry.value(QStringLiteral("sourceId"))) == m_dwUserId
            && entry.value(QStringLiteral("messageType")).toInt() == MsgChat)
            m_chatOutbox.Confirm(ChatText(entry, "content"),
                Milliseconds(entry.value(QStringLiteral("timestamp"))).value_or(0));
    }
    // The two cases differ: after a replacement the pane was cleared, so even lines already sent
    // but not yet confirmed must be shown again; these are then not sent a second time, because
    // the check below returns when the channel was not held.
    if (replaced || held) {
        for (const ChatOutbox::Line& line : m_chatOutbox.Lines())
            Report<&DataManager::ShowChatMsg>(
                m_strUserName, line.content, Seconds(QJsonValue(line.timestamp)), int(m_dwUserId));
    }
    // If the channel was open, the lines left are already on their way and would arrive twice. If
    // the socket is down, the flag stays false and they wait for a later history.
    if (!held || !m_pWebSocket || !m_pWebSocket->IsConnected())
        return;
    // Set before sending, because SendWaitingChat closes the channel again when a line fails. The
    // other way round, that failure would be overwritten.
    m_bChatOpen = true;
    SendWaitingChat();
}

// Stops at the first line that cannot be handed over, so that no later line overtakes it. Nothing
// is taken out of the outbox here: a sent line stays until Confirm is called for it, from its
// return in OnChatMsgRecv or from a history.
void DataManager::SendWaitingChat()
{
    for (const ChatOutbox::Line& line : m_chatOutbox.Lines()) {
        if (Send(line.message) == 0) {
            OnChatDisconnected();
            return;
        }
    }
}

// ---- Likes --------------------------------------------------------------------

void DataManager::OnResponse4GetLikeCount(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnResponse4GetLikeCount, Message received:" << message;
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    const int likedCount = data.value(QStringLiteral("likedCount")).toInt();
    const bool liked = data.value(QStringLiteral("liked")).toBool();
    // The service's word replaces the local flag, and OnUserMakeLike goes by it. A missing or
    // non-boolean value reads as not liked.
    m_bLiked = liked;
    m_dwLikeCount += likedCount;
    qCDebug(lcChannel) << "into OnResponse4GetLikeCount, likedCount:" << likedCount
                       << ",liked:" << (liked ? "true" : "false");
}

// The service took the own like. This raises the count, bars a second like in OnUserMakeLike, and
// prepares OnChatLikeSend to recognise the notice that follows as the own one.
void DataManager::OnMakeLikeSuccess(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnMakeLikeSuccess, Message received:" << message;
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    ++m_dwLikeCount;
    m_bLiked = true;
    m_bOwnLikeAccepted = true;
    qCDebug(lcChannel) << "into OnMakeLikeSuccess, likedCount:" << m_dwLikeCount.load()
                       << ",likedUid:" << ChatText(data, "likedUserId");
}

// Sends the request without touching count or flag; those change in OnMakeLikeSuccess, so a
// refused like can be tried again. A wrong role brings a notice, a repeated like is dropped
// silently.
void DataManager::OnUserMakeLike()
{
    if (m_dwUserRole <= RoleTeacher) {
        qDebug() << "into OnUserMakeLike, only student can make like";
        Report<&DataManager::ShowNotice>(NoticeOnlyStudentsLike);
        return;
    }
    if (m_bLiked) {
        qDebug() << "into OnUserMakeLike, has made like before";
        return;
    }
    WebSocketRequestById(MsgMakeLike, true);
}

// ---- Marks ----------------------------------------------------------------------

void DataManager::OnUserMarkListRequest()
{
    if (KeepsMarks())
        WebSocketRequestById(MsgMarkList, true);
}

void DataManager::OnUserMakeMarkRequest()
{
    const int count = Marks().size();
    // The limit is the number of marks allowed: with a limit of 20, the mark after 19 is still
    // accepted and the one after 20 is refused.
    if (count >= m_pSettings->m_dwMaxMarks) {
        qDebug() << "mark num has reach to the threshold: m_vMarkInfo.count()" << count;
        Report<&DataManager::ShowNotice>(NoticeMarksFull);
        return;
    }
    const qint64 now = m_fnSecondsNow();
    // The interval itself is still too soon: with an interval of 10 and the last mark at 100, a
    // request at 110 is refused and one at 111 passes. While no marks are held, the wait does not
    // apply.
    if (count > 0 && now - m_dwLastMarkTime <= m_pSettings->m_dwMarkInterval) {
        qDebug() << "mark time has reach to the threshold: _currentTime" << now
                 << ",m_dwLastMarkTime:" << m_dwLastMarkTime.load();
        Report<&DataManager::ShowNotice>(NoticeMarksTooOften);
        return;
    }
    // A new mark needs a current page, since MarkFields takes the mark's address from it. These
    // two cases end without a notice.
    if (m_dwUserRole <= RoleTeacher || !GetCourseWareById(m_strCurPresentationId))
        return;
    // The empty id is what tells MarkFields to create a mark rather than look one up.
    WebSocketRequestById(MsgMarkSet, true, QString());
}

// The mark row has the new text; the record changes here, where the list
// lives, and the service's answer confirms or undoes it.
void DataManager::OnUserEditMarkRequest(const QString& uuid, const QString& text)
{
    qDebug() << "into DataManager UserEditMark , uuid:" << uuid;
    if (m_dwUserRole <= RoleTeacher)
        return;
    // Must come before the request, because MarkFields builds the message from the text in the
    // record. The accepted text is kept apart, so SettleMarkEdit can go back to it.
    ChangeMark(uuid, [&text](MarkInfo& mark) { mark.SetText(text); });
    WebSocketRequestById(MsgMarkSet, true, uuid);
}

void DataManager::OnUserDelMarkRequest(const QString& uuid)
{
    qDebug() << "into DataManager userDelMark , uuid:" << uuid;
    // The mark stays in the list and in the pane until OnUserDelMarkResponse brings the service's
    // consent.
    if (m_dwUserRole > RoleTeacher)
        WebSocketRequestById(MsgMarkDelete, true, uuid);
}

void DataManager::OnUserMarkListResponse(const QJsonObject& message)
{
    qCDebug(lcChannel) << "OnUserMarkListResponse get json data :" << message;
    const bool replacing = TakeCatchUp(CatchUpMarks);
    const QJsonValue list
        = message.value(QStringLiteral("data")).toObject().value(QStringLiteral("markList"));
    if (!list.isArray())
        return;
    // Done only once a real list is at hand, so an answer without one leaves the marks held
    // untouched.
    if (replacing)
        DropMarks();
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        auto mark = MarkInfoPtr::create();
        // The service gives an absolute time in milliseconds, the record holds seconds since
        // m_startTm. With m_startTm at 1000, 1065000 becomes 65; a time before the start becomes
        // 0. Without the field the record keeps its initial offset.
        if (entry.contains(QStringLiteral("markTimestamp")))
            mark->m_dwTimeOffset
                = int(qMax<qint64>(0, Seconds(entry, "markTimestamp") - m_startTm));
        mark->m_strText = ChatText(entry, "markMessage");
        // What the list brings is by definition what the service holds, so it is also the text a
        // refused edit returns to.
        mark->m_strAcceptedText = mark->m_strText;
        mark->m_strPresentationUrl = ChatText(entry, "presentationUrl");
        mark->m_strUuid = ChatText(entry, "uuid");
        AppendMark(mark);
    }
    // With nothing to add, no drawing is asked for; marks dropped above have already been reported
    // to the pane one by one.
    if (list.toArray().isEmpty())
        return;
    qCDebug(lcChannel) << "OnUserMarkListResponse, list count:" << Marks().size();
    Report<&DataManager::RendMarkList>();
}

// The list asked for again replaces the marks held, in the mark pane too.
void DataManager::DropMarks()
{
    for (const MarkInfoPtr& mark : TakeMarks())
        Report<&DataManager::DeleteMarkItem>(mark->m_strUuid);
}

// Answers both a new mark and an edit, since both go out as MsgMarkSet; the state of the record
// tells which it was. A uuid no longer in the list is ignored.
void DataManager::OnUserMakeMarkResponse(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnUserMakeMarkResponse, Message received:" << message;
    QJsonObject data;
    if (!ClassroomMessage::DataOf(message, &data))
        return;
    const QString uuid = ChatText(data, "uuid");
    const bool accepted = data.value(QStringLiteral("result")).toBool();
    const MarkInfoPtr mark = GetMarkItemById(uuid);
    if (!mark) {
        qCDebug(lcChannel) << "into OnUserMakeMarkResponse, GetMarkItemById is null, and uid:"
                           << uuid;
        return;
    }
    // Has to be decided before the branch below: taken for a new mark, an accepted edit would add
    // a second item to the pane and a refused one would remove the mark altogether.
    if (mark->m_dwState == MarkInfo::StateEdited) {
        qCDebug(lcChannel) << "into OnUserMakeMarkResponse, its update mark, and no need insert";
        SettleMarkEdit(uuid, accepted);
        return;
    }
    qCDebug(lcChannel) << "into OnUserMakeMarkResponse, its create mark";
    // MarkFields already put the record into the list when the request was built. Acceptance
    // therefore only has to show it, and refusal has to take it out again; the pane never had it.
    if (accepted) {
        Report<&DataManager::AddNewMarkItem>(uuid);
        Report<&DataManager::ShowNotice>(NoticeMarkSet);
    } else {
        RemoveMarkItemById(uuid);
    }
}

// A refused edit must not look saved: the text the service holds comes back.
void DataManager::SettleMarkEdit(const QString& uuid, bool accepted)
{
    // m_strText is the current text, m_strAcceptedText the last one the service agreed to. After
    // an edit from "A" to "B", acceptance leaves both at "B" and refusal leaves both at "A", with
    // the pane told to follow.
    ChangeMark(uuid, [accepted](MarkInfo& mark) {
        if (accepted)
            mark.m_strAcceptedText = mark.m_strText;
        else
            mark.m_strText = mark.m_strAcceptedText;
    });
    if (!accepted)
        Report<&DataManager::MarkEditRefused>(uuid);
}

void DataManager::OnUserDelMarkResponse(const QJsonObject& message)
{
    qCDebug(lcChannel) << "into DataManager::OnUserDelMarkResponse, Message received:" << message;
    QJsonObject data;
    // A missing result counts as a refusal, and the mark then stays in both the list and the pane.
    if (!ClassroomMessage::DataOf(message, &data) || !data.value(QStringLiteral("result")).toBool())
        return;
    const QString uuid = ChatText(data, "uuid");
    Report<&DataManager::DeleteMarkItem>(uuid);
    RemoveMarkItemById(uuid);
}

// Gives the data fields for a mark request: an id looks up a held mark, an empty id creates one
// and appends it to the list, so calling it is not without effect. It writes to send only to set
// it false, so the caller must start it as true.
QJsonObject DataManager::MarkFields(const QString& markId, bool* send)
{
    if (!markId.isEmpty()) {
        const MarkInfoPtr mark = GetMarkItemById(markId);
        if (!mark) {
            qDebug() << "into OnUserEditMarkRequest, GetMarkItemById is null, and uid:" << markId;
            *send = false;
            return {};
        }
        // Turns the stored offset back into the service's absolute milliseconds, the reverse of
        // OnUserMarkListResponse: start 1000 and offset 65 give 1065000.
        return { { QStringLiteral("markMessage"), mark->m_strText },
            { QStringLiteral("markTimestamp"), (m_startTm + mark->m_dwTimeOffset) * 1000 },
            { QStringLiteral("presentationUrl"), mark->m_strPresentationUrl },
            { QStringLiteral("uuid"), mark->m_strUuid } };
    }
    const qint64 now = m_fnSecondsNow();
    // OnUserMakeMarkRequest measures its interval from this time.
    m_dwLastMarkTime = now;
    // A clock that reads earlier than m_startTm gives 0, so the label below never shows a negative
    // time.
    const int offset = int(qMax<qint64>(0, now - m_startTm));
    const CourseWareInfoPtr page = GetCourseWareById(m_strCurPresentationId);
    if (!page) {
        *send = false;
        return {};
    }
    auto mark = MarkInfoPtr::create();
    // Sets the new mark apart from an edited one when OnUserMakeMarkResponse reads the state.
    mark->m_dwState = MarkInfo::StateSet;
    mark->m_dwTimeOffset = offset;
    // Minutes and seconds are padded to two digits: offset 65 gives 01:05. There is no hour part,
    // so 3725 gives 62:05.
    mark->m_strText = QStringLiteral("标记 %1:%2")
                          .arg(offset / 60, 2, 10, QLatin1Char('0'))
                          .arg(offset % 60, 2, 10, QLatin1Char('0'));
    mark->m_strAcceptedText = mark->m_strText;
    // The id is made on this side and sent along, so the answer can be matched to this record.
    mark->m_strUuid = NewUuidString();
    mark->m_strPresentationUrl = page->m_strUrlPath;
    // Appended before the answer comes, since OnUserMakeMarkResponse looks the mark up by its
    // uuid. Until then it already counts towards the limit on marks.
    AppendMark(mark);
    return { { QStringLiteral("markMessage"), mark->m_strText },
        { QStringLiteral("markTimestamp"), now * 1000 },
        { QStringLiteral("presentationUrl"), mark->m_strPresentationUrl },
        { QStringLiteral("uuid"), mark->m_strUuid } };
}
