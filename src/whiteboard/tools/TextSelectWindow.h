#pragma once

#include "whiteboard/tools/PickerWindow.h"

#include <QMap>

class TextSelectWidget;

// The text-size picker popup: "小", "中" and "大" (16, 18 and 22 pixels).
// A pick hides the popup and is announced; the board area selects the text
// tool, sizes the text box and highlights the palette's text button.
class TextSelectWindow : public PickerWindow
{
    Q_OBJECT

public:
    explicit TextSelectWindow(QWidget* parent = nullptr);

    void initTextSelectBox();
    // The size argument is not used: the popup takes the grid's size.
    void showTextSelectBox(QSize size);
    TextSelectWidget* Sizes() const;

signals:
    void SizePicked(int size);

private:
    QMap<int, QString> m_mapSizes;
};
