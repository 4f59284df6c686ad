// One student with the whiteboard right floods the board with the longest
// strokes the room takes, as fast as the service lets it, while an honest
// student chats; the teacher's whole client is in the lesson on screen.
// Prints how long the honest student's chat took to come back to it through
// the room and to reach the teacher's window, the longest the teacher's
// window went without turning its event loop (its GUI thread's own CPU time,
// and the wall clock), and how many strokes the room relayed and when the
// last of them reached the teacher.
//
//   nvclass-bench-strokeflood [strokes] [points] [interval ms] [unbounded]
//
// (defaults 100, 20000, 117: a hundred strokes of 20,000 points, about
// 400 KB each, in 11.7 s). The local service runs on a thread of its own
// with its default settings; each student runs on a thread of its own. With
// "unbounded" the service counts messages only and hands each client's
// socket everything at once, as it did before it had budgets of bytes and
// points and a queue per sender.

#include "ClientWindow.h"
#include "ResponsivenessProbe.h"
#include "RoomSocket.h"
#include "ServiceThread.h"
#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/ClassroomMessage.h"
#include "data/DataManager.h"
#include "whiteboard/ShapeRecord.h"
#include "whiteboard/WhiteboardModel.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

using nvclass::service::ServiceSettings;

namespace {

const QString kRoom = QStringLiteral("r10001");
const QString kHostile = QStringLiteral("2102"); // student1
const QString kHonest = QStringLiteral("2103"); // student2
constexpr int kPingMs = 200;
// After the last stroke is sent, how long the honest student goes on; and
// how long it chats before the first, so that the machine's own delays are
// seen beside the flood's.
constexpr int kAfterMs = 10000;
constexpr int kQuietMs = 10000;
// The longest the bench waits for the teacher to get what was relayed.
constexpr int kCatchUpLimitMs = 300000;
constexpr int kRightGrant = 10002; // the rights popup's "grant"
// The honest student reads only small frames: a stroke is not parsed.
constexpr int kSmallFrame = 8192;

QString LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Milliseconds, shared by every thread.
struct Times
{
    std::mutex lock;
    std::vector<qint64> pingSent; // by ping number
    std::vector<qint64> roundTrip; // by ping number, -1 while unanswered
    std::vector<qint64> toTeacher; // by ping number, -1 while not there
    std::vector<qint64> strokeSent;
    std::vector<qint64> strokeAtTeacher;
    int relayed = 0; // strokes the honest student got from the room

    // Notes in `arrivals` how long the honest line `content` took, at `now`.
    void NotePing(std::vector<qint64>& arrivals, const QString& content, qint64 now)
    {
        if (!content.startsWith(QLatin1String("ping ")))
            return;
        const int n = content.mid(5).toInt();
        std::lock_guard<std::mutex> hold(lock);
        if (n >= 0 && n < int(pingSent.size()))
            arrivals[n] = now - pingSent[n];
    }
};

double Percentile(std::vector<qint64> values, double p)
{
    values.erase(std::remove(values.begin(), values.end(), -1), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return double(values[std::min(values.size() - 1, size_t(p * values.size()))]);
}

// One student on a thread of its own: the hostile one sends its strokes
// (made before the flood begins) at its pace, the honest one a chat line
// every kPingMs and notes when each comes back.
class Student : public QObject
{
public:
    Student(const QString& userId, const QElapsedTimer& since, Times& times)
        : m_userId(userId)
        , m_since(since)
        , m_times(times)
    { }

    bool Enter(const QString& httpBase, const QString& socketUrl)
    {
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_socket = std::make_unique<QWebSocket>();
        const QString token = nvclass::bench::JoinToken(*m_manager, httpBase, m_userId, kRoom);
        if (!nvclass::bench::OpenClassroomSocket(*m_socket, socketUrl, m_userId, kRoom, token))
            return false;
        m_socket->sendTextMessage(
            ClassroomMessage::ComposeWithoutData(MsgUserLogin, m_userId, kRoom));
        // The hostile one reads too: a socket that is not read would be
        // dropped by the service.
        connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &Student::Read);
        return true;
    }

    void Flood(const QStringList& strokes, int intervalMs)
    {
        m_strokes = strokes;
        m_left = int(strokes.size());
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Student::SendStroke);
        m_timer.start(intervalMs);
        SendStroke();
    }

    void Chat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Student::Ping);
        m_timer.start(kPingMs);
    }

    void Stop() { m_timer.stop(); }
    bool Flooding() const { return m_left > 0; }
    // The socket goes on the thread it lives on.
    void Leave()
    {
        m_socket.reset();
        m_manager.reset();
    }

