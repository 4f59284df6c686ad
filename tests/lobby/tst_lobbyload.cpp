/*
 * Drives a client's DataManager against a local ClassroomService and compares three things: the
 * order of the signals it sends, the requests the service logged, and the state left in the data
 * layer. init() starts a fresh service for each test row, loggedIn() or loadedTeacher() builds the
 * client, and LobbyReports turns signals into a list of words. A test then emits a request signal,
 * waits for the reports and checks. Faults set on a path beforehand delay or spoil the answer, and
 * they must be in place before the request goes out. The later tests cover lesson pictures, the
 * lighter school change and the blocking look-ups.
 */
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClientHarness.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Timings.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::test::LogCapture;

namespace {

// What the data layer tells the lobby, in the order the lobby hears it.
class LobbyReports : public QObject
{
public:
    // The connections are queued, so the lambdas run in the thread this object was made in and
    // `events` needs no lock. Signals sent from one thread keep their order, which is what lets
    // tests compare the list word for word.
    explicit LobbyReports(DataManager* data)
    {
        record(data, &DataManager::SchoolsUpdated, "schools");
        record(data, &DataManager::LobbyRequestBegin, "begin");
        record(data, &DataManager::LobbyRequestFinished, "finished");
        record(data, &DataManager::SchoolListGet, "upcoming");
        record(data, &DataManager::HistorySchoolListGet, "past");
        // The flag separates the two kinds of failure. In the tests below an HTTP 500 or a stopped
        // service counts as network, a refused or truncated answer as answer.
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
        // Counts the "finished" entries since the list was last cleared, so a second load in the
        // same test needs 2. qWaitFor runs the event loop that delivers the queued reports and
        // returns false after 20 seconds. A failure is reported after "finished", so tests that
        // expect one go on to compare the list with QTRY_COMPARE.
        return QTest::qWaitFor(
            [&] { return events.count(QStringLiteral("finished")) >= loads; }, 20000);
    }

    // Leaves only the start and end marks, in order, to show whether loads overlap: two loads in
    // turn give begin, finished, begin, finished.
    QStringList brackets() const
    {
        QStringList list;
        for (const QString& event : events) {
            if (event == QLatin1String("begin") || event == QLatin1String("finished"))
                list << event;
        }
        return list;
    }

