/*
 * Turns received records into shapes on per-board undo stacks and moves them to and from the redo
 * stacks for undo, redo, reset, erase and history rewinds. PushShape is the common way in for live
 * shapes and history; MoveEntries and the eraser hand over ownership of the shapes, so none is
 * copied. The points of smoothed strokes stay in m_Curves under the shape id while their markers
 * move between stacks, and go only when a board or everything is cleared. Changes other than
 * pushes, undos and redos also advance an edit serial, before Changed is emitted, so that a view
 * reading LastEdit in its slot sees the new value.
 */
#include "whiteboard/WhiteboardModel.h"

#include "whiteboard/Line.h"
#include "whiteboard/Pen.h"
#include "whiteboard/Rectangel.h"
#include "whiteboard/Text.h"

#include <QDebug>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// The pointer stays valid while other boards are added, since std::map does not move its elements;
// clearing the map ends it. Without create, a missing board leaves the map untouched.
ShapeStack* Lookup(std::map<QString, ShapeStack>& stacks, const QString& whiteboardId, bool create)
{
    const auto it = stacks.find(whiteboardId);
    if (it != stacks.end())
        return &it->second;
    return create ? &stacks[whiteboardId] : nullptr;
}

void Stamp(Shape& shape, const QString& shapeId, const QString& whiteboardId)
{
    shape.SetShapeId(shapeId);
    shape.SetWhiteboardId(whiteboardId);
}

std::unique_ptr<Shape> MakeMarker(const QString& shapeId, const QString& whiteboardId)
{
    auto marker = std::make_unique<Pen>();
    Stamp(*marker, shapeId, whiteboardId);
    return marker;
}

// How many entries from the top undo or redo together. A stroke drawn
// without smoothing (marker, its segments, marker, one shape id) goes whole,
// from whichever marker is on top down to the other; any other entry, a
// smoothed stroke's lone marker included, goes by itself.
size_t TopUnitSize(const ShapeStack& stack)
{
    // Zero or one entry is its own unit, and the early return keeps the two lookups below within
    // the stack.
    const size_t size = stack.size();
    if (size < 2)
        return size;
    const Shape& top = *stack[size - 1];
    const Shape& below = *stack[size - 2];
    if (!top.IsStrokeMarker() || below.GetType() != ShapeLine
        || below.GetShapeId() != top.GetShapeId())
        return 1;
    // For marker, line, line, marker the count starts at 2 for the top marker and the line below
    // it, takes the second line (3), then the other marker (4) and stops there. Since both ends
    // are markers, the same walk works on the redo stack, where the stroke lies reversed.
    size_t count = 2;
    while (count < size) {
        const Shape& next = *stack[size - 1 - count];
        if (next.GetShapeId() != top.GetShapeId())
            break;
        ++count;
        if (next.IsStrokeMarker())
            break;
    }
    return count;
}

// Pops count entries one by one onto the other stack, so their order there
// is reversed.
void MoveEntries(ShapeStack& from, ShapeStack& to, size_t count)
{
    // The count must not exceed the size of the source stack, as back() on an empty vector is
    // undefined. Only the owning pointers move, so a Shape* held elsewhere still points to the
    // same shape.
    for (; count > 0; --count) {
        to.push_back(std::move(from.back()));
        from.pop_back();
    }
}

// The index range [first, last) of the topmost run of entries with that id.
std::pair<size_t, size_t> TopmostRun(const ShapeStack& stack, const QString& shapeId)
{
    // Walks down to the topmost match, then on to where the run starts: for ids a, b, b, c and b
    // wanted, last stops at 3 and first at 1. An id that is not there gives { 0, 0 }, an empty
    // range.
    size_t last = stack.size();
    while (last > 0 && stack[last - 1]->GetShapeId() != shapeId)
        --last;
    size_t first = last;
    while (first > 0 && stack[first - 1]->GetShapeId() == shapeId)
        --first;
    return { first, last };
}

} // namespace

