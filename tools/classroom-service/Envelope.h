#pragma once

#include <QJsonObject>
#include <QString>

namespace nvclass::service {

// The classroom message envelope {type, source, dest, data}.
namespace Envelope {

// "source" of messages the service writes itself; no user has this id.
inline constexpr char kServiceId[] = "0";

QJsonObject make(int type, const QString& source, const QString& dest, const QJsonObject& data);
// A message from the service to one user of a room: "data" carries the room id
// and a time stamp like every message of the client.
QJsonObject reply(int type, const QString& userId, const QString& roomId, QJsonObject data);
QString text(const QJsonObject& message);
// Bytes of the compact UTF-8 form of an object, as stores count what they keep.
qint64 compactSize(const QJsonObject& object);

int type(const QJsonObject& message);
QJsonObject data(const QJsonObject& message);
// Milliseconds since 1970, the unit of every "timestamp" on the channel.
qint64 nowMs();

} // namespace Envelope

} // namespace nvclass::service
