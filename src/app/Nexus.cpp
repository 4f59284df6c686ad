/*
 * Connects the worker objects of the profile to the widgets registered as panes, and holds the
 * state they share: the whiteboard model, the preparation phase and the history page numbers. A
 * worker's signal reaches a signal, slot or lambda tied to the registry, and from there callPane
 * looks up the pane, finds the member by its signature text and calls it directly. The static
 * accessors go through Instance(), which builds the registry on first use, while the managers they
 * return stay null until Starting() has set a profile. Preparation reports are gathered in
 * OnDataPrepPhase, and the one that completes them runs RunReadySteps, which fills the classroom.
 * CleanUp resets that state so that the next lesson can go through the same steps.
 */
#include "app/Nexus.h"

#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DeamonThreadMgr.h"
#include "core/DownldManager.h"
#include "core/DownloadElem.h"
#include "core/UserInfo.h"
#include "data/DataManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaMethod>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

// Null before the first Instance() call and again after ReleaseInstance(), so a later Instance()
// call builds a fresh registry with no panes and no profile.
Nexus* Nexus::s_pInstance = nullptr;

namespace {

using Pane = Nexus::Pane;

// Compares two C strings in a constant expression, which RelayOf needs in order to search the
// table while compiling.
constexpr bool SameText(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of a, so the characters here are equal
    // only if both texts ended together. For "ab" and "abc" it stops at the terminator of "ab",
    // compares it with 'c' and gives false.
    return *a == *b;
}

// The place of a relay in kPaneRelays. It is only ever used as a template
// argument, so a relay that is not listed there does not compile.
constexpr int RelayOf(Pane pane, const char* signature)
{
    for (std::size_t i = 0; i < std::size(kPaneRelays); ++i) {
        if (kPaneRelays[i].pane == pane && SameText(kPaneRelays[i].signature, signature))
            return int(i);
    }
    // A throw cannot be part of a constant expression, so a search that gets this far stops the
    // build at the line that asked for the relay.
    throw "the relay is not listed in kPaneRelays";
}

// A relay that cannot reach its member is a fault of the code, never of the
// user: loud in the log, fatal in a debug build.
void ReportRelayFault(const QString& text)
{
    qWarning().noquote() << "Nexus: relay fault:" << text;
    // The assertion is compiled out of a release build. There the code runs on after the warning,
    // so the callers still have to return or go on without making the call.
    Q_ASSERT_X(false, "Nexus", qPrintable(text));
}

template <typename... Args, std::size_t... I>
bool InvokeMember(
    QObject* object, const QMetaMethod& method, std::index_sequence<I...>, const Args&... args)
{
    // The ids first: asking for one registers a type that only has its name
    // in the pane's signature so far.
    [[maybe_unused]] const int given[] = { qMetaTypeId<Args>()..., 0 }; // unread for no arguments
    const QList<QByteArray> types = method.parameterTypes();
    // The count is compared first, so the fold never indexes past the end of the list. One int
    // passed to a member taking (int,QString) compares 2 with 1 and is refused before any type is
    // looked up. With no arguments the fold is true and the count alone decides.
    const bool typesMatch = types.size() == int(sizeof...(Args))
        && ((QMetaType::type(types[int(I)]) == given[I]) && ...);
    if (!typesMatch) {
        ReportRelayFault(QStringLiteral("%1::%2 is called with other argument types; not called")
                             .arg(QString::fromLatin1(object->metaObject()->className()),
                                 QString::fromLatin1(method.methodSignature())));
        return false;
    }
    // QGenericArgument keeps only a pointer to each argument. That is enough because a direct
    // connection finishes the call before invoke returns; a queued one would need copies. The type
    // names are the pane's own spelling, which invoke compares with the member's signature.
    return method.invoke(
        object, Qt::DirectConnection, QGenericArgument(types[int(I)].constData(), &args)...);
}

// Calls a slot (or emits a signal) of a registered pane through one of its
// relays. A pane that is not registered is skipped, as the registry's
// callers expect; a registered pane without the member is reported.
template <int relay, typename... Args> bool callPane(const Args&... args)
{
    // The relay is fixed at compile time, but the pane is looked up on every call, so a pane may
    // be registered, replaced or removed between two reports. True means that the member was
    // really invoked.
    const PaneRelay& entry = kPaneRelays[relay];
    QObject* object = Nexus::GetPane(entry.pane);
    if (!object)
        return false;
    // indexOfMethod compares normalized signatures, without spaces and without const references. A
    // slot declared with const UserInfoPtr& is therefore listed as "UserLogin(UserInfoPtr)".
    // Inherited members are found too.
    const int index = object->metaObject()->indexOfMethod(entry.signature);
    if (index < 0) {
        ReportRelayFault(QStringLiteral("pane %1 has no %2; not called")
                             .arg(QString::fromLatin1(Nexus::PaneName(entry.pane)),
                                 QString::fromLatin1(entry.signature)));
        return false;
    }
    return InvokeMember(
        object, object->metaObject()->method(index), std::index_sequence_for<Args...>(), args...);
}

// Forwards a report of the data layer to the pane that shows it. Connected
// with the registry as context, so it runs on the GUI thread.
template <int relay, typename... Args>
void Relay(Nexus* nexus, DataManager* dataManager, void (DataManager::*signal)(Args...))
{
    // The signal's arguments are passed on unchanged in number and order, so the pane's member
    // must take exactly the same ones. A report that needs a fixed value or only part of its
    // argument uses a lambda of its own instead.
    QObject::connect(dataManager, signal, nexus,
        [](const std::decay_t<Args>&... args) { callPane<relay>(args...); });
}

// PaneName indexes this table with the enum value, so the names must stand in the order of Pane.
// The assertion below compares only the number of entries, so a swapped pair would still compile
// and put the wrong name into the log.
constexpr const char* kPaneNames[] = { "MainWindow", "LoadingUI", "LoadingFailUI",
    "SchoolEntryWidget", "SchoolList", "HisSchoolList", "TopArea", "LeftArea", "MiddleArea",
    "PresentationList", "WhiteBoardWidget", "PaletteWidget", "Player", "RightArea",
    "RightMiddleArea", "ChatWidget", "MenuBar", "UserList" };
static_assert(std::size(kPaneNames) == std::size_t(Pane::Count), "a name for every pane");

} // namespace

