/*
 * Checks that a Profile puts its three workers on named threads, keeps those threads running when
 * started twice, runs requested work on the core thread and stops the threads in a fixed order
 * when destroyed. Much of the evidence is the log: a message handler stores each message with the
 * object name of the thread that wrote it, and the tests search that store. init() empties the
 * store and installs the handler before each test; cleanup() takes it out again.
 */
#include "TestEnv.h"

#include "app/Profile.h"
#include "core/DeamonThreadMgr.h"
#include "core/DownldManager.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"

#include <QMutex>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>

namespace {

// Records debug lines with the name of the thread that wrote them.
struct LogRecord
{
    QString thread;
    QString message;
};

// Guards g_records, because worker threads may log while the test thread reads or clears it.
QMutex g_recordLock;
QVector<LogRecord> g_records;

void recordingHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_recordLock);
    g_records.append({ QThread::currentThread()->objectName(), message });
}

// Hands out a copy made under the lock, so that callers can walk it while workers go on logging.
QVector<LogRecord> records()
{
    QMutexLocker lock(&g_recordLock);
    return g_records;
}

bool logged(const QString& message)
{
    const QVector<LogRecord> all = records();
    return std::any_of(
        all.begin(), all.end(), [&](const LogRecord& r) { return r.message == message; });
}

QStringList stoppedThreads()
{
    QStringList names;
    for (const LogRecord& record : records()) {
        // The name is the text between the first two quotes: a message ending in stopped:
        // "Download Manager" gives Download Manager. Names keep the order in which the messages
        // were logged.
        if (record.message.startsWith(QStringLiteral("Profile::~Profile, thread stopped:")))
            names << record.message.section(QLatin1Char('"'), 1, 1);
    }
    return names;
}

} // namespace

class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/profile.ini"));
        QMutexLocker lock(&g_recordLock);
        g_records.clear();
        qInstallMessageHandler(recordingHandler);
    }

    // A null handler gives Qt its default one back.
    void cleanup() { qInstallMessageHandler(nullptr); }

    void workersLiveOnTheirNamedThreads()
    {
        Profile profile(QString(), true);
        QCOMPARE(
            profile.GetDataManager()->thread()->objectName(), QStringLiteral("Profile Manager"));
        QCOMPARE(
            profile.GetDownldManager()->thread()->objectName(), QStringLiteral("Download Manager"));
        QCOMPARE(
            profile.GetDeamonThreadMgr()->thread()->objectName(), QStringLiteral("Daemon Manager"));
        // The workers already belong to their threads here, but the core thread does not run
        // before StartThreads().
        QVERIFY(!profile.GetCoreThread()->isRunning());
        QVERIFY(
            profile.m_strServConfigUrl.get().endsWith(QStringLiteral("/narvi-servers.properties")));
        QVERIFY(
            profile.m_strVersionConfigUrl.get().endsWith(QStringLiteral("/narvi-mac.properties")));
        QCOMPARE(profile.m_dwCurveOptimizeFlag.load(), 1); // read once by the constructor
    }

    void startingTwiceKeepsTheRunningThreads()
    {
        Profile profile(QString(), true);
        profile.StartThreads();
        QThread* core = profile.GetCoreThread();
        QVERIFY(core->isRunning());
        profile.StartThreads();
        QVERIFY(core->isRunning());
        QVERIFY(profile.GetDownloadThread()->isRunning());
        QVERIFY(profile.GetDaemonThread()->isRunning());
    }

    void restartCoreEntersTheRoomOnTheCoreThread()
    {
        Profile profile(QString(), true);
        profile.StartThreads();
        profile.RestartCore();
        // The message is written on another thread, at a time the test does not control, so it is
        // polled for.
        QTRY_VERIFY(logged(QStringLiteral("into DataManager::Start")));
        for (const LogRecord& record : records()) {
            if (record.message == QStringLiteral("into DataManager::Start"))
                QCOMPARE(record.thread, QStringLiteral("Profile Manager"));
        }
    }

    void destructionStopsTheThreadsInOrder()
    {
        auto* profile = new Profile(QString(), true);
        profile->StartThreads();
        // A QPointer turns null once its object is destroyed, which shows below that the worker
        // went with the profile.
        QPointer<DataManager> dataManager = profile->GetDataManager();
        // Work queued on a worker still runs before its thread stops.
        profile->RestartCore();
        delete profile;
        // Read without waiting, so the destructor must not return before all three threads have
        // reported their end.
        QCOMPARE(stoppedThreads(),
            QStringList({ "Profile Manager", "Download Manager", "Daemon Manager" }));
        QVERIFY(dataManager.isNull());
        QVERIFY(logged(QStringLiteral("into DataManager::Start")));
    }

    void destructionBeforeStartDoesNotWait()
    {
        auto* profile = new Profile(QString(), true);
        QPointer<DownldManager> downloads = profile->GetDownldManager();
        delete profile;
        // The three messages are expected even though no thread was ever started.
        QCOMPARE(stoppedThreads().size(), 3);
        QVERIFY(downloads.isNull());
    }

    void daemonCleanupHasNoEffect()
    {
        Profile profile(QString(), true);
        profile.StartThreads();
        // A spy records in the thread that emits, here the test's own, so the count holds as soon
        // as the emit returns.
        QSignalSpy spy(profile.GetDeamonThreadMgr(), &DeamonThreadMgr::Cleanup);
        emit profile.GetDeamonThreadMgr()->Cleanup();
        QCOMPARE(spy.count(), 1);
        QVERIFY(profile.GetDaemonThread()->isRunning());
    }
};

NVCLASS_TEST_MAIN_CORE(TestProfile)
#include "tst_profile.moc"
