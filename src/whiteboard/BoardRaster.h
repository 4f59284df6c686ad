#pragma once

#include "whiteboard/BoardCanvas.h"
#include "whiteboard/WhiteboardModel.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QTransform>

#include <optional>

class QPainter;

// The finished shapes of the board on show, drawn once into images, so that
// a repaint costs two image copies however many shapes the board holds, and
// a shape finished on this client is drawn on top without drawing the others
// again. With smoothing on, strokes lie above every other shape: they get an
// image of their own, and the shape being drawn is painted between the two.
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
    // After the board changed: draws what was added on top since, when that
    // is all that changed, and otherwise stays to be drawn anew. Returns the
    // part of the surface to repaint, as Append does; none for a board to be
    // drawn anew.
    std::optional<QRect> Follow(const ShapeStack& stack, CurveGenerate& curves, quint64 edit);

    // Beneath the shape being drawn, and above it (strokes, with smoothing
    // on); the second is null without smoothing.
    const QImage& Beneath() const { return m_Beneath; }
    const QImage& Strokes() const { return m_Strokes; }

    // One entry as a board paints it: a smoothed stroke as its fitted path,
    // every other shape by its own Draw. Returns the part of the board it
    // painted on, in the board's pixels before the painter's transform;
    // none for a text, whose extent its Draw alone knows.
    static std::optional<QRectF> PaintShape(
        QPainter& painter, const Shape& shape, const BoardCanvas& canvas, CurveGenerate& curves);
    // Whether an entry belongs to the strokes' image.
    static bool IsSmoothedStroke(const Shape& shape, const BoardCanvas& canvas);

private:
    bool m_bValid = false;
    quint64 m_dwEdit = 0;
    size_t m_dwEntries = 0; // how many entries of the stack the images hold
    View m_View;
    QImage m_Beneath;
    QImage m_Strokes;
};
