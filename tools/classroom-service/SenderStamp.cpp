#include "SenderStamp.h"

#include "Envelope.h"
#include "MessageType.h"

#include <QHash>

namespace nvclass::service {

namespace {

enum class Names
{
    Id,
    Name,
};

struct IdentityField
{
    QString key;
    Names names;
};

// Fields of "data" that name the sender, written even when the sender left
// them out: a logout, a device report or a presence speaks of its sender, and
// a chat entry is shown (and kept) under its sender's id and name.
const QHash<int, QList<IdentityField>>& writtenAlways()
{
    static const QHash<int, QList<IdentityField>> table {
        { UserLogout, { { QStringLiteral("userId"), Names::Id } } },
        { UserStatus, { { QStringLiteral("operatorId"), Names::Id } } },
        { Camera, { { QStringLiteral("operatorId"), Names::Id } } },
        { Microphone, { { QStringLiteral("speakerUserId"), Names::Id } } },
        { Chat,
            { { QStringLiteral("sourceId"), Names::Id },
                { QStringLiteral("operatorUserName"), Names::Name } } },
        { ChatImage,
            { { QStringLiteral("sourceId"), Names::Id },
                { QStringLiteral("operatorUserName"), Names::Name } } },
    };
    return table;
}

// "operatorId" names the sender of every message that carries it (the target
// of a command has a field of its own).
const QString kOperatorId = QStringLiteral("operatorId");

void stamp(QJsonObject& object, const QString& key, const QString& value, QStringList* forged)
{
    const QJsonValue written = object.value(key);
    if (!written.isUndefined() && written != QJsonValue(value))
        forged->append(key);
    object.insert(key, value);
}

} // namespace

QJsonObject SenderStamp::apply(QJsonObject message, const Session& session, QStringList* forged)
{
    stamp(message, QStringLiteral("source"), session.userId, forged);
    if (!message.value(QStringLiteral("data")).isObject())
        return message;
    QJsonObject data = Envelope::data(message);
    if (data.contains(kOperatorId))
        stamp(data, kOperatorId, session.userId, forged);
    for (const IdentityField& field : writtenAlways().value(Envelope::type(message))) {
        stamp(data, field.key, field.names == Names::Id ? session.userId : session.userName,
            forged);
    }
    message.insert(QStringLiteral("data"), data);
    return message;
}

} // namespace nvclass::service
