#pragma once

#include "window/MainWindow.h"

#include <memory>

class QString;

namespace nvclass::test {

// The client's windows as start-up makes them, against the service at
// `serviceUrl`: the registry and its threads, a hidden 1000 x 640 main
// window and the login window. Returns once the server configuration has
// been read (null when it was not within 10 s).
std::unique_ptr<MainWindow> StartClientWindow(const QString& serviceUrl);

} // namespace nvclass::test
