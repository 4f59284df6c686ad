#pragma once

#include "core/UserInfo.h"

#include "whiteboard/WhiteboardModel.h"

#include <QObject>
#include <QPointer>

class DataManager;
class DeamonThreadMgr;
class DownldManager;
class MainWindow;
class Profile;

// The process-wide registry and mediator. One instance, on the GUI thread,
// reached through static accessors; code on every thread finds the Profile,
// the workers and the registered panes here.
//
// Getters never fail: an object that was never registered, or has been
// destroyed, reads as null, and every caller checks.
class Nexus : public QObject
{
    Q_OBJECT

public:
    // The panes of the main window that code on every thread may reach.
    enum class Pane
    {
        LoadingUI,
        LoadingFailUI,
        SchoolEntryWidget,
        SchoolList,
        HisSchoolList,
        TopArea,
        LeftArea,
        MiddleArea,
        PresentationList,
        WhiteBoardWidget,
        PaletteWidget,
        Player,
        RightArea,
        RightMiddleArea,
        ChatWidget,
        MenuBar,
        UserList,
        Count
    };

    static Nexus* Instance();
    static void ReleaseInstance();

    static void SetProfile(Profile* profile);
    static Profile* GetProfile();
    static void SetMainWindow(MainWindow* window);
    static MainWindow* GetMainWindow();
    // A pane as registered; null when never registered or destroyed.
    static void SetPane(Pane pane, QObject* object);
    static QObject* GetPane(Pane pane);

    // Reached through the Profile; null whenever the Profile is.
    static DataManager* GetDataManager();
    static DownldManager* GetDownldManager();
    static DeamonThreadMgr* GetDeamonThreadMgr();
    // The lesson's whiteboards, kept on the GUI thread for the surface.
    static WhiteboardModel* GetWhiteboardModel();

    static int GetDataPrepPhase();
    static int GetHistoryCurPage();
    static void SetHistoryCurPage(int page);
    static int GetHistoryTotalPage();
    static void SetHistoryTotalPage(int count);
    // True while the user is outside a classroom (login phases 2, 128, 256).
    static bool IsLobbyPhase();

    // Registers the types that cross threads and makes the Profile.
    void Starting();
    void quit();
    bool IsRunning() const { return m_bRunning; }

signals:
    // A file a pane waits for is ready, or could not be fetched.
    void DownloadFinish(int type, const QString& key);
    void DownloadFailed(int type, const QString& key);
    // The server configuration was downloaded, accepted and read.
    void DownloadCfgFinished();
    void LocalRefresh();
    // Entering a lesson.
    void UpdateDataPrepPhase(int bits);
    void UpdateLoginProgress(int phase);
    void RendLoadingMsg(const QString& text);
    void GetAllUserCameraStatus();
    void SelfLogin(const UserInfoPtr& user);
    void NewUserLogin(const UserInfoPtr& user);

public slots:
    // Hands a finished or failed file to the one object that waits for its
    // type; an object that is not (or no longer) there is skipped.
    void OnDownloadFinish(int type, const QString& key);
    void OnDownloadFailed(int type, const QString& key);
    void OnDownloadCfgFinished();
    // Forgets the lesson being entered and restores the dispatch connections.
    void CleanUp();

    // Entering a lesson: the loading pages, readiness once both lists are
    // in, and the own rights and state relayed to the panes.
    void OnDataPrepPhase(int bits);
    void OnUserlistGet();
    void OnCourseWareGet();
    void OnRendLoadingMsg(const QString& text);
    void UpdateLoadingValue(int percent);
    void UpdateLoadingFailValue(const QString& reason);
    void OnUpdateLoginProgress(int phase);
    void OnActionStatusChanged(int status);
    void PermissionChanged(int permission);
    void OnGetAllUserCameraStatus();
    void OnShowNotice(int code);
    // The lobby: the school choice is refilled, the upcoming lessons become
    // rows.
    void OnSchoolsGet();
    void OnSchoolListGet();
    // The past lessons become rows, with the pager under them.
    void OnHistorySchoolListGet();

private:
    void ConnectDispatch();
    void ConnectWorkers(Profile* profile);
    void ConnectPaneRelays(DataManager* dataManager);
    void ConnectWhiteboard(DataManager* dataManager);
    void ConnectLobby(DataManager* dataManager);
    void OnSelfLogin(const UserInfoPtr& user);
    void RunReadySteps();
    static bool PaneHidden(Pane pane);

    Nexus();
    ~Nexus() override;

    static Nexus* s_pInstance;

    bool m_bRunning = true;
    int m_dwDataPrepPhase = 0;
    int m_dwHisCurPage = 0;
    int m_dwHisTotalPage = 0;
    QPointer<Profile> m_pProfile;
    MainWindow* m_pMainWindow = nullptr;
    WhiteboardModel m_whiteboard;
    QPointer<QObject> m_panes[int(Pane::Count)];
};
