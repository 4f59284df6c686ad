#pragma once

#include "whiteboard/BoardAction.h"
#include "whiteboard/BoardHistory.h"
#include "whiteboard/CurveGenerate.h"
#include "whiteboard/Shape.h"
#include "whiteboard/ShapeRecord.h"
#include "whiteboard/TextMove.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// A whiteboard's undo or redo stack; its top is the last element.
using ShapeStack = std::vector<std::unique_ptr<Shape>>;

// The shapes of every whiteboard of the lesson: per whiteboard id an undo
// stack (what the page shows) and a redo stack (what undo, reset and erase
// took away), plus the points of smoothed strokes. Lives on the GUI thread
// with the drawing surface and is only touched there: the data layer parses
// peers' messages on its own thread and hands the values to the slots below
// through queued signals.
//
// Stroke layout on the undo stack, which undo, redo and the history rewind
// rely on: with smoothing on a stroke is one styled stroke marker whose
// points the CurveGenerate holds; with it off, an opening marker, one Line
// per point and a closing marker, all of the stroke's shape id.
class WhiteboardModel : public QObject
{
    Q_OBJECT

public:
    explicit WhiteboardModel(QObject* parent = nullptr);
    ~WhiteboardModel() override;

    // Null when the board has no such stack and create is false.
    ShapeStack* GetUndoStack(const QString& whiteboardId, bool create);
    ShapeStack* GetRedoStack(const QString& whiteboardId, bool create);

    // The board on show; undo, redo and reset without a board name act on it.
    void SetCurrentWhiteboardId(const QString& whiteboardId);
    QString CurrentWhiteboardId() const { return m_CurrWhiteboardId; }
    // How received strokes are laid out (the stroke smoothing setting).
    void SetSmoothing(bool on) { m_bSmoothing = on; }
    bool Smoothing() const { return m_bSmoothing; }
    // The page view that received shapes are painted for (their owner).
    void SetPageView(QObject* view) { m_pPageView = view; }
    CurveGenerate& GetCurveGenerate() { return m_Curves; }
    // Changes once something on the board's stacks changed other than
    // shapes added on top (by a peer's shape or a redo) or taken off the
    // top (by an undo): a view that drew the board may then draw only what
    // was added since, or go back to a picture of the board below.
    quint64 LastEdit(const QString& whiteboardId) const;
    // The last erase on a board: its LastEdit before and after, and where
    // the erased entries lay on the undo stack. A view that drew the board
    // just before may draw again only where they lay.
    struct Erasure
    {
        quint64 before = 0;
        quint64 after = 0;
        size_t first = 0;
        size_t count = 0;
    };
    std::optional<Erasure> LastErasure(const QString& whiteboardId) const;

    // The topmost entry of the board's undo stack with that id, or null.
    Shape* FindShapeById(const QString& whiteboardId, const QString& shapeId);
    // Moves the topmost run of entries with that id to the redo stack.
    void EraserShapeById(const QString& whiteboardId, const QString& shapeId);
    // Sets the anchor of the topmost shape with that id when it is a text.
    void MoveText(const QString& whiteboardId, const QString& shapeId, QPoint pos);
    // A peer's undo, redo or reset of the named board (the board on show
    // when the name is empty).
    void RemoteUndo(const QString& whiteboardId);
    void RemoteRedo(const QString& whiteboardId);
    void RemoteReset(const QString& whiteboardId);
    // Frees both stacks of one board, and the points of its strokes.
    void ClearShapesById(const QString& whiteboardId);
    // Frees everything of the lesson.
    void Clear();

public slots:
    // A peer's new shape, pushed on the undo stack of its own board (shown
    // or not). A pencil without "points" builds nothing.
    void ApplyShape(const ShapeRecord& record);
    // The service's whiteboard history, on top of what the stacks hold; each
    // board is then rewound so that its current shape is on top.
    void ApplyHistory(const QVector<BoardHistory>& history);
    // The service's history in place of every board's shapes (asked for
    // again after the connection was renewed); the board on show stays.
    void ReplaceHistory(const QVector<BoardHistory>& history);
    void OnRemoteUndo(const BoardAction& action);
    void OnRemoteRedo(const BoardAction& action);
    void OnRemoteReset(const BoardAction& action);
    void OnRemoteEraser(const BoardAction& action);
    void OnRemoteTextMove(const TextMove& move);

signals:
    // The stacks of that board changed; the surface repaints when it shows
    // it. Emitted once per applied message (once per board of a history).
    void Changed(const QString& whiteboardId);
    // The board on show changed: the senders of undo, redo, reset, erase
    // and text moves name it.
    void CurrentWhiteboardChanged(const QString& whiteboardId);

private:
    using StackMap = std::map<QString, ShapeStack>;

    QString Target(const QString& whiteboardId) const;
    // Builds the record's entries on the board's undo stack; false for a
    // kind this client does not draw.
    bool PushShape(const ShapeRecord& record, const QString& whiteboardId);
    // The board's id as its undo stack (made when missing) holds it.
    const QString& BoardKey(const QString& whiteboardId);
    void PushPencil(const ShapeRecord& record, const QString& whiteboardId);
    // True when either stack of the board has an entry with that id.
    QSet<QString> HeldShapeIds(const QString& whiteboardId);
    std::unique_ptr<Shape> MakeFigure(const ShapeRecord& record, const QString& whiteboardId) const;
    void Rewind(const QString& whiteboardId, const QString& currentShapeId);
    void FreeStack(ShapeStack* stack);
    void MarkEdited(const QString& whiteboardId);
    void MarkAllEdited();

    StackMap m_UndoStacks;
    StackMap m_RedoStacks;
    CurveGenerate m_Curves;
    QString m_CurrWhiteboardId;
    bool m_bSmoothing = true;
    QPointer<QObject> m_pPageView;
    quint64 m_dwEditSerial = 0;
    quint64 m_dwAllEditedAt = 0;
    std::map<QString, quint64> m_LastEdits;
    std::map<QString, Erasure> m_LastErasures;
};
