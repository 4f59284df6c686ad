#pragma once

#include "app/Nexus.h"

#include <QGenericArgument>

// Calls `member` (a slot, or a signal to emit) of a registered pane by its
// name, as listed for the pane in kPaneRelays, for panes whose headers the
// media panes do not see. A pane that is not registered is skipped; one
// that lacks the member is logged. True when the member ran.
bool CallPaneMember(Nexus::Pane pane, const char* member,
    QGenericArgument argument = QGenericArgument(), QGenericArgument second = QGenericArgument());