private:
    void SendStroke()
    {
        if (m_left == 0) {
            m_timer.stop();
            return;
        }
        m_socket->sendTextMessage(m_strokes.at(m_strokes.size() - m_left));
        {
            std::lock_guard<std::mutex> hold(m_times.lock);
            m_times.strokeSent.push_back(m_since.elapsed());
            m_times.strokeAtTeacher.push_back(-1);
        }
        --m_left;
    }

    void Ping()
    {
        int n = 0;
        {
            std::lock_guard<std::mutex> hold(m_times.lock);
            n = int(m_times.pingSent.size());
            m_times.pingSent.push_back(m_since.elapsed());
            m_times.roundTrip.push_back(-1);
            m_times.toTeacher.push_back(-1);
        }
        QJsonObject data
            = ClassroomMessage::BaseData(kRoom, m_userId, ClassroomMessage::NowTimestamp());
        data.insert(QStringLiteral("content"), QStringLiteral("ping %1").arg(n));
        data.insert(QStringLiteral("destId"), kRoom);
        data.insert(QStringLiteral("type"), QStringLiteral("public"));
        m_socket->sendTextMessage(ClassroomMessage::Compose(MsgChat, m_userId, kRoom, data));
    }

    void Read(const QString& frame)
    {
        if (m_userId != kHonest)
            return;
        if (frame.size() > kSmallFrame) {
            if (frame.contains(QLatin1String("\"type\":321"))) {
                std::lock_guard<std::mutex> hold(m_times.lock);
                ++m_times.relayed;
            }
            return;
        }
        for (const QString& part : frame.split(QStringLiteral("\r\n"))) {
            const QJsonObject message = ClassroomMessage::Parse(part);
            if (message.value(QStringLiteral("type")).toInt() != MsgChat)
                continue;
            m_times.NotePing(m_times.roundTrip,
                message.value(QStringLiteral("data"))
                    .toObject()
                    .value(QStringLiteral("content"))
                    .toString(),
                m_since.elapsed());
        }
    }

    const QString m_userId;
    const QElapsedTimer& m_since;
    Times& m_times;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<QWebSocket> m_socket;
    // A child, so that it moves to the student's thread.
    QTimer m_timer { this };
    QStringList m_strokes;
    std::atomic<int> m_left { 0 };
};

// The hostile student's strokes: lines across the page, row under row, of
// more points than a hand draws in a minute.
QStringList Strokes(const QString& whiteboardId, int count, int points)
{
    QStringList strokes;
    for (int n = 0; n < count; ++n) {
        ShapeRecord shape;
        shape.kind = ShapeRecord::Kind::Pencil;
        shape.whiteboardId = whiteboardId;
        shape.shapeId = QStringLiteral("flood-%1").arg(n);
        shape.color = QStringLiteral("#EC2629");
        shape.thickness = 3;
        for (int i = 0; i < points; ++i)
            shape.points << QPoint(100 + i % 600, 100 + (i / 600 + n) % 400);
        shape.hasPoints = true;
        QJsonObject data = shape.ToJson();
        data.insert(QStringLiteral("operatorId"), kHostile);
        data.insert(QStringLiteral("roomId"), kRoom);
        strokes << ClassroomMessage::Compose(MsgShape, kHostile, kRoom, data);
    }
    return strokes;
}

