#include "window/MainWindow.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/DeamonThreadMgr.h"
#include "core/DebugLog.h"
#include "core/DownldManager.h"
#include "core/FileRemoval.h"
#include "core/ProfileSettings.h"
#include "data/DataManager.h"
#include "platform/AvDeviceList.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QScreen>

namespace {

// The guide's edition: a user who saw an older one sees it again.
constexpr int kUserGuideCode = 1;

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setStyleSheet(QStringLiteral("#MainWindow{background:#f7f7f7;}"));
    setWindowTitle(QStringLiteral("纳维课堂"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &MainWindow::UpdateLoginProgress, this, &MainWindow::OnLoginProgress);
    connect(this, &MainWindow::Exit, this, &MainWindow::OnExit);
    connect(this, &MainWindow::CleanUp, this, &MainWindow::OnCleanUp);
    // Listed off the GUI thread from the start, so that the device check and
    // the engine of the first lesson find the devices listed.
    AvDeviceList::System();
}

MainWindow::~MainWindow()
{
    qDebug() << "into MainWindow::~MainWindow";
    Nexus::ReleaseInstance();
    delete m_pTrayIcon;
    delete m_pTrayMenu;
    qDebug() << "exit MainWindow::~MainWindow";
}

void MainWindow::RegisterNexusObjects()
{
    Nexus::Instance();
    Nexus::SetMainWindow(this);
    Nexus::SetPane(Nexus::Pane::LoadingUI, &m_loadingUI);
    Nexus::SetPane(Nexus::Pane::LoadingFailUI, &m_loadingFailUI);
    Nexus::SetPane(Nexus::Pane::SchoolEntryWidget, &m_schoolEntryWidget);
    Nexus::SetPane(Nexus::Pane::SchoolList, &m_schoolEntryWidget.UpcomingList());
    Nexus::SetPane(Nexus::Pane::HisSchoolList, &m_schoolEntryWidget.PastList());
    Nexus::SetPane(Nexus::Pane::TopArea, &m_topArea);
    Nexus::SetPane(Nexus::Pane::LeftArea, &m_leftArea);
    Nexus::SetPane(Nexus::Pane::MiddleArea, &m_middleArea);
    Nexus::SetPane(Nexus::Pane::WhiteBoardWidget, &m_middleArea.WhiteBoard());
    Nexus::SetPane(Nexus::Pane::Player, &m_rightArea.PlayerPane());
    Nexus::SetPane(Nexus::Pane::PresentationList, &m_middleArea.Presentations());
    Nexus::SetPane(Nexus::Pane::PaletteWidget, &m_middleArea.Palette());
    Nexus::SetPane(Nexus::Pane::RightArea, &m_rightArea);
    Nexus::SetPane(Nexus::Pane::RightMiddleArea, &m_rightMiddleArea);
    Nexus::SetPane(Nexus::Pane::ChatWidget, &m_rightArea.Chat());
    Nexus::SetPane(Nexus::Pane::MenuBar, &m_bottomArea.Bar());
    Nexus::SetPane(Nexus::Pane::UserList, &m_leftArea.Participants());
}

void MainWindow::InitUI()
{
    BuildTray();
    m_loginWidget.ShowLoginWindow();
    m_loginWidget.SetMainWindow(this);
}

void MainWindow::BuildTray()
{
    m_pTrayMenu = new QMenu;
    m_pActionOpen = new QAction(QStringLiteral("打开主界面"), m_pTrayMenu);
    m_pActionQuit = new QAction(QStringLiteral("退出"), m_pTrayMenu);
    m_pTrayMenu->addAction(m_pActionOpen);
    m_pTrayMenu->addSeparator();
    m_pTrayMenu->addAction(m_pActionQuit);
    connect(m_pActionOpen, &QAction::triggered, this, &MainWindow::OnActionOpenTriggered);
    connect(m_pActionQuit, &QAction::triggered, this, &MainWindow::OnActionQuitTriggered);

    m_pTrayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/resource/others/sorvi.ico")), this);
    m_pTrayIcon->setToolTip(QStringLiteral("纳维客户端"));
    m_pTrayIcon->setContextMenu(m_pTrayMenu);
    connect(m_pTrayIcon, &QSystemTrayIcon::activated, this, &MainWindow::onSystemTrayIconClicked);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_pTrayIcon->show();
    else
        qDebug() << "MainWindow::InitUI, no system tray on this desktop";
}

void MainWindow::onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger
        || reason == QSystemTrayIcon::MiddleClick)
        show();
}

