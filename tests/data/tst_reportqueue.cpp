// The data layer's reports on their way from its thread to the GUI thread:
// whatever one turn of the data thread raised arrives whole, in the order
// raised, in one call; a GUI thread behind takes them a piece a turn; and
// nothing arrives once the data layer is gone.

#include "TestEnv.h"

#include "app/Profile.h"
#include "core/ThreadCpuClock.h"
#include "core/WebSockClient.h"
#include "data/DataManager.h"
#include "data/ReportQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <array>
#include <atomic>
#include <memory>

namespace {

constexpr int kSelf = 2102;

QString LineShape(int i)
{
    return QStringLiteral(
        R"({"type":321,"source":"2103","dest":"r10001","data":{"type":"line","shapeId":"s%1","whiteboardId":"w1","color":"#f74945","thickness":3,"startX":1,"startY":2,"endX":%1,"endY":4}})")
        .arg(i);
}

QString Chat(int i)
{
    return QStringLiteral(
        R"({"type":385,"source":"2103","dest":"r10001","data":{"content":"c%1","destId":"r10001","operatorUserName":"学生二","type":"public","sourceId":"2103","timestamp":1797150000000}})")
        .arg(i);
}

QString Speaking(bool on)
{
    return QStringLiteral(
        R"({"type":195,"source":"2103","dest":"r10001","data":{"alive":"%1","speakerUserId":"2103","roomId":"r10001"}})")
        .arg(on ? QStringLiteral("true") : QStringLiteral("false"));
}

// Stands for the panes: connected to the reports the way the registry is,
// it writes down what reaches it, and counts the queued calls that reach
// the GUI thread for it or for the report queue.
class Panes : public QObject
{
    Q_OBJECT

public:
    explicit Panes(DataManager* data)
    {
        connect(data, &DataManager::RemoteNewShape, this,
            [this](const ShapeRecord& shape) { seen << QStringLiteral("shape ") + shape.shapeId; });
        connect(data, &DataManager::DirectShowChatMsg, this,
            [this](const QString&, const QString& content, int) {
                seen << QStringLiteral("chat ") + content;
            });
        connect(data, &DataManager::AuthStateChanged, this, [this](const UserInfoPtr& user) {
            seen << QStringLiteral("state %1").arg(user->m_dwUid);
        });
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && (target == this || target == QCoreApplication::instance()))
            ++calls;
        return false;
    }

    QStringList seen;
    int calls = 0;
};

// A report's value that knows how many of it are alive and whether the
// last of each was let go of away from the GUI thread. Its words are
// checked on arrival, so that a value spoilt on the way shows.
struct Tracked
{
    static inline std::atomic<int> alive { 0 };
    static inline std::atomic<int> releasedElsewhere { 0 };

    explicit Tracked(int n)
        : text(QString::number(n))
    {
        words.fill(n);
        ++alive;
    }
    Tracked(const Tracked& other)
        : text(other.text)
        , words(other.words)
    {
        ++alive;
    }
    Tracked(Tracked&& other) noexcept
        : text(std::move(other.text))
        , words(other.words)
    {
        other.live = false;
    }
    Tracked& operator=(const Tracked&) = delete;
    ~Tracked()
    {
        if (!live)
            return;
        --alive;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++releasedElsewhere;
    }
    // The number it was made with, or -1 when it was spoilt.
    int Value() const
    {
        const int n = text.toInt();
        for (int word : words) {
            if (word != n)
                return -1;
        }
        return n;
    }

    QString text;
    std::array<int, 22> words {};
    bool live = true;
};

// A report queue of a worker thread of its own, for the queue alone.
struct QueueOnWorker
{
    QThread thread;
    QObject owner;
    std::unique_ptr<ReportQueue> queue;

