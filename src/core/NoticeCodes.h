#pragma once

// The classroom's notices, by the code every sender raises. A notice is
// raised by the data layer, the classroom channel or a pane and shown by the
// board area's notice window; the texts and looks belong to the window
// (window/NoticeTable), the codes live here because senders on every floor
// down to the channel raise them.
enum NoticeCode
{
    NoticeMicrophoneGranted = 0x1,
    NoticeMicrophoneRevoked = 0x2,
    NoticeCameraGranted = 0x4,
    NoticeCameraRevoked = 0x8,
    NoticeChatGranted = 0x10,
    NoticeChatRevoked = 0x20,
    NoticeWhiteboardGranted = 0x40,
    NoticeWhiteboardRevoked = 0x80,
    NoticeRemoved = 0x100, // removed from the lesson by the teaching side
    NoticeConnectionBroken = 0x200, // dropped by the reconnection storm guard
    NoticeEnteredElsewhere = 0x400, // the account entered the lesson elsewhere
    NoticeSendFailed = 0x401, // a send on the classroom channel failed
    // These three show nothing: they only take the banner on screen away.
    NoticeQuiet4096 = 0x1000,
    NoticeQuiet8192 = 0x2000,
    NoticeQuiet16384 = 0x4000,
    NoticeReportFailed = 0x4001, // the course error report
    NoticeReportSent = 0x4002,
    NoticeAlreadySharing = 0x4003,
    NoticeMediaKeyRefused = 0x4004, // the media server refused the lesson's media key
    NoticeRecordingFailed = 0x4005, // the engine did not start a lesson recording
    NoticeNoSupportAccount = 0x4006, // the build names no customer-service account
    NoticeNoBrowser = 0x4007, // a web link found no browser to open it
    NoticePictureNotReady = 0x4008, // a chat picture not (yet) here to open
    NoticePictureNotOpened = 0x4009, // a chat picture found no viewer
    NoticeFolderNotOpened = 0x400A, // the recording folder did not open
    NoticeMediaLost = 0x4010, // the media channel was lost; the engine joins it again
    NoticeDevicesWorking = 0x8000,
    NoticeDeviceCheckInvitation = 0x10000,
    NoticeUploadStarted = 0x100000, // courseware upload or course error report
    NoticeUploadFailed = 0x200000,
    NoticeUploadDone = 0x400000,
    NoticeOneLikePerLesson = 0x800000,
    NoticeOnlyStudentsLike = 0x1000000,
    NoticeMarksFull = 0x2000000,
    NoticeMarksTooOften = 0x4000000,
    NoticeMarkSet = 0x8000000,
    NoticeLessonEnding = 0x10000000, // the room-closing message arrived
    NoticeLessonClosing = 0x20000000, // some time after NoticeLessonEnding
    NoticeNoChatRight = 0x40000000,
};
