#pragma once

#include "whiteboard/BezierFitter.h"

#include <QHash>
#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>

class QWidget;

// The free-hand strokes drawn with smoothing on, by shape id: their points
// in board units, and the smooth paths fitted to them in the board's pixels.
// One per WhiteboardModel, used on the GUI thread only. Received strokes are
// stored whole (store_stroke), so they never disturb the stroke the local
// user is drawing at that moment.
//
// Every stroke is fitted in the order it was drawn, with key points counted
// from its own first point: the path painted while a stroke is drawn, the
// one painted once it is finished and the one every peer paints from the
// message are the same curve.
//
// The fitted paths are kept for the board's size in pixels until that size
// changes; a stroke then comes out of the cache instead of being fitted
// again whenever a board is drawn anew. Bound to the page picture, the
// store fits every stroke for the picture's new size once the board has been
// laid out (generate_all_bezier).
class CurveGenerate
{
public:
    // A finished stroke's points in board units.
    struct Stroke
    {
        QVector<QPoint> points;
        bool newestFirst = false; // as peers write them
    };

    // A stroke of more points takes too long to fit on the GUI thread: the
    // board fits and paints it on a worker (StrokeRenderer), and
    // generate_all_bezier leaves it alone.
    static constexpr int kLightPoints = 4000;

    CurveGenerate() = default;
    ~CurveGenerate();
    CurveGenerate(const CurveGenerate&) = delete;
    CurveGenerate& operator=(const CurveGenerate&) = delete;

    // The board's size in pixels (the page picture's). Paths are fitted in
    // these pixels; a new size drops the paths fitted for the old one.
    // Without a size, board units are the pixels.
    void set_canvas_size(const QSize& size);
    QSize canvas_size() const { return m_Canvas; }
    // Binds the widget whose size is the board's size in pixels (the page
    // picture) and takes its size. Not owned; a widget that goes unbinds.
    void set_widget(QWidget* widget);
    QWidget* get_widget() const;
    // The store bound to `widget` (the board shown in it), or null.
    static CurveGenerate* get_instance(const QWidget* widget);

    // The local stroke in progress: opened with clear_current_path and
    // set_current_shape_id, fed by add_point, closed by end_path.
    void clear_current_path();
    void set_current_shape_id(const QString& id);
    QString get_current_shape_id() const { return m_strCurrentShapeId; }
    // The point always goes to the stroke in progress; the id is logged only.
    void add_point(QPoint point, const QString& shapeId);
    // Stores the stroke in progress under its id (replacing an earlier
    // stroke of that id) and closes it.
    void end_path();
    // The path of the stroke in progress, fitted as far as it goes.
    QPainterPath generate_current_bezier();

    // A finished stroke from a peer, replacing an earlier one of that id;
    // nothing is stored for no points. Peers write the newest point first.
    void store_stroke(const QString& shapeId, const QVector<QPoint>& points);
    // The points as stored (a peer's newest first).
    QVector<QPoint> points(const QString& shapeId) const;
    // The same without a copy; null for a stroke that is not stored.
    const QVector<QPoint>* get_vector_points_by_id(const QString& shapeId) const;
    // The stored stroke of that id, or null.
    const Stroke* stroke(const QString& shapeId) const;
    // The path fitted to a stroke in the pixels of a canvas of that size,
    // as generate_bezier_by_id fits it; touches no store, so any thread may
    // fit a copy of a stroke.
    static QPainterPath FitStroke(const Stroke& stroke, const QSize& canvas);
    // The fitted path of a finished stroke in the canvas's pixels, from the
    // cache while the canvas keeps its size; an empty path for one that is
    // not stored.
    QPainterPath generate_bezier_by_id(const QString& shapeId);
    // Fits every finished light stroke anew for the bound widget's size,
    // which becomes the canvas's.
    void generate_all_bezier();
    void remove(const QString& shapeId);
    // Drops every stroke, the stroke in progress included; the bound widget
    // stays.
    void clear_all();

private:
    static void Feed(BezierFitter& fitter, QPoint point, const QSize& canvas);
    void RestartLiveFit();
    void Unbind();

    QSize m_Canvas;
    QPointer<QWidget> m_pWidget;
    QString m_strCurrentShapeId;
    QVector<QPoint> m_vCurrentPoints;
    BezierFitter m_LiveFitter;
    QHash<QString, Stroke> m_Strokes;
    QHash<QString, QPainterPath> m_PathCache; // in m_Canvas's pixels
};
