#pragma once

#include "BoundProcess.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A Janus media server of the test's own, on 127.0.0.1 with a free port,
// started through tools/janus/run-janus.sh. Its ICE agent is made to offer
// loopback candidates (it skips loopback interfaces otherwise), so clients
// limited to 127.0.0.1 reach it. Its admin API listens on a port of its own,
// for requests signed with AdminKey(). Stopped by the destructor.
class MediaServer
{
public:
    MediaServer();
    ~MediaServer();

    // False (with the reason logged) when it did not come up. Started again
    // after Kill(), it comes up on the same port with the same secrets.
    bool Start();
    // Ends the server at once, as a crash would.
    void Kill();
    QString Url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_dwPort); }
    QString AdminUrl() const { return QStringLiteral("ws://127.0.0.1:%1").arg(m_dwAdminPort); }
    QString Secret() const { return m_strSecret; }
    QString AdminKey() const { return m_strAdminKey; }
    qint64 Pid() const { return m_process.processId(); }

private:
    QTemporaryDir m_dir;
    nvclass::test::BoundProcess m_process;
    quint16 m_dwPort = 0;
    quint16 m_dwAdminPort = 0;
    QString m_strSecret;
    QString m_strAdminKey;
};
