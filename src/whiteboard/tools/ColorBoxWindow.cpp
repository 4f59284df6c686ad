/*
 * Builds the one-row colour grid from a fixed list and forwards its picks. initColorBox creates
 * the grid and hands it to the base window, so it has to run before the popup is shown or Colors
 * is used.
 */
#include "whiteboard/tools/ColorBoxWindow.h"

#include "whiteboard/tools/ColorBoxWidget.h"

ColorBoxWindow::ColorBoxWindow(QWidget* parent)
    : PickerWindow(parent)
{ }

const QVector<QPair<QString, QColor>>& ColorBoxWindow::PenColors()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QVector<QPair<QString, QColor>> colors {
        { QStringLiteral("#000000"), QColor(0, 0, 0) },
        { QStringLiteral("#C5C5C5"), QColor(197, 197, 197) },
        { QStringLiteral("#EC2629"), QColor(236, 38, 41) },
        { QStringLiteral("#07A6ED"), QColor(7, 166, 237) },
        { QStringLiteral("#23B24D"), QColor(35, 178, 77) },
        { QStringLiteral("#FFE405"), QColor(255, 228, 5) },
    };
    return colors;
}

void ColorBoxWindow::initColorBox()
{
    auto* grid = new ColorBoxWidget;
    // One cell for each entry of PenColors; a longer list needs more columns here.
    grid->setRowColumnCount(1, 6);
    grid->setCellSize(QSize(40, 40));
    grid->setupTable();
    for (const auto& color : PenColors())
        grid->addColorItem(color.first, color.second, QString());
    connect(
        grid, &ColorBoxWidget::ColorPicked, this, [this](const QColor& color, const QString& name) {
            // The popup is hidden before the pick is announced, so listeners run with it already
            // closed.
            hide();
            emit ColorPicked(color, name);
        });
    SetGrid(grid);
}

void ColorBoxWindow::showColorBox(QSize)
{
    FitToGrid("ColorBoxWindow::showColorBox");
}

ColorBoxWidget* ColorBoxWindow::Colors() const
{
    return static_cast<ColorBoxWidget*>(Grid());
}
