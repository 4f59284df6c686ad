#pragma once

#include "data/SchoolListInfo.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// What the lobby takes from the "data" of the service's answers: the
// schools, the user's id in a school, the user's name and avatar, the
// user's role, and the past-lesson count. Every reader accepts any JSON: a
// missing key or a value of another type reads as "not given".
namespace LobbyReplies {

// The user's role in the lobby, which chooses the lesson requests.
enum LobbyRole
{
    LobbyRoleNone = 0, // not known yet
    LobbyRoleTeacher = 4,
    LobbyRoleStudent = 5,
    LobbyRoleOther = 7,
};

// The schools of an array of {schoolId, schoolName, profile}; elements
// without a text id and a text name are left out, and a later element
// replaces an earlier one with the same id.
SchoolListInfoMap ReadSchools(const QJsonValue& data);

// The text of "userId" when it is a JSON string.
std::optional<QString> ReadSchoolUserId(const QJsonValue& data);

struct UserProfile
{
    std::optional<QString> nickName; // unchanged when not given
    std::optional<QString> avatarUrl;
};
// "nickName" when present (empty when not a text); else "学员" and the
// text "userId"; else "学员异常数据". Nothing for a data that is not an object.
UserProfile ReadUserInfo(const QJsonValue& data);

struct Roles
{
    int role = LobbyRoleOther;
    // The "userRoleId" of the element of the chosen role (the last one when
    // several have it): the teacher or student id, or for any other user
    // the user's own id.
    QString roleId;
};
// TEACHER wins over STUDENT, STUDENT over USER; no known role reads as
// another user. Nothing for a data that is not a non-empty array.
std::optional<Roles> ResolveRoles(const QJsonValue& data);

// The "count" of the answer (0 when it is not a number); nothing without it.
std::optional<int> ReadHistoryCount(const QJsonObject& answer);

// Pages of `pageSize` lessons that `count` lessons fill (rounded up).
int PageCount(int count, int pageSize);

} // namespace LobbyReplies
