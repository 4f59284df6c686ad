/*
 * Builds a fresh main window for each test, puts it into a known state and compares the resulting
 * rectangles, visibility, pictures and log lines with exact figures. Most layout tests take the
 * same path: resize the window, set the tile count on a fake player pane, announce a role with its
 * permission, then read the areas back. State is shared through the Nexus registry and its data
 * manager, so a test changes the data first and then asks for a new layout. Pointer movement is
 * imitated by sending enter and leave events directly, which keeps the real mouse out of it.
 */
#include "FakePlayer.h"
#include "FreshWindow.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "window/ClassroomGeometry.h"
#include "whiteboard/courseware/PresentationList.h"
#include "window/MainWindow.h"
#include "window/RightArea.h"
#include "ui/chatArea/ChatLog.h"

#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

using nvclass::test::FakePlayer;

namespace {

// Expected sizes for one layout. The first four are widths that add up to the window's width in
// each row below, for instance 170 + 132 + 709 + 355 = 1366; strip is a height, taken off the top
// of the middle area.
struct Columns
{
    int left, list, board, right, strip;
};

} // namespace
// Lets Columns travel in a QVariant, which QTest::addColumn and QFETCH need. The macro specialises
// a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Columns)

// The classroom's areas laid out for window sizes, roles, display and list
// modes and video tile counts, against the figures of the classroom's
// geometry; the board area's page fit, buttons and list button; the title
// bar's two layouts.
class TestClassroomLayout : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    // The tests write its tiles member to choose how many video tiles the next layout counts.
    std::unique_ptr<FakePlayer> m_player;
    // Captures the log for one test; several tests prove that a call was refused by the line it
    // logged.
    std::unique_ptr<nvclass::test::LogCapture> m_log;

    DataManager* data() { return Nexus::GetDataManager(); }

    // Searches all levels below root by object name and type, and gives null when nothing matches.
    // The tests use the result directly, so renaming an object in the interface has to be followed
    // by its name here.
    template <typename T> T* find(QWidget& root, const char* name)
    {
        return root.findChild<T*>(QString::fromLatin1(name));
    }

    QWidget* board() { return find<QWidget>(m_window->Middle(), "COURSE_BG_SHOW_AREA"); }
    QWidget* listColumn() { return find<QWidget>(m_window->Middle(), "m_vPresentationListArea"); }
    QPushButton* titleItem(const char* name)
    {
        return find<QPushButton>(m_window->Top().Bar(), name);
    }

    // The own participant is announced as the registry does it.
    void announce(int role, int permission)
    {
        // Role and permission are stored before UpdateUIByRole runs, because that call is handed
        // neither of them. The layout refresh comes last, so that it works with the modes the new
        // role has brought: a teacher starts with the wide column and the list, a student with the
        // narrow column and no list.
        data()->m_dwUserRole = role;
        data()->SetPermission(permission);
        m_window->Left().UpdateUIByRole();
        emit m_window->Middle().UserRoleGet(role);
        m_window->OnLayoutRefresh();
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        // Keeps the settings in a file of the test's own, away from those of the user running it.
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/layout.ini"));
    }

    void init()
    {
        // Capturing starts before the window is built, so what its construction logs is caught as
        // well.
        m_log = std::make_unique<nvclass::test::LogCapture>();
        m_window = nvclass::test::FreshMainWindow();
        m_player = std::make_unique<FakePlayer>();
        // Set after the window is built, so that this is the pane later layouts find when they
        // need the number of tiles.
        Nexus::SetPane(Nexus::Pane::Player, m_player.get());
    }

    void cleanup()
    {
        m_player.reset();
        m_window.reset(); // releases the registry
        // Looked up only after the window is gone, so that a fault logged during its destruction
        // fails the test too. The capture therefore has to outlive the window.
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
    }

    // Rows for the bare calculation, without widgets. Display 1 gives the 80 wide left column and
    // 2 the wide one; layout 1 drops the page list, while 2 and 0 keep it.
    void theFiguresOfTheGeometry_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<Columns>("expected");
        // With one or two tiles the board takes two thirds of what the left column and the list
        // leave, rounded down, and the right column takes the rest: 1366 - 170 - 132 = 1064, so
        // 709 and 355.
        QTest::newRow("wide column at 1366, one tile")
            << QSize(1366, 768) << 2 << 2 << 1 << Columns { 170, 132, 709, 355, 0 };
        QTest::newRow("narrow column, board only, at 1000")
            << QSize(1000, 640) << 1 << 1 << 1 << Columns { 80, 0, 613, 307, 0 };
        // One pixel more than the row at 1366 switches to the larger steps: 192 instead of 170 for
        // the left column and 198 instead of 132 for the list.
        QTest::newRow("wider columns from 1367")
            << QSize(1367, 768) << 2 << 2 << 2 << Columns { 192, 198, 651, 326, 0 };
        // Without a tile the split is three to one: 1064 gives 798 and 266.
        QTest::newRow("no tile: the board takes three quarters")
            << QSize(1366, 768) << 2 << 2 << 0 << Columns { 170, 132, 798, 266, 0 };
        // From three tiles on, the columns are split as without any tile, and a strip 182 high
        // appears above the middle area.
        QTest::newRow("three tiles: the second strip")
            << QSize(1366, 768) << 2 << 2 << 3 << Columns { 170, 132, 798, 266, 182 };
        QTest::newRow("after a clean-up the list keeps its room")
            << QSize(1000, 640) << 1 << 0 << 1 << Columns { 80, 132, 525, 263, 0 };
    }

    void theFiguresOfTheGeometry()
    {
        QFETCH(QSize, window);
        QFETCH(int, display);
        QFETCH(int, layout);
        QFETCH(int, tiles);
        QFETCH(Columns, expected);
        const ClassroomGeometry geometry = ClassroomGeometry::For(window, display, layout, tiles);
        // Compared field by field, so that a failure names the column that is off.
        QCOMPARE(geometry.left, expected.left);
        QCOMPARE(geometry.list, expected.list);
        QCOMPARE(geometry.board, expected.board);
        QCOMPARE(geometry.right, expected.right);
        QCOMPARE(geometry.strip, expected.strip);
    }

    // The same figures reached through the real widgets. The two toggles are applied on top of
    // what the role sets, so true means the opposite of the role's default: it widens a student's
    // column but narrows a teacher's.
    void theAreasFollowRoleModesAndTiles_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("collapseToggled");
        QTest::addColumn<bool>("listToggled");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<Columns>("expected");
        QTest::newRow("teacher at 1366")
            << QSize(1366, 768) << 4 << false << false << 1 << Columns { 170, 132, 709, 355, 0 };
        QTest::newRow("teacher at 1367")
            << QSize(1367, 768) << 4 << false << false << 1 << Columns { 192, 198, 651, 326, 0 };
        QTest::newRow("student at 1000")
            << QSize(1000, 640) << 5 << false << false << 1 << Columns { 80, 0, 613, 307, 0 };
        // The division rounds down here as well: 1920 - 80 = 1840, two thirds of which is 1226.67,
        // so the board gets 1226 and the right column 614.
        QTest::newRow("auditor at 1920")
            << QSize(1920, 1080) << 6 << false << false << 2 << Columns { 80, 0, 1226, 614, 0 };
        QTest::newRow("student with the list shown")
            << QSize(1000, 640) << 5 << false << true << 1 << Columns { 80, 132, 525, 263, 0 };
        QTest::newRow("student with the column widened")
            << QSize(1000, 640) << 5 << true << false << 1 << Columns { 170, 0, 553, 277, 0 };
        QTest::newRow("teacher with the column narrowed and the list hidden")
            << QSize(1366, 768) << 4 << true << true << 1 << Columns { 80, 0, 857, 429, 0 };
        QTest::newRow("teacher without a tile")
            << QSize(1366, 768) << 4 << false << false << 0 << Columns { 170, 132, 798, 266, 0 };
        // Four tiles lay out exactly as three do in the geometry's own table.
        QTest::newRow("teacher with four tiles")
            << QSize(1366, 768) << 4 << false << false << 4 << Columns { 170, 132, 798, 266, 182 };
    }

    void theAreasFollowRoleModesAndTiles()
    {
        QFETCH(QSize, window);
        QFETCH(int, role);
        QFETCH(bool, collapseToggled);
        QFETCH(bool, listToggled);
        QFETCH(int, tiles);
        QFETCH(Columns, expected);
        // Tiles and window size are set before the announcement, whose layout refresh picks up
        // both. The toggles follow it, since the announcement sets the modes they turn over.
        m_player->tiles = tiles;
        m_window->resize(window);
        announce(role, PermissionWhiteboard);
        if (collapseToggled)
            m_window->Left().OnZoomInOutUsrArea();
        if (listToggled)
            m_window->Middle().OnZoomInOutPresentList();
        const int w = window.width();
        const int h = window.height();
        QCOMPARE(m_window->Left().geometry(), QRect(0, 40, expected.left, h - 40));
        // The middle area leaves 40 pixels above and 40 below, and starts under the strip. With
        // four tiles at 1366 x 768 this is x 170, y 222, width 930 and height 768 - 80 - 182 =
        // 506. The left and right areas reach down to the window's bottom edge.
        QCOMPARE(m_window->Middle().geometry(),
            QRect(expected.left, expected.strip + 40, expected.board + expected.list,
                h - 80 - expected.strip));
        QCOMPARE(
            m_window->Right().geometry(), QRect(w - expected.right, 40, expected.right, h - 40));
        const int middleHeight = h - 80 - expected.strip;
        // Board and list are placed in the middle area's own coordinates, so the strip changes
        // only their height.
        QCOMPARE(board()->geometry(), QRect(expected.list, 0, expected.board, middleHeight));
        // isVisibleTo asks whether the column would show with its parent, so the answer depends on
        // the list mode and not on the state of the window.
        QCOMPARE(listColumn()->isVisibleTo(&m_window->Middle()), expected.list > 0);
        if (expected.list > 0)
            QCOMPARE(listColumn()->geometry(), QRect(0, 0, expected.list, middleHeight));
        QCOMPARE(m_window->Top().Bar().geometry(), QRect(0, 0, w, 40));
        for (QWidget* area : std::initializer_list<QWidget*> {
                 &m_window->Left(), &m_window->Middle(), &m_window->Right() })
            QVERIFY(area->isVisible());
    }

    void theTeachingButtonsNeedTheWhiteboardRight_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("shown");
        QTest::newRow("teacher with the whiteboard right")
            << 4 << int(PermissionWhiteboard) << true;
        QTest::newRow("teacher without it") << 4 << int(PermissionChat) << false;
        QTest::newRow("student with it, list shown") << 5 << int(PermissionWhiteboard) << false;
    }

    void theTeachingButtonsNeedTheWhiteboardRight()
    {
        QFETCH(int, role);
        QFETCH(int, permission);
        QFETCH(bool, shown);
        m_window->resize(1366, 768);
        announce(role, permission);
        // The student side starts without the list. Showing it first makes sure that the buttons
        // are missing because of the role and not because their column is hidden.
        if (role >= RoleStudent)
            m_window->Middle().OnZoomInOutPresentList();
        auto* add = find<QPushButton>(m_window->Middle(), "addBoardButton");
        auto* upload = find<QPushButton>(m_window->Middle(), "uploadButton");
        QCOMPARE(add->isVisible(), shown);
        QCOMPARE(upload->isVisible(), shown);
        if (!shown)
            return;
        // Both buttons are centred in the 132 wide column, (132 - 101) / 2 = 15, and 10 pixels
        // apart: the first ends at 10 + 36 = 46, the second starts at 56.
        QCOMPARE(add->geometry(), QRect(15, 10, 101, 36));
        QCOMPARE(upload->geometry(), QRect(15, 56, 101, 36));
        QCOMPARE(add->text(), QStringLiteral("添加白板"));
        // The request leaves as a signal of the data manager, not of the button, so the spy
        // listens there.
        QSignalSpy added(data(), &DataManager::AddWhiteBoard);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(added.size(), 1);
    }

    void theListButtonShowsForTheStudentSideOnly_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("shown");
        QTest::newRow("student") << 5 << true;
        QTest::newRow("listener") << 7 << true;
        QTest::newRow("teacher") << 4 << false;
    }

    void theListButtonShowsForTheStudentSideOnly()
    {
        QFETCH(int, role);
        QFETCH(bool, shown);
        m_window->resize(1000, 640);
        announce(role, 0);
        auto* button = find<QPushButton>(m_window->Middle(), "listButton");
        // A layout alone must not bring the button up; only the pointer over the board does.
        QVERIFY(button->isHidden());
        QEvent enter(QEvent::Enter);
        // sendEvent delivers at once, so the result can be checked on the next line without
        // waiting.
        QCoreApplication::sendEvent(board(), &enter);
        QCOMPARE(button->isVisible(), shown);
        // The place is checked for the teacher as well, for whom the button stays hidden. At 640
        // high the board is 560 high, and y is (600 - 48) / 2 = 276, which is 20 below its middle
        // and level with the collapse button of the left area.
        QCOMPARE(button->geometry(), QRect(0, (560 + 40 - 48) / 2, 18, 48));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(board(), &leave);
        QVERIFY(button->isHidden());
    }

    void theCollapseButtonShowsUnderThePointer()
    {
        m_window->resize(1000, 640);
        announce(RoleStudent, 0);
        auto* button = find<QPushButton>(m_window->Left(), "collapseButton");
        QVERIFY(button->isHidden());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&m_window->Left(), &enter);
        QVERIFY(button->isVisible());
        // The button lies inside the right edge of the 80 wide column, at x 69, and is centred in
        // the area's height of 640 - 40 = 600, at y 279.
        QCOMPARE(button->geometry(), QRect(80 - 11, (600 - 41) / 2, 11, 41));
        QTest::mouseClick(button, Qt::LeftButton);
        // The click must lay out the whole window, not only the left area: with 170 taken, 830
        // pixels remain, 553 for the board and 277 for the right column, which moves to x 723.
        QCOMPARE(m_window->Left().width(), 170);
        QCOMPARE(m_window->Left().DisplayMode(), int(ClassroomGeometry::DisplayWide));
        QCOMPARE(m_window->Right().x(), 1000 - 277);
        // A clean-up keeps the width the user chose.
        m_window->Left().OnCleanUp();
        QVERIFY(m_window->Left().isHidden());
        QCOMPARE(m_window->Left().DisplayMode(), int(ClassroomGeometry::DisplayWide));
    }

    void aPageIsFittedIntoTheBoard_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QRect>("picture");
        // The picture is scaled with its proportions kept and centred on the 709 x 688 board,
        // halves rounded down. For 1280 x 720, a width of 673 gives a height of 379; x is (709 -
        // 673) / 2 = 18 and y is (688 - 379) / 2 = 154.
        QTest::newRow("wide page, fitted by width") << QSize(1280, 720) << QRect(18, 154, 673, 379);
        // Here the height limits the size: 654 high makes 327 wide, with x at (709 - 327) / 2 =
        // 191 and y at (688 - 654) / 2 = 17.
        QTest::newRow("tall page, fitted by height")
            << QSize(600, 1200) << QRect(191, 17, 327, 654);
        QTest::newRow("square page") << QSize(800, 800) << QRect(17, 7, 674, 674);
    }

    void aPageIsFittedIntoTheBoard()
    {
        QFETCH(QSize, page);
        QFETCH(QRect, picture);
        m_window->resize(1366, 768);
        announce(RoleTeacher, 0);
        // The expected rectangles hold for this board size only. Checking it first tells a changed
        // layout apart from a changed page fit.
        QCOMPARE(board()->size(), QSize(709, 688));
        const QString file = QDir(nvclass::test::TestHome()).filePath(QStringLiteral("page.png"));
        QImage image(page, QImage::Format_RGB32);
        // A new QImage starts with uninitialised memory, so it is filled before it is saved.
        image.fill(Qt::white);
        QVERIFY(image.save(file));
        m_window->Middle().PresentationSizeAdapte(file);
        QCOMPARE(m_window->Middle().PagePicture()->geometry(), picture);
        QCOMPARE(m_window->Middle().PagePicture()->imagePath(), file);
    }

    void theBoardShowsTheBuiltInPages()
    {
        m_window->resize(1000, 640);
        announce(RoleStudent, 0);
        DPIWidget4RectPixmap* picture = m_window->Middle().PagePicture();
        // Without a courseware list the board shows the empty-list page.
        QCOMPARE(picture->imagePath(), QStringLiteral(":/resource/courselist/coursebg.png"));
        QVERIFY(picture->hasImage());
        // No such folder is needed: the file name blank.png alone selects the built-in page.
        m_window->Middle().PresentationSizeAdapte(QStringLiteral("/any/folder/blank.png"));
        QCOMPARE(picture->imagePath(), QStringLiteral(":/resource/courselist/blank.png"));
        QVERIFY(picture->hasImage());
        const QRect before = picture->geometry();
        // A page that can't be loaded leaves the picture, its place and its path as they were and
        // logs a line.
        m_window->Middle().PresentationSizeAdapte(QStringLiteral("/no/such/page.png"));
        QCOMPARE(picture->geometry(), before);
        QCOMPARE(picture->imagePath(), QStringLiteral(":/resource/courselist/blank.png"));
        QVERIFY(
            m_log->contains(QStringLiteral("in PresentationSizeAdapte, current pixmap is null")));
        // Asked by name without a page (as a relay would), it only logs.
        const QString entered = QStringLiteral("into MiddleArea::PresentationSizeAdapte");
        const int logged = m_log->count(entered);
        // invokeMethod returns true only if a slot with this name can be called without arguments,
        // so the check also holds that form of the call in place. Counting the log lines shows
        // that the slot really ran, since nothing on the board changes.
        QVERIFY(QMetaObject::invokeMethod(&m_window->Middle(), "PresentationSizeAdapte"));
        QCOMPARE(picture->geometry(), before);
        QCOMPARE(picture->imagePath(), QStringLiteral(":/resource/courselist/blank.png"));
        QCOMPARE(m_log->count(entered), logged + 1);
    }

    // A student's board keeps the page on show through every new layout,
    // with the courseware list hidden.
    void aStudentsBoardKeepsThePageOnShow_data()
    {
        // Each trigger leads to a new layout by another route; the last repeats the whole
        // announcement, which sets the role's modes again.
        QTest::addColumn<QString>("trigger");
        QTest::newRow("window resized") << "resize";
        QTest::newRow("a tile more") << "tiles";
        QTest::newRow("column widened") << "column";
        QTest::newRow("role announced again") << "role";
    }

    void aStudentsBoardKeepsThePageOnShow()
    {
        QFETCH(QString, trigger);
        m_window->resize(1000, 640);
        const QString file = QDir(nvclass::test::TestHome()).filePath(QStringLiteral("p2.png"));
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(image.save(file));
        QList<CourseWareInfoPtr> pages;
        for (int i = 1; i <= 2; ++i) {
            auto page = CourseWareInfoPtr::create();
            page->m_strPresentationId = QStringLiteral("p%1").arg(i);
            page->m_strWhiteboardId = QStringLiteral("w%1").arg(i);
            // The pages differ in what the board would show: page 1 turns into the built-in blank
            // page, page 2 has a file of its own. A layout that fell back to the first page would
            // therefore be noticed by its path.
            page->m_strHeadPath = i == 2 ? file : QStringLiteral("/any/folder/blank.png");
            // The data manager counts positions from 0, the list numbers its pages from 1. The
            // last argument of AddPage marks the row as the teacher's, here page 1.
            data()->InsertCourseWare(i - 1, page);
            m_window->Middle().Presentations().AddPage(page, i, i == 1);
            pages << page;
        }
        data()->m_strCurPresentationId = QStringLiteral("p1");
        announce(RoleStudent, 0);
        // The teacher turns to the second page.
        data()->m_strCurPresentationId = QStringLiteral("p2");
        emit m_window->Middle().Presentations().RemoteTrunPage(pages[1]);
        DPIWidget4RectPixmap* picture = m_window->Middle().PagePicture();
        QCOMPARE(picture->imagePath(), file);
        if (trigger == QLatin1String("resize")) {
            m_window->resize(1366, 768);
            m_window->OnLayoutRefresh();
        } else if (trigger == QLatin1String("tiles")) {
            m_player->tiles = 2;
            m_window->OnLayoutRefresh();
        } else if (trigger == QLatin1String("column")) {
            m_window->Left().OnZoomInOutUsrArea();
        } else {
            announce(RoleStudent, 0);
        }
        QCOMPARE(picture->imagePath(), file);
        // The drawing has to stay with the page: the model must be on page 2's whiteboard, and the
        // drawing surface must cover the picture exactly, from its top left corner.
        QCOMPARE(Nexus::GetWhiteboardModel()->CurrentWhiteboardId(), QStringLiteral("w2"));
        QCOMPARE(m_window->Middle().WhiteBoard().geometry(), QRect(QPoint(), picture->size()));
        QVERIFY(!m_window->Middle().Presentations().isVisible());
    }

    // One or two tiles stack above the chat, which keeps room for its tabs,
    // its buttons, its input and some messages of the log.
    void theChatKeepsItsRoomUnderTheTiles_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("videoHeight");
        // Two tiles would need more than the area can give, so the video is cut to leave 300
        // pixels for the chat. The area is 768 - 40 = 728 high, which leaves 428 for the video.
        QTest::newRow("student at 1366, two tiles") << QSize(1366, 768) << 5 << 2 << 728 - 300;
        QTest::newRow("student at 1000, two tiles") << QSize(1000, 640) << 5 << 2 << 600 - 300;
        QTest::newRow("teacher at 1366, two tiles") << QSize(1366, 768) << 4 << 2 << 728 - 300;
        QTest::newRow("teacher at 1000, two tiles") << QSize(1000, 640) << 4 << 2 << 600 - 300;
        // One tile fits without a cut. The right column is 429 wide here (1286 less the board's
        // 857), and three quarters of that, rounded down, is 321.
        QTest::newRow("student at 1366, one tile") << QSize(1366, 768) << 5 << 1 << 321;
        QTest::newRow("student at 1920, two tiles") << QSize(1920, 1040) << 5 << 2 << 1000 - 300;
    }

    void theChatKeepsItsRoomUnderTheTiles()
    {
        QFETCH(QSize, window);
        QFETCH(int, role);
        QFETCH(int, tiles);
        QFETCH(int, videoHeight);
        m_window->resize(window);
        m_player->tiles = tiles;
        announce(role, 0);
        RightArea& right = m_window->Right();
        QCOMPARE(right.PlayerPane().geometry(), QRect(0, 0, right.width(), videoHeight));
        // The chat starts right where the video ends, with no gap and no overlap.
        QCOMPARE(right.Chat().y(), videoHeight);
        // A few messages of two lines each.
        ChatLog* log = right.Chat().m_chatLog;
        QVERIFY(log->isVisible());
        QVERIFY2(log->height() >= 160, qPrintable(QString::number(log->height())));
        // A log can be high enough and still be pushed out at the bottom, so its rectangle is
        // mapped into the right area and has to lie wholly inside it.
        QVERIFY(right.rect().contains(QRect(log->mapTo(&right, QPoint()), log->size())));
    }

    // The board's tools in the main window's coordinates: the palette, its
    // two popups and the list button (shown under the pointer on the
    // student side).
    QList<QPair<QString, QRect>> boardTools()
    {
        MiddleArea& middle = m_window->Middle();
        // mapTo turns a widget's own origin into window coordinates, so that rectangles of widgets
        // with different parents can be compared.
        const auto place = [this](QWidget* widget) {
            return QRect(widget->mapTo(m_window.get(), QPoint()), widget->size());
        };
        QList<QPair<QString, QRect>> tools;
        tools << qMakePair(QStringLiteral("palette"), place(&middle.Palette()))
              << qMakePair(QStringLiteral("list button"),
                     place(find<QPushButton>(middle, "listButton")));
        // Each popup is opened before it is measured and closed again afterwards, so the second is
        // measured without the first and the board is left with both closed.
        middle.OnShowColorBox();
        tools << qMakePair(QStringLiteral("colour popup"), place(&middle.ColorBox()));
        middle.OnHideColorBox();
        middle.OnShowTextSelectBox();
        tools << qMakePair(QStringLiteral("text sizes"), place(&middle.TextSelectBox()));
        middle.OnHideTextSelectBox();
        return tools;
    }

    // The accompaniment bar, expanded or shrunk, lies on the board and over
    // none of its tools, at every window size, for either side.
    void theAccompanimentBarCoversNoTool_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("role");
        QTest::newRow("teacher at 1000 x 640") << QSize(1000, 640) << int(RoleTeacher);
        QTest::newRow("teacher at 1366 x 768") << QSize(1366, 768) << int(RoleTeacher);
        QTest::newRow("teacher at 1920 x 1040") << QSize(1920, 1040) << int(RoleTeacher);
        QTest::newRow("student at 1000 x 640") << QSize(1000, 640) << int(RoleStudent);
        QTest::newRow("student at 1920 x 1040") << QSize(1920, 1040) << int(RoleStudent);
    }

    void theAccompanimentBarCoversNoTool()
    {
        QFETCH(QSize, window);
        QFETCH(int, role);
        // The bar is created at the smallest size and the window resized afterwards, so its place
        // has to come from the new layout and not from the moment it was created.
        m_window->resize(1000, 640);
        announce(role, PermissionWhiteboard);
        // The bar appears even though there is no such file, so the test needs no sound.
        m_window->Middle().AudioMixPlayerAdapte(QStringLiteral("/no/such/song.mp3"));
        AudioMixPlayer* bar = m_window->Middle().AudioBar();
        QVERIFY(bar);
        m_window->resize(window);
        m_window->OnLayoutRefresh();
        // An empty rectangle intersects nothing. A palette without a width would let the overlap
        // check below pass without testing anything.
        QVERIFY(m_window->Middle().Palette().width() > 0);
        for (const int mode : { 1, 2 }) {
            // The button is pressed only when the bar isn't yet in the wanted mode, so the loop
            // doesn't depend on the mode it starts in.
            if (bar->LayoutMode() != mode)
                QTest::mouseClick(bar->ShrinkButton(), Qt::LeftButton);
            QCOMPARE(bar->LayoutMode(), mode);
            // The layout is repeated after the change of mode, because the bar has another size
            // now and must still lie on the board.
            m_window->OnLayoutRefresh();
            QVERIFY(bar->isVisible());
            QVERIFY(board()->rect().contains(bar->geometry()));
            const QRect onWindow(bar->mapTo(m_window.get(), QPoint()), bar->size());
            for (const auto& tool : boardTools())
                QVERIFY2(!onWindow.intersects(tool.second),
                    qPrintable(QStringLiteral("mode %1 covers the %2").arg(mode).arg(tool.first)));
        }
        // The loop ends in mode 2, so this is the width of the shrunk bar.
        QCOMPARE(bar->width(), 120);
    }

    // A lesson left sets the board's tool back: the next one starts with
    // none.
    void leavingSetsTheToolBack()
    {
        m_window->resize(1000, 640);
        announce(RoleTeacher, PermissionWhiteboard);
        // The tool is kept in two places, the board and the palette. Both are checked after the
        // clean-up, so that the palette can't show a tool the board no longer has.
        m_window->Middle().WhiteBoard().SetShape4Pen();
        m_window->Middle().OnCleanUp();
        QCOMPARE(m_window->Middle().WhiteBoard().ShapeType(), int(ToolNone));
        QCOMPARE(m_window->Middle().Palette().ShapeType(), int(ToolNone));
    }

    // After a layout the board shows the row marked as the teacher's page
    // before the room's page, and nothing of the list while a shared medium
    // is open.
    void theBoardShowsTheTeachersPageUnlessAMediumIsOpen()
    {
        m_window->resize(1366, 768);
        announce(RoleTeacher, PermissionWhiteboard);
        QStringList files;
        for (const char* id : { "p1", "p2" }) {
            auto page = CourseWareInfoPtr::create();
            page->m_strPresentationId = QString::fromLatin1(id);
            page->m_strHeadPath = QDir(nvclass::test::TestHome())
                                      .filePath(QStringLiteral("%1.png").arg(QLatin1String(id)));
            QImage image(QSize(400, 300), QImage::Format_RGB32);
            image.fill(Qt::white);
            QVERIFY(image.save(page->m_strHeadPath));
            files << page->m_strHeadPath;
            data()->InsertCourseWare(data()->CourseWare().size(), page);
            // The second page gets the teacher's mark while the room's current page below is the
            // first. The two disagree on purpose, so the picture shows which one wins.
            m_window->Middle().Presentations().AddPage(page, files.size(), files.size() == 2);
        }
        data()->m_strCurPresentationId = QStringLiteral("p1");
        DPIWidget4RectPixmap* picture = m_window->Middle().PagePicture();
        m_window->OnLayoutRefresh();
        QCOMPARE(picture->imagePath(), files[1]);

        // Without a marked row the layout falls back to the room's page, p1. The medium is opened
        // before the next layout, so that this fallback has to be held back.
        m_window->Middle().Presentations().m_pTeacherPage = nullptr;
        data()->m_strMediaId = QStringLiteral("m1");
        m_window->OnLayoutRefresh();
        QVERIFY(picture->imagePath() != files[0]);
        // Closing the medium and laying out again brings up p1, which shows that only the open
        // medium kept it away.
        data()->m_strMediaId = QString();
        m_window->OnLayoutRefresh();
        QCOMPARE(picture->imagePath(), files[0]);
    }

    // The page list's scroll bar shows only while the pointer is over the
    // list, also once an upload made the list longer than its column.
    void theListsScrollBarShowsUnderThePointer()
    {
        m_window->resize(1000, 640);
        announce(RoleTeacher, PermissionWhiteboard);
        PresentationList& list = m_window->Middle().Presentations();
        for (int i = 0; i < 12; ++i) {
            auto page = CourseWareInfoPtr::create();
            page->m_strPresentationId = QStringLiteral("u%1").arg(i);
            list.AddPage(page, i + 1, false);
        }
        m_window->OnLayoutRefresh();
        QScrollBar* bar = list.verticalScrollBar();
        // The scroll range is updated through the event loop, so it is waited for. Until it is
        // above 0 the bar would have no reason to show, and the next check would prove nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        QVERIFY(bar->isHidden());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&list, &enter);
        QVERIFY(!bar->isHidden());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&list, &leave);
        QVERIFY(bar->isHidden());
    }

    // Leaving the lesson stops and removes the accompaniment bar.
    void theAccompanimentGoesWithTheLesson()
    {
        m_window->resize(1000, 640);
        announce(RoleTeacher, PermissionWhiteboard);
        m_window->Middle().AudioMixPlayerAdapte(QStringLiteral("/no/such/tune.mp3"));
        // A QPointer turns null when its object is destroyed, so it can be asked about the bar
        // after the clean-up without touching freed memory.
        QPointer<AudioMixPlayer> bar = m_window->Middle().AudioBar();
        QVERIFY(bar);
        m_window->Middle().OnCleanUp();
        // The middle area gives up the bar at once, while the object itself may live until the
        // event loop runs, hence the waiting check after this one.
        QVERIFY(!m_window->Middle().AudioBar());
        QTRY_VERIFY(!bar);
    }

    void aLayoutWithoutAWindowChangesNothing()
    {
        // Each area has to refuse a missing window by itself, so the three calls are told apart by
        // the area's name in the log line.
        const QRect before = m_window->Middle().geometry();
        m_window->Middle().SetupLayout(nullptr);
        m_window->Left().SetupLayout(nullptr);
        m_window->Right().SetupLayout(nullptr);
        QCOMPARE(m_window->Middle().geometry(), before);
        QVERIFY(m_log->contains(
            QStringLiteral("[Error], in MiddleArea::SetupLayout, _widget is NULL")));
        QVERIFY(
            m_log->contains(QStringLiteral("[Error], in LeftArea::SetupLayout, _widget is NULL")));
        QVERIFY(
            m_log->contains(QStringLiteral("[Error], in RightArea::SetupLayout, _widget is NULL")));
    }

    void theTitleBarHasALayoutPerPhase_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<QRect>>("places");
        // The rectangles pair with the names by index, so a name added to one list needs its place
        // at the same position in the other. The order says nothing about the order on the bar.
        QTest::newRow("classroom")
            << true << int(LoginPhaseInClassroom)
            << QStringList { "backButton", "productName", "separator", "deviceCheckButton",
                   "refreshButton", "supportButton", "settingsButton" }
            << QList<QRect> { { 15, 10, 20, 20 }, { 50, 2, 73, 36 }, { 129, 2, 28, 36 },
                   { 806, 2, 56, 36 }, { 880, 10, 20, 20 }, { 920, 10, 20, 20 },
                   { 960, 10, 20, 20 } };
        // The back button changes sides with the phase: at the left as a 20 x 20 icon in the
        // classroom, here at x 888 and 56 wide, because it carries a text.
        QTest::newRow("lobby") << false << int(LoginPhaseLoggedIn)
                               << QStringList { "supportButton", "backButton", "logo",
                                      "productName" }
                               << QList<QRect> { { 960, 10, 20, 20 }, { 888, 2, 56, 36 },
                                      { 15, 10, 20, 20 }, { 45, 2, 61, 36 } };
        QTest::newRow("loading") << false << int(LoginPhaseEnterFromLobby)
                                 << QStringList { "logo", "productName" }
                                 << QList<QRect> { { 15, 10, 20, 20 }, { 45, 2, 61, 36 } };
    }

    void theTitleBarHasALayoutPerPhase()
    {
        QFETCH(bool, ready);
        QFETCH(int, phase);
        QFETCH(QStringList, shown);
        QFETCH(QList<QRect>, places);
        m_window->resize(1000, 640);
        // isVisible is true only when all parents are shown too, so the window has to be up before
        // the items are checked.
        m_window->show();
        // Data readiness and login phase are set separately. The lesson's name shows only when the
        // data is ready.
        if (ready)
            Nexus::Instance()->OnDataPrepPhase(DataPrepReady);
        Nexus::GetProfile()->m_dwLoginPhase = phase;
        m_window->Top().SetupLayout(m_window.get());
        TitleBar& bar = m_window->Top().Bar();
        // Every item is listed, so the test also fails when one shows in a phase it doesn't belong
        // to.
        const QStringList all { "backButton", "productName", "separator", "deviceCheckButton",
            "refreshButton", "supportButton", "settingsButton", "logo" };
        for (const QString& name : all) {
            auto* item = bar.findChild<QPushButton*>(name);
            QVERIFY2(item->isVisible() == shown.contains(name), qPrintable(name));
            if (shown.contains(name))
                QCOMPARE(item->geometry(), places[shown.indexOf(name)]);
        }
        QCOMPARE(find<QLabel>(bar, "lessonLabel")->isVisible(), ready);
        QCOMPARE(titleItem("backButton")->text(),
            phase == LoginPhaseLoggedIn ? QStringLiteral("密码登录") : QString());
    }

    void theProductNameIsDrawnWithoutAFrame_data()
    {
        QTest::addColumn<int>("phase");
        QTest::newRow("lobby") << int(LoginPhaseLoggedIn);
        QTest::newRow("loading") << int(LoginPhaseEnterFromLobby);
    }

    void theProductNameIsDrawnWithoutAFrame()
    {
        QFETCH(int, phase);
        m_window->resize(1000, 640);
        m_window->show();
        Nexus::GetProfile()->m_dwLoginPhase = phase;
        m_window->Top().SetupLayout(m_window.get());
        const QImage bar = m_window->Top().Bar().grab().toImage();
        // The corners of the button show the bar's white.
        for (const QPoint& corner : { QPoint(46, 3), QPoint(104, 36) })
            QCOMPARE(bar.pixelColor(corner), QColor(Qt::white));
    }

    void theBackButtonOpensTheRoomPasswordDialogInTheLobby()
    {
        m_window->resize(1000, 640);
        m_window->show();
        Nexus::GetProfile()->m_dwLoginPhase = LoginPhaseBackToLobby;
        m_window->Top().SetupLayout(m_window.get());
        QTest::mouseClick(titleItem("backButton"), Qt::LeftButton);
        QVERIFY(m_window->RoomEntry().isVisible());
        // The same button closes the dialog again, so the second click must hide it and not open
        // another.
        QTest::mouseClick(titleItem("backButton"), Qt::LeftButton);
        QVERIFY(m_window->RoomEntry().isHidden());
    }

    void aLongLessonNameIsElided()
    {
        m_window->resize(1000, 640);
        m_window->show();
        Nexus::Instance()->OnDataPrepPhase(DataPrepReady);
        Nexus::GetProfile()->m_dwLoginPhase = LoginPhaseInClassroom;
        auto* label = find<QLabel>(m_window->Top().Bar(), "lessonLabel");
        // A style sheet's font reaches the label only when it is polished. Measuring before that
        // could use another font than the one the name is drawn with.
        label->ensurePolished();
        const QFontMetrics metrics(label->font());
        QString name = QStringLiteral("汉");
        // Grows the name to the longest that stays under 220 pixels in whatever font is present,
        // so the limit is tested without a fixed number of characters. One character more reaches
        // the limit and must be elided.
        while (metrics.horizontalAdvance(name + QStringLiteral("语")) < 220)
            name += QStringLiteral("语");
        data()->m_strLessonName = name;
        m_window->Top().SetupLayout(m_window.get());
        QCOMPARE(label->text(), name);
        QCOMPARE(m_window->Top().Title(), name);
        data()->m_strLessonName = name + QStringLiteral("语");
        m_window->Top().SetupLayout(m_window.get());
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        // The ellipsis counts towards the limit: the shortened text including it has to fit into
        // 220 pixels, in a label 222 wide.
        QVERIFY(metrics.horizontalAdvance(label->text()) <= 220);
        QCOMPARE(label->geometry(), QRect(163, 2, 222, 36));
    }

    void theDeviceCheckButtonAsksForTheDeviceCheck()
    {
        m_window->resize(1000, 640);
        m_window->show();
        Nexus::Instance()->OnDataPrepPhase(DataPrepReady);
        Nexus::GetProfile()->m_dwLoginPhase = LoginPhaseInClassroom;
        m_window->Top().SetupLayout(m_window.get());
        // The title bar only announces the wish by a signal; the test ends there and expects
        // exactly one for one click.
        QSignalSpy asked(&m_window->Top().Bar(), &TitleBar::ShowAVTestDialog);
        QTest::mouseClick(titleItem("deviceCheckButton"), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
    }
};

NVCLASS_TEST_MAIN(TestClassroomLayout)
#include "tst_classroomlayout.moc"
