#pragma once

#include "core/DesktopOpen.h"
#include "lobby/LoadingFailUI.h"
#include "lobby/LoadingUI.h"
#include "lobby/NewLoginWidget.h"
#include "lobby/RoomEntryWidget.h"
#include "lobby/SchoolEntryWidget.h"
#include "media/RightMiddleArea.h"
#include "window/BottomArea.h"
#include "window/LeftArea.h"
#include "window/MiddleArea.h"
#include "window/RightArea.h"
#include "window/notices/TeacherFeedBack.h"
#include "window/TopArea.h"
#include "window/notices/UserFeedBack.h"
#include "window/titlebar/UserGuideWidget.h"

#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class DataManager;
class ProfileSettings;
class QAction;
class QMenu;

// One window for the whole client, switching pages inside it, so the
// program keeps one place on screen and one taskbar entry from login to the
// end of a lesson. Building everything at start would slow the first
// window, so only the login page is made at once; the lobby's pages follow
// the login and a lesson's panes its first entry (or the first request for
// them), and each is registered in the Nexus as it appears.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void RegisterNexusObjects();
    void InitUI();
    NewLoginWidget& LoginWidget() { return m_loginWidget; }
    // The pages after the login window and the lesson's panes, built (and
    // registered) at the first call of their group.
    LoadingUI& Loading();
    LoadingFailUI& LoadingFailure();
    TopArea& Top();
    BottomArea& Bottom();
    MiddleArea& Middle();
    LeftArea& Left();
    RightArea& Right();
    RightMiddleArea& VideoStrip();
    UserFeedBack& RatingDialog();
    TeacherFeedBack& TeacherDialog();
    UserGuideWidget& Guide();
    // Runs `step` now or, while the first lesson's guide is on show, once
    // the user has put it away: what would lie over the guide or under it
    // waits, so the user meets one at a time. Dropped when the lesson is
    // left first.
    void AfterUserGuide(std::function<void()> step);
    // The title bar's way out of a lesson: the feedback dialog when it is
    // due, then Exit() unless the user went back to the lesson from it.
    // Ignored while another way out is under way.
    void LeaveWithFeedback();
    SchoolEntryWidget& Lobby();
    RoomEntryWidget& RoomEntry();

signals:
    void UpdateLoginProgress(int phase);
    void Exit();
    // Leaves the lesson and enters it again (the title bar's refresh).
    void CleanUp();

public slots:
    // Lays the window out on the next occasion even at the same size.
    void ForceLayout();
    // A new server configuration: the login window's node choice is refilled.
    void OnDownloadCfgFinished();
    // The login and room-entry state machine.
    void OnLoginProgress(int phase);
    // Leaves the lesson for the lobby.
    void OnExit();
    // Leaves the lesson and enters it again.
    void OnCleanUp();
    void SetupLayout();
    // Lays the classroom's areas out at once (a column changed its width).
    void OnLayoutRefresh();
    // The first classroom of a side shows its user guide, once.
    void OnRenderUserGuide();
    void OfferDeviceCheck();
    // Deletes the log file at `path` when it has grown beyond the limit.
    void OnLogFileCleanup(const QString& path);
    void OnScreenShotSend(const QString& path);
    void OnCourseReportSend(const QString& path);
    void onSystemTrayIconClicked(QSystemTrayIcon::ActivationReason reason);
    void OnActionOpenTriggered();
    void OnActionQuitTriggered();
    // The room password dialog: shown over the lobby, or hidden again. The
    // title bar's exit button calls it while the user is in the lobby.
    void OnRoomEntryToggle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Leaving the client: logs out of a lesson and quits.
    void closeEvent(QCloseEvent* event) override;

private:
    struct LobbyPages;
    struct LessonPanes;

    LobbyPages& Pages();
    LessonPanes& Lesson();
    void RegisterPages();
    void RegisterLesson();
    void BuildTray();
    void LayoutClassroom();
    void HideClassroom();
    void CleanUpAreas();
    // A way out waits in nested event loops (the feedback question, the
    // dialog, the rating request), which deliver queued events meanwhile:
    // a second way out that arrives then must not run inside the first.
    bool BeginLeaving(const char* what);
    bool OfferFeedback();
    void ResetLoadingPage();
    void ShowLobby();
    // Where the user is looking: the login window, else the classroom.
    void ShowOpenFailure(DesktopOpen::Failure failure);
    void OnUserGuideClosed();
    QList<QWidget*> GuideTargets(const QString& area);
    void EnterLesson(ProfileSettings* settings, DataManager* dataManager);

    // Every page is a member, re-parented into the window when it is shown;
    // the two groups built later are null until then.
    NewLoginWidget m_loginWidget;
    std::unique_ptr<LobbyPages> m_pPages;
    std::unique_ptr<LessonPanes> m_pLesson;
    std::vector<std::function<void()>> m_afterGuide; // waiting for the guide to go
    bool m_bQuitFromTray = false; // the tray's quit has already left the lesson
    bool m_bLeaving = false; // a way out (exit, refresh, close) is under way
    bool m_bGuideAside = false; // the guide made way for a feedback dialog
    int m_dwMainWinWidth = 0;
    int m_dwMainWinHeight = 0;
    QSystemTrayIcon* m_pTrayIcon = nullptr;
    QMenu* m_pTrayMenu = nullptr;
    QAction* m_pActionOpen = nullptr;
    QAction* m_pActionQuit = nullptr;
};
