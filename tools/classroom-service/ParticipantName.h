#pragma once

#include <QString>

namespace nvclass::service {

struct SchoolMember;

// The room shows a participant, and stamps what it sends, under a name. The
// client offers one (the room join's "fullName", the classroom connection's
// "username"), but a name the peer picks would let a student speak as
// "王老师": the account's own name wins, and the client's counts only for an
// account that has none.
namespace ParticipantName {

// The name to show for `member`; a differing `claimed` name is logged once,
// naming `requester` (who asked, for the log).
QString resolve(const SchoolMember& member, const QString& claimed, const QString& requester);

} // namespace ParticipantName

} // namespace nvclass::service
