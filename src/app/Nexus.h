#pragma once

#include "core/UserInfo.h"

#include "whiteboard/WhiteboardModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class DataManager;
class DeamonThreadMgr;
class DownldManager;
class Profile;
class ProfileSettings;
class QWidget;

// The process-wide registry and mediator. One instance, on the GUI thread,
// reached through static accessors; code on every thread finds the Profile,
// the workers and the registered panes here.
//
// Panes come and go with the lesson, so a getter may hand back null instead
// of a dangling pointer; callers must be ready for that.
//
// The registry includes no pane: it reaches each one by the relay names
// listed under the class (kPaneRelays), so every floor may include this
// header while the panes stay above it.
class Nexus : public QObject
{
    Q_OBJECT

public:
    // The panes of the main window that code on every thread may reach.
    enum class Pane
    {
        MainWindow,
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
    // The Profile's settings, for the floors that do not see the Profile.
    static ProfileSettings* GetSettings();
    // The main window is also the pane MainWindow of the relays.
    static void SetMainWindow(QWidget* window);
    static QWidget* GetMainWindow();
    // A pane as registered; null when never registered or destroyed. A pane
    // that lacks a relay of its own in kPaneRelays is reported at once.
    static void SetPane(Pane pane, QObject* object);
    static QObject* GetPane(Pane pane);
    // The relays of kPaneRelays for `pane` that `object` does not answer,
    // each with what is wrong; empty when it answers them all.
    static QStringList MissingRelays(Pane pane, const QObject* object);
    static const char* PaneName(Pane pane);

