#include "TestEnv.h"

#include "ClientHarness.h"
#include "core/Timings.h"
#include "platform/UserDefaults.h"

#include <QMutex>
#include <QMutexLocker>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;

namespace {

// The log lines of the whole process, from every thread.
class LogCapture
{
public:
    LogCapture()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }

    static bool contains(const QString& text)
    {
        QMutexLocker lock(&s_mutex);
        for (const QString& line : qAsConst(s_lines)) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        {
            QMutexLocker lock(&s_mutex);
            s_lines << message;
        }
        s_previous(type, context, message);
    }

    static QMutex s_mutex;
    static QStringList s_lines;
    static QtMessageHandler s_previous;
};

QMutex LogCapture::s_mutex;
QStringList LogCapture::s_lines;
QtMessageHandler LogCapture::s_previous = nullptr;

// What the data layer tells the lobby, in the order the lobby hears it.
class LobbyReports : public QObject
{
public:
    explicit LobbyReports(DataManager* data)
    {
        record(data, &DataManager::SchoolsUpdated, "schools");
        record(data, &DataManager::LobbyRequestBegin, "begin");
        record(data, &DataManager::LobbyRequestFinished, "finished");
        record(data, &DataManager::SchoolListGet, "upcoming");
        record(data, &DataManager::HistorySchoolListGet, "past");
        connect(
            data, &DataManager::LobbyRequestFailed, this,
            [this](bool network) {
                events << (network ? QStringLiteral("failed: network")
                                   : QStringLiteral("failed: answer"));
            },
            Qt::QueuedConnection);
        connect(
            data, &DataManager::HistoryPagesChanged, this,
            [this](int current, int total) {
                events << QStringLiteral("pages %1/%2").arg(current).arg(total);
            },
            Qt::QueuedConnection);
    }

    // Waits until `loads` loads have finished, and their failure reports are in.
    bool waitForLoads(int loads)
    {
        return QTest::qWaitFor(
            [&] { return events.count(QStringLiteral("finished")) >= loads; }, 20000);
    }

    QStringList brackets() const
    {
        QStringList list;
        for (const QString& event : events) {
            if (event == QLatin1String("begin") || event == QLatin1String("finished"))
                list << event;
        }
        return list;
    }

    QStringList events;

private:
    template <typename Signal> void record(DataManager* data, Signal signal, const char* name)
    {
        connect(
            data, signal, this, [this, name] { events << QLatin1String(name); },
            Qt::QueuedConnection);
    }
};

QStringList ids(const QList<SchoolInfoPtr>& lessons)
{
    QStringList list;
    for (const SchoolInfoPtr& lesson : lessons)
        list << lesson->sessionId;
    return list;
}

} // namespace

// The lobby's loads end to end: one client's data layer against the local
// classroom service, as teacher, student and auditor, with school switches,
// refreshes during a load, and a service that fails.
class TestLobbyLoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;

    // A client just after its login: the account's id and school, nothing
    // of the lobby loaded yet.
    std::unique_ptr<ClientHarness> loggedIn(const QString& login)
    {
        auto client = std::make_unique<ClientHarness>(*m_service, login);
        const auto* account = m_service->seed().accountByLogin(login);
        DataManager& data = client->data();
        data.m_dwUserId = account->accountId.toInt();
        data.m_strSchoolId = account->defaultSchoolId;
        data.m_strUsrNickName = QString();
        data.m_strAvatarUrl = QString();
        data.SetSchoolInfoList({});
        return client;
    }

    // The lobby's requests the service received, with their queries.
    QStringList lobbyRequests() const
    {
        QStringList list;
        for (const auto& entry : m_service->requestLog().entries()) {
            if (!entry.path.startsWith(QLatin1String("/api/"))
                && !entry.path.startsWith(QLatin1String("/v1/")))
                continue;
            list << entry.path
                    + (entry.query.isEmpty() ? QString() : QLatin1Char('?') + entry.query);
        }
        return list;
    }

    QStringList seededIds(const QString& schoolId, bool past) const
    {
        QStringList list;
        for (const auto* lesson : m_service->seed().lessonsOf(schoolId, past))
            list << lesson->sessionId;
        return list;
    }

    // A teacher whose lobby has been loaded once, with the log emptied.
    std::unique_ptr<ClientHarness> loadedTeacher(LobbyReports** reports)
    {
        auto teacher = loggedIn(QStringLiteral("teacher"));
        *reports = new LobbyReports(&teacher->data());
        emit teacher->data().ParallelShoolInfoRequest(QStringLiteral("s1"));
        if (!(*reports)->waitForLoads(1))
            qWarning() << "the first load did not finish";
        (*reports)->events.clear();
        m_service->requestLog().clear();
        return teacher;
    }

