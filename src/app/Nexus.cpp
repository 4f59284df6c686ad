#include "app/Nexus.h"

#include "data/DataManager.h"
#include "core/ClassroomTypes.h"
#include "core/DeamonThreadMgr.h"
#include "core/DownldManager.h"
#include "core/DownloadElem.h"
#include "app/Profile.h"
#include "core/UserInfo.h"
#include "lobby/HisSchoolItem.h"
#include "data/LobbyReplies.h"
#include "lobby/SchoolEntryWidget.h"
#include "lobby/SchoolItem.h"
#include "window/MainWindow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMetaMethod>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include <cstdint>
#include <type_traits>
#include <utility>

Nexus* Nexus::s_pInstance = nullptr;

namespace {

QMetaMethod FindMember(const QMetaObject* meta, const char* member, int argumentCount)
{
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() == member && method.parameterCount() == argumentCount)
            return method;
    }
    return QMetaMethod();
}

template <typename... Args, std::size_t... I>
bool InvokeMember(
    QObject* object, const QMetaMethod& method, std::index_sequence<I...>, const Args&... args)
{
    const QList<QByteArray> types = method.parameterTypes();
    const bool typesMatch = ((QMetaType::type(types[I]) == qMetaTypeId<Args>()) && ...);
    if (!typesMatch) {
        qWarning() << "Nexus: the pane's" << method.methodSignature()
                   << "takes other argument types; not called";
        return false;
    }
    return method.invoke(
        object, Qt::DirectConnection, QGenericArgument(types[I].constData(), &args)...);
}

// Calls a slot (or emits a signal) of a registered pane by its name; a pane
// that is not there, or has no such member, is skipped.
template <typename... Args> bool callPane(Nexus::Pane pane, const char* member, const Args&... args)
{
    QObject* object = Nexus::GetPane(pane);
    if (!object)
        return false;
    const QMetaMethod method = FindMember(object->metaObject(), member, int(sizeof...(Args)));
    return method.isValid()
        && InvokeMember(object, method, std::index_sequence_for<Args...>(), args...);
}

// Forwards a report of the data layer to the pane that shows it. Connected
// with the registry as context, so it runs on the GUI thread.
template <typename... Args>
void Relay(Nexus* nexus, DataManager* dataManager, void (DataManager::*signal)(Args...),
    Nexus::Pane pane, const char* member)
{
    QObject::connect(dataManager, signal, nexus,
        [pane, member](const std::decay_t<Args>&... args) { callPane(pane, member, args...); });
}

} // namespace

Nexus::Nexus()
{
    connect(this, &Nexus::UpdateDataPrepPhase, this, &Nexus::OnDataPrepPhase);
    connect(this, &Nexus::LocalRefresh, this, &Nexus::CleanUp);
    connect(this, &Nexus::UpdateLoginProgress, this, &Nexus::OnUpdateLoginProgress);
    ConnectDispatch();
    connect(this, &Nexus::GetAllUserCameraStatus, this, &Nexus::OnGetAllUserCameraStatus);
    connect(this, &Nexus::DownloadCfgFinished, this, &Nexus::OnDownloadCfgFinished);
    connect(this, &Nexus::RendLoadingMsg, this, &Nexus::OnRendLoadingMsg);
    connect(this, &Nexus::SelfLogin, this, &Nexus::OnSelfLogin);
    connect(this, &Nexus::NewUserLogin, this,
        [](const UserInfoPtr& user) { callPane(Pane::UserList, "UserLogin", user); });
}

void Nexus::ConnectDispatch()
{
    disconnect(this, &Nexus::DownloadFinish, this, &Nexus::OnDownloadFinish);
    disconnect(this, &Nexus::DownloadFailed, this, &Nexus::OnDownloadFailed);
    connect(this, &Nexus::DownloadFinish, this, &Nexus::OnDownloadFinish);
    connect(this, &Nexus::DownloadFailed, this, &Nexus::OnDownloadFailed);
}

