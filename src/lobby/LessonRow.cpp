/*
 * Turns a lesson record into the finished texts, styles and page address of a lobby row, without
 * touching a widget. Upcoming and Past each start from a default LessonRow and fill in what their
 * kind shows; a style left empty tells the row to keep its own. The current time comes in as an
 * argument, and times are shown in the local zone. Later steps may replace earlier ones, so the
 * order of the style choices matters.
 */
#include "lobby/LessonRow.h"

#include "core/ClassroomTypes.h"
#include "lobby/SchoolWebLink.h"

#include <QCoreApplication>

namespace {

// Lessons up to the end of 2019 (Beijing time) could not be entered more
// than an hour early; later ones always can.
constexpr qint64 kEarlyEntryCutOff = 1577807999;
constexpr int kRoomTypeClassroom = 128;

// Monday comes first to match QDate::dayOfWeek(), which counts from 1 to 7: Thursday is 4 and
// reads entry 3.
const char* const kWeekdays[] = { "周一", "周二", "周三", "周四", "周五", "周六", "周日" };

// Compares calendar days, not elapsed hours: at 23:50 a lesson at 00:10 is not today's. The start
// is converted to local time, so `now` has to be local as well.
bool startsToday(qint64 startTm, const QDateTime& now)
{
    const QString format = QStringLiteral("yyyy MM dd");
    return QDateTime::fromSecsSinceEpoch(startTm).toString(format) == now.toString(format);
}

// Looks the text up in the "Nexus" context and gives it back unchanged when there is no
// translation. Callers fill in %1 afterwards, so a translation has to keep that marker.
QString translated(const char* text)
{
    return QCoreApplication::translate("Nexus", text);
}

} // namespace

// Only the start has a date, so a lesson that runs past midnight reads like 23:30-00:15.
QString LessonRow::TimeText(qint64 startTm, qint64 endTm)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(startTm);
    const QDateTime end = QDateTime::fromSecsSinceEpoch(endTm);
    return start.toString(QStringLiteral("M月d日"))
        + QStringLiteral("(%1)").arg(QString::fromUtf8(kWeekdays[start.date().dayOfWeek() - 1]))
        + start.toString(QStringLiteral("hh:mm-")) + end.toString(QStringLiteral("hh:mm"));
}

// The {session_id} marker stays in the path for later. For a student the flag swaps the two vip
// cases: type 3 is vip with an empty current URL, type 1 with a non-empty one, and other types
// take the help page either way. Roles other than teacher and student get the plain path.
QString LessonRow::PagePath(int schoolRole, int courseType, bool studentCurrentUrlEmpty)
{
    if (schoolRole == RoleTeacher)
        return courseType == 3 ? QStringLiteral("/teacher/vip/session/{session_id}")
                               : QStringLiteral("/teacher/session/{session_id}");
    if (schoolRole == RoleStudent) {
        const bool vip = (courseType == 3 && studentCurrentUrlEmpty)
            || (courseType == 1 && !studentCurrentUrlEmpty);
        return vip ? QStringLiteral("/vip/session/{session_id}")
                   : QStringLiteral("/student/session/{session_id}/help");
    }
    return QStringLiteral("/session/{session_id}");
}

