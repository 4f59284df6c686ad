#pragma once

#include <QJsonObject>
#include <QString>

namespace nvclass::service {

// The fields the clients read from each message the room relays or keeps,
// in the JSON types they read them as. The clients pass over a field of
// another type with a default, so a message that does not fit would reach
// every participant (and every late joiner, from the room's history) as
// something its sender never meant: it is dropped instead. Fields the
// clients leave out in some cases are optional; keys beyond these pass.
namespace MessageSchema {

// Points of one free-hand stroke. A pen sampled at up to 333 points a second
// gives this many in a minute of drawing without a pause, more than any
// stroke a hand draws; a bigger stroke can only come from a script, and
// painting it would hold up every client and every late joiner.
inline constexpr int kMaxStrokePoints = 20000;

// Empty when the data of a message of `type` fits; otherwise what does not.
QString problem(int type, const QJsonObject& data);

} // namespace MessageSchema

} // namespace nvclass::service
