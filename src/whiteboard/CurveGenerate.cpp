#include "whiteboard/CurveGenerate.h"

#include <QDebug>

void CurveGenerate::clear_current_path()
{
    m_vCurrentPoints.clear();
}

void CurveGenerate::set_current_shape_id(const QString& id)
{
    qDebug() << "into CurveGenerate::set_current_shape_id,id:" << id;
    m_strCurrentShapeId = id;
}

void CurveGenerate::add_point(QPoint point, const QString&)
{
    m_vCurrentPoints.append(point);
}

void CurveGenerate::end_path()
{
    if (m_strCurrentShapeId.isEmpty() || m_vCurrentPoints.isEmpty()) {
        qDebug() << "into urveGenerate::end_path,para error," << m_strCurrentShapeId
                 << m_vCurrentPoints.size();
        return;
    }
    m_Strokes.insert(m_strCurrentShapeId, m_vCurrentPoints);
    m_vCurrentPoints.clear();
    set_current_shape_id(QString());
}

void CurveGenerate::store_stroke(const QString& shapeId, const QVector<QPoint>& points)
{
    if (!points.isEmpty())
        m_Strokes.insert(shapeId, points);
}

QVector<QPoint> CurveGenerate::points(const QString& shapeId) const
{
    return m_Strokes.value(shapeId);
}

void CurveGenerate::remove(const QString& shapeId)
{
    m_Strokes.remove(shapeId);
}

void CurveGenerate::clear()
{
    m_Strokes.clear();
    m_vCurrentPoints.clear();
    m_strCurrentShapeId.clear();
}
