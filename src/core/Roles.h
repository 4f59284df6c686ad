#pragma once

#include <QString>

// The RoleCode of a role name as the service spells it (exact, case-sensitive);
// 0 for a name it does not know.
int roleFromName(const QString& name);
