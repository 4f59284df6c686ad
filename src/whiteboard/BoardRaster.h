#pragma once

#include "whiteboard/BoardCanvas.h"
#include "whiteboard/StrokeRenderer.h"
#include "whiteboard/WhiteboardModel.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QTransform>

#include <deque>
#include <optional>

class QPainter;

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
    // Draws every entry of the stack, bottom first, but those of excludedId;
    // `edit` is the board's WhiteboardModel::LastEdit at that time.
    void Rebuild(const ShapeStack& stack, const View& view, CurveGenerate& curves, quint64 edit,
        const QString& excludedId = QString());
    // Adds an entry just pushed on top of the stack; nothing while invalid.
    // Returns the part of the surface it drew on; none stands for the whole
    // surface.
    std::optional<QRect> Append(const Shape& shape, CurveGenerate& curves);
    // After the board changed: draws what was added on top since, or, when
    // entries were taken off the top, goes back to a kept picture and draws
    // the entries above it again; anything else leaves the board to be drawn
    // anew. Returns the part of the surface to repaint, as Append does; none
    // for a board to be drawn anew.
    std::optional<QRect> Follow(const ShapeStack& stack, CurveGenerate& curves, quint64 edit);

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
    // painted on, in the board's pixels before the painter's transform;
    // none for a text, whose extent its Draw alone knows.
    static std::optional<QRectF> PaintShape(
        QPainter& painter, const Shape& shape, const BoardCanvas& canvas, CurveGenerate& curves);
    // Whether an entry belongs to the strokes' image.
    static bool IsSmoothedStroke(const Shape& shape, const BoardCanvas& canvas);
    // The pen a smoothed stroke is painted with.
    static QPen StrokePen(const Shape& shape);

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
    bool IsExcluded(const Shape& shape) const;
    bool PaintNext(
        const ShapeStack& stack, QPainter& beneath, QPainter& strokes, CurveGenerate& curves);
    std::optional<QRect> AppendNext(const ShapeStack& stack, CurveGenerate& curves);
    std::optional<HeavyRunOf> HeavyRun(const ShapeStack& stack, size_t first) const;
    // What the renderer is asked for the entry when it is a heavy stroke.
    std::optional<StrokeRenderer::Request> HeavyStroke(
        const Shape& shape, CurveGenerate& curves) const;
    // Lays a heavy stroke's picture on `painter`'s image and returns the part
    // of the surface it lies on; none while it is being painted, and the
    // board then waits.
    std::optional<QRect> LayPicture(QPainter& painter, const StrokeRenderer::Request& request);
    std::optional<QRect> TakeOffTop(const ShapeStack& stack, CurveGenerate& curves);
    // The nearest kept picture that the stack still holds, or null.
    const Kept* KeptBelow(const ShapeStack& stack) const;
    void Keep(Kept& kept, const Shape* top) const;
    void Restore(const Kept& kept);
    void KeepAsTheTopGrows(const Shape& top);
    // The part of the surface the entries from `first` on were drawn on.
    std::optional<QRect> AreaFrom(size_t first) const;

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
    // Where each entry above the deeper kept picture was drawn (none for a
    // text): an undo repaints only there.
    std::deque<std::optional<QRect>> m_TopAreas;
    size_t m_dwFirstTopArea = 0; // the entry of m_TopAreas.front()
    StrokeRenderer m_Renderer;
};
