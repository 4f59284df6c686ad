#pragma once

#include "window/titlebar/AppSettingManager.h"

#include <QLabel>

class DeviceTest;
class QPushButton;
class TechSupportWidget;

// The 40-pixel strip across the top of the main window. In the classroom
// (room data complete) it shows the way back to the lesson list, the
// lesson's name, the device check, refresh, support and settings; before
// that the logo and the product's name, and in the lobby the support icon
// and the room password button.
class TitleBar : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    explicit TitleBar(QWidget* parent = nullptr);

    // Takes the full width of `host` (the main window) and applies the
    // layout of the current phase.
    void SetupLayout(QWidget* host);
    // The lesson's name in the classroom layout, the product's otherwise.
    QString Title() const;
    AppSettingManager& SettingsDialog() { return m_settingsDialog; }
    // Null until the support icon was first used.
    TechSupportWidget* SupportPopup() const { return m_pSupportPopup; }
    // Null until the device check was first asked for.
    DeviceTest* DeviceCheck() const { return m_pDeviceTest; }

signals:
    // Asks for the device check, which always opens through the title bar.
    void ShowAVTestDialog();

public slots:
    // Shows the support popup, or hides it when it is shown.
    void ShowTechSupWidget();
    void OnShowAVTestDialog();
    // Opens the device check at its first step with the devices listed
    // anew, or closes it when it is shown.
    void ShowDeviceTestWidget();
    // The back button: the room password dialog in the lobby, leaving the
    // lesson in the classroom.
    void Exit();
    // Leaves the lesson and enters it again.
    void Refresh();

private:
    void BuildButtons();
    void SetLayout4TitleBar(bool lobbyPhase);
    void SetLayout4Lobby(bool lobbyPhase);
    void PlaceSupportButton(int x);
    void PlaceLessonLabel();
    void PlaceSupportPopup();

    QLabel* m_pLessonLabel;
    QPushButton* m_pSettingsButton;
    QPushButton* m_pSupportButton;
    QPushButton* m_pRefreshButton;
    QPushButton* m_pSeparator;
    QPushButton* m_pBackButton;
    QPushButton* m_pLogo;
    QPushButton* m_pProductName;
    QPushButton* m_pDeviceCheckButton;
    AppSettingManager m_settingsDialog;
    TechSupportWidget* m_pSupportPopup = nullptr;
    DeviceTest* m_pDeviceTest = nullptr;
    QWidget* m_pHost = nullptr;
};