private slots:
    void initTestCase()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/lobby.ini"));
    }

    void init()
    {
        Timings::Instance().Reset();
        m_service = std::make_unique<ClassroomService>();
        QVERIFY(m_service->start());
        qputenv("NVCLASS_CLASSROOM_URL", m_service->urls().httpBase().toUtf8());
    }

    void cleanup() { m_service.reset(); }

    void loadForEachRole_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("roleId"); // teacher or student id
        QTest::addColumn<QString>("nickName");
        QTest::addColumn<QList<bool>>("onLeave");
        QTest::addColumn<int>("pastLessons");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("requests");

        QTest::newRow("teacher")
            << QStringLiteral("teacher") << 4 << 2101 << QStringLiteral("3101")
            << QStringLiteral("王老师") << QList<bool> { false, false } << 20
            << QStringList { "schools", "begin", "upcoming", "pages 1/3", "past", "past",
                   "finished" }
            << QStringList { "/api/schools", "/api/schools/s1/uid/1001", "/api/users/2101",
                   "/api/users/2101/roles", "/api/schools/s1/teachers/3101/current",
                   "/api/schools/s1/uid/2101", "/api/users/2101", "/api/users/2101/roles",
                   "/v1/schools/s1/teachers/3101/all-sessions/history/count",
                   "/api/schools/s1/teachers/3101/history?offset=0&limits=20" };
        QTest::newRow("student: past lessons first")
            << QStringLiteral("student2") << 5 << 2103 << QStringLiteral("4103")
            << QStringLiteral("小红") << QList<bool> { false, true } << 20
            << QStringList { "schools", "begin", "pages 1/3", "past", "past", "upcoming",
                   "finished" }
            << QStringList { "/api/schools", "/api/schools/s1/uid/1003", "/api/users/2103",
                   "/api/users/2103/roles", "/api/schools/s1/uid/2103", "/api/users/2103",
                   "/api/users/2103/roles", "/api/schools/s1/students/4103/history/count",
                   "/api/schools/s1/students/4103/history?offset=0&limits=20",
                   "/api/schools/s1/students/4103/current" };
        QTest::newRow("auditor: every past lesson, own id from the role")
            << QStringLiteral("auditor") << 7 << 2104 << QString() << QStringLiteral("李督导")
            << QList<bool> { false, false } << 41
            << QStringList { "schools", "begin", "upcoming", "pages 1/3", "past", "finished" }
            << QStringList { "/api/schools", "/api/schools/s1/uid/1004", "/api/users/2104",
                   "/api/users/2104/roles", "/api/schools/s1/users/2104/current",
                   "/api/schools/s1/uid/2104", "/api/users/2104", "/api/users/2104/roles",
                   "/api/schools/s1/users/2104/history" };
    }

    void loadForEachRole()
    {
        QFETCH(QString, login);
        QFETCH(int, role);
        QFETCH(int, userId);
        QFETCH(QString, roleId);
        QFETCH(QString, nickName);
        QFETCH(QList<bool>, onLeave);
        QFETCH(int, pastLessons);
        QFETCH(QStringList, events);
        QFETCH(QStringList, requests);
        auto client = loggedIn(login);
        DataManager& data = client->data();
        LobbyReports reports(&data);
        client->profile().m_bRefreshStatus = true;
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports.waitForLoads(1));

        QCOMPARE(reports.events, events);
        QCOMPARE(lobbyRequests(), requests);
        QVERIFY(!client->profile().m_bRefreshStatus);
        QCOMPARE(data.m_strSchoolId.get(), QStringLiteral("s1"));
        QCOMPARE(data.m_dwSchoolRole.load(), role);
        QCOMPARE(data.m_dwUserId.load(), userId);
        QCOMPARE(role == 4 ? data.m_strLobbyTeacherId.get() : data.m_strStudentId.get(),
            role == 7 ? QString() : roleId);
        QCOMPARE(data.m_strUsrNickName.get(), nickName);
        QCOMPARE(data.m_strAvatarUrl.get(), m_service->urls().userAvatar(QString::number(userId)));

        const SchoolListInfoMap schools = data.SchoolListMap();
        QCOMPARE(schools.keys(), QStringList({ QStringLiteral("s1"), QStringLiteral("s2") }));
        QCOMPARE(schools.value(QStringLiteral("s1"))->schoolName, QStringLiteral("纳维一中"));
        QCOMPARE(schools.value(QStringLiteral("s2"))->schoolProfile, QStringLiteral("ez"));

        const QList<SchoolInfoPtr> upcoming = data.SchoolInfoList();
        QCOMPARE(ids(upcoming), seededIds(QStringLiteral("s1"), false));
        QList<bool> leave;
        for (const SchoolInfoPtr& lesson : upcoming)
            leave << lesson->leaveStatus;
        QCOMPARE(leave, onLeave);
        const auto* seeded = m_service->seed().lessonsOf(QStringLiteral("s1"), false).first();
        const SchoolInfo& first = *upcoming.first();
        QCOMPARE(first.roomNo, seeded->roomNo);
        QCOMPARE(first.roomPwd, seeded->roomPassword);
        QCOMPARE(first.teacherName, seeded->teacherName);
        QCOMPARE(qint64(first.startTm), seeded->startMs / 1000);
        QCOMPARE(first.roomType, 128);
        QCOMPARE(first.headPath,
            client->profile().m_strCachePath.get()
                + QStringLiteral("avatar/%1/lesson-%1.png").arg(seeded->sessionId));

        const QList<SchoolInfoPtr> past = data.HisSchoolInfoList();
        QCOMPARE(ids(past), seededIds(QStringLiteral("s1"), true).mid(0, pastLessons));
        QVERIFY(!past.first()->recordUrl.isEmpty());
        QCOMPARE(data.m_dwHisCurPage.load(), 1);
        QCOMPARE(data.m_dwHisTotalPage.load(), 3);
    }

    void schoolSwitch()
    {
        LobbyReports* reports = nullptr;
        auto teacher = loadedTeacher(&reports);
        std::unique_ptr<LobbyReports> owner(reports);
        DataManager& data = teacher->data();
        const QList<SchoolInfoPtr> before = data.SchoolInfoList();
        emit data.ParallelShoolInfoRequest(QStringLiteral("s2"));
        QVERIFY(reports->waitForLoads(1));

        QCOMPARE(data.m_strSchoolId.get(), QStringLiteral("s2"));
        QCOMPARE(data.m_dwUserId.load(), 2201);
        QCOMPARE(data.m_strLobbyTeacherId.get(), QStringLiteral("3201"));
        QCOMPARE(ids(data.SchoolInfoList()), seededIds(QStringLiteral("s2"), false));
        QCOMPARE(ids(data.HisSchoolInfoList()), seededIds(QStringLiteral("s2"), true));
        QCOMPARE(reports->events,
            QStringList({ "begin", "upcoming", "pages 1/1", "past", "past", "finished" }));
        // The schools are asked for once per process.
        QVERIFY(!lobbyRequests().contains(QStringLiteral("/api/schools")));
        QCOMPARE(lobbyRequests().first(), QStringLiteral("/api/schools/s2/uid/2101"));
        // The records the GUI took before stay whole.
        QCOMPARE(ids(before), seededIds(QStringLiteral("s1"), false));
    }

    void emptySchoolIdKeepsTheCurrentSchool()
    {
        LobbyReports* reports = nullptr;
        auto teacher = loadedTeacher(&reports);
        std::unique_ptr<LobbyReports> owner(reports);
        emit teacher->data().ParallelShoolInfoRequest(QString());
        teacher->onDataThread([] {});
        QCoreApplication::processEvents();
        QVERIFY(reports->events.isEmpty());
        QVERIFY(lobbyRequests().isEmpty());
        QCOMPARE(teacher->data().m_strSchoolId.get(), QStringLiteral("s1"));
    }

    // Loads asked for while one waits for the service run after it, merged
    // into one; the lists never hold two loads' lessons.
    void refreshWhileLoadRuns()
    {
        auto teacher = loggedIn(QStringLiteral("teacher"));
        DataManager& data = teacher->data();
        LobbyReports reports(&data);
        const QString slow = QStringLiteral("/api/schools/s1/teachers/3101/current");
        HttpFault delay;
        delay.kind = HttpFault::Kind::Delay;
        delay.delayMs = 1500;
        delay.remaining = 1;
        m_service->httpFaults().set(slow, delay);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QTRY_VERIFY_WITH_TIMEOUT(lobbyRequests().contains(slow), 10000);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports.waitForLoads(2));

        QCOMPARE(reports.brackets(), QStringList({ "begin", "finished", "begin", "finished" }));
        QCOMPARE(reports.events.count(QStringLiteral("upcoming")), 1);
        QVERIFY(!reports.events.join(QLatin1Char(',')).contains(QLatin1String("failed")));
        QCOMPARE(lobbyRequests(),
            QStringList({ "/api/schools", "/api/schools/s1/uid/1001", "/api/users/2101",
                "/api/users/2101/roles", slow, "/api/schools/s1/uid/2101", "/api/users/2101",
                "/api/users/2101/roles", slow, "/api/schools/s1/uid/2101", "/api/users/2101",
                "/api/users/2101/roles", "/v1/schools/s1/teachers/3101/all-sessions/history/count",
                "/api/schools/s1/teachers/3101/history?offset=0&limits=20" }));
        QCOMPARE(ids(data.SchoolInfoList()), seededIds(QStringLiteral("s1"), false));
        QCOMPARE(data.HisSchoolInfoList().size(), 20);
    }

    // Entering a lesson while the lobby waits for the service: the lobby's
    // answers must not change the user id the lesson is entered with.
    void lessonEnteredDuringLoadStopsIt()
    {
        auto teacher = loggedIn(QStringLiteral("teacher"));
        DataManager& data = teacher->data();
        LobbyReports reports(&data);
        const QString slow = QStringLiteral("/api/schools/s1/uid/1001");
        HttpFault delay;
        delay.kind = HttpFault::Kind::Delay;
        delay.delayMs = 1500;
        m_service->httpFaults().set(slow, delay);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QTRY_VERIFY_WITH_TIMEOUT(lobbyRequests().contains(slow), 10000);
        emit data.StuHisSessionReq(QStringLiteral("4102"), QStringLiteral("s1"), 1);
        emit data.CleanUp();
        QVERIFY(reports.waitForLoads(1));
        teacher->onDataThread([] {});
        QCoreApplication::processEvents();

        QCOMPARE(reports.events, QStringList({ "schools", "begin", "finished" }));
        QCOMPARE(lobbyRequests(), QStringList({ "/api/schools", slow }));
        QCOMPARE(data.m_dwUserId.load(), 1001);
        QCOMPARE(data.m_dwSchoolRole.load(), 0);
        QVERIFY(data.SchoolInfoList().isEmpty());

        // Back in the lobby after the lesson, loads run again.
        m_service->httpFaults().clearAll();
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports.waitForLoads(2));
        QCOMPARE(ids(data.SchoolInfoList()), seededIds(QStringLiteral("s1"), false));
    }

    void failingRefreshKeepsTheLists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("lessonsAsked");
        QTest::addColumn<QString>("reloaded"); // the list a request of the refresh did fill
        const int status = int(HttpFault::Kind::Status);
        const int malformed = int(HttpFault::Kind::Malformed);
        QTest::newRow("upcoming lessons: HTTP 500")
            << QStringLiteral("/api/schools/s1/teachers/3101/current") << status << 500
            << QStringList { "begin", "upcoming", "pages 1/3", "past", "past", "finished",
                   "failed: network" }
            << QStringLiteral("netrequest error:") << true << QStringLiteral("past");
        QTest::newRow("user id refused")
            << QStringLiteral("/api/schools/s1/uid/2101") << status << 200
            << QStringList { "begin", "finished", "failed: answer" }
            << QStringLiteral("DataManager::GetNewUidBySchoolId error,code: FORCED_ERROR ,json:")
            << false << QString();
        QTest::newRow("roles truncated")
            << QStringLiteral("/api/users/2101/roles") << malformed << 0
            << QStringList { "begin", "finished", "failed: answer" }
            << QStringLiteral("GetUserRoles error:") << false << QString();
        QTest::newRow("past page truncated")
            << QStringLiteral("/api/schools/s1/teachers/3101/history") << malformed << 0
            << QStringList { "begin", "upcoming", "pages 1/3", "past", "finished",
                   "failed: answer" }
            << QStringLiteral("GetHistorySessionByTeaId error:") << true
            << QStringLiteral("upcoming");
    }

    void failingRefreshKeepsTheLists()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QStringList, events);
        QFETCH(QString, logLine);
        QFETCH(bool, lessonsAsked);
        QFETCH(QString, reloaded);
        LobbyReports* reports = nullptr;
        auto teacher = loadedTeacher(&reports);
        std::unique_ptr<LobbyReports> owner(reports);
        DataManager& data = teacher->data();
        const QList<SchoolInfoPtr> upcoming = data.SchoolInfoList();
        const QList<SchoolInfoPtr> past = data.HisSchoolInfoList();
        Timings::Instance().httpAttempts = 1;
        HttpFault fault;
        fault.kind = HttpFault::Kind(kind);
        fault.status = status;
        m_service->httpFaults().set(path, fault);
        LogCapture log;
        teacher->profile().m_bRefreshStatus = true;
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports->waitForLoads(1));
        QTRY_COMPARE(reports->events, events);

        QVERIFY2(LogCapture::contains(logLine), qPrintable(logLine));
        QCOMPARE(lobbyRequests().join(QLatin1Char(',')).contains(QLatin1String("/current")),
            lessonsAsked);
        QVERIFY(!teacher->profile().m_bRefreshStatus);
        // The list whose request failed keeps its very records.
        if (reloaded != QLatin1String("upcoming"))
            QCOMPARE(data.SchoolInfoList(), upcoming);
        if (reloaded != QLatin1String("past"))
            QCOMPARE(data.HisSchoolInfoList(), past);
        QCOMPARE(ids(data.SchoolInfoList()), ids(upcoming));
        QCOMPARE(ids(data.HisSchoolInfoList()), ids(past));
        QCOMPARE(data.m_dwSchoolRole.load(), 4);
        QCOMPARE(data.m_dwUserId.load(), 2101);
    }

    void unreachableServiceKeepsTheLists()
    {
        LobbyReports* reports = nullptr;
        auto teacher = loadedTeacher(&reports);
        std::unique_ptr<LobbyReports> owner(reports);
        DataManager& data = teacher->data();
        const QList<SchoolInfoPtr> upcoming = data.SchoolInfoList();
        const QList<SchoolInfoPtr> past = data.HisSchoolInfoList();
        m_service->stop();
        LogCapture log;
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports->waitForLoads(1));
        QTRY_COMPARE(reports->events,
            QStringList({ "begin", "upcoming", "past", "past", "finished", "failed: network" }));
        QVERIFY(LogCapture::contains(QStringLiteral("[DataManager]GetNewUidBySchoolId error:")));
        QVERIFY(LogCapture::contains(QStringLiteral("netrequest error:")));
        QCOMPARE(data.SchoolInfoList(), upcoming);
        QCOMPARE(data.HisSchoolInfoList(), past);
        QCOMPARE(data.m_dwUserId.load(), 2101);
        QCOMPARE(data.m_dwHisTotalPage.load(), 3);
    }

    void unreachableServiceAtLogin()
    {
        auto student = loggedIn(QStringLiteral("student1"));
        DataManager& data = student->data();
        LobbyReports reports(&data);
        m_service->stop();
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports.waitForLoads(1));
        QTRY_COMPARE(reports.events,
            QStringList({ "schools", "begin", "upcoming", "past", "finished", "failed: network" }));
        QVERIFY(data.SchoolListMap().isEmpty());
        QVERIFY(data.SchoolInfoList().isEmpty());
        QVERIFY(data.HisSchoolInfoList().isEmpty());
        QCOMPARE(data.m_dwUserId.load(), 1002);
    }
};

NVCLASS_TEST_MAIN_CORE(TestLobbyLoad)
#include "tst_lobbyload.moc"
