#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// What the school-role and default-school look-ups take from the "data" of
// the service's answer: the school, the user's role in it and the student
// id. Each key counts only when it is a JSON text; a key of another type is
// left out and named in `mistyped`, so the caller can say what it ignored.
struct SchoolLookupReply
{
    std::optional<QString> schoolId; // "schoolId"
    // "role": LobbyRoleStudent for exactly "STUDENT", LobbyRoleOther for any
    // other text (the same word in other letter case included).
    std::optional<int> role;
    std::optional<QString> studentId; // "value"
    QStringList mistyped;
    bool isObject = false; // a data that is not an object gives nothing

    static SchoolLookupReply Read(const QJsonValue& data);
};