// Ties the registry's own signals to its slots. The workers' signals are connected to these
// signals later, in ConnectWorkers, so a report passes through two connections before it is
// handled.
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
    connect(this, &Nexus::NewUserLogin, this, [](const UserInfoPtr& user) {
        callPane<RelayOf(Pane::UserList, "UserLogin(UserInfoPtr)")>(user);
    });
}

// Called by the constructor and again by CleanUp. connect() adds a second connection if one
// already exists, so without the disconnects a file finished after a clean-up would be delivered
// twice.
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
    // The profile comes in as a parameter because Starting() calls this before SetProfile();
    // GetDataManager() would still return null here. Both managers must already exist, as they are
    // used unchecked.
    DownldManager* downloads = profile->GetDownldManager();
    DataManager* data = profile->GetDataManager();
    connect(downloads, &DownldManager::FileReady, this, &Nexus::DownloadFinish);
    connect(downloads, &DownldManager::FileFailed, this, &Nexus::DownloadFailed);
    // Files from the data manager join those of the download manager in one signal, so
    // OnDownloadFinish handles both by type alone.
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
    Relay<RelayOf(Pane::MainWindow, "Exit()")>(this, data, &DataManager::Exit);
    ConnectPaneRelays(data);
    ConnectWhiteboard(data);
    ConnectLobby(data);
}

void Nexus::ConnectLobby(DataManager* data)
{
    Relay<RelayOf(Pane::SchoolEntryWidget, "RequestBegin()")>(
        this, data, &DataManager::LobbyRequestBegin);
    Relay<RelayOf(Pane::SchoolEntryWidget, "RequestFinished()")>(
        this, data, &DataManager::LobbyRequestFinished);
    Relay<RelayOf(Pane::SchoolEntryWidget, "RequestFailed(bool)")>(
        this, data, &DataManager::LobbyRequestFailed);
    connect(data, &DataManager::SchoolsUpdated, this, &Nexus::OnSchoolsGet);
    connect(data, &DataManager::SchoolListGet, this, &Nexus::OnSchoolListGet);
    connect(data, &DataManager::HistorySchoolListGet, this, &Nexus::OnHistorySchoolListGet);
    // The setters are static, so the lambda captures nothing. Having the registry as context ties
    // the writes to its thread, and the connection goes when the registry does.
    connect(data, &DataManager::HistoryPagesChanged, this, [](int currentPage, int totalPages) {
        SetHistoryCurPage(currentPage);
        SetHistoryTotalPage(totalPages);
    });
}

