/*
 * Builds the cell's face and marker and switches the marker on pointer and selection changes.
 */
#include "whiteboard/tools/PickerCell.h"

PickerCell::PickerCell(QWidget* parent)
    : QLabel(parent)
{
    setStyleSheet(QStringLiteral("border:0px; background-color:#ffffff;"));
    m_face.setParent(this);
    m_face.setGeometry(10, 10, 20, 20);
    m_face.setCursor(Qt::PointingHandCursor);
    m_marker.setParent(this);
    m_marker.setGeometry(10, 33, 20, 2);
    m_marker.setStyleSheet(QStringLiteral("border:0px;background-color:#ff4945;"));
    m_marker.hide();
}

// Deselecting hides the marker at once, even with the pointer over the cell; the next enter shows
// it again.
void PickerCell::SetSelected(bool selected)
{
    m_bSelected = selected;
    m_marker.setVisible(selected);
}

void PickerCell::enterEvent(QEvent*)
{
    m_marker.show();
}

void PickerCell::leaveEvent(QEvent*)
{
    if (!m_bSelected)
        m_marker.hide();
}