void MainWindow::OnActionOpenTriggered()
{
    if (isHidden() && m_loginWidget.isHidden()) {
        setWindowState(Qt::WindowActive);
        show();
    }
}

void MainWindow::OnActionQuitTriggered()
{
    m_pTrayIcon->hide();
    m_bQuitFromTray = true;
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->SendUserLogoutMsg(1);
    OnExit();
    close();
    // Closing this window alone does not end the application while the
    // login window is open, and the user asked to quit.
    Nexus::Instance()->quit();
}

void MainWindow::OnRoomEntryToggle()
{
    m_roomEntryWidget.ShowOrHide();
}

// A close while another way out waits (its feedback dialog is up) is
// ignored: the window must not go from under that wait.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!BeginLeaving("closeEvent")) {
        event->ignore();
        return;
    }
    qDebug() << "into MainWindow::closeEvent";
    if (ProfileSettings* settings = Nexus::GetSettings())
        removeDirPath(settings->m_strCachePath);
    if (!m_bQuitFromTray) {
        OfferFeedback();
        if (m_pTrayIcon)
            m_pTrayIcon->hide();
        m_bottomArea.OnCleanUp();
        if (DataManager* dataManager = Nexus::GetDataManager())
            emit dataManager->SendUserLogoutMsg(1);
        QCoreApplication::quit();
        event->accept();
    }
    m_bLeaving = false;
    qDebug() << "exit MainWindow::closeEvent";
}

bool MainWindow::BeginLeaving(const char* what)
{
    if (m_bLeaving) {
        qDebug() << "MainWindow:" << what << "ignored, the lesson is being left already";
        return false;
    }
    m_bLeaving = true;
    return true;
}

// The feedback dialog of the own role when the service wants feedback: the
// rating of the student side, posted unless the user left it with
// "直接退出"; the teacher's dialog only while the data layer's
// teacher-feedback flag asks for it (being the teacher is no reason).
void MainWindow::OfferFeedback()
{
    DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || Nexus::GetDataPrepPhase() != DataPrepReady
        || !dataManager->CheckIfNeedUserFeedback())
        return;
    const int role = dataManager->m_dwUserRole;
    if (role >= RoleStudent) {
        m_userFeedBack.OnShowDialog();
        if (m_userFeedBack.exec() != QDialog::Accepted)
            m_userFeedBack.OnFeedbackAndDirectExt();
    } else if (role == RoleTeacher && dataManager->m_bTeacherFeedback) {
        m_teacherFeedBack.OnShowDialog();
        m_teacherFeedBack.exec();
    }
    if (!m_userFeedBack.isHidden())
        m_userFeedBack.OnHideDialog();
    if (!m_teacherFeedBack.isHidden())
        m_teacherFeedBack.OnHideDialog();
}

void MainWindow::LeaveWithFeedback()
{
    if (!BeginLeaving("LeaveWithFeedback"))
        return;
    OfferFeedback();
    m_bLeaving = false;
    emit Exit();
}

void MainWindow::CleanUpAreas()
{
    m_leftArea.OnCleanUp();
    m_middleArea.OnCleanUp();
    m_rightArea.OnCleanUp();
    m_bottomArea.OnCleanUp();
    m_topArea.OnCleanUp();
}

