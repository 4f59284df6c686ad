#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace nvclass::service {

// One participant of a room as the roster messages (129, 161) describe them.
struct Participant
{
    QString userId;
    QString userName;
    QString avatarUrl;
    QString role; // "TEACHER", "STUDENT", "AUDITOR", ...
    int privilege = 0;
    int alterablePrivilege = 0;
    int userStatus = 1; // 1 online, 2 away, 3 busy
    bool cameraOn = false;
    bool microphoneOn = false;

    bool isTeachingSide() const;
    // The record a user login (129) carries.
    QJsonObject loginRecord() const;
    // The entry of the participant list (161): the record plus the devices.
    QJsonObject listEntry() const;
};

// The participants of one room, in user id order, with their rights and
// device states as the room's messages change them.
class Roster
{
public:
    // Right bits of the client.
    enum Rights
    {
        MicrophoneRight = 1,
        CameraRight = 4,
        ChatRight = 16,
        WhiteboardRight = 128,
        // The teaching side's rights to change the others' rights (the
        // microphone's also covers push-to-talk and removal).
        ChangeMicrophoneRight = 2,
        ChangeCameraRight = 8,
        ChangeChatRight = 32,
        ChangeWhiteboardRight = 256,
        RemoveAction = 512,
        PushToTalkAction = 2048,
        // Cleared with every revoked right, as the client does.
        RevokedMark = 268435456,
    };

    static Participant seeded(const QString& userId, const QString& userName,
        const QString& avatarUrl, const QString& role);

    void put(const Participant& participant);
    void remove(const QString& userId);
    bool contains(const QString& userId) const { return m_participants.contains(userId); }
    const Participant* find(const QString& userId) const;
    QJsonArray toJson() const;

    void applyRight(const QString& userId, const QString& rightName, bool enabled);
    void clearRights(const QString& userId);
    void setStatus(const QString& userId, int status);
    void setCamera(const QString& userId, bool on);
    void setMicrophone(const QString& userId, bool on);

private:
    QMap<QString, Participant> m_participants;
};

} // namespace nvclass::service
