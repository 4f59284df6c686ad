#pragma once

#include <QString>

class AppNativeProperty;

// Selects the row of the scale table whose value text equals `value`
// exactly and stores its label and factor. A value that matches no row
// stores nothing and returns false.
bool ApplyScaleValue(const QString& value, AppNativeProperty& property);

// The image folder of the chosen scale ("x1" ... "x1.75"); the build's own
// "x1.5" while none is chosen (or without settings).
QString ScaleLabelOf(const AppNativeProperty* property);
// `pattern` with every "%1" replaced by that folder.
QString WithScaleLabel(const QString& pattern, const AppNativeProperty* property);
