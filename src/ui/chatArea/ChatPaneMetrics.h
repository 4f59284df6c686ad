#pragma once

#include <QFont>

// What the chat rows read of the chat pane they are shown in. Rows align
// own messages against the pane's right edge and wrap text at the pane's
// width; a row laid out while no pane is registered (a log shown on its
// own) uses the width it is given instead.
namespace ChatPaneMetrics {

// The registered chat pane's width, or `fallback` while there is none.
int Width(int fallback);
// The font of chat messages: the whiteboard's, or the application's while
// no whiteboard is registered.
QFont MessageFont();

} // namespace ChatPaneMetrics