// Runs `work` on the thread of `home` and waits for it.
template <typename Work> void On(QObject& home, Work work)
{
    QMetaObject::invokeMethod(&home, work, Qt::BlockingQueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RegisterResources();
    const QStringList args = app.arguments();
    const int strokes = args.value(1, QStringLiteral("100")).toInt();
    const int points = args.value(2, QStringLiteral("20000")).toInt();
    const int intervalMs = args.value(3, QStringLiteral("117")).toInt();
    ServiceSettings settings;
    if (args.value(4) == QLatin1String("unbounded")) {
        settings.bytesBurst = settings.strokePointsBurst = 1LL << 40;
        settings.socketWindowBytes = 1LL << 40;
    }

    nvclass::bench::ServiceThread service;
    const QString error = service.Start(settings);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "the service did not start: %s\n", qPrintable(error));
        return 1;
    }
    auto window = nvclass::test::TeachersLesson(service.Urls().httpBase());
    if (!window) {
        std::fprintf(stderr, "the teacher could not enter the lesson\n");
        return 1;
    }
    DataManager* data = Nexus::GetDataManager();
    WhiteboardModel* model = Nexus::GetWhiteboardModel();

    QElapsedTimer since;
    since.start();
    Times times;
    Student hostile(kHostile, since, times);
    Student honest(kHonest, since, times);
    QThread hostileThread;
    QThread honestThread;
    for (auto [student, thread] :
        { std::pair { &hostile, &hostileThread }, { &honest, &honestThread } }) {
        student->moveToThread(thread);
        thread->start();
        bool entered = false;
        On(*student, [&] {
            entered = student->Enter(service.Urls().httpBase(), service.Urls().classroomSocket());
        });
        if (!entered) {
            std::fprintf(stderr, "the students could not enter the lesson\n");
            return 1;
        }
    }
    // The room takes strokes only from a holder of the whiteboard right.
    emit data->LocalUsrPermChange(
        MsgRightChange, kRightGrant, PermissionWhiteboard, kHostile.toInt());
    QTest::qWait(1000);

    // What reached the teacher's window: queued to the GUI thread, as the
    // panes get it.
    QObject counting;
    QObject::connect(data, &DataManager::DirectShowChatMsg, &counting,
        [&](const QString&, const QString& content, int) {
            times.NotePing(times.toTeacher, content, since.elapsed());
        });
    QObject::connect(data, &DataManager::RemoteNewShape, &counting, [&](const ShapeRecord& shape) {
        if (!shape.shapeId.startsWith(QLatin1String("flood-")))
            return;
        const int n = shape.shapeId.mid(6).toInt();
        std::lock_guard<std::mutex> hold(times.lock);
        if (n >= 0 && n < int(times.strokeAtTeacher.size()))
            times.strokeAtTeacher[n] = since.elapsed();
    });

    const QStringList flood = Strokes(model->CurrentWhiteboardId(), strokes, points);
    const QString loadBefore = LoadAverage();
    nvclass::test::ResponsivenessProbe probe;
    probe.start();
    On(honest, [&] { honest.Chat(); });
    QTest::qWait(kQuietMs);
    On(hostile, [&] { hostile.Flood(flood, intervalMs); });
    // A plain event loop: QTest's waiting sleeps between its passes, which
    // the probe would count as the window's.
    QEventLoop lesson;
    QTimer check;
    qint64 floodEnded = -1;
    QObject::connect(&check, &QTimer::timeout, &lesson, [&] {
        if (hostile.Flooding())
            return;
        if (floodEnded < 0)
            floodEnded = since.elapsed();
        std::lock_guard<std::mutex> hold(times.lock);
        const int atTeacher = int(std::count_if(times.strokeAtTeacher.begin(),
            times.strokeAtTeacher.end(), [](qint64 at) { return at >= 0; }));
        const bool caughtUp = atTeacher >= times.relayed;
        if ((caughtUp && since.elapsed() - floodEnded > kAfterMs)
            || since.elapsed() - floodEnded > kCatchUpLimitMs)
            lesson.quit();
    });
    check.start(100);
    lesson.exec();
    On(honest, [&] { honest.Stop(); });
    // The last pings' answers.
    QTest::qWait(2000);
    probe.stop();
    On(hostile, [&] { hostile.Leave(); });
    On(honest, [&] { honest.Leave(); });
    const QString loadAfter = LoadAverage();

    std::unique_lock<std::mutex> hold(times.lock);
    const qint64 firstSent = times.strokeSent.empty() ? 0 : times.strokeSent.front();
    const qint64 lastSent = times.strokeSent.empty() ? 0 : times.strokeSent.back();
    const int atTeacher = int(std::count_if(times.strokeAtTeacher.begin(),
        times.strokeAtTeacher.end(), [](qint64 at) { return at >= 0; }));
    const qint64 lastAtTeacher = times.strokeAtTeacher.empty()
        ? -1
        : *std::max_element(times.strokeAtTeacher.begin(), times.strokeAtTeacher.end());
    std::printf("%s, load average %s before, %s after\n",
        qPrintable(QDateTime::currentDateTimeUtc().toString(Qt::ISODate)), qPrintable(loadBefore),
        qPrintable(loadAfter));
    std::printf("strokes: %d of %d points sent in %.1f s; the room relayed %d; the teacher got %d, "
                "the last %.1f s after the first was sent\n",
        int(times.strokeSent.size()), points, (lastSent - firstSent) / 1000.0, times.relayed,
        atTeacher, lastAtTeacher < 0 ? -1.0 : (lastAtTeacher - firstSent) / 1000.0);
    // The honest lines sent before the flood, and those sent from its start on.
    const auto during = [&](const std::vector<qint64>& arrivals, bool flood) {
        std::vector<qint64> part;
        for (size_t n = 0; n < arrivals.size(); ++n) {
            if ((times.pingSent[n] >= firstSent) == flood)
                part.push_back(arrivals[n]);
        }
        return part;
    };
    for (bool flood : { false, true }) {
        const std::vector<qint64> roundTrip = during(times.roundTrip, flood);
        const std::vector<qint64> toTeacher = during(times.toTeacher, flood);
        std::printf("honest chat %s, %zu lines every %d ms: round trip through the room p50 %.0f "
                    "ms, p99 %.0f ms, max %.0f ms, %d unanswered; to the teacher's window p50 %.0f "
                    "ms, max %.0f ms\n",
            flood ? "from the first stroke on" : "before the strokes", roundTrip.size(), kPingMs,
            Percentile(roundTrip, 0.5), Percentile(roundTrip, 0.99), Percentile(roundTrip, 1.0),
            int(std::count(roundTrip.begin(), roundTrip.end(), -1)), Percentile(toTeacher, 0.5),
            Percentile(toTeacher, 1.0));
    }
    std::printf("teacher's window: longest turn %.0f ms of GUI thread CPU time, longest stall %lld "
                "ms of wall time\n",
        probe.longestBusyMs(), probe.longestStallMs());
    hold.unlock();

    for (QThread* thread : { &hostileThread, &honestThread }) {
        thread->quit();
        thread->wait();
    }
    window.reset();
    return 0;
}
