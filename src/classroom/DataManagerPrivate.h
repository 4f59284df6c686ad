#pragma once

#include "core/Guarded.h"

#include <QString>
#include <QtGlobal>

#include <atomic>

// The state of one lesson that the DataManager keeps.
//
// Threads: the "Profile Manager" thread writes these values while the GUI
// and "Download Manager" threads read them, so numbers are atomics and
// texts are Guarded.
class DataManagerPrivate
{
public:
    DataManagerPrivate() = default;
    DataManagerPrivate(const DataManagerPrivate&) = delete;
    DataManagerPrivate& operator=(const DataManagerPrivate&) = delete;

    std::atomic<int> m_dwUserId { 0 };
    std::atomic<int> m_dwUserRole { 0 }; // own RoleCode in the lesson
    std::atomic<qint64> m_startTm { 0 }; // lesson start, seconds since 1970 UTC
    std::atomic<qint64> m_endTm { 0 };
    Guarded<QString> m_strAvatarUrl;
    Guarded<QString> m_strRoomId;
    Guarded<QString> m_strLessonId;
    Guarded<QString> m_strSchoolId;
};
