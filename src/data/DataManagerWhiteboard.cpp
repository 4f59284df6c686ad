// The shared whiteboards: the peers' shapes, edits and laser pointer, the
// history a late joiner rebuilds the boards from, and the own drawings sent
// to the room. The boards themselves belong to the GUI thread
// (WhiteboardModel); this side only reads and writes messages.

#include "data/DataManager.h"

#include "core/LogCategories.h"
#include "data/ClassroomMessage.h"
#include "data/WhiteboardMessages.h"
#include "whiteboard/WhiteboardModel.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

void DataManager::GetWhiteboardMsg(const QJsonObject& message)
{
    const int type = message.value(QStringLiteral("type")).toInt();
    // The token is a credential: the log only tells whether one came. Read
    // only for the log: most of a lesson's messages are shapes.
    if (lcChannel().isDebugEnabled()) {
        const bool hasToken = !message.value(QStringLiteral("authtoken")).toString().isEmpty();
        qCDebug(lcChannel) << "authtoken : " << (hasToken ? "***" : "") << ",教室名信息dest : "
                           << message.value(QStringLiteral("dest")).toString()
                           << ",source : " << message.value(QStringLiteral("source")).toString()
                           << ",timestamp : "
                           << message.value(QStringLiteral("timestamp")).toDouble();
    }
    using namespace WhiteboardMessages;
    switch (type) {
    case MsgLaserPointer:
        if (const auto point = ParseLaserPoint(message, m_dwUserId))
            Report<&DataManager::RemoteLaserPoint>(*point);
        break;
    case MsgShape:
        if (const auto shape = ParseNewShape(message, m_dwUserId))
            Report<&DataManager::RemoteNewShape>(*shape);
        break;
    case MsgUndo:
        if (const auto action = ParseUndo(message, m_dwUserId))
            Report<&DataManager::RemoteUndo>(*action);
        break;
    case MsgRedo:
        if (const auto action = ParseRedo(message, m_dwUserId))
            Report<&DataManager::RemoteRedo>(*action);
        break;
    case MsgReset:
        if (const auto action = ParseReset(message, m_dwUserId))
            Report<&DataManager::RemoteReset>(*action);
        break;
    default:
        break;
    }
}

void DataManager::OnRecvWhiteboardEraserMsg(const QJsonObject& message)
{
    if (const auto action = WhiteboardMessages::ParseEraser(message, m_dwUserId))
        Report<&DataManager::RemoteEraser>(*action);
}

void DataManager::OnRecvWhiteboardMoveMsg(const QJsonObject& message)
{
    if (const auto move = WhiteboardMessages::ParseTextMove(message, m_dwUserId))
        Report<&DataManager::RemoteShapeMove>(*move);
}

void DataManager::GetWhiteBoardHistoryMsg(const QJsonObject& message)
{
    // A history can be tens of megabytes: its size is logged by the reader.
    const bool replacing = TakeCatchUp(CatchUpBoards);
    const auto boards = WhiteboardMessages::ParseHistory(message);
    if (!boards)
        return;
    if (replacing)
        Report<&DataManager::WhiteboardHistoryReplaced>(*boards);
    else
        Report<&DataManager::WhiteboardHistoryArrived>(*boards);
}

void DataManager::ConnectWhiteboard(WhiteboardModel* model)
{
    connect(this, &DataManager::RemoteNewShape, model, &WhiteboardModel::ApplyShape);
    connect(this, &DataManager::RemoteUndo, model, &WhiteboardModel::OnRemoteUndo);
    connect(this, &DataManager::RemoteRedo, model, &WhiteboardModel::OnRemoteRedo);
    connect(this, &DataManager::RemoteReset, model, &WhiteboardModel::OnRemoteReset);
    connect(this, &DataManager::RemoteEraser, model, &WhiteboardModel::OnRemoteEraser);
    connect(this, &DataManager::RemoteShapeMove, model, &WhiteboardModel::OnRemoteTextMove);
    connect(this, &DataManager::WhiteboardHistoryArrived, model, &WhiteboardModel::ApplyHistory);
    connect(this, &DataManager::WhiteboardHistoryReplaced, model, &WhiteboardModel::ReplaceHistory);
    // Emitted and handled on the GUI thread; the guarded copy is what this
    // thread's senders read.
    connect(model, &WhiteboardModel::CurrentWhiteboardChanged, model,
        [this](const QString& whiteboardId) { m_strCurWhiteboardId = whiteboardId; });
}

QJsonObject DataManager::OperatorFields() const
{
    return QJsonObject {
        { QStringLiteral("operatorId"), QString::number(m_dwUserId) },
        { QStringLiteral("roomId"), m_strRoomId.get() },
    };
}

void DataManager::OnLocalNewShape(const ShapeRecord& shape)
{
    // A shape of a kind no peer draws still goes out, as an empty message.
    QJsonObject data;
    if (shape.kind != ShapeRecord::Kind::None) {
        data = shape.ToJson();
        const QJsonObject operatorFields = OperatorFields();
        for (auto it = operatorFields.begin(); it != operatorFields.end(); ++it)
            data.insert(it.key(), it.value());
    }
    const QString text
        = ClassroomMessage::Compose(MsgShape, QString::number(m_dwUserId), m_strRoomId, data);
    qDebug() << "in palettePainter, json data:" << text << text.toUtf8().size();
    Send(text);
}

void DataManager::OnLocalRedoUndoAction(int action)
{
    const int types[] = { MsgUndo, MsgRedo, MsgReset };
    if (action < 1 || action > 3)
        return;
    QJsonObject data = OperatorFields();
    data.insert(QStringLiteral("whiteboardId"), m_strCurWhiteboardId.get());
    SendToRoom(types[action - 1], data);
}

void DataManager::OnLocalShapeMove(const ShapeRecord& text)
{
    // The peers read "shapeId", "x" and "y"; a text that was not found
    // still sends one (empty) element.
    QJsonObject moved;
    if (text.kind == ShapeRecord::Kind::Text) {
        moved = OperatorFields();
        moved.insert(QStringLiteral("fontSize"), text.fontSize);
        moved.insert(QStringLiteral("shapeId"), text.shapeId);
        moved.insert(QStringLiteral("text"), text.text);
        moved.insert(QStringLiteral("textColor"), text.textColor);
        moved.insert(QStringLiteral("type"), QStringLiteral("text"));
        moved.insert(QStringLiteral("whiteboardId"), text.whiteboardId);
        moved.insert(QStringLiteral("x"), text.start.x());
        moved.insert(QStringLiteral("y"), text.start.y());
    }
    QJsonObject data = OperatorFields();
    data.insert(QStringLiteral("whiteboardId"), m_strCurWhiteboardId.get());
    data.insert(QStringLiteral("shapes"), QJsonArray { moved });
    SendToRoom(MsgTextMove, data);
}
