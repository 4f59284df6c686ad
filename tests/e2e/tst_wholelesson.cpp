#include "BoardScreen.h"
#include "ChatRows.h"
#include "ClientHarness.h"
#include "ClientWindow.h"
#include "LogCapture.h"
#include "SoundServer.h"
#include "TestEnv.h"
#include "media/DeviceTest.h"
#include "window/UserItem.h"
#include "window/UserList.h"
#include "window/UsrPermissionItem.h"
#include "window/UsrPermissionTable.h"
#include "window/UsrPermissionWidget.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "ui/chatArea/ChatTextEdit.h"
#include "ui/chatArea/ChatWidget.h"
#include "ui/chatArea/EmojiItem.h"
#include "ui/chatArea/EmojiTable.h"
#include "ui/chatArea/EmojiWidget.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "window/MainWindow.h"
#include "window/RightArea.h"
#include "window/UserGuideWidget.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;
using nvclass::test::BoardEntries;
using nvclass::test::BoardScreen;
using nvclass::test::LogCapture;

namespace {

constexpr int kWaitMs = 20000;
constexpr int kRightsMessage = 193;
constexpr int kGrant = 10002;
constexpr int kRevoke = 10001;
const QString kLesson = QStringLiteral("10001");

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QVector<QPoint> Wave(QPoint from, int points)
{
    QVector<QPoint> wave;
    for (int i = 0; i < points; ++i)
        wave << from + QPoint(i * 6, int(40 * std::sin(i / 5.0)));
    return wave;
}

// What a participant holds of the lesson: who is in it with which rights,
// the pages and the page on show, and the shapes on every page's board.
QStringList LessonState(DataManager& data, WhiteboardModel& board)
{
    QStringList state;
    for (const UserInfoPtr& user : data.Users()) {
        state << QStringLiteral("user %1 %2 %3 rights %4")
                     .arg(user->m_dwUid)
                     .arg(user->m_strUserName)
                     .arg(user->m_dwRole)
                     .arg(user->m_dwPermission);
    }
    for (const CourseWareInfoPtr& page : data.CourseWare()) {
        state << QStringLiteral("page %1 board %2: %3")
                     .arg(page->m_strPresentationId, page->m_strWhiteboardId,
                         BoardEntries(board, page->m_strWhiteboardId).join(QLatin1String(" | ")));
    }
    state << QStringLiteral("on show: ") + data.m_strCurPresentationId.get();
    return state;
}

} // namespace

// One lesson held the way users hold one, on the local classroom service:
// the teacher in a whole window, two students as data layers with boards of
// their own on screen. Pages, every shape kind, the whiteboard right, chat,
// a student coming back, a restart of the service and the end of the lesson;
// after each step the three agree, on their state and on the board's pixels,
// and nothing was logged at warning level that the step did not ask for.
// The steps run in order on one lesson.
class TestWholeLesson : public QObject
{
    Q_OBJECT

    // The tool bar reads and sets the system volumes: the lesson has a sound
    // server of its own, which outlives the window.
    nvclass::test::SoundServer m_sound;
    ServiceSettings m_settings;
    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ClientHarness> m_first;
    std::unique_ptr<ClientHarness> m_second;
    std::unique_ptr<BoardScreen> m_firstScreen;
    std::unique_ptr<BoardScreen> m_secondScreen;
    std::unique_ptr<LogCapture> m_log;
    MemorySecretStore m_secrets;
    QTemporaryDir m_files;
    int m_warningsSeen = 0;
    // What a step logs at warning level on purpose.
    QList<QRegularExpression> m_expectedWarnings;
    int m_seedPages = 0;

    DataManager& data() { return *Nexus::GetDataManager(); }
    WhiteboardModel& board() { return *Nexus::GetWhiteboardModel(); }
    WhiteBoardWidget& surface() { return m_window->Middle().WhiteBoard(); }
    PresentationList& pages() { return m_window->Middle().Presentations(); }
    ChatWidget& chat() { return m_window->Right().Chat(); }
    QStringList chatRows() { return chatrows::Shown(*chat().m_chatLog); }
    QStringList teacherState() { return LessonState(data(), board()); }
    static QStringList stateOf(ClientHarness& client)
    {
        return LessonState(client.data(), client.board);
    }

    bool startService()
    {
        m_service = std::make_unique<ClassroomService>(m_settings);
        return m_service->start();
    }

