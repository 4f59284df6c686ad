#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

namespace nvclass::service {

// The chat of one room as a joiner gets it (417): texts, pictures and like
// notices, oldest first. Kept up to a budget of bytes of compact JSON, beyond
// which the oldest entries are dropped; the newest is always kept.
class ChatHistoryStore
{
public:
    explicit ChatHistoryStore(qint64 maxBytes);

    void append(const QJsonObject& entry);
    QJsonArray toJson() const;

private:
    struct Entry
    {
        QJsonObject record;
        qint64 bytes = 0;
    };

    const qint64 m_maxBytes;
    QList<Entry> m_entries;
    qint64 m_bytes = 0;
    bool m_reportedFull = false;
};

} // namespace nvclass::service