// The data layer gets the address of a member, so the model lives exactly as long as the registry.
// Changed carries no shape data to the pane: RemoteUpdate() only tells it that the model is
// different now.
void Nexus::ConnectWhiteboard(DataManager* data)
{
    data->ConnectWhiteboard(&m_whiteboard);
    connect(&m_whiteboard, &WhiteboardModel::Changed, this,
        [] { callPane<RelayOf(Pane::WhiteBoardWidget, "RemoteUpdate()")>(); });
    // A laser point goes straight to the pane and bypasses the model's Changed signal. It is taken
    // apart here because the slot takes the position and the page id as two arguments.
    connect(data, &DataManager::RemoteLaserPoint, this, [](const LaserPoint& point) {
        callPane<RelayOf(Pane::WhiteBoardWidget, "RemoteLaserPoint(QPoint,QString)")>(
            point.pos, point.presentationId);
    });
}

// Adding a line here takes an entry in kPaneRelays as well, or RelayOf does not compile. Slots on
// one signal run in the order they were connected, so for UserLogout the user list is told before
// the player.
void Nexus::ConnectPaneRelays(DataManager* data)
{
    Relay<RelayOf(Pane::UserList, "UserLogout(UserInfoPtr)")>(this, data, &DataManager::UserLogout);
    // A participant who leaves the lesson loses the video tile.
    connect(data, &DataManager::UserLogout, this, [](const UserInfoPtr& user) {
        callPane<RelayOf(Pane::Player, "OnCameraStatusClosed(int)")>(user->m_dwUid);
    });
    Relay<RelayOf(Pane::UserList, "AuthStateChanged(UserInfoPtr)")>(
        this, data, &DataManager::AuthStateChanged);
    Relay<RelayOf(Pane::UserList, "UserStateChanged(int,int)")>(
        this, data, &DataManager::UserStateChanged);
    Relay<RelayOf(Pane::UserList, "DeviceInfoUpdate(UserInfoPtr)")>(
        this, data, &DataManager::DeviceInfoUpdate);
    Relay<RelayOf(Pane::Player, "CameraStatusChanged(UserInfoPtr,bool)")>(
        this, data, &DataManager::CameraStatusChanged);
    // The tool bar alone tells the engine what the microphone sends: a
    // revoked right makes it decide again.
    connect(data, &DataManager::MuteLocalAudio, this,
        [] { callPane<RelayOf(Pane::MenuBar, "ApplyMicrophone()")>(); });
    Relay<RelayOf(Pane::Player, "SetClientRole2Broadcaster(bool)")>(
        this, data, &DataManager::SetClientRole2Broadcaster);
    Relay<RelayOf(Pane::Player, "UpdateLikeCnt()")>(this, data, &DataManager::UpdateLikeCnt);
    Relay<RelayOf(Pane::Player, "OnMediaKeyRenewed(QString)")>(
        this, data, &DataManager::MediaKeyRenewed);
    Relay<RelayOf(Pane::PresentationList, "RemoteTrunPage(CourseWareInfoPtr)")>(
        this, data, &DataManager::RemoteTrunPage);
    Relay<RelayOf(Pane::PresentationList, "AddNewPage(CourseWareInfoPtr)")>(
        this, data, &DataManager::AddNewPage);
    Relay<RelayOf(Pane::PresentationList, "DelCoursePage(QString)")>(
        this, data, &DataManager::DelCoursePage);
    Relay<RelayOf(Pane::PresentationList, "uploadProgress(qlonglong,qlonglong,QString)")>(
        this, data, &DataManager::uploadProgress);
    Relay<RelayOf(Pane::MiddleArea, "DestroyAvPlayer()")>(
        this, data, &DataManager::DestroyAvPlayer);
    Relay<RelayOf(Pane::MenuBar, "HidePopUpWidget()")>(this, data, &DataManager::HidePopUpWidget);
    Relay<RelayOf(Pane::MenuBar, "ButtonWithCmdPress()")>(
        this, data, &DataManager::ButtonWithCmdPress);
    Relay<RelayOf(Pane::MenuBar, "SetTalkMode(int)")>(this, data, &DataManager::TalkModeChanged);
    Relay<RelayOf(Pane::PaletteWidget, "ShowPalette()")>(this, data, &DataManager::ShowPalette);
    Relay<RelayOf(Pane::ChatWidget, "DirectShowChatMsg(QString,QString,int,int)")>(
        this, data, &DataManager::DirectShowChatMsg);
    Relay<RelayOf(Pane::ChatWidget, "ShowChatMsg(QString,QString,int,int)")>(
        this, data, &DataManager::ShowChatMsg);
    Relay<RelayOf(Pane::ChatWidget, "ShowChatImageMsg(QVariant)")>(
        this, data, &DataManager::ShowChatImageMsg);
    Relay<RelayOf(Pane::ChatWidget, "ShowChatSystemMsg(QString,QString,int,int)")>(
        this, data, &DataManager::ShowChatSystemMsg);
    connect(data, &DataManager::ChatCleared, this,
        [] { callPane<RelayOf(Pane::ChatWidget, "clearChatArea(bool)")>(false); });
    Relay<RelayOf(Pane::ChatWidget, "OnRenderMarkList()")>(this, data, &DataManager::RendMarkList);
    Relay<RelayOf(Pane::ChatWidget, "OnAddNewMarkItem(QString)")>(
        this, data, &DataManager::AddNewMarkItem);
    Relay<RelayOf(Pane::ChatWidget, "OnDelMarkItem(QString)")>(
        this, data, &DataManager::DeleteMarkItem);
    Relay<RelayOf(Pane::ChatWidget, "OnMarkEditRefused(QString)")>(
        this, data, &DataManager::MarkEditRefused);
}