// The workers report to the registry by their own signals, so no worker
// thread ever touches the registry itself.
void Nexus::ConnectWorkers(Profile* profile)
{
    DownldManager* downloads = profile->GetDownldManager();
    DataManager* data = profile->GetDataManager();
    connect(downloads, &DownldManager::FileReady, this, &Nexus::DownloadFinish);
    connect(downloads, &DownldManager::FileFailed, this, &Nexus::DownloadFailed);
    connect(data, &DataManager::FileReady, this, &Nexus::DownloadFinish);
    connect(data, &DataManager::ServConfigAccepted, this, &Nexus::DownloadCfgFinished);
    connect(data, &DataManager::DataPrepPhaseChanged, this, &Nexus::UpdateDataPrepPhase);
    connect(data, &DataManager::LoadingValue, this, &Nexus::UpdateLoadingValue);
    connect(data, &DataManager::LoadingFailed, this, &Nexus::UpdateLoadingFailValue);
    connect(data, &DataManager::LoadingMessage, this, &Nexus::RendLoadingMsg);
    connect(data, &DataManager::LoginProgress, this, &Nexus::UpdateLoginProgress);
    connect(data, &DataManager::SelfLogin, this, &Nexus::SelfLogin);
    connect(data, &DataManager::NewUserLogin, this, &Nexus::NewUserLogin);
    connect(data, &DataManager::PermissionChanged, this, &Nexus::PermissionChanged);
    connect(data, &DataManager::ActionStatusChanged, this, &Nexus::OnActionStatusChanged);
    connect(data, &DataManager::ShowNotice, this, &Nexus::OnShowNotice);
    connect(data, &DataManager::Exit, this, [this] {
        if (m_pMainWindow)
            emit m_pMainWindow->Exit();
    });
    ConnectPaneRelays(data);
    ConnectWhiteboard(data);
    ConnectLobby(data);
}

void Nexus::ConnectLobby(DataManager* data)
{
    Relay(this, data, &DataManager::LobbyRequestBegin, Pane::SchoolEntryWidget, "RequestBegin");
    Relay(
        this, data, &DataManager::LobbyRequestFinished, Pane::SchoolEntryWidget, "RequestFinished");
    Relay(this, data, &DataManager::LobbyRequestFailed, Pane::SchoolEntryWidget, "RequestFailed");
    connect(data, &DataManager::SchoolsUpdated, this, &Nexus::OnSchoolsGet);
    connect(data, &DataManager::SchoolListGet, this, &Nexus::OnSchoolListGet);
    connect(data, &DataManager::HistorySchoolListGet, this, &Nexus::OnHistorySchoolListGet);
    connect(data, &DataManager::HistoryPagesChanged, this, [](int currentPage, int totalPages) {
        SetHistoryCurPage(currentPage);
        SetHistoryTotalPage(totalPages);
    });
}

void Nexus::ConnectWhiteboard(DataManager* data)
{
    data->ConnectWhiteboard(&m_whiteboard);
    connect(&m_whiteboard, &WhiteboardModel::Changed, this,
        [] { callPane(Pane::WhiteBoardWidget, "RemoteUpdate"); });
    connect(data, &DataManager::RemoteLaserPoint, this, [](const LaserPoint& point) {
        callPane(Pane::WhiteBoardWidget, "RemoteLaserPoint", point.pos, point.presentationId);
    });
}

