#include "MediaServer.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>

namespace {

// An upper bound, not a measure: the poll ends as soon as the server
// listens. Beside a heavily loaded machine it took past ten seconds to.
constexpr int kStartMs = 120000;

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool Accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(100);
}

} // namespace

MediaServer::MediaServer()
    : m_strSecret(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_strAdminKey(QUuid::createUuid().toString(QUuid::WithoutBraces))
{ }

MediaServer::~MediaServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

void MediaServer::Kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool MediaServer::Start()
{
    if (m_dwPort == 0) {
        m_dwPort = FreePort();
        do
            m_dwAdminPort = FreePort();
        while (m_dwAdminPort == m_dwPort);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NVCLASS_JANUS_SECRET"), m_strSecret);
    env.insert(QStringLiteral("NVCLASS_JANUS_ADMIN_KEY"), m_strAdminKey);
    env.insert(QStringLiteral("NVCLASS_JANUS_ADMIN_PORT"), QString::number(m_dwAdminPort));
    env.insert(QStringLiteral("NVCLASS_JANUS_ICE_IFACE"), QStringLiteral("lo"));
    // On a starved machine a sanitized client's GUI thread is held for most
    // of a minute while a connection's many threads stop, and its keep-alive
    // waits: the server's own minute would end the session, which no test
    // here is about.
    env.insert(QStringLiteral("NVCLASS_JANUS_SESSION_TIMEOUT"), QStringLiteral("300"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NVCLASS_LOOPBACK_SHIM));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("janus.log")));
    m_process.start(QStringLiteral(NVCLASS_SOURCE_DIR "/tools/janus/run-janus.sh"),
        { m_dir.filePath(QStringLiteral("janus")), QString::number(m_dwPort) });
    if (!m_process.waitForStarted()) {
        qWarning() << "The media server did not start:" << m_process.errorString();
        return false;
    }
    // Polled: the server has no other sign of being ready.
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (Accepts(m_dwPort))
            return true;
        m_process.waitForFinished(50);
    }
    qWarning() << "The media server does not listen on" << m_dwPort;
    return false;
}
