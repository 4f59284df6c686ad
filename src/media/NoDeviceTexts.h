#pragma once

// What a device list shows in place of devices when the system has none of
// its kind: the device dialog and the device check say it alike.
namespace NoDeviceTexts {

constexpr char kSpeaker[] = "暂无可用扬声器";
constexpr char kMicrophone[] = "暂无可用麦克风";
constexpr char kCamera[] = "暂无可用摄像头";

} // namespace NoDeviceTexts
