/*
 * Fills SchoolInfo records from lesson JSON through small helpers that write to a field only when
 * the value has the right type. Read builds one record and ReadAll gathers one per array element.
 * Kind decides which of the Upcoming and Past keys are looked at, and the record's local picture
 * path is worked out last from values already stored in it.
 */
#include "data/LessonReader.h"

#include "core/JsonNumber.h"
#include "core/PeerText.h"
#include "core/SafePaths.h"

#include <QJsonObject>
#include <QUrl>

#include <cmath>

namespace {

void readText(const QJsonObject& lesson, const char* key, QString* field)
{
    const QJsonValue value = lesson.value(QLatin1String(key));
    if (value.isString())
        *field = value.toString();
}

// Milliseconds since 1970 as whole seconds; the fraction is dropped. A time
// beyond what the record holds is not a time.
void readTime(const QJsonObject& lesson, const char* key, qint64* field)
{
    const QJsonValue value = lesson.value(QLatin1String(key));
    // Integer division drops the rest: 1999 ms becomes 1 s. When the conversion gives no number,
    // the field keeps what it had.
    if (const auto milliseconds = JsonNumber::ToInt64(value, JsonNumber::Fraction::Dropped))
        *field = *milliseconds / 1000;
}

// {"value": <number>}: true when the number is not 0.
void readFlag(const QJsonObject& lesson, const char* key, bool* field)
{
    // toObject() on a missing key or another type gives an empty object, so the inner look-up
    // finds nothing and the flag stays as it was.
    const QJsonValue value
        = lesson.value(QLatin1String(key)).toObject().value(QLatin1String("value"));
    // The fraction goes first, so 0.5 reads as false while 1.5 and -1 read as true.
    if (value.isDouble())
        *field = std::trunc(value.toDouble()) != 0;
}

} // namespace

LessonReader::LessonReader(const QString& pictureFolder, const QString& defaultPictureUrl)
    : m_strPictureFolder(pictureFolder)
    , m_strDefaultPictureUrl(defaultPictureUrl)
{ }

QString LessonReader::DefaultPicturePath()
{
    return QStringLiteral(
        "/upload/school/3/course/307/8980a601-ceba-4435-b1d9-316b2a810783/lesson.jpg");
}

SchoolInfoPtr LessonReader::Read(const QJsonValue& element, Kind kind) const
{
    const QJsonObject lesson = element.toObject();
    auto info = SchoolInfoPtr::create();
    SchoolInfo& l = *info;
    readText(lesson, "courseName", &l.courseName);
    readText(lesson, "sessionId", &l.sessionId);
    readText(lesson, "sessionName", &l.sessionName);
    // An absent picture gets the default one; a picture of another type
    // (null included) is taken as "no picture".
    if (lesson.contains(QLatin1String("snapshotUrl")))
        readText(lesson, "snapshotUrl", &l.snapShotUrl);
    else
        l.snapShotUrl = m_strDefaultPictureUrl;
    if (kind == Past)
        readText(lesson, "recordingUrl", &l.recordUrl);
    readText(lesson, "teacherName", &l.teacherName);
    // Runs on whatever the field holds by now, also when the lesson named no teacher.
    l.teacherName = PeerText::Name(l.teacherName);
    readText(lesson, "teacherId", &l.teacherId);
    readTime(lesson, "startTime", &l.startTm);
    readTime(lesson, "endTime", &l.endTm);
    readText(lesson, "roomNo", &l.roomNo);
    const QJsonValue roomType = lesson.value(QLatin1String("roomType"));
    // A text that is no decimal number, such as "12a", sets the field to 0 instead of leaving it
    // at its initial value.
    if (roomType.isString())
        l.roomType = roomType.toString().toInt(nullptr, 10);
    readText(lesson, "roomPwd", &l.roomPwd);
    readText(lesson, "roomName", &l.roomName);
    readText(lesson.value(QLatin1String("sessionGroup")).toObject(), "name", &l.courseTypeDesc);
    if (kind == Upcoming)
        readFlag(lesson, "isLeave", &l.leaveStatus);
    else
        readFlag(lesson, "recordingStatus", &l.recordStatus);
    // Has to follow the reading of sessionId and snapShotUrl, default picture included, because
    // the path is built from both.
    l.headPath = HeadPath(l.sessionId, l.snapShotUrl);
    return info;
}

QList<SchoolInfoPtr> LessonReader::ReadAll(const QJsonArray& lessons, Kind kind) const
{
    QList<SchoolInfoPtr> records;
    for (const QJsonValue& element : lessons)
        records << Read(element, kind);
    return records;
}

QString LessonReader::HeadPath(const QString& sessionId, const QString& snapShotUrl) const
{
    // No separator is added after m_strPictureFolder, so it has to end with one: "pics/" gives
    // "pics/avatar/", but "pics" would give "picsavatar/".
    return m_strPictureFolder + QStringLiteral("avatar/") + SafePathComponent(sessionId)
        + QLatin1Char('/') + FileNameFromUrl(QUrl(snapShotUrl));
}
