/*
 * Maps the service's role names to role codes with one constant table, built on the first call;
 * several names share a code ("TUTOR" and "SUPERVISOR" both give RoleTeacher), so a code cannot be
 * turned back into its name.
 */
#include "core/Roles.h"

#include "core/ClassroomTypes.h"

#include <QHash>

int roleFromName(const QString& name)
{
    static const QHash<QString, int> roles {
        { QStringLiteral("TEACHER"), RoleTeacher },
        { QStringLiteral("TUTOR"), RoleTeacher },
        { QStringLiteral("SUPERVISOR"), RoleTeacher },
        { QStringLiteral("SUPPORTER"), RoleTeacher },
        { QStringLiteral("STUDENT"), RoleStudent },
        { QStringLiteral("PUB_STUDENT"), RoleStudent },
        { QStringLiteral("AUDITOR"), RoleAuditor },
        { QStringLiteral("PUB_GHOST"), RoleAuditor },
        { QStringLiteral("LISTENER"), RoleListener },
    };
    return roles.value(name, RoleUnknown);
}