    // Reached through the Profile; null whenever the Profile is.
    static DataManager* GetDataManager();
    static DownldManager* GetDownldManager();
    static DeamonThreadMgr* GetDeamonThreadMgr();
    // The lesson's whiteboards, kept on the GUI thread for the surface.
    static WhiteboardModel* GetWhiteboardModel();
    // The Profile's thread operations, for the main window's entry steps.
    static void RestartCore();
    static void StartThreads();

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
    // The media list fills no pane: the shared media bar learns of a medium
    // when it opens one.
    void OnMeidaListGet();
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
    QWidget* m_pMainWindow = nullptr;
    WhiteboardModel m_whiteboard;
    QPointer<QObject> m_panes[int(Pane::Count)];
};

// Every member the registry calls on a pane, as the pane must declare it
// (a slot, a signal or an invokable, in Qt's normalised signature). A pane
// that registers is checked against its own lines; a relay the registry
// makes is checked against this list when the registry is compiled. A new
// pane adds its lines here; tests/app/tst_panerelays checks every pane the
// main window registers.
struct PaneRelay
{
    Nexus::Pane pane;
    const char* signature;
};

inline constexpr PaneRelay kPaneRelays[] = {
    // Entering a lesson, leaving it, and the login window's configuration
    { Nexus::Pane::MainWindow, "UpdateLoginProgress(int)" },
    { Nexus::Pane::MainWindow, "OnLoginProgress(int)" },
    { Nexus::Pane::MainWindow, "Exit()" },
    { Nexus::Pane::MainWindow, "ForceLayout()" },
    { Nexus::Pane::MainWindow, "OnDownloadCfgFinished()" },
    { Nexus::Pane::MainWindow, "OnRenderUserGuide()" },
    { Nexus::Pane::MainWindow, "OfferDeviceCheck()" },
    { Nexus::Pane::LoadingUI, "OnRendLoadingMsg(QString)" },
    { Nexus::Pane::LoadingUI, "ValueChanged(int)" },
    { Nexus::Pane::LoadingFailUI, "ValueChanged(QString)" },
    // The lobby
    { Nexus::Pane::SchoolEntryWidget, "UpdateSchoolItems()" },
    { Nexus::Pane::SchoolEntryWidget, "OnSchoolListGet()" },
    { Nexus::Pane::SchoolEntryWidget, "OnHistorySchoolListGet()" },
    { Nexus::Pane::SchoolEntryWidget, "RequestBegin()" },
    { Nexus::Pane::SchoolEntryWidget, "RequestFinished()" },
    { Nexus::Pane::SchoolEntryWidget, "RequestFailed(bool)" },
    { Nexus::Pane::SchoolEntryWidget, "OnAvatarDownloadFinished(QString)" },
    { Nexus::Pane::SchoolList, "OnImageDownloadFinished(QString)" },
    { Nexus::Pane::HisSchoolList, "OnImageDownloadFinished(QString)" },
    // The classroom's areas
    { Nexus::Pane::LeftArea, "UpdateUIByRole()" },
    { Nexus::Pane::MiddleArea, "ShowMsgNotifyWidget(int)" },
    { Nexus::Pane::MiddleArea, "UserRoleGet(int)" },
    { Nexus::Pane::MiddleArea, "DestroyAvPlayer()" },
    // Courseware pages
    { Nexus::Pane::PresentationList, "AddPage(CourseWareInfoPtr,int,bool)" },
    { Nexus::Pane::PresentationList, "OnSelfLogin()" },
    { Nexus::Pane::PresentationList, "RemoteTrunPage(CourseWareInfoPtr)" },
    { Nexus::Pane::PresentationList, "AddNewPage(CourseWareInfoPtr)" },
    { Nexus::Pane::PresentationList, "DelCoursePage(QString)" },
    { Nexus::Pane::PresentationList, "uploadProgress(qlonglong,qlonglong,QString)" },
    { Nexus::Pane::PresentationList, "OnDownloadFinished(QString)" },
    { Nexus::Pane::PresentationList, "OnDownloadFailed(QString)" },
    // The whiteboard
    { Nexus::Pane::WhiteBoardWidget, "RemoteUpdate()" },
    { Nexus::Pane::WhiteBoardWidget, "RemoteLaserPoint(QPoint,QString)" },
    { Nexus::Pane::WhiteBoardWidget, "StopLasterPointTimer()" },
    { Nexus::Pane::PaletteWidget, "ShowPalette()" },
    // Media
    { Nexus::Pane::Player, "JoinRtcChannel()" },
    { Nexus::Pane::Player, "CameraStatusChanged(UserInfoPtr,bool)" },
    { Nexus::Pane::Player, "ShowTeacherInfo()" },
    { Nexus::Pane::Player, "MuteLocalAudio(int)" },
    { Nexus::Pane::Player, "SetClientRole2Broadcaster(bool)" },
    { Nexus::Pane::Player, "UpdateLikeCnt()" },
    { Nexus::Pane::Player, "OnTeacherAvatarDownloaded()" },
    { Nexus::Pane::Player, "OnCameraStatusClosed(int)" },
    { Nexus::Pane::Player, "OnMediaKeyRenewed(QString)" },
    // Chat and marks
    { Nexus::Pane::ChatWidget, "OnUserLogin()" },
    { Nexus::Pane::ChatWidget, "UpdateUIByPermission(int)" },
    { Nexus::Pane::ChatWidget, "DirectShowChatMsg(QString,QString,int,int)" },
    { Nexus::Pane::ChatWidget, "ShowChatMsg(QString,QString,int,int)" },
    { Nexus::Pane::ChatWidget, "ShowChatImageMsg(QVariant)" },
    { Nexus::Pane::ChatWidget, "ShowChatSystemMsg(QString,QString,int,int)" },
    { Nexus::Pane::ChatWidget, "clearChatArea(bool)" },
    { Nexus::Pane::ChatWidget, "OnDownloadImageSuccess(int,QString)" },
    { Nexus::Pane::ChatWidget, "OnDownloadImageFailed(int,QString)" },
    { Nexus::Pane::ChatWidget, "OnRenderMarkList()" },
    { Nexus::Pane::ChatWidget, "OnAddNewMarkItem(QString)" },
    { Nexus::Pane::ChatWidget, "OnDelMarkItem(QString)" },
    { Nexus::Pane::ChatWidget, "OnMarkEditRefused(QString)" },
    { Nexus::Pane::ChatWidget, "UpdateCSS4BtnLike()" },
    // The tool bar
    { Nexus::Pane::MenuBar, "InitUI()" },
    { Nexus::Pane::MenuBar, "SetupLayout(QWidget*)" },
    { Nexus::Pane::MenuBar, "UpdateUIByStates(int)" },
    { Nexus::Pane::MenuBar, "UpdateUIByPermission(int)" },
    { Nexus::Pane::MenuBar, "UpdateVolumInfo()" },
    { Nexus::Pane::MenuBar, "HidePopUpWidget()" },
    { Nexus::Pane::MenuBar, "ButtonWithCmdPress()" },
    { Nexus::Pane::MenuBar, "SetTalkMode(int)" },
    // ... and what the media panes ask of it and of the dialogs it holds
    { Nexus::Pane::MenuBar, "OnDeviceManagerEnum()" },
    { Nexus::Pane::MenuBar, "BeginRecord()" },
    { Nexus::Pane::MenuBar, "ShowAVTestDialog()" },
    { Nexus::Pane::MenuBar, "ApplyMicrophone()" },
    { Nexus::Pane::MenuBar, "OnDefaultDeviceChanged(int,QString)" },
    { Nexus::Pane::MenuBar, "SetMediaConnected(bool)" },
    // Participants
    { Nexus::Pane::UserList, "OnUserLogin(UserInfoPtr)" },
    { Nexus::Pane::UserList, "UserLogin(UserInfoPtr)" },
    { Nexus::Pane::UserList, "UserLogout(UserInfoPtr)" },
    { Nexus::Pane::UserList, "AuthStateChanged(UserInfoPtr)" },
    { Nexus::Pane::UserList, "UserStateChanged(int,int)" },
    { Nexus::Pane::UserList, "DeviceInfoUpdate(UserInfoPtr)" },
    { Nexus::Pane::UserList, "OnDownloadFinished(QString)" },
};
