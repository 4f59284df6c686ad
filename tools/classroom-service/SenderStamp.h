#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace nvclass::service {

// Receivers take a message's sender from its fields: the envelope's "source"
// (and their own echo test), "operatorId", and for chat "sourceId" and the
// name "operatorUserName" that the chat shows. Every such field is written
// from the sender's session, whatever the sender wrote, so that no
// participant can speak as another; the room keeps and relays only the
// stamped message.
namespace SenderStamp {

struct Session
{
    QString userId;
    QString userName; // as the room's participant list shows the sender
};

// The message with every identity field stamped; `forged` gets the names of
// the fields the sender had written otherwise.
QJsonObject apply(QJsonObject message, const Session& session, QStringList* forged);

} // namespace SenderStamp

} // namespace nvclass::service
