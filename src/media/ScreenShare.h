#pragma once

#include "media/ScreenShareTable.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

// The window picker for sharing a window into the lesson: the windows of
// other programs as thumbnails, four to a row, the options "共享电脑声音"
// (ticked) and "视频流畅度优先", and "共享屏幕" (or a double click on a
// thumbnail), which hands the chosen window to the Player. The tool bar
// makes a new picker for every opening and keeps at most one; closing the
// window only hides it. GUI thread.
class ScreenShare : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenShare(QWidget* parent = nullptr);

    // Lists the shareable windows afresh and shows the picker.
    void RefreshWindowList();
    // Set once a share started from here runs.
    bool IsSharing() const { return m_bSharing; }
    void SetSharing(bool sharing) { m_bSharing = sharing; }
    // The picker there is; null when none.
    static ScreenShare* Current();

    ScreenShareTable* Table() const { return m_pTable; }
    QCheckBox* SoundCheckBox() const { return m_pSoundCheck; }
    QCheckBox* SmoothCheckBox() const { return m_pSmoothCheck; }
    QPushButton* ShareButton() const { return m_pShareButton; }

private:
    void OnShare();

    bool m_bSharing = false;
    QPointer<ScreenShareTable> m_pTable;
    QPointer<QCheckBox> m_pSoundCheck;
    QPointer<QCheckBox> m_pSmoothCheck;
    QPointer<QPushButton> m_pShareButton;
};
