/*
 * Sets up and shows the tool bar it owns once the main window exists, and takes it down again on
 * clean-up.
 */
#include "window/BottomArea.h"

#include "widgets/FormPlacement.h"

#include <QDebug>

BottomArea::BottomArea(QWidget* parent)
    : QWidget(parent)
{
    // A holder only: it takes no room of the window.
    resize(0, 0);
    // Emitting the signal and calling the slot directly therefore have the same effect.
    connect(this, &BottomArea::CleanUp, this, &BottomArea::OnCleanUp);
}

void BottomArea::SetupLayout(QWidget* mainWindow)
{
    qDebug() << "into BottomArea::SetupLayout";
    if (!mainWindow) {
        qDebug() << "[Error], in BottomArea::SetupLayout, _widget is NULL";
        return;
    }
    AdoptChild(this, mainWindow);
    m_menuBar.SetupLayout(mainWindow);
    m_menuBar.show();
    qDebug() << "exit BottomArea::SetupLayout";
}

void BottomArea::OnCleanUp()
{
    // The bar is told to clean up before it is hidden.
    emit m_menuBar.CleanUp();
    m_menuBar.hide();
    hide();
}
