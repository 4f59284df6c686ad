/*
 * Checks the past-lesson side of the lobby: replay links, row contents, list size, the pager's
 * windows and page requests, and pictures. A test fills the shared DataManager and Nexus with
 * lessons and page counts, drives the page through its own methods or simulated clicks, then
 * compares the widgets, a textual form of the pager and the requests caught by spies. No service
 * answers, so a test that needs a finished load puts the new list in place and then calls the
 * Nexus handler for it. State in the Nexus and its profile outlives a single test, while lessons
 * and recorded addresses are cleared before each one.
 */
#include "TestEnv.h"
#include "UrlRecorder.h"

#include "QueuedSpy.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "data/LobbyReplies.h"
#include "lobby/HisSchoolItem.h"
#include "lobby/HisSchoolList.h"
#include "lobby/PageButton.h"
#include "lobby/SchoolEntryWidget.h"
#include "platform/UserDefaults.h"
#include "widgets/DPIWidget4RectPixmap.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <algorithm>

namespace {

// The lobby page laid into a shown window, registered as the main window
// does it.
struct LobbyOnScreen
{
    QWidget window; // first: the page is laid into it and must go before it
    SchoolEntryWidget page;

    // Both panes are registered with this fixture's own objects, because tests later report a
    // finished load or download to the Nexus and look for the result in this page. The window is
    // shown last, so the visibility checks in the tests speak of widgets that are really on
    // screen.
    LobbyOnScreen()
    {
        window.resize(1000, 640);
        Nexus::SetPane(Nexus::Pane::SchoolEntryWidget, &page);
        Nexus::SetPane(Nexus::Pane::HisSchoolList, &page.PastList());
        page.SetupLayout(&window, 40);
        window.show();
    }

    // Finds a pager button by its NumDes, which is "<", ">" or a page number as text. Gives null
    // when the current window of pages has no such button, for example "12" while pages 1 to 9 are
    // shown.
    PageButton* button(const QString& numDes) const
    {
        for (PageButton* button : page.PagerButtons()) {
            if (button->NumDes() == numDes)
                return button;
        }
        return nullptr;
    }

    // An empty pager counts as not shown. The explicit test is needed because std::all_of is true
    // for an empty range.
    bool pagerShown() const
    {
        const QList<PageButton*>& buttons = page.PagerButtons();
        return !buttons.isEmpty() && std::all_of(buttons.begin(), buttons.end(), [](PageButton* b) {
            return b->isVisible();
        });
    }

    // True for an empty pager too. This is not the plain opposite of pagerShown: with some buttons
    // visible and others not, both give false, so a half-shown row fails whichever one a test
    // expects.
    bool pagerHidden() const
    {
        const QList<PageButton*>& buttons = page.PagerButtons();
        return std::none_of(
            buttons.begin(), buttons.end(), [](PageButton* b) { return b->isVisible(); });
    }
};

} // namespace

// The lobby's past lessons: their rows, the list, the pager under it and
// the row builder of the registry.
class TestPastLessons : public QObject
{
    Q_OBJECT

    nvclass::test::UrlRecorder m_browser;

    static DataManager& data() { return *Nexus::GetDataManager(); }

    // Every scheme a replay address might name goes to the recorder, never
    // to a real program.
    static constexpr const char* kSchemes[] = { "http", "https", "file", "ftp", "smb" };

    // Number 7 becomes session id "10007" with a picture path ending in "/courlist/10007.png". The
    // lesson lasts 2700 seconds, that is 45 minutes. The record address is filled in even when
    // recorded is false, so a row without a recording has to go by recordStatus and not by an
    // empty address.
    static SchoolInfoPtr lesson(int number, qint64 startTm, bool recorded)
    {
        auto record = SchoolInfoPtr::create();
        record->sessionId = QString::number(10000 + number);
        record->sessionName = QStringLiteral("第%1课").arg(number);
        record->teacherName = QStringLiteral("王老师");
        record->courseTypeDesc = QStringLiteral("小班");
        record->startTm = int(startTm);
        record->endTm = int(startTm + 2700);
        record->recordStatus = recorded;
        record->recordUrl = QStringLiteral("https://record.example/%1.mp4").arg(number);
        record->headPath
            = nvclass::test::TestHome() + QStringLiteral("/courlist/%1.png").arg(record->sessionId);
        return record;
    }

