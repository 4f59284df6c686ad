/*
 * Runs the client's network test against a local echo service whose reply delay the tests choose,
 * then checks the measured windows and the addresses left in the profile. Each test gets its own
 * service and client, and the shared timings are reset first, so a shortened limit doesn't reach
 * the next test. The work happens on the client's data thread: run() starts it there and waits for
 * its finish signal, and the windows are read after that.
 */
#include "TestEnv.h"

#include "ClientHarness.h"
#include "core/Timings.h"
#include "data/NetworkTest.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QSignalSpy>

using nvclass::service::ClassroomService;

// The network test against the service's echo server: when the classroom
// host's own address is good enough, when the list is probed instead, an
// unanswered probe, and lists longer than any fixed table.
class TestNetworkTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    // Built from a reference to the service and so declared after it: members are destroyed in
    // reverse order, so the client goes first, as in cleanup().
    std::unique_ptr<ClientHarness> m_client;

    NetworkTest* test() { return m_client->data().GetNetworkTest(); }

    // The spy listens before the request is issued. False means that no finish was heard within
    // ten seconds.
    bool run()
    {
        QSignalSpy finished(test(), &NetworkTest::Finished);
        m_client->onDataThread([this] { test()->OnSocketDfCalReq(); });
        return finished.wait(10000);
    }

    int measuredWindows()
    {
        // Each comparison adds 0 or 1, so a window tried twice still counts once.
        int measured = 0;
        for (const auto& window : test()->Windows())
            measured += window.tryTimes > 0;
        return measured;
    }

private slots:
    void initTestCase()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/nettest.ini"));
    }

    void init()
    {
        // The timings are one instance for the whole process and the service's address is an
        // environment variable; both are settled before the client is built.
        Timings::Instance().Reset();
        m_service = std::make_unique<ClassroomService>();
        QVERIFY(m_service->start());
        qputenv("NVCLASS_CLASSROOM_URL", m_service->urls().httpBase().toUtf8());
        m_client = std::make_unique<ClientHarness>(*m_service, QStringLiteral("student1"));
    }

    void cleanup()
    {
        m_client.reset();
        m_service.reset();
    }

    void aFastHostAddressEndsTheTestAtOnce()
    {
        QVERIFY(run());
        QCOMPARE(m_client->profile().m_strDefaultAppIp.get(), QStringLiteral("127.0.0.1"));
        QCOMPARE(measuredWindows(), 1);
        QVERIFY(test()->Windows().first().delay <= 999);
        QCOMPARE(m_client->profile().m_strServerIp.get(),
            m_client->profile().m_strClassroomServers.get().section(QLatin1Char('|'), 0, 0));
    }

    // The first step looks the classroom host up, and the loading page says
    // so while it does.
    void theHostLookUpIsShownOnTheLoadingPage()
    {
        QueuedSpy messages(&m_client->data(), &DataManager::LoadingMessage);
        QVERIFY(run());
        QTRY_VERIFY(!messages.isEmpty());
        QCOMPARE(messages.first().first().toString(), QStringLiteral("提示:网络测试域名中..."));
        QCOMPARE(messages.size(), 1);
    }

    void aSlowHostAddressProbesTheWholeList()
    {
        // An echo after 150 ms misses the 50 ms limit, so the host's address isn't good enough and
        // the listed servers are probed too. With three servers, three windows are measured, not
        // four: the host's probe and the first server's share window 0.
        Timings::Instance().goodDelayMs = 50;
        m_service->setEchoDelay(150);
        QVERIFY(run());
        const int servers
            = m_client->profile().m_strClassroomServers.get().split(QLatin1Char('|')).size();
        QCOMPARE(measuredWindows(), servers);
        QCOMPARE(
            test()->Windows().first().tryTimes, 2); // the host's address, then the list's first
    }

    void anUnansweredProbeEndsTheTestAndChangesNothing()
    {
        // The probe gives up after 300 ms while the echo takes 3000, so no window is measured.
        // run() must still succeed: a lost echo finishes the test too.
        Timings::Instance().probeTimeoutMs = 300;
        m_service->setEchoDelay(3000);
        const QString before = m_client->profile().m_strAppServerUrl;
        QVERIFY(run());
        QCOMPARE(measuredWindows(), 0);
        QCOMPARE(m_client->profile().m_strAppServerUrl.get(), before);
    }

    void aLongListHasAWindowPerAddress()
    {
        const QString address
            = m_client->profile().m_strClassroomServers.get().section(QLatin1Char('|'), 0, 0);
        // Twelve copies of one address: duplicates aren't merged, and each entry is probed in a
        // window of its own.
        QStringList twelve;
        for (int i = 0; i < 12; ++i)
            twelve << address;
        m_client->profile().m_strClassroomServers = twelve.join(QLatin1Char('|'));
        m_client->profile().m_strDefaultAppIp = QStringLiteral("unsolve");
        QVERIFY(run());
        QCOMPARE(test()->Windows().size(), 12);
        QCOMPARE(measuredWindows(), 12);
    }

    // An echo whose time stamp is no usable number measures nothing: the
    // window keeps what the real probe measured.
    void anEchoWithAHugeTimeStampMeasuresNothing_data()
    {
        QTest::addColumn<QString>("timestamp");
        QTest::newRow("beyond any integer") << "1e300";
        QTest::newRow("far in the past") << "-1e300";
        QTest::newRow("smallest integer") << "-9223372036854775808";
        QTest::newRow("in the future") << "9223372036854775807";
        QTest::newRow("a text") << "\"1\"";
    }

    void anEchoWithAHugeTimeStampMeasuresNothing()
    {
        QFETCH(QString, timestamp);
        QVERIFY(run());
        const int index = test()->CurrentIndex();
        const NetworkTest::DfWindow measured = test()->Windows().at(index);
        QCOMPARE(measured.tryTimes, 1);
        // The stamp goes in without quotes, so the last row, which brings its own, gives a JSON
        // string instead of a number.
        const QByteArray echo
            = QStringLiteral(R"({"type":97,"data":{"location":"%1","timestamp":%2}})")
                  .arg(m_client->profile().m_strDefaultAppIp.get(), timestamp)
                  .toUtf8();
        NetworkTest::DfWindow after;
        // Reply and copy run in one call on the data thread, so no other work there comes between
        // them.
        m_client->onDataThread([&] {
            test()->OnSocketDfCalRes(QJsonDocument::fromJson(echo).object());
            after = test()->Windows().at(index);
        });
        QCOMPARE(after.tryTimes, measured.tryTimes);
        QCOMPARE(after.delay, measured.delay);
    }

    void secureAddressesKeepTheirHostName()
    {
        // A server address is still recorded, yet the wss address and the join address must come
        // out unchanged.
        Profile& profile = m_client->profile();
        profile.m_strAppServerUrl = QStringLiteral("wss://127.0.0.1/ws");
        const QString join = profile.m_strRegServerUrl;
        QVERIFY(run());
        QCOMPARE(profile.m_strAppServerUrl.get(), QStringLiteral("wss://127.0.0.1/ws"));
        QCOMPARE(profile.m_strRegServerUrl.get(), join);
        QVERIFY(!profile.m_strServerIp.get().isEmpty());
    }
};

NVCLASS_TEST_MAIN(TestNetworkTest)
#include "tst_networktest.moc"
