/*
 * Keeps one rule per message type under a lock, where a later rule for a type replaces the earlier
 * one.
 */
#include "ReplyRules.h"

#include <QMutexLocker>

namespace nvclass::service {

void ReplyRules::setDelay(int type, int delayMs)
{
    QMutexLocker lock(&m_mutex);
    // A negative delay counts as zero.
    m_rules.insert(type, Decision { false, qMax(0, delayMs) });
}

void ReplyRules::setDrop(int type)
{
    QMutexLocker lock(&m_mutex);
    m_rules.insert(type, Decision { true, 0 });
}

void ReplyRules::clear()
{
    QMutexLocker lock(&m_mutex);
    m_rules.clear();
}

ReplyRules::Decision ReplyRules::decide(int type) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_rules.constFind(type);
    if (it != m_rules.constEnd())
        return it.value();
    // Without a rule of its own a type follows type 0; without that too, value() returns a default
    // Decision: no drop, no delay.
    return m_rules.value(0);
}

} // namespace nvclass::service
