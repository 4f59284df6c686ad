#include "ClassroomSteps.h"
#include "ClientWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "whiteboard/courseware/PresentationList.h"
#include "window/MainWindow.h"
#include "window/MiddleArea.h"
#include "window/notices/NotifyUIV2.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

#include <algorithm>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::LoggedRequest;
using nvclass::service::ServiceSettings;
using nvclass::test::LogCapture;

using nvclass::test::kCommentsPath;

using nvclass::test::WhenReady;

// What the service received is read while it works in this process: give
// it time on a loaded machine.
constexpr int kServiceWaitMs = 15000;

// The way through the classroom against the local classroom service: the
// page in front in each phase; leaving and refreshing a lesson, with the
// order of what goes out, the feedback the service asks for, and ways out
// (a removal, a close, a refresh) that arrive while another one waits.
// Closing the window for good is in tst_windowclose.
class TestClassroomFlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    MemorySecretStore m_secrets;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<QObject> m_steps; // what a test does inside the dialogs' waits

    DataManager* data() { return Nexus::GetDataManager(); }
    int loginPhase() { return Nexus::GetProfile()->m_dwLoginPhase; }
    UserFeedBack& rating() { return m_window->RatingDialog(); }

    void enter(const QString& user, const QString& password)
    {
        QVERIFY(nvclass::test::LogIn(*m_window, user, password));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        QVERIFY(m_window->Middle().isVisible());
        // The service works in this process and may still be reading the
        // requests of the ready step. Leaving before it answered them would
        // have its answers meet a closed socket, whose reset drops the
        // logout it has not read yet.
        const QString userId = QString::number(data()->m_dwUserId);
        QTRY_VERIFY_WITH_TIMEOUT(ServiceRead(userId, 352), kServiceWaitMs);
    }

    bool ServiceRead(const QString& userId, int type)
    {
        const QList<LoggedRequest> entries = m_service->requestLog().entries();
        return std::any_of(entries.begin(), entries.end(), [&](const LoggedRequest& entry) {
            return entry.channel == QLatin1String("classroom") && entry.userId == userId
                && entry.messageType == type;
        });
    }

    // The lesson is over, so its feedback is due.
    void endLesson() { data()->m_endTm = QDateTime::currentSecsSinceEpoch() - 60; }

    QList<LoggedRequest> sent(const QString& userId)
    {
        return nvclass::test::LeavingRequests(*m_service, userId);
    }

    static QString logoutType(const LoggedRequest& entry)
    {
        return QJsonDocument::fromJson(entry.body)
            .object()
            .value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("type"))
            .toString();
    }

    // Which pages are shown: the login window, the lobby, the loading page,
    // the failure page, the classroom's areas.
    QString pagesShown()
    {
        QStringList shown;
        const std::pair<const char*, QWidget*> pages[] = { { "login", &m_window->LoginWidget() },
            { "lobby", &m_window->Lobby() }, { "loading", &m_window->Loading() },
            { "failure", &m_window->LoadingFailure() }, { "left", &m_window->Left() },
            { "middle", &m_window->Middle() }, { "right", &m_window->Right() } };
        for (const auto& [name, page] : pages) {
            if (page->isVisible())
                shown << QString::fromLatin1(name);
        }
        return shown.join(QLatin1Char(' '));
    }

    void verifyInLobby()
    {
        QCOMPARE(loginPhase(), int(LoginPhaseBackToLobby));
        QVERIFY(m_window->Lobby().isVisible());
        for (QWidget* area : std::initializer_list<QWidget*> {
                 &m_window->Left(), &m_window->Middle(), &m_window->Right() })
            QVERIFY(area->isHidden());
        QCOMPARE(m_window->Top().Title(), QStringLiteral("纳维课堂"));
    }

    void submitRatingWhenShown(int stars, const QString& comment, bool anonymous)
    {
        nvclass::test::SubmitRatingWhenShown(m_steps.get(), rating(), stars, comment, anonymous);
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/classroomflow.ini"));
        SecretStore::SetInstance(&m_secrets);
    }

    void init()
    {
        m_log = std::make_unique<LogCapture>();
        m_steps = std::make_unique<QObject>();
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
    }

    void cleanup()
    {
        m_steps.reset();
        m_window.reset(); // releases the registry and stops the threads
        m_service.reset();
        m_log.reset();
        Timings::Instance().Reset();
    }

    // Only the login window is built with the main window: the pages after
    // it are built (and registered) once the user has logged in, the
    // lesson's panes when a lesson is entered, before the room speaks.
    void thePagesAreBuiltWhenFirstNeeded()
    {
        const auto registered = [](Nexus::Pane pane) { return Nexus::GetPane(pane) != nullptr; };
        QVERIFY(!registered(Nexus::Pane::SchoolEntryWidget));
        QVERIFY(!registered(Nexus::Pane::TopArea));
        QVERIFY(!registered(Nexus::Pane::UserList));
        QVERIFY(m_window->LoginWidget().isVisible());
        QVERIFY(nvclass::test::LogIn(
            *m_window, QStringLiteral("student1"), QStringLiteral("study123")));
        QVERIFY(registered(Nexus::Pane::SchoolEntryWidget));
        QVERIFY(registered(Nexus::Pane::TopArea));
        QVERIFY(!registered(Nexus::Pane::UserList));
        QVERIFY(!registered(Nexus::Pane::Player));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        QVERIFY(registered(Nexus::Pane::UserList));
        QVERIFY(registered(Nexus::Pane::Player));
        QVERIFY(m_window->Middle().isVisible());
        // They were there when the room's first messages came: the page list
        // holds the lesson's pages, which the room sends only once.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_window->Middle().Presentations().Items().isEmpty(), kServiceWaitMs);
    }

    void thePagesFollowThePhases()
    {
        QCOMPARE(pagesShown(), QStringLiteral("login"));
        QVERIFY(nvclass::test::LogIn(
            *m_window, QStringLiteral("student1"), QStringLiteral("study123")));
        QCOMPARE(pagesShown(), QStringLiteral("lobby"));
        QCOMPARE(m_window->Top().Title(), QStringLiteral("纳维课堂"));
        m_window->OnLoginProgress(LoginPhaseRoomPassword);
        QCOMPARE(pagesShown(), QStringLiteral("lobby"));
        // The entry passes phase 8 on its way; what it shows then is kept.
        QString entering;
        connect(
            m_window.get(), &MainWindow::UpdateLoginProgress, this, [this, &entering](int phase) {
                if (phase == LoginPhaseEnterFromLobby)
                    entering = pagesShown();
            });
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        QCOMPARE(entering, QStringLiteral("loading"));
        QCOMPARE(pagesShown(), QStringLiteral("left middle right"));
        QCOMPARE(m_window->Top().Title(), data()->m_strLessonName.get());
        m_window->Top().Bar().Exit();
        QCOMPARE(loginPhase(), int(LoginPhaseBackToLobby));
        QCOMPARE(pagesShown(), QStringLiteral("lobby"));

        HttpFault refused;
        refused.status = 500;
        m_service->httpFaults().set(QStringLiteral("/api/room/join"), refused);
        emit data()->RoomEntry(QStringLiteral("10001"));
        QTRY_COMPARE_WITH_TIMEOUT(loginPhase(), int(LoginPhaseEnterFailed), 20000);
        QCOMPARE(pagesShown(), QStringLiteral("failure"));
        emit m_window->UpdateLoginProgress(LoginPhaseBackAfterFailure);
        QCOMPARE(pagesShown(), QStringLiteral("lobby"));
    }

    void leavingWithoutFeedbackLogsOutAndShowsTheLobby()
    {
        enter(QStringLiteral("student1"), QStringLiteral("study123"));
        // The lesson runs on: no feedback is due yet.
        m_window->Top().Bar().Exit();
        QVERIFY(rating().isHidden());
        verifyInLobby();
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("2102")).size(), 1, kServiceWaitMs);
        QCOMPARE(logoutType(sent(QStringLiteral("2102")).first()), QStringLiteral("normalLogout"));
    }

    void aDueRatingIsPostedBeforeTheLogout_data()
    {
        QTest::addColumn<int>("stars");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("three stars, no comment") << 3 << "" << false;
        QTest::newRow("five stars, a comment, anonymous") << 5 << "讲得很清楚" << true;
    }

    void aDueRatingIsPostedBeforeTheLogout()
    {
        QFETCH(int, stars);
        QFETCH(QString, comment);
        QFETCH(bool, anonymous);
        enter(QStringLiteral("student1"), QStringLiteral("study123"));
        endLesson();
        submitRatingWhenShown(stars, comment, anonymous);
        m_window->Top().Bar().Exit();
        verifyInLobby();
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("2102")).size(), 2, kServiceWaitMs);
        const QList<LoggedRequest> requests = sent(QStringLiteral("2102"));
        QCOMPARE(requests[0].path, kCommentsPath);
        QCOMPARE(requests[0].contentType, QStringLiteral("application/json"));
        QJsonObject expected { { "schoolId", "s1" }, { "sessionId", "10001" }, { "userId", 2102 },
            { "teacherScore", stars }, { "anonymous", anonymous ? 1 : 0 } };
        if (!comment.isEmpty())
            expected.insert(QStringLiteral("description"), comment);
        QCOMPARE(requests[0].body, QJsonDocument(expected).toJson(QJsonDocument::Compact));
        QCOMPARE(requests[1].messageType, 130);
        // The service took it: no feedback is asked for a second time.
        QVERIFY(!data()->CheckCourseCommentExitOrNotByUid());
    }

    void leavingTheRatingDirectlyPostsNothing()
    {
        enter(QStringLiteral("student1"), QStringLiteral("study123"));
        endLesson();
        WhenReady(
            m_steps.get(), [this] { return rating().isVisible(); },
            [this] {
                QTest::mouseClick(rating().Star(4), Qt::LeftButton);
                QTest::mouseClick(rating().ExitButton(), Qt::LeftButton);
            });
        m_window->Top().Bar().Exit();
        verifyInLobby();
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("2102")).size(), 1, kServiceWaitMs);
        QCOMPARE(sent(QStringLiteral("2102")).first().messageType, 130);
    }

    void aSilentServiceDoesNotStopTheExit()
    {
        Timings::Instance().inactivityCheckSec = 1;
        HttpFault silence;
        silence.kind = HttpFault::Kind::Silence;
        enter(QStringLiteral("student1"), QStringLiteral("study123"));
        m_service->httpFaults().set(kCommentsPath, silence);
        endLesson();
        submitRatingWhenShown(2, QString(), false);
        m_window->Top().Bar().Exit();
        verifyInLobby();
        QVERIFY(LogCapture::contains(QStringLiteral("OnFeedbackAndDirectExt failed! err:")));
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("2102")).size(), 2, kServiceWaitMs);
    }

    void theTeachersDialogShowsOnlyWhenAskedFor_data()
    {
        QTest::addColumn<bool>("asked");
        QTest::newRow("not asked for") << false;
        QTest::newRow("asked for") << true;
    }

    void theTeachersDialogShowsOnlyWhenAskedFor()
    {
        QFETCH(bool, asked);
        enter(QStringLiteral("teacher"), QStringLiteral("teach123"));
        endLesson();
        // The teacher is no reason to ask: only the teacher-feedback flag,
        // which nothing in a lesson sets yet, is.
        QVERIFY(data()->m_bIsTeacher);
        data()->m_bTeacherFeedback = asked;
        bool shown = false;
        WhenReady(
            m_steps.get(), [this] { return m_window->TeacherDialog().isVisible(); },
            [this, &shown] {
                shown = true;
                QCOMPARE(m_window->TeacherDialog().geometry(),
                    QRect((1000 - 693) / 2, (640 - 451) / 2, 693, 451));
                QTest::mouseClick(m_window->TeacherDialog().ContinueButton(), Qt::LeftButton);
            });
        m_window->Top().Bar().Exit();
        QCOMPARE(shown, asked);
        QVERIFY(rating().isHidden());
        verifyInLobby();
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("2101")).size(), 1, kServiceWaitMs);
    }

    // A removal, a second close or a refresh that arrives while the rating
    // waits does not run inside it: the lesson is left once, after the
    // rating.
    void nothingLeavesInsideTheRatingWait()
    {
        enter(QStringLiteral("student1"), QStringLiteral("study123"));
        endLesson();
        bool closed = true;
        int phaseMeanwhile = 0;
        WhenReady(
            m_steps.get(), [this] { return rating().isVisible(); },
            [this, &closed] {
                m_service->injectToUser(QStringLiteral("2102"),
                    QStringLiteral("{\"type\":163,\"source\":0,\"dest\":2102,"
                                   "\"data\":{\"roomId\":\"r10001\"}}"));
                closed = m_window->close();
                emit m_window->CleanUp();
            });
        // The second login's notice follows its Exit() by half a second.
        WhenReady(
            m_steps.get(),
            [this] {
                return rating().isVisible()
                    && m_window->findChild<NotifyUIV2*>(QString(), Qt::FindDirectChildrenOnly);
            },
            [this, &phaseMeanwhile] {
                phaseMeanwhile = loginPhase();
                QTest::mouseClick(rating().Star(1), Qt::LeftButton);
                QTest::mouseClick(rating().SubmitButton(), Qt::LeftButton);
            });
        m_window->Top().Bar().Exit();
        QVERIFY(!closed);
        QVERIFY(m_window->isVisible());
        QCOMPARE(phaseMeanwhile, int(LoginPhaseInClassroom));
        verifyInLobby();
        QTRY_COMPARE_WITH_TIMEOUT(sent(QStringLiteral("2102")).size(), 2, kServiceWaitMs);
        QCOMPARE(sent(QStringLiteral("2102"))[0].path, kCommentsPath);
        QVERIFY(LogCapture::contains(QStringLiteral("OnExit ignored")));
        QVERIFY(LogCapture::contains(QStringLiteral("closeEvent ignored")));
        QVERIFY(LogCapture::contains(QStringLiteral("OnCleanUp ignored")));
    }

    void refreshingEntersTheSameLessonAgain()
    {
        enter(QStringLiteral("teacher"), QStringLiteral("teach123"));
        m_service->requestLog().clear();
        m_window->Top().Bar().Refresh();
        QVERIFY(m_window->Middle().isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(Nexus::GetDataPrepPhase(), int(DataPrepReady), 20000);
        QTRY_VERIFY(m_window->Middle().isVisible());
        QCOMPARE(loginPhase(), int(LoginPhaseInClassroom));
        QCOMPARE(m_window->Top().Title(), data()->m_strLessonName.get());
        // Out first, then in again.
        int logout = -1;
        int login = -1;
        const QList<LoggedRequest> entries = m_service->requestLog().entries();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].channel != QLatin1String("classroom") || entries[i].userId != "2101")
                continue;
            if (entries[i].messageType == 130 && logout < 0)
                logout = i;
            if (entries[i].messageType == 129 && login < 0)
                login = i;
        }
        QVERIFY(logout >= 0);
        QVERIFY(login > logout);
    }
};

NVCLASS_TEST_MAIN(TestClassroomFlow)
#include "tst_classroomflow.moc"