// The registry owns the profile it was given and deletes it here. The members are destroyed only
// after this body, so the whiteboard model that the data manager was handed still exists while the
// profile goes.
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
    // Nothing guards this test and the creation after it, so the first call must not race with
    // another thread.
    if (!s_pInstance)
        s_pInstance = new Nexus;
    return s_pInstance;
}

void Nexus::ReleaseInstance()
{
    // The pointer is cleared only after the delete. Code that asks for Instance() while the
    // profile is being destroyed still gets this registry and does not create a second one.
    delete s_pInstance;
    s_pInstance = nullptr;
}

void Nexus::SetProfile(Profile* profile)
{
    // Passes ownership to the registry. A profile set earlier is only replaced, not deleted, and
    // no signals are connected here: Starting() does that itself.
    Instance()->m_pProfile = profile;
}

Profile* Nexus::GetProfile()
{
    return Instance()->m_pProfile.data();
}

ProfileSettings* Nexus::GetSettings()
{
    // Profile converts to its ProfileSettings base, so this is the same object, and null as long
    // as no profile is set.
    return GetProfile();
}

void Nexus::SetPane(Pane pane, QObject* object)
{
    // Null unregisters the pane, after which callPane skips it. For a real object the relays are
    // checked at once, so a renamed slot shows up at registration and not only when the first
    // report for it arrives.
    Instance()->m_panes[int(pane)] = object;
    if (!object)
        return;
    for (const QString& fault : MissingRelays(pane, object))
        ReportRelayFault(fault);
}

QObject* Nexus::GetPane(Pane pane)
{
    return Instance()->m_panes[int(pane)].data();
}

