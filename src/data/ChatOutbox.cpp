/*
 * Holds the chat lines of one room until a line with the same content and time stamp comes back;
 * Confirm removes one line a call, so equal lines need one confirmation each.
 */
#include "data/ChatOutbox.h"

int ChatOutbox::KeepOnlyRoom(const QString& roomId)
{
    if (roomId == m_strRoomId)
        return 0;
    const int dropped = m_lines.size();
    m_lines.clear();
    m_strRoomId = roomId;
    return dropped;
}

void ChatOutbox::Add(const QString& roomId, const Line& line)
{
    KeepOnlyRoom(roomId);
    m_lines.append(line);
}

bool ChatOutbox::Confirm(const QString& content, qint64 timestamp)
{
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
        if (it->timestamp == timestamp && it->content == content) {
            m_lines.erase(it);
            return true;
        }
    }
    return false;
}
