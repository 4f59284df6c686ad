/*
 * Formats the moment once, on construction, and keeps it as well.
 */
#include "ui/chatArea/Timestamp.h"

Timestamp::Timestamp(const QDateTime& dateTime, const QString& format, const QFont& font)
    : ChatText(dateTime.toString(format), font, KindTime, false)
    , m_dateTime(dateTime)
{ }
