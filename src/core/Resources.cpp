#include "core/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(nvclass);
}

void RegisterResources()
{
    static const bool registered = (initResources(), true);
    Q_UNUSED(registered);
}
