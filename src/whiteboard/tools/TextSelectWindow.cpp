/*
 * Builds the grid of text sizes and passes a pick on as its own SizePicked. initTextSelectBox has
 * to run before showTextSelectBox can size the popup.
 */
#include "whiteboard/tools/TextSelectWindow.h"

#include "whiteboard/tools/TextSelectWidget.h"

TextSelectWindow::TextSelectWindow(QWidget* parent)
    : PickerWindow(parent)
    , m_mapSizes { { 16, QStringLiteral("小") }, { 18, QStringLiteral("中") },
        { 22, QStringLiteral("大") } }
{ }

void TextSelectWindow::initTextSelectBox()
{
    auto* grid = new TextSelectWidget;
    grid->setRowColumnCount(1, 3);
    grid->setCellSize(QSize(40, 40));
    grid->setupTable();
    // QMap iterates in key order, so the cells run 16, 18, 22 from left to right.
    for (auto it = m_mapSizes.cbegin(); it != m_mapSizes.cend(); ++it)
        grid->addTextItem(it.value(), it.key(), QString());
    connect(grid, &TextSelectWidget::SizePicked, this, [this](int size) {
        // Hidden first, so receivers of SizePicked find the popup already closed.
        hide();
        emit SizePicked(size);
    });
    SetGrid(grid);
}

void TextSelectWindow::showTextSelectBox(QSize)
{
    FitToGrid("TextSelectWindow::showTextSelectBox");
}

TextSelectWidget* TextSelectWindow::Sizes() const
{
    // Null until initTextSelectBox has run.
    return static_cast<TextSelectWidget*>(Grid());
}
