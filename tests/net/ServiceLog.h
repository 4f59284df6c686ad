#pragma once

#include "ClassroomService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

// What the local classroom service received on the classroom channel.

// The messages `userId` sent, of `type` (every type when 0), oldest first.
inline QList<QJsonObject> SentMessages(
    nvclass::service::ClassroomService& service, int userId, int type = 0)
{
    QList<QJsonObject> messages;
    for (const auto& entry : service.requestLog().entries()) {
        if (entry.channel == QLatin1String("classroom") && entry.userId == QString::number(userId)
            && (type == 0 || entry.messageType == type))
            messages << QJsonDocument::fromJson(entry.body).object();
    }
    return messages;
}

// The types of the messages `userId` sent, oldest first.
inline QList<int> SentTypes(nvclass::service::ClassroomService& service, int userId)
{
    QList<int> types;
    for (const QJsonObject& message : SentMessages(service, userId))
        types << message.value(QStringLiteral("type")).toInt();
    return types;
}