    std::unique_ptr<ClientHarness> join(const char* login)
    {
        auto client = std::make_unique<ClientHarness>(*m_service, QLatin1String(login));
        client->skipNetworkTest();
        client->enter(kLesson);
        if (!client->waitUntilReady())
            qWarning() << login << "did not get into the lesson";
        // What the classroom asks for once it is on show.
        emit client->data().Request4GetChatHistoryMsg();
        emit client->data().Request4GetWhiteBdHistory();
        return client;
    }

    std::unique_ptr<BoardScreen> screenOf(ClientHarness& client)
    {
        return std::make_unique<BoardScreen>(client.board, client.data());
    }

    // All three hold the same lesson and paint the same board on show.
    void verifyAllAgree()
    {
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*m_first), teacherState(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(*m_second), teacherState(), kWaitMs);
        const QString shown = board().CurrentWhiteboardId();
        for (BoardScreen* screen : { m_firstScreen.get(), m_secondScreen.get() })
            screen->show(shown);
        // A view made now: the teacher's own strokes reach the boards
        // without a change notice, as the surface that drew them shows them.
        BoardScreen teacherView(board(), data());
        const QImage painted = teacherView.pixels();
        QCOMPARE(m_firstScreen->pixels(), painted);
        QCOMPARE(m_secondScreen->pixels(), painted);
    }

    // The texts, likes and pictures both students were shown, in order.
    void verifyStudentsShowTheSameChat()
    {
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<QStringList&>(m_second->chat),
            static_cast<QStringList&>(m_first->chat), kWaitMs);
    }

    void drawOnTheTeachersBoard(const QVector<QPoint>& points)
    {
        BoardScreen::Send(surface(), QEvent::MouseButtonPress, points.first(), Qt::LeftButton);
        for (const QPoint& point : points)
            BoardScreen::Send(surface(), QEvent::MouseMove, point, Qt::LeftButton);
        BoardScreen::Send(surface(), QEvent::MouseButtonRelease, points.last(), Qt::NoButton);
    }

    void clickOnTheTeachersBoard(QPoint at)
    {
        BoardScreen::Send(surface(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        BoardScreen::Send(surface(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    void saveTour(QWidget& widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("NVCLASS_TOUR_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // The first lesson's guide lies over everything: leave it first.
        if (m_window->Guide().isVisible())
            m_window->Guide().ExitButton()->click();
        widget.grab().save(folder + QLatin1Char('/') + name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sound.Start(), "the sound server did not start");
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/wholelesson.ini"));
        SecretStore::SetInstance(&m_secrets);
        m_log = std::make_unique<LogCapture>();
        // Short pauses between the renewals while the service is away.
        Timings::Instance().reopenBackoffMs = 200;
        Timings::Instance().reopenBackoffMaxMs = 1000;
        Timings::Instance().courseWareDebounceMs = 50;
        m_settings.httpPort = freePort();
        m_settings.wsPort = freePort();
        QVERIFY(startService());
    }

    // Whatever a step logged at warning level fails it.
    void cleanup()
    {
        QStringList warnings = LogCapture::warnings().mid(m_warningsSeen);
        m_warningsSeen += warnings.size();
        for (const QRegularExpression& expected : qAsConst(m_expectedWarnings))
            warnings.erase(
                std::remove_if(warnings.begin(), warnings.end(),
                    [&expected](const QString& line) { return expected.match(line).hasMatch(); }),
                warnings.end());
        m_expectedWarnings.clear();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        m_firstScreen.reset();
        m_secondScreen.reset();
        m_first.reset();
        m_second.reset();
        m_window.reset();
        m_service.reset();
        m_log.reset();
        Timings::Instance().Reset();
    }

    void theTeacherAndTwoStudentsEnter()
    {
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(
            nvclass::test::LogIn(*m_window, QStringLiteral("teacher"), QStringLiteral("teach123")));
        QVERIFY(nvclass::test::EnterLesson(kLesson));
        m_window->resize(1366, 768);
        QTRY_VERIFY_WITH_TIMEOUT(!pages().Items().isEmpty(), kWaitMs);
        m_seedPages = data().CourseWare().size();
        m_first = join("student1");
        m_second = join("student2");
        m_firstScreen = screenOf(*m_first);
        m_secondScreen = screenOf(*m_second);
        QTRY_COMPARE_WITH_TIMEOUT(data().Users().size(), 3, kWaitMs);
        verifyAllAgree();
        verifyStudentsShowTheSameChat();
    }

    // A first lesson on this computer invites to the device check; the
    // teacher looks at it and closes it.
    void theDeviceCheckIsOfferedAndClosed()
    {
        DeviceTest* check = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (check = m_window->findChild<DeviceTest*>()) && check->isVisible(), kWaitMs);
        saveTour(*m_window, QStringLiteral("devicecheck.png"));
        check->HideDialog();
        QVERIFY(!check->isVisible());
        verifyAllAgree();
    }

    void theTeacherTurnsAndAddsPagesAndDraws()
    {
        const QList<CourseWareInfoPtr> lessonPages = data().CourseWare();
        QVERIFY(lessonPages.size() >= 2);
        QTest::mouseClick(pages().Items().at(1)->Thumbnail(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_first->data().m_strCurPresentationId.get(),
            lessonPages[1]->m_strPresentationId, kWaitMs);
        verifyAllAgree();

        QTest::mouseClick(
            m_window->Middle().findChild<QPushButton*>(QStringLiteral("addBoardButton")),
            Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_second->data().CourseWare().size(), lessonPages.size() + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(pages().Items().size(), lessonPages.size() + 1, kWaitMs);
        PresentationItem* added = pages().Items().last();
        QVERIFY(added->IsBlankPage());
        QTest::mouseClick(added->Thumbnail(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_second->data().m_strCurPresentationId.get(), added->m_strPresentationId, kWaitMs);

        surface().SetShape4Rect();
        drawOnTheTeachersBoard({ { 100, 100 }, { 250, 180 } });
        surface().SetShape4Line();
        drawOnTheTeachersBoard({ { 300, 300 }, { 450, 380 } });
        surface().SetShape4Pen();
        drawOnTheTeachersBoard(Wave({ 120, 250 }, 40));
        surface().SetShape4Text();
        clickOnTheTeachersBoard({ 350, 120 });
        QTest::keyClicks(&surface().GetTextEdit(), QStringLiteral("lesson"));
        clickOnTheTeachersBoard({ 20, 400 }); // commits
        surface().SetShape4Pen();
        const QStringList drawn = BoardEntries(board(), board().CurrentWhiteboardId());
        QCOMPARE(drawn.size(), 4);
        for (int kind : { int(ShapeRectangle), int(ShapeLine), int(ShapePen), int(ShapeText) })
            QCOMPARE(drawn.filter(QRegularExpression(QStringLiteral("^%1 ").arg(kind))).size(), 1);
        verifyAllAgree();
        saveTour(*m_window, QStringLiteral("classroom-teacher.png"));
    }

    void aStudentDrawsWhileHoldingTheRight()
    {
        const int student = m_first->userId();
        QVERIFY(!(m_first->data().Permission() & PermissionWhiteboard));
        emit data().LocalUsrPermChange(kRightsMessage, kGrant, PermissionWhiteboard, student);
        QTRY_VERIFY_WITH_TIMEOUT(m_first->data().Permission() & PermissionWhiteboard, kWaitMs);
        verifyAllAgree();

        const QString shown = board().CurrentWhiteboardId();
        const int before = BoardEntries(board(), shown).size();
        m_firstScreen->surface.SetShape4Rect();
        m_firstScreen->drag({ { 500, 400 }, { 600, 480 } });
        m_firstScreen->type({ 520, 60 }, QStringLiteral("answer"));
        m_firstScreen->surface.SetShape4Pen();
        QTRY_COMPARE_WITH_TIMEOUT(BoardEntries(board(), shown).size(), before + 2, kWaitMs);
        verifyAllAgree();

        emit data().LocalUsrPermChange(kRightsMessage, kRevoke, PermissionWhiteboard, student);
        QTRY_VERIFY_WITH_TIMEOUT(!(m_first->data().Permission() & PermissionWhiteboard), kWaitMs);
        m_firstScreen->drag(Wave({ 100, 500 }, 20)); // no longer drawn
        QCOMPARE(BoardEntries(m_first->board, shown).size(), before + 2);
        verifyAllAgree();
    }

    void chatTravelsEveryWay()
    {
        ChatTextEdit* input = chat().m_inputEdit;
        input->setFocus();
        input->insertPlainText(QStringLiteral("请看第二页"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_first->chat.contains(QStringLiteral("王老师: 请看第二页")), kWaitMs);

        QTest::mouseClick(chat().emoteButton, Qt::LeftButton);
        auto* grinning = qobject_cast<EmojiItem*>(chat().m_pEmojiWidget->Table()->cellWidget(1, 4));
        QVERIFY(grinning);
        QTest::mouseClick(grinning, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_second->chat.contains(QStringLiteral("王老师: :e_grinning")), kWaitMs);

        const QString path = m_files.filePath(QStringLiteral("homework.png"));
        QImage homework(240, 160, QImage::Format_RGB32);
        homework.fill(Qt::darkGreen);
        QVERIFY(homework.save(path));
        const int pictures = chatRows().filter(QStringLiteral("image:")).size();
        emit m_first->profile().GetDownldManager()->ChatImageUpload(
            path, m_first->data().m_strRoomId.get(), m_first->userId());
        QTRY_COMPARE_WITH_TIMEOUT(
            m_second->chat.filter(QStringLiteral("picture ")).size(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            chatRows().filter(QStringLiteral("image:")).size(), pictures + 1, kWaitMs);

        emit m_second->data().UserMakeLike();
        QTRY_VERIFY_WITH_TIMEOUT(
            chatRows().contains(QStringLiteral("老师辛苦了，给个赞")), kWaitMs);
        const QStringList rows = chatRows();
        for (const QString& text :
            { QStringLiteral("请看第二页"), QStringLiteral("image:e_grinning.png") })
            QVERIFY2(rows.contains(text), qPrintable(rows.join(QLatin1Char('\n'))));
        // Each student was shown everything but the own picture, which its
        // pane shows at once.
        QTRY_COMPARE_WITH_TIMEOUT(m_first->chat.size(), m_second->chat.size() - 1, kWaitMs);
        QStringList expected = m_first->chat;
        expected.insert(
            expected.size() - 1, m_second->chat.filter(QStringLiteral("picture ")).last());
        QCOMPARE(static_cast<QStringList&>(m_second->chat), expected);
        saveTour(*m_window, QStringLiteral("chat.png"));
    }

    void aStudentLeavesAndComesBack()
    {
        const QStringList chatBefore = m_second->chat;
        const int uid = m_second->userId();
        emit m_second->data().SendUserLogoutMsg(1);
        QTRY_VERIFY_WITH_TIMEOUT(!data().GetUserInfo(uid), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_first->data().GetUserInfo(uid), kWaitMs);
        m_secondScreen.reset();
        m_second.reset();

        m_second = join("student2");
        m_secondScreen = screenOf(*m_second);
        verifyAllAgree();
        QTRY_COMPARE_WITH_TIMEOUT(static_cast<QStringList&>(m_second->chat), chatBefore, kWaitMs);
    }

    void everyoneAgreesAgainAfterTheServiceRestarts()
    {
        // The connections break and the renewals find nobody for a while.
        m_expectedWarnings = { QRegularExpression(QStringLiteral("^WebSockClient, socket error: ")),
            QRegularExpression(
                QStringLiteral("^DataManager::UserJoin error: \"Connection refused\"$")) };
        m_service.reset();
        QVERIFY(startService());
        // The restarted service knows only its seed: the added page and the
        // drawings go for everyone alike.
        QTRY_COMPARE_WITH_TIMEOUT(data().CourseWare().size(), m_seedPages, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(data().Channel()->IsConnected(), kWaitMs);
        verifyAllAgree();
        emit data().SendChatMsg(QStringLiteral("after the restart"));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_second->chat.contains(QStringLiteral("王老师: after the restart")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_first->chat.contains(QStringLiteral("王老师: after the restart")), kWaitMs);
    }

    // The teacher sends the second student out through the popup of the
    // participant's row: that student leaves, the others lose the row.
    void theTeacherRemovesAStudent()
    {
        const int removed = m_second->userId();
        UserItem* row = m_window->Left().Participants().Row(removed);
        QVERIFY(row);
        QSignalSpy exits(&m_second->data(), &DataManager::Exit);
        QTest::mouseClick(row, Qt::RightButton);
        UsrPermissionWidget& popup = m_window->Left().PermissionPopup();
        QVERIFY(popup.isVisible());
        const int entry = popup.Table()->Texts().indexOf(QStringLiteral("踢出教室"));
        QVERIFY(entry >= 0);
        QTest::mouseClick(popup.Table()->EntryAt(entry), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(exits.count(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Left().Participants().Row(removed), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_first->data().GetUserInfo(removed), kWaitMs);
    }

    void theTeacherEndsTheLesson()
    {
        m_window->Top().Bar().Exit();
        QCOMPARE(int(Nexus::GetProfile()->m_dwLoginPhase), int(LoginPhaseBackToLobby));
        QVERIFY(m_window->Lobby().isVisible());
        const int teacher = data().m_dwUserId;
        QTRY_VERIFY_WITH_TIMEOUT(!m_first->data().GetUserInfo(teacher), kWaitMs);
        emit m_first->data().SendUserLogoutMsg(1);
    }
};

NVCLASS_TEST_MAIN(TestWholeLesson)
#include "tst_wholelesson.moc"
