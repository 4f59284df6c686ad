/*
 * Posts work to the hub's event loop and returns at once, even when the caller is already on that
 * thread.
 */
#include "ServiceContext.h"

#include "ClassroomHub.h"

namespace nvclass::service {

void ServiceContext::inHub(std::function<void(ClassroomHub&)> work) const
{
    // Copied out so that the queued call does not depend on this context still existing.
    ClassroomHub* target = hub;
    QMetaObject::invokeMethod(
        target, [target, work] { work(*target); }, Qt::QueuedConnection);
}

} // namespace nvclass::service
