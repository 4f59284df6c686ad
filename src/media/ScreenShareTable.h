#pragma once

#include "media/ScreenShareItem.h"
#include "platform/WindowDescription.h"

#include <QList>
#include <QPointer>
#include <QTableWidget>

class WindowList;

// The grid of window thumbnails inside the picker; it also holds the
// listed windows and the one the user picked.
class ScreenShareTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit ScreenShareTable(QWidget* parent = nullptr);

    void SetWindows(const QList<WindowDescription>& windows) { m_vWindows = windows; }
    QList<WindowDescription> Windows() const { return m_vWindows; }
    // Sets the grid up with cells of 160 x 120.
    void SetGrid(int rows, int columns);
    // One cell per listed window, row by row, its picture from `pictures`.
    void RenderBySpecInfo(WindowList& pictures);
    // The picked thumbnail; the one picked before is no longer highlighted.
    void SetSelectedItem(ScreenShareItem* item);
    ScreenShareItem* SelectedItem() const { return m_pSelected; }
    ScreenShareItem* ItemAt(int index) const;

signals:
    // A thumbnail was double-clicked: share it at once.
    void ShareRequested();

private:
    QList<WindowDescription> m_vWindows;
    QPointer<ScreenShareItem> m_pSelected;
    int m_dwColumns = 4;
};
