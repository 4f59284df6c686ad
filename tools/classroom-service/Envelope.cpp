/*
 * Builds, reads and serialises the JSON envelope of the channel's messages.
 */
#include "Envelope.h"

#include <QDateTime>
#include <QJsonDocument>

namespace nvclass::service::Envelope {

QJsonObject make(int type, const QString& source, const QString& dest, const QJsonObject& data)
{
    return QJsonObject {
        { QStringLiteral("type"), type },
        { QStringLiteral("source"), source },
        { QStringLiteral("dest"), dest },
        { QStringLiteral("data"), data },
    };
}

// `data` is a copy, so the caller's object stays unchanged; a roomId or timestamp already in it is
// overwritten.
QJsonObject reply(int type, const QString& userId, const QString& roomId, QJsonObject data)
{
    data.insert(QStringLiteral("roomId"), roomId);
    data.insert(QStringLiteral("timestamp"), nowMs());
    return make(type, QString::fromLatin1(kServiceId), userId, data);
}

QString text(const QJsonObject& message)
{
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

// Counts bytes, not characters: {"a":"é"} has 9 characters but 10 bytes.
qint64 compactSize(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).size();
}

// A missing or non-numeric type reads as 0.
int type(const QJsonObject& message)
{
    return message.value(QStringLiteral("type")).toInt();
}

// Missing or non-object data reads as an empty object, so callers can look up fields without a
// check.
QJsonObject data(const QJsonObject& message)
{
    return message.value(QStringLiteral("data")).toObject();
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace nvclass::service::Envelope
