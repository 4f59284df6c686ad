#pragma once

#include "platform/DeviceRecord.h"

#include <string>
#include <vector>

// Plain entry points into the RTC engine in use (RtcEngine::Instance()) for
// code that works with byte strings and integers. Texts are UTF-8 both ways.
// They keep no state. GUI thread only.

// `quality` 2 is the engine's high quality, which the recording dialogs use.
// The engine's result code: 0 when the recording started, so the dialogs
// can say when it did not.
int MacStartAudioRecording(const std::string& path, int quality);
void MacStopAudioRecording();

// True when the engine started mixing (its result code was 0).
bool MacStartAudioMixing(const std::string& path, bool loopback, bool replace, int cycle);
void MacStopAudioMixing();
void MacPauseAudioMixing();
void MacResumeAudioMixing();
void MacAdjustAudioMixingVolume(int volume);
// In milliseconds, as the engine answers.
int MacGetAudioMixingDuration();
int MacGetAudioMixingCurrentPosition();
void MacSetAudioMixingPosition(int position);

// Appends the engine's devices of `type`, in the engine's order, leaving the
// records already in `devices` alone. A device without an id is skipped:
// nothing could select it.
void MacEnumerateDevices(std::vector<DeviceRecord>& devices, int type);
// The id of the device of `type` in use; empty when the engine names none.
std::string MacGetDeviceId(int type);
// The engine's result code, 0 when the device was selected.
int MacSetDevice(int type, const std::string& deviceId);
