/*
 * Checks what LessonRow works out from a lesson record: time text, page path, styles and button
 * labels. The table-driven tests pair a _data() function, which lists inputs and expected results,
 * with a test that fetches one row and compares it. Where a whole row is needed, lesson() builds
 * the record, the test alters the fields it is about, and LessonRow::Upcoming() or Past() turns it
 * into texts and styles relative to a given "now". No service or window is involved.
 */
#include "TestEnv.h"

#include "lobby/LessonRow.h"

#include <QTimeZone>

namespace {

// An explicit zone makes the instants below the same on a machine in another time zone.
const QTimeZone kBeijing("Asia/Shanghai");

// Gives seconds, the unit of startTm and endTm. 5 March 2020 19:00 in Beijing is 11:00 UTC, so the
// result is 1583406000.
qint64 beijing(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), kBeijing).toSecsSinceEpoch();
}

// The caller gets a shared record it may go on changing. The times are narrowed to int, so with a
// 32-bit int they must lie before 2038.
SchoolInfoPtr lesson(qint64 start, qint64 end)
{
    auto info = SchoolInfoPtr::create();
    SchoolInfo& l = *info;
    l.sessionId = QStringLiteral("10001");
    l.startTm = int(start);
    l.endTm = int(end);
    l.sessionName = QStringLiteral("第3课 分数");
    l.teacherName = QStringLiteral("王老师");
    l.courseTypeDesc = QStringLiteral("小班课");
    return info;
}

} // namespace

// What a lobby row shows, worked out from its lesson (times in Beijing
// time, as the users see them).
class TestLessonRow : public QObject
{
    Q_OBJECT

private slots:
    // The month and day carry no leading zero while the hours and minutes do, as 08:05 shows. The
    // two dates fall on a Thursday and a Sunday, so the weekday is checked too.
    void timeText()
    {
        QCOMPARE(LessonRow::TimeText(beijing(2020, 3, 5, 19, 0), beijing(2020, 3, 5, 19, 45)),
            QStringLiteral("3月5日(周四)19:00-19:45"));
        QCOMPARE(LessonRow::TimeText(beijing(2026, 12, 13, 8, 5), beijing(2026, 12, 13, 9, 0)),
            QStringLiteral("12月13日(周日)08:05-09:00"));
    }

