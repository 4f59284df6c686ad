#pragma once

#include "window/MainWindow.h"

#include <functional>
#include <memory>

class QPushButton;
class QString;
class QWidget;

namespace nvclass::test {

// The client's windows as start-up makes them, against the service at
// `serviceUrl`: the registry and its threads, a hidden 1000 x 640 main
// window and the login window. Returns once the server configuration has
// been read (null when it was not within 10 s).
std::unique_ptr<MainWindow> StartClientWindow(const QString& serviceUrl);

// Logs in through the login window; true once the lobby's lessons are in.
// `filledIn` runs once the account is typed, before the login is sent.
bool LogIn(MainWindow& window, const QString& user, const QString& password,
    const std::function<void()>& filledIn = {});
// Enters the lesson `sessionId` of the lobby's school; true once the
// classroom is shown.
bool EnterLesson(const QString& sessionId);
// The teacher's window in lesson 10001, shown at 1366 x 768 (null when the
// login or the entry failed).
std::unique_ptr<MainWindow> TeachersLesson(const QString& serviceUrl);

// The first button under `root` on screen that reads `text`; null when none.
QPushButton* VisibleButton(QWidget& root, const QString& text);

// The frames the video tile of `uid` in the window's video pane has
// painted; 0 while no such tile is on show.
quint64 PaintedFrames(MainWindow& window, int uid);

// Saves `widget` as the README tour's picture `name` when NVCLASS_TOUR_DIR
// names the folder for them; the first lesson's guide is left first.
void SaveTour(MainWindow& window, QWidget& widget, const QString& name);

} // namespace nvclass::test
