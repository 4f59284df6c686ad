#pragma once

#include <QHash>
#include <QMutex>

namespace nvclass::service {

// Test controls over what the service sends on its WebSockets: per message
// type, delay it or drop it. Type 0 stands for every type. Set from the
// control API (HTTP threads), read by the WebSocket thread.
class ReplyRules
{
public:
    struct Decision
    {
        bool drop = false;
        int delayMs = 0;
    };

    void setDelay(int type, int delayMs);
    void setDrop(int type);
    void clear();
    Decision decide(int type) const;

private:
    mutable QMutex m_mutex;
    QHash<int, Decision> m_rules;
};

} // namespace nvclass::service
