#include "FuzzTarget.h"

#include "data/ClassroomMessage.h"
#include "data/WhiteboardMessages.h"
#include "whiteboard/WhiteboardModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

// Fuzz target: a sequence of whiteboard messages of the classroom channel,
// one per line, read as the data layer reads them and applied to the
// whiteboards as the drawing surface's model applies them, once with stroke
// smoothing on and once with it off.

namespace {

constexpr int kSelf = 2102;

void Apply(WhiteboardModel& boards, const QJsonObject& envelope)
{
    using namespace WhiteboardMessages;
    switch (envelope.value(QStringLiteral("type")).toInt()) {
    case MsgLaserPointer:
        ParseLaserPoint(envelope, kSelf);
        break;
    case MsgShape:
        if (const auto shape = ParseNewShape(envelope, kSelf))
            boards.ApplyShape(*shape);
        break;
    case MsgUndo:
        if (const auto action = ParseUndo(envelope, kSelf))
            boards.OnRemoteUndo(*action);
        break;
    case MsgRedo:
        if (const auto action = ParseRedo(envelope, kSelf))
            boards.OnRemoteRedo(*action);
        break;
    case MsgReset:
        if (const auto action = ParseReset(envelope, kSelf))
            boards.OnRemoteReset(*action);
        break;
    case MsgEraser:
        if (const auto action = ParseEraser(envelope, kSelf))
            boards.OnRemoteEraser(*action);
        break;
    case MsgTextMove:
        if (const auto move = ParseTextMove(envelope, kSelf))
            boards.OnRemoteTextMove(*move);
        break;
    case MsgWhiteboardHistory:
        if (const auto history = ParseHistory(envelope))
            boards.ApplyHistory(*history);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> lines
        = QByteArray(reinterpret_cast<const char*>(data), int(size)).split('\n');
    for (bool smoothing : { true, false }) {
        WhiteboardModel boards;
        boards.SetSmoothing(smoothing);
        boards.SetCurrentWhiteboardId(QStringLiteral("w1"));
        for (const QByteArray& line : lines)
            Apply(boards, QJsonDocument::fromJson(line).object());
    }
    return 0;
}