void MainWindow::OnCleanUp()
{
    qDebug() << "into MainWindow::OnCleanUp";
    DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || !BeginLeaving("OnCleanUp"))
        return;
    CleanUpAreas();
    // Queued to the data layer's thread in this order: the logout goes out
    // before the clean-up closes the connection.
    emit dataManager->SendUserLogoutMsg(1);
    Nexus::Instance()->CleanUp();
    emit Nexus::GetDownldManager()->CleanUp();
    emit Nexus::Instance()->LocalRefresh();
    emit dataManager->CleanUp();
    emit Nexus::GetDeamonThreadMgr()->Cleanup();
    emit dataManager->EnterRoom();
    QPixmapCache::clear();
    RegisterNexusObjects();
    m_bLeaving = false;
}

void MainWindow::OnDownloadCfgFinished()
{
    m_loginWidget.OnDownloadCfgFinished();
}

void MainWindow::ForceLayout()
{
    m_dwMainWinWidth = 0;
    SetupLayout();
}

void MainWindow::SetupLayout()
{
    if (isHidden() || (width() == m_dwMainWinWidth && height() == m_dwMainWinHeight))
        return;
    m_topArea.SetupLayout(this);
    if (m_loginWidget.isVisible())
        m_loginWidget.ShowLoginWindow();
    if (m_loadingFailUI.isVisible()) {
        m_loadingFailUI.SetupLayout(this, TopArea::kHeight);
    } else if (m_schoolEntryWidget.isVisible()) {
        m_schoolEntryWidget.SetupLayout(this, TopArea::kHeight);
    } else if (Nexus::GetDataPrepPhase() != DataPrepReady) {
        return; // the classroom is not complete yet: lay it out later
    } else {
        LayoutClassroom();
        show();
    }
    m_dwMainWinWidth = width();
    m_dwMainWinHeight = height();
}

void MainWindow::LayoutClassroom()
{
    m_leftArea.SetupLayout(this);
    m_middleArea.SetupLayout(this);
    m_rightArea.SetupLayout(this);
    m_rightMiddleArea.SetupLayout(this);
    m_bottomArea.SetupLayout(this);
}

void MainWindow::OnLayoutRefresh()
{
    m_topArea.SetupLayout(this);
    LayoutClassroom();
    m_dwMainWinHeight = height();
    m_dwMainWinWidth = width();
    show();
}

void MainWindow::HideClassroom()
{
    m_bottomArea.hide();
    m_middleArea.hide();
    m_leftArea.hide();
    m_rightArea.hide();
    m_rightMiddleArea.hide();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    qDebug() << "into MainWindow::resizeEvent, width:" << width() << ",height:" << height()
             << ",m_dwMainWinWidth:" << m_dwMainWinWidth
             << ",m_dwMainWinHeight:" << m_dwMainWinHeight;
    QWidget::resizeEvent(event);
    if (width() != m_dwMainWinWidth || height() != m_dwMainWinHeight)
        SetupLayout();
}

void MainWindow::ResetLoadingPage()
{
    m_loadingUI.setParent(nullptr);
    m_loadingUI.OnRendLoadingMsg(QString());
    m_loadingUI.OnValueChanged(0);
    m_loadingUI.hide();
}

void MainWindow::ShowLobby()
{
    m_schoolEntryWidget.SetupLayout(this, TopArea::kHeight);
}

void MainWindow::EnterLesson(ProfileSettings* settings, DataManager* dataManager)
{
    m_schoolEntryWidget.setParent(nullptr);
    m_schoolEntryWidget.hide();
    if (settings->m_bReEnterPending.exchange(false))
        Nexus::RestartCore();
    else
        emit dataManager->EnterRoom();
    m_loadingUI.SetupLayout(this, TopArea::kHeight);
}

