/*
 * Holds one picker grid and takes on its size. A subclass hands the grid over with SetGrid, and
 * FitToGrid can fix the size only after that.
 */
#include "whiteboard/tools/PickerWindow.h"

#include "whiteboard/tools/PickerGrid.h"

#include <QDebug>
#include <QVBoxLayout>

PickerWindow::PickerWindow(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    setObjectName(QStringLiteral("ColorBoxWindow"));
    setStyleSheet(QStringLiteral("#ColorBoxWindow{border:1px solid #000000;}"));
}

PickerWindow::~PickerWindow()
{
    delete m_pGrid;
}

void PickerWindow::setFrameless()
{
    setWindowFlags(Qt::FramelessWindowHint);
}

void PickerWindow::SetGrid(PickerGrid* grid)
{
    // The old layout has to go because a QWidget does not accept a new one while it has one. Since
    // the old grid is deleted too, `grid` must not be the one already held.
    delete m_pGrid;
    delete layout();
    m_pGrid = grid;
    auto* box = new QVBoxLayout;
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(grid);
    setLayout(box);
}

void PickerWindow::FitToGrid(const char* name)
{
    if (!m_pGrid) {
        qDebug() << name << "before its grid was built";
        return;
    }
    setFixedSize(m_pGrid->size());
    qDebug() << name << "width:" << width() << ",height:" << height()
             << "grid width:" << m_pGrid->width() << "grid height:" << m_pGrid->height();
}
