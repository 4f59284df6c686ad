#pragma once

#include <QHash>
#include <QPoint>
#include <QString>
#include <QVector>

// The points of free-hand strokes drawn with smoothing on, by shape id, in
// board units. One per WhiteboardModel, used on the GUI thread only. The
// surface fits its painted paths to these points; received strokes are
// stored whole (store_stroke), so they never disturb the stroke the local
// user is drawing at that moment.
class CurveGenerate
{
public:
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

    // A finished stroke, replacing an earlier one of that id; nothing is
    // stored for no points.
    void store_stroke(const QString& shapeId, const QVector<QPoint>& points);
    QVector<QPoint> points(const QString& shapeId) const;
    void remove(const QString& shapeId);
    // Drops every stroke, the one in progress included.
    void clear();

private:
    QString m_strCurrentShapeId;
    QVector<QPoint> m_vCurrentPoints;
    QHash<QString, QVector<QPoint>> m_Strokes;
};
