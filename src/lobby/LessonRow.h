#pragma once

#include "data/SchoolInfo.h"

#include <QDateTime>
#include <QString>

// What one lesson row of the lobby shows, worked out from the lesson: its
// texts, the styles that mark today's lessons, the enter button, and the
// address of its web page. The rows (upcoming and past) apply it.
struct LessonRow
{
    QString sessionId;
    QString pageTemplate; // a SchoolWebLink template, filled in when the page is opened
    QString typeTag;
    QString timeText; // as the time label shows it
    QString timeStyle; // empty: the row's own style
    QString lessonName;
    QString teacherText;
    QString enterText; // empty: the button keeps the text it was built with
    QString enterStyle; // empty: the row's own (red) style
    QString moreText;
    QString recordUrl;
    bool onLeave = false;
    bool recorded = false;
    QString headPath;
    qint64 startTm = 0;

    // "3月5日(周四)19:00-19:45" in local time.
    static QString TimeText(qint64 startTm, qint64 endTm);
    // The path of the lesson's web page for the user's role in the school.
    static QString PagePath(int schoolRole, int courseType, bool studentCurrentUrlEmpty);
    // `first`: the first row of the upcoming list.
    static LessonRow Upcoming(const SchoolInfo& lesson, int schoolRole, bool studentCurrentUrlEmpty,
        bool first, const QDateTime& now);
    static LessonRow Past(const SchoolInfo& lesson, const QDateTime& now);
};