    void pagePaths_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("courseType");
        QTest::addColumn<bool>("studentUrlEmpty");
        QTest::addColumn<QString>("path");
        QTest::newRow("teacher, vip") << 4 << 3 << false << "/teacher/vip/session/{session_id}";
        QTest::newRow("teacher, other") << 4 << 1 << false << "/teacher/session/{session_id}";
        // For role 5 the flag turns the choice round: type 3 gets the vip page when the student
        // list is empty, type 1 when it is not. The four student rows cover each combination.
        QTest::newRow("student, type 3 without student list")
            << 5 << 3 << true << "/vip/session/{session_id}";
        QTest::newRow("student, type 3 with student list")
            << 5 << 3 << false << "/student/session/{session_id}/help";
        QTest::newRow("student, type 1 with student list")
            << 5 << 1 << false << "/vip/session/{session_id}";
        QTest::newRow("student, type 1 without student list")
            << 5 << 1 << true << "/student/session/{session_id}/help";
        // Type 3 with an empty list would give a student the vip page; role 7 gets the plain path
        // all the same.
        QTest::newRow("any other role") << 7 << 3 << true << "/session/{session_id}";
    }

    void pagePaths()
    {
        QFETCH(int, role);
        QFETCH(int, courseType);
        QFETCH(bool, studentUrlEmpty);
        QFETCH(QString, path);
        QCOMPARE(LessonRow::PagePath(role, courseType, studentUrlEmpty), path);
    }

    void upcomingStyles_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("redFirst");
        QTest::addColumn<bool>("greyButton");
        // Must stay the same instant as in upcomingStyles(), because the offsets below count from
        // here: 600 is 10:10 on the same day, 3600 is 11:00, the last start that keeps the red
        // button.
        const QDateTime now = QDateTime(QDate(2019, 12, 1), QTime(10, 0), kBeijing);
        const qint64 n = now.toSecsSinceEpoch();
        QTest::newRow("today") << n + 600 << false << true << false << false;
        QTest::newRow("first row, another day") << n + 86400 * 2 << true << false << true << true;
        QTest::newRow("later row, another day") << n + 86400 * 2 << false << false << false << true;
        QTest::newRow("exactly an hour ahead keeps red")
            << n + 3600 << false << true << false << false;
        QTest::newRow("an hour and a second ahead is grey")
            << n + 3601 << false << true << false << true;
        // This start is a month ahead, far beyond the hour that turns the button grey in the rows
        // above, yet it stays coloured because of its year.
        QTest::newRow("after 2019: never grey")
            << beijing(2020, 1, 2, 10, 0) << false << false << false << false;
    }

    void upcomingStyles()
    {
        QFETCH(qint64, start);
        QFETCH(bool, first);
        QFETCH(bool, today);
        QFETCH(bool, redFirst);
        QFETCH(bool, greyButton);
        const QDateTime now = QDateTime(QDate(2019, 12, 1), QTime(10, 0), kBeijing);
        const LessonRow row
            = LessonRow::Upcoming(*lesson(start, start + 2700), 5, true, first, now);
        // Today's mark and its red are markup inside the text, whereas the red of a first row on
        // another day sits in timeStyle. Hence two separate expectations.
        QCOMPARE(row.timeText.contains(QStringLiteral("(今天上课)")), today);
        QCOMPARE(row.timeText.startsWith(QStringLiteral("<font color = #f74945>")), today);
        QCOMPARE(
            row.timeStyle == QStringLiteral("color: #f74945;font:16px Microsoft YaHei;"), redFirst);
        QCOMPARE(row.enterStyle.contains(QStringLiteral("#d7d7d7")), greyButton);
        QCOMPARE(row.teacherText, QStringLiteral("老师: 王老师"));
        // Either student path passes here; pagePaths() settles which one a course type gets.
        QVERIFY(row.pageTemplate.endsWith(QStringLiteral("/student/session/{session_id}/help"))
            || row.pageTemplate.endsWith(QStringLiteral("/vip/session/{session_id}")));
    }

    void enterButtonText_data()
    {
        QTest::addColumn<int>("roomType");
        QTest::addColumn<bool>("onLeave");
        QTest::addColumn<QString>("text");
        QTest::newRow("classroom") << 128 << false << "进入教室";
        // Leave wins over the room type: both 128 and 1 show the leave text, and without leave
        // only 128 gets the enter text.
        QTest::newRow("classroom, on leave") << 128 << true << "已请假";
        QTest::newRow("other room, on leave") << 1 << true << "已请假";
        QTest::newRow("other room keeps its text") << 1 << false << "";
    }

    void enterButtonText()
    {
        QFETCH(int, roomType);
        QFETCH(bool, onLeave);
        QFETCH(QString, text);
        const SchoolInfoPtr info
            = lesson(beijing(2026, 12, 20, 10, 0), beijing(2026, 12, 20, 11, 0));
        info->roomType = roomType;
        info->leaveStatus = onLeave;
        // The real clock will do, since neither value compared below depends on the time.
        const LessonRow row
            = LessonRow::Upcoming(*info, 5, true, false, QDateTime::currentDateTime());
        QCOMPARE(row.enterText, text);
        QCOMPARE(row.onLeave, onLeave);
    }

    void pastRows()
    {
        const QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(20, 0), kBeijing);
        const SchoolInfoPtr info = lesson(beijing(2026, 12, 13, 8, 0), beijing(2026, 12, 13, 9, 0));
        const LessonRow today = LessonRow::Past(*info, now);
        QVERIFY(today.timeStyle.contains(QStringLiteral("#6DD4A0")));
        QVERIFY(today.timeText.contains(QStringLiteral("(今天上课)")));
        QCOMPARE(today.enterText, QStringLiteral("查看回放"));
        QVERIFY(today.enterStyle.contains(QStringLiteral("#ff9290"))); // no recording: pale
        // The same record is reused for the second row: now recorded, and moved to an earlier day.
        // Both highlight styles must then be gone, and the text is plain, with two leading spaces
        // instead of markup.
        info->recordStatus = true;
        info->startTm = int(beijing(2026, 12, 1, 8, 0));
        info->endTm = int(beijing(2026, 12, 1, 9, 0));
        const LessonRow earlier = LessonRow::Past(*info, now);
        QVERIFY(earlier.timeStyle.isEmpty());
        QCOMPARE(earlier.timeText, QStringLiteral("  12月1日(周二)08:00-09:00"));
        QVERIFY(earlier.enterStyle.isEmpty());
    }
};

int main(int argc, char** argv)
{
    // Set before anything asks for the local time zone, because a zone once read may be kept for
    // the rest of the process.
    qputenv("TZ", "Asia/Shanghai");
    nvclass::test::PrepareEnvironment();
    QCoreApplication app(argc, argv);
    TestLessonRow tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_lessonrow.moc"
