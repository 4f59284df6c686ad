#include "window/MainWindow.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/DeamonThreadMgr.h"
#include "core/DebugLog.h"
#include "core/DownldManager.h"
#include "core/FileRemoval.h"
#include "core/ProfileSettings.h"
#include "core/DesktopOpen.h"
#include "data/DataManager.h"
#include "platform/AvDeviceList.h"
#include "window/notices/NoticeTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QScreen>

#include <utility>

namespace {

// The guide's edition: a user who saw an older one sees it again.
constexpr int kUserGuideCode = 1;

} // namespace

struct MainWindow::LobbyPages
{
    TopArea top;
    LoadingUI loading;
    LoadingFailUI loadingFailure;
    RoomEntryWidget roomEntry;
    SchoolEntryWidget lobby;
};

struct MainWindow::LessonPanes
{
    BottomArea bottom;
    MiddleArea middle;
    LeftArea left;
    RightArea right;
    RightMiddleArea videoStrip;
    UserFeedBack rating;
    TeacherFeedBack teacherRating;
    UserGuideWidget guide;
};

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("纳维课堂"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &MainWindow::UpdateLoginProgress, this, &MainWindow::OnLoginProgress);
    connect(this, &MainWindow::Exit, this, &MainWindow::OnExit);
    connect(this, &MainWindow::CleanUp, this, &MainWindow::OnCleanUp);
    DesktopOpen::SetFailureHandler(
        [this](DesktopOpen::Failure failure) { ShowOpenFailure(failure); });
}

MainWindow::~MainWindow()
{
    qDebug() << "into MainWindow::~MainWindow";
    DesktopOpen::SetFailureHandler({});
    Nexus::ReleaseInstance();
    delete m_pTrayIcon;
    delete m_pTrayMenu;
    qDebug() << "exit MainWindow::~MainWindow";
}

void MainWindow::RegisterNexusObjects()
{
    Nexus::Instance();
    Nexus::SetMainWindow(this);
    if (m_pPages)
        RegisterPages();
    if (m_pLesson)
        RegisterLesson();
}

void MainWindow::RegisterPages()
{
    LobbyPages& pages = *m_pPages;
    Nexus::SetPane(Nexus::Pane::LoadingUI, &pages.loading);
    Nexus::SetPane(Nexus::Pane::LoadingFailUI, &pages.loadingFailure);
    Nexus::SetPane(Nexus::Pane::SchoolEntryWidget, &pages.lobby);
    Nexus::SetPane(Nexus::Pane::SchoolList, &pages.lobby.UpcomingList());
    Nexus::SetPane(Nexus::Pane::HisSchoolList, &pages.lobby.PastList());
    Nexus::SetPane(Nexus::Pane::TopArea, &pages.top);
}

void MainWindow::RegisterLesson()
{
    LessonPanes& lesson = *m_pLesson;
    Nexus::SetPane(Nexus::Pane::LeftArea, &lesson.left);
    Nexus::SetPane(Nexus::Pane::MiddleArea, &lesson.middle);
    Nexus::SetPane(Nexus::Pane::WhiteBoardWidget, &lesson.middle.WhiteBoard());
    Nexus::SetPane(Nexus::Pane::Player, &lesson.right.PlayerPane());
    Nexus::SetPane(Nexus::Pane::PresentationList, &lesson.middle.Presentations());
    Nexus::SetPane(Nexus::Pane::PaletteWidget, &lesson.middle.Palette());
    Nexus::SetPane(Nexus::Pane::RightArea, &lesson.right);
    Nexus::SetPane(Nexus::Pane::RightMiddleArea, &lesson.videoStrip);
    Nexus::SetPane(Nexus::Pane::ChatWidget, &lesson.right.Chat());
    Nexus::SetPane(Nexus::Pane::MenuBar, &lesson.bottom.Bar());
    Nexus::SetPane(Nexus::Pane::UserList, &lesson.left.Participants());
}

