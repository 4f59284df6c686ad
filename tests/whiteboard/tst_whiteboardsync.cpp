#include "TestEnv.h"

#include "BoardScreen.h"
#include "ClientHarness.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "platform/UserDefaults.h"
#include "whiteboard/ShapeHitTest.h"
#include "whiteboard/Text.h"

#include <cmath>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

// One client's board on an 800 x 600 page.
class Screen : public nvclass::test::BoardScreen
{
public:
    explicit Screen(ClientHarness& client)
        : BoardScreen(client.board, client.data())
    { }
};

QVector<QPoint> Wave(QPoint from, int points)
{
    QVector<QPoint> wave;
    for (int i = 0; i < points; ++i)
        wave << from + QPoint(i * 6, int(40 * std::sin(i / 5.0)));
    return wave;
}

QStringList Entries(WhiteboardModel& model, const QString& whiteboardId, bool redo = false)
{
    return nvclass::test::BoardEntries(model, whiteboardId, redo);
}

} // namespace

// Two clients drawing through their surfaces on two pages of one lesson of
// the local classroom service (shapes, erasing, a text move, undo, redo and
// reset); both keep every board shape for shape, and a third client that
// comes late rebuilds the boards and paints the same pixels.
class TestWhiteboardSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;

    std::unique_ptr<ClientHarness> join(const char* login)
    {
        return ClientHarness::Joined(*m_service, login);
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/whiteboardsync.ini"));
    }

    void init()
    {
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
    }

    void cleanup() { m_service.reset(); }

    void twoClientsKeepEveryBoardAndALateJoinerPaintsTheSame()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        QVERIFY(teacher->data().Permission() & PermissionWhiteboard);
        const int uid = student->userId();
        emit teacher->data().LocalUsrPermChange(193, 10002, PermissionWhiteboard, uid);
        QTRY_VERIFY(student->data().Permission() & PermissionWhiteboard);
        const QList<CourseWareInfoPtr> pages = teacher->data().CourseWare();
        QVERIFY(pages.size() >= 2);
        const QString a = pages[0]->m_strWhiteboardId;
        const QString b = pages[1]->m_strWhiteboardId;

        Screen teacherScreen(*teacher);
        Screen studentScreen(*student);
        teacherScreen.show(a);
        studentScreen.show(b);

        // The teacher draws on page A, the student on page B.
        teacherScreen.surface.SetShape4Rect();
        teacherScreen.drag({ { 100, 100 }, { 250, 180 } });
        teacherScreen.surface.SetShape4Pen();
        teacherScreen.drag(Wave({ 120, 300 }, 50));
        teacherScreen.type({ 400, 120 }, QStringLiteral("text"));
        teacherScreen.surface.SetShape4Line();
        teacherScreen.drag({ { 500, 400 }, { 700, 550 } });
        studentScreen.surface.SetShape4Rect();
        studentScreen.drag({ { 50, 50 }, { 150, 150 } });
        studentScreen.surface.SetShape4Pen();
        studentScreen.drag(Wave({ 200, 400 }, 40));
        studentScreen.surface.SetShape4Line();
        studentScreen.drag({ { 600, 100 }, { 650, 300 } });

        // The teacher erases the rectangle and moves the text.
        teacherScreen.surface.SetShape4Eraser();
        teacherScreen.hover({ 175, 101 });
        teacherScreen.click({ 175, 101 });
        teacherScreen.surface.SetShape4Line();
        QCOMPARE(Entries(teacher->board, a).size(), 3); // the rectangle went
        const auto* text
            = static_cast<const Text*>(teacher->board.GetUndoStack(a, false)->at(1).get());
        QCOMPARE(text->GetType(), int(ShapeText));
        const QPoint grip = ShapeHitTest::TextHoverBox(*text, QSize(800, 600)).center();
        teacherScreen.hover(grip);
        teacherScreen.drag({ grip, grip + QPoint(-60, 200) });
        teacherScreen.hover({ 799, 599 }); // the text shows its own colour again

        // Undo, redo and reset on both pages, each on its own.
        teacherScreen.surface.Undo(); // the line
        studentScreen.surface.Undo(); // the line
        studentScreen.surface.Redo();
        studentScreen.surface.Reset();
        studentScreen.surface.Redo(); // the rectangle, lowest first

        QCOMPARE(Entries(teacher->board, a).size(), 2); // stroke, text
        QCOMPARE(Entries(student->board, b).size(), 1);
        for (const QString& board : { a, b }) {
            QTRY_COMPARE(Entries(student->board, board), Entries(teacher->board, board));
            QTRY_COMPARE(
                Entries(student->board, board, true), Entries(teacher->board, board, true));
        }

        // A late joiner rebuilds both boards from the history.
        auto late = join("student2");
        emit late->data().Request4GetWhiteBdHistory();
        Screen lateScreen(*late);
        const QImage blank = lateScreen.pixels();
        for (const QString& board : { a, b })
            QTRY_COMPARE(Entries(late->board, board), Entries(teacher->board, board));
        for (const QString& board : { a, b }) {
            teacherScreen.show(board);
            studentScreen.show(board);
            lateScreen.show(board);
            const QImage painted = lateScreen.pixels();
            QVERIFY(painted != blank);
            QCOMPARE(studentScreen.pixels(), painted);
            QCOMPARE(teacherScreen.pixels(), painted);
        }
    }
};

NVCLASS_TEST_MAIN(TestWhiteboardSync)
#include "tst_whiteboardsync.moc"
