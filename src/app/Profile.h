#pragma once

#include "core/ProfileSettings.h"

#include <QObject>
#include <QString>

class DataManager;
class DeamonThreadMgr;
class DownldManager;
class QThread;

// The root of the process state: the server configuration and the native
// settings (its plain bases, which the floors beneath see as
// ProfileSettings), the three worker threads and the worker object on each.
// Lives on the GUI thread; made and deleted by the Nexus.
class Profile : public QObject, public ProfileSettings
{
    Q_OBJECT

public:
    Profile(const QString& name, bool flag);
    ~Profile() override;

    // Starts "Profile Manager", "Download Manager" and "Daemon Manager";
    // a thread that already runs is left alone.
    void StartThreads();
    void StartDownloadMgr();
    // Queues a new room entry on the "Profile Manager" thread.
    void RestartCore();

    DataManager* GetDataManager() const { return m_pDataManager; }
    DownldManager* GetDownldManager() const { return m_pDownldManager; }
    DeamonThreadMgr* GetDeamonThreadMgr() const { return m_pDeamonThreadMgr; }
    QThread* GetCoreThread() const { return m_pCoreThread; }
    QThread* GetDownloadThread() const { return m_pDownloadThread; }
    QThread* GetDaemonThread() const { return m_pDaemonThread; }
    QString GetName() const { return m_strName; }
    bool GetCreateFlag() const { return m_bCreateFlag; }

private:
    static void StartThread(QThread* thread);
    // A worker's objects belong to its thread and must die there; the wait
    // keeps the GUI loop turning because what the worker says while it shuts
    // down still has to reach the panes.
    static void ReleaseWorker(QObject* worker, QThread* thread);

    bool m_bCreateFlag;
    QString m_strName;
    QThread* m_pCoreThread;
    QThread* m_pDownloadThread;
    QThread* m_pDaemonThread;
    DataManager* m_pDataManager;
    DownldManager* m_pDownldManager;
    DeamonThreadMgr* m_pDeamonThreadMgr;
};
