#include "core/DownldManager.h"

#include <QDebug>
#include <QThread>

DownldManager::DownldManager(QThread* thread, Profile* profile)
    : m_pThread(thread)
    , m_pProfile(profile)
{
    connect(this, &DownldManager::GetUserISPInfo, this, &DownldManager::OnGetUserISPInfo);
}

DownldManager::~DownldManager()
{
    // Deleted as its own thread's deferred deletion: ending the event loop
    // here is what lets the Profile's wait for this thread finish.
    m_pThread->quit();
}

void DownldManager::OnGetUserISPInfo()
{
    // The operator look-up is not wired to the service yet.
    qDebug() << "into DownldManager::OnGetUserISPInfo";
}