    static qint64 daysAgo(int days)
    {
        return QDateTime::currentDateTime().addDays(-days).toSecsSinceEpoch();
    }

    // Lesson i began i days ago, so the list runs from newest to oldest, and the even numbers are
    // the recorded ones. lessons(3) gives the ids 10001, 10002 and 10003, with a recording for
    // 10002 alone.
    static QList<SchoolInfoPtr> lessons(int count)
    {
        QList<SchoolInfoPtr> list;
        for (int i = 1; i <= count; ++i)
            list << lesson(i, daysAgo(i), i % 2 == 0);
        return list;
    }

    // As the past-lesson load leaves things for a user of `role`.
    static void loaded(int role, const QList<SchoolInfoPtr>& past, int totalPages)
    {
        data().m_dwSchoolRole = role;
        data().SetHisSchoolInfoList(past);
        // The current page is set back to 1 here because it is kept in the Nexus and would
        // otherwise carry over from a test that paged further.
        Nexus::SetHistoryCurPage(1);
        Nexus::SetHistoryTotalPage(totalPages);
    }

    // The pager as a line: "(<)" a greyed end, "[3]" the current page.
    static QString pagerText(const SchoolEntryWidget& lobby)
    {
        QStringList parts;
        for (PageButton* button : lobby.PagerButtons()) {
            const QString style = button->styleSheet();
            // A label that differs from its NumDes yields a marker that no expected line contains,
            // so each comparison of pager lines checks the labels as well as the order and the
            // styles.
            if (button->text() != button->NumDes())
                parts << QStringLiteral("text!=numDes");
            else if (style.contains(QStringLiteral("color: #d9d9d9")))
                parts << QLatin1Char('(') + button->NumDes() + QLatin1Char(')');
            else if (style.startsWith(QStringLiteral("QPushButton{border:1px solid #f74945")))
                parts << QLatin1Char('[') + button->NumDes() + QLatin1Char(']');
            else
                parts << button->NumDes();
        }
        return parts.join(QLatin1Char(' '));
    }

    // The expected line for a window of pages.
    static QString pager(int first, int last, int current, bool leftGrey, bool rightGrey)
    {
        // pager(1, 3, 1, true, true) gives "(<) [1] 2 3 (>)". The text must follow the same format
        // as pagerText, since the two are compared as plain strings; a change to one needs the
        // same change in the other.
        QStringList parts { leftGrey ? QStringLiteral("(<)") : QStringLiteral("<") };
        for (int page = first; page <= last; ++page)
            parts << (page == current ? QStringLiteral("[%1]").arg(page) : QString::number(page));
        parts << (rightGrey ? QStringLiteral("(>)") : QStringLiteral(">"));
        return parts.join(QLatin1Char(' '));
    }

    // Searches the row's whole widget tree for an exact text and returns the first match, or null.
    // The texts are what the user sees, so a reworded button makes the lookup fail.
    static QPushButton* buttonWithText(QWidget& row, const QString& text)
    {
        for (QPushButton* button : row.findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/pastlessons.ini"));
        // The recorder takes over these schemes for the whole process, so an opened address ends
        // up in m_browser.opened, where the tests compare it.
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_browser, "open");
        Nexus::Instance()->Starting(); // threads not started: requests stay queued here
        Nexus::GetProfile()->m_strScaleLabel = QStringLiteral("x1.5");
        data().m_strSchoolId = QStringLiteral("s1");
        data().m_strLobbyTeacherId = QStringLiteral("3101");
        data().m_strStudentId = QStringLiteral("4101");
    }

    void cleanupTestCase()
    {
        // QDesktopServices holds on to the receiver it was given, so the handlers are removed
        // while m_browser still exists.
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        Nexus::ReleaseInstance();
    }

