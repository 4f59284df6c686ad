#pragma once

#include <QHash>
#include <QString>

#include <deque>

namespace nvclass::service {

// What the service has yet to hand one client's socket, in a queue per
// sender (a participant's user id, or the service's own id for what it says
// itself), taken one message of each sender in turn. A sender with a long
// backlog for this client (a flood within its budget, a client slow to
// read) then keeps another sender's message waiting behind at most one of
// its own, where one queue for all would keep it behind the whole backlog.
class Outbox
{
public:
    void push(const QString& sender, const QString& text);
    bool isEmpty() const { return m_turns.empty(); }
    // The next message in fair order; the outbox must not be empty.
    QString take();
    // Bytes queued (as UTF-8 on the wire), all together and of one sender.
    qint64 bytes() const { return m_bytes; }
    qint64 bytesFrom(const QString& sender) const;

private:
    struct Queued
    {
        QString text;
        qint64 bytes = 0;
    };
    struct Queue
    {
        std::deque<Queued> messages;
        qint64 bytes = 0;
    };

    QHash<QString, Queue> m_queues; // senders with something queued
    std::deque<QString> m_turns; // those senders, the next to send first
    qint64 m_bytes = 0;
};

} // namespace nvclass::service
