#pragma once

#include "whiteboard/tools/PickerCell.h"

#include <QString>

// One size cell of the text-size picker, its label drawn in its own size.
// A press with any button picks the size; the cell keeps its marker while
// its size is the current one.
class TextSelectItem : public PickerCell
{
    Q_OBJECT

public:
    TextSelectItem(const QString& label, int size);

    int Size() const { return m_dwSize; }
    QString SizeDesc() const { return m_strSizeDesc; }

signals:
    void Picked(int size);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_dwSize;
    QString m_strSizeDesc;
};