// The window's first page is the login window. What comes after it costs
// several times as much to build and to style (the lesson's panes with
// their pictures and media engine above all), and every widget built is
// styled at the next turn of the event loop, hidden or not: the start-up's
// wait for the version check would pay for all of it. So the pages after
// the login window are built once the user has logged in, the lesson's
// panes when the first lesson is entered.
MainWindow::LobbyPages& MainWindow::Pages()
{
    if (!m_pPages) {
        m_pPages = std::make_unique<LobbyPages>();
        if (Nexus::GetMainWindow() == this)
            RegisterPages();
    }
    return *m_pPages;
}

// The devices are listed from then on too, off the GUI thread, so that the
// device check and the engine find them listed.
MainWindow::LessonPanes& MainWindow::Lesson()
{
    if (!m_pLesson) {
        m_pLesson = std::make_unique<LessonPanes>();
        m_pLesson->guide.SetTargetFinder(
            [this](const QString& area) { return GuideTargets(area); });
        connect(&m_pLesson->guide, &UserGuideWidget::Closed, this,
            &MainWindow::OnUserGuideClosed);
        if (Nexus::GetMainWindow() == this)
            RegisterLesson();
        AvDeviceList::System();
    }
    return *m_pLesson;
}

LoadingUI& MainWindow::Loading()
{
    return Pages().loading;
}

LoadingFailUI& MainWindow::LoadingFailure()
{
    return Pages().loadingFailure;
}

TopArea& MainWindow::Top()
{
    return Pages().top;
}

SchoolEntryWidget& MainWindow::Lobby()
{
    return Pages().lobby;
}

RoomEntryWidget& MainWindow::RoomEntry()
{
    return Pages().roomEntry;
}

BottomArea& MainWindow::Bottom()
{
    return Lesson().bottom;
}

MiddleArea& MainWindow::Middle()
{
    return Lesson().middle;
}

LeftArea& MainWindow::Left()
{
    return Lesson().left;
}

RightArea& MainWindow::Right()
{
    return Lesson().right;
}

RightMiddleArea& MainWindow::VideoStrip()
{
    return Lesson().videoStrip;
}

UserFeedBack& MainWindow::RatingDialog()
{
    return Lesson().rating;
}

TeacherFeedBack& MainWindow::TeacherDialog()
{
    return Lesson().teacherRating;
}

UserGuideWidget& MainWindow::Guide()
{
    return Lesson().guide;
}

void MainWindow::AfterUserGuide(std::function<void()> step)
{
    if (m_pLesson && (!m_pLesson->guide.isHidden() || m_bGuideAside))
        m_afterGuide.push_back(std::move(step));
    else
        step();
}

// The check and its invitation lie over the classroom as the guide does:
// shown together, one would hide the other. Once per process: the teaching
// side gets the check itself, a student on the client's first run an
// invitation to it.
void MainWindow::OfferDeviceCheck()
{
    DataManager* dataManager = Nexus::GetDataManager();
    ProfileSettings* settings = Nexus::GetSettings();
    if (!dataManager || !settings)
        return;
    const bool teacher = dataManager->m_dwUserRole == RoleTeacher;
    if (settings->m_bDeviceCheckOffered || !(teacher || settings->m_bFirstRun))
        return;
    settings->m_bDeviceCheckOffered = true;
    AfterUserGuide([teacher] {
        QObject* menuBar = Nexus::GetPane(Nexus::Pane::MenuBar);
        if (teacher && menuBar)
            QMetaObject::invokeMethod(menuBar, "ShowAVTestDialog");
        else if (!teacher)
            Nexus::Instance()->OnShowNotice(NoticeDeviceCheckInvitation);
    });
}

