/*
 * Builds and reads the JSON text of classroom messages. Compose and ComposeWithoutData start from
 * the same envelope and differ only in the "data" object; Parse and DataOf take an incoming text
 * apart again. Nothing here keeps state.
 */
#include "data/ClassroomMessage.h"

#include <QDateTime>
#include <QJsonDocument>

namespace ClassroomMessage {

qint64 NowTimestamp()
{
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

namespace {

QJsonObject Envelope(int type, const QString& source, const QString& dest)
{
    return QJsonObject {
        { QStringLiteral("type"), type },
        { QStringLiteral("source"), source },
        { QStringLiteral("dest"), dest },
    };
}

QString Compact(const QJsonObject& envelope)
{
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

} // namespace

QString Compose(int type, const QString& source, const QString& dest, const QJsonObject& data)
{
    QJsonObject envelope = Envelope(type, source, dest);
    envelope.insert(QStringLiteral("data"), data);
    return Compact(envelope);
}

QString ComposeWithoutData(int type, const QString& source, const QString& dest)
{
    return Compact(Envelope(type, source, dest));
}

QString ComposeKeepAlive(int userId, qint64 timestamp)
{
    // Keys in the order Compose writes them (sorted); every value is a number.
    const QString self = QString::number(userId);
    // Chained arg calls fill the lowest marker left, so time stamp, id and type must stay in this
    // order; both "%2" take the same id. User 7 gives "userId":"7" and "source":"7".
    return QStringLiteral(R"({"data":{"timestamp":%1,"userId":"%2"},"dest":"-1","source":"%2","type":%3})")
        .arg(timestamp)
        .arg(self)
        .arg(int(MsgKeepAlive));
}

QJsonObject Parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

bool DataOf(const QJsonObject& message, QJsonObject* data)
{
    const QJsonValue value = message.value(QStringLiteral("data"));
    if (!value.isObject())
        return false;
    *data = value.toObject();
    return true;
}

// Base 10 is fixed: "010" gives 10, and "0x1f" or "12a" gives 0. A JSON number 12 has no string
// form here and gives 0 too.
int IdFromValue(const QJsonValue& value)
{
    return value.toString().toInt(nullptr, 10);
}

} // namespace ClassroomMessage
