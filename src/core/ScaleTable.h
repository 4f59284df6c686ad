#pragma once

#include <QString>

class AppNativeProperty;

// Selects the row of the scale table whose value text equals `value`
// exactly and stores its label and factor. A value that matches no row
// stores nothing and returns false.
bool ApplyScaleValue(const QString& value, AppNativeProperty& property);
