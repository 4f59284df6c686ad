/*
 * Drives the lobby's room password dialog with real key presses and clicks, and checks what the
 * client shows, stores, logs and requests. Each test logs in, opens the dialog, types and enters;
 * the outcome is then read from the widgets, the profile's login phase, the data manager, the
 * secret store and the service's request log. Faults are set on the service, or the room address
 * is changed, before the button is clicked. Settings file, secret store, log and service are
 * renewed for each test, so counts and searches cover that test alone.
 */
#include "ClientWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrlQuery>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::ServiceSettings;
using nvclass::test::LogCapture;

namespace {

// Whether the line's red text touches its top or bottom row: a glyph that
// reaches the edge is cut there.
bool InkAtTheEdge(QWidget& line)
{
    // grab() renders the widget into an image of its own, so other windows lying over it do not
    // matter.
    const QImage shown = line.grab().toImage();
    // Only the first and the last pixel row are scanned, since a glyph cut by the line's height
    // leaves ink there.
    for (int y : { 0, shown.height() - 1 }) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            // The two limits tell red ink from a light background: (255, 0, 0) and a half blended
            // (255, 128, 128) count, while white fails on its green of 255 and so does a faint
            // (255, 200, 200).
            if (pixel.red() > 200 && pixel.green() < 150)
                return true;
        }
    }
    return false;
}

// The entry of the secret store that holds the remembered room password; the tests both read it
// and fill it in advance.
const QString kRoomPasswordKey = QStringLiteral("ROOM_PASSWORD_KEY");

} // namespace

