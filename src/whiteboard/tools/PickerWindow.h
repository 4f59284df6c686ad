#pragma once

#include <QWidget>

class PickerGrid;

// The frameless popup a picker grid shows in above its palette button. The
// grid is built on the first hover (Init), and the popup then takes the
// grid's size.
class PickerWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PickerWindow(QWidget* parent = nullptr);
    ~PickerWindow() override;

    void setFrameless();
    PickerGrid* Grid() const { return m_pGrid; }

protected:
    // Makes `grid` (owned) the popup's only content.
    void SetGrid(PickerGrid* grid);
    // Fixes the popup to the grid's size; `name` opens the log line.
    void FitToGrid(const char* name);

private:
    PickerGrid* m_pGrid = nullptr;
};
