/*
 * Makes a swatch for each added colour and forwards its pick as the grid's own signal, so
 * listeners connect to the grid alone.
 */
#include "whiteboard/tools/ColorBoxWidget.h"

#include "whiteboard/tools/ColorBoxItemWidget.h"

ColorBoxWidget::ColorBoxWidget(QWidget* parent)
    : PickerGrid(parent)
{ }

void ColorBoxWidget::addColorItem(const QString& name, const QColor& color, const QString& tooltip)
{
    auto* swatch = new ColorBoxItemWidget(name, color);
    connect(swatch, &ColorBoxItemWidget::Picked, this, &ColorBoxWidget::ColorPicked);
    AddCell(swatch, tooltip);
    m_vNames.append(name);
}
