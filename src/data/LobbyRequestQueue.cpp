/*
 * Flattens nested Submit calls into one loop: the outermost call drains m_pending, while a call
 * made from inside a running job only changes the list and returns.
 */
#include "data/LobbyRequestQueue.h"

bool LobbyRequestQueue::Replaces(Kind newer, Kind older)
{
    return newer == Load || newer == older;
}

void LobbyRequestQueue::Submit(Kind kind, const std::function<void()>& job)
{
    // Goes backwards so that removeAt does not shift entries still to be checked.
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        if (Replaces(kind, m_pending[i].kind))
            m_pending.removeAt(i);
    }
    m_pending.append({ kind, job });
    if (m_bRunning)
        return;
    m_bRunning = true;
    while (!m_pending.isEmpty()) {
        // Taken off the list as a copy before it runs, because the job may change m_pending
        // through Submit, and Superseded() must compare it only with the jobs behind it.
        const Job next = m_pending.takeFirst();
        m_running = next.kind;
        next.run();
    }
    m_bRunning = false;
}

bool LobbyRequestQueue::Superseded() const
{
    if (!m_bRunning)
        return false;
    for (const Job& job : m_pending) {
        if (Replaces(job.kind, m_running))
            return true;
    }
    return false;
}
