#include "app/Profile.h"

#include <utility>

#include "core/BlockingWaits.h"
#include "core/DeamonThreadMgr.h"
#include "core/DownldManager.h"
#include "core/ServiceHosts.h"
#include "data/DataManager.h"

#include <QDebug>
#include <QEventLoop>
#include <QThread>

namespace {

QThread* makeThread(const char* name)
{
    auto* thread = new QThread;
    thread->setObjectName(QString::fromLatin1(name));
    return thread;
}

} // namespace

Profile::Profile(const QString& name, bool flag)
    : m_bCreateFlag(flag)
    , m_strName(name)
{
    m_dwHistoryPageSize = 15;
    m_strServConfigUrl = ServiceHosts::ClassroomUrl() + QStringLiteral("/narvi-servers.properties");
    m_dwServerEnv = 0;
    m_strVersionConfigUrl = ServiceHosts::ClassroomUrl() + QStringLiteral("/narvi-mac.properties");
    GetCurveOptimizeFlag();

    m_pCoreThread = makeThread("Profile Manager");
    m_pDownloadThread = makeThread("Download Manager");
    m_pDaemonThread = makeThread("Daemon Manager");

    // The download manager first: the DataManager queues its downloads there.
    m_pDownldManager = new DownldManager(m_pDownloadThread, this);
    m_pDownldManager->moveToThread(m_pDownloadThread);
    m_pDataManager = new DataManager(m_pCoreThread, this, m_pDownldManager);
    m_pDataManager->moveToThread(m_pCoreThread);
    m_pDeamonThreadMgr = new DeamonThreadMgr(m_pDaemonThread);
    m_pDeamonThreadMgr->moveToThread(m_pDaemonThread);
}

Profile::~Profile()
{
    // Each getter reads null from here on: signals still delivered while a
    // worker closes down must not reach a worker that is gone.
    QObject* dataManager = std::exchange(m_pDataManager, nullptr);
    ReleaseWorker(dataManager, m_pCoreThread);
    QObject* downloads = std::exchange(m_pDownldManager, nullptr);
    ReleaseWorker(downloads, m_pDownloadThread);
    QObject* daemon = std::exchange(m_pDeamonThreadMgr, nullptr);
    ReleaseWorker(daemon, m_pDaemonThread);
}

void Profile::StartThreads()
{
    StartThread(m_pCoreThread);
    StartThread(m_pDownloadThread);
    StartThread(m_pDaemonThread);
}

void Profile::StartDownloadMgr()
{
    qDebug() << "into Profile::StartDownloadMgr";
    StartThread(m_pDownloadThread);
}

void Profile::RestartCore()
{
    qDebug() << "into Profile::RestartCore";
    QMetaObject::invokeMethod(m_pDataManager, "OnEnterRoom", Qt::AutoConnection);
}

void Profile::StartThread(QThread* thread)
{
    if (!thread->isRunning())
        thread->start(QThread::InheritPriority);
}

void Profile::ReleaseWorker(QObject* worker, QThread* thread)
{
    if (thread->isRunning()) {
        // The worker's destructor ends its thread's event loop. Waiting in a
        // local loop keeps queued signals the worker emits while it closes
        // down flowing to the GUI thread.
        QEventLoop loop;
        connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // A deleteLater from here would run inside a wait of the worker's
        // own request, under its member functions: the close-down on its
        // thread cuts its waits off and deletes it once they are unwound.
        QMetaObject::invokeMethod(
            worker, [worker] { BlockingWaits::CloseDown(worker); }, Qt::QueuedConnection);
        if (thread->isRunning())
            loop.exec();
        thread->wait();
    } else {
        // A thread that never ran cannot process the deferred deletion.
        delete worker;
    }
    qDebug() << "Profile::~Profile, thread stopped:" << thread->objectName();
    delete thread;
}