    // Tests read and clear this list directly between their waits.
    QStringList events;

private:
    // The lambda keeps the bare pointer, not a copy of the text, so `name` must outlive the
    // connection. The string literals passed by the constructor do.
    template <typename Signal> void record(DataManager* data, Signal signal, const char* name)
    {
        connect(
            data, signal, this, [this, name] { events << QLatin1String(name); },
            Qt::QueuedConnection);
    }
};

// Keeps the order of the lessons, so a comparison with seededIds() checks the sorting as well as
// the content.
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
        // The result is used unchecked, so the login must be one of the seeded accounts.
        const auto* account = m_service->seed().accountByLogin(login);
        DataManager& data = client->data();
        // This is the account's own id, 1001 for the teacher. A load replaces it with the id the
        // user has in the school, 2101 in s1 or 2201 in s2.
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
            // Leaves out the pictures under /static/, whose downloads run beside the load and
            // would spoil an exact comparison of the request order.
            if (!entry.path.startsWith(QLatin1String("/api/"))
                && !entry.path.startsWith(QLatin1String("/v1/")))
                continue;
            // The query is added only when there is one, so a past page reads
            // "…/history?offset=0&limits=20" while other entries stay bare paths.
            list << entry.path
                    + (entry.query.isEmpty() ? QString() : QLatin1Char('?') + entry.query);
        }
        return list;
    }

    // The seed's order is the order the lobby's lists are expected to have; `past` chooses between
    // the past and the upcoming lessons.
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
        // The caller becomes the owner of *reports. The tests put it into a unique_ptr declared
        // after the client, so it is destroyed before the client it listens to.
        auto teacher = loggedIn(QStringLiteral("teacher"));
        *reports = new LobbyReports(&teacher->data());
        emit teacher->data().ParallelShoolInfoRequest(QStringLiteral("s1"));
        // QVERIFY cannot be used here, because on failure it returns without a value. After a
        // timeout the test goes on and its own comparisons fail.
        if (!(*reports)->waitForLoads(1))
            qWarning() << "the first load did not finish";
        (*reports)->events.clear();
        // From here on the log holds only what the test itself causes, apart from pictures still
        // on their way, which lobbyRequests() leaves out.
        m_service->requestLog().clear();
        return teacher;
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first client is built, so that the settings go to a file in the
        // test home.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/lobby.ini"));
    }

    void init()
    {
        // Several tests set httpAttempts to 1. Without this reset the setting would carry over
        // into the tests after them.
        Timings::Instance().Reset();
        // A new service means untouched seed data, no faults and an empty request log. The address
        // is read only after start() has succeeded.
        m_service = std::make_unique<ClassroomService>();
        QVERIFY(m_service->start());
        qputenv("NVCLASS_CLASSROOM_URL", m_service->urls().httpBase().toUtf8());
    }

    // The clients are locals of the test functions and are already gone here, so the service
    // outlives them.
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

        // The load goes through the user twice. It asks for the school's id with the account id
        // 1001, reads user 2101 and the roles, then fetches the upcoming lessons; it repeats the
        // three user requests with 2101 before the past ones. "pages 1/3" comes from the count
        // request, and only the first 20 lessons are fetched.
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
        // The same steps with the two halves swapped: the past lessons are counted and fetched
        // before the upcoming ones, so "upcoming" comes last. The second lesson carries this
        // student's leave.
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
        // The path holds the user id 2104 where the other roles have a teacher or student id. The
        // history comes whole, with no count request and no page query: 41 lessons, which in pages
        // of 20 still make 3 pages. "past" is reported once here, twice for the other roles.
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
        // Set by hand so that the check further down shows the load clearing it.
        client->profile().m_bRefreshStatus = true;
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports.waitForLoads(1));

        // "finished" is the last event of a load that succeeds, so the list is complete once
        // waitForLoads() returns.
        QCOMPARE(reports.events, events);
        QCOMPARE(lobbyRequests(), requests);
        QVERIFY(!client->profile().m_bRefreshStatus);
        QCOMPARE(data.m_strSchoolId.get(), QStringLiteral("s1"));
        QCOMPARE(data.m_dwSchoolRole.load(), role);
        QCOMPARE(data.m_dwUserId.load(), userId);
        // A teacher's id and a student's id are kept in different fields. Role 7 has neither, so
        // the student field must be empty.
        QCOMPARE(role == 4 ? data.m_strLobbyTeacherId.get() : data.m_strStudentId.get(),
            role == 7 ? QString() : roleId);
        QCOMPARE(data.m_strUsrNickName.get(), nickName);
        QCOMPARE(data.m_strAvatarUrl.get(), m_service->urls().userAvatar(QString::number(userId)));

        const SchoolListInfoMap schools = data.SchoolListMap();
        // Both schools are listed although only s1 is loaded.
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
        // The seed counts in milliseconds, the lesson record in seconds.
        QCOMPARE(qint64(first.startTm), seeded->startMs / 1000);
        QCOMPARE(first.roomType, 128);
        // arg() replaces both %1 marks with the session id, so lesson 10001 gives
        // avatar/10001/lesson-10001.png below the cache folder.
        QCOMPARE(first.headPath,
            client->profile().m_strCachePath.get()
                + QStringLiteral("avatar/%1/lesson-%1.png").arg(seeded->sessionId));

        const QList<SchoolInfoPtr> past = data.HisSchoolInfoList();
        // For the teacher and the student this cuts the seeded list to the first page of 20; for
        // the auditor mid(0, 41) is the whole list.
        QCOMPARE(ids(past), seededIds(QStringLiteral("s1"), true).mid(0, pastLessons));
        QVERIFY(!past.first()->recordUrl.isEmpty());
        QCOMPARE(data.m_dwHisCurPage.load(), 1);
        QCOMPARE(data.m_dwHisTotalPage.load(), 3);
    }

    void schoolSwitch()
    {
        LobbyReports* reports = nullptr;
        auto teacher = loadedTeacher(&reports);
        // Declared after the client on purpose: locals are destroyed in reverse order, so the
        // listener goes first.
        std::unique_ptr<LobbyReports> owner(reports);
        DataManager& data = teacher->data();
        // A copy of the list that shares its records. The check at the end shows that the switch
        // puts new records in place and leaves these alone.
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
        // The id sent is 2101, which the first load stored, not the account's 1001. The service
        // translates it into 2201 for s2.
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
        // Nothing should happen here, so there is no event to wait for. An empty job on the data
        // thread lets the emitted request be handled first, and processEvents() then delivers
        // whatever it reported; only after both does an empty list mean something.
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
        // Only the first request for this path is held back; the second load gets its answer at
        // once.
        delay.remaining = 1;
        m_service->httpFaults().set(slow, delay);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        // The request in the service's log is the proof that the load is now waiting. Emitting
        // earlier could leave the first load with no delay to overlap.
        QTRY_VERIFY_WITH_TIMEOUT(lobbyRequests().contains(slow), 10000);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        // Three requests make two loads: the one that was waiting, and one for the two that came
        // in meanwhile.
        QVERIFY(reports.waitForLoads(2));

        QCOMPARE(reports.brackets(), QStringList({ "begin", "finished", "begin", "finished" }));
        // The first load gives up once its delayed answer is in and reports no lessons, so the one
        // "upcoming" belongs to the second load.
        QCOMPARE(reports.events.count(QStringLiteral("upcoming")), 1);
        QVERIFY(!reports.events.join(QLatin1Char(',')).contains(QLatin1String("failed")));
        // The first load ends at the first `slow`. The second starts with uid/2101, since the
        // school id was already translated, does not ask for the schools again, and runs through
        // to the past lessons.
        QCOMPARE(lobbyRequests(),
            QStringList({ "/api/schools", "/api/schools/s1/uid/1001", "/api/users/2101",
                "/api/users/2101/roles", slow, "/api/schools/s1/uid/2101", "/api/users/2101",
                "/api/users/2101/roles", slow, "/api/schools/s1/uid/2101", "/api/users/2101",
                "/api/users/2101/roles", "/v1/schools/s1/teachers/3101/all-sessions/history/count",
                "/api/schools/s1/teachers/3101/history?offset=0&limits=20" }));
        QCOMPARE(ids(data.SchoolInfoList()), seededIds(QStringLiteral("s1"), false));
        QCOMPARE(data.HisSchoolInfoList().size(), 20);
    }

    // Quitting while a load waits for the service: the teardown cuts the wait
    // off instead of waiting for the answer, and deletes the data layer only
    // once the load's code is done with it (under AddressSanitizer a use of
    // the freed object fails the test).
    void quittingDuringALoadEndsAtOnce()
    {
        auto teacher = loggedIn(QStringLiteral("teacher"));
        const QString slow = QStringLiteral("/api/schools/s1/teachers/3101/current");
        constexpr int replyDelayMs = 3000;
        HttpFault delay;
        delay.kind = HttpFault::Kind::Delay;
        delay.delayMs = replyDelayMs;
        m_service->httpFaults().set(slow, delay);
        emit teacher->data().ParallelShoolInfoRequest(QStringLiteral("s1"));
        // The teardown must start while the request is unanswered, otherwise there would be no
        // wait to cut off.
        QTRY_VERIFY_WITH_TIMEOUT(lobbyRequests().contains(slow), 10000);
        QElapsedTimer teardown;
        teardown.start();
        // Destroys the client and with it the data layer. If this waited for the answer it would
        // take about as long as the 3000 ms delay, less the short time since the request arrived.
        teacher.reset();
        QVERIFY2(
            teardown.elapsed() < replyDelayMs, qPrintable(QString::number(teardown.elapsed())));
    }

    // Entering a lesson while the lobby waits for the service: the lobby's
    // answers must not change the user id the lesson is entered with.
    void lessonEnteredDuringLoadStopsIt()
    {
        auto teacher = loggedIn(QStringLiteral("teacher"));
        DataManager& data = teacher->data();
        LobbyReports reports(&data);
        // The delay sits on the first request about the user, so at the moment of entry the id is
        // still 1001. The late answer carries 2101.
        const QString slow = QStringLiteral("/api/schools/s1/uid/1001");
        HttpFault delay;
        delay.kind = HttpFault::Kind::Delay;
        delay.delayMs = 1500;
        m_service->httpFaults().set(slow, delay);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QTRY_VERIFY_WITH_TIMEOUT(lobbyRequests().contains(slow), 10000);
        // Both signals go out while the answer is pending. A load that went on afterwards would
        // overwrite the id and the role, which the checks below would show as 2101 and 4.
        emit data.StuHisSessionReq(QStringLiteral("4102"), QStringLiteral("s1"), 1);
        emit data.CleanUp();
        // A stopped load still reports "finished", so the lobby's begin has its counterpart.
        QVERIFY(reports.waitForLoads(1));
        teacher->onDataThread([] {});
        QCoreApplication::processEvents();

        QCOMPARE(reports.events, QStringList({ "schools", "begin", "finished" }));
        // Nothing is asked for after the delayed request: no user, no roles, no lessons.
        QCOMPARE(lobbyRequests(), QStringList({ "/api/schools", slow }));
        QCOMPARE(data.m_dwUserId.load(), 1001);
        QCOMPARE(data.m_dwSchoolRole.load(), 0);
        QVERIFY(data.SchoolInfoList().isEmpty());

        // Back in the lobby after the lesson, loads run again.
        m_service->httpFaults().clearAll();
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        // The events were not cleared, so the stopped load counts as the first and this one as the
        // second.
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
        // A failed lesson request does not end the load: the past lessons are still fetched, and
        // the failure is reported after "finished". "upcoming" is reported even so, with the old
        // list in place.
        QTest::newRow("upcoming lessons: HTTP 500")
            << QStringLiteral("/api/schools/s1/teachers/3101/current") << status << 500
            << QStringList { "begin", "upcoming", "pages 1/3", "past", "past", "finished",
                   "failed: network" }
            << QStringLiteral("netrequest error:") << true << QStringLiteral("past");
        // A forced status of 200 delivers an answer that carries an error code instead of data.
        // Without a valid user id the load stops before it asks for lessons.
        QTest::newRow("user id refused")
            << QStringLiteral("/api/schools/s1/uid/2101") << status << 200
            << QStringList { "begin", "finished", "failed: answer" }
            << QStringLiteral("DataManager::GetNewUidBySchoolId error,code: FORCED_ERROR ,json:")
            << false << QString();
        // The id and the user were read, but without the roles the load does not know which
        // lessons to ask for, so it stops here too.
        QTest::newRow("roles truncated")
            << QStringLiteral("/api/users/2101/roles") << malformed << 0
            << QStringList { "begin", "finished", "failed: answer" }
            << QStringLiteral("GetUserRoles error:") << false << QString();
        // The fault is set on the path without its query and still hits the request with
        // "?offset=0&limits=20". The count request has another path and succeeds, so "pages 1/3"
        // is reported, followed by one "past" instead of two.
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
        // The copies hold shared pointers, and comparing such lists compares pointers. The checks
        // below can therefore tell a list left alone from one refilled with equal lessons.
        const QList<SchoolInfoPtr> upcoming = data.SchoolInfoList();
        const QList<SchoolInfoPtr> past = data.HisSchoolInfoList();
        // With a single attempt the fault counts as a failure straight away. It is set after the
        // first load, which runs with the normal value.
        Timings::Instance().httpAttempts = 1;
        HttpFault fault;
        fault.kind = HttpFault::Kind(kind);
        fault.status = status;
        m_service->httpFaults().set(path, fault);
        LogCapture log;
        teacher->profile().m_bRefreshStatus = true;
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports->waitForLoads(1));
        // A failure report follows "finished", so the wait above may return before it has arrived.
        QTRY_COMPARE(reports->events, events);

        QVERIFY2(LogCapture::contains(logLine), qPrintable(logLine));
        // Of the paths a teacher's load uses, only the one for upcoming lessons ends in
        // "/current".
        QCOMPARE(lobbyRequests().join(QLatin1Char(',')).contains(QLatin1String("/current")),
            lessonsAsked);
        QVERIFY(!teacher->profile().m_bRefreshStatus);
        // The list whose request failed keeps its very records.
        if (reloaded != QLatin1String("upcoming"))
            QCOMPARE(data.SchoolInfoList(), upcoming);
        if (reloaded != QLatin1String("past"))
            QCOMPARE(data.HisSchoolInfoList(), past);
        // Holds for a refilled list as well, because the seed has not changed between the two
        // loads.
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
        // The first load has already given the client its user id, role and lists, so the refresh
        // has something to fall back on.
        m_service->stop();
        LogCapture log;
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports->waitForLoads(1));
        // Unlike a refused id, a lost connection does not end the load: it goes on with the known
        // id and role, tries both lists and reports a network failure once. No "pages" event
        // comes, so the page total of 3 stays as it was.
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
        // Stopped before the first load, so there is no earlier role or list to keep.
        m_service->stop();
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports.waitForLoads(1));
        // "schools" is reported although the school map stays empty, so the report alone does not
        // mean that schools arrived. "past" comes once here, against twice in the refresh of a
        // loaded teacher.
        QTRY_COMPARE(reports.events,
            QStringList({ "schools", "begin", "upcoming", "past", "finished", "failed: network" }));
        QVERIFY(data.SchoolListMap().isEmpty());
        QVERIFY(data.SchoolInfoList().isEmpty());
        QVERIFY(data.HisSchoolInfoList().isEmpty());
        // The account's id stays, as no answer came to translate it.
        QCOMPARE(data.m_dwUserId.load(), 1002);
    }

    // ==== Lesson pictures, school changes, school look-ups =================