QStringList Nexus::MissingRelays(Pane pane, const QObject* object)
{
    // Lists the relays of this pane that the object cannot take; an empty list means that each one
    // is found by its exact signature. The object must not be null.
    QStringList faults;
    const QMetaObject* meta = object->metaObject();
    for (const PaneRelay& relay : kPaneRelays) {
        if (relay.pane != pane || meta->indexOfMethod(relay.signature) >= 0)
            continue;
        const QByteArray signature(relay.signature);
        // Cuts "OnDownloadFailed(QString)" down to "OnDownloadFailed". If a member of that name
        // exists, the message says that its argument types differ, otherwise that the member is
        // missing.
        const QByteArray name = signature.left(signature.indexOf('('));
        bool sameName = false;
        for (int i = 0; i < meta->methodCount() && !sameName; ++i)
            sameName = meta->method(i).name() == name;
        faults << QStringLiteral("pane %1 (%2) %3 %4")
                      .arg(QString::fromLatin1(PaneName(pane)),
                          QString::fromLatin1(meta->className()),
                          sameName ? QStringLiteral("takes other argument types than")
                                   : QStringLiteral("has no"),
                          QString::fromLatin1(relay.signature));
    }
    return faults;
}

const char* Nexus::PaneName(Pane pane)
{
    const int index = int(pane);
    // A value outside the enum gives "?", so a fault message can be built for any number.
    return index >= 0 && index < int(Pane::Count) ? kPaneNames[index] : "?";
}

bool Nexus::PaneHidden(Pane pane)
{
    auto* widget = qobject_cast<QWidget*>(GetPane(pane));
    // A pane that is not registered, or is not a widget, counts as hidden. Callers that test for a
    // visible pane thus need no null check of their own.
    return !widget || widget->isHidden();
}

void Nexus::SetMainWindow(QWidget* window)
{
    // The window is kept twice: as a QWidget for GetMainWindow() and the menu bar's layout, and as
    // a pane for the relays. Setting only one of them would leave the other half without its
    // window.
    Instance()->m_pMainWindow = window;
    SetPane(Pane::MainWindow, window);
}

QWidget* Nexus::GetMainWindow()
{
    return Instance()->m_pMainWindow;
}

WhiteboardModel* Nexus::GetWhiteboardModel()
{
    return &Instance()->m_whiteboard;
}

void Nexus::RestartCore()
{
    if (Profile* profile = GetProfile())
        profile->RestartCore();
}

void Nexus::StartThreads()
{
    if (Profile* profile = GetProfile())
        profile->StartThreads();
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
    // Without a profile there is no login phase to read, so the answer is no.
    if (!profile)
        return false;
    const int phase = profile->m_dwLoginPhase;
    return phase == LoginPhaseLoggedIn || phase == LoginPhaseBackToLobby
        || phase == LoginPhaseBackAfterFailure;
}

void Nexus::Starting()
{
    qDebug() << "into Nexus::Starting up";
    // Signals that cross threads are queued, and Qt can only copy arguments whose types are
    // registered. These must be known before the first such report is sent.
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
    // This has to come before StartThreads(), which does nothing as long as no profile is set.
    // Connecting the workers before they are started means that no early report is lost.
    auto* profile = new Profile(QString(), true);
    ConnectWorkers(profile);
    SetProfile(profile);
}

// Every type has one receiver; while its pane is not there (not built yet,
// or not registered), the file is only logged.
void Nexus::OnDownloadFinish(int type, const QString& key)
{
    qDebug() << "\n into Nexus::OnDownloadFinish, type:" << type << ",key:" << key;
    // Stays false if the pane is missing, if its member cannot be called or if the type is
    // unknown. All of these end in the log line after the switch, and the file is not offered
    // again from here.
    bool delivered = false;
    switch (type) {
    case DownloadTypeUserAvatar:
        delivered = callPane<RelayOf(Pane::UserList, "OnDownloadFinished(QString)")>(key);
        break;
    case DownloadTypeCourseware:
        delivered = callPane<RelayOf(Pane::PresentationList, "OnDownloadFinished(QString)")>(key);
        break;
    case DownloadTypeOwnAvatar:
        delivered
            = callPane<RelayOf(Pane::SchoolEntryWidget, "OnAvatarDownloadFinished(QString)")>(key);
        break;
    case DownloadTypeLessonImage:
        delivered = callPane<RelayOf(Pane::SchoolList, "OnImageDownloadFinished(QString)")>(key);
        break;
    case DownloadTypeHistoryLessonImage:
        delivered = callPane<RelayOf(Pane::HisSchoolList, "OnImageDownloadFinished(QString)")>(key);
        break;
    // Both picture sizes go to one slot, which is why the type is passed along with the key.
    case DownloadTypeChatThumbnail:
    case DownloadTypeChatImage:
        delivered
            = callPane<RelayOf(Pane::ChatWidget, "OnDownloadImageSuccess(int,QString)")>(type, key);
        break;
    // This type goes to the data manager and not to a pane. The main window hears of an accepted
    // configuration separately, through ServConfigAccepted and DownloadCfgFinished.
    case DownloadTypeServerConfig:
        if (DataManager* dataManager = GetDataManager()) {
            dataManager->OnDownloadServConfigSuccess();
            delivered = true;
        }
        break;
    case DownloadTypeTeacherAvatar:
        delivered = callPane<RelayOf(Pane::Player, "OnTeacherAvatarDownloaded()")>();
        break;
    default:
        qDebug() << "Nexus::OnDownloadFinish, no download has type" << type;
        break;
    }
    if (!delivered)
        qDebug() << "Nexus::OnDownloadFinish, nobody takes type" << type << "now; key:" << key;
    qDebug() << "exit Nexus::OnDownloadFinish";
}

