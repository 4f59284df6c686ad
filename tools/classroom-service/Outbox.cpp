#include "Outbox.h"

namespace nvclass::service {

namespace {

// The size of the text in UTF-8, without converting it: the socket converts
// it once it is sent, and a stroke may be hundreds of kilobytes.
qint64 utf8Bytes(const QString& text)
{
    qint64 bytes = 0;
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800 || c.isSurrogate()) // a surrogate pair makes 4
            bytes += 2;
        else
            bytes += 3;
    }
    return bytes;
}

} // namespace

void Outbox::push(const QString& sender, const QString& text)
{
    Queue& queue = m_queues[sender];
    if (queue.messages.empty())
        m_turns.push_back(sender);
    const qint64 bytes = utf8Bytes(text);
    queue.messages.push_back({ text, bytes });
    queue.bytes += bytes;
    m_bytes += bytes;
}

QString Outbox::take()
{
    const QString sender = m_turns.front();
    m_turns.pop_front();
    const auto it = m_queues.find(sender);
    Queued next = std::move(it->messages.front());
    it->messages.pop_front();
    it->bytes -= next.bytes;
    m_bytes -= next.bytes;
    if (it->messages.empty())
        m_queues.erase(it);
    else
        m_turns.push_back(sender);
    return next.text;
}

qint64 Outbox::bytesFrom(const QString& sender) const
{
    const auto it = m_queues.constFind(sender);
    return it == m_queues.constEnd() ? 0 : it->bytes;
}

} // namespace nvclass::service
