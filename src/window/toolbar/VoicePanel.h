#pragma once

#include <QLabel>

class MenuBar;
class QPushButton;

// The popup above the tool bar's talk-mode button: free talk (the own
// audio always open) or hold ALT to talk. The mode is stored here, in one
// place, because the tool bar, the microphone meter and the ALT key
// handler all depend on it.
class VoicePanel : public QLabel
{
    Q_OBJECT

public:
    enum Mode
    {
        ModeFreeTalk = 1,
        ModeHoldAlt = 2,
    };

    explicit VoicePanel(QWidget* parent = nullptr);

    int VoiceMode() const { return m_dwVoiceMode; }
    // Sets the mode without any of the switch's effects (a new lesson).
    void SetVoiceMode(int mode) { m_dwVoiceMode = mode; }
    void SetOwner(MenuBar* owner) { m_pOwner = owner; }
    QPushButton* FreeTalkButton() const { return m_pFreeButton; }
    QPushButton* HoldAltButton() const { return m_pCmdButton; }
    // Builds the panel once.
    void UpdateUI();

signals:
    void ButtonWithCmdPress();

public slots:
    void ShowPanel();
    void OnButtonWithFreePress();
    void OnButtonWithCmdPress();

private:
    void Close();

    QPushButton* m_pFreeButton;
    QPushButton* m_pCmdButton;
    MenuBar* m_pOwner = nullptr;
    int m_dwVoiceMode = 0;
    bool m_bBuilt = false;
};