LessonRow LessonRow::Upcoming(const SchoolInfo& lesson, int schoolRole, bool studentCurrentUrlEmpty,
    bool first, const QDateTime& now)
{
    LessonRow row;
    row.sessionId = lesson.sessionId;
    row.startTm = lesson.startTm;
    row.pageTemplate
        = SchoolWebLink::Template(PagePath(schoolRole, lesson.courseType, studentCurrentUrlEmpty));
    row.typeTag = lesson.courseTypeDesc;
    const QString time = TimeText(lesson.startTm, lesson.endTm);
    row.timeText = QLatin1Char(' ') + time;
    // Both conditions must hold for the grey look. With a start of 1577807000, a `now` of
    // 1577803000 is 4000 seconds early and greys the button; exactly 3600 seconds does not.
    if (lesson.startTm <= kEarlyEntryCutOff && lesson.startTm - now.toSecsSinceEpoch() > 3600)
        row.enterStyle
            = QStringLiteral("QPushButton{ background-color: #d7d7d7;border: 1px solid #d7d7d7;"
                             "border-radius: 2px;color: #979697;font:18px Microsoft YaHei;}");
    // Today's look wins over that of the first row. The markup replaces the plain text set above,
    // and the time label detects and renders it.
    if (startsToday(lesson.startTm, now)) {
        row.timeStyle = QStringLiteral("color: #333333;font:14px Microsoft YaHei;");
        row.timeText = translated("<font color = #f74945>%1</font>").arg(time)
            + translated("<font color = #1C985A >  %1</font>").arg(QStringLiteral(" (今天上课)"));
    } else if (first) {
        row.timeStyle = QStringLiteral("color: #f74945;font:16px Microsoft YaHei;");
    }
    row.lessonName = lesson.sessionName;
    row.teacherText = QStringLiteral("老师: ") + lesson.teacherName;
    row.moreText = QStringLiteral("更多课程操作");
    // Tested after the early-entry check so that the leave style replaces the grey one. A lesson
    // neither on leave nor in a classroom room keeps an empty enterText, and LayoutCommon hides a
    // button without text.
    if (lesson.leaveStatus) {
        row.enterText = QStringLiteral("已请假");
        // A state, not an action: flat grey, no hover colour.
        row.enterStyle
            = QStringLiteral("QPushButton{ background-color: #f2f2f2;border: 1px solid #e5e5e5;"
                             "border-radius: 2px;color: #999999;font:18px Microsoft YaHei;}");
    } else if (lesson.roomType == kRoomTypeClassroom)
        row.enterText = QStringLiteral("进入教室");
    row.onLeave = lesson.leaveStatus;
    row.headPath = lesson.headPath;
    return row;
}

// Leaves moreText empty, so a past row shows no details button.
LessonRow LessonRow::Past(const SchoolInfo& lesson, const QDateTime& now)
{
    LessonRow row;
    row.sessionId = lesson.sessionId;
    row.startTm = lesson.startTm;
    row.recordUrl = lesson.recordUrl;
    row.typeTag = lesson.courseTypeDesc;
    const QString time = TimeText(lesson.startTm, lesson.endTm);
    row.timeText = QStringLiteral("  ") + time;
    if (startsToday(lesson.startTm, now)) {
        row.timeStyle
            = QStringLiteral("border:5px;border-left-width: 6px;border-left-color: #6DD4A0; "
                             "border-left-style: solid; color: #333333;font:14px Microsoft YaHei;");
        row.timeText
            = translated("<font color = #666666>%1</font>").arg(QStringLiteral("  ") + time)
            + translated("<font color = #666666 >  %1</font>").arg(QStringLiteral(" (今天上课)"));
    }
    row.lessonName = lesson.sessionName;
    row.teacherText = QStringLiteral("老师: ") + lesson.teacherName;
    row.enterText = QStringLiteral("查看回放");
    // Copied apart from the address because the row checks this flag on a click; the style below
    // only makes the button paler and does not disable it.
    row.recorded = lesson.recordStatus;
    if (!lesson.recordStatus)
        row.enterStyle = QStringLiteral(
            "QPushButton{ background-color: #ff9290;border: 1px solid #ff9290;border-radius: 2px;"
            "color: rgb(255, 255, 255);font:18px Microsoft YaHei;}QPushButton::hover{ "
            "background-color: "
            "#ff9999;border: 1px solid #ff9999;border-radius: 2px;color: rgb(255, 255, "
            "255);font:18px "
            "Microsoft YaHei;}");
    row.headPath = lesson.headPath;
    return row;
}