WhiteboardModel::WhiteboardModel(QObject* parent)
    : QObject(parent)
{
    // Qt copies the arguments of queued signals between threads by their registered type, so these
    // must be registered before the first such signal is sent.
    qRegisterMetaType<ShapeRecord>("ShapeRecord");
    qRegisterMetaType<BoardAction>("BoardAction");
    qRegisterMetaType<TextMove>("TextMove");
    qRegisterMetaType<QVector<BoardHistory>>("QVector<BoardHistory>");
}

WhiteboardModel::~WhiteboardModel() = default;

ShapeStack* WhiteboardModel::GetUndoStack(const QString& whiteboardId, bool create)
{
    return Lookup(m_UndoStacks, whiteboardId, create);
}

ShapeStack* WhiteboardModel::GetRedoStack(const QString& whiteboardId, bool create)
{
    return Lookup(m_RedoStacks, whiteboardId, create);
}

void WhiteboardModel::SetCurrentWhiteboardId(const QString& whiteboardId)
{
    // The signal goes out even when the id is the same as before.
    m_CurrWhiteboardId = whiteboardId;
    emit CurrentWhiteboardChanged(whiteboardId);
}

QString WhiteboardModel::Target(const QString& whiteboardId) const
{
    return whiteboardId.isEmpty() ? m_CurrWhiteboardId : whiteboardId;
}

void WhiteboardModel::ApplyShape(const ShapeRecord& record)
{
    if (record.kind == ShapeRecord::Kind::Pencil && !record.hasPoints) {
        qDebug() << "in WhiteboardModel::ApplyShape, pencil without points, shapeId:"
                 << record.shapeId;
        return;
    }
    // A push only adds on top, so the board is not marked as edited. The redo stack is left as it
    // is, too.
    if (PushShape(record, record.whiteboardId))
        emit Changed(record.whiteboardId);
}

void WhiteboardModel::ApplyHistory(const QVector<BoardHistory>& history)
{
    for (const BoardHistory& board : history) {
        // A shape drawn while the history was on its way arrived live and
        // is in the history too: a second copy would outlast an undo.
        QSet<QString> held = HeldShapeIds(board.whiteboardId);
        for (const ShapeRecord& record : board.shapes) {
            if (held.contains(record.shapeId))
                continue;
            PushShape(record, board.whiteboardId);
            // Also drops a repeated id within the history itself; the first record wins.
            held.insert(record.shapeId);
        }
        // An empty id is kept out because Rewind would look for it on the stack and, finding no
        // shape without an id, move everything to the redo stack.
        if (board.rewind && !board.currentShapeId.isEmpty()) {
            Rewind(board.whiteboardId, board.currentShapeId);
            MarkEdited(board.whiteboardId);
        }
        emit Changed(board.whiteboardId);
    }
}

void WhiteboardModel::ReplaceHistory(const QVector<BoardHistory>& history)
{
    // The board ids are collected before the maps are cleared, from both maps since a board may be
    // in either; boards that the new history lacks must be repainted empty too.
    QStringList emptied;
    for (const StackMap* stacks : { &m_UndoStacks, &m_RedoStacks }) {
        for (const auto& board : *stacks)
            emptied << board.first;
    }
    m_UndoStacks.clear();
    m_RedoStacks.clear();
    m_Curves.clear_all();
    // Comes before the signals, so that slots find LastEdit advanced and the stacks already empty.
    // A board that is also in the new history gets a second Changed from ApplyHistory.
    MarkAllEdited();
    emptied.removeDuplicates();
    for (const QString& whiteboardId : qAsConst(emptied))
        emit Changed(whiteboardId);
    ApplyHistory(history);
}

bool WhiteboardModel::PushShape(const ShapeRecord& record, const QString& whiteboardId)
{
    switch (record.kind) {
    case ShapeRecord::Kind::Rectangle:
    case ShapeRecord::Kind::Line:
    case ShapeRecord::Kind::Text: {
        const QString& board = BoardKey(whiteboardId);
        GetUndoStack(board, true)->push_back(MakeFigure(record, board));
        return true;
    }
    case ShapeRecord::Kind::Pencil:
        PushPencil(record, BoardKey(whiteboardId));
        return true;
    case ShapeRecord::Kind::None:
        break;
    }
    return false;
}

