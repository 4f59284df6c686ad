#pragma once

// Brings the client up in its fixed order, turns the event loop and takes
// the top-level objects down again. Returns the event loop's exit code.
int RunClient(int argc, char** argv);

// The client's font, "Microsoft YaHei UI" shown in Noto Sans CJK SC, for
// every widget. Needs the application object.
void ApplyClientFont();

class MainWindow;
class downLoadExeFile;
// An update the user declines leaves the login window to the user.
void ConnectUpdater(downLoadExeFile& updater, MainWindow& window);

// Callbacks of the screenshot tool: the path of a finished capture.
void OnScreenShotSendCallBack(const char* path);
void OnCourseReportSendCallBack(const char* path);
