/*
 * Joins a teacher and a student to one running classroom service and drives the teacher's widgets
 * with synthetic mouse and signal input. Each client is wrapped in a page list that is filled once
 * from the client's data layer and then follows that layer's signals. Changes reach the student
 * through the service, so the checks wait for the student's list first and then read the board and
 * labels directly. The steps in the test build on one another and cannot be reordered.
 */
#include "TestEnv.h"

#include "ClientHarness.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Resources.h"
#include "platform/UserDefaults.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "whiteboard/courseware/PresentationList.h"
#include "widgets/DPIWidget4RectPixmap.h"

#include <QLabel>

#include <QPushButton>
#include <QTest>

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;

namespace {

// One client's page list in its panel, wired to that client's data layer
// as the registry wires the classroom's.
class PageList
{
public:
    explicit PageList(ClientHarness& client)
    {
        panel.resize(221, 600);
        list.setParent(&panel);
        list.SetLesson(&client.board, &client.data(), client.profile().GetDownldManager());
        DataManager* data = &client.data();
        QObject::connect(
            data, &DataManager::RemoteTrunPage, &list, &PresentationList::RemoteTrunPage);
        QObject::connect(data, &DataManager::AddNewPage, &list, &PresentationList::AddNewPage);
        QObject::connect(
            data, &DataManager::DelCoursePage, &list, &PresentationList::DelCoursePage);
        const QList<CourseWareInfoPtr> pages = data->CourseWare();
        // Page numbers start at 1, so index 0 becomes page 1. The last argument is true for the
        // page whose id equals the lesson's current one.
        for (int i = 0; i < pages.size(); ++i)
            list.AddPage(pages[i], i + 1,
                pages[i]->m_strPresentationId == data->m_strCurPresentationId.get());
        list.UpdateUI(10, &panel);
        // The panel must be shown, because isVisible() on a child label is false while an ancestor
        // is hidden.
        panel.show();
    }

    QStringList ids() const
    {
        QStringList ids;
        for (const PresentationItem* item : list.Items())
            ids << item->m_strPresentationId;
        return ids;
    }
    // Gives an empty string when the list has no teacher page.
    QString marked() const
    {
        return list.m_pTeacherPage ? list.m_pTeacherPage->m_strPresentationId : QString();
    }

    // Declared before the list so that it is destroyed after it. The list then detaches from its
    // parent first; in the other order the panel would try to delete a member object.
    QWidget panel;
    PresentationList list;
};

} // namespace

// A teacher and a student in one lesson of the local classroom service,
// each with a page list: the teacher's page turn, added page and deleted
// page show on the student's list and board.
class TestCoursewareSync : public QObject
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
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/coursewaresync.ini"));
    }

    void init()
    {
        m_service = std::make_unique<ClassroomService>(ServiceSettings());
        QVERIFY(m_service->start());
    }

    // The clients are locals of the test function, so they are gone before the service is
    // destroyed here.
    void cleanup() { m_service.reset(); }

    void theTeachersPagesShowOnTheStudentsListAndBoard()
    {
        auto teacher = join("teacher");
        auto student = join("student1");
        PageList teacherList(*teacher);
        PageList studentList(*student);
        QCOMPARE(studentList.ids(), teacherList.ids());
        const QStringList ids = teacherList.ids();
        // The steps below use indexes 1 and 2, so the lesson needs at least three pages.
        QVERIFY(ids.size() >= 3);
        QCOMPARE(studentList.marked(), ids[0]);

        // The teacher turns to the third page.
        QTest::mouseClick(teacherList.list.Items()[2]->Thumbnail(), Qt::LeftButton);
        // Lists identify a page by presentation id and boards by whiteboard id, hence the lookup
        // before comparing.
        const QString third = teacher->data().GetWhiteboardIdByPresentationId(ids[2]);
        QCOMPARE(teacher->board.CurrentWhiteboardId(), third);
        QTRY_COMPARE(studentList.marked(), ids[2]);
        QCOMPARE(student->board.CurrentWhiteboardId(), third);
        QVERIFY(studentList.list.Items()[2]->PageFocusLabel()->isVisible());
        QVERIFY(!studentList.list.Items()[0]->PageFocusLabel()->isVisible());

        // The student's click shows another page on its own board only.
        QTest::mouseClick(studentList.list.Items()[1]->Thumbnail(), Qt::LeftButton);
        QCOMPARE(student->board.CurrentWhiteboardId(),
            student->data().GetWhiteboardIdByPresentationId(ids[1]));
        // The mark follows the teacher's page, not the page the student is looking at.
        QCOMPARE(studentList.marked(), ids[2]);
        QCOMPARE(teacher->board.CurrentWhiteboardId(), third);

        // The teacher adds a whiteboard page.
        emit teacher->data().AddWhiteBoard();
        QTRY_COMPARE(studentList.ids().size(), ids.size() + 1);
        QTRY_COMPARE(teacherList.ids(), studentList.ids());
        QVERIFY(studentList.list.Items().last()->IsBlankPage());
        QCOMPARE(studentList.marked(), ids[2]);

        // The teacher deletes the second page.
        PresentationItem* second = teacherList.list.Items()[1];
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(second, &enter);
        QTest::mouseClick(second->DelButton(), Qt::LeftButton);
        QTRY_COMPARE(studentList.ids().size(), ids.size());
        QVERIFY(!studentList.ids().contains(ids[1]));
        QCOMPARE(teacherList.ids(), studentList.ids());
        // With page 2 gone, the former third page moves to index 1 and must be renumbered from 3
        // to 2.
        QCOMPARE(studentList.list.Items()[1]->PageNumLabel()->text(), QStringLiteral("2"));
        QCOMPARE(studentList.marked(), ids[2]);
    }
};

NVCLASS_TEST_MAIN(TestCoursewareSync)
#include "tst_coursewaresync.moc"
