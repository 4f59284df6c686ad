#include "CommandRights.h"

#include "MessageType.h"
#include "Roster.h"

#include <QHash>

namespace nvclass::service {

namespace {

struct Need
{
    bool teachingRole = false;
    int rights = 0; // every bit of it is needed
};

// Commands over other participants belong to the teaching side. The board,
// its laser pointer and the media switch need the whiteboard right; turning,
// adding and deleting pages needs both the teaching role and that right (a
// student's click on a page only changes its own view). Chat needs the chat
// right, which the teaching side takes away to silence a participant.
const QHash<int, Need>& needs()
{
    static const QHash<int, Need> table {
        { RemoveUser, { true, 0 } },
        { Right, { true, 0 } },
        { ChatRight, { true, 0 } },
        { PushToTalk, { true, 0 } },
        { PageDelete, { true, Roster::WhiteboardRight } },
        { PageTurn, { true, Roster::WhiteboardRight } },
        { BoardAdd, { true, Roster::WhiteboardRight } },
        { LaserPointer, { false, Roster::WhiteboardRight } },
        { Shape, { false, Roster::WhiteboardRight } },
        { Undo, { false, Roster::WhiteboardRight } },
        { Redo, { false, Roster::WhiteboardRight } },
        { Reset, { false, Roster::WhiteboardRight } },
        { Eraser, { false, Roster::WhiteboardRight } },
        { TextMove, { false, Roster::WhiteboardRight } },
        { MediaSwitch, { false, Roster::WhiteboardRight } },
        { Chat, { false, Roster::ChatRight } },
        { ChatImage, { false, Roster::ChatRight } },
    };
    return table;
}

QString rightName(int right)
{
    return right == Roster::ChatRight ? QStringLiteral("the chat right")
                                      : QStringLiteral("the whiteboard right");
}

} // namespace

QString CommandRights::lacking(int type, const Participant* sender)
{
    const auto it = needs().constFind(type);
    if (it == needs().constEnd())
        return {};
    const bool role = !it->teachingRole || (sender && sender->isTeachingSide());
    const bool rights
        = it->rights == 0 || (sender && (sender->privilege & it->rights) == it->rights);
    if (!role && !rights)
        return QStringLiteral("a teaching role and %1").arg(rightName(it->rights));
    if (!role)
        return QStringLiteral("a teaching role");
    if (!rights)
        return rightName(it->rights);
    return {};
}

} // namespace nvclass::service
