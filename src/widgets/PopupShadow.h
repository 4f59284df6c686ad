#pragma once

class ProfileSettings;
class QWidget;

// The grey shadow of a frameless popup, drawn by the widget itself.
void AddPopupShadow(QWidget* widget);
// The same where the pictures are drawn unscaled: a scaled picture set has
// no room for it. Without settings the popup stays without.
void AddPopupShadowIfUnscaled(QWidget* widget, const ProfileSettings* settings);
