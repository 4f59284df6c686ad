/*
 * Measures each entry once as it comes in and keeps a running total, so trimming takes sizes back
 * off without serialising anything again.
 */
#include "ChatHistoryStore.h"

#include "Envelope.h"

#include <QLoggingCategory>

namespace nvclass::service {

Q_LOGGING_CATEGORY(lcChat, "nvclass.service.chat")

ChatHistoryStore::ChatHistoryStore(qint64 maxBytes)
    : m_maxBytes(maxBytes)
{ }

void ChatHistoryStore::append(const QJsonObject& entry)
{
    const qint64 bytes = Envelope::compactSize(entry);
    m_entries.append({ entry, bytes });
    m_bytes += bytes;
    // With a budget of 100, entries of 60 and 30 followed by one of 50 make 140; the 60 goes and
    // 80 stays. The log line comes once per store.
    while (m_entries.size() > 1 && m_bytes > m_maxBytes) {
        if (!m_reportedFull) {
            qCInfo(lcChat) << "chat history reached" << m_maxBytes
                           << "bytes; dropping its oldest entries from now on";
            m_reportedFull = true;
        }
        m_bytes -= m_entries.takeFirst().bytes;
    }
}

QJsonArray ChatHistoryStore::toJson() const
{
    QJsonArray entries;
    for (const Entry& entry : m_entries)
        entries.append(entry.record);
    return entries;
}

} // namespace nvclass::service
