// A lesson at scale from the teacher's seat: the room load driver (its own
// process: the local service and the scripted students) fills lesson 10001,
// and this process is the teacher's whole client, logged in and in the
// lesson on screen. Prints the client's CPU share of one core, its resident
// memory over time (and what it grew by after the first minute for each
// chat message and shape kept meanwhile), the longest stall of its event loop with the events
// that held it up, and whether everything the students sent reached the
// teacher.

#include "ClientWindow.h"
#include "app/Nexus.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "whiteboard/Shape.h"
#include "whiteboard/WhiteboardModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kTickMs = 16;
constexpr qint64 kLongGapMs = 50;
constexpr int kMemorySampleMs = 10000;
constexpr int kSettleMs = 60000;
constexpr int kCatchUpLimitMs = 60000;
constexpr int kFirstStudentId = 2105; // the load driver's guest01

// What reached the teacher's client, counted where the panes get it.
struct Received
{
    int chat = 0;
    int statusChanges = 0;
    int logins = 0;
    int logouts = 0;
};

struct Sent
{
    int chat = -1;
    int shapes = 0;
    int statusChanges = 0;
    int rejoins = 0;
};

double CpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double ResidentMiB()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// The students' shapes on the board on show (where they draw), one per
// shape id: a free-hand stroke is kept as several segments of one id.
int StudentShapes()
{
    WhiteboardModel* model = Nexus::GetWhiteboardModel();
    const ShapeStack* stack = model->GetUndoStack(model->CurrentWhiteboardId(), false);
    if (!stack)
        return 0;
    QSet<QString> ids;
    for (const auto& shape : *stack) {
        if (shape->GetShapeId().startsWith(QLatin1String("load-")))
            ids.insert(shape->GetShapeId());
    }
    return ids.size();
}

// Resident memory and the chat messages and shapes the lesson kept by then.
struct Kept
{
    double mib = 0;
    int chat = 0;
    int shapes = 0;
};

void PrintGrowthPerItem(const Kept& from, const Kept& to)
{
    if (from.mib == 0) {
        std::printf("memory growth after the first minute: run shorter than that\n");
        return;
    }
    const int items = to.chat - from.chat + to.shapes - from.shapes;
    const double kib = (to.mib - from.mib) * 1024;
    std::printf("memory growth after the first minute: %+.1f MiB for %d chat messages and %d "
                "shapes kept meanwhile",
        to.mib - from.mib, to.chat - from.chat, to.shapes - from.shapes);
    if (items > 0)
        std::printf(", %.2f KiB each", kib / items);
    std::printf("\n");
}

// Gaps between ticks of a 16 ms timer: how long the event loop was held up.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 gap = m_clock.restart();
            m_gapsMs.push_back(gap);
            if (gap > kLongGapMs)
                m_long.push_back({ m_since.elapsed() - gap, gap });
        });
    }
    void Start()
    {
        m_clock.start();
        m_since.start();
        m_timer.start(kTickMs);
    }
    // When the long gaps began, so that they can be matched with the slow
    // events and with what the lesson did then.
    void PrintLong() const
    {
        std::printf("gaps over %lld ms (began at s: length):", kLongGapMs);
        for (const auto& [at, gap] : m_long)
            std::printf(" %.1f: %lld ms", at / 1000.0, gap);
        std::printf("\n");
    }
    void Stop() { m_timer.stop(); }
    qint64 Percentile(double p)
    {
        if (m_gapsMs.empty())
            return 0;
        std::sort(m_gapsMs.begin(), m_gapsMs.end());
        return m_gapsMs[std::min(m_gapsMs.size() - 1, size_t(p * m_gapsMs.size()))];
    }
    size_t Over(qint64 ms) const
    {
        return size_t(
            std::count_if(m_gapsMs.begin(), m_gapsMs.end(), [ms](qint64 gap) { return gap > ms; }));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_since;
    std::vector<qint64> m_gapsMs;
    std::vector<std::pair<qint64, qint64>> m_long; // began at, length (ms)
};

// Times every event delivered on the GUI thread; the slow ones are kept by
// what ran, as the chain of events it ran within (receiver's class and
// event type, outermost first), so that a stall names its cause.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        // Other threads deliver their events through here too.
        if (!m_bWatching || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        m_vChain.push_back(QStringLiteral("%1/%2")
                               .arg(QLatin1String(receiver->metaObject()->className()))
                               .arg(event->type()));
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(receiver, event);
        const qint64 ms = clock.elapsed();
        if (ms >= kSlowEventMs) {
            Slow& slow = m_Slow[m_vChain.join(QLatin1String(" > "))];
            ++slow.count;
            slow.longest = std::max(slow.longest, ms);
        }
        m_vChain.pop_back();
        return result;
    }

    void Watch(bool on) { m_bWatching = on; }
    void PrintSlow() const
    {
        std::printf("events of %lld ms or more (class/event type within ...: count, longest):\n",
            kSlowEventMs);
        for (const auto& [what, slow] : m_Slow)
            std::printf("  %s: %d, %lld ms\n", qPrintable(what), slow.count, slow.longest);
    }

