#pragma once

#include "whiteboard/BoardCanvas.h"
#include "whiteboard/BoardIndex.h"
#include "whiteboard/StrokeRenderer.h"
#include "whiteboard/WhiteboardModel.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <optional>
#include <vector>

class QElapsedTimer;
class QPainter;
class QPainterPath;

// The finished shapes of the board on show, drawn once into images, so that
// a repaint costs two image copies however many shapes the board holds, and
// a shape finished on this client is drawn on top without drawing the others
// again. With smoothing on, strokes lie above every other shape: they get an
// image of their own, and the shape being drawn is painted between the two.
//
// An undo takes shapes off the top. So that it does not draw the whole board
// again, the images are also kept as they were a few dozen entries below the
// top (two such pictures, one deeper than the other): an undo goes back to
// the nearest one below what is left and draws the entries above it again.
// An undo below both, and an erase from within the stack, draw again only
// the part of the images where the entries taken off lay, from the entries
// an index finds there.
//
// A large board is drawn in slices of time: Rebuild draws the first, and
// DrawOn the next while Drawing says there is more.
class BoardRaster
{
public:
    // How the images are painted: the surface's size and pixel ratio, the
    // view's offset and zoom, and the canvas of the shapes.
    struct View
    {
        QSize size;
        qreal pixelRatio = 1.0;
        QTransform transform;
        BoardCanvas canvas;

        bool operator==(const View& other) const;
    };

    // How far below the top the kept pictures lie: the nearer one less than
    // this many entries, the deeper one between this many and twice as
    // many. An undo draws at most twice this many entries again; one that
    // goes deeper than both draws the board anew.
    static constexpr size_t kKeptDepth = 32;

    bool IsValidFor(const View& view) const { return m_bValid && view == m_View; }
    // Drawn anew at the next Rebuild.
    void Invalidate() { m_bValid = false; }
    // How long one slice of drawing may last once it drew `leastEntries`
    // entries (at least one); negative for no limit, the default.
    void SetSlice(int ms, int leastEntries)
    {
        m_iSliceMs = ms;
        m_dwSliceEntries = size_t(std::max(1, leastEntries));
    }
    // Draws the entries of the stack, bottom first, but those of excludedId,
    // for one slice; `edit` is the board's WhiteboardModel::LastEdit then.
    void Rebuild(const ShapeStack& stack, const View& view, CurveGenerate& curves, quint64 edit,
        const QString& excludedId = QString());
    // Adds an entry just pushed on top of the stack; nothing while invalid.
    // Returns the part of the surface it drew on; none stands for the whole
    // surface.
    std::optional<QRect> Append(const Shape& shape, CurveGenerate& curves);
    // After the board changed: draws what was added on top since (for one
    // slice), or, when entries were taken off the top or the board's last
    // change was `erasure`, draws again where they lay; anything else
    // leaves the board to be drawn anew. Returns the part of the surface to
    // repaint, as Append does; none for the whole surface (and for a board
    // to be drawn anew). While the board is being drawn, what was added on
    // top is left to DrawOn.
    std::optional<QRect> Follow(const ShapeStack& stack, CurveGenerate& curves, quint64 edit,
        const std::optional<WhiteboardModel::Erasure>& erasure = std::nullopt);
    // As Follow, and the next slice of a board being drawn.
    std::optional<QRect> DrawOn(const ShapeStack& stack, CurveGenerate& curves, quint64 edit,
        const std::optional<WhiteboardModel::Erasure>& erasure = std::nullopt);
    // Entries whose look changed in place (picked out by the eraser, and
    // back): where they lie is drawn again. False, and the board is left to
    // be drawn anew, when the images do not hold the stack as it is.
    bool Repaint(
        const ShapeStack& stack, CurveGenerate& curves, const std::vector<size_t>& entries);
    // Whether entries of the stack are left for the next slice.
    bool Drawing() const { return m_bValid && m_bDrawing; }
    // How many entries of the stack the images hold.
    size_t DrawnEntries() const { return m_dwEntries; }

    // Whether the board waits for a stroke's picture (see above).
    bool Waiting() const { return m_bWaiting; }
    StrokeRenderer& Renderer() { return m_Renderer; }

    // Beneath the shape being drawn, and above it (strokes, with smoothing
    // on); the second is null without smoothing.
    const QImage& Beneath() const { return m_Beneath; }
    const QImage& Strokes() const { return m_Strokes; }
    // How many entries of the stack the deeper kept picture holds; none when
    // there is no kept picture.
    std::optional<size_t> KeptEntries() const;

