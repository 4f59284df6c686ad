// Start-up benchmark: from process start until the login window has been
// painted (what the user sees first: the start-up shows the window once
// while it prepares it and hides it again before anything is painted, and
// that showing is not the one measured), for the client and for a minimal
// Qt widgets program (the floor), which also ends at its window's first
// paint. Each run starts every program once, in turn, so that a machine
// whose load changes during the bench weighs on each of them alike. Per
// program, the median of:
//
//   wall      ms from process start to the window
//   cpu       ms of CPU time the process (all its threads) used by then
//   gui       ms of CPU time its GUI thread used by then
//   1 s       ms of CPU time the process used in its first second (work put
//             off until after the window still counts here)
//   rss       peak resident MiB half a second after the window
//   libs      shared libraries mapped when the window is shown
//
// and the libraries of what is put off until after the login window (the
// media engine's GStreamer, the keyring, the sound system and Qt's audio
// plugins that the device list loads) that were mapped by then, and by the
// end of the first second.
//
// There are four floors: the bare window, and the same window with one line
// of Chinese text (the fonts looked up and loaded, as for any window of the
// client); each also with Qt's OpenGL set-up left out, as the client leaves
// it out (on X a window otherwise loads the GL driver). Ratios are against
// the bare window, and for the clients also against the last floor, their
// closest. The client's configuration file and version check are answered
// by the local classroom service, started here, as a responsive service
// would.
//
//   nvclass-bench-startup [--callgrind] [runs] [client ...]
//     runs     default 10 (uses $QT_QPA_PLATFORM)
//     client   one or more client programs to compare (an earlier build
//              next to this one); default the client of this build
//     --callgrind  counts instead the instructions each program executes
//              (all its threads) until its window has been painted, under
//              valgrind's callgrind: a count that does not move with the
//              machine's load (default 3 runs, the median; slow)

#include "BenchArguments.h"
#include "ServiceThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSettleMs = 500;
constexpr int kFirstSecondMs = 1000;

struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
    double guiMs = 0;
    double firstSecondMs = 0;
    double peakMiB = 0;
    double libraries = 0;
    QSet<QByteArray> lateAtWindow;
    QSet<QByteArray> lateInFirstSecond;
};

// What a library's path holds when it belongs to work put off until after
// the login window.
const QByteArray kLateLibraries[]
    = { "libgst", "libsecret", "libasound", "libpulse", "qtaudio_", "qtmedia_" };

struct Program
{
    QString name;
    QString path;
    QStringList arguments;
    QByteArray marker; // written once the window has been painted
    QVector<Sample> samples;
    QStringList environment; // NAME=value set for this program alone
    QVector<double> instructions; // with --callgrind, in millions
};

// Both the client and the floor write their marker from a function of this
// name, queued behind the window's first paint: callgrind dumps its counts
// as that function is entered.
const char kPaintedFunction[] = "*LogPainted*";
constexpr int kCallgrindWaitMs = 600000;

// CPU time of a thread in ms, from the scheduler's own count (ns).
double ThreadCpuMs(const QString& taskFolder)
{
    QFile file(taskFolder + QStringLiteral("/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toDouble() / 1e6;
}

double ProcessCpuMs(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    double sum = 0;
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sum += ThreadCpuMs(tasks + QLatin1Char('/') + task);
    return sum;
}

double StatusMiB(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

QSet<QByteArray> MappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QByteArray> libraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int path = line.indexOf('/');
        if (path >= 0 && line.indexOf(".so", path) > 0)
            libraries.insert(line.mid(path));
    }
    return libraries;
}

QSet<QByteArray> LateLibraries(const QSet<QByteArray>& libraries)
{
    QSet<QByteArray> late;
    for (const QByteArray& library : libraries) {
        const QByteArray name = library.mid(library.lastIndexOf('/') + 1);
        for (const QByteArray& fragment : kLateLibraries) {
            if (name.contains(fragment))
                late.insert(name);
        }
    }
    return late;
}

QProcessEnvironment ProgramEnvironment(
    const Program& program, const QProcessEnvironment& base, const QString& home)
{
    QProcessEnvironment env = base;
    for (const QString& setting : program.environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    return env;
}

bool AwaitMarker(QProcess& process, const QByteArray& marker, int waitMs)
{
    QByteArray output;
    while (!output.contains(marker)) {
        if (!process.waitForReadyRead(waitMs))
            return false;
        output += process.readAll();
    }
    return true;
}

void Stop(QProcess& process)
{
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(10000))
        process.kill();
}

// Starts the program, waits until its output says its window has been
// painted, then samples it.
bool Measure(const Program& program, const QProcessEnvironment& base, Sample* sample)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment(program, base, home.path()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, program.arguments);
    if (!AwaitMarker(process, program.marker, 30000))
        return false;
    const qint64 pid = process.processId();
    sample->wallMs = clock.nsecsElapsed() / 1e6;
    sample->cpuMs = ProcessCpuMs(pid);
    sample->guiMs = ThreadCpuMs(QStringLiteral("/proc/%1/task/%1").arg(pid));
    const QSet<QByteArray> libraries = MappedLibraries(pid);
    sample->libraries = libraries.size();
    sample->lateAtWindow = LateLibraries(libraries);
    QThread::msleep(std::max<qint64>(0, kFirstSecondMs - clock.elapsed()));
    sample->firstSecondMs = ProcessCpuMs(pid);
    sample->lateInFirstSecond = LateLibraries(MappedLibraries(pid));
    QThread::msleep(std::max<qint64>(0, sample->wallMs + kSettleMs - clock.elapsed()));
    sample->peakMiB = StatusMiB(pid, "VmHWM:");
    Stop(process);
    return true;
}