// A page or a chat picture that cannot be fetched shows so; the other
// downloads keep their placeholder pictures.
void Nexus::OnDownloadFailed(int type, const QString& key)
{
    qDebug() << "\n into Nexus::OnDownloadFailed, type:" << type << ",key:" << key;
    // Starts as true, the reverse of OnDownloadFinish: types without a failure slot, the full chat
    // image among them, are passed over silently, and only a call that was tried and failed is
    // logged.
    bool delivered = true;
    if (type == DownloadTypeCourseware)
        delivered = callPane<RelayOf(Pane::PresentationList, "OnDownloadFailed(QString)")>(key);
    else if (type == DownloadTypeChatThumbnail)
        delivered
            = callPane<RelayOf(Pane::ChatWidget, "OnDownloadImageFailed(int,QString)")>(type, key);
    if (!delivered)
        qDebug() << "Nexus::OnDownloadFailed, no pane takes the failure of" << key;
}

void Nexus::OnDownloadCfgFinished()
{
    callPane<RelayOf(Pane::MainWindow, "OnDownloadCfgFinished()")>();
}

void Nexus::CleanUp()
{
    qDebug() << "into Nexus::CleanUp";
    // Back to zero, or OnDataPrepPhase would take the next lesson for one already prepared and
    // ignore all its reports.
    m_dwDataPrepPhase = 0;
    m_whiteboard.Clear();
    ConnectDispatch();
}

void Nexus::OnDataPrepPhase(int bits)
{
    // Once everything is there, repeated reports are dropped, so the ready steps run once until
    // CleanUp resets the phase.
    if (m_dwDataPrepPhase == DataPrepReady)
        return;
    // Compared for equality and not as a mask: a report that carries several bits at once shows
    // neither message.
    if (bits == DataPrepUserList)
        OnRendLoadingMsg(QStringLiteral("提示:获取用户列表成功"));
    else if (bits == DataPrepCourseWare)
        OnRendLoadingMsg(QStringLiteral("提示:获取课件列表成功"));
    // The parts may come in any order, and a repeated one changes nothing. If the user list comes
    // first, the phase is still incomplete and the bar goes to 80; the report that adds the last
    // missing bit falls through to RunReadySteps.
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
    // Pages and participants are handed to their panes before the main window is told that the
    // classroom phase has begun, so the lists are filled by then.
    OnCourseWareGet();
    OnUserlistGet();
    callPane<RelayOf(Pane::MainWindow, "OnLoginProgress(int)")>(int(LoginPhaseInClassroom));
    DataManager* dataManager = GetDataManager();
    if (!dataManager)
        return;
    // Read per lesson: the setting may have changed since the last one.
    m_whiteboard.SetSmoothing(GetProfile()->GetCurveOptimizeFlag() == 1);
    // The own entry may be missing from the participant list; the panes are then not set up for
    // the own role, but the steps below still run. The test also keeps a null user away from
    // OnSelfLogin, which reads the role unchecked.
    if (const UserInfoPtr self
        = dataManager->GetUserInfoByUid(QString::number(dataManager->m_dwUserId)))
        emit SelfLogin(self);
    callPane<RelayOf(Pane::Player, "JoinRtcChannel()")>();
    // The histories are requested only now, after OnSelfLogin has prepared the panes and smoothing
    // has been set on the whiteboard model.
    emit dataManager->Request4GetChatHistoryMsg();
    emit dataManager->Request4GetWhiteBdHistory();
    emit dataManager->UserMarkListRequest();
    callPane<RelayOf(Pane::MenuBar, "UpdateVolumInfo()")>();
    emit dataManager->DownloadAllAvatar();
    emit dataManager->DownloadAllCourseWare();
}

