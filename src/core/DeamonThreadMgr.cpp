#include "core/DeamonThreadMgr.h"

#include <QThread>

DeamonThreadMgr::DeamonThreadMgr(QThread* thread)
    : m_pThread(thread)
{
    connect(this, &DeamonThreadMgr::DeviceInfoGet, this, &DeamonThreadMgr::OnDeviceInfoGet);
    connect(this, &DeamonThreadMgr::Cleanup, this, &DeamonThreadMgr::OnCleanup);
}

DeamonThreadMgr::~DeamonThreadMgr()
{
    // Deleted as its own thread's deferred deletion: ending the event loop
    // here is what lets the Profile's wait for this thread finish.
    m_pThread->quit();
}

void DeamonThreadMgr::OnDeviceInfoGet() { }

void DeamonThreadMgr::OnCleanup() { }
