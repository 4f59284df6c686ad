#pragma once

// Codes shared by every subsystem. They travel on the wire and in stored
// settings, so their values are fixed.

// A participant's role; a code below RoleStudent is the teaching side.
enum RoleCode
{
    RoleUnknown = 0,
    RoleTeacher = 4, // TEACHER, TUTOR, SUPERVISOR, SUPPORTER
    RoleStudent = 5, // STUDENT, PUB_STUDENT
    RoleAuditor = 6, // AUDITOR, PUB_GHOST
    RoleListener = 7,
};

// A participant's rights and the teacher's actions on a participant.
enum PermissionBits
{
    PermissionMicrophone = 1,
    PermissionCamera = 4,
    PermissionChat = 16,
    PermissionWhiteboard = 128,
    PermissionRemove = 512,
    PermissionPushToTalk = 2048,
};

// A participant's device state.
enum ActionStatusBits
{
    ActionMicOn = 1,
    ActionMicOff = 2,
    ActionCameraOn = 4,
    ActionCameraOff = 8,
    ActionFromList = 16,
};

// What a download is for; the dispatch hands the finished file to the pane
// that waits for its type.
enum DownloadType
{
    DownloadTypeUserAvatar = 1,
    DownloadTypeCourseware = 2,
    DownloadTypeOwnAvatar = 4,
    DownloadTypeLessonImage = 8,
    DownloadTypeHistoryLessonImage = 16,
    DownloadTypeChatThumbnail = 32,
    DownloadTypeChatImage = 64,
    DownloadTypeServerConfig = 128,
    DownloadTypeTeacherAvatar = 256,
};

// Where the user is between login and the classroom.
enum LoginPhase
{
    LoginPhaseLoggedIn = 2,
    LoginPhaseRoomPassword = 4,
    LoginPhaseEnterFromLobby = 8,
    LoginPhaseEnterByRoomPassword = 16,
    LoginPhaseInClassroom = 32,
    LoginPhaseEnterFailed = 64,
    LoginPhaseBackToLobby = 128,
    LoginPhaseBackAfterFailure = 256,
};

// Which of the two lists a classroom needs before it is shown have arrived.
enum DataPrepPhase
{
    DataPrepUserList = 1,
    DataPrepCourseWare = 2,
    DataPrepReady = DataPrepUserList | DataPrepCourseWare,
};