void Nexus::OnUserlistGet()
{
    qDebug() << "\n into Nexus::OnUserlistGet";
    if (DataManager* dataManager = GetDataManager()) {
        // Participants already present go through OnUserLogin, while those who join later reach
        // the same pane through UserLogin, from NewUserLogin.
        for (const UserInfoPtr& user : dataManager->Users())
            callPane<RelayOf(Pane::UserList, "OnUserLogin(UserInfoPtr)")>(user);
    }
}

void Nexus::OnMeidaListGet() { }

void Nexus::OnCourseWareGet()
{
    DataManager* dataManager = GetDataManager();
    if (!dataManager)
        return;
    const QList<CourseWareInfoPtr> pages = dataManager->CourseWare();
    qDebug() << "\n--- enter Nexus::OnCourseWareGet, and list count:" << pages.size();
    // With no pages the pane is not told of the own login either.
    if (pages.isEmpty())
        return;
    const QString current = dataManager->m_strCurPresentationId;
    // Page numbers start at 1, so the first entry is added as page 1. The flag is true only for a
    // page whose id equals the current one; if none matches, no page is marked as shown.
    for (int i = 0; i < pages.size(); ++i) {
        const bool shown = pages[i]->m_strPresentationId == current;
        callPane<RelayOf(Pane::PresentationList, "AddPage(CourseWareInfoPtr,int,bool)")>(
            pages[i], i + 1, shown);
    }
    // Sent after the loop, when the pane already holds all the pages.
    callPane<RelayOf(Pane::PresentationList, "OnSelfLogin()")>();
    qDebug() << "--- exit Nexus::OnCourseWareGet\n";
}

void Nexus::OnRendLoadingMsg(const QString& text)
{
    // Texts that arrive when the loading page is hidden or not registered are dropped, not kept
    // for later.
    if (!PaneHidden(Pane::LoadingUI))
        callPane<RelayOf(Pane::LoadingUI, "OnRendLoadingMsg(QString)")>(text);
}

void Nexus::UpdateLoadingValue(int percent)
{
    if (!PaneHidden(Pane::LoadingUI))
        callPane<RelayOf(Pane::LoadingUI, "ValueChanged(int)")>(percent);
}

void Nexus::UpdateLoadingFailValue(const QString& reason)
{
    // The reason goes to the page before the phase change shows it: once it
    // is up, later reasons are not passed on.
    if (PaneHidden(Pane::LoadingFailUI))
        callPane<RelayOf(Pane::LoadingFailUI, "ValueChanged(QString)")>(reason);
    OnUpdateLoginProgress(LoginPhaseEnterFailed);
}

void Nexus::OnUpdateLoginProgress(int phase)
{
    qDebug() << "nexus thread:" << QThread::currentThreadId() << "phase:" << phase;
    callPane<RelayOf(Pane::MainWindow, "UpdateLoginProgress(int)")>(phase);
}

void Nexus::OnActionStatusChanged(int status)
{
    qDebug() << "\n Nexus::OnActionStatusChanged value:" << status;
    callPane<RelayOf(Pane::MenuBar, "UpdateUIByStates(int)")>(status);
    callPane<RelayOf(Pane::ChatWidget, "OnUserLogin()")>();
}

