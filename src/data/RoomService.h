#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The web requests of room entry: the join (which yields the token of the
// classroom channel), the media channel key and the teacher's information,
// and the address of the classroom WebSocket. Query values are
// percent-encoded, so a name or password with "&", "#" or "+" reaches the
// service as typed.
namespace RoomService {

enum Result
{
    Success = 0,
    Refused = 16385, // not JSON, not an object, or "returncode" is not "SUCCESS"
    NetworkFailure = 16386, // no answer, or an error at the network level
};

QUrl JoinUrl(const QString& base, int userId, const QString& nickName, const QString& password,
    const QString& roomId, const QString& avatarUrl);
QUrl MediaKeyUrl(const QString& base, const QString& roomId, int userId);
QUrl ClassroomSocketUrl(const QString& base, const QString& userName, int userId,
    const QString& roomId, const QString& token);
QUrl TeacherInfoUrl(const QString& urlTemplate, const QString& teacherId);

struct JoinReply
{
    int result = NetworkFailure;
    QString reason; // the service's "message" when it refused
    bool hasFullName = false;
    QString fullName;
    int roomType = 0; // 1 live, 2 communication, 0: not given
    bool hasUserId = false;
    int userId = 0;
    bool hasRoomId = false;
    QString roomId;
    bool hasToken = false;
    QString token;
};
JoinReply ParseJoinReply(const QByteArray& body);
// What the failure page says of a join that did not succeed: the service's
// own words for a refusal (nothing when it gave none), and a network fault
// only where no answer came.
QString JoinFailureReason(int result, const QString& reason);

struct MediaKey
{
    QString channelKey;
    QString appId;
    bool complete() const { return !channelKey.isEmpty() && !appId.isEmpty(); }
};
MediaKey ParseMediaKeyReply(const QByteArray& body);

struct TeacherInfo
{
    int result = Refused;
    bool hasName = false;
    QString teacherName;
    int likeCount = 0;
    QString avatarUrl;
};
TeacherInfo ParseTeacherInfoReply(const QByteArray& body);

} // namespace RoomService
