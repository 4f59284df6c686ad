/*
 * Fills the grid with size cells and keeps the choice to one: a cell's Picked goes to OnPicked,
 * which moves the selection and then emits SizePicked.
 */
#include "whiteboard/tools/TextSelectWidget.h"

#include "whiteboard/tools/TextSelectItem.h"

TextSelectWidget::TextSelectWidget(QWidget* parent)
    : PickerGrid(parent)
{ }

void TextSelectWidget::addTextItem(const QString& label, int size, const QString& tooltip)
{
    auto* cell = new TextSelectItem(label, size);
    connect(cell, &TextSelectItem::Picked, this, [this, cell] { OnPicked(cell); });
    AddCell(cell, tooltip);
    m_vSizes.append(size);
}

TextSelectItem* TextSelectWidget::Cell(int column) const
{
    // Null for a column outside the table or without a cell, which clearSelection relies on.
    return qobject_cast<TextSelectItem*>(cellWidget(0, column));
}

void TextSelectWidget::clearSelection()
{
    for (int column = 0; column < columnCount(); ++column) {
        if (TextSelectItem* cell = Cell(column))
            cell->SetSelected(false);
    }
}

void TextSelectWidget::OnPicked(TextSelectItem* cell)
{
    // Clearing comes first, as it would also deselect the picked cell.
    clearSelection();
    cell->SetSelected(true);
    emit SizePicked(cell->Size());
}