void Nexus::PermissionChanged(int permission)
{
    // A revoke that leaves no right at all is applied like any other: the
    // panes must lose the tools and the chat input.
    qDebug() << "\n into Nexus::PermissionChanged,value:" << permission;
    // Each right is one bit, and what follows acts on the bits that are absent. With only
    // PermissionCamera set, the laser timer is stopped if the palette is visible, the camera
    // signal is not sent, and the microphone signal is sent if the microphone is on.
    DataManager* dataManager = GetDataManager();
    if (!dataManager)
        return;
    callPane<RelayOf(Pane::MenuBar, "UpdateUIByPermission(int)")>(permission);
    // The own rights come with the participant list, while the loading page
    // is still up: the bar is laid out with the classroom then.
    if (m_pMainWindow && m_dwDataPrepPhase == DataPrepReady)
        callPane<RelayOf(Pane::MenuBar, "SetupLayout(QWidget*)")>(m_pMainWindow);
    if (!(permission & PermissionWhiteboard) && !PaneHidden(Pane::PaletteWidget))
        callPane<RelayOf(Pane::WhiteBoardWidget, "StopLasterPointTimer()")>();
    // Sent whether or not the camera is on, unlike the microphone below, whose action status is
    // checked first.
    if (!(permission & PermissionCamera))
        emit dataManager->LocalCameraStatusNofity(2);
    if (!(permission & PermissionMicrophone) && (dataManager->ActionStatus() & ActionMicOn))
        emit dataManager->LocalMicropStatusNofity(2);
    callPane<RelayOf(Pane::ChatWidget, "UpdateUIByPermission(int)")>(permission);
}

void Nexus::OnGetAllUserCameraStatus()
{
    qDebug() << "\n into Nexus::OnGetAllUserCameraStatus";
    DataManager* dataManager = GetDataManager();
    if (!dataManager)
        return;
    // Counts the participants whose camera is on. The teacher's information is shown only if the
    // count is still zero after the whole list, so a single running camera is enough to leave it
    // out.
    int cameras = 0;
    for (const UserInfoPtr& user : dataManager->Users()) {
        if (user->m_dwActionStatus & ActionCameraOn) {
            const bool screenShare = user->m_bScreenShareStatus;
            callPane<RelayOf(Pane::Player, "CameraStatusChanged(UserInfoPtr,bool)")>(
                user, screenShare);
            ++cameras;
        }
    }
    if (cameras == 0)
        callPane<RelayOf(Pane::Player, "ShowTeacherInfo()")>();
}

void Nexus::OnShowNotice(int code)
{
    callPane<RelayOf(Pane::MiddleArea, "ShowMsgNotifyWidget(int)")>(code);
}

void Nexus::OnSchoolsGet()
{
    callPane<RelayOf(Pane::SchoolEntryWidget, "UpdateSchoolItems()")>();
}

// The lobby page builds the rows: it knows which list it shows and owns
// both lists.
void Nexus::OnSchoolListGet()
{
    qDebug() << "into Nexus::OnSchoolListGet";
    callPane<RelayOf(Pane::SchoolEntryWidget, "OnSchoolListGet()")>();
}

void Nexus::OnHistorySchoolListGet()
{
    qDebug() << "\n into Nexus::OnHistorySchoolListGet";
    callPane<RelayOf(Pane::SchoolEntryWidget, "OnHistorySchoolListGet()")>();
}

void Nexus::OnSelfLogin(const UserInfoPtr& user)
{
    // The role-dependent parts are set up first and the main window lays itself out last, so that
    // the layout takes in what the earlier calls changed. The user must not be null.
    callPane<RelayOf(Pane::LeftArea, "UpdateUIByRole()")>();
    callPane<RelayOf(Pane::MenuBar, "InitUI()")>();
    callPane<RelayOf(Pane::UserList, "UserLogin(UserInfoPtr)")>(user);
    const int role = user->m_dwRole;
    callPane<RelayOf(Pane::MiddleArea, "UserRoleGet(int)")>(role);
    callPane<RelayOf(Pane::MainWindow, "ForceLayout()")>();
}

void Nexus::quit()
{
    qDebug() << "into Nexus::quit";
    // Cleared before the request to quit. quit() only asks the event loop to end and returns, so
    // code already running goes on for a while and can see the flag.
    m_bRunning = false;
    QCoreApplication::quit();
}