private:
    // The lesson pictures the service was asked for, by path.
    QStringList pictureRequests() const
    {
        QStringList list;
        for (const auto& entry : m_service->requestLog().entries()) {
            // The counterpart of lobbyRequests(): the service logs both kinds in one list, and the
            // two filters split them.
            if (entry.path.startsWith(QLatin1String("/static/lesson/")))
                list << entry.path;
        }
        return list;
    }

    // The lesson pictures (types 8 and 16) among the files a spy saw, as
    // "type:key".
    static QStringList pictureReports(const QueuedSpy& spy)
    {
        QStringList list;
        for (const QList<QVariant>& call : spy) {
            // The spied signals carry the file type first and its key second; for lesson pictures
            // the key is the session id. Other downloads are skipped, since a load may fetch those
            // too.
            const int type = call.at(0).toInt();
            if (type == DownloadTypeLessonImage || type == DownloadTypeHistoryLessonImage)
                list << QStringLiteral("%1:%2").arg(type).arg(call.at(1).toString());
        }
        return list;
    }

    // Builds the expected entries in the form pictureReports() gives, such as "8:10001" for an
    // upcoming lesson and "16:" with the id for a past one.
    static QStringList pictureKeys(int type, const QStringList& sessionIds)
    {
        QStringList list;
        for (const QString& id : sessionIds)
            list << QStringLiteral("%1:%2").arg(type).arg(id);
        return list;
    }

    // The folder of the lesson pictures, emptied.
    static QString freshPictureFolder(ClientHarness& client)
    {
        const QString root = client.profile().m_strCachePath.get() + QStringLiteral("avatar/");
        // Must run before the load. A picture left on disk by an earlier test would be announced
        // instead of fetched, and the request counts would be off.
        QDir(root).removeRecursively();
        return root;
    }

    // Runs a school look-up on the client's data thread.
    static int lookUp(ClientHarness& client, const std::function<int(DataManager&)>& request)
    {
        int outcome = 0;
        // The job writes to a local variable by reference, so this relies on onDataThread()
        // returning only after the job has run.
        client.onDataThread([&] { outcome = request(client.data()); });
        return outcome;
    }