    QueueOnWorker()
    {
        owner.moveToThread(&thread);
        thread.start();
        queue = std::make_unique<ReportQueue>(&owner);
    }
    // The queue lives on the worker's thread: it goes once that thread has
    // ended, as a worker's queue goes with its worker, so that no hand-over
    // still queued there runs on a queue that is gone.
    ~QueueOnWorker()
    {
        thread.quit();
        thread.wait();
        queue.reset();
    }
    // Runs `work` on the worker and waits for its end; what the work posted
    // is handed over once a second run has ended.
    template <typename Work>
    void run(Work work)
    {
        QMetaObject::invokeMethod(&owner, work, Qt::BlockingQueuedConnection);
    }
};

} // namespace

class TestReportQueue : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_profile = std::make_unique<Profile>(QString(), true);
        m_profile->StartThreads();
        DataManager* data = m_profile->GetDataManager();
        data->m_dwUserId = kSelf;
        data->m_strRoomId = QStringLiteral("r10001");
        OnDataThread([data] {
            // A channel to nowhere: frames are handed to it directly.
            data->OnCreateWebSocket(QStringLiteral("ws://127.0.0.1:9/ws"));
            data->Channel()->ProcessFrame(QStringLiteral(
                R"({"type":129,"source":"2103","dest":"r10001","data":{"roomId":"r10001","userId":"2103","userName":"学生二","role":"STUDENT","privilege":145,"userStatus":1}})"));
        });
    }

    void cleanup() { m_profile.reset(); }

    void aTurnArrivesWholeInOrderAndAtOnce_data()
    {
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QStringList>("expected");
        QStringList frames;
        QStringList expected;
        frames << LineShape(1);
        expected << QStringLiteral("shape s1");
        QTest::newRow("one shape") << frames << expected;
        frames.clear();
        expected.clear();
        for (int i = 0; i < 500; ++i) {
            frames << LineShape(i);
            expected << QStringLiteral("shape s%1").arg(i);
        }
        QTest::newRow("a burst of 500 shapes") << frames << expected;
        frames.clear();
        expected.clear();
        for (int i = 0; i < 100; ++i) {
            frames << LineShape(i) << Chat(i) << Speaking(i % 2 == 0);
            expected << QStringLiteral("shape s%1").arg(i) << QStringLiteral("chat c%1").arg(i)
                     << QStringLiteral("state 2103");
        }
        QTest::newRow("shapes, chat and speaking mixed") << frames << expected;
        // Several messages in one frame, as the service batches them.
        QTest::newRow("one frame of three messages")
            << QStringList { LineShape(7) + QStringLiteral("\r\n") + Chat(7) + QStringLiteral("\r\n")
                   + LineShape(8) }
            << QStringList { QStringLiteral("shape s7"), QStringLiteral("chat c7"),
                   QStringLiteral("shape s8") };
    }

    void aTurnArrivesWholeInOrderAndAtOnce()
    {
        QFETCH(QStringList, frames);
        QFETCH(QStringList, expected);
        DataManager* data = m_profile->GetDataManager();
        QCoreApplication::processEvents(); // what the set-up raised
        Panes panes(data);
        OnDataThread([&] {
            for (const QString& frame : frames)
                data->Channel()->ProcessFrame(frame);
        });
        QTRY_COMPARE(panes.seen.size(), expected.size());
        QCOMPARE(panes.seen, expected);
        // One queued call for the whole turn, not one per report; a long
        // turn in pieces of 64, so that the GUI thread turns between them.
        QCOMPARE(panes.calls, (expected.size() + 63) / 64);
    }

    // A GUI thread that falls behind finds the reports of many turns
    // waiting: it still takes one piece of them at a time, and its timers
    // and input come between the pieces.
    void aGuiThreadBehindTakesOnePieceATurn()
    {
        DataManager* data = m_profile->GetDataManager();
        QCoreApplication::processEvents();
        Panes panes(data);
        for (int turn = 0; turn < 5; ++turn) {
            OnDataThread([&] {
                for (int i = 0; i < 100; ++i)
                    data->Channel()->ProcessFrame(LineShape(turn * 100 + i));
            });
        }
        OnDataThread([] {}); // behind the last turn's reports
        QCoreApplication::sendPostedEvents();
        QCOMPARE(panes.seen.size(), 64);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(panes.seen.size(), 128);
        QTRY_COMPARE(panes.seen.size(), 500);
        for (int i = 0; i < panes.seen.size(); ++i)
            QCOMPARE(panes.seen.at(i), QStringLiteral("shape s%1").arg(i));
    }

    // Costly reports (long chat lines, each laid out) are taken a few a
    // turn, by the GUI thread's own CPU time, not 64 at a time.
    void costlyReportsTakeAFewATurn()
    {
        constexpr int kReports = 64;
        constexpr double kEachMs = 3;
        QueueOnWorker worker;
        QVector<int> ran;
        worker.run([&] {
            for (int i = 0; i < kReports; ++i) {
                worker.queue->Post([&ran, i] {
                    const double start = ThreadCpuMs();
                    while (ThreadCpuMs() - start < kEachMs) { }
                    ran << i;
                });
            }
        });
        worker.run([] {});
        QCoreApplication::sendPostedEvents(); // one turn: one piece
        QVERIFY2(!ran.isEmpty() && ran.size() <= 5, qPrintable(QString::number(ran.size())));
        QTRY_COMPARE(ran.size(), kReports);
        for (int i = 0; i < kReports; ++i)
            QCOMPARE(ran.at(i), i);
    }

    // The reports need the data layer alive: those still on their way when
    // it goes are dropped, in whole pieces and from the first one not yet
    // run, and nothing touches what is gone.
    void reportsOnTheirWayWhenTheDataLayerGoesAreDropped()
    {
        DataManager* data = m_profile->GetDataManager();
        QCoreApplication::processEvents();
        Panes panes(data);
        OnDataThread([data] {
            for (int i = 0; i < 200; ++i)
                data->Channel()->ProcessFrame(LineShape(i));
        });
        m_profile.reset();
        QCoreApplication::processEvents();
        QVERIFY2(panes.seen.size() % 64 == 0 || panes.seen.size() == 200,
            qPrintable(QString::number(panes.seen.size())));
        for (int i = 0; i < panes.seen.size(); ++i)
            QCOMPARE(panes.seen.at(i), QStringLiteral("shape s%1").arg(i));
    }

    // A report's values are let go of once, after it ran, on the GUI thread;
    // those of reports dropped as the queue closes, once without running.
    void eachReportIsLetGoOfOnce_data()
    {
        QTest::addColumn<int>("reports");
        QTest::addColumn<bool>("closeAfter");
        QTest::newRow("one") << 1 << false;
        QTest::newRow("a full piece") << 64 << false;
        QTest::newRow("several pieces") << 200 << false;
        QTest::newRow("all dropped as the queue closes") << 130 << true;
    }

    void eachReportIsLetGoOfOnce()
    {
        QFETCH(int, reports);
        QFETCH(bool, closeAfter);
        Tracked::alive = 0;
        Tracked::releasedElsewhere = 0;
        QueueOnWorker worker;
        QVector<int> ran;
        worker.run([&] {
            for (int i = 0; i < reports; ++i)
                worker.queue->Post([&ran, value = Tracked(i)] { ran << value.Value(); });
            if (closeAfter)
                worker.queue->Close();
        });
        if (closeAfter) {
            QCoreApplication::processEvents();
            QVERIFY(ran.isEmpty());
        } else {
            QTRY_COMPARE(ran.size(), reports);
            for (int i = 0; i < reports; ++i)
                QCOMPARE(ran.at(i), i);
            QCOMPARE(Tracked::releasedElsewhere.load(), 0);
        }
        QTRY_COMPARE(Tracked::alive.load(), 0);
    }

private:
    template <typename Work>
    void OnDataThread(Work work)
    {
        QMetaObject::invokeMethod(m_profile->GetDataManager(), work, Qt::BlockingQueuedConnection);
    }

    std::unique_ptr<Profile> m_profile;
};

NVCLASS_TEST_MAIN_CORE(TestReportQueue)
#include "tst_reportqueue.moc"
