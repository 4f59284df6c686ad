/*
 * Builds and reads the JSON text of messages; the object from BaseData can be extended and then
 * passed to Compose as its data.
 */
#include "classroom/ClassroomMessage.h"

#include <QDateTime>
#include <QJsonDocument>

namespace ClassroomMessage {

qint64 NowTimestamp()
{
    // Milliseconds in whole seconds: the last three digits are 0.
    return QDateTime::currentSecsSinceEpoch() * 1000;
}

QJsonObject BaseData(const QString& roomId, const QString& operatorId, qint64 timestamp)
{
    return QJsonObject {
        { QStringLiteral("roomId"), roomId },
        { QStringLiteral("operatorId"), operatorId },
        { QStringLiteral("timestamp"), timestamp },
    };
}

QString Compose(int type, const QString& source, const QString& dest, const QJsonObject& data)
{
    const QJsonObject envelope {
        { QStringLiteral("type"), type },
        { QStringLiteral("source"), source },
        { QStringLiteral("dest"), dest },
        { QStringLiteral("data"), data },
    };
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

QJsonObject Parse(const QString& text)
{
    // Text that is not JSON, or holds an array at the top, gives an empty object.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

int IdFromValue(const QJsonValue& value)
{
    // Only strings convert: "42" gives 42, but the JSON number 42 gives 0, as does text that is no
    // number.
    return value.toString().toInt(nullptr, 10);
}

} // namespace ClassroomMessage
