// A lesson at scale from the teacher's seat: the room load driver (its own
// process: the local service and the scripted students) fills lesson 10001,
// and this process is the teacher's whole client, logged in and in the
// lesson on screen. Prints the client's CPU share of one core, its resident
// memory over time (and what it grew by after the first minute for each
// chat message and shape kept meanwhile), the longest stall of its event loop with the events
// that held it up, and whether everything the students sent reached the
// teacher.

#include "BenchArguments.h"
#include "ClientWindow.h"
#include "ItemTrace.h"
#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/ClassroomMessage.h"
#include "data/DataManager.h"
#include "whiteboard/Shape.h"
#include "whiteboard/ShapeRecord.h"
#include "whiteboard/WhiteboardModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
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
constexpr int kRightGrant = 10002; // the rights popup's "grant"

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

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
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
// A second watch on a thread of its own with nothing else to do is the
// floor: its gaps, at the same moments, are what the loaded machine did.
class StallWatch : public QObject
{
public:
    StallWatch()
        : m_timer(this)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_since.elapsed();
            const qint64 gap = now - m_lastTick;
            const double cpu = ThreadCpuMs();
            m_lastTick = now;
            m_gapsMs.push_back(gap);
            m_cpuMs.push_back(cpu - m_lastCpu);
            if (gap > kLongGapMs)
                m_long.push_back({ now - gap, gap, cpu - m_lastCpu });
            m_lastCpu = cpu;
        });
    }
    // Both watches count from the same moment.
    void Start(const QElapsedTimer& since)
    {
        m_since = since;
        m_lastTick = m_since.elapsed();
        m_lastCpu = ThreadCpuMs();
        m_timer.start(kTickMs);
    }
    void Stop() { m_timer.stop(); }
    // When the long gaps began, so that they can be matched with the slow
    // events and with what the lesson did then.
    struct Gap
    {
        qint64 at;
        qint64 ms;
        double cpu; // the watching thread's own CPU time within it
    };
    const std::vector<Gap>& Long() const { return m_long; }
    void PrintLong(const char* whose) const
    {
        std::printf("%s: gaps over %lld ms (began at s: length, the thread's CPU time in it):",
            whose, kLongGapMs);
        for (const Gap& gap : m_long)
            std::printf(" %.2f: %lld ms, CPU %.1f ms;", gap.at / 1000.0, gap.ms, gap.cpu);
        std::printf("\n");
    }
    // The thread's CPU time between two ticks is what an idle machine would
    // not shorten: its 99th percentile and its longest stand for the gaps
    // of our own making.
    void PrintSummary(const char* whose)
    {
        std::printf("%s: event loop gaps p50 %lld ms, p99 %lld ms, max %lld ms, %zu over %lld ms; "
                    "CPU time between ticks p99 %.1f ms, max %.1f ms\n",
            whose, Percentile(m_gapsMs, 0.5), Percentile(m_gapsMs, 0.99), Percentile(m_gapsMs, 1.0),
            Over(kLongGapMs), kLongGapMs, Percentile(m_cpuMs, 0.99), Percentile(m_cpuMs, 1.0));
    }

