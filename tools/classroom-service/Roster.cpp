/*
 * Keeps the participants of a room by user id, with their rights as bits in one integer, and turns
 * them into the JSON that clients read. An entry is made by seeded, stored with put and then
 * changed in place by the setters. Changes for a user who is not in the roster are ignored.
 */
#include "Roster.h"

#include <QHash>

namespace nvclass::service {

namespace {

// An unknown name gives 0, the default of QHash::value, which applyRight takes as "no such right".
int rightBit(const QString& name)
{
    static const QHash<QString, int> bits {
        { QStringLiteral("microphone"), Roster::MicrophoneRight },
        { QStringLiteral("camera"), Roster::CameraRight },
        { QStringLiteral("chat"), Roster::ChatRight },
        { QStringLiteral("whiteboard"), Roster::WhiteboardRight },
    };
    return bits.value(name);
}

} // namespace

// The comparison is exact and case-sensitive; any other role, an empty one included, counts as not
// teaching.
bool Participant::isTeachingSide() const
{
    return role == QLatin1String("TEACHER") || role == QLatin1String("TUTOR")
        || role == QLatin1String("SUPERVISOR") || role == QLatin1String("SUPPORTER");
}

QJsonObject Participant::loginRecord() const
{
    return QJsonObject {
        { QStringLiteral("userId"), userId },
        { QStringLiteral("userName"), userName },
        { QStringLiteral("avatarUrl"), avatarUrl },
        { QStringLiteral("role"), role },
        { QStringLiteral("privilege"), privilege },
        { QStringLiteral("alterablePrivilege"), alterablePrivilege },
        { QStringLiteral("userStatus"), userStatus },
    };
}

// Extends the login record, so a field added there appears in the list as well.
QJsonObject Participant::listEntry() const
{
    QJsonObject entry = loginRecord();
    entry.insert(QStringLiteral("camera"), cameraOn);
    // The client reads any "microphone" as "not speaking" until a speech
    // message says otherwise; an entry without it would have no microphone
    // state that a later speech message could change.
    entry.insert(QStringLiteral("microphone"), microphoneOn);
    return entry;
}

Participant Roster::seeded(
    const QString& userId, const QString& userName, const QString& avatarUrl, const QString& role)
{
    Participant participant;
    participant.userId = userId;
    participant.userName = userName;
    participant.avatarUrl = avatarUrl;
    participant.role = role;
    const int allRights = MicrophoneRight | CameraRight | ChatRight | WhiteboardRight;
    // Reads the role, which must therefore be set before this point.
    if (participant.isTeachingSide()) {
        participant.privilege = allRights | ChangeMicrophoneRight | ChangeCameraRight
            | ChangeChatRight | ChangeWhiteboardRight;
    } else {
        // A student starts with chat alone; the second mask names what may be changed later, not
        // what is granted now.
        participant.privilege = ChatRight;
        participant.alterablePrivilege = allRights | RemoveAction | PushToTalkAction;
    }
    return participant;
}

void Roster::put(const Participant& participant)
{
    m_participants.insert(participant.userId, participant);
}

void Roster::remove(const QString& userId)
{
    m_participants.remove(userId);
}

// Null for an unknown user. The pointer leads into the container, so copy the participant before
// changing the roster if it is needed afterwards.
const Participant* Roster::find(const QString& userId) const
{
    const auto it = m_participants.constFind(userId);
    return it == m_participants.constEnd() ? nullptr : &it.value();
}

QJsonArray Roster::toJson() const
{
    QJsonArray list;
    for (const Participant& participant : m_participants)
        list.append(participant.listEntry());
    return list;
}

void Roster::applyRight(const QString& userId, const QString& rightName, bool enabled)
{
    const int bit = rightBit(rightName);
    auto it = m_participants.find(userId);
    if (bit == 0 || it == m_participants.end())
        return;
    // Granting adds the one bit. Withdrawing clears it together with RevokedMark and leaves the
    // rest: camera and chat without camera is chat.
    if (enabled)
        it->privilege |= bit;
    else
        it->privilege &= ~(bit | RevokedMark);
}

// Drops the marks along with the rights, but leaves alterablePrivilege as it was.
void Roster::clearRights(const QString& userId)
{
    auto it = m_participants.find(userId);
    if (it != m_participants.end())
        it->privilege = 0;
}

void Roster::setStatus(const QString& userId, int status)
{
    // find, unlike operator[], does not create an empty entry for a user who has already left.
    auto it = m_participants.find(userId);
    if (it != m_participants.end())
        it->userStatus = status;
}

void Roster::setCamera(const QString& userId, bool on)
{
    auto it = m_participants.find(userId);
    if (it != m_participants.end())
        it->cameraOn = on;
}

void Roster::setMicrophone(const QString& userId, bool on)
{
    auto it = m_participants.find(userId);
    if (it != m_participants.end())
        it->microphoneOn = on;
}

} // namespace nvclass::service
