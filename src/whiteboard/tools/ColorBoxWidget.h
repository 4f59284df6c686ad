/*
 * A picker grid that is filled with named colours one by one and reports a pick on any swatch
 * through one signal.
 */
#pragma once

#include "whiteboard/tools/PickerGrid.h"

#include <QColor>
#include <QStringList>

// The colour picker's grid of swatches.
class ColorBoxWidget : public PickerGrid
{
    Q_OBJECT

public:
    explicit ColorBoxWidget(QWidget* parent = nullptr);

    void addColorItem(const QString& name, const QColor& color, const QString& tooltip);

signals:
    void ColorPicked(const QColor& color, const QString& name);

private:
    QStringList m_vNames;
};
