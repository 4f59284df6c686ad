/*
 * Chooses the name a participant is shown under and logs a claim that contradicts the account.
 */
#include "ParticipantName.h"

#include "SeedData.h"

#include <QLoggingCategory>

namespace nvclass::service {

namespace {
Q_LOGGING_CATEGORY(lcNames, "nvclass.service.classroom")
}

QString ParticipantName::resolve(
    const SchoolMember& member, const QString& claimed, const QString& requester)
{
    // The claim is returned as it came, so the result is empty when both names are.
    if (member.nickName.isEmpty())
        return claimed;
    // An empty claim contradicts nothing.
    if (!claimed.isEmpty() && claimed != member.nickName) {
        qCWarning(lcNames).noquote()
            << QStringLiteral("%1 gave the name \"%2\"; shown under its account's name \"%3\"")
                   .arg(requester, claimed, member.nickName);
    }
    return member.nickName;
}

} // namespace nvclass::service
