#pragma once

// Registers the compiled-in resource tree (:/resource/...). Safe to call
// more than once.
void RegisterResources();
