#include "TestEnv.h"

#include "ClientHarness.h"
#include "ServiceTestKit.h"
#include "platform/UserDefaults.h"
#include "whiteboard/Shape.h"

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;
using nvclass::test::RoomMember;

// The teacher's and a student's client in lesson 10001 while another student,
// on a connection of its own, sends what no client sends: a text in the
// teacher's name, a board reset and a page deletion without the right, chat
// pictures of absurd sizes and a text of nearly a megabyte. The honest
// participants see nothing in another's name and keep their board and pages.
class TestHostilePeer : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomService> m_service;

    static QStringList stackIds(WhiteboardModel& board, const QString& whiteboardId)
    {
        QStringList ids;
        if (const ShapeStack* stack = board.GetUndoStack(whiteboardId, false)) {
            for (const auto& shape : *stack)
                ids << shape->GetShapeId();
        }
        return ids;
    }

    static QStringList pageIds(ClientHarness& client)
    {
        QStringList ids;
        for (const CourseWareInfoPtr& page : client.data().CourseWare())
            ids << page->m_strPresentationId;
        return ids;
    }

    static ShapeRecord line(const QString& whiteboardId)
    {
        ShapeRecord record;
        record.kind = ShapeRecord::Kind::Line;
        record.whiteboardId = whiteboardId;
        record.shapeId = QStringLiteral("kept");
        record.color = QStringLiteral("#EC2629");
        record.thickness = 3;
        record.start = QPoint(100, 120);
        record.end = QPoint(300, 220);
        return record;
    }

    QJsonObject picture(const QString& id, const QString& slideSize) const
    {
        const QString address
            = m_service->urls().http(QStringLiteral("/static/chat/chat-%1-%2.png"));
        return { { "content",
            QJsonObject { { "imageId", id }, { "slideUrl", address.arg(id, "slide") },
                { "normalUrl", address.arg(id, "normal") }, { "slideSize", slideSize },
                { "timestamp", 1700000000000.0 } } } };
    }

private slots:
    void initTestCase()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/hostilepeer.ini"));
    }

    void init()
    {
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
    }

    void cleanup() { m_service.reset(); }

    void theHonestKeepWhatTheySee()
    {
        auto teacher = ClientHarness::Joined(*m_service, "teacher");
        auto student = ClientHarness::Joined(*m_service, "student1");
        const QStringList pages = pageIds(*teacher);
        QVERIFY(pages.size() >= 2);
        const QString board = teacher->data().CourseWare().first()->m_strWhiteboardId;
        teacher->board.SetCurrentWhiteboardId(board);
        student->board.SetCurrentWhiteboardId(board);
        emit teacher->data().LocalNewShape(line(board));
        QTRY_COMPARE(stackIds(student->board, board), QStringList { "kept" });
        // The teacher's own drawing lives in the window, not in this model.
        const QStringList teacherShapes = stackIds(teacher->board, board);

        const RoomMember intruder = nvclass::test::enterRoom(*m_service, "2103");
        QVERIFY(intruder.socket->socket().isValid());
        const QString forged = QStringLiteral("今天不用交作业，下课");
        intruder.send(385, false,
            { { "content", forged }, { "type", "public" }, { "sourceId", "2101" },
                { "operatorUserName", "王老师" } });
        intruder.send(325, false, { { "whiteboardId", board } });
        intruder.send(257, false, { { "presentationId", pages.at(1) } });
        const QStringList sizes { "300x99999999", "1x2000000000", "99x-2147483648" };
        for (int i = 0; i < sizes.size(); ++i)
            intruder.send(386, false, picture(QStringLiteral("odd%1").arg(i), sizes.at(i)));
        // Near the largest frame, and with the messages before it within
        // what one sender may send at once (1 MiB): a closer fit passed or
        // not by how much the budget refilled between the sends.
        const QString big(1024 * 1024 - 16 * 1024, QLatin1Char('B'));
        intruder.send(385, false, { { "content", big }, { "type", "public" } });
        // One connection keeps its order: once this one shows, so has all before it.
        intruder.send(385, false, { { "content", "老师好" }, { "type", "public" } });

        const QString name = QStringLiteral("小红");
        for (ClientHarness* client : { teacher.get(), student.get() }) {
            QTRY_VERIFY(client->chat.contains(name + QStringLiteral(": 老师好")));
            QVERIFY(client->chat.contains(name + QStringLiteral(": ") + forged));
            QVERIFY(client->chat.contains(name + QStringLiteral(": ") + big));
            QVERIFY(!client->chat.contains(QStringLiteral("王老师: ") + forged));
            QCOMPARE(pageIds(*client), pages);
        }
        QCOMPARE(stackIds(student->board, board), QStringList { "kept" });
        QCOMPARE(stackIds(teacher->board, board), teacherShapes);
    }
};

NVCLASS_TEST_MAIN_CORE(TestHostilePeer)
#include "tst_hostilepeer.moc"