void MainWindow::OnLoginProgress(int phase)
{
    qDebug() << "into MainWindow::OnLoginProgress, and phase:" << phase;
    ProfileSettings* settings = Nexus::GetSettings();
    DataManager* dataManager = Nexus::GetDataManager();
    if (!settings || !dataManager)
        return;
    settings->m_dwLoginPhase = phase;
    HideClassroom();
    m_topArea.SetupLayout(this);
    switch (phase) {
    case LoginPhaseLoggedIn: {
        m_loginWidget.hide();
        resize(1000, 640);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        move(area.center().x() - width() / 2, area.center().y() - height() / 2);
        show();
        ShowLobby();
        emit dataManager->ParallelShoolInfoRequest(dataManager->m_strSchoolId);
        break;
    }
    case LoginPhaseEnterByRoomPassword:
        m_roomEntryWidget.hide();
        EnterLesson(settings, dataManager);
        break;
    case LoginPhaseEnterFromLobby:
        EnterLesson(settings, dataManager);
        break;
    case LoginPhaseInClassroom:
        ResetLoadingPage();
        ForceLayout();
        break;
    case LoginPhaseEnterFailed:
        ResetLoadingPage();
        if (settings->m_bReEnterPending.exchange(false))
            Nexus::RestartCore();
        else
            Nexus::StartThreads();
        m_loadingFailUI.SetupLayout(this, TopArea::kHeight);
        break;
    case LoginPhaseBackAfterFailure:
        settings->m_bReEnterPending = true;
        m_loadingFailUI.setParent(nullptr);
        m_loadingFailUI.hide();
        ShowLobby();
        break;
    case LoginPhaseBackToLobby:
        ShowLobby();
        break;
    default:
        break;
    }
}

void MainWindow::OnExit()
{
    qDebug() << "into MainWindow::OnExit";
    ProfileSettings* settings = Nexus::GetSettings();
    DataManager* dataManager = Nexus::GetDataManager();
    if (!settings || !dataManager || !BeginLeaving("OnExit"))
        return;
    CleanUpAreas();
    // Queued to the data layer's thread in this order: the logout goes out
    // before the clean-up closes the connection.
    emit dataManager->SendUserLogoutMsg(1);
    Nexus::Instance()->CleanUp();
    emit Nexus::GetDownldManager()->CleanUp();
    emit Nexus::GetDeamonThreadMgr()->Cleanup();
    settings->m_bReEnterPending = true;
    emit Nexus::Instance()->LocalRefresh();
    emit dataManager->CleanUp();
    removeDirPath(settings->m_strCachePath);
    if (m_schoolEntryWidget.isHidden())
        OnLoginProgress(LoginPhaseBackToLobby);
    m_bLeaving = false;
}

void MainWindow::OnRenderUserGuide()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!Nexus::GetSettings() || !dataManager)
        return;
    const int role = dataManager->m_dwUserRole;
    const int shownCode = AppNativeProperty::GetUserGuideCode(role);
    qDebug() << "into OnRenderUserGuide, _userGuideCode:" << shownCode
             << "currentUserGuideCode:" << kUserGuideCode;
    if (shownCode >= kUserGuideCode)
        return;
    AppNativeProperty::SetUserGuideCode(role, kUserGuideCode);
    if (role >= RoleStudent)
        m_userGuide.SetCurrentRole(UserGuideWidget::RoleStudentSide);
    else if (role == RoleTeacher)
        m_userGuide.SetCurrentRole(UserGuideWidget::RoleTeacherSide);
    else
        return;
    m_userGuide.ShowGuide();
}

void MainWindow::OnLogFileCleanup(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return;
    qDebug() << "into MainWindow::OnLogFileCleanup,file size:" << info.size();
    if (info.size() > kMaxLogFileSize)
        removeDirPath(path);
}

void MainWindow::OnScreenShotSend(const QString& path)
{
    qDebug() << "into MainWindow::OnScreenShotSend, path:" << path;
    m_rightArea.Chat().OnUploadChatImage(path);
}

void MainWindow::OnCourseReportSend(const QString& path)
{
    qDebug() << "into MainWindow::OnCourseReportSend, path:" << path;
    m_rightArea.Chat().OnCourseReport(path);
}