    void init()
    {
        // Runs before each data row as well as each plain test, so a recorded address belongs to
        // the row being checked.
        m_browser.opened.clear();
        data().SetHisSchoolInfoList({});
    }

    // ---- Rows ----

    // The replay's address comes from the service: the browser gets it only
    // when it is a web address.
    void theReplayOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://record.example/7.mp4" << true;
        QTest::newRow("http") << "http://record.example/7.mp4" << true;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("a program") << "/usr/bin/xterm" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/7.mp4" << false;
        QTest::newRow("a share") << "smb://127.0.0.1/share/7.mp4" << false;
    }

    // Calls the row's entry action directly, without showing the row. An accepted address must
    // arrive exactly once and unchanged; for a refused one the recorder must stay empty.
    void theReplayOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        const SchoolInfoPtr record = lesson(7, daysAgo(3), true);
        record->recordUrl = address;
        HisSchoolItem row;
        row.Fill(LessonRow::Past(*record, QDateTime::currentDateTime()));
        row.OnRoomEntry();
        QCOMPARE(m_browser.opened, opened ? QList<QUrl> { QUrl(address) } : QList<QUrl>());
    }

    void rowShowsTheLessonAndItsReplay_data()
    {
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("today");
        QTest::newRow("recorded, days ago") << true << false;
        QTest::newRow("no recording, days ago") << false << false;
        QTest::newRow("recorded, today") << true << true;
    }

    void rowShowsTheLessonAndItsReplay()
    {
        QFETCH(bool, recorded);
        QFETCH(bool, today);
        // Today's lesson starts at 00:30 of the current date, not some hours before now, which
        // could fall on the day before when the test runs early in the morning.
        const qint64 start
            = today ? QDateTime(QDate::currentDate(), QTime(0, 30)).toSecsSinceEpoch() : daysAgo(3);
        const SchoolInfoPtr record = lesson(7, start, recorded);
        QWidget area;
        area.resize(805, 398);
        // Declared after the area on purpose: OnUpdateUI makes the area the list's parent, and the
        // list on the stack must be destroyed before a parent that would try to delete it.
        HisSchoolList list;
        auto* row = new HisSchoolItem;
        row->Fill(LessonRow::Past(*record, QDateTime::currentDateTime()));
        list.AddItem(row);
        list.OnUpdateUI(&area);
        area.show();

        QPushButton* replay = buttonWithText(*row, QStringLiteral("查看回放"));
        QVERIFY(replay); // also without a recording
        QVERIFY(replay->isVisible());
        // The button starts 147 pixels before the list's right edge and is 120 wide, which leaves
        // 27 pixels free. The pager keeps the same distance from the right edge of the list area.
        QCOMPARE(replay->geometry(), QRect(list.width() - 147, 54, 120, 38));
        QCOMPARE(replay->styleSheet().contains(QStringLiteral("#ff9290")), !recorded);
        // Without a recording the button is still there and takes the click, but nothing may be
        // opened.
        QTest::mouseClick(replay, Qt::LeftButton);
        QCOMPARE(
            m_browser.opened, recorded ? QList<QUrl> { QUrl(record->recordUrl) } : QList<QUrl>());

        // The time label is recognised by its exact place in the row, so a change to the row's
        // layout shows up here as a missing label and needs the same numbers changed in this test.
        QLabel* time = nullptr;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (label->geometry() == QRect(261, 103, 480, 20))
                time = label;
        }
        QVERIFY(time);
        QVERIFY(time->text().contains(LessonRow::TimeText(record->startTm, record->endTm)));
        QCOMPARE(time->text().contains(QStringLiteral(" (今天上课)")), today);
        QCOMPARE(time->styleSheet().contains(QStringLiteral("border-left-color: #6DD4A0")), today);
        QVERIFY(buttonWithText(*row, QStringLiteral("小班")));
        // No blank area that takes clicks where the upcoming row has its link.
        for (QPushButton* button : row->findChildren<QPushButton*>())
            QVERIFY(button->isHidden() || !button->text().isEmpty());
    }

    void listTakesItsPlace_data()
    {
        QTest::addColumn<QSize>("container");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSize>("listSize");
        // Room for the pager under the list, and at most a page of 15 rows.
        QTest::newRow("700 high, 2 rows") << QSize(805, 700) << 2 << QSize(804, 670);
        // The cap decides here: 15 rows of 184 pixels make 2760, less than the 2970 left after 30
        // pixels for the pager. In the row above, 700 - 30 = 670 is below the cap and is used as
        // it is, though two rows need less. The width is one pixel less than the container's in
        // both cases.
        QTest::newRow("3000 high") << QSize(900, 3000) << 3 << QSize(899, 2760);
    }

    void listTakesItsPlace()
    {
        QFETCH(QSize, container);
        QFETCH(int, rows);
        QFETCH(QSize, listSize);
        QWidget area;
        area.resize(container);
        HisSchoolList list;
        for (const SchoolInfoPtr& record : lessons(rows)) {
            auto* row = new HisSchoolItem;
            row->Fill(LessonRow::Past(*record, QDateTime::currentDateTime()));
            list.AddItem(row);
        }
        list.OnUpdateUI(&area);
        QCOMPARE(list.parentWidget(), &area);
        QCOMPARE(list.geometry(), QRect(QPoint(0, 0), listSize));
        QCOMPARE(list.RowCount(), rows);
        // The rows are stretched to the list's width.
        QCOMPARE(list.Row(0)->width(), listSize.width());
    }

    // ---- The pager ----

    void pagerIsMadeForThePageCount_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << 0 << QStringLiteral("(<) (>)");
        QTest::newRow("5") << 5 << pager(1, 5, 1, true, true);
        QTest::newRow("9: every page in the window") << 9 << pager(1, 9, 1, true, true);
        // The window holds at most nine numbers. With 20 pages there is more to the right, so ">"
        // is usable while "<" is grey; up to nine pages both ends are grey.
        QTest::newRow("20") << 20 << pager(1, 9, 1, true, false);
    }

    void pagerIsMadeForThePageCount()
    {
        QFETCH(int, pages);
        QFETCH(QString, expected);
        LobbyOnScreen lobby;
        lobby.page.CreateBtns4HistoryCourseList(pages);
        QCOMPARE(pagerText(lobby.page), expected);
        QVERIFY(lobby.pagerHidden()); // until the list's end is in view
        for (PageButton* button : lobby.page.PagerButtons())
            QCOMPARE(button->size(), QSize(24, 24));
        // Asked again for the same count (every new page): the same buttons.
        const QList<PageButton*> before = lobby.page.PagerButtons();
        // The lists hold pointers, so equality means that the very same button objects were kept,
        // not just buttons that look alike.
        lobby.page.CreateBtns4HistoryCourseList(pages);
        QCOMPARE(lobby.page.PagerButtons(), before);
        // Counted anew: a pager for the new count.
        lobby.page.CreateBtns4HistoryCourseList(3);
        QCOMPARE(pagerText(lobby.page), pager(1, 3, 1, true, true));
    }

    void pagerMovesAndAsksForPages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QStringList>("pagers"); // after each press
        QTest::addColumn<QList<int>>("requests"); // page index asked for; -1 none
        // A press on an end moves the window by nine pages, selects its first page and loads it.
        // From 10, ">" would reach 19 to 27, so the window is pulled back to 12 to 20. From 12,
        // "<" gives 3 to 11, and from 3 it would give -6, so the window starts at 1.
        QTest::newRow("20 pages, through the windows and back")
            << 20 << QStringList { ">", ">", "<", "<" }
            << QStringList { pager(10, 18, 10, false, false), pager(12, 20, 12, false, true),
                   // ">" looks usable again as soon as it is.
                   pager(3, 11, 3, false, false), pager(1, 9, 1, true, false) }
            << QList<int> { 9, 11, 2, 0 };
        // Here the first step is already cut short: 10 to 18 becomes 9 to 17. Going back, 9 - 9 =
        // 0 must be raised to 1.
        QTest::newRow("17 pages: never before page 1")
            << 17 << QStringList { ">", "<" }
            << QStringList { pager(9, 17, 9, false, true), pager(1, 9, 1, true, false) }
            << QList<int> { 8, 0 };
        // Greyed ends neither move the window nor ask for anything. Pressing the current page 4
        // again does ask again, so a repeated press works as a reload.
        QTest::newRow("5 pages: the ends stay, numbers load")
            << 5 << QStringList { ">", "<", "4", "4" }
            << QStringList { pager(1, 5, 1, true, true), pager(1, 5, 1, true, true),
                   pager(1, 5, 4, true, true), pager(1, 5, 4, true, true) }
            << QList<int> { -1, -1, 3, 3 };
        QTest::newRow("no pages") << 0 << QStringList { ">", "<" }
                                  << QStringList { "(<) (>)", "(<) (>)" } << QList<int> { -1, -1 };
    }

    // One pager goes through the whole series of presses, so each expected line depends on the
    // presses before it.
    void pagerMovesAndAsksForPages()
    {
        QFETCH(int, pages);
        QFETCH(QStringList, presses);
        QFETCH(QStringList, pagers);
        QFETCH(QList<int>, requests);
        LobbyOnScreen lobby;
        loaded(LobbyReplies::LobbyRoleTeacher, {}, pages);
        lobby.page.CreateBtns4HistoryCourseList(pages);
        QueuedSpy asked(&data(), &DataManager::TeaHisSessionReq);
        for (int i = 0; i < presses.size(); ++i) {
            // Needed before each press, since choosing a page hides the row again.
            lobby.page.OnShowBtnList4HistoryCourse(); // the list's end came into view
            PageButton* button = lobby.button(presses[i]);
            QVERIFY(button);
            // The spy must stay empty: a page button does its work without the clicked signal, so
            // a handler connected to clicked would not run for these presses.
            QSignalSpy clicks(button, &QPushButton::clicked);
            // Requests add up over the series, so each press is judged by the difference from this
            // count.
            const int before = asked.size();
            QTest::mouseClick(button, Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(clicks.size(), 0);
            QCOMPARE(pagerText(lobby.page), pagers[i]);
            if (requests[i] < 0) {
                QCOMPARE(asked.size(), before);
                continue;
            }
            QCOMPARE(asked.size(), before + 1);
            QCOMPARE(asked.last(),
                (QList<QVariant> { QStringLiteral("3101"), QStringLiteral("s1"), requests[i] }));
            // Requests count pages from 0 while the Nexus counts from 1: pressing ">" on page 1 of
            // 20 asks for index 9 and sets the current page to 10.
            QCOMPARE(Nexus::GetHistoryCurPage(), requests[i] + 1);
            QVERIFY(lobby.pagerHidden()); // a chosen page hides the row
        }
    }

    void pageRequestFollowsTheRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QList<QVariant>>("teacherRequest");
        QTest::addColumn<QList<QVariant>>("studentRequest");
        const QList<QVariant> none;
        // The expected arguments are the person's id, the school id and the page index; an empty
        // list stands for no request. Page 3 is pressed, hence index 2.
        QTest::newRow("teacher") << int(LobbyReplies::LobbyRoleTeacher)
                                 << QList<QVariant> { QStringLiteral("3101"), QStringLiteral("s1"),
                                        2 }
                                 << none;
        QTest::newRow("student") << int(LobbyReplies::LobbyRoleStudent) << none
                                 << QList<QVariant> { QStringLiteral("4101"), QStringLiteral("s1"),
                                        2 };
        // The whole list is shown already, and there is no student id to ask with.
        QTest::newRow("anyone else") << int(LobbyReplies::LobbyRoleOther) << none << none;
    }

    // Both signals are watched for each role, so a request sent to the wrong one is noticed as
    // well as a missing one.
    void pageRequestFollowsTheRole()
    {
        QFETCH(int, role);
        QFETCH(QList<QVariant>, teacherRequest);
        QFETCH(QList<QVariant>, studentRequest);
        LobbyOnScreen lobby;
        loaded(role, {}, 5);
        lobby.page.CreateBtns4HistoryCourseList(5);
        lobby.page.OnShowBtnList4HistoryCourse();
        QueuedSpy teacher(&data(), &DataManager::TeaHisSessionReq);
        QueuedSpy student(&data(), &DataManager::StuHisSessionReq);
        QTest::mouseClick(lobby.button(QStringLiteral("3")), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(teacher.size(), teacherRequest.isEmpty() ? 0 : 1);
        QCOMPARE(student.size(), studentRequest.isEmpty() ? 0 : 1);
        // When nothing was asked, value(0) is an empty list and equals the empty expectation, so
        // no separate branch is needed.
        QCOMPARE(teacher.value(0), teacherRequest);
        QCOMPARE(student.value(0), studentRequest);
    }

    // Follows one pager through a session: opening the tab, scrolling, changing page, resizing and
    // leaving the tab. The steps build on each other, so their order matters.
    void pagerShowsAtTheListsEnd()
    {
        LobbyOnScreen lobby;
        loaded(LobbyReplies::LobbyRoleTeacher, lessons(20), 3);
        QTest::mouseClick(
            lobby.page.findChild<QPushButton*>(QStringLiteral("btn4HistoryClass")), Qt::LeftButton);
        HisSchoolList& list = lobby.page.PastList();
        QCOMPARE(list.RowCount(), 20);
        QCOMPARE(pagerText(lobby.page), pager(1, 3, 1, true, true));
        QVERIFY(lobby.pagerHidden());

        QScrollBar* bar = list.verticalScrollBar();
        // Guards the checks that follow: if the rows fitted without scrolling, the pager would be
        // in view at once and scrolling would prove nothing.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QVERIFY(lobby.pagerShown());
        // Right-aligned in the list area, 15 pixels apart, under the list.
        QWidget* area = lobby.page.GetListContainer();
        PageButton* last = lobby.page.PagerButtons().last();
        QCOMPARE(last->parentWidget(), area);
        // QRect::right() is x + width - 1, so the 1 is added to get the true outer edge.
        QCOMPARE(last->geometry().right() + 1, area->width() - 27);
        // The button is 24 high with 4 pixels below it, 28 in all, which fits in the 30 pixels the
        // list leaves free.
        QCOMPARE(last->y(), area->height() - 24 - 4);
        // Index 0 is "<", so these two are the buttons for pages 1 and 2.
        QCOMPARE(
            lobby.page.PagerButtons().at(1)->x() + 24 + 15, lobby.page.PagerButtons().at(2)->x());

        // A single step away from the end is enough to hide the row; there is no tolerance.
        bar->setValue(bar->maximum() - 1);
        QVERIFY(lobby.pagerHidden());
        bar->setValue(bar->maximum());
        QVERIFY(lobby.pagerShown());

        // The next page starts at its top, without its pager.
        QTest::mouseClick(lobby.button(QStringLiteral("2")), Qt::LeftButton);
        // The press itself hides the row, before a reply has come in.
        QVERIFY(lobby.pagerHidden());
        // Lessons 11 to 20 followed by 1 to 10: still 20 rows, so the list can scroll, but with id
        // 10011 on top, which tells the new page from the old one.
        data().SetHisSchoolInfoList(lessons(20).mid(10) + lessons(10));
        Nexus::Instance()->OnHistorySchoolListGet();
        QCOMPARE(list.Row(0)->SessionId(), QStringLiteral("10011"));
        QCOMPARE(bar->value(), 0);
        QVERIFY(lobby.pagerHidden());
        bar->setValue(bar->maximum());
        QVERIFY(lobby.pagerShown());

        // A larger window: the row moves with the list area's corner.
        lobby.window.resize(1200, 700);
        // The resize alone does not lay out the page in this test, so SetupLayout is called again
        // by hand. The pager was in view and must stay so.
        lobby.page.SetupLayout(&lobby.window, 40);
        QVERIFY(lobby.pagerShown());
        // The pointer taken earlier is still good because the page count stayed at 3 and the same
        // buttons were kept.
        QCOMPARE(last->geometry().right() + 1, area->width() - 27);
        QCOMPARE(last->y(), area->height() - 24 - 4);

        // The upcoming tab takes the past list and its pager away.
        QTest::mouseClick(
            lobby.page.findChild<QPushButton*>(QStringLiteral("btn4GoingClass")), Qt::LeftButton);
        QVERIFY(list.isHidden());
        QVERIFY(lobby.pagerHidden());
    }

    // Without this a short last page would hide its pager for good: its
    // scroll bar never moves.
    void aPageThatFitsShowsItsPagerAtOnce()
    {
        LobbyOnScreen lobby;
        loaded(LobbyReplies::LobbyRoleTeacher, lessons(1), 3);
        lobby.page.OnShowHistoryClass();
        QCOMPARE(lobby.page.PastList().RowCount(), 1);
        QVERIFY(lobby.pagerShown());
    }

    void pastRowsAreBuiltForThePastTabOnly()
    {
        LobbyOnScreen lobby;
        loaded(LobbyReplies::LobbyRoleStudent, lessons(3), 1);
        // A load may end while the other tab is open; the page then builds neither rows nor pager,
        // and opening the tab later makes both from the stored lessons.
        Nexus::Instance()->OnHistorySchoolListGet(); // the upcoming tab is shown
        QCOMPARE(lobby.page.PastList().RowCount(), 0);
        QVERIFY(lobby.page.PagerButtons().isEmpty());

        // Set up before the tab is opened, because opening it is what asks for the pictures. That
        // request is queued, which is why its count is awaited below and not compared at once.
        QueuedSpy pictures(&data(), &DataManager::HistoryCourseDownloadById);
        lobby.page.OnShowHistoryClass();
        QCOMPARE(lobby.page.PastList().RowCount(), 3);
        QCOMPARE(lobby.page.PastList().Row(0)->SessionId(), QStringLiteral("10001"));
        QVERIFY(lobby.page.PastList().isVisible());
        QVERIFY(lobby.page.UpcomingList().isHidden());
        QCOMPARE(pagerText(lobby.page), pager(1, 1, 1, true, true));
        QTRY_COMPARE(pictures.size(), 1);
        QCOMPARE(pictures.first().first().toInt(), 1);

        // An empty page leaves the rows that are shown.
        data().SetHisSchoolInfoList({});
        Nexus::Instance()->OnHistorySchoolListGet();
        QCOMPARE(lobby.page.PastList().RowCount(), 3);
    }

    void someoneWithTheWholeListHasOnePage()
    {
        LobbyOnScreen lobby;
        loaded(LobbyReplies::LobbyRoleOther, lessons(31), 3);
        lobby.page.OnShowHistoryClass();
        QCOMPARE(lobby.page.PastList().RowCount(), 31);
        // The Nexus says 3 pages, yet this role gets one, because all 31 rows are in the list
        // already and further pages would have nothing to load.
        QCOMPARE(pagerText(lobby.page), pager(1, 1, 1, true, true));
    }

    void emptyPastTabSaysSo_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::newRow("idle") << false;
        QTest::newRow("a load runs") << true; // its end decides
    }

    void emptyPastTabSaysSo()
    {
        QFETCH(bool, loading);
        LobbyOnScreen lobby;
        // Announces a load whose end never comes in this test, so the page has to keep the notice
        // back for as long as the load is open.
        if (loading)
            emit lobby.page.RequestBegin();
        lobby.page.OnShowHistoryClass();
        QWidget* noBooking = lobby.page.findChild<QWidget*>(QStringLiteral("groupBox4NoBook"));
        QCOMPARE(noBooking->isVisible(), !loading);
        // Centred across a width of 807: a box 207 wide would start at x = 300, and the division
        // drops an odd pixel.
        if (!loading)
            QCOMPARE(noBooking->pos(), QPoint((807 - noBooking->width()) / 2, 70));
    }

    void refreshAndSchoolChangeDropThePager_data()
    {
        QTest::addColumn<bool>("schoolChange");
        QTest::newRow("refresh") << false;
        QTest::newRow("school change") << true;
    }

    void refreshAndSchoolChangeDropThePager()
    {
        QFETCH(bool, schoolChange);
        LobbyOnScreen lobby;
        // Two schools are needed so that choosing index 1 in the box is a real change and sends
        // its signal.
        SchoolListInfoMap schools;
        for (const char* id : { "s1", "s2" }) {
            auto school = SchoolListInfoPtr::create();
            school->schoolId = QLatin1String(id);
            school->schoolName = QLatin1String(id);
            schools.insert(school->schoolId, school);
        }
        data().PutSchools(schools);
        lobby.page.OnUpdateSchoolItems();
        loaded(LobbyReplies::LobbyRoleTeacher, lessons(20), 12);
        lobby.page.OnShowHistoryClass();
        // Twelve pages give the full window of nine numbers plus the two ends.
        QCOMPARE(lobby.page.PagerButtons().size(), 11);
        QueuedSpy loads(&data(), &DataManager::ParallelShoolInfoRequest);
        // The profile is shared by the tests in this program, so the flag is cleared before the
        // action and again at the end; a value left over should decide neither this test nor a
        // later one.
        Nexus::GetProfile()->m_bRefreshStatus = false;
        if (schoolChange)
            lobby.page.findChild<QComboBox*>(QStringLiteral("schoolChoose"))->setCurrentIndex(1);
        else
            lobby.page.OnRefresh();
        // The load request is queued, so it is awaited. No reply follows, which means that the
        // empty pager and list below come from starting the load and not from its result.
        QTRY_COMPARE(loads.size(), 1);
        QVERIFY(lobby.page.PagerButtons().isEmpty());
        QCOMPARE(lobby.page.PastList().RowCount(), 0);
        Nexus::GetProfile()->m_bRefreshStatus = false;
    }

    // ---- Pictures ----

    void pastPictureReachesItsRow()
    {
        LobbyOnScreen lobby;
        const QList<SchoolInfoPtr> past = lessons(3);
        // The picture is a real file at the path of lesson 10002, so hasImage below can prove that
        // it was loaded and not just that the path was stored.
        QVERIFY(QDir().mkpath(QFileInfo(past[1]->headPath).path()));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(past[1]->headPath));
        loaded(LobbyReplies::LobbyRoleTeacher, past, 1);
        lobby.page.OnShowHistoryClass();
        // Looks the widget up anew at each call, by type and below the row, so no pointer into the
        // list is kept between the checks.
        const auto pictureOf = [&lobby](int row) {
            return lobby.page.PastList().Row(row)->findChild<DPIWidget4RectPixmap*>();
        };

        // An upcoming lesson's picture is not for the past list.
        Nexus::Instance()->OnDownloadFinish(DownloadTypeLessonImage, past[1]->sessionId);
        QVERIFY(pictureOf(1)->imagePath().isEmpty());
        // Same lesson and same file as in the call before; the download type alone makes the
        // difference. The neighbouring rows must stay empty, which shows that the session id picks
        // the row.
        Nexus::Instance()->OnDownloadFinish(DownloadTypeHistoryLessonImage, past[1]->sessionId);
        QCOMPARE(pictureOf(1)->imagePath(), past[1]->headPath);
        QVERIFY(pictureOf(1)->hasImage());
        QVERIFY(pictureOf(0)->imagePath().isEmpty());
        QVERIFY(pictureOf(2)->imagePath().isEmpty());
        // A key of no row is ignored.
        Nexus::Instance()->OnDownloadFinish(DownloadTypeHistoryLessonImage, QStringLiteral("1"));
    }
};

// The test class is declared in a source file, so its generated meta-object code has to be
// included after it; without it the Q_OBJECT class would not link.
NVCLASS_TEST_MAIN(TestPastLessons)
#include "tst_pastlessons.moc"
