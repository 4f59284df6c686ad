#include "classroom/DataManager.h"

#include <QDebug>
#include <QThread>

DataManager::DataManager(QThread* thread, Profile* profile)
    : m_pThread(thread)
    , m_pProfile(profile)
{ }

DataManager::~DataManager()
{
    // Deleted as its own thread's deferred deletion: ending the event loop
    // here is what lets the Profile's wait for this thread finish.
    m_pThread->quit();
}

void DataManager::DownloadServConfig()
{
    qDebug() << "into DataManager::DownloadServConfig";
}

int DataManager::VersionCheck()
{
    qDebug() << "into DataManager::VersionCheck";
    return 0;
}

void DataManager::OnEnterRoom()
{
    qDebug() << "into DataManager::OnEnterRoom";
}
