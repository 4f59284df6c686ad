#pragma once

#include <QString>

// The client's own version as the service and the help page show it.
inline QString ClientVersionText()
{
    return QStringLiteral("v2.0.3.7");
}
