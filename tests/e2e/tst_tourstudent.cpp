#include "BoardScreen.h"
#include "ChatRows.h"
#include "ClientHarness.h"
#include "ClientWindow.h"
#include "LogCapture.h"
#include "SoundServer.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "data/DataManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "ui/chatArea/ChatWidget.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "window/MainWindow.h"
#include "window/RightArea.h"

#include <QPushButton>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;
using nvclass::test::BoardEntries;
using nvclass::test::BoardScreen;
using nvclass::test::VisibleButton;

namespace {

constexpr int kWaitMs = 20000;

} // namespace

// The classroom as a student sees it, in a whole window of its own (the
// registry allows one per process): the teacher, a data layer with a board
// on screen, has greeted the class and drawn on the page on show. The
// student's window shows both and no courseware controls; with
// NVCLASS_TOUR_DIR set it is the README tour's student picture.
class TestTourStudent : public QObject
{
    Q_OBJECT

    nvclass::test::SoundServer m_sound;
    std::unique_ptr<ClassroomService> m_service;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ClientHarness> m_teacher;
    std::unique_ptr<nvclass::test::LogCapture> m_log;
    MemorySecretStore m_secrets;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sound.Start(), "the sound server did not start");
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/tourstudent.ini"));
        SecretStore::SetInstance(&m_secrets);
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
    }

    void cleanupTestCase()
    {
        m_teacher.reset();
        m_window.reset();
        m_service.reset();
        m_log.reset();
        Timings::Instance().Reset();
    }

    void theStudentSeesTheTeachersLesson()
    {
        m_teacher = ClientHarness::Joined(*m_service, "teacher");
        emit m_teacher->data().SendChatMsg(QStringLiteral("欢迎来到第1课"));
        m_window = nvclass::test::StartClientWindow(m_service->urls().httpBase());
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(nvclass::test::LogIn(
            *m_window, QStringLiteral("student1"), QStringLiteral("study123")));
        QVERIFY(nvclass::test::EnterLesson(QStringLiteral("10001")));
        m_window->resize(1366, 768);

        WhiteboardModel& board = *Nexus::GetWhiteboardModel();
        QTRY_VERIFY_WITH_TIMEOUT(!board.CurrentWhiteboardId().isEmpty(), kWaitMs);
        const int before = BoardEntries(board, board.CurrentWhiteboardId()).size();
        BoardScreen teacherScreen(m_teacher->board, m_teacher->data());
        teacherScreen.show(board.CurrentWhiteboardId());
        teacherScreen.surface.SetShape4Rect();
        teacherScreen.drag({ { 150, 150 }, { 420, 300 } });
        teacherScreen.type({ 180, 360 }, QStringLiteral("Lesson 1"));
        QTRY_COMPARE_WITH_TIMEOUT(
            BoardEntries(board, board.CurrentWhiteboardId()).size(), before + 2, kWaitMs);
        ChatWidget& chat = m_window->Right().Chat();
        QTRY_VERIFY_WITH_TIMEOUT(
            chatrows::Shown(*chat.m_chatLog).contains(QStringLiteral("欢迎来到第1课")), kWaitMs);
        // The picture waits for what arrives late: the page under the
        // drawing and the history's picture.
        const CourseWareInfoPtr page = Nexus::GetDataManager()->GetCourseWareById(
            Nexus::GetDataManager()->m_strCurPresentationId);
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_window->Middle().PagePicture()->imagePath(), page->m_strHeadPath, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(chatrows::Shown(*chat.m_chatLog)
                                     .contains(QStringLiteral("image:chat-r10001-seed-slide.png")),
            kWaitMs);
        for (const char* name : { "uploadButton", "addBoardButton" })
            QVERIFY(!m_window->findChild<QPushButton*>(QLatin1String(name))->isVisible());
        // A first lesson shows the guide, then invites to the device check;
        // the student puts the guide away and declines.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->Guide().isVisible(), kWaitMs);
        QVERIFY(!VisibleButton(*m_window, QStringLiteral("不需要")));
        QTest::mouseClick(m_window->Guide().ExitButton(), Qt::LeftButton);
        QPushButton* decline = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            decline = VisibleButton(*m_window, QStringLiteral("不需要")), kWaitMs);
        QTest::mouseClick(decline, Qt::LeftButton);
        QTRY_VERIFY(!decline->isVisible());
        nvclass::test::SaveTour(*m_window, *m_window, QStringLiteral("classroom-student.png"));
        QVERIFY2(nvclass::test::LogCapture::warnings().isEmpty(),
            qPrintable(nvclass::test::LogCapture::warnings().join(QLatin1Char('\n'))));
    }
};

NVCLASS_TEST_MAIN(TestTourStudent)
#include "tst_tourstudent.moc"
