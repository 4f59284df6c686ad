/*
 * Runs the service on its own thread by posting calls to m_home, an object that lives there, and
 * waiting for each.
 */
#include "ServiceThread.h"

namespace nvclass::bench {

QString ServiceThread::Start(const service::ServiceSettings& settings)
{
    m_home.moveToThread(&m_thread);
    m_thread.start();
    QString error;
    QMetaObject::invokeMethod(
        &m_home,
        [&] {
            m_service = new service::ClassroomService(settings);
            if (!m_service->start(&error) && error.isEmpty())
                error = QStringLiteral("cannot start");
        },
        Qt::BlockingQueuedConnection);
    return error;
}

ServiceThread::~ServiceThread()
{
    if (m_thread.isRunning()) {
        // Deleted on the thread that made it, and before quit(): once the loop has ended, a posted
        // call would not run and this wait would not end.
        QMetaObject::invokeMethod(
            &m_home, [this] { delete m_service; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
}

} // namespace nvclass::bench
