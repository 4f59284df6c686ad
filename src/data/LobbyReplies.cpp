/*
 * Converts the service's JSON answers into plain values without keeping any state. It leans on
 * Qt's conversions, where toObject(), toArray() and toString() give an empty result for a value of
 * another type, so malformed input falls through the loops and look-ups instead of needing its own
 * error path. Where "empty" and "not given" must differ, the readers test with isText or contains
 * first and return an optional.
 */
#include "data/LobbyReplies.h"

#include "core/JsonNumber.h"

#include <QJsonArray>

#include <cmath>

namespace LobbyReplies {

namespace {

// A missing key, another type and an empty string all come out as the empty string; callers that
// must tell them apart ask isText first.
QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

bool isText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).isString();
}

// A JSON number as its decimal text, a text as it is; empty otherwise.
QString idText(const QJsonValue& value)
{
    // The number 42 and the text "42" give the same id.
    if (value.isString())
        return value.toString();
    if (const std::optional<qint64> number = JsonNumber::ToInt64(value))
        return QString::number(*number);
    return QString();
}

} // namespace

SchoolListInfoMap ReadSchools(const QJsonValue& data)
{
    SchoolListInfoMap schools;
    for (const QJsonValue& element : data.toArray()) {
        const QJsonObject object = element.toObject();
        // Only the type is tested: a school whose "schoolId" is an empty string is kept, under the
        // empty key.
        if (!isText(object, "schoolId") || !isText(object, "schoolName"))
            continue;
        auto school = SchoolListInfoPtr::create();
        school->schoolId = text(object, "schoolId");
        school->schoolName = text(object, "schoolName");
        school->schoolProfile = text(object, "profile");
        schools.insert(school->schoolId, school);
    }
    return schools;
}

std::optional<QString> ReadSchoolUserId(const QJsonValue& data)
{
    const QJsonObject object = data.toObject();
    if (!isText(object, "userId"))
        return std::nullopt;
    return text(object, "userId");
}

UserProfile ReadUserInfo(const QJsonValue& data)
{
    UserProfile profile;
    if (!data.isObject())
        return profile;
    const QJsonObject object = data.toObject();
    const QString student = QStringLiteral("学员");
    // The presence of the key decides, not its content: a null "nickName" gives an empty name and
    // does not fall back to the user id.
    if (object.contains(QLatin1String("nickName")))
        profile.nickName = text(object, "nickName");
    else if (object.contains(QLatin1String("userId"))) {
        // A "userId" that is not a text leaves nickName without a value; the last branch is only
        // for answers that have neither key.
        if (isText(object, "userId"))
            profile.nickName = student + text(object, "userId");
    } else
        profile.nickName = student + QStringLiteral("异常数据");
    if (object.contains(QLatin1String("avatarUrl")))
        profile.avatarUrl = text(object, "avatarUrl");
    return profile;
}

std::optional<Roles> ResolveRoles(const QJsonValue& data)
{
    const QJsonArray elements = data.toArray();
    if (elements.isEmpty())
        return std::nullopt;
    // Each role keeps the id of its own element: a later element of another
    // role must not hand the teacher the user's id (or the other way round).
    std::optional<QString> teacherId;
    std::optional<QString> studentId;
    std::optional<QString> userId;
    for (const QJsonValue& element : elements) {
        const QJsonObject object = element.toObject();
        const QString role = object.value(QLatin1String("role")).toString();
        const QString id = idText(object.value(QLatin1String("userRoleId")));
        // Role names match in exact case. A later element of the same role overwrites the id even
        // when its own is missing, which idText turns into an empty text.
        if (role == QLatin1String("TEACHER"))
            teacherId = id;
        else if (role == QLatin1String("STUDENT"))
            studentId = id;
        else if (role == QLatin1String("USER"))
            userId = id;
    }
    Roles roles;
    // Tests whether the role was seen, not whether its id is filled. STUDENT with id 7 followed by
    // TEACHER with id 9 gives LobbyRoleTeacher and "9".
    if (teacherId) {
        roles.role = LobbyRoleTeacher;
        roles.roleId = *teacherId;
    } else if (studentId) {
        roles.role = LobbyRoleStudent;
        roles.roleId = *studentId;
    } else {
        // The role stays at its default, LobbyRoleOther, and the id is empty when no USER element
        // was seen.
        roles.roleId = userId.value_or(QString());
    }
    return roles;
}

std::optional<int> ReadHistoryCount(const QJsonObject& answer)
{
    if (!answer.contains(QLatin1String("count")))
        return std::nullopt;
    return answer.value(QLatin1String("count")).toInt(0);
}

int PageCount(int count, int pageSize)
{
    if (pageSize <= 0)
        return 0;
    // The division is done in floating point so that a part page counts: 21 lessons in pages of 10
    // give 2.1, hence 3 pages, while 20 give 2.
    return int(std::ceil(float(count) / float(pageSize)));
}

} // namespace LobbyReplies