private slots:
    void lessonPicturesFetchedOnceThenAnnounced()
    {
        auto teacher = loggedIn(QStringLiteral("teacher"));
        DataManager& data = teacher->data();
        const QString root = freshPictureFolder(*teacher);
        // Two sources of the same news: the data layer announces a picture that is already on
        // disk, the download manager reports one it has just fetched. Keeping them apart shows
        // which way a picture came.
        QueuedSpy announced(&data, &DataManager::FileReady);
        QueuedSpy fetched(teacher->profile().GetDownldManager(), &DownldManager::FileReady);
        LobbyReports reports(&data);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports.waitForLoads(1));
        const QStringList upcoming = seededIds(QStringLiteral("s1"), false);
        const QStringList past = seededIds(QStringLiteral("s1"), true).mid(0, 20);
        const QStringList keys = pictureKeys(8, upcoming) + pictureKeys(16, past);
        // Two upcoming and 20 past lessons make 22 pictures. They download beside the load, so
        // they may arrive after "finished".
        QTRY_COMPARE_WITH_TIMEOUT(pictureReports(fetched).size(), keys.size(), 20000);

        QStringList reported = pictureReports(fetched);
        // Downloads may end in any order, so both sides are sorted. Duplicates survive the
        // sorting, so a picture fetched twice would still fail the comparison.
        reported.sort();
        QStringList expected = keys;
        expected.sort();
        QCOMPARE(reported, expected);
        QVERIFY(pictureReports(announced).isEmpty());
        QStringList paths;
        for (const QString& id : upcoming + past)
            paths << QStringLiteral("/static/lesson/lesson-%1.png").arg(id);
        QStringList requested = pictureRequests();
        requested.sort();
        paths.sort();
        QCOMPARE(requested, paths);
        for (const SchoolInfoPtr& lesson : data.SchoolInfoList() + data.HisSchoolInfoList()) {
            QCOMPARE(
                lesson->headPath, root + QStringLiteral("%1/lesson-%1.png").arg(lesson->sessionId));
            // Reads the file back: the width is above 0 only if a complete image that can be
            // decoded lies at that path.
            QVERIFY(QImage(lesson->headPath).width() > 0);
        }

        // Both tabs chosen again (the past one on another page): every
        // picture is on disk, so each is announced at once, in list order,
        // and none is asked for again.
        m_service->requestLog().clear();
        emit data.DownloadSchoolListAvatar();
        emit data.HistoryCourseDownloadById(5);
        // Compared unsorted this time: with the files on disk the announcements have to follow the
        // lists, upcoming lessons first.
        QTRY_COMPARE(pictureReports(announced), keys);
        emit data.DownloadSchoolListAvatar();
        // The spy adds up, so choosing the tab again appends the upcoming pictures once more.
        QTRY_COMPARE(pictureReports(announced), keys + pictureKeys(8, upcoming));
        // Lets a late request reach the log before the next check claims there was none.
        teacher->onDataThread([] {});
        QCoreApplication::processEvents();
        QVERIFY(pictureRequests().isEmpty());
        QCOMPARE(pictureReports(fetched).size(), keys.size());
    }

    void badLessonPicture_data()
    {
        QTest::addColumn<QString>("inTheWay"); // "", "empty file" or "folder"
        QTest::addColumn<int>("status"); // of the picture's answer; 0: none forced
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<int>("requests");
        QTest::newRow("the service fails it") << QString() << 404 << false << 1;
        // A file of size zero does not count as a picture on disk, so it is replaced by a real
        // one.
        QTest::newRow("an empty leftover is fetched again")
            << QStringLiteral("empty file") << 0 << true << 1;
        // The picture cannot be written over a folder. It is reported as failed without asking the
        // service at all, hence 0 requests.
        QTest::newRow("a folder in its place") << QStringLiteral("folder") << 0 << false << 0;
    }

    // A picture that cannot be had is reported failed; the row keeps no
    // picture and the other pictures come all the same.
    void badLessonPicture()
    {
        QFETCH(QString, inTheWay);
        QFETCH(int, status);
        QFETCH(bool, fetched);
        QFETCH(int, requests);
        // Keeps the request count at 1 for the failing row, with no further attempts after the
        // 404.
        Timings::Instance().httpAttempts = 1;
        auto student = loggedIn(QStringLiteral("student1"));
        DataManager& data = student->data();
        const QString path
            = freshPictureFolder(*student) + QStringLiteral("10001/lesson-10001.png");
        // Makes the parent folder first, so that an empty file or a folder can be put exactly
        // where the picture belongs.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (inTheWay == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        if (inTheWay == QLatin1String("empty file")) {
            QFile empty(path);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        if (status != 0) {
            HttpFault fault;
            fault.status = status;
            m_service->httpFaults().set(QStringLiteral("/static/lesson/lesson-10001.png"), fault);
        }
        DownldManager* downloads = student->profile().GetDownldManager();
        QueuedSpy announced(&data, &DataManager::FileReady);
        QueuedSpy ready(downloads, &DownldManager::FileReady);
        QueuedSpy failed(downloads, &DownldManager::FileFailed);
        LobbyReports reports(&data);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QVERIFY(reports.waitForLoads(1));
        // The other upcoming picture and the 20 past ones.
        QTRY_COMPARE_WITH_TIMEOUT(
            pictureReports(ready).size() + pictureReports(failed).size(), 22, 20000);

        const QString key = QStringLiteral("8:10001");
        QCOMPARE(pictureReports(ready).contains(key), fetched);
        QCOMPARE(pictureReports(failed), fetched ? QStringList() : QStringList { key });
        QVERIFY(pictureReports(ready).contains(QStringLiteral("8:10002")));
        // Not even the empty leftover may be announced as a picture already on disk.
        QVERIFY(!pictureReports(announced).contains(key));
        QCOMPARE(
            pictureRequests().count(QStringLiteral("/static/lesson/lesson-10001.png")), requests);
        // A missing file, an unreadable one and a folder all give a null image, so one check
        // serves the three rows.
        QCOMPARE(QImage(path).isNull(), !fetched);
    }

    void schoolChangeReloadsTheUpcomingLessons_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("failure"); // "", "refused" or "network"
        QTest::addColumn<int>("userId");
        QTest::addColumn<bool>("lessons"); // the new school's upcoming lessons arrive
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("logLine");
        // A school change reports "upcoming" twice, first without the new lessons and again after
        // they were asked for. No load ran before, so the id sent is still the account's 1001.
        QTest::newRow("teacher") << QStringLiteral("teacher") << QString() << 2201 << true
                                 << QStringList { "upcoming", "upcoming" }
                                 << QStringList { "/api/schools/s2/uid/1001", "/api/users/2201",
                                        "/api/users/2201/roles",
                                        "/api/schools/s2/teachers/3201/current" }
                                 << QStringLiteral("into OnSchoolChanged, and schoolId: \"s2\"");
        // This role has no teacher or student id, so the lessons are asked for with the id in the
        // new school, 2204.
        QTest::newRow("auditor: by the own id")
            << QStringLiteral("auditor") << QString() << 2204 << true
            << QStringList { "upcoming", "upcoming" }
            << QStringList { "/api/schools/s2/uid/1004", "/api/users/2204", "/api/users/2204/roles",
                   "/api/schools/s2/users/2204/current" }
            << QStringLiteral("exit DataManager::GetSchoolSessionByUidV2,current schoolId: s2");
        // The refusal ends the change after the first "upcoming". The school is already s2 by
        // then, while the user id stays 1001 and the list stays empty.
        QTest::newRow("user id refused: stops")
            << QStringLiteral("teacher") << QStringLiteral("refused") << 1001 << false
            << QStringList { "upcoming", "failed: answer" }
            << QStringList { "/api/schools/s2/uid/1001" }
            << QStringLiteral("DataManager::GetNewUidBySchoolId error,code:");
        // A lost connection lets the change run to its second "upcoming". The stopped service logs
        // nothing, so the expected request list is empty.
        QTest::newRow("service unreachable: goes on")
            << QStringLiteral("teacher") << QStringLiteral("network") << 1001 << false
            << QStringList { "upcoming", "upcoming", "failed: network" } << QStringList()
            << QStringLiteral("[DataManager]GetNewUidBySchoolId error:");
    }

    // The lighter school change: the user in the new school and its upcoming
    // lessons, without the lobby's busy brackets or the past lessons.
    void schoolChangeReloadsTheUpcomingLessons()
    {
        QFETCH(QString, login);
        QFETCH(QString, failure);
        QFETCH(int, userId);
        QFETCH(bool, lessons);
        QFETCH(QStringList, events);
        QFETCH(QStringList, requests);
        QFETCH(QString, logLine);
        Timings::Instance().httpAttempts = 1;
        auto client = loggedIn(login);
        DataManager& data = client->data();
        LobbyReports reports(&data);
        if (failure == QLatin1String("refused")) {
            HttpFault refusal;
            // Status 200 with a forced fault gives an error answer over a working connection,
            // which is handled differently from a network failure.
            refusal.status = 200;
            m_service->httpFaults().set(QStringLiteral("/api/schools/s2/uid/1001"), refusal);
        }
        if (failure == QLatin1String("network"))
            m_service->stop();
        LogCapture log;
        emit data.SchoolChanged(QStringLiteral("s2"));
        QTRY_COMPARE_WITH_TIMEOUT(reports.events, events, 20000);
        // The wait above ends as soon as the list matches. This gives surplus events time to
        // arrive, and the second comparison would then catch them.
        client->onDataThread([] {});
        QCoreApplication::processEvents();

        QCOMPARE(reports.events, events);
        QCOMPARE(lobbyRequests(), requests);
        QVERIFY2(LogCapture::contains(logLine), qPrintable(logLine));
        QCOMPARE(data.m_strSchoolId.get(), QStringLiteral("s2"));
        QCOMPARE(data.m_dwUserId.load(), userId);
        // When the change fails, the list is empty rather than holding lessons of another school.
        QCOMPARE(ids(data.SchoolInfoList()),
            lessons ? seededIds(QStringLiteral("s2"), false) : QStringList());
        QVERIFY(data.HisSchoolInfoList().isEmpty());
    }

    // The past lessons stay while the school does; those of a school left
    // are not kept as the new one's.
    void schoolChangeKeepsNoPastLessonsOfAnotherSchool()
    {
        LobbyReports* reports = nullptr;
        auto teacher = loadedTeacher(&reports);
        std::unique_ptr<LobbyReports> owner(reports);
        DataManager& data = teacher->data();
        const QList<SchoolInfoPtr> past = data.HisSchoolInfoList();
        emit data.SchoolChanged(QStringLiteral("s1"));
        // Each change reports "upcoming" twice and the events are not cleared in between, so the
        // count is 2 after the first change and 4 after the second.
        QTRY_COMPARE_WITH_TIMEOUT(reports->events.count(QStringLiteral("upcoming")), 2, 20000);
        // Compares the shared pointers: a change to the same school leaves the very same past
        // records in place.
        QCOMPARE(data.HisSchoolInfoList(), past);
        QCOMPARE(ids(data.SchoolInfoList()), seededIds(QStringLiteral("s1"), false));
        emit data.SchoolChanged(QStringLiteral("s2"));
        QTRY_COMPARE_WITH_TIMEOUT(reports->events.count(QStringLiteral("upcoming")), 4, 20000);
        QVERIFY(data.HisSchoolInfoList().isEmpty());
        QCOMPARE(ids(data.SchoolInfoList()), seededIds(QStringLiteral("s2"), false));
        // The past list was emptied for s2 without a "past" report, so a listener that waits for
        // one will not hear of it.
        QVERIFY(!reports->events.contains(QStringLiteral("past")));
    }

    void roomOfAnotherSchool_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("userId");
        QTest::addColumn<QStringList>("requests");
        // The look-up sends the id known from the loaded school, 2101, and gets the one for s2,
        // 2201.
        QTest::newRow("the id in that school")
            << true << 2201 << QStringList { "/api/schools/s2/uid/2101" };
        // The school moves to s2 even when the id in it cannot be asked for.
        QTest::newRow("service unreachable: the id is kept") << false << 2101 << QStringList();
    }

    // The room password dialog moves the lobby to the room's school before
    // the entry, from the GUI thread: when the call returns, the school and
    // the user's id in it are in place.
    void roomOfAnotherSchool()
    {
        QFETCH(bool, reachable);
        QFETCH(int, userId);
        QFETCH(QStringList, requests);
        LobbyReports* reports = nullptr;
        auto teacher = loadedTeacher(&reports);
        std::unique_ptr<LobbyReports> owner(reports);
        DataManager& data = teacher->data();
        const QList<SchoolInfoPtr> past = data.HisSchoolInfoList();
        if (!reachable)
            m_service->stop();
        LogCapture log;
        // A direct call instead of a signal: it blocks until the look-up is over, so the checks
        // follow with no event loop in between.
        data.GetUserInfoBySchoolId(QStringLiteral("s2"));

        QCOMPARE(data.m_strSchoolId.get(), QStringLiteral("s2"));
        QCOMPARE(data.m_dwUserId.load(), userId);
        QVERIFY(data.SchoolInfoList().isEmpty());
        // The past lessons of s1 stay here, unlike in the change made through SchoolChanged, which
        // empties them.
        QCOMPARE(data.HisSchoolInfoList(), past);
        QCOMPARE(lobbyRequests(), requests);
        QVERIFY(LogCapture::contains(QStringLiteral("into GetUserInfoBySchoolId, and schoolId:")));
        if (!reachable)
            QVERIFY(
                LogCapture::contains(QStringLiteral("[DataManager]GetNewUidBySchoolId error:")));
    }

    // A load that waits for the service when the room's school is asked for
    // gives way: its late answer must not put back the old school's user id.
    void roomOfAnotherSchoolDuringALoad()
    {
        auto teacher = loggedIn(QStringLiteral("teacher"));
        DataManager& data = teacher->data();
        LobbyReports reports(&data);
        // The held answer would set the id to 2101, the user's id in s1.
        const QString slow = QStringLiteral("/api/schools/s1/uid/1001");
        HttpFault delay;
        delay.kind = HttpFault::Kind::Delay;
        delay.delayMs = 1500;
        m_service->httpFaults().set(slow, delay);
        emit data.ParallelShoolInfoRequest(QStringLiteral("s1"));
        QTRY_VERIFY_WITH_TIMEOUT(lobbyRequests().contains(slow), 10000);
        // Returns with s2 in place although the load's own request is still waiting, so the call
        // does not queue behind the load.
        data.GetUserInfoBySchoolId(QStringLiteral("s2"));

        QCOMPARE(data.m_strSchoolId.get(), QStringLiteral("s2"));
        QCOMPARE(data.m_dwUserId.load(), 2201);
        // The new look-up sends 1001, because the load had not yet translated the account's id.
        // Nothing of the load follows its delayed request.
        QCOMPARE(lobbyRequests(),
            QStringList({ "/api/schools", slow, QStringLiteral("/api/schools/s2/uid/1001") }));
        // The load still closes its bracket. Only after that do the repeated checks of school and
        // id show that its late answer changed nothing.
        QVERIFY(reports.waitForLoads(1));
        teacher->onDataThread([] {});
        QCOMPARE(reports.brackets(), QStringList({ "begin", "finished" }));
        QVERIFY(!reports.events.contains(QStringLiteral("upcoming")));
        QCOMPARE(data.m_strSchoolId.get(), QStringLiteral("s2"));
        QCOMPARE(data.m_dwUserId.load(), 2201);
    }

    void schoolLookUps_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("defaultSchool"); // else the role in a school
        QTest::addColumn<QString>("userId"); // of the role look-up; the login's for the other
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("fault"); // -1 none, else an HttpFault::Kind (Status: 500)
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("schoolId");
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<QString>("logLine");
        // Lies outside the values of HttpFault::Kind, and the test sets a fault only for values
        // from 0 up.
        const int none = -1;
        const int status = int(HttpFault::Kind::Status);
        const int malformed = int(HttpFault::Kind::Malformed);
        const QString keep = QStringLiteral("kept");
        const QString roleExit = QStringLiteral(
            "exit DataManager::GetDefaultSchoolAndRole,current schoolId: \"s2\" ,UserRole:");
        QTest::newRow("role: student") << QString("student1") << false << QString("2102")
                                       << QString("/api/schools/s1/uid/2102") << none << 0 << 5
                                       << QString("s2") << keep << roleExit + " 5";
        // The look-up tells a student, 5, from other users: a teacher is reported as 7 here, not
        // as the 4 the lobby's loads use.
        QTest::newRow("role: teacher is another role")
            << QString("student1") << false << QString("2101")
            << QString("/api/schools/s1/uid/2101") << none << 0 << 7 << QString("s2") << keep
            << QStringLiteral("GetSchoolRoleByUid content");
        // The service does not know user 9999, so the refusal comes from the service itself and
        // needs no fault.
        QTest::newRow("role: refused")
            << QString("student1") << false << QString("9999")
            << QString("/api/schools/s1/uid/9999") << none << 16385 << 0 << QString("s2") << keep
            << QStringLiteral("DataManager::GetSchoolRoleByUid error,code: USER_NOT_FOUND");
        // An HTTP failure returns 0, just as success does, while a refused or truncated answer
        // returns 16385. Only the role left at 0 tells this case from a successful look-up.
        QTest::newRow("role: HTTP 500")
            << QString("student1") << false << QString("2102")
            << QString("/api/schools/s1/uid/2102") << status << 0 << 0 << QString("s2") << keep
            << QStringLiteral("GetSchoolRoleByUid netrequest error:");
        QTest::newRow("role: truncated")
            << QString("student1") << false << QString("2102")
            << QString("/api/schools/s1/uid/2102") << malformed << 16385 << 0 << QString("s2")
            << keep << QStringLiteral("GetschoolRoleByUid error:");
        // The one kind of look-up that moves the school: s2 becomes s1, and the student id from
        // the answer replaces the marker.
        QTest::newRow("default school of a student")
            << QString("student1") << true << QString("1002")
            << QString("/api/users/1002/default-school") << none << 0 << 5 << QString("s1")
            << QString("4102")
            << QStringLiteral("exit DataManager::GetDefaultSchoolAndRole,current schoolId: \"s1\" "
                              ",UserRole: 5");
        // The role is 7 again, and the id 3101 from the answer lands in the same field as a
        // student's.
        QTest::newRow("default school of a teacher")
            << QString("teacher") << true << QString("1001")
            << QString("/api/users/1001/default-school") << none << 0 << 7 << QString("s1")
            << QString("3101") << QStringLiteral("GetDefaultSchoolAndRole content");
        QTest::newRow("default school: refused")
            << QString("student1") << true << QString("9999")
            << QString("/api/users/9999/default-school") << none << 16385 << 0 << QString("s2")
            << keep
            << QStringLiteral("DataManager::GetDefaultSchoolAndRole error,code: USER_NOT_FOUND");
        QTest::newRow("default school: HTTP 500")
            << QString("student1") << true << QString("1002")
            << QString("/api/users/1002/default-school") << status << 0 << 0 << QString("s2")
            << keep << QStringLiteral("OnGetUsrInfo netrequest error:");
        QTest::newRow("default school: truncated")
            << QString("student1") << true << QString("1002")
            << QString("/api/users/1002/default-school") << malformed << 16385 << 0 << QString("s2")
            << keep << QStringLiteral("GetDefaultSchoolAndRole error:");
    }

    // The school-role and default-school look-ups against the service; a
    // failure changes nothing, and no look-up changes the role the lobby's
    // loads go by.
    void schoolLookUps()
    {
        QFETCH(QString, login);
        QFETCH(bool, defaultSchool);
        QFETCH(QString, userId);
        QFETCH(QString, path);
        QFETCH(int, fault);
        QFETCH(int, outcome);
        QFETCH(int, role);
        QFETCH(QString, schoolId);
        QFETCH(QString, studentId);
        QFETCH(QString, logLine);
        Timings::Instance().httpAttempts = 1;
        auto client = loggedIn(login);
        DataManager& data = client->data();
        // The default-school look-up takes the id from here, whereas the role look-up gets it as
        // an argument. Setting it for both lets one column serve the two.
        data.m_dwUserId = userId.toInt();
        // s2 and "kept" are marks that differ from what a successful default-school look-up
        // writes, so an untouched field can be told from one that was set.
        data.m_strSchoolId = QStringLiteral("s2");
        data.m_strStudentId = QStringLiteral("kept");
        if (fault >= 0) {
            HttpFault forced;
            // The status keeps its default, 500 according to the column's note, so the Status rows
            // need no column of their own.
            forced.kind = HttpFault::Kind(fault);
            m_service->httpFaults().set(path, forced);
        }
        LogCapture log;
        const int result = lookUp(*client, [&](DataManager& manager) {
            return defaultSchool ? manager.GetDefaultSchoolAndRole()
                                 : manager.GetSchoolRoleByUid(userId, QStringLiteral("s1"));
        });

        QCOMPARE(result, outcome);
        // A look-up costs exactly one request, and the truncated answer is not asked for again.
        QCOMPARE(lobbyRequests(), QStringList { path });
        QVERIFY2(LogCapture::contains(logLine), qPrintable(logLine));
        // The look-ups report their role in a field of their own. m_dwSchoolRole, checked last,
        // stays 0, so a look-up cannot change which lessons the next load asks for.
        QCOMPARE(data.m_dwReportedSchoolRole.load(), role);
        QCOMPARE(data.m_strSchoolId.get(), schoolId);
        QCOMPARE(data.m_strStudentId.get(), studentId);
        QCOMPARE(data.m_dwSchoolRole.load(), 0);
    }
};

NVCLASS_TEST_MAIN_CORE(TestLobbyLoad)
#include "tst_lobbyload.moc"
