#pragma once

#include "whiteboard/CurveGenerate.h"

#include <QImage>
#include <QObject>
#include <QPen>
#include <QPoint>
#include <QSize>
#include <QThreadPool>
#include <QTransform>

#include <atomic>
#include <list>
#include <memory>

// Paints the smoothed strokes that would hold up the window, on a thread of
// its own. A peer may send a stroke of thousands of points that criss-cross
// the board: the painter's cost grows with every row of pixels each segment
// crosses (and, for one self-crossing path, with how often it crosses
// itself), so fitting and stroking such a stroke takes seconds. Here it is
// fitted as the board fits every stroke, painted into a picture of its own
// in pieces of a few curves, and handed back for the board to lay on once
// it is ready. Strokes a hand draws are light, and the board paints them on
// the spot.
//
// Pictures are kept, the most recently used first, up to a budget of
// memory, so that a board drawn anew (a zoom, a page shown again) lays them
// on again at once. Lives on the GUI thread; only the painting runs on the
// worker, on copies of what it paints.
class StrokeRenderer : public QObject
{
    Q_OBJECT

public:
    // A stroke as a board paints it: its points, the board's pixels they
    // are mapped to, the pen, and the layer the picture goes onto (the
    // view's transform, the layer's size in device pixels and pixel ratio).
    // A smoothed stroke is fitted as the board fits it; an unsmoothed one
    // is its segments, each from one point to the next of a pair.
    struct Request
    {
        CurveGenerate::Stroke stroke;
        QSize canvas;
        QPen pen;
        QTransform transform;
        QSize layerSize;
        qreal pixelRatio = 1.0;
        bool fitted = true;

        bool operator==(const Request& other) const;
    };

    // A stroke's picture, and where its top left corner lies on the layer,
    // in device pixels.
    struct Picture
    {
        QImage image;
        QPoint offset;
    };

    // A stroke crossing at most this many rows of pixels, summed over its
    // segments, is painted on the spot: a few milliseconds of painting.
    static constexpr qint64 kLightRows = 6000;
    // Pictures kept for boards drawn anew.
    static constexpr qint64 kKeptBytes = 64 * 1024 * 1024;

    explicit StrokeRenderer(QObject* parent = nullptr);
    ~StrokeRenderer() override;

    // Whether painting the stroke on the spot would hold up the window.
    static bool IsHeavy(const Request& request);
    // The request's picture once it is ready; until then null, and its
    // painting is under way (Rendered tells when it is done).
    const Picture* Find(const Request& request);
    // How many pictures were painted off the GUI thread so far.
    int PaintedCount() const { return m_dwPainted; }

    // Fits and paints the stroke, in pieces, until done or cancelled.
    static Picture Paint(const Request& request, const std::atomic_bool& cancelled);

signals:
    // A picture asked for is ready.
    void Rendered();

private:
    struct Entry
    {
        Request request;
        std::shared_ptr<std::atomic_bool> cancelled;
        Picture picture;
        bool ready = false;
    };

    void Start(Entry& entry);
    void Deliver(const std::shared_ptr<std::atomic_bool>& job, const Picture& picture);
    void Trim();

    std::list<Entry> m_Entries; // the most recently used first
    QThreadPool m_Pool;
    int m_dwPainted = 0;
};