// Entering a lesson by its room password from the lobby, on the client's
// real windows against the local classroom service.
class TestRoomPassword : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    // Made anew for each test, unlike the settings file, which keeps its path and is deleted.
    // SetInstance() gets the bare pointer, so the store has to outlive the window.
    std::unique_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<LogCapture> m_log;

    // Searches all descendants by type and object name and gives null when none matches, so
    // renaming a widget in the client breaks the tests that look for it.
    template <typename T> static T* find(QWidget& root, const char* name)
    {
        return root.findChild<T*>(QString::fromLatin1(name));
    }

    RoomEntryWidget& dialog() { return m_window->RoomEntry(); }
    QLineEdit* field() { return find<QLineEdit>(dialog(), "roomPwdEdit"); }
    // The message is a line edit too, so only the object name tells it from the password field.
    QLineEdit* message() { return find<QLineEdit>(dialog(), "errMsgNotify"); }
    QPushButton* enterButton() { return find<QPushButton>(dialog(), "btnLogin"); }
    DataManager* data() { return Nexus::GetDataManager(); }
    // Converted to int so that QCOMPARE gets the same type on both sides; the expected phases are
    // cast in the same way.
    int loginPhase() { return Nexus::GetProfile()->m_dwLoginPhase; }

    void logIn(const QString& user, const QString& password)
    {
        NewLoginWidget& login = m_window->LoginWidget();
        for (const auto& [name, text] :
            { std::pair { "usrNameEdit", user }, { "pwdEdit", password } }) {
            QLineEdit* edit = find<QLineEdit>(login, name);
            edit->setFocus();
            QTest::keyClicks(edit, text);
        }
        QTest::mouseClick(find<QPushButton>(login, "btnLogin"), Qt::LeftButton);
        // Compared right after the click with no wait, so the login has to be complete when the
        // button's handler returns.
        QCOMPARE(loginPhase(), int(LoginPhaseLoggedIn));
        // The lobby's own requests are over before the dialog is used.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Lobby().UpcomingList().RowCount() >= 1, 10000);
        // A filled list alone does not show that the refresh has ended; the flag does. This wait
        // uses the default limit of five seconds.
        QTRY_VERIFY(!Nexus::GetProfile()->m_bRefreshStatus);
    }

    void openDialog()
    {
        // The call is a toggle, so the dialog has to be closed beforehand: on an open one it would
        // hide it, and the check below would fail.
        m_window->OnRoomEntryToggle();
        QVERIFY(dialog().isVisible());
    }

    // Counts lookups by room password since the service started, which is since init(), whatever
    // their answer was.
    int roomRequests()
    {
        int count = 0;
        for (const auto& entry : m_service->requestLog().entries())
            count += entry.path.startsWith(QLatin1String("/api/rooms/by-password/")) ? 1 : 0;
        return count;
    }

    // Nothing of the typed password may reach the settings file or the log.
    void verifyPasswordKeptSecret(const QString& password)
    {
        verifyNotInSettings(password);
        // Searches everything captured since init(), so lines written during the login and the
        // lobby's requests are covered too.
        QVERIFY2(!LogCapture::contains(password), qPrintable(password));
    }

    void verifyNotInSettings(const QString& password)
    {
        // A file that cannot be opened, such as one never written, passes: it holds no password.
        // The content is compared as UTF-8 bytes.
        QFile settings(UserDefaultsFile());
        if (settings.open(QIODevice::ReadOnly))
            QVERIFY(!settings.readAll().contains(password.toUtf8()));
    }

    // The join names the user as the lesson's school knows them: the
    // user information of that school's user id was asked for first.
    void verifyJoinedAsTheSchoolsUser(int userId)
    {
        const QString userPath = QStringLiteral("/api/users/%1").arg(userId);
        bool userInfoAsked = false;
        // The entries are walked in the order of the log. For user 2202 the flag turns true at
        // /api/users/2202 and stays so; the first join reached then decides the result, and later
        // joins are not looked at.
        for (const auto& entry : m_service->requestLog().entries()) {
            userInfoAsked |= entry.path == userPath;
            if (entry.path != QLatin1String("/api/room/join"))
                continue;
            QVERIFY2(userInfoAsked, qPrintable(userPath));
            const QUrlQuery join(entry.query);
            // The avatar is an address inside an address, so it is percent-encoded in the query
            // and has to be decoded in full before the comparison.
            QCOMPARE(join.queryItemValue(QStringLiteral("avatarURL"), QUrl::FullyDecoded),
                m_service->urls().userAvatar(QString::number(userId)));
            QCOMPARE(join.queryItemValue(QStringLiteral("fullName"), QUrl::FullyDecoded),
                data()->m_strUsrNickName.get());
            // Without this, an empty name in the join would match an empty name in the client and
            // prove nothing.
            QVERIFY(!data()->m_strUsrNickName.get().isEmpty());
            return;
        }
        // Reached only when the log holds no join at all, since the first one found returns from
        // the loop.
        QFAIL("no join request");
    }

    // The state every refused entry has to leave behind: still logged in, the dialog still open
    // for another try, no lesson or room taken over, and the refused text not remembered.
    void verifyNothingEntered()
    {
        QCOMPARE(loginPhase(), int(LoginPhaseLoggedIn));
        QVERIFY(dialog().isVisible());
        QVERIFY(data()->m_strLessonId.get().isEmpty());
        QVERIFY(data()->m_strRoomId.get().isEmpty());
        QVERIFY(m_secrets->Secret(kRoomPasswordKey).isEmpty());
        QCOMPARE(enterButton()->text(), QStringLiteral("进入教室"));
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/roompassword.ini"));
    }

    void init()
    {
        // Removed before the window starts, so the client cannot pick up values written by an
        // earlier test.
        QFile::remove(UserDefaultsFile());
        m_log = std::make_unique<LogCapture>();
        m_secrets = std::make_unique<MemorySecretStore>();
        // Set before the window exists, so that the client works with this store from its start.
        SecretStore::SetInstance(m_secrets.get());
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
    }

    void cleanup()
    {
        m_window.reset(); // releases the registry and stops the threads
        // The service stops after its client is gone, the store is freed once no window can use
        // it, and the log ends last to catch the lines of the shutdown.
        m_service.reset();
        m_secrets.reset();
        m_log.reset();
    }

    void theDialogOpensOverTheLobbyAndCloses()
    {
        logIn(QStringLiteral("student1"), QStringLiteral("study123"));
        openDialog();
        QCOMPARE(dialog().parentWidget(), m_window.get());
        QCOMPARE(dialog().size(), QSize(401, 350));
        // Centred in a window of 1000 by 640: (1000 - 401) / 2 is 299 in whole numbers and (640 -
        // 350) / 2 is 145.
        QCOMPARE(dialog().pos(), QPoint((1000 - 401) / 2, (640 - 350) / 2));
        // The hint is ordinary text of the field and not a placeholder, so the flag on the next
        // line is what tells it from typed input.
        QCOMPARE(field()->text(), QStringLiteral("请输入教室密码"));
        QCOMPARE(dialog().PwdInfoInitFlag(), int(RoomEntryWidget::FieldHint));
        // The same call closes the open dialog; after that the close button has to do it as well.
        m_window->OnRoomEntryToggle();
        QVERIFY(dialog().isHidden());
        openDialog();
        QTest::mouseClick(find<QPushButton>(dialog(), "btnClose"), Qt::LeftButton);
        QVERIFY(dialog().isHidden());
    }

    void theRightPasswordEntersTheLesson_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("lessonId");
        QTest::addColumn<QString>("schoolId");
        QTest::addColumn<int>("userId");
        QTest::newRow("lesson of the current school") << "pw10001"
                                                      << "10001"
                                                      << "s1" << 2102;
        // The same login has another user id at each school, 2102 at s1 and 2202 at s2, so this
        // row shows that the client changes school and user along with the lesson.
        QTest::newRow("lesson of another school") << "pw20001"
                                                  << "20001"
                                                  << "s2" << 2202;
        // Blanks stand at both ends and in the middle: " pw1 0001 " has to find the lesson that
        // "pw10001" opens.
        QTest::newRow("blanks are not sent") << " pw1 0001 "
                                             << "10001"
                                             << "s1" << 2102;
    }

    void theRightPasswordEntersTheLesson()
    {
        QFETCH(QString, typed);
        QFETCH(QString, lessonId);
        QFETCH(QString, schoolId);
        QFETCH(int, userId);
        logIn(QStringLiteral("student1"), QStringLiteral("study123"));
        openDialog();
        field()->setFocus();
        QTest::keyClicks(field(), typed);
        // The first key took the hint away: only what was typed is left.
        QCOMPARE(field()->text(), typed);
        // Installed just before the click, so the phases of the login are not among the signals
        // counted.
        QSignalSpy phases(m_window.get(), &MainWindow::UpdateLoginProgress);
        QTest::mouseClick(enterButton(), Qt::LeftButton);

        // No wait stands between the click and these checks, so the lookup has to finish inside
        // the handler, with the loading view already shown in place of the lobby.
        QCOMPARE(phases.size(), 1);
        QCOMPARE(phases.first().first().toInt(), int(LoginPhaseEnterByRoomPassword));
        QVERIFY(dialog().isHidden());
        QVERIFY(m_window->Loading().isVisible());
        QVERIFY(m_window->Lobby().isHidden());
        // The seed is asked with the password built from the lesson id, as the typed text may
        // contain blanks the seed does not know.
        const auto* lesson = m_service->seed().lessonByPassword(QStringLiteral("pw") + lessonId);
        QVERIFY(lesson);
        QCOMPARE(data()->m_strLessonId.get(), lessonId);
        QCOMPARE(data()->m_strRoomId.get(), lesson->roomNo);
        QCOMPARE(data()->m_strLessonName.get(), lesson->sessionName);
        QCOMPARE(data()->m_strTeacherId.get(), lesson->teacherId);
        // The seed counts in milliseconds and the client in whole seconds, so 1500 ms would be
        // expected as 1.
        QCOMPARE(data()->m_startTm.load(), lesson->startMs / 1000);
        QCOMPARE(data()->m_endTm.load(), lesson->endMs / 1000);
        QCOMPARE(data()->m_strSchoolId.get(), schoolId);
        QCOMPARE(data()->m_dwUserId.load(), userId);
        // Remembered as typed, in the keyring only.
        QCOMPARE(m_secrets->Secret(kRoomPasswordKey), typed);
        // The room admits only members of its school: the join proves the
        // user entered with the id of the lesson's school.
        QTRY_COMPARE_WITH_TIMEOUT(loginPhase(), int(LoginPhaseInClassroom), 20000);
        // Checks the password without blanks, the form that is sent, and only after the join,
        // whose address carries it too.
        verifyPasswordKeptSecret(lesson->roomPassword);
        verifyJoinedAsTheSchoolsUser(userId);
    }

    // Qt's error text of a failed join quotes the whole join address, the
    // room password in it.
    void aJoinRefusedWithAnHttpErrorKeepsThePasswordOutOfTheLog()
    {
        logIn(QStringLiteral("student1"), QStringLiteral("study123"));
        HttpFault broken;
        broken.kind = HttpFault::Kind::Status;
        broken.status = 500;
        // Only the join is broken. The lookup by password still succeeds, so the client gets as
        // far as the request whose error text is of interest.
        m_service->httpFaults().set(QStringLiteral("/api/room/join"), broken);
        openDialog();
        QTest::keyClicks(field(), QStringLiteral("pw10001"));
        QTest::mouseClick(enterButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->LoadingFailure().isVisible(), 20000);
        // The error has to be in the log with its password masked; without these two lines,
        // finding no password would also be true of a client that logged nothing.
        QVERIFY(LogCapture::contains(QStringLiteral("DataManager::UserJoin error:")));
        QVERIFY(LogCapture::contains(QStringLiteral("password=***")));
        verifyPasswordKeptSecret(QStringLiteral("pw10001"));
    }

    void aRememberedPasswordIsOfferedAndEntersWithReturn()
    {
        // Stored before the dialog opens, which then has to show it as input and not as the hint.
        m_secrets->Write(kRoomPasswordKey, QStringLiteral("pw10001"));
        logIn(QStringLiteral("student1"), QStringLiteral("study123"));
        openDialog();
        QCOMPARE(field()->text(), QStringLiteral("pw10001"));
        QCOMPARE(dialog().PwdInfoInitFlag(), int(RoomEntryWidget::FieldInput));
        // The field has the focus as soon as the dialog opens, so Return works without a click
        // into it.
        QCOMPARE(m_window->focusWidget(), field());
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(loginPhase(), int(LoginPhaseEnterByRoomPassword));
        QCOMPARE(data()->m_strLessonId.get(), QStringLiteral("10001"));
        // The entry runs to its end before the window goes: quitting while
        // a blocking request of the entry waits is another test's matter.
        QTRY_COMPARE_WITH_TIMEOUT(loginPhase(), int(LoginPhaseInClassroom), 20000);
    }

    void aRefusedEntryShowsWhy_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("requests");
        // The last column counts lookups: with nothing typed the client has to refuse by itself,
        // whereas a wrong password is known to be wrong only after one request.
        QTest::newRow("nothing typed") << ""
                                       << "密码为空" << 0;
        QTest::newRow("wrong password") << "nope"
                                        << "教室密码错误" << 1;
    }

    void aRefusedEntryShowsWhy()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, requests);
        logIn(QStringLiteral("student1"), QStringLiteral("study123"));
        openDialog();
        // With nothing to type no key is sent and the field keeps its hint, so the row also shows
        // that the hint is never taken for a password.
        QTest::keyClicks(field(), typed);
        QTest::mouseClick(enterButton(), Qt::LeftButton);
        QCOMPARE(message()->text(), shown);
        QVERIFY(message()->isVisible());
        QVERIFY2(!InkAtTheEdge(*message()), "the message is cut at its line's edge");
        QCOMPARE(roomRequests(), requests);
        verifyNothingEntered();
    }

    void anUnusableAnswerIsLoggedAndSaid_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("fault"); // a HttpFault::Kind, or -1
        QTest::addColumn<QString>("roomUrl"); // another room address, or empty
        QTest::addColumn<bool>("stopService");
        QTest::addColumn<QString>("logLine");
        // Shared by the rows whose request or parsing fails. The expected lines are searched for
        // literally, so they have to keep the client's exact spelling.
        const QString error = QStringLiteral("RoomEntryWidget::OnUsrLogin error:");
        QTest::newRow("service error")
            << "pw10001" << int(HttpFault::Kind::Status) << "" << false << error;
        QTest::newRow("truncated JSON")
            << "pw10001" << int(HttpFault::Kind::Malformed) << "" << false << error;
        // The room address is pointed at another endpoint that answers without a fault but in the
        // wrong shape; the typed text fills the {password} place, so here it is an id.
        QTest::newRow("JSON that is no object")
            << "4102" << -1 << "/api/schools/s1/students/{password}/current" << false
            << "RoomEntryWidget::OnUsrLogin error, shoud json object";
        QTest::newRow("no return code")
            << "4102" << -1 << "/api/schools/s1/students/{password}/history/count" << false
            << " RoomEntryWidget::OnUsrLogin replay msg:";
        QTest::newRow("service gone") << "pw10001" << -1 << "" << true << error;
    }

    void anUnusableAnswerIsLoggedAndSaid()
    {
        QFETCH(QString, typed);
        QFETCH(int, fault);
        QFETCH(QString, roomUrl);
        QFETCH(bool, stopService);
        QFETCH(QString, logLine);
        logIn(QStringLiteral("student1"), QStringLiteral("study123"));
        // A value of -1 means no fault. The kind travels through the data table as an int and is
        // turned back into the enum here.
        if (fault >= 0) {
            HttpFault broken;
            broken.kind = HttpFault::Kind(fault);
            // The path includes the typed password, so just this lookup fails while the service's
            // other answers stay as they are.
            m_service->httpFaults().set(QStringLiteral("/api/rooms/by-password/") + typed, broken);
        }
        if (!roomUrl.isEmpty())
            Nexus::GetProfile()->m_strUserRoomInfoUrl = m_service->urls().http(roomUrl);
        // Stopped only after the login, which needs the service; the entry is then the first to
        // meet the dead address.
        if (stopService)
            m_service->stop();
        openDialog();
        QTest::keyClicks(field(), typed);
        QTest::mouseClick(enterButton(), Qt::LeftButton);
        // The user sees one message for all these causes, so only the log line shows which one was
        // met.
        QCOMPARE(message()->text(), QStringLiteral("网络连接异常"));
        QVERIFY(LogCapture::contains(logLine));
        verifyNothingEntered();
        // The settings are checked for every row, while the log is searched only when the typed
        // text was a real room password.
        verifyNotInSettings(typed);
        if (!roomUrl.isEmpty())
            return; // not a room password: other lines name these ids
        QVERIFY2(!LogCapture::contains(typed), qPrintable(typed));
    }

    void aChosenNodeCarriesTheLesson()
    {
        // Both operators of the local service name one address; the first
        // is given by name here, so that its use can be seen.
        Profile* profile = Nexus::GetProfile();
        const QUrl socket(profile->m_strDefaultAppServerUrl.get());
        profile->m_strClassroomServers
            = QStringLiteral("localhost:%1|127.0.0.1:%1").arg(socket.port());
        // Index 1 selects the list's first address, as the next check confirms. The node is chosen
        // before the login, so the whole entry runs with it.
        find<QComboBox>(m_window->LoginWidget(), "comboBox")->setCurrentIndex(1);
        QCOMPARE(QUrl(profile->m_strAppServerUrl.get()).host(), QStringLiteral("localhost"));
        logIn(QStringLiteral("student1"), QStringLiteral("study123"));
        openDialog();
        QTest::keyClicks(field(), QStringLiteral("pw10001"));
        QTest::mouseClick(enterButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loginPhase(), int(LoginPhaseInClassroom), 20000);
        // No network test chose another server.
        for (const auto& entry : m_service->requestLog().entries())
            QVERIFY(entry.channel != QLatin1String("echo"));
        // Checked again in the classroom: neither the login nor the entry may replace the user's
        // choice.
        QCOMPARE(QUrl(profile->m_strAppServerUrl.get()).host(), QStringLiteral("localhost"));
    }
};

NVCLASS_TEST_MAIN(TestRoomPassword)
#include "tst_roompassword.moc"
