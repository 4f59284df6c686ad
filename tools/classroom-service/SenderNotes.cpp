/*
 * Keeps one set entry per fault and user, the fault number first so that a slash in an id cannot
 * cause a clash.
 */
#include "SenderNotes.h"

namespace nvclass::service {

bool SenderNotes::isFirst(const QString& userId, Fault fault)
{
    const QString key = QString::number(fault) + QLatin1Char('/') + userId;
    if (m_noted.contains(key))
        return false;
    m_noted.insert(key);
    return true;
}

} // namespace nvclass::service
