/*
 * Copies the service's addresses from an opened settings object into the Profile. IsValid looks at
 * a single key, and Read does not call it, so a caller that wants to keep its present values when
 * the file is unusable has to check first. Read fills most members through a table of keys, then
 * builds the two server lists from their operator lists. Last it sets the local data and cache
 * paths, which do not come from the settings.
 */
#include "core/ServerConfig.h"

#include "core/AppNativeProperty.h"
#include "core/IniFile.h"
#include "core/LogRedaction.h"
#include "core/ProfileSettings.h"

#include <QDebug>
#include <QSettings>
#include <QStringList>

namespace ServerConfig {

namespace {

QString text(QSettings& settings, const char* key)
{
    return IniText(settings, QString::fromLatin1(key));
}

// The value of "<prefix><operator>" for each operator, joined with "|".
QString serverList(QSettings& settings, const QString& operators, const QString& prefix)
{
    // Position links the two lists: the operators "a|b" with the prefix "reg.servers." read
    // "reg.servers.a" and "reg.servers.b", and the second server belongs to the second operator.
    // An empty operator list still splits into one empty name, so the bare prefix is looked up as
    // a key.
    QStringList servers;
    for (const QString& name : operators.split(QLatin1Char('|')))
        servers << IniText(settings, prefix + name);
    return servers.join(QLatin1Char('|'));
}

// Pairs a key with the member that takes its value; the pointer to member lets one loop fill them
// all. A further address needs a Guarded<QString> member and a row.
struct KeyMember
{
    const char* key;
    Guarded<QString> ClassServerProperty::*member;
};

// The keys "reg.server.join.url", "app.user.server.host" and "agora.dynamic.key.url" stand in two
// rows each: the same value fills a member and its m_strDefault twin. Each row writes a different
// member, so the order of the rows does not matter.
const KeyMember kKeys[] = {
    { "reg.server.join.url", &ClassServerProperty::m_strRegServerUrl },
    { "reg.login.statistics", &ClassServerProperty::m_strLoginStatisticsUrl },
    { "reg.server.join.url", &ClassServerProperty::m_strDefaultRegServerUrl },
    { "app.user.server.host", &ClassServerProperty::m_strAppServerUrl },
    { "app.user.server.host", &ClassServerProperty::m_strDefaultAppServerUrl },
    { "presentation.upload.url", &ClassServerProperty::m_strPresentationURL },
    { "presentation.multi.upload.url", &ClassServerProperty::m_strPresentationMultiURL },
    { "audio.multi.upload.url", &ClassServerProperty::m_strAudioMultiURL },
    { "video.multi.upload.url", &ClassServerProperty::m_strVideoMultiURL },
    { "chat.multi.upload.url", &ClassServerProperty::m_strChatMultiURL },
    { "agora.dynamic.key.url", &ClassServerProperty::m_strAgoraDynamicKeyURL },
    { "agora.dynamic.key.url", &ClassServerProperty::m_strDefaultAgoraDynamicKeyURL },
    { "user.login", &ClassServerProperty::m_strUserLoginUrl },
    { "user.info", &ClassServerProperty::m_strUserInfoUrl },
    { "session.teacher.info", &ClassServerProperty::m_strLessonTeacherInfoUrl },
    { "user.room.info", &ClassServerProperty::m_strUserRoomInfoUrl },
    { "schools", &ClassServerProperty::m_strSchoolsUrl },
    { "user.default.school", &ClassServerProperty::m_strUserDefaultSchoolUrl },
    { "school.user.id", &ClassServerProperty::m_strSchoolUserIdUrl },
    { "course.stu.history", &ClassServerProperty::m_strCourseStuHistoryUrl },
    { "course.stu.history.count", &ClassServerProperty::m_strCourseStuHistoryCountUrl },
    { "course.user.history", &ClassServerProperty::m_strCourseUserHistoryUrl },
    { "course.teacher.history", &ClassServerProperty::m_strCourseTeacherHistoryUrl },
    { "student.sessions", &ClassServerProperty::m_strStudentLessonsUrl },
    { "course.stu.current", &ClassServerProperty::m_strCourseStuCurrentUrl },
    { "users.sessions", &ClassServerProperty::m_strUsersLessonsUrl },
    { "course.user.current", &ClassServerProperty::m_strCourseUserCurrentUrl },
    { "user.roles", &ClassServerProperty::m_strUserRolesUrl },
    { "teacher.sessions", &ClassServerProperty::m_strTeacherLessonsUrl },
    { "course.teacher.current", &ClassServerProperty::m_strCourseTeacherCurrentUrl },
    { "echo.server.host", &ClassServerProperty::m_strEchoServerHost },
    { "file.classroom.host", &ClassServerProperty::m_strFileClassroomHost },
    { "course.comment.check.existed", &ClassServerProperty::m_strCommentCheckUrl },
    { "course.comment.add", &ClassServerProperty::m_strCommentAddUrl },
    { "courseware.error.report.url", &ClassServerProperty::m_strCoursewareErrorReportUrl },
};

} // namespace

QString FileName()
{
    return QStringLiteral("narvi-servers.properties");
}

QString BackupFileName()
{
    return QStringLiteral("narvi-servers.properties.backup");
}

// Checks only that the text is not empty, not that it is a usable URL; the other keys are not
// looked at.
bool IsValid(QSettings& settings)
{
    return !text(settings, "reg.server.join.url").isEmpty();
}

void Read(QSettings& settings, ProfileSettings& profile)
{
    ClassServerProperty& server = profile;
    // "." binds tighter than ".*", so the member pointer is taken from the row first and then
    // applied to the server part of the Profile.
    for (const KeyMember& entry : kKeys)
        (server.*entry.member) = text(settings, entry.key);

    // Stored first, because the next statement takes the operator names back from the Profile.
    profile.m_strIspList = text(settings, "node.ispList");
    profile.m_strClassroomServers
        = serverList(settings, profile.m_strIspList, QStringLiteral("classroom.servers."));
    profile.m_strRegIspList = text(settings, "reg.servers.ispList");
    profile.m_strRegServers
        = serverList(settings, profile.m_strRegIspList, QStringLiteral("reg.servers."));

    // Both paths end in "/", so a file name can be appended directly; the folders are not made
    // here.
    profile.m_strDataPath = AppNativeProperty::GetDocumentsPath() + QStringLiteral("/NvClass/");
    qDebug() << "writableLocation path:" << profile.m_strDataPath.get();
    profile.m_strCachePath = profile.m_strDataPath.get() + QStringLiteral("courlist/");
    // The two addresses pass through Redacted before they are logged.
    qDebug() << "finish ServConfigRead, and m_strRegServerUrl:"
             << Redacted(profile.m_strRegServerUrl)
             << "m_strPresentationURL:" << Redacted(profile.m_strPresentationURL);
}

} // namespace ServerConfig
