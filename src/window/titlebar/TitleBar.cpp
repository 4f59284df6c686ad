/*
 * Runs the bar along the top of the window: it arranges one fixed set of child widgets for the
 * current phase and answers their clicks. SetupLayout picks one of two layouts by whether the
 * lesson data is ready, and each has a variant for the lobby phase. Since the widgets are shared,
 * a layout must show, hide and restyle whatever the other may have changed. The support popup and
 * the device check are created on first use with m_pHost as parent, so SetupLayout has to supply a
 * host before those buttons do anything.
 */
#include "window/titlebar/TitleBar.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "core/Utilities.h"
#include "data/DataManager.h"
#include "media/DeviceTest.h"
#include "widgets/FormPlacement.h"
#include "widgets/PopupDismissal.h"
#include "widgets/ResizeFollower.h"
#include "window/MainWindow.h"
#include "window/titlebar/TechSupportWidget.h"

#include <QDebug>
#include <QPushButton>

namespace {

constexpr QSize kIcon(20, 20);
constexpr QSize kTextButton(56, 36);
// Icons and text buttons share one middle line: 10 + 20 / 2 and 2 + 36 / 2 are both 20. Changing
// one height or offset means adjusting its partner.
constexpr int kIconY = 10;
constexpr int kTextY = 2;
constexpr int kLessonLabelWidth = 222;
// Two pixels narrower than the label, so the shortened name fits inside it.
constexpr int kLessonElideWidth = 220;

const char kTextButtonStyle[] = "QPushButton{color: rgba(81,85,102,0.7);font: 14px Microsoft YaHei;"
                                "background:rgba(0,0,0,0);border:0px solid blue;}"
                                "QPushButton::hover{color:#f44b4b;font: 14px Microsoft YaHei;"
                                "background:rgba(255,255,255,0);border:0px solid blue;}";

// An image button's style: its picture, and another under the pointer.
QString TitleButtonStyle(const QString& normal, const QString& hover)
{
    // The two-argument arg() fills both places in one pass, so a %1 inside a path survives.
    // SetLayout4TitleBar relies on this when it passes paths with their own %1 and gives the
    // result to WithScaleLabel.
    return QStringLiteral("QPushButton{image: url(%1);border:0px;}"
                          "QPushButton::hover{image: url(%2);border:0px;}")
        .arg(normal, hover);
}

// Ends with show() because the other layout may have hidden the item.
void Place(QWidget* item, QWidget* bar, const QRect& geometry)
{
    AdoptChild(item, bar);
    item->setGeometry(geometry);
    item->show();
}

} // namespace

TitleBar::TitleBar(QWidget* parent)
    : QLabel(parent)
    , m_pLessonLabel(new QLabel(this))
    , m_pSettingsButton(new QPushButton(this))
    , m_pSupportButton(new QPushButton(this))
    , m_pRefreshButton(new QPushButton(this))
    , m_pSeparator(new QPushButton(this))
    , m_pBackButton(new QPushButton(this))
    , m_pLogo(new QPushButton(this))
    , m_pProductName(new QPushButton(QStringLiteral("纳维课堂"), this))
    , m_pDeviceCheckButton(new QPushButton(QStringLiteral("设备检测"), this))
{
    BuildButtons();
    connect(m_pSupportButton, &QPushButton::clicked, this, &TitleBar::ShowTechSupWidget);
    connect(m_pBackButton, &QPushButton::clicked, this, &TitleBar::Exit);
    connect(m_pRefreshButton, &QPushButton::clicked, this, &TitleBar::Refresh);
    connect(m_pDeviceCheckButton, &QPushButton::clicked, this, &TitleBar::ShowAVTestDialog);
    // The click is relayed through the bar's own signal, so emitting ShowAVTestDialog from
    // elsewhere opens the check in the same way.
    connect(this, &TitleBar::ShowAVTestDialog, this, &TitleBar::OnShowAVTestDialog);
    connect(m_pSettingsButton, &QPushButton::clicked, &m_settingsDialog,
        &AppSettingManager::ShowDialog);
}

