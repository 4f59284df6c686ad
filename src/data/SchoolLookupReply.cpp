/*
 * Reads the three optional texts of a look-up answer through textOf, which gathers the keys of the
 * wrong type in one list as it goes.
 */
#include "data/SchoolLookupReply.h"

#include "data/LobbyReplies.h"

#include <QJsonObject>

namespace {

std::optional<QString> textOf(const QJsonObject& data, const QString& key, QStringList* mistyped)
{
    const QJsonValue value = data.value(key);
    if (value.isString())
        return value.toString();
    // An absent key is no fault, but a JSON null is a value of another type and is listed.
    if (!value.isUndefined())
        *mistyped << key;
    return std::nullopt;
}

} // namespace

SchoolLookupReply SchoolLookupReply::Read(const QJsonValue& data)
{
    SchoolLookupReply reply;
    if (!data.isObject())
        return reply;
    reply.isObject = true;
    const QJsonObject object = data.toObject();
    reply.schoolId = textOf(object, QStringLiteral("schoolId"), &reply.mistyped);
    // A mistyped role leaves `role` unset; it does not become LobbyRoleOther.
    if (const std::optional<QString> role = textOf(object, QStringLiteral("role"), &reply.mistyped))
        reply.role = *role == QLatin1String("STUDENT") ? LobbyReplies::LobbyRoleStudent
                                                       : LobbyReplies::LobbyRoleOther;
    reply.studentId = textOf(object, QStringLiteral("value"), &reply.mistyped);
    return reply;
}