// Each received message brings its own copy of the board's id; the shapes
// name their board by the undo stack's key instead, so that the thousands
// of shapes of a board share one copy.
const QString& WhiteboardModel::BoardKey(const QString& whiteboardId)
{
    // try_emplace leaves an existing stack alone and makes an empty one otherwise. The reference
    // is to the map's own key, so it holds until m_UndoStacks is cleared.
    return m_UndoStacks.try_emplace(whiteboardId).first->first;
}

std::unique_ptr<Shape> WhiteboardModel::MakeFigure(
    const ShapeRecord& record, const QString& whiteboardId) const
{
    // The last branch takes any other kind as text; PushShape passes only rectangles, lines and
    // texts.
    std::unique_ptr<Shape> shape;
    if (record.kind == ShapeRecord::Kind::Rectangle)
        shape = std::make_unique<Rectangel>();
    else if (record.kind == ShapeRecord::Kind::Line)
        shape = std::make_unique<Line>();
    else
        shape = std::make_unique<Text>();
    Stamp(*shape, record.shapeId, whiteboardId);
    if (record.kind == ShapeRecord::Kind::Text) {
        shape->SetTextColorName(record.textColor);
        shape->SetFontSize(record.fontSize);
        shape->SetText(record.text);
    }
    const QString& pen = record.kind == ShapeRecord::Kind::Text ? record.textColor : record.color;
    shape->SetStyle(QColor(pen), Qt::transparent, record.thickness);
    shape->SetPoints(record.start, record.end, false);
    shape->SetOwner(m_pPageView);
    return shape;
}

void WhiteboardModel::PushPencil(const ShapeRecord& record, const QString& whiteboardId)
{
    ShapeStack& stack = *GetUndoStack(whiteboardId, true);
    stack.push_back(MakeMarker(record.shapeId, whiteboardId));
    const QColor pen(record.color);
    // The setting is read as each stroke arrives, so strokes already on the stacks keep the layout
    // they were built with, and both layouts can lie on one board.
    if (m_bSmoothing) {
        if (!record.points.isEmpty())
            stack.back()->SetStyle(pen, Qt::transparent, record.thickness);
        m_Curves.store_stroke(record.shapeId, record.points);
        return;
    }
    // Each segment runs back to the point before it; the first is a dot.
    QPoint previous = record.points.isEmpty() ? QPoint() : record.points.first();
    for (const QPoint& point : record.points) {
        auto segment = std::make_unique<Line>();
        Stamp(*segment, record.shapeId, whiteboardId);
        segment->SetStyle(pen, Qt::transparent, record.thickness);
        segment->SetPoints(point, previous, false);
        segment->SetOwner(m_pPageView);
        stack.push_back(std::move(segment));
        previous = point;
    }
    stack.push_back(MakeMarker(record.shapeId, whiteboardId));
}

void WhiteboardModel::Rewind(const QString& whiteboardId, const QString& currentShapeId)
{
    ShapeStack* undo = GetUndoStack(whiteboardId, false);
    if (!undo)
        return;
    // Moves whole units, so a stroke with its segments is never split between the stacks. If the
    // id is not on the undo stack, the loop ends only when that stack is empty.
    while (!undo->empty() && undo->back()->GetShapeId() != currentShapeId)
        MoveEntries(*undo, *GetRedoStack(whiteboardId, true), TopUnitSize(*undo));
}

// Read once per board: the history can hold thousands of shapes.
QSet<QString> WhiteboardModel::HeldShapeIds(const QString& whiteboardId)
{
    QSet<QString> ids;
    for (const ShapeStack* stack :
        { GetUndoStack(whiteboardId, false), GetRedoStack(whiteboardId, false) }) {
        if (!stack)
            continue;
        for (const auto& shape : *stack)
            ids.insert(shape->GetShapeId());
    }
    return ids;
}

