#pragma once

// Entry points of the screenshot tool. The tool lets the user pick a region
// of the screen, saves it as a PNG file in a temporary folder and hands the
// file's path (UTF-8) to the registered callback, on the GUI thread.

using ScreenShotCallback = void (*)(const char* path);

// The callback for captures made for the chat (target 0 of OpenScreenShot).
int SetScreenShotSend(ScreenShotCallback callback);
// The callback for courseware error reports (target 1 of OpenScreenShot).
int SetCourseReportSend(ScreenShotCallback callback);
// Opens the capture tool. Callers always pass 5 as `mode`.
int OpenScreenShot(int mode, int target);
// Closes the capture tool if it is open; nothing is delivered.
void DestoryScreenShot();