void MainWindow::OnUserGuideClosed()
{
    for (const std::function<void()>& step : std::exchange(m_afterGuide, {}))
        step();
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
    RoomEntry().ShowOrHide();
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
        if (!OfferFeedback()) {
            event->ignore();
            m_bLeaving = false;
            qDebug() << "MainWindow::closeEvent, back to the lesson";
            return;
        }
        if (m_pTrayIcon)
            m_pTrayIcon->hide();
        if (m_pLesson)
            m_pLesson->bottom.OnCleanUp();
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
// False when the user went back to the lesson from the dialog. A first
// lesson's guide steps aside for the dialog, and comes back with the lesson.
bool MainWindow::OfferFeedback()
{
    DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || Nexus::GetDataPrepPhase() != DataPrepReady
        || !dataManager->CheckIfNeedUserFeedback())
        return true;
    const int role = dataManager->m_dwUserRole;
    UserFeedBack& rating = RatingDialog();
    TeacherFeedBack& teacherRating = TeacherDialog();
    const bool rated = role >= RoleStudent;
    if (!rated && !(role == RoleTeacher && dataManager->m_bTeacherFeedback))
        return true;
    UserGuideWidget& guide = Guide();
    m_bGuideAside = guide.isVisible();
    if (m_bGuideAside)
        guide.hide();
    ExitFeedbackDialog& dialog = rated ? static_cast<ExitFeedbackDialog&>(rating) : teacherRating;
    if (rated)
        rating.OnShowDialog();
    else
        teacherRating.OnShowDialog();
    const int outcome = dialog.exec();
    if (rated && outcome != QDialog::Accepted && outcome != ExitFeedbackDialog::BackToLesson)
        rating.OnFeedbackAndDirectExt();
    if (!rating.isHidden())
        rating.OnHideDialog();
    if (!teacherRating.isHidden())
        teacherRating.OnHideDialog();
    const bool back = outcome == ExitFeedbackDialog::BackToLesson;
    if (std::exchange(m_bGuideAside, false) && back) {
        guide.show();
        guide.raise();
        guide.FollowWindow();
    }
    return !back;
}

void MainWindow::LeaveWithFeedback()
{
    if (!BeginLeaving("LeaveWithFeedback"))
        return;
    const bool leave = OfferFeedback();
    m_bLeaving = false;
    if (leave)
        emit Exit();
}

