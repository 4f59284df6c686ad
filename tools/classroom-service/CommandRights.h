#pragma once

#include <QString>

namespace nvclass::service {

struct Participant;

// What a participant's role and rights let it send to the room, as the
// client offers each command: the service enforces the rights it grants, so a
// participant cannot do by hand what its own client would not let it do.
namespace CommandRights {

// Empty when `sender` may send a message of `type`; otherwise what it lacks,
// for the log. A sender without a participant record may send nothing that
// needs a role or a right.
QString lacking(int type, const Participant* sender);

} // namespace CommandRights

} // namespace nvclass::service
