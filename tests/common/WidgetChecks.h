#pragma once

#include <QStringList>

class QWidget;

namespace nvclass::test {

// What the eye checks in a laid-out window, each finding as a line that
// names the widget. Only widgets shown on screen count.

// Labels, buttons, check boxes and tabs under `root` (itself included)
// whose text does not fit the room their widget gives it, across or down.
QStringList ClippedTexts(const QWidget& root);

// The children of `parent` that reach outside it.
QStringList ChildrenOutside(const QWidget& parent);

// The pairs of children of `parent` that overlap.
QStringList OverlappingChildren(const QWidget& parent);

} // namespace nvclass::test
