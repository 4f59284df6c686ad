#pragma once

#include "whiteboard/tools/PickerWindow.h"

#include <QColor>
#include <QPair>
#include <QVector>

class ColorBoxWidget;

// The colour picker popup: six pen colours in one row. A pick hides the
// popup and is announced; the board area hands it to the surface, the text
// box and the palette.
class ColorBoxWindow : public PickerWindow
{
    Q_OBJECT

public:
    explicit ColorBoxWindow(QWidget* parent = nullptr);

    // The pen colours with the names they travel by, in the picker's order.
    static const QVector<QPair<QString, QColor>>& PenColors();

    void initColorBox();
    // The size argument is not used: the popup takes the grid's size.
    void showColorBox(QSize size);
    ColorBoxWidget* Colors() const;

signals:
    void ColorPicked(const QColor& color, const QString& name);
};
