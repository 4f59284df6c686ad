#pragma once

#include <QString>

// The style of the thin vertical scroll bar of the side lists and the chat:
// a translucent dark handle on no track, without arrows. `padded` keeps the
// handle 9 px off both ends of the bar.
QString ThinScrollBarStyle(bool padded);
