#pragma once

class QWidget;

// The white card with a soft 12-pixel shadow that the classroom's popups
// and dialogs draw for themselves: the card fills the widget less a margin
// of kCardShadow on every side, and twelve fading grey rings fill the
// margin. Call it from the widget's paintEvent.
constexpr int kCardShadow = 12;
void PaintCard(QWidget* widget);
