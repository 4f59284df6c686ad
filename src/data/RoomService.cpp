/*
 * Builds the addresses of the room-entry requests and turns the bodies of their answers into plain
 * structs. The builders with a query share withQuery; the join and teacher parsers share
 * successObject, which settles the result before a field is read, while the media key parser
 * checks no return code. No state is kept between calls. A field that is absent or of another type
 * leaves the struct's default in place.
 */
#include "data/RoomService.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace RoomService {

namespace {

// The escapes stand for UTF-8 bytes, so the result is plain ASCII and fromLatin1 loses nothing:
// "a&b" gives "a%26b".
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// `base` followed by the query items, each value percent-encoded.
QUrl withQuery(const QString& base, const QList<QPair<QString, QString>>& items)
{
    QUrl url(base);
    // A query already in `base` is kept and the items follow it: "v=1" and an item a=b give
    // "v=1&a=b".
    QString query = url.query(QUrl::FullyEncoded);
    for (const auto& item : items) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += item.first + QLatin1Char('=') + encoded(item.second);
    }
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// The reply as an object whose "returncode" is "SUCCESS"; otherwise
// `result` says why not and `reason` carries the service's message.
bool successObject(
    const QByteArray& body, const char* what, QJsonObject* object, int* result, QString* reason)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    *result = Refused;
    if (error.error != QJsonParseError::NoError) {
        qWarning() << what << "error:" << error.errorString();
        return false;
    }
    if (!document.isObject()) {
        qWarning() << what << "error, shoud json object";
        return false;
    }
    *object = document.object();
    const QString code = object->value(QStringLiteral("returncode")).toString();
    // A code that is absent or not a string reads as empty and is refused too.
    if (code != QLatin1String("SUCCESS")) {
        qWarning() << what << "error,code:" << code;
        if (reason)
            *reason = object->value(QStringLiteral("message")).toString();
        return false;
    }
    *result = Success;
    return true;
}

// True only for a JSON string, the empty one included; otherwise `value` is left untouched, so the
// caller's default stands.
bool takeString(const QJsonObject& data, const char* key, QString* value)
{
    const QJsonValue field = data.value(QLatin1String(key));
    if (!field.isString())
        return false;
    *value = field.toString();
    return true;
}

} // namespace

QUrl JoinUrl(const QString& base, int userId, const QString& nickName, const QString& password,
    const QString& roomId, const QString& avatarUrl)
{
    return withQuery(base,
        { { QStringLiteral("userId"), QString::number(userId) },
            { QStringLiteral("fullName"), nickName }, { QStringLiteral("password"), password },
            { QStringLiteral("roomId"), roomId }, { QStringLiteral("avatarURL"), avatarUrl },
            { QStringLiteral("checksum"), QStringLiteral("checksum") } });
}

QUrl MediaKeyUrl(const QString& base, const QString& roomId, int userId)
{
    return QUrl(base + QStringLiteral("/room/%1/%2/token").arg(encoded(roomId)).arg(userId));
}

QUrl ClassroomSocketUrl(const QString& base, const QString& userName, int userId,
    const QString& roomId, const QString& token)
{
    return withQuery(base,
        { { QStringLiteral("username"), userName },
            { QStringLiteral("userid"), QString::number(userId) },
            { QStringLiteral("roomid"), roomId }, { QStringLiteral("token"), token } });
}

QUrl TeacherInfoUrl(const QString& urlTemplate, const QString& teacherId)
{
    // A copy, as replace edits in place; a template without the placeholder comes back unchanged.
    QString url = urlTemplate;
    return QUrl(url.replace(QLatin1String("{teacherId}"), encoded(teacherId)));
}

JoinReply ParseJoinReply(const QByteArray& body)
{
    JoinReply reply;
    QJsonObject object;
    if (!successObject(body, "DataManager::UserJoin", &object, &reply.result, &reply.reason))
        return reply;
    // A missing "data" becomes an empty object: the result stays Success and the has flags stay
    // false, so a caller must test the flags too.
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    reply.hasFullName = takeString(data, "fullName", &reply.fullName);
    QString roomType;
    if (takeString(data, "roomType", &roomType))
        reply.roomType = roomType == QLatin1String("live") ? 1
            : roomType == QLatin1String("communication")   ? 2
                                                           : 0;
    QString userId;
    if (takeString(data, "userId", &userId)) {
        // The id must come as text: "42" gives 42, while "42a" gives 0 with hasUserId false.
        reply.userId = userId.toInt(&reply.hasUserId, 10);
    }
    reply.hasRoomId = takeString(data, "roomId", &reply.roomId);
    reply.hasToken = takeString(data, "token", &reply.token);
    return reply;
}

QString JoinFailureReason(int result, const QString& reason)
{
    // ParseJoinReply replaces the default NetworkFailure with Refused or Success, so this case is
    // met only by a result that did not come from a parsed body.
    if (result == NetworkFailure && reason.isEmpty())
        return QStringLiteral("网络连接异常,请检查网络后重试");
    return reason;
}

MediaKey ParseMediaKeyReply(const QByteArray& body)
{
    MediaKey key;
    // A body that does not parse gives an empty object, so both strings stay empty and complete()
    // is false.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    takeString(object, "channelKey", &key.channelKey);
    takeString(object, "appId", &key.appId);
    return key;
}

TeacherInfo ParseTeacherInfoReply(const QByteArray& body)
{
    TeacherInfo info;
    QJsonObject object;
    if (!successObject(body, "DataManager::GetTeacherInfo", &object, &info.result, nullptr))
        return info;
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    info.hasName = takeString(data, "teacherName", &info.teacherName);
    // Needs a JSON number; text such as "12" counts as 0.
    info.likeCount = data.value(QStringLiteral("likeCount")).toInt();
    takeString(data, "avatarUrl", &info.avatarUrl);
    return info;
}

} // namespace RoomService
