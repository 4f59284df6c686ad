#include "TestEnv.h"

#include "ClassroomService.h"
#include "core/BlockingWaits.h"
#include "core/HttpClient.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;

namespace {

// What happened on the worker's thread, in order.
class Events
{
public:
    void add(const QString& event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }
    QStringList list() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_events;
};

// A worker whose slot waits for a request to a silent service and uses its
// own members once the wait is over, as the data layer's requests do.
class Worker : public QObject
{
public:
    Worker(Events& events, QString url)
        : m_events(events)
        , m_strUrl(std::move(url))
    { }
    ~Worker() override { m_events.add(QStringLiteral("deleted")); }

    void Fetch(bool json)
    {
        m_events.add(QStringLiteral("waiting"));
        bool answered = false;
        if (json) {
            QByteArray answer;
            answered = HttpClient::execJsonRequest(m_strUrl, QStringLiteral("GET"), {}, answer);
        } else {
            HttpClient client;
            client.m_dwResultMode = HttpClient::ResultInReply;
            client.Request(QUrl(m_strUrl), HttpClient::KindGet, nullptr);
            answered = client.Reply() != nullptr;
        }
        m_events.add(answered ? QStringLiteral("answered") : QStringLiteral("cut off"));
        // A second request once the thread closes down does not wait at all.
        HttpClient again;
        again.m_dwResultMode = HttpClient::ResultInReply;
        again.Request(QUrl(m_strUrl), HttpClient::KindGet, nullptr);
        m_events.add(again.Reply() ? QStringLiteral("answered") : QStringLiteral("refused"));
    }

private:
    Events& m_events;
    QString m_strUrl;
};

} // namespace

// A worker's teardown while one of its requests waits for the service: the
// wait is cut off at once, a later request does not wait, and the worker is
// deleted only after the code that waited has returned.
class TestBlockingWaits : public QObject
{
    Q_OBJECT

    ClassroomService* m_service = nullptr;

private slots:
    void initTestCase()
    {
        m_service = new ClassroomService;
        QVERIFY(m_service->start());
    }

    void cleanupTestCase() { delete m_service; }

    void closingDownCutsTheWaitOffAndDeletesAfterIt_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("web request") << false;
        QTest::newRow("JSON request") << true;
    }

    void closingDownCutsTheWaitOffAndDeletesAfterIt()
    {
        QFETCH(bool, json);
        const QString path = QStringLiteral("/api/silent");
        HttpFault silence;
        silence.kind = HttpFault::Kind::Silence;
        m_service->httpFaults().set(path, silence);
        Events events;
        QThread thread;
        auto* worker = new Worker(events, m_service->urls().http(path));
        worker->moveToThread(&thread);
        connect(worker, &QObject::destroyed, &thread, &QThread::quit, Qt::DirectConnection);
        thread.start();
        QMetaObject::invokeMethod(worker, [worker, json] { worker->Fetch(json); });
        QTRY_COMPARE(events.list(), QStringList { QStringLiteral("waiting") });
        QElapsedTimer teardown;
        teardown.start();
        QMetaObject::invokeMethod(worker, [worker] { BlockingWaits::CloseDown(worker); });
        QVERIFY(thread.wait(10000));
        QVERIFY2(teardown.elapsed() < 5000, qPrintable(QString::number(teardown.elapsed())));
        QCOMPARE(events.list(), QStringList({ "waiting", "cut off", "refused", "deleted" }));
        m_service->httpFaults().clear(path);
    }

    // An object deleted while a wait of its thread is on the stack goes once
    // the wait is over, not inside it.
    void deletionIsHeldWhileAWaitRuns()
    {
        const QString path = QStringLiteral("/api/slow");
        HttpFault delay;
        delay.kind = HttpFault::Kind::Delay;
        delay.delayMs = 300;
        m_service->httpFaults().set(path, delay);
        QObject* doomed = new QObject;
        QPointer<QObject> watch(doomed);
        bool deletedDuringWait = false;
        QObject timers; // ends the timers with this function
        QTimer::singleShot(0, &timers, [&] { BlockingWaits::DeleteLater(doomed); });
        QTimer::singleShot(100, &timers, [&] { deletedDuringWait = watch.isNull(); });
        HttpClient client;
        client.m_dwResultMode = HttpClient::ResultInReply;
        client.Request(QUrl(m_service->urls().http(path)), HttpClient::KindGet, nullptr);
        QVERIFY(client.Reply());
        QVERIFY(!deletedDuringWait);
        QVERIFY(watch);
        QTRY_VERIFY(watch.isNull());
        m_service->httpFaults().clear(path);
    }
};

NVCLASS_TEST_MAIN_CORE(TestBlockingWaits)
#include "tst_blockingwaits.moc"
