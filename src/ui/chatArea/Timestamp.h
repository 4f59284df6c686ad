#pragma once

#include "ui/chatArea/ChatText.h"

#include <QDateTime>

// A time cell that keeps the date and time it shows, for whoever wants the
// moment of a row rather than its text.
class Timestamp : public ChatText
{
    Q_OBJECT

public:
    // Shows `dateTime` written with `format` (QDateTime::toString), as
    // typed, in a time cell of the other side.
    Timestamp(const QDateTime& dateTime, const QString& format, const QFont& font);

    QDateTime dateTime() const { return m_dateTime; }

private:
    QDateTime m_dateTime;
};
