#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The own chat lines of a lesson that the service has not yet shown to have
// received, oldest first. The service relays every line to the whole room,
// its sender included, and keeps it in the chat history, both with the
// sender's own time stamp: a line found in either is confirmed and leaves.
// A line stays until then, whatever became of the connection it was handed
// to, so that a line typed while the channel is down, or lost with a
// connection, goes out on the next one, in the order typed.
// Threads: the DataManager's, which owns it.
class ChatOutbox
{
public:
    struct Line
    {
        QString content;
        qint64 timestamp = 0; // ms since 1970, as sent
        QString message; // the whole message as sent
    };

    // The lesson's room: lines of another lesson are dropped, and how many.
    int KeepOnlyRoom(const QString& roomId);
    void Add(const QString& roomId, const Line& line);
    // The first waiting line with this content and time stamp leaves; false
    // when none was waiting.
    bool Confirm(const QString& content, qint64 timestamp);
    const QList<Line>& Lines() const { return m_lines; }
    bool IsEmpty() const { return m_lines.isEmpty(); }

private:
    QString m_strRoomId;
    QList<Line> m_lines;
};
