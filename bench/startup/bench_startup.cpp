// Start-up benchmark: wall time from process start until the login window
// is shown, and the peak resident memory once it is on screen, for the
// client and for a minimal Qt widgets program (the floor).
//
//   nvclass-bench-startup [runs]     (default 10; uses $QT_QPA_PLATFORM)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

struct Sample
{
    double milliseconds = 0;
    double peakMiB = 0;
};

double peakResidentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts the program, waits until its output holds `marker` `count` times,
// lets it paint, then reads its peak memory and asks it to quit.
bool measure(const QString& program, const QByteArray& marker, int count, Sample* sample)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, QStringList());
    QByteArray output;
    while (output.count(marker) < count) {
        if (!process.waitForReadyRead(30000))
            return false;
        output += process.readAll();
    }
    sample->milliseconds = clock.nsecsElapsed() / 1e6;
    QThread::msleep(500); // first paint and settling
    sample->peakMiB = peakResidentMiB(process.processId());
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000))
        process.kill();
    return true;
}

Sample median(QVector<Sample> samples)
{
    const auto middle = [&](auto member) {
        std::sort(samples.begin(), samples.end(),
            [&](const Sample& a, const Sample& b) { return a.*member < b.*member; });
        return samples[samples.size() / 2].*member;
    };
    return { middle(&Sample::milliseconds), middle(&Sample::peakMiB) };
}

bool series(const char* name, const QString& program, const QByteArray& marker, int count, int runs,
    Sample* result)
{
    QVector<Sample> samples;
    for (int i = 0; i < runs; ++i) {
        Sample sample;
        if (!measure(program, marker, count, &sample)) {
            std::fprintf(stderr, "%s: no window within 30 s\n", name);
            return false;
        }
        samples << sample;
    }
    *result = median(samples);
    std::printf("%-8s median of %d: %7.1f ms to window, peak RSS %6.1f MiB\n", name, runs,
        result->milliseconds, result->peakMiB);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    std::printf("platform: %s\n",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
    Sample floor;
    Sample client;
    // The client announces the login window twice: once while the main
    // window prepares it (then hidden again) and once when it is shown.
    if (!series(
            "floor", QStringLiteral(NVCLASS_FLOOR_BINARY), "floor window shown", 1, runs, &floor)
        || !series("NvClass", QStringLiteral(NVCLASS_CLIENT_BINARY),
            "into NewLoginWidget::ShowLoginWindow", 2, runs, &client))
        return 1;
    std::printf("client/floor: time x%.2f, RSS +%.1f MiB\n",
        client.milliseconds / floor.milliseconds, client.peakMiB - floor.peakMiB);
    return 0;
}
