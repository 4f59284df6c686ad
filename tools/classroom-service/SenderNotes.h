#pragma once

#include <QSet>
#include <QString>

namespace nvclass::service {

// Which faults of which senders the log has told already. A client that
// repeats a fault (a script flooding forged or malformed messages) would
// otherwise write a line per message; one line per sender and fault says
// what the log needs. Bounded by the room's users times the few faults.
class SenderNotes
{
public:
    enum Fault
    {
        ForgedIdentity,
        MissingRight,
        Malformed,
    };

    // True the first time `userId` shows `fault`.
    bool isFirst(const QString& userId, Fault fault);

private:
    QSet<QString> m_noted;
};

} // namespace nvclass::service
