#pragma once

#include <QMetaType>
#include <QString>

// One chat picture as it travels from the classroom channel to the chat
// pane, inside a QVariant of a queued signal.
struct chatImageStruct
{
    int m_dwTimestamp = 0; // seconds since 1970 UTC
    int m_dwUid = 0; // the sender
    QString m_strOperatorUserName;
    QString m_strImageId; // the chat pane's download key
    QString m_strSlideUrl; // thumbnail
    QString m_strSlideSize; // "<width>x<height>" of the thumbnail
    QString m_strNormalUrl; // full size
};

Q_DECLARE_METATYPE(chatImageStruct)