void TitleBar::BuildButtons()
{
    const struct
    {
        QWidget* item;
        const char* name;
    } items[] = { { m_pLessonLabel, "lessonLabel" }, { m_pSettingsButton, "settingsButton" },
        { m_pSupportButton, "supportButton" }, { m_pRefreshButton, "refreshButton" },
        { m_pSeparator, "separator" }, { m_pBackButton, "backButton" }, { m_pLogo, "logo" },
        { m_pProductName, "productName" }, { m_pDeviceCheckButton, "deviceCheckButton" } };
    for (const auto& [item, name] : items)
        item->setObjectName(QString::fromLatin1(name));
    for (QPushButton* button : { m_pBackButton, m_pRefreshButton, m_pDeviceCheckButton,
             m_pSupportButton, m_pSettingsButton })
        button->setCursor(Qt::PointingHandCursor);
    for (QPushButton* button : { m_pBackButton, m_pRefreshButton, m_pSupportButton,
             m_pSettingsButton, m_pLogo, m_pSeparator, m_pProductName })
        button->setFocusPolicy(Qt::NoFocus);
    m_pLessonLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The lesson name is data, so markup in it is shown as typed and not interpreted.
    m_pLessonLabel->setTextFormat(Qt::PlainText);
    m_pLessonLabel->setStyleSheet(
        QStringLiteral("color: rgba(81,85,102,0.7);font: 14px Microsoft YaHei;;"
                       "background:rgba(0,0,0,0);border:0px;"));
    // The separator is a button used as a picture; the same image for both states keeps it from
    // changing under the pointer.
    m_pSeparator->setStyleSheet(
        TitleButtonStyle(QStringLiteral(":resource/titlebar/nav_icon_line_normal.png"),
            QStringLiteral(":resource/titlebar/nav_icon_line_normal.png")));
    m_pRefreshButton->setStyleSheet(
        TitleButtonStyle(QStringLiteral(":resource/titlebar/normal_nav_icon_refresh_normal.png"),
            QStringLiteral(":resource/titlebar/normal_nav_icon_refresh_hover.png")));
    m_pRefreshButton->setToolTip(QStringLiteral("刷新"));
    m_pSupportButton->setStyleSheet(
        TitleButtonStyle(QStringLiteral(":resource/titlebar/navr_icon_help_default.png"),
            QStringLiteral(":resource/titlebar/navr_icon_help_default_hover.png")));
    m_pSupportButton->setToolTip(QStringLiteral("技术支持"));
    m_pSettingsButton->setToolTip(QStringLiteral("高级设置"));
    m_pDeviceCheckButton->setStyleSheet(QString::fromLatin1(kTextButtonStyle));
    m_pLogo->setStyleSheet(TitleButtonStyle(QStringLiteral(":resource/titlebar/normal-logo.png"),
        QStringLiteral(":resource/titlebar/normal-logo.png")));
}

// Can be called again whenever the phase or the host's width changes, as it works everything out
// afresh. A null host leaves the bar as it was.
void TitleBar::SetupLayout(QWidget* host)
{
    if (!host)
        return;
    m_pHost = host;
    AdoptChild(this, host);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("_TOOL_BAR_"));
    // Has to precede the layouts, which place their right-hand items from width().
    setGeometry(0, 0, host->width(), kHeight);
    const bool lobbyPhase = Nexus::IsLobbyPhase();
    if (Nexus::GetDataPrepPhase() == DataPrepReady)
        SetLayout4TitleBar(lobbyPhase);
    else
        SetLayout4Lobby(lobbyPhase);
}

