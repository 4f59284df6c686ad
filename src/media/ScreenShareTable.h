#pragma once

#include "media/ScreenShareItem.h"
#include "platform/WindowDescription.h"

#include <QList>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

#include <memory>
#include <vector>

class WindowList;
class WindowRedirect;

// The grid of window thumbnails inside the picker; it also holds the
// listed windows and the one the user picked.
class ScreenShareTable : public QTableWidget
{
    Q_OBJECT

public:
    explicit ScreenShareTable(QWidget* parent = nullptr);
    ~ScreenShareTable() override;

    void SetWindows(const QList<WindowDescription>& windows) { m_vWindows = windows; }
    QList<WindowDescription> Windows() const { return m_vWindows; }
    // Sets the grid up with cells of 160 x 120.
    void SetGrid(int rows, int columns);
    // One cell per listed window, row by row, its picture from `pictures`.
    // A window another one covers shows what covers it at first; where the
    // window system keeps each window's own picture, the pictures are taken
    // again once the programs have repainted (RetakePictures).
    void RenderBySpecInfo(WindowList& pictures);
    // The picked thumbnail; the one picked before is no longer highlighted.
    void SetSelectedItem(ScreenShareItem* item);
    ScreenShareItem* SelectedItem() const { return m_pSelected; }
    ScreenShareItem* ItemAt(int index) const;

signals:
    // A thumbnail was double-clicked: share it at once.
    void ShareRequested();

private:
    void KeepOwnPictures(WindowList& pictures);
    void RetakePictures();
    void TakePicture(WindowList& pictures, ScreenShareItem* item);

    QList<WindowDescription> m_vWindows;
    // Held from the first pictures to the second.
    std::vector<std::unique_ptr<WindowRedirect>> m_vOwnPictures;
    QTimer m_retake;
    QPointer<ScreenShareItem> m_pSelected;
    int m_dwColumns = 4;
};