void Nexus::ConnectPaneRelays(DataManager* data)
{
    Relay(this, data, &DataManager::UserLogout, Pane::UserList, "UserLogout");
    Relay(this, data, &DataManager::AuthStateChanged, Pane::UserList, "AuthStateChanged");
    Relay(this, data, &DataManager::UserStateChanged, Pane::UserList, "UserStateChanged");
    Relay(this, data, &DataManager::DeviceInfoUpdate, Pane::UserList, "DeviceInfoUpdate");
    Relay(this, data, &DataManager::CameraStatusChanged, Pane::Player, "CameraStatusChanged");
    Relay(this, data, &DataManager::MuteLocalAudio, Pane::Player, "MuteLocalAudio");
    Relay(this, data, &DataManager::SetClientRole2Broadcaster, Pane::Player,
        "SetClientRole2Broadcaster");
    Relay(this, data, &DataManager::UpdateLikeCnt, Pane::Player, "UpdateLikeCnt");
    Relay(this, data, &DataManager::RemoteTrunPage, Pane::PresentationList, "RemoteTrunPage");
    Relay(this, data, &DataManager::AddNewPage, Pane::PresentationList, "AddNewPage");
    Relay(this, data, &DataManager::DelCoursePage, Pane::PresentationList, "DelCoursePage");
    Relay(this, data, &DataManager::uploadProgress, Pane::PresentationList, "uploadProgress");
    Relay(this, data, &DataManager::DestroyAvPlayer, Pane::MiddleArea, "DestroyAvPlayer");
    Relay(this, data, &DataManager::HidePopUpWidget, Pane::MenuBar, "HidePopUpWidget");
    Relay(this, data, &DataManager::ButtonWithCmdPress, Pane::MenuBar, "ButtonWithCmdPress");
    Relay(this, data, &DataManager::TalkModeChanged, Pane::MenuBar, "SetTalkMode");
    Relay(this, data, &DataManager::ShowPalette, Pane::PaletteWidget, "ShowPalette");
    Relay(this, data, &DataManager::DirectShowChatMsg, Pane::ChatWidget, "DirectShowChatMsg");
    Relay(this, data, &DataManager::ShowChatMsg, Pane::ChatWidget, "ShowChatMsg");
    Relay(this, data, &DataManager::ShowChatImageMsg, Pane::ChatWidget, "ShowChatImageMsg");
    Relay(this, data, &DataManager::ShowChatSystemMsg, Pane::ChatWidget, "ShowChatSystemMsg");
    Relay(this, data, &DataManager::RendMarkList, Pane::ChatWidget, "OnRenderMarkList");
    Relay(this, data, &DataManager::AddNewMarkItem, Pane::ChatWidget, "OnAddNewMarkItem");
    Relay(this, data, &DataManager::DeleteMarkItem, Pane::ChatWidget, "OnDelMarkItem");
    Relay(this, data, &DataManager::MarkEditRefused, Pane::ChatWidget, "OnMarkEditRefused");
}

Nexus::~Nexus()
{
    m_pMainWindow = nullptr;
    if (m_pProfile) {
        delete m_pProfile.data();
        m_pProfile = nullptr;
    }
}

Nexus* Nexus::Instance()
{
    if (!s_pInstance)
        s_pInstance = new Nexus;
    return s_pInstance;
}

void Nexus::ReleaseInstance()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

void Nexus::SetProfile(Profile* profile)
{
    Instance()->m_pProfile = profile;
}

Profile* Nexus::GetProfile()
{
    return Instance()->m_pProfile.data();
}

void Nexus::SetPane(Pane pane, QObject* object)
{
    Instance()->m_panes[int(pane)] = object;
}

QObject* Nexus::GetPane(Pane pane)
{
    return Instance()->m_panes[int(pane)].data();
}

bool Nexus::PaneHidden(Pane pane)
{
    auto* widget = qobject_cast<QWidget*>(GetPane(pane));
    return !widget || widget->isHidden();
}

void Nexus::SetMainWindow(MainWindow* window)
{
    Instance()->m_pMainWindow = window;
}

MainWindow* Nexus::GetMainWindow()
{
    return Instance()->m_pMainWindow;
}

WhiteboardModel* Nexus::GetWhiteboardModel()
{
    return &Instance()->m_whiteboard;
}

DataManager* Nexus::GetDataManager()
{
    Profile* profile = GetProfile();
    return profile ? profile->GetDataManager() : nullptr;
}

DownldManager* Nexus::GetDownldManager()
{
    Profile* profile = GetProfile();
    return profile ? profile->GetDownldManager() : nullptr;
}

DeamonThreadMgr* Nexus::GetDeamonThreadMgr()
{
    Profile* profile = GetProfile();
    return profile ? profile->GetDeamonThreadMgr() : nullptr;
}

int Nexus::GetDataPrepPhase()
{
    return Instance()->m_dwDataPrepPhase;
}

int Nexus::GetHistoryCurPage()
{
    return Instance()->m_dwHisCurPage;
}

void Nexus::SetHistoryCurPage(int page)
{
    Instance()->m_dwHisCurPage = page;
}