private:
    template <typename T> static T Percentile(std::vector<T>& values, double p)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, size_t(p * values.size()))];
    }
    size_t Over(qint64 ms) const
    {
        return size_t(
            std::count_if(m_gapsMs.begin(), m_gapsMs.end(), [ms](qint64 gap) { return gap > ms; }));
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_lastTick = 0;
    double m_lastCpu = 0;
    std::vector<qint64> m_gapsMs;
    std::vector<double> m_cpuMs;
    std::vector<Gap> m_long;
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
        // A widget's name tells which of the many plain QWidgets it is.
        const QString name = receiver->objectName();
        m_vChain.push_back(QStringLiteral("%1%2/%3")
                               .arg(QLatin1String(receiver->metaObject()->className()),
                                   name.isEmpty() ? QString() : QLatin1Char('#') + name)
                               .arg(event->type()));
        const qint64 began = m_since.elapsed();
        const double cpuBefore = ThreadCpuMs();
        const bool result = QApplication::notify(receiver, event);
        const qint64 ms = m_since.elapsed() - began;
        if (ms >= kSlowEventMs) {
            const double cpu = ThreadCpuMs() - cpuBefore;
            const QString chain = m_vChain.join(QLatin1String(" > "));
            Slow& slow = m_Slow[chain];
            ++slow.count;
            slow.longest = std::max(slow.longest, ms);
            slow.longestCpu = std::max(slow.longestCpu, cpu);
            if (m_vChain.size() == 1)
                m_vTimeline.push_back({ began, ms, cpu, chain });
        }
        m_vChain.pop_back();
        return result;
    }

    void Watch(const QElapsedTimer& since)
    {
        m_since = since;
        m_bWatching = true;
    }
    void StopWatching() { m_bWatching = false; }
    // The slow events that ran within each long gap of the event loop.
    void PrintWithin(const std::vector<StallWatch::Gap>& gaps) const
    {
        for (const StallWatch::Gap& gap : gaps) {
            std::printf("  gap at %.2f s (%lld ms):", gap.at / 1000.0, gap.ms);
            for (const Timed& event : m_vTimeline) {
                if (event.began >= gap.at && event.began < gap.at + gap.ms)
                    std::printf(" [+%lld ms %s, %lld ms, CPU %.1f ms]", event.began - gap.at,
                        qPrintable(event.chain), event.ms, event.cpu);
            }
            std::printf("\n");
        }
    }
    void PrintSlow() const
    {
        std::printf(
            "events of %lld ms or more (class#name/event type within ...: count, longest, the "
            "most CPU time of one):\n",
            kSlowEventMs);
        for (const auto& [what, slow] : m_Slow)
            std::printf("  %s: %d, %lld ms, CPU %.1f ms\n", qPrintable(what), slow.count,
                slow.longest, slow.longestCpu);
    }

private:
    static constexpr qint64 kSlowEventMs = 15;
    struct Slow
    {
        int count = 0;
        qint64 longest = 0;
        double longestCpu = 0;
    };
    struct Timed
    {
        qint64 began;
        qint64 ms;
        double cpu; // the GUI thread's own: the rest of the time it waited or was not given a core
        QString chain;
    };
    bool m_bWatching = false;
    QElapsedTimer m_since;
    QStringList m_vChain;
    std::map<QString, Slow> m_Slow;
    std::vector<Timed> m_vTimeline; // outermost slow events, in order
};

} // namespace

