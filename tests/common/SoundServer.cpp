#include "SoundServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace nvclass::test {

SoundServer::~SoundServer()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
    m_server.waitForFinished(2000);
}

bool SoundServer::Start()
{
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Blocks go over the socket, not shared memory: with memfd blocks the
    // server aborted once on a loaded machine in the middle of a test
    // ("memblock_replace_import(). Aborting.", a known fault of the
    // server's), and the test then waited out its whole limit.
    m_server.start(QStringLiteral("pulseaudio"),
        { QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--disable-shm=yes"),
            QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--log-target=stderr"),
            QStringLiteral("--log-level=error"), QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
            QStringLiteral("module-null-sink sink_name=test_sink"), QStringLiteral("-L"),
            QStringLiteral("module-null-source source_name=test_mic") });
    // Upper bounds: each wait ends as soon as the server is up, which on a
    // heavily loaded machine can take many seconds.
    if (!m_server.waitForStarted(60000))
        return false;
    const QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (Pactl({ QStringLiteral("info") }).contains(QStringLiteral("test_sink")))
            return true;
        if (m_server.state() == QProcess::NotRunning)
            return false;
        m_server.waitForFinished(100); // returns at once should it end
    }
    return false;
}

QString SoundServer::Pactl(const QStringList& args)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), args);
    if (!pactl.waitForFinished(60000) || pactl.exitCode() != 0)
        return QString();
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

QString SoundServer::SinkOfProgram(qint64 pid)
{
    const QString owner = QStringLiteral("application.process.id = \"%1\"").arg(pid);
    const QString inputs = Pactl({ QStringLiteral("list"), QStringLiteral("sink-inputs") });
    const QString sinks
        = Pactl({ QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks") });
    for (const QString& input : inputs.split(QStringLiteral("Sink Input #"))) {
        const QRegularExpressionMatch sink
            = QRegularExpression(QStringLiteral("Sink: (\\d+)")).match(input);
        if (!input.contains(owner) || !sink.hasMatch())
            continue;
        for (const QString& line : sinks.split(QLatin1Char('\n'))) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() > 1 && fields.first() == sink.captured(1))
                return fields.at(1);
        }
    }
    return QString();
}

} // namespace nvclass::test