int Nexus::GetHistoryTotalPage()
{
    return Instance()->m_dwHisTotalPage;
}

void Nexus::SetHistoryTotalPage(int count)
{
    Instance()->m_dwHisTotalPage = count;
}

bool Nexus::IsLobbyPhase()
{
    Profile* profile = GetProfile();
    if (!profile)
        return false;
    const int phase = profile->m_dwLoginPhase;
    return phase == LoginPhaseLoggedIn || phase == LoginPhaseBackToLobby
        || phase == LoginPhaseBackAfterFailure;
}

void Nexus::Starting()
{
    qDebug() << "into Nexus::Starting up";
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<int32_t>("int32_t");
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<const int16_t*>("const int16_t*");
    qRegisterMetaType<QPixmap>("QPixmap");
    qRegisterMetaType<QString>("QString");
    qRegisterMetaType<Profile*>("Profile*");
    qRegisterMetaType<UserInfo*>("UserInfo*");
    qRegisterMetaType<DownloadElem>("DownloadElem");
    auto* profile = new Profile(QString(), true);
    ConnectWorkers(profile);
    SetProfile(profile);
}

void Nexus::OnDownloadFinish(int type, const QString& key)
{
    qDebug() << "\n into Nexus::OnDownloadFinish, type:" << type << ",key:" << key;
    auto* lobby = qobject_cast<SchoolEntryWidget*>(GetPane(Pane::SchoolEntryWidget));
    switch (type) {
    case DownloadTypeOwnAvatar:
        if (lobby)
            lobby->OnAvatarDownloadFinished(key);
        break;
    case DownloadTypeLessonImage:
        if (lobby)
            lobby->UpcomingList().OnImageDownloadFinished(key);
        break;
    case DownloadTypeHistoryLessonImage:
        if (auto* past = qobject_cast<HisSchoolList*>(GetPane(Pane::HisSchoolList)))
            past->OnImageDownloadFinished(key);
        break;
    case DownloadTypeServerConfig:
        if (DataManager* dataManager = GetDataManager()) {
            dataManager->OnDownloadServConfigSuccess();
        }
        break;
    default:
        break;
    }
    qDebug() << "exit Nexus::OnDownloadFinish";
}

void Nexus::OnDownloadFailed(int type, const QString& key)
{
    qDebug() << "\n into Nexus::OnDownloadFailed, type:" << type << ",key:" << key;
}

void Nexus::OnDownloadCfgFinished()
{
    if (m_pMainWindow)
        m_pMainWindow->LoginWidget().OnDownloadCfgFinished();
}

void Nexus::CleanUp()
{
    qDebug() << "into Nexus::CleanUp";
    m_dwDataPrepPhase = 0;
    m_whiteboard.Clear();
    ConnectDispatch();
}

void Nexus::OnDataPrepPhase(int bits)
{
    if (m_dwDataPrepPhase == DataPrepReady)
        return;
    if (bits == DataPrepUserList)
        OnRendLoadingMsg(QStringLiteral("提示:获取用户列表成功"));
    else if (bits == DataPrepCourseWare)
        OnRendLoadingMsg(QStringLiteral("提示:获取课件列表成功"));
    m_dwDataPrepPhase |= bits;
    if (m_dwDataPrepPhase != DataPrepReady) {
        UpdateLoadingValue(80);
        return;
    }
    RunReadySteps();
}

void Nexus::RunReadySteps()
{
    qDebug() << "Nexus::OnDataPrepPhase ok.";
    OnCourseWareGet();
    OnUserlistGet();
    if (m_pMainWindow)
        m_pMainWindow->OnLoginProgress(LoginPhaseInClassroom);
    DataManager* dataManager = GetDataManager();
    if (!dataManager)
        return;
    // Read per lesson: the setting may have changed since the last one.
    m_whiteboard.SetSmoothing(GetProfile()->GetCurveOptimizeFlag() == 1);
    if (const UserInfoPtr self
        = dataManager->GetUserInfoByUid(QString::number(dataManager->m_dwUserId)))
        emit SelfLogin(self);
    callPane(Pane::Player, "JoinRtcChannel");
    emit dataManager->Request4GetChatHistoryMsg();
    emit dataManager->Request4GetWhiteBdHistory();
    emit dataManager->UserMarkListRequest();
    callPane(Pane::MenuBar, "UpdateVolumInfo");
    emit dataManager->DownloadAllAvatar();
    emit dataManager->DownloadAllCourseWare();
}

