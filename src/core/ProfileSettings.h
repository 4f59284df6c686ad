#pragma once

#include "core/AppNativeProperty.h"
#include "core/ClassServerProperty.h"

// The values of the Profile that code beneath the application reads and
// writes: the server configuration and the native settings. The Profile
// itself (threads and workers) belongs to the application; the workers and
// the panes see only this part of it.
class ProfileSettings : public ClassServerProperty, public AppNativeProperty
{
};