// The right-hand items are counted back from the bar's width. At 1000 wide outside the lobby
// phase, the device check starts at 806, refresh at 880, support at 920 and settings at 960. In
// the lobby phase support alone remains and takes the place at 960.
void TitleBar::SetLayout4TitleBar(bool lobbyPhase)
{
    const int w = width();
    setStyleSheet(QStringLiteral("#_TOOL_BAR_{background-color:#FAFBFC;border:0px;"
                                 "border-bottom-width: 1px;border-bottom-color: #dadbdc;"
                                 "border-bottom-style: solid;}"));
    // Set here and not in BuildButtons, because the lobby layout turns this same button into a
    // text button; picture, text and tooltip all have to be put back.
    m_pBackButton->setStyleSheet(
        TitleButtonStyle(QStringLiteral(":resource/titlebar/school_list.png"),
            QStringLiteral(":resource/titlebar/school_list_hover.png")));
    m_pBackButton->setText(QString());
    m_pBackButton->setToolTip(QStringLiteral("返回课表"));
    Place(m_pBackButton, this, QRect(QPoint(15, kIconY), kIcon));
    m_pProductName->setStyleSheet(
        QStringLiteral("color: rgba(81,85,102,0.7);font: 18px Microsoft YaHei;"
                       "background:rgba(0,0,0,0);border:0px;"));
    Place(m_pProductName, this, QRect(50, kTextY, 73, 36));
    Place(m_pSeparator, this, QRect(129, kTextY, 28, 36));
    Place(m_pLessonLabel, this, QRect(163, kTextY, kLessonLabelWidth, 36));
    PlaceLessonLabel();
    m_pLogo->hide();
    if (lobbyPhase) {
        m_pSettingsButton->hide();
        m_pRefreshButton->hide();
        m_pDeviceCheckButton->hide();
        PlaceSupportButton(w - 40);
    } else {
        m_pDeviceCheckButton->setToolTip(QString());
        Place(m_pDeviceCheckButton, this, QRect(QPoint(w - 194, kTextY), kTextButton));
        Place(m_pRefreshButton, this, QRect(QPoint(w - 120, kIconY), kIcon));
        PlaceSupportButton(w - 80);
        // The picture's folder depends on the scale, so the style is made again at each layout.
        m_pSettingsButton->setStyleSheet(WithScaleLabel(
            TitleButtonStyle(QStringLiteral(":resource/menubar/%1/footer_icon_set_normal.png"),
                QStringLiteral(":resource/menubar/%1/footer_icon_set_hover.png")),
            Nexus::GetSettings()));
        Place(m_pSettingsButton, this, QRect(QPoint(w - 40, kIconY), kIcon));
    }
    show();
    qDebug() << "SetLayout4TitleBar show ok.";
}

void TitleBar::PlaceLessonLabel()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    const QString name = dataManager ? dataManager->m_strLessonName.get() : QString();
    // Applies the style sheet's font now. Without it the width could be measured with the default
    // font and the name cut at the wrong place.
    m_pLessonLabel->ensurePolished();
    // An absent data manager gives an empty name, which clears the label.
    m_pLessonLabel->setText(ElideToWidth(m_pLessonLabel->font(), name, kLessonElideWidth));
}

void TitleBar::PlaceSupportButton(int x)
{
    Place(m_pSupportButton, this, QRect(QPoint(x, kIconY), kIcon));
}

void TitleBar::SetLayout4Lobby(bool lobbyPhase)
{
    setStyleSheet(
        QStringLiteral("#_TOOL_BAR_{background:rgb(255, 255, 255);border:0px solid blue;}"));
    // The list type is spelled out because labels and buttons are mixed, and no common pointer
    // type could be deduced.
    for (QWidget* item : std::initializer_list<QWidget*> { m_pSeparator, m_pRefreshButton,
             m_pSettingsButton, m_pDeviceCheckButton, m_pLessonLabel })
        item->hide();
    // In the lobby phase the back button becomes a text entry beside the support icon: on a bar
    // 1000 wide it covers 888 to 944 and the icon starts at 960. Otherwise both are hidden,
    // leaving the logo and the product name.
    if (lobbyPhase) {
        PlaceSupportButton(width() - 40);
        m_pBackButton->setStyleSheet(QString::fromLatin1(kTextButtonStyle));
        m_pBackButton->setText(QStringLiteral("密码登录"));
        m_pBackButton->setToolTip(QString());
        Place(m_pBackButton, this, QRect(QPoint(width() - 112, kTextY), kTextButton));
    } else {
        m_pSupportButton->hide();
        m_pBackButton->hide();
    }
    Place(m_pLogo, this, QRect(QPoint(15, kIconY), kIcon));
    // Without a border of its own the button's frame is drawn, and drawn
    // black under a transparent background.
    m_pProductName->setStyleSheet(lobbyPhase
            ? QStringLiteral("color: rgba(81,85,102,0.7);font: 15px Microsoft YaHei;"
                             "background:rgba(0,0,0,0);border:0px;")
            : QStringLiteral("color: #333333;font: 15px Microsoft YaHei;"
                             "background:rgba(0,0,0,0);border:0px;"));
    Place(m_pProductName, this, QRect(45, kTextY, 61, 36));
    show();
}