Shape* WhiteboardModel::FindShapeById(const QString& whiteboardId, const QString& shapeId)
{
    const ShapeStack* undo = GetUndoStack(whiteboardId, false);
    if (!undo)
        return nullptr;
    // Searches from the top, and only the undo stack, so undone or erased shapes are not found.
    // The stack keeps ownership of the result.
    for (auto it = undo->rbegin(); it != undo->rend(); ++it) {
        if ((*it)->GetShapeId() == shapeId)
            return it->get();
    }
    return nullptr;
}

void WhiteboardModel::EraserShapeById(const QString& whiteboardId, const QString& shapeId)
{
    qDebug() << "into EraserShapeById, and shapeId:" << shapeId
             << ",m_CurrWhiteboardId:" << whiteboardId;
    ShapeStack* undo = GetUndoStack(whiteboardId, false);
    if (!undo) {
        qDebug() << "in EraserShapeById and _pStack is null";
        return;
    }
    if (undo->empty()) {
        qDebug() << "in EraserShapeById and _pStack is empty";
        return;
    }
    qDebug() << " EraserShapeById() loop, and stack.size: " << undo->size();
    const auto [first, last] = TopmostRun(*undo, shapeId);
    if (first == last)
        return;
    ShapeStack& redo = *GetRedoStack(whiteboardId, true);
    // Pushed from the top of the run down, the order an undo would leave, so a later redo restores
    // the run in its drawn order, though on top of the stack and not at its old place.
    for (size_t i = last; i > first; --i)
        redo.push_back(std::move((*undo)[i - 1]));
    // The moves left null pointers in the range; they must be gone before anything reads the
    // shapes again.
    undo->erase(undo->begin() + first, undo->begin() + last);
    // With LastEdit at 7 and the serial at 9, this records before 7 and after 10. Any later edit
    // raises LastEdit past after, which shows that the erasure is no longer the latest edit.
    const quint64 before = LastEdit(whiteboardId);
    MarkEdited(whiteboardId);
    m_LastErasures[whiteboardId] = Erasure { before, LastEdit(whiteboardId), first, last - first };
    emit Changed(whiteboardId);
}

void WhiteboardModel::MoveText(const QString& whiteboardId, const QString& shapeId, QPoint pos)
{
    Shape* shape = FindShapeById(whiteboardId, shapeId);
    if (!shape || shape->GetType() != ShapeText) {
        qDebug() << "in WhiteboardModel::MoveText, no text with shapeId:" << shapeId
                 << ",whiteboardId:" << whiteboardId;
        return;
    }
    shape->SetPoints(pos, pos, false);
    // The text may lie below other shapes, so a view cannot handle the move as a change at the
    // top.
    MarkEdited(whiteboardId);
    emit Changed(whiteboardId);
}

void WhiteboardModel::RemoteUndo(const QString& whiteboardId)
{
    const QString board = Target(whiteboardId);
    qDebug() << "into Undo, and whiteboardId:" << whiteboardId
             << ",m_CurrWhiteboardId:" << m_CurrWhiteboardId;
    ShapeStack* undo = GetUndoStack(board, false);
    if (!undo) {
        qDebug() << "in Undo and _pStack is null";
        return;
    }
    if (undo->empty()) {
        qDebug() << "in Undo and _pStack is empty";
        return;
    }
    // Taking entries off the top does not count as an edit, so LastEdit stays. The points of a
    // smoothed stroke stay in m_Curves for a redo.
    MoveEntries(*undo, *GetRedoStack(board, true), TopUnitSize(*undo));
    emit Changed(board);
}

void WhiteboardModel::RemoteRedo(const QString& whiteboardId)
{
    const QString board = Target(whiteboardId);
    qDebug() << "into WhiteBoardWidget Redo, and m_CurrWhiteboardId:" << m_CurrWhiteboardId
             << ",whiteboardId:" << whiteboardId;
    ShapeStack* redo = GetRedoStack(board, false);
    if (!redo) {
        qDebug() << "in Redo and _pRedoStack is null";
        return;
    }
    if (redo->empty()) {
        qDebug() << "in Redo and _pRedoStack is empty";
        return;
    }
    // The unit goes on top of whatever the undo stack holds by now, including shapes that arrived
    // after the undo.
    MoveEntries(*redo, *GetUndoStack(board, true), TopUnitSize(*redo));
    emit Changed(board);
}