private:
    static constexpr qint64 kSlowEventMs = 15;
    struct Slow
    {
        int count = 0;
        qint64 longest = 0;
    };
    bool m_bWatching = false;
    QStringList m_vChain;
    std::map<QString, Slow> m_Slow;
};

} // namespace

int main(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    RegisterResources();
    const QStringList args = app.arguments();
    const QString students = args.value(1, QStringLiteral("40"));
    const QString seconds = args.value(2, QStringLiteral("300"));
    QStringList loadArgs { QStringLiteral("--students"), students, QStringLiteral("--seconds"),
        seconds };
    // The students neither chat nor draw: nothing kept may grow.
    if (args.value(3) == QLatin1String("presence-only"))
        loadArgs << QStringLiteral("--presence-only");

    QProcess load;
    load.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    load.start(QStringLiteral(NVCLASS_ROOM_LOAD_BINARY), loadArgs);
    if (!load.waitForReadyRead(20000)) {
        std::fprintf(stderr, "the load driver did not start\n");
        return 1;
    }
    const QString serviceUrl
        = QString::fromUtf8(load.readLine()).trimmed().section(QLatin1Char(' '), 1);

    auto window = nvclass::test::StartClientWindow(serviceUrl);
    if (!window
        || !nvclass::test::LogIn(*window, QStringLiteral("teacher"), QStringLiteral("teach123"))
        || !nvclass::test::EnterLesson(QStringLiteral("10001"))) {
        std::fprintf(stderr, "the teacher could not enter the lesson\n");
        return 1;
    }

    Received received;
    DataManager* data = Nexus::GetDataManager();
    QObject counting;
    QObject::connect(data, &DataManager::DirectShowChatMsg, &counting,
        [&](const QString&, const QString& content, int) {
            if (content.startsWith(QLatin1String("load ")))
                ++received.chat;
        });
    QObject::connect(data, &DataManager::UserStateChanged, &counting, [&](int uid) {
        if (uid >= kFirstStudentId)
            ++received.statusChanges;
    });
    QObject::connect(data, &DataManager::NewUserLogin, &counting, [&] { ++received.logins; });
    QObject::connect(data, &DataManager::UserLogout, &counting, [&] { ++received.logouts; });

    Sent sent;
    QObject::connect(&load, &QProcess::readyRead, [&] {
        const QStringList words
            = QString::fromUtf8(load.readLine()).trimmed().split(QLatin1Char(' '));
        if (words.size() == 5 && words[0] == QLatin1String("sent"))
            sent = { words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt() };
    });

    StallWatch stalls;
    std::vector<double> memory { ResidentMiB() };
    // What the lesson keeps when the first minute is over: the growth after
    // it is shared out over what came in meanwhile.
    Kept settled;
    QTimer memorySamples;
    QObject::connect(&memorySamples, &QTimer::timeout, [&] {
        memory.push_back(ResidentMiB());
        if (memory.size() == kSettleMs / kMemorySampleMs + 1)
            settled = { memory.back(), received.chat, StudentShapes() };
    });

    QElapsedTimer wall;
    const double cpuAtStart = CpuSeconds();
    wall.start();
    stalls.Start();
    app.Watch(true);
    memorySamples.start(kMemorySampleMs);
    load.write("go\n");
    if (!QTest::qWaitFor([&] { return sent.chat >= 0; }, seconds.toInt() * 1000 + 30000))
        std::fprintf(stderr, "the load driver did not report what it sent\n");
    const double cpuShare = (CpuSeconds() - cpuAtStart) / (wall.elapsed() / 1000.0);
    stalls.Stop();
    app.Watch(false);
    memorySamples.stop();

    const int studentCount = students.toInt();
    const auto caughtUp = [&] {
        return received.chat == sent.chat && StudentShapes() == sent.shapes
            && received.statusChanges == sent.statusChanges
            && received.logins == studentCount + sent.rejoins && received.logouts == sent.rejoins;
    };
    const bool complete = sent.chat >= 0 && QTest::qWaitFor(caughtUp, kCatchUpLimitMs);

    std::printf(
        "%s students for %s s; teacher client: %.1f %% of a core, event loop gaps p50 %lld ms, "
        "p99 %lld ms, max %lld ms, %zu over %lld ms\n",
        qPrintable(students), qPrintable(seconds), 100 * cpuShare, stalls.Percentile(0.5),
        stalls.Percentile(0.99), stalls.Percentile(1.0), stalls.Over(kLongGapMs), kLongGapMs);
    stalls.PrintLong();
    std::printf("resident memory every %d s (MiB):", kMemorySampleMs / 1000);
    for (double mib : memory)
        std::printf(" %.1f", mib);
    std::printf("\n");
    PrintGrowthPerItem(settled, { memory.back(), received.chat, StudentShapes() });
    std::printf("sent: chat %d, shapes %d, status changes %d, rejoins %d\n", sent.chat, sent.shapes,
        sent.statusChanges, sent.rejoins);
    std::printf("teacher has: chat %d, shapes %d, status changes %d, logins %d, logouts %d\n",
        received.chat, StudentShapes(), received.statusChanges, received.logins, received.logouts);
    std::printf("%s\n", complete ? "nothing lost" : "MESSAGES LOST");
    app.PrintSlow();

    load.closeWriteChannel();
    load.waitForFinished(10000);
    window.reset();
    return complete ? 0 : 1;
}
