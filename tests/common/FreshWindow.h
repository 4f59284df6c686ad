#pragma once

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ScaleTable.h"
#include "window/MainWindow.h"

#include <QString>

#include <memory>

namespace nvclass::test {

// A fresh registry and a main window at the scale the tests draw at, its
// panes built and registered: what a window test starts from. (A client
// builds the lobby's pages and the lesson's panes later, when the user
// gets to them; asking for one of each builds and registers its group.)
inline std::unique_ptr<MainWindow> FreshMainWindow()
{
    Nexus::ReleaseInstance();
    Nexus::Instance()->Starting();
    ApplyScaleValue(QStringLiteral("1.5"), *Nexus::GetProfile());
    auto window = std::make_unique<MainWindow>();
    window->RegisterNexusObjects();
    window->Lobby();
    window->Left();
    return window;
}

} // namespace nvclass::test
