/*
 * Switches the user between free talk and push-to-talk from a popup placed above the tool bar's
 * talk-mode button. ShowPanel puts the popup into the main window, builds it on first use and
 * positions it. A click stores the mode and closes the popup; if the mode changed and an owner is
 * set, the tool bar then lays itself out, starts or pauses the level measurement and applies the
 * microphone state. Without an owner the popup does not open, and a mode change is stored but goes
 * no further.
 */
#include "window/toolbar/VoicePanel.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "data/DataManager.h"
#include "widgets/FormPlacement.h"
#include "window/toolbar/MenuBar.h"

#include <QDebug>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Two buttons of 50 plus a 2 pixel gap make the height of 102; enlarging kButton alone would turn
// the layout's spacing negative.
constexpr QSize kPanel(150, 102);
constexpr QSize kButton(130, 50);
constexpr int kLeftOfButton = 20;

} // namespace

VoicePanel::VoicePanel(QWidget* parent)
    : QLabel(parent)
    , m_pFreeButton(new QPushButton)
    , m_pCmdButton(new QPushButton)
{
    m_pFreeButton->setCursor(Qt::PointingHandCursor);
    m_pCmdButton->setCursor(Qt::PointingHandCursor);
    connect(m_pFreeButton, &QPushButton::clicked, this, &VoicePanel::OnButtonWithFreePress);
    connect(m_pCmdButton, &QPushButton::clicked, this, &VoicePanel::OnButtonWithCmdPress);
    // Emitting the signal takes the same path as a click on the hold-ALT button.
    connect(this, &VoicePanel::ButtonWithCmdPress, this, &VoicePanel::OnButtonWithCmdPress);
    // Until the first opening builds the panel, the buttons belong to it.
    m_pFreeButton->setParent(this);
    m_pCmdButton->setParent(this);
    // An explicit hide keeps the popup closed when its parent is shown.
    hide();
}

void VoicePanel::UpdateUI()
{
    // A second pass would try to install another layout on a widget that already has one.
    if (m_bBuilt)
        return;
    qDebug() << "into VoicePanel::UpdateUI";
    setWindowFlags(Qt::FramelessWindowHint);
    resize(kPanel);
    m_pFreeButton->setFixedSize(kButton);
    m_pFreeButton->setStyleSheet(QStringLiteral(
        "QPushButton{background-color: rgb(255,255,255);border:1px solid rgb(233,233,233);"
        "color:#343434;}QPushButton:hover{background-color: rgb(244,244,244);"
        "border:1px solid rgb(233,233,233);color:#343434;}"));
    m_pFreeButton->setText(QStringLiteral("自由说话"));
    m_pCmdButton->setFixedSize(kButton);
    m_pCmdButton->setStyleSheet(QStringLiteral(
        "QPushButton{border:1px solid rgb(233,233,233);background-color: rgb(255,255,255);"
        "color:#343434;}QPushButton:hover{background-color: rgb(244,244,244);"
        "border:1px solid rgb(233,233,233);color:#343434;}"));
    m_pCmdButton->setText(QStringLiteral("按住ALT键说话"));
    // The panel is just the two buttons and a line between them: with the
    // layout's usual margins the lower button would reach out of it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(
        (kPanel.width() - kButton.width()) / 2, 0, (kPanel.width() - kButton.width()) / 2, 0);
    layout->setSpacing(kPanel.height() - 2 * kButton.height());
    layout->addWidget(m_pFreeButton);
    layout->addWidget(m_pCmdButton);
    m_bBuilt = true;
    qDebug() << "exit VoicePanel::UpdateUI";
}

// Opens only for a user who may speak and has not muted the microphone.
void VoicePanel::ShowPanel()
{
    qDebug() << "into VoicePanel::ShowPanel";
    // The same call toggles: it closes a popup that is already open.
    if (isVisible()) {
        Close();
        return;
    }
    const DataManager* dataManager = Nexus::GetDataManager();
    const ProfileSettings* settings = Nexus::GetSettings();
    if (!m_pOwner || !m_pOwner->MainWindow() || !dataManager || !settings
        || !(dataManager->Permission() & PermissionMicrophone) || settings->m_dwMicState == 1)
        return;
    QWidget* window = m_pOwner->MainWindow();
    AdoptChild(this, window);
    UpdateUI();
    const QWidget* anchor = m_pOwner->TalkModeButton();
    // Subtracting the two global positions gives the button's place inside the window, however
    // deeply it is nested. With the button at (400, 700) the popup goes to (380, 598), so its
    // bottom edge meets the button's top.
    const QPoint button = anchor->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    move(button.x() - kLeftOfButton, button.y() - height());
    show();
    raise();
}

void VoicePanel::Close()
{
    hide();
    lower();
}

void VoicePanel::OnButtonWithFreePress()
{
    qDebug() << "into VoicePanel::OnButtonWithFreePress";
    // The mode starts at 0, so the first click on either button counts as a change; choosing the
    // current mode again only closes the popup.
    const int oldMode = m_dwVoiceMode;
    m_dwVoiceMode = ModeFreeTalk;
    Close();
    if (oldMode == ModeFreeTalk || !m_pOwner)
        return;
    m_pOwner->SetupLayout(Nexus::GetMainWindow());
    m_pOwner->StartAudioMeasureCmd(MenuBar::MeasureStart);
    m_pOwner->ApplyMicrophone();
}

void VoicePanel::OnButtonWithCmdPress()
{
    qDebug() << "into VoicePanel::OnButtonWithCmdPress";
    const int oldMode = m_dwVoiceMode;
    m_dwVoiceMode = ModeHoldAlt;
    Close();
    if (oldMode == ModeHoldAlt || !m_pOwner)
        return;
    // The new mode is already stored here, because the tool bar depends on it during these calls.
    m_pOwner->SetupLayout(Nexus::GetMainWindow());
    m_pOwner->StartAudioMeasureCmd(MenuBar::MeasurePause); // tells the end of the speech
    m_pOwner->ApplyMicrophone();
}