// The instructions (millions) of the first dump of a callgrind output: its
// "summary:" line, all events counted until the painted window.
double DumpedInstructions(const QString& path)
{
    QFile dump(path);
    if (!dump.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : dump.readAll().split('\n')) {
        if (line.startsWith("summary:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1e6;
    }
    return -1;
}

// Runs the program under callgrind until its window has been painted.
double MeasureInstructions(const Program& program, const QProcessEnvironment& base)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment(program, base, home.path()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString out = home.filePath(QStringLiteral("callgrind.out"));
    process.start(QStringLiteral("valgrind"),
        QStringList { QStringLiteral("--tool=callgrind"),
            QStringLiteral("--callgrind-out-file=") + out,
            QStringLiteral("--dump-before=") + QLatin1String(kPaintedFunction), program.path }
            + program.arguments);
    const bool painted = AwaitMarker(process, program.marker, kCallgrindWaitMs);
    Stop(process);
    return painted ? DumpedInstructions(out + QStringLiteral(".1")) : -1;
}

double MedianOf(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int RunCallgrind(QVector<Program>& programs, const QProcessEnvironment& env, int runs)
{
    for (int run = 0; run < runs; ++run) {
        for (Program& program : programs) {
            const double instructions = MeasureInstructions(program, env);
            if (instructions < 0) {
                std::fprintf(
                    stderr, "%s: no painted window under callgrind\n", qPrintable(program.name));
                return 1;
            }
            program.instructions << instructions;
        }
    }
    std::printf("platform: %s, instructions until the window is painted (callgrind, all "
                "threads), median of %d runs, in turn\n",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData(),
        runs);
    const int closest = 3; // the floor with text, without OpenGL
    for (const Program& program : programs) {
        const double median = MedianOf(program.instructions);
        std::printf("%-28s %8.1f M (%.1f to %.1f M)", qPrintable(program.name), median,
            *std::min_element(program.instructions.begin(), program.instructions.end()),
            *std::max_element(program.instructions.begin(), program.instructions.end()));
        if (&program - programs.data() > closest)
            std::printf("   x%.2f of \"%s\"", median / MedianOf(programs[closest].instructions),
                qPrintable(programs[closest].name));
        std::printf("\n");
    }
    return 0;
}

double Median(const QVector<Sample>& samples, double Sample::*member)
{
    QVector<double> values;
    for (const Sample& sample : samples)
        values << sample.*member;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ratios against the bare window, the floor the goals are set by.
void Print(const Program& program, const Program& floor)
{
    const auto m = [&](double Sample::*member) { return Median(program.samples, member); };
    std::printf("%-28s %8.1f %8.1f %8.1f %8.1f %8.1f %6.0f", qPrintable(program.name),
        m(&Sample::wallMs), m(&Sample::cpuMs), m(&Sample::guiMs), m(&Sample::firstSecondMs),
        m(&Sample::peakMiB), m(&Sample::libraries));
    if (&program != &floor) {
        std::printf("   wall x%.2f, cpu x%.2f, rss %+.1f MiB",
            m(&Sample::wallMs) / Median(floor.samples, &Sample::wallMs),
            m(&Sample::cpuMs) / Median(floor.samples, &Sample::cpuMs),
            m(&Sample::peakMiB) - Median(floor.samples, &Sample::peakMiB));
    }
    std::printf("\n");
}

void PrintAgainst(const Program& program, const Program& floor)
{
    const auto ratio = [&](double Sample::*member) {
        return Median(program.samples, member) / Median(floor.samples, member);
    };
    std::printf("%s against \"%s\": wall x%.2f, cpu x%.2f, rss %+.1f MiB\n",
        qPrintable(program.name), qPrintable(floor.name), ratio(&Sample::wallMs),
        ratio(&Sample::cpuMs),
        Median(program.samples, &Sample::peakMiB) - Median(floor.samples, &Sample::peakMiB));
}

void PrintLate(const Program& program)
{
    QSet<QByteArray> atWindow;
    QSet<QByteArray> inFirstSecond;
    for (const Sample& sample : program.samples) {
        atWindow += sample.lateAtWindow;
        inFirstSecond += sample.lateInFirstSecond;
    }
    const auto names = [](const QSet<QByteArray>& set) {
        QList<QByteArray> list = set.values();
        std::sort(list.begin(), list.end());
        return list.isEmpty() ? QByteArray("none") : QByteArrayList(list).join(' ');
    };
    std::printf("%s: put-off libraries mapped at the window: %s; by the end of the first "
                "second: %s\n",
        qPrintable(program.name), names(atWindow).constData(), names(inFirstSecond).constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchArguments arguments(argc, argv,
        "[--callgrind] [runs] [client program...]   (10 runs of this build's client by default, "
        "3 under --callgrind)");
    const bool callgrind = arguments.TakeFlag("--callgrind");
    const int runs = arguments.TakeCount(callgrind ? 3 : 10);
    QStringList clients = arguments.TakeRest();
    for (const QString& client : clients) {
        if (!QFileInfo(client).isExecutable())
            arguments.Refuse(QStringLiteral("'%1' is not a program").arg(client));
    }
    if (clients.isEmpty())
        clients << QStringLiteral(NVCLASS_CLIENT_BINARY);

    nvclass::bench::ServiceThread service;
    const QString error = service.Start(nvclass::service::ServiceSettings {});
    if (!error.isEmpty()) {
        std::fprintf(stderr, "the local service did not start: %s\n", qPrintable(error));
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NVCLASS_CLASSROOM_URL"), service.Urls().httpBase());
    env.insert(QStringLiteral("NVCLASS_IP_LOOKUP_URL"), service.Urls().httpBase());

    const QString floorProgram = QStringLiteral(NVCLASS_FLOOR_BINARY);
    const QStringList withoutGl { QStringLiteral("QT_XCB_GL_INTEGRATION=none") };
    const QStringList text { QStringLiteral("--text") };
    const QByteArray floorPainted = "floor window painted";
    QVector<Program> programs {
        { QStringLiteral("floor"), floorProgram, {}, floorPainted, {}, {}, {} },
        { QStringLiteral("floor with text"), floorProgram, text, floorPainted, {}, {}, {} },
        { QStringLiteral("floor without OpenGL"), floorProgram, {}, floorPainted, {}, withoutGl,
            {} },
        { QStringLiteral("floor, text, no OpenGL"), floorProgram, text, floorPainted, {}, withoutGl,
            {} },
    };
    for (const QString& client : clients)
        programs.push_back({ client, client, {}, "login window painted", {}, {}, {} });
    if (callgrind)
        return RunCallgrind(programs, env, runs);
    for (int run = 0; run < runs; ++run) {
        for (Program& program : programs) {
            Sample sample;
            if (!Measure(program, env, &sample)) {
                std::fprintf(stderr, "%s: no window within 30 s\n", qPrintable(program.name));
                return 1;
            }
            program.samples << sample;
        }
    }
    std::printf("platform: %s, median of %d runs, in turn\n",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData(),
        runs);
    std::printf("%-28s %8s %8s %8s %8s %8s %6s\n", "program", "wall ms", "cpu ms", "gui ms",
        "1 s cpu", "rss MiB", "libs");
    for (const Program& program : programs)
        Print(program, programs.front());
    const int floors = 4;
    for (int i = floors; i < programs.size(); ++i)
        PrintAgainst(programs[i], programs[floors - 1]);
    for (const Program& program : programs)
        PrintLate(program);
    return 0;
}
