#pragma once

#include "core/Guarded.h"

#include <QString>

// The values of the downloaded server configuration file: every address the
// client uses to reach the service. The first plain base of the Profile.
//
// Threads: written on the GUI thread when the configuration arrives, read by
// "Profile Manager" and "Download Manager"; every member is Guarded.
class ClassServerProperty
{
public:
    ClassServerProperty() = default;
    ClassServerProperty(const ClassServerProperty&) = delete;
    ClassServerProperty& operator=(const ClassServerProperty&) = delete;

    Guarded<QString> m_strRegServerUrl; // in use; the network test re-points it
    Guarded<QString> m_strLoginStatisticsUrl;
    Guarded<QString> m_strDefaultRegServerUrl; // as configured
    Guarded<QString> m_strAppServerUrl; // in use
    Guarded<QString> m_strDefaultAppServerUrl; // as configured
    Guarded<QString> m_strPresentationURL;
    Guarded<QString> m_strPresentationMultiURL;
    Guarded<QString> m_strAudioMultiURL;
    Guarded<QString> m_strVideoMultiURL;
    Guarded<QString> m_strChatMultiURL;
    Guarded<QString> m_strAgoraDynamicKeyURL; // in use
    Guarded<QString> m_strDefaultAgoraDynamicKeyURL; // as configured
    Guarded<QString> m_strServConfigUrl;
    Guarded<QString> m_strUpdateServerUrl;
    Guarded<QString> m_strVersionConfigUrl;
    Guarded<QString> m_strUserLoginUrl;
    Guarded<QString> m_strUserInfoUrl;
    Guarded<QString> m_strLessonTeacherInfoUrl;
    Guarded<QString> m_strUserRoomInfoUrl;
    Guarded<QString> m_strSchoolsUrl;
    Guarded<QString> m_strUserDefaultSchoolUrl;
    Guarded<QString> m_strSchoolUserIdUrl;
    Guarded<QString> m_strCourseStuHistoryUrl;
    Guarded<QString> m_strCourseStuHistoryCountUrl;
    Guarded<QString> m_strCourseUserHistoryUrl;
    Guarded<QString> m_strCourseTeacherHistoryUrl;
    Guarded<QString> m_strStudentLessonsUrl;
    Guarded<QString> m_strCourseStuCurrentUrl;
    Guarded<QString> m_strUsersLessonsUrl;
    Guarded<QString> m_strCourseUserCurrentUrl;
    Guarded<QString> m_strUserRolesUrl;
    Guarded<QString> m_strTeacherLessonsUrl;
    Guarded<QString> m_strCourseTeacherCurrentUrl;
    Guarded<QString> m_strEchoServerHost;
    Guarded<QString> m_strFileClassroomHost;
    Guarded<QString> m_strCommentCheckUrl;
    Guarded<QString> m_strCommentAddUrl;
    Guarded<QString> m_strCoursewareErrorReportUrl;
};