QString TitleBar::Title() const
{
    // isHidden() looks at the label's own state, so the answer does not depend on whether the
    // window is on screen. The lesson text comes back as displayed, possibly shortened.
    return m_pLessonLabel->isHidden() ? m_pProductName->text() : m_pLessonLabel->text();
}

// Toggles the popup. It is created at the first click and then kept, so later clicks hide or show
// the same object.
void TitleBar::ShowTechSupWidget()
{
    if (!m_pHost)
        return;
    if (!m_pSupportPopup) {
        m_pSupportPopup = new TechSupportWidget(m_pHost);
        m_pSupportPopup->hide();
        // A popup, not a dialog: Escape or a press elsewhere (the settings
        // button among them) puts it away; its own button toggles it.
        new PopupDismissal(m_pSupportPopup, { m_pSupportButton });
        ResizeFollower::Attach(m_pSupportPopup, [this] { PlaceSupportPopup(); });
    }
    if (!m_pSupportPopup->isHidden()) {
        m_pSupportPopup->lower();
        m_pSupportPopup->hide();
        return;
    }
    // Run at every opening to refresh the network line and the scaled picture. It also fixes the
    // popup's size and shows it, after which the popup is centred and raised above its siblings.
    m_pSupportPopup->SetLayout();
    PlaceSupportPopup();
    m_pSupportPopup->show();
    m_pSupportPopup->raise();
}

// Needs both the host and the popup. A host 1000 wide gives x = (1000 - 359) / 2 = 320; taking
// kHeight off vertically puts the popup half a bar's height above the true middle.
void TitleBar::PlaceSupportPopup()
{
    m_pSupportPopup->move((m_pHost->width() - TechSupportWidget::kSize.width()) / 2,
        (m_pHost->height() - TechSupportWidget::kSize.height() - kHeight) / 2);
}

void TitleBar::OnShowAVTestDialog()
{
    ShowDeviceTestWidget();
}

void TitleBar::ShowDeviceTestWidget()
{
    if (!m_pHost)
        return;
    // Both popups are centred on the host, so an open support popup would overlap the device
    // check.
    if (m_pSupportPopup && !m_pSupportPopup->isHidden())
        m_pSupportPopup->hide();
    if (!m_pDeviceTest) {
        m_pDeviceTest = new DeviceTest(m_pHost);
        m_pDeviceTest->move((m_pHost->width() - m_pDeviceTest->width()) / 2,
            (m_pHost->height() - m_pDeviceTest->height() - kHeight) / 2);
        // Leaves a new check hidden, so the test below takes the opening path on the first call as
        // well.
        m_pDeviceTest->HideDialog();
    }
    if (m_pDeviceTest->isHidden()) {
        // Devices are listed again at each opening, before the dialog appears, since they may have
        // been plugged in or removed meanwhile.
        m_pDeviceTest->RefreshAllDevices();
        m_pDeviceTest->OnBtnAudioOutClicked();
        m_pDeviceTest->ShowDialog();
        return;
    }
    // Put away, the check keeps no device open: a camera or a microphone
    // left running behind the lesson would be unseen.
    m_pDeviceTest->HideDialog();
}

// One button with two meanings, decided by the phase at the time of the click: in the lobby phase
// it switches the room entry, otherwise it leaves through LeaveWithFeedback, provided there is a
// data manager.
void TitleBar::Exit()
{
    qDebug() << "into TitleBar::Exit";
    auto* window = qobject_cast<MainWindow*>(Nexus::GetMainWindow());
    if (!window)
        return;
    if (Nexus::IsLobbyPhase()) {
        window->OnRoomEntryToggle();
        return;
    }
    if (Nexus::GetDataManager())
        window->LeaveWithFeedback();
}

// Does no work itself: it emits the main window's CleanUp signal, and does nothing when the main
// window is not a MainWindow.
void TitleBar::Refresh()
{
    if (auto* window = qobject_cast<MainWindow*>(Nexus::GetMainWindow()))
        emit window->CleanUp();
}