int main(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    RegisterResources();
    BenchArguments arguments(argc, argv, "[students] [seconds] [presence-only]   (40 students for 300 s by default)");
    const int students = arguments.TakeCount(40);
    const int seconds = arguments.TakeCount(300);
    // The students neither chat nor draw: nothing kept may grow.
    const bool presenceOnly = arguments.TakeFlag("presence-only");
    arguments.Finish();
    QStringList loadArgs { QStringLiteral("--students"), QString::number(students),
        QStringLiteral("--seconds"), QString::number(seconds) };
    if (presenceOnly)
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
    ItemTrace arrived(".got");
    DataManager* data = Nexus::GetDataManager();
    QObject counting;
    QObject::connect(data, &DataManager::DirectShowChatMsg, &counting,
        [&](const QString&, const QString& content, int) {
            if (content.startsWith(QLatin1String("load "))) {
                ++received.chat;
                arrived.Note(QStringLiteral("chat ") + content);
            }
        });
    // Shapes are counted on the board; a receiver of each one only when
    // traced, since it would add to the teacher's cost.
    if (arrived.IsOn()) {
        QObject::connect(
            data, &DataManager::RemoteNewShape, &counting, [&](const ShapeRecord& shape) {
                arrived.Note(QStringLiteral("shape ") + shape.shapeId);
            });
    }
    QObject::connect(data, &DataManager::UserStateChanged, &counting, [&](int uid, int status) {
        if (uid >= kFirstStudentId) {
            ++received.statusChanges;
            arrived.Note(QStringLiteral("status %1 %2").arg(uid).arg(status));
        }
    });
    // The students draw, and the room takes shapes only from those who hold
    // the whiteboard right: the teacher grants it to each at first entry, as
    // from the rights popup (the service keeps it across a rejoin).
    QSet<int> granted;
    QObject::connect(data, &DataManager::NewUserLogin, &counting, [&](const UserInfoPtr& user) {
        ++received.logins;
        if (user)
            arrived.Note(QStringLiteral("login %1").arg(user->m_dwUid));
        if (user && user->m_dwUid >= kFirstStudentId && !granted.contains(user->m_dwUid)) {
            granted.insert(user->m_dwUid);
            emit data->LocalUsrPermChange(
                MsgRightChange, kRightGrant, PermissionWhiteboard, user->m_dwUid);
        }
    });
    QObject::connect(data, &DataManager::UserLogout, &counting, [&](const UserInfoPtr& user) {
        ++received.logouts;
        if (user)
            arrived.Note(QStringLiteral("logout %1").arg(user->m_dwUid));
    });

    Sent sent;
    QObject::connect(&load, &QProcess::readyRead, [&] {
        const QStringList words
            = QString::fromUtf8(load.readLine()).trimmed().split(QLatin1Char(' '));
        if (words.size() == 5 && words[0] == QLatin1String("sent"))
            sent = { words[1].toInt(), words[2].toInt(), words[3].toInt(), words[4].toInt() };
    });

    StallWatch stalls;
    StallWatch floor;
    QThread floorThread;
    floor.moveToThread(&floorThread);
    floorThread.start();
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
    QElapsedTimer since;
    since.start();
    stalls.Start(since);
    QMetaObject::invokeMethod(
        &floor, [&] { floor.Start(since); }, Qt::BlockingQueuedConnection);
    app.Watch(since);
    memorySamples.start(kMemorySampleMs);
    load.write("go\n");
    // A plain event loop: QTest's waiting sleeps 10 ms between its passes,
    // which the watch would count as the client's.
    QEventLoop lesson;
    QObject::connect(&load, &QProcess::readyRead, &lesson, [&] {
        if (sent.chat >= 0)
            lesson.quit();
    });
    QTimer::singleShot(seconds.toInt() * 1000 + 30000, &lesson, &QEventLoop::quit);
    lesson.exec();
    if (sent.chat < 0)
        std::fprintf(stderr, "the load driver did not report what it sent\n");
    const double cpuShare = (CpuSeconds() - cpuAtStart) / (wall.elapsed() / 1000.0);
    stalls.Stop();
    QMetaObject::invokeMethod(
        &floor, [&] { floor.Stop(); }, Qt::BlockingQueuedConnection);
    floorThread.quit();
    floorThread.wait();
    app.StopWatching();
    memorySamples.stop();

    const int studentCount = students.toInt();
    const auto caughtUp = [&] {
        return received.chat == sent.chat && StudentShapes() == sent.shapes
            && received.statusChanges == sent.statusChanges
            && received.logins == studentCount + sent.rejoins && received.logouts == sent.rejoins;
    };
    const bool complete = sent.chat >= 0 && QTest::qWaitFor(caughtUp, kCatchUpLimitMs);

    std::printf("%s students for %s s; teacher client: %.1f %% of a core\n", qPrintable(students),
        qPrintable(seconds), 100 * cpuShare);
    stalls.PrintSummary("client");
    floor.PrintSummary("floor (a thread of its own with only its timer)");
    stalls.PrintLong("client");
    floor.PrintLong("floor");
    app.PrintWithin(stalls.Long());
    std::printf("resident memory every %d s (MiB):", kMemorySampleMs / 1000);
    for (double mib : memory)
        std::printf(" %.1f", mib);
    std::printf("\n");
    PrintGrowthPerItem(settled, { memory.back(), received.chat, StudentShapes() });
    std::printf("sent: chat %d, shapes %d, status changes %d, rejoins %d\n", sent.chat, sent.shapes,
        sent.statusChanges, sent.rejoins);
    std::printf("teacher has: chat %d, shapes %d, status changes %d, logins %d, logouts %d\n",
        received.chat, StudentShapes(), received.statusChanges, received.logins, received.logouts);
    std::printf("%s\n",
        complete ? "nothing lost"
                 : "MESSAGES LOST (NVCLASS_ROOM_TRACE=<path prefix> lists what was sent and what "
                   "arrived)");
    app.PrintSlow();

    load.closeWriteChannel();
    load.waitForFinished(10000);
    window.reset();
    return complete ? 0 : 1;
}
