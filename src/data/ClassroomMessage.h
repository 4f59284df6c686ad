#pragma once

#include <QJsonObject>
#include <QString>

// The classroom message types, in families of 32.
enum ClassroomMessageType
{
    MsgLikeSuccess = 65,
    MsgKeepAlive = 96,
    MsgNetworkProbe = 97,
    MsgLikeCount = 98,
    MsgMakeLike = 99,
    MsgUserLogin = 129,
    MsgUserLogout = 130,
    MsgLessonClosing = 131,
    MsgUserState = 132,
    MsgRemoveUser = 160,
    MsgUserList = 161,
    MsgRelogin = 163,
    MsgDeviceInfoOne = 164,
    MsgDeviceInfoAll = 165,
    MsgQosReport = 166,
    MsgMarkList = 167,
    MsgMarkSet = 168,
    MsgMarkDelete = 169,
    MsgRightChange = 193,
    MsgCameraState = 194,
    MsgMicState = 195,
    MsgChatRight = 196,
    MsgPushToTalk = 224,
    MsgPageDelete = 257,
    MsgPageTurn = 258,
    MsgCourseWareChanged = 259,
    MsgWhiteboardAdded = 260,
    MsgLaserPointer = 261,
    MsgCourseWareList = 288,
    MsgCourseWareProgress = 289,
    MsgShape = 321,
    MsgUndo = 323,
    MsgRedo = 324,
    MsgReset = 325,
    MsgEraser = 326,
    MsgTextMove = 327,
    MsgWhiteboardHistory = 352,
    MsgChat = 385,
    MsgChatImage = 386,
    MsgChatLike = 387,
    MsgChatHistory = 417,
    MsgChatImageReady = 421,
    MsgMediaChanged = 449,
    MsgMediaChangedToo = 450,
    MsgVideoSeek = 451,
    MsgAudioSeek = 452,
    MsgVideoDelete = 453,
    MsgAudioDelete = 454,
    MsgMediaSwitch = 455,
    MsgMediaClose = 456,
    MsgMediaProgress = 480,
    MsgMediaProgressToo = 481,
    MsgMediaFailed = 482,
    MsgMediaFailedToo = 483,
    MsgMediaList = 484,
};

// The envelope every classroom message travels in:
// {"type": n, "source": "<own id>", "dest": "<id>", "data": {...}}.
namespace ClassroomMessage {

// Time stamps are whole seconds since 1970 times 1000.
qint64 NowTimestamp();

// "roomId", "operatorId" and "timestamp", the fields most messages start with.
QJsonObject BaseData(const QString& roomId, const QString& operatorId, qint64 timestamp);

// The compact JSON text of a message.
QString Compose(int type, const QString& source, const QString& dest, const QJsonObject& data);
// A message that is only its envelope, with no "data" at all.
QString ComposeWithoutData(int type, const QString& source, const QString& dest);
// The keep-alive reply, the same text as Compose gives for it. The service
// asks for one every few seconds from every member of the room, so it is
// written out directly rather than built as an object and serialised.
QString ComposeKeepAlive(int userId, qint64 timestamp);

// The envelope of an incoming message; an empty object when the text is not
// a JSON object.
QJsonObject Parse(const QString& text);

// The message's "data" when it is an object; false (and `data` untouched)
// when it is missing or of another type.
bool DataOf(const QJsonObject& message, QJsonObject* data);

// An id sent as a decimal string; anything else (a number, other text) is 0.
int IdFromValue(const QJsonValue& value);

} // namespace ClassroomMessage
