#pragma once

#include "whiteboard/tools/PickerCell.h"

#include <QColor>
#include <QString>

// One colour swatch of the colour picker. A press with any button picks
// its colour.
class ColorBoxItemWidget : public PickerCell
{
    Q_OBJECT

public:
    ColorBoxItemWidget(const QString& name, const QColor& color);

    QColor Color() const { return m_color; }
    QString ColorName() const { return m_strName; }

signals:
    void Picked(const QColor& color, const QString& name);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_color;
    QString m_strName;
};