void Nexus::OnUserlistGet()
{
    qDebug() << "\n into Nexus::OnUserlistGet";
    if (DataManager* dataManager = GetDataManager()) {
        for (const UserInfoPtr& user : dataManager->Users())
            callPane(Pane::UserList, "OnUserLogin", user);
    }
}

void Nexus::OnCourseWareGet()
{
    DataManager* dataManager = GetDataManager();
    if (!dataManager)
        return;
    const QList<CourseWareInfoPtr> pages = dataManager->CourseWare();
    qDebug() << "\n--- enter Nexus::OnCourseWareGet, and list count:" << pages.size();
    if (pages.isEmpty())
        return;
    const QString current = dataManager->m_strCurPresentationId;
    for (int i = 0; i < pages.size(); ++i) {
        callPane(Pane::PresentationList, "AddPage", pages[i], i + 1,
            pages[i]->m_strPresentationId == current);
    }
    callPane(Pane::PresentationList, "OnSelfLogin");
    qDebug() << "--- exit Nexus::OnCourseWareGet\n";
}

void Nexus::OnRendLoadingMsg(const QString& text)
{
    if (!PaneHidden(Pane::LoadingUI))
        callPane(Pane::LoadingUI, "OnRendLoadingMsg", text);
}

void Nexus::UpdateLoadingValue(int percent)
{
    if (!PaneHidden(Pane::LoadingUI))
        callPane(Pane::LoadingUI, "ValueChanged", percent);
}

void Nexus::UpdateLoadingFailValue(const QString& reason)
{
    // The reason goes to the page before the phase change shows it: once it
    // is up, later reasons are not passed on.
    if (PaneHidden(Pane::LoadingFailUI))
        callPane(Pane::LoadingFailUI, "ValueChanged", reason);
    OnUpdateLoginProgress(LoginPhaseEnterFailed);
}

void Nexus::OnUpdateLoginProgress(int phase)
{
    qDebug() << "nexus thread:" << QThread::currentThreadId() << "phase:" << phase;
    if (m_pMainWindow)
        emit m_pMainWindow->UpdateLoginProgress(phase);
}

void Nexus::OnActionStatusChanged(int status)
{
    qDebug() << "\n Nexus::OnActionStatusChanged value:" << status;
    callPane(Pane::MenuBar, "UpdateUIByStates", status);
    callPane(Pane::ChatWidget, "OnUserLogin");
}

void Nexus::PermissionChanged(int permission)
{
    // A revoke that leaves no right at all is applied like any other: the
    // panes must lose the tools and the chat input.
    qDebug() << "\n into Nexus::PermissionChanged,value:" << permission;
    DataManager* dataManager = GetDataManager();
    if (!dataManager)
        return;
    callPane(Pane::MenuBar, "UpdateUIByPermission", permission);
    if (m_pMainWindow)
        callPane(Pane::MenuBar, "SetupLayout", static_cast<QWidget*>(m_pMainWindow));
    if (!(permission & PermissionWhiteboard) && !PaneHidden(Pane::PaletteWidget))
        callPane(Pane::WhiteBoardWidget, "StopLasterPointTimer");
    if (!(permission & PermissionCamera))
        emit dataManager->LocalCameraStatusNofity(2);
    if (!(permission & PermissionMicrophone) && (dataManager->ActionStatus() & ActionMicOn))
        emit dataManager->LocalMicropStatusNofity(2);
    callPane(Pane::ChatWidget, "UpdateUIByPermission", permission);
}

void Nexus::OnGetAllUserCameraStatus()
{
    qDebug() << "\n into Nexus::OnGetAllUserCameraStatus";
    DataManager* dataManager = GetDataManager();
    if (!dataManager)
        return;
    int cameras = 0;
    for (const UserInfoPtr& user : dataManager->Users()) {
        if (user->m_dwActionStatus & ActionCameraOn) {
            callPane(Pane::Player, "CameraStatusChanged", user, user->m_bScreenShareStatus);
            ++cameras;
        }
    }
    if (cameras == 0)
        callPane(Pane::Player, "ShowTeacherInfo");
}