void WhiteboardModel::RemoteReset(const QString& whiteboardId)
{
    const QString board = Target(whiteboardId);
    qDebug() << "into Reset, and whiteboardId:" << whiteboardId
             << ",m_CurrWhiteboardId:" << m_CurrWhiteboardId;
    ShapeStack* undo = GetUndoStack(board, false);
    if (!undo) {
        qDebug() << "in Reset and _pStack is null";
        return;
    }
    if (undo->empty()) {
        qDebug() << "in Reset and _pStack is empty";
        return;
    }
    // The whole stack goes over reversed: A, B, C leaves A on top of the redo stack, so repeated
    // redos bring the shapes back in their drawn order.
    MoveEntries(*undo, *GetRedoStack(board, true), undo->size());
    MarkEdited(board);
    emit Changed(board);
}

void WhiteboardModel::OnRemoteUndo(const BoardAction& action)
{
    RemoteUndo(action.whiteboardId);
}

void WhiteboardModel::OnRemoteRedo(const BoardAction& action)
{
    RemoteRedo(action.whiteboardId);
}

void WhiteboardModel::OnRemoteReset(const BoardAction& action)
{
    RemoteReset(action.whiteboardId);
}

void WhiteboardModel::OnRemoteEraser(const BoardAction& action)
{
    EraserShapeById(action.whiteboardId, action.shapeId);
}

void WhiteboardModel::OnRemoteTextMove(const TextMove& move)
{
    MoveText(move.whiteboardId, move.shapeId, move.pos);
}

void WhiteboardModel::ClearShapesById(const QString& whiteboardId)
{
    qDebug() << "info ClearContentById, and whiteboardId:" << whiteboardId;
    // Both stacks are emptied but stay in their maps, so references from BoardKey remain valid.
    FreeStack(GetUndoStack(whiteboardId, false));
    FreeStack(GetRedoStack(whiteboardId, false));
    MarkEdited(whiteboardId);
    emit Changed(whiteboardId);
}

void WhiteboardModel::FreeStack(ShapeStack* stack)
{
    if (!stack)
        return;
    // The ids are read from the shapes, so the stored points must be removed before the stack is
    // cleared.
    for (const auto& shape : *stack) {
        if (shape->GetType() == ShapePen)
            m_Curves.remove(shape->GetShapeId());
    }
    stack->clear();
}

void WhiteboardModel::Clear()
{
    // Neither the serial nor m_LastEdits is reset, so a board id used again cannot return to a
    // LastEdit value that a view remembers. No signal is emitted here.
    MarkAllEdited();
    m_UndoStacks.clear();
    m_RedoStacks.clear();
    m_Curves.clear_all();
    m_CurrWhiteboardId.clear();
}

quint64 WhiteboardModel::LastEdit(const QString& whiteboardId) const
{
    const auto it = m_LastEdits.find(whiteboardId);
    // Both values come from one counter, so the larger is the later: a board edited at 5 with all
    // boards marked at 8 gives 8, and its next edit gives 9 or more. A board without an entry
    // counts as 0.
    return std::max(m_dwAllEditedAt, it == m_LastEdits.end() ? 0 : it->second);
}

std::optional<WhiteboardModel::Erasure> WhiteboardModel::LastErasure(
    const QString& whiteboardId) const
{
    const auto it = m_LastErasures.find(whiteboardId);
    return it == m_LastErasures.end() ? std::nullopt : std::optional<Erasure>(it->second);
}

void WhiteboardModel::MarkEdited(const QString& whiteboardId)
{
    m_LastEdits[whiteboardId] = ++m_dwEditSerial;
}

void WhiteboardModel::MarkAllEdited()
{
    m_dwAllEditedAt = ++m_dwEditSerial;
}
