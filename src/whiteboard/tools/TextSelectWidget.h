#pragma once

#include "whiteboard/tools/PickerGrid.h"

#include <QList>

class TextSelectItem;

// The text-size picker's grid. Exactly one cell is selected: the middle
// size at first, then the one picked last.
class TextSelectWidget : public PickerGrid
{
    Q_OBJECT

public:
    explicit TextSelectWidget(QWidget* parent = nullptr);

    void addTextItem(const QString& label, int size, const QString& tooltip);
    // Clears the selection of every cell of the first row.
    void clearSelection();
    TextSelectItem* Cell(int column) const;

signals:
    void SizePicked(int size);

private:
    void OnPicked(TextSelectItem* cell);

    QList<int> m_vSizes;
};