void MainWindow::CleanUpAreas()
{
    if (m_pLesson) {
        m_pLesson->left.OnCleanUp();
        m_pLesson->middle.OnCleanUp();
        m_pLesson->right.OnCleanUp();
        m_pLesson->bottom.OnCleanUp();
    }
    if (m_pPages)
        m_pPages->top.OnCleanUp();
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
    LobbyPages& pages = Pages();
    pages.top.SetupLayout(this);
    if (m_loginWidget.isVisible())
        m_loginWidget.ShowLoginWindow();
    if (pages.loadingFailure.isVisible()) {
        pages.loadingFailure.SetupLayout(this, TopArea::kHeight);
    } else if (pages.lobby.isVisible()) {
        pages.lobby.SetupLayout(this, TopArea::kHeight);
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
    LessonPanes& lesson = Lesson();
    lesson.left.SetupLayout(this);
    lesson.middle.SetupLayout(this);
    lesson.right.SetupLayout(this);
    lesson.videoStrip.SetupLayout(this);
    lesson.bottom.SetupLayout(this);
    if (lesson.guide.isVisible())
        lesson.guide.FollowWindow();
}

// The parts of the classroom that the guide's pages explain, as the widgets
// that show them.
QList<QWidget*> MainWindow::GuideTargets(const QString& area)
{
    LessonPanes& lesson = Lesson();
    QWidget& bar = Top().Bar();
    const auto named = [](QWidget& root, const char* name) {
        return root.findChild<QWidget*>(QLatin1String(name));
    };
    if (area == QLatin1String("board"))
        return { named(lesson.middle, "COURSE_BG_SHOW_AREA") };
    if (area == QLatin1String("list"))
        return { named(lesson.middle, "m_vPresentationListArea") };
    if (area == QLatin1String("left"))
        return { &lesson.left };
    if (area == QLatin1String("video"))
        return { &lesson.right.PlayerPane(), &lesson.videoStrip };
    if (area == QLatin1String("chat"))
        return { &lesson.right.Chat() };
    if (area == QLatin1String("toolbar"))
        return { &lesson.bottom.Bar() };
    if (area == QLatin1String("devices"))
        return { named(bar, "deviceCheckButton"), named(bar, "refreshButton") };
    if (area == QLatin1String("back"))
        return { named(bar, "backButton") };
    return {};
}

void MainWindow::OnLayoutRefresh()
{
    Top().SetupLayout(this);
    LayoutClassroom();
    m_dwMainWinHeight = height();
    m_dwMainWinWidth = width();
    show();
}

void MainWindow::HideClassroom()
{
    if (!m_pLesson)
        return;
    // The guide and what waits for it belong to the lesson left.
    m_afterGuide.clear();
    m_bGuideAside = false;
    m_pLesson->guide.hide();
    m_pLesson->bottom.hide();
    m_pLesson->middle.hide();
    m_pLesson->left.hide();
    m_pLesson->right.hide();
    m_pLesson->videoStrip.hide();
}

// The window paints its own background: a style sheet on it would send every
// widget of every page through style-sheet matching when it is made, the
// largest part of building the participant list.
void MainWindow::paintEvent(QPaintEvent* event)
{
    QPainter(this).fillRect(event->rect(), QColor(0xf7, 0xf7, 0xf7));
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
    LoadingUI& loading = Loading();
    loading.setParent(nullptr);
    loading.OnRendLoadingMsg(QString());
    loading.OnValueChanged(0);
    loading.hide();
}

void MainWindow::ShowLobby()
{
    Lobby().SetupLayout(this, TopArea::kHeight);
}

void MainWindow::EnterLesson(ProfileSettings* settings, DataManager* dataManager)
{
    Lesson(); // before the room's first message reaches a pane
    Lobby().setParent(nullptr);
    Lobby().hide();
    if (settings->m_bReEnterPending.exchange(false))
        Nexus::RestartCore();
    else
        emit dataManager->EnterRoom();
    Loading().SetupLayout(this, TopArea::kHeight);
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
    Top().SetupLayout(this);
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
        RoomEntry().hide();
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
        LoadingFailure().SetupLayout(this, TopArea::kHeight);
        break;
    case LoginPhaseBackAfterFailure:
        settings->m_bReEnterPending = true;
        LoadingFailure().setParent(nullptr);
        LoadingFailure().hide();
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
    if (Lobby().isHidden())
        OnLoginProgress(LoginPhaseBackToLobby);
    m_bLeaving = false;
}

// Without a browser a link would do nothing visible: the user is told
// where they look now, on the login window while it is up, else in the
// main window's notice strip.
void MainWindow::ShowOpenFailure(DesktopOpen::Failure failure)
{
    int code = NoticeNoBrowser;
    switch (failure) {
    case DesktopOpen::Failure::PageNotOpened:
        break;
    case DesktopOpen::Failure::PictureNotReady:
        code = NoticePictureNotReady;
        break;
    case DesktopOpen::Failure::PictureNotOpened:
        code = NoticePictureNotOpened;
        break;
    case DesktopOpen::Failure::FolderNotOpened:
        code = NoticeFolderNotOpened;
        break;
    }
    if (m_loginWidget.isVisible()) {
        m_loginWidget.OnLoginFailMsg(QString::fromUtf8(FindNotice(code)->text));
        return;
    }
    emit Middle().ShowMsgNotifyWidget(code);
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
    UserGuideWidget& guide = Guide();
    if (role >= RoleStudent)
        guide.SetCurrentRole(UserGuideWidget::RoleStudentSide);
    else if (role == RoleTeacher)
        guide.SetCurrentRole(UserGuideWidget::RoleTeacherSide);
    else
        return;
    guide.ShowGuide();
    // The own join can come while the feedback dialog of a way out waits:
    // the guide waits aside with it, for a return to the lesson.
    if (m_bLeaving) {
        guide.hide();
        m_bGuideAside = true;
    }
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
    Right().Chat().OnUploadChatImage(path);
}

void MainWindow::OnCourseReportSend(const QString& path)
{
    qDebug() << "into MainWindow::OnCourseReportSend, path:" << path;
    Right().Chat().OnCourseReport(path);
}
