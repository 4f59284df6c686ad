/*
 * Shows a colour as a rounded face painted by a style sheet, and answers a press with the colour
 * and name given at construction.
 */
#include "whiteboard/tools/ColorBoxItemWidget.h"

#include <QDebug>

ColorBoxItemWidget::ColorBoxItemWidget(const QString& name, const QColor& color)
    : m_color(color)
    , m_strName(name)
{
    m_face.setStyleSheet(
        QStringLiteral("QLabel{border:0px;border-radius:5px;background: %1;} ").arg(color.name()));
    m_marker.setCursor(Qt::PointingHandCursor);
}

void ColorBoxItemWidget::mousePressEvent(QMouseEvent*)
{
    qDebug() << "ColorBoxItemWidget::mousePressEvent, m_color:" << m_color;
    emit Picked(m_color, m_strName);
}
