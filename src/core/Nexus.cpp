/*
 * Keeps one registry that holds the profile and the main window, gives access to the profile's
 * managers and routes download reports to their handlers. Starting builds the profile and joins
 * its managers' signals to the registry's own, which in turn call the handlers connected in the
 * constructor. The static accessors create the registry on first use, so a call after
 * ReleaseInstance makes a new one without a profile.
 */
#include "core/Nexus.h"

#include "classroom/DataManager.h"
#include "core/ClassroomTypes.h"
#include "core/DeamonThreadMgr.h"
#include "core/DownldManager.h"
#include "core/DownloadElem.h"
#include "core/Profile.h"
#include "core/UserInfo.h"
#include "window/MainWindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPixmap>

#include <cstdint>

Nexus* Nexus::s_pInstance = nullptr;

Nexus::Nexus()
{
    ConnectDispatch();
    connect(this, &Nexus::DownloadCfgFinished, this, &Nexus::OnDownloadCfgFinished);
    connect(this, &Nexus::LocalRefresh, this, &Nexus::CleanUp);
}

// Disconnects first because CleanUp calls this again after the constructor did, and a second
// connection would run the handler twice for each report.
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
    // Signal is joined to signal here, so the disconnect in ConnectDispatch leaves these links
    // alone.
    connect(profile->GetDownldManager(), &DownldManager::FileReady, this, &Nexus::DownloadFinish);
    connect(profile->GetDownldManager(), &DownldManager::FileFailed, this, &Nexus::DownloadFailed);
    connect(profile->GetDataManager(), &DataManager::FileReady, this, &Nexus::DownloadFinish);
    connect(profile->GetDataManager(), &DataManager::ServConfigAccepted, this,
        &Nexus::DownloadCfgFinished);
}

// The window pointer is just dropped, while the profile is deleted here.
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
    // The pointer is cleared after the delete, so code that runs during the destruction still gets
    // this registry from Instance() and does not create another.
    delete s_pInstance;
    s_pInstance = nullptr;
}

// Changes the pointer alone: a profile set earlier is not deleted.
void Nexus::SetProfile(Profile* profile)
{
    Instance()->m_pProfile = profile;
}

Profile* Nexus::GetProfile()
{
    return Instance()->m_pProfile.data();
}

void Nexus::SetMainWindow(MainWindow* window)
{
    Instance()->m_pMainWindow = window;
}

MainWindow* Nexus::GetMainWindow()
{
    return Instance()->m_pMainWindow;
}

// Null until a profile is set, so callers have to check, as OnDownloadFinish does.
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

// Without a profile the answer is false, as it is for a login phase other than these three.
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
    // A signal queued to another thread can carry only argument types known to the meta-object
    // system, so they are registered before the workers are connected.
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
    // Takes the new profile as an argument because GetProfile() does not return it until
    // SetProfile has run.
    ConnectWorkers(profile);
    SetProfile(profile);
}

void Nexus::OnDownloadFinish(int type, const QString& key)
{
    qDebug() << "\n into Nexus::OnDownloadFinish, type:" << type << ",key:" << key;
    // Only a finished server configuration is acted on; other types are just logged.
    switch (type) {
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

// Logs the failure and changes no state.
void Nexus::OnDownloadFailed(int type, const QString& key)
{
    qDebug() << "\n into Nexus::OnDownloadFailed, type:" << type << ",key:" << key;
}

void Nexus::OnDownloadCfgFinished()
{
    // Without a main window the report is dropped, not kept for later.
    if (m_pMainWindow)
        m_pMainWindow->LoginWidget().OnDownloadCfgFinished();
}

// Runs on LocalRefresh and resets the preparation phase; the profile, the window and the history
// page numbers stay as they are.
void Nexus::CleanUp()
{
    qDebug() << "into Nexus::CleanUp";
    m_dwDataPrepPhase = 0;
    ConnectDispatch();
}

void Nexus::quit()
{
    qDebug() << "into Nexus::quit";
    m_bRunning = false;
    // Asks the event loop to end and returns; the registry lives on until ReleaseInstance.
    QCoreApplication::quit();
}
