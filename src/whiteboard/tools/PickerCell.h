#pragma once

#include <QLabel>
#include <QPushButton>

// One cell of a picker: a 20 x 20 face at (10, 10) and a thin red marker
// under it that shows while the pointer is over the cell, and stays for a
// cell that holds the current choice.
class PickerCell : public QLabel
{
    Q_OBJECT

public:
    explicit PickerCell(QWidget* parent = nullptr);

    QLabel& Face() { return m_face; }
    bool MarkerShown() const { return !m_marker.isHidden(); }
    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool selected);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QLabel m_face;
    QPushButton m_marker;

private:
    bool m_bSelected = false;
};