void Nexus::OnShowNotice(int code)
{
    callPane(Pane::MiddleArea, "ShowMsgNotifyWidget", code);
}

void Nexus::OnSchoolsGet()
{
    callPane(Pane::SchoolEntryWidget, "UpdateSchoolItems");
}

void Nexus::OnSchoolListGet()
{
    qDebug() << "into Nexus::OnSchoolListGet";
    auto* lobby = qobject_cast<SchoolEntryWidget*>(GetPane(Pane::SchoolEntryWidget));
    DataManager* dataManager = GetDataManager();
    if (!lobby || !dataManager)
        return;
    if (lobby->SchoolListType() != SchoolEntryWidget::ListUpcoming) {
        qDebug() << "into Nexus::OnSchoolListGet, and current schoolList type is history list";
        return;
    }
    SchoolList& list = lobby->UpcomingList();
    list.ClearItems();
    const QDateTime now = QDateTime::currentDateTime();
    const bool studentUrlEmpty = GetProfile()->m_strCourseStuCurrentUrl.get().isEmpty();
    const QList<SchoolInfoPtr> lessons = dataManager->SchoolInfoList();
    for (int i = 0; i < lessons.size(); ++i) {
        auto* row = new SchoolItem;
        row->hide();
        row->Fill(LessonRow::Upcoming(
            *lessons[i], dataManager->m_dwSchoolRole, studentUrlEmpty, i == 0, now));
        list.AddItem(row);
    }
    list.OnUpdateUI(lobby->GetListContainer());
}

// ---- The past lessons ----

void Nexus::OnHistorySchoolListGet()
{
    qDebug() << "\n into Nexus::OnHistorySchoolListGet";
    auto* lobby = qobject_cast<SchoolEntryWidget*>(GetPane(Pane::SchoolEntryWidget));
    if (lobby && lobby->SchoolListType() != SchoolEntryWidget::ListPast) {
        qDebug() << "into Nexus::OnSchoolListGet, and current schoolList type is normal list";
        return;
    }
    auto* list = qobject_cast<HisSchoolList*>(GetPane(Pane::HisSchoolList));
    DataManager* dataManager = GetDataManager();
    if (!list || !dataManager) {
        qDebug() << "into Nexus::OnHistorySchoolListGet, check failed";
        return;
    }
    const QList<SchoolInfoPtr> lessons = dataManager->HisSchoolInfoList();
    if (lessons.isEmpty()) {
        qDebug() << "into Nexus::OnHistorySchoolListGet, pInfo count 0";
        return;
    }
    list->ClearItems();
    if (lobby) {
        // A user who is neither teacher nor student has every past lesson
        // in this one list: one page, whatever the count says.
        const int role = dataManager->m_dwSchoolRole;
        const bool paged
            = role == LobbyReplies::LobbyRoleTeacher || role == LobbyReplies::LobbyRoleStudent;
        lobby->CreateBtns4HistoryCourseList(paged ? GetHistoryTotalPage() : 1);
    }
    const QDateTime now = QDateTime::currentDateTime();
    for (const SchoolInfoPtr& lesson : lessons) {
        auto* row = new HisSchoolItem;
        row->hide();
        row->Fill(LessonRow::Past(*lesson, now));
        list->AddItem(row);
    }
    list->OnUpdateUI(lobby ? lobby->GetListContainer() : nullptr);
}

void Nexus::OnSelfLogin(const UserInfoPtr& user)
{
    callPane(Pane::LeftArea, "UpdateUIByRole");
    callPane(Pane::MenuBar, "InitUI");
    callPane(Pane::UserList, "UserLogin", user);
    callPane(Pane::MiddleArea, "UserRoleGet", user->m_dwRole);
    if (m_pMainWindow)
        m_pMainWindow->ForceLayout();
}

void Nexus::quit()
{
    qDebug() << "into Nexus::quit";
    m_bRunning = false;
    QCoreApplication::quit();
}
