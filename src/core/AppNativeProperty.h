#pragma once

#include "core/Guarded.h"

#include <QString>

#include <atomic>

// The per-user settings that survive a restart and the working values many
// panes share. It is the second plain base of the Profile.
//
// Threads: the GUI thread, "Profile Manager" and "Download Manager" all read
// and write these fields, so numbers and flags are atomics and texts are
// Guarded (copied in and out under a lock).
class AppNativeProperty
{
public:
    AppNativeProperty() = default;
    AppNativeProperty(const AppNativeProperty&) = delete;
    AppNativeProperty& operator=(const AppNativeProperty&) = delete;

    // Whiteboard curve smoothing: 1 on, 2 off. Only 1 counts as on.
    int GetCurveOptimizeFlag();
    void SetCurveOptimizeFlag(int value);

    // File logging: 1 on, 2 off. Only 1 switches it on, at the next start.
    int GetLogDebugFlag();
    void SetLogDebugFlag(int value);

    // The folder chosen in this run, else the stored one, else the data folder.
    QString GetAudioRecordPath() const;
    void SetAudioRecordPath(const QString& path);

    // The user-guide code already shown; the teaching side (role code below
    // 5) and everyone else keep separate codes.
    static int GetUserGuideCode(int ownRoleCode);
    static void SetUserGuideCode(int ownRoleCode, int code);

    static QString GetDocumentsPath();

    std::atomic<bool> m_bReEnterPending { false };
    std::atomic<bool> m_bFirstRun { false };
    std::atomic<bool> m_bDeviceCheckOffered { false };
    std::atomic<bool> m_bDeviceTestFresh { true };
    std::atomic<bool> m_bRecording { false };
    std::atomic<bool> m_bDownloadOptimized { false };
    std::atomic<bool> m_bRefreshStatus { false };
    std::atomic<bool> m_bForceUpdate { false };

    std::atomic<int> m_dwCurveOptimizeFlag { 0 }; // 0: not read yet
    std::atomic<int> m_dwLogDebugFlag { 0 }; // 0: not read yet
    std::atomic<int> m_dwServerEnv { 0 };
    std::atomic<int> m_dwRoomType { 0 }; // 1 live, 2 communication
    std::atomic<int> m_dwHistoryPageSize { 15 };
    std::atomic<int> m_dwMicState { 0 };
    std::atomic<int> m_dwSpeakerState { 0 };
    std::atomic<int> m_dwLoginPhase { 0 };
    std::atomic<int> m_dwKeepAliveTimeout { 40000 };
    std::atomic<int> m_dwSoundDeviceCount { 0 };
    std::atomic<int> m_dwMicDeviceCount { 0 };
    std::atomic<int> m_dwMaxMarks { 50 };
    std::atomic<int> m_dwMarkInterval { 3 };
    std::atomic<double> m_dScaleFactor { 1.0 };

    Guarded<QString> m_strNetSupplier;
    Guarded<QString> m_strDataPath; // documents folder + "/NvClass/"
    Guarded<QString> m_strIspList;
    Guarded<QString> m_strRegIspList;
    Guarded<QString> m_strClassroomServers;
    Guarded<QString> m_strRegServers;
    Guarded<QString> m_strUserIp;
    Guarded<QString> m_strLocation;
    Guarded<QString> m_strDefaultAppIp;
    Guarded<QString> m_strServerIp;
    Guarded<QString> m_strAudioRecordPath;
    Guarded<QString> m_strLastRecordChannel;
    Guarded<QString> m_strRecordFile;
    Guarded<QString> m_strUpdateMessage;
    Guarded<QString> m_strCachePath; // data folder + "courlist/"
    Guarded<QString> m_strScaleLabel;
};
