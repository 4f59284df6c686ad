#pragma once

#include <QWidget>

namespace nvclass::test {

// A bare window that answers the registry's relays to the main window, for
// tests that need a main window to place panes in but none of its work.
class FakeMainWindow : public QWidget
{
    Q_OBJECT
signals:
    void UpdateLoginProgress(int phase);
public slots:
    void OnLoginProgress(int) { }
    void Exit() { }
    void ForceLayout() { }
    void OnDownloadCfgFinished() { }
    void OnRenderUserGuide() { }
};

} // namespace nvclass::test