    // One entry as a board paints it: a smoothed stroke as its fitted path,
    // every other shape by its own Draw. Returns the part of the board it
    // painted on, in the board's pixels before the painter's transform.
    static QRectF PaintShape(
        QPainter& painter, const Shape& shape, const BoardCanvas& canvas, CurveGenerate& curves);
    // Whether an entry belongs to the strokes' image.
    static bool IsSmoothedStroke(const Shape& shape, const BoardCanvas& canvas);
    // The pen a smoothed stroke is painted with.
    static QPen StrokePen(const Shape& shape);
    // How many path elements of smoothed strokes the last part drawn again
    // (an undo below the kept pictures, an erase) painted.
    size_t RedrawnPathElements() const { return m_dwRedrawnElements; }

private:
    // The images as they were with the stack's first `entries` entries
    // drawn; `top` is the last of them (null for none), which must still be
    // in its place for the picture to be of use.
    struct Kept
    {
        QImage beneath;
        QImage strokes;
        size_t entries = 0;
        const Shape* top = nullptr;
        bool valid = false;
    };

    // An unsmoothed stroke too heavy to paint on the spot: what the
    // renderer is asked for, and how many entries of the stack it spans.
    struct HeavyRunOf
    {
        StrokeRenderer::Request request;
        size_t entries = 0;
    };

    std::optional<QRect> Draw(const Shape& shape, CurveGenerate& curves);
    // Paints one entry and sets `area` to where; false while it is a heavy
    // stroke whose picture is being painted.
    bool PaintEntry(QPainter& painter, const Shape& shape, CurveGenerate& curves, QRect& area);
    bool RedrawEntry(
        QPainter& painter, const Shape& shape, CurveGenerate& curves, const QRect& area);
    // A smoothed stroke's fitted path (empty without an id), and its painting.
    static QPainterPath StrokePath(const Shape& shape, CurveGenerate& curves);
    static void PaintStroke(QPainter& painter, const Shape& shape, const QPainterPath& path);
    bool IsExcluded(const Shape& shape) const;
    bool PaintNext(
        const ShapeStack& stack, QPainter& beneath, QPainter& strokes, CurveGenerate& curves);
    std::optional<QRect> DrawSlice(
        const ShapeStack& stack, CurveGenerate& curves, const QElapsedTimer& slice);
    void PaintBelowKept(const ShapeStack& stack, CurveGenerate& curves, size_t end,
        const QElapsedTimer& slice);
    // Whether the slice's time is up; Spent also wants the least number of
    // entries drawn in it.
    bool TimeSpent(const QElapsedTimer& slice) const;
    bool Spent(const QElapsedTimer& slice) const;
    std::optional<QRect> AppendNext(const ShapeStack& stack, CurveGenerate& curves);
    std::optional<QRect> AppendEntry(const Shape& shape, CurveGenerate& curves);
    std::optional<HeavyRunOf> HeavyRun(const ShapeStack& stack, size_t first) const;
    // Notes a heavy unsmoothed stroke laid on at `laid`, `entries` long.
    void IndexRun(const QRect& laid, size_t entries);
    // What the renderer is asked for the entry when it is a heavy stroke.
    std::optional<StrokeRenderer::Request> HeavyStroke(
        const Shape& shape, CurveGenerate& curves) const;
    // Lays a heavy stroke's picture on `painter`'s image and returns the part
    // of the surface it lies on; none while it is being painted, and the
    // board then waits.
    std::optional<QRect> LayPicture(QPainter& painter, const StrokeRenderer::Request& request);
    std::optional<QRect> TakeOffTop(const ShapeStack& stack, CurveGenerate& curves);
    std::optional<QRect> Erase(const ShapeStack& stack, CurveGenerate& curves, quint64 edit,
        const std::optional<WhiteboardModel::Erasure>& erasure);
    // Draws `area` of the images again from the entries that lie there;
    // false when a heavy stroke's picture is not at hand.
    bool Redraw(const ShapeStack& stack, CurveGenerate& curves, const QRect& area);
    // The nearest kept picture that the stack still holds, or null.
    const Kept* KeptBelow(const ShapeStack& stack) const;
    void Keep(Kept& kept, const Shape* top) const;
    void KeepAtTop(const ShapeStack& stack);
    void Restore(const Kept& kept);
    void KeepAsTheTopGrows(const Shape& top);

    bool m_bValid = false;
    bool m_bWaiting = false;
    QString m_strExcludedId;
    quint64 m_dwEdit = 0;
    size_t m_dwEntries = 0; // how many entries of the stack the images hold
    View m_View;
    QImage m_Beneath;
    QImage m_Strokes;
    Kept m_Deeper;
    Kept m_Nearer;
    bool m_bDrawing = false; // entries are left for the next slice
    // Whether kept pictures are taken, and up to which entry the board is
    // drawn with one painter per image before the deeper one is.
    bool m_bKeep = true;
    size_t m_dwBulkEnd = 0;
    int m_iSliceMs = -1;
    size_t m_dwSliceEntries = 1;
    size_t m_dwSliceStart = 0; // the entries the images held as the slice began
    BoardIndex m_Index; // where each entry the images hold was drawn
    size_t m_dwRedrawnElements = 0;
    StrokeRenderer m_Renderer;
};
