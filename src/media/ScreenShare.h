#pragma once

#include "media/ScreenShareTable.h"

#include <QCheckBox>
#include <QLabel>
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

    // Lists the shareable windows afresh and shows the picker over the
    // classroom window.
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
    // What the picker tells the user: there is nothing to share, or nothing
    // was picked.
    QLabel* EmptyNotice() const { return m_pEmptyNotice; }
    QLabel* ShareHint() const { return m_pShareHint; }

    static const QString kNoWindows;
    static const QString kNothingListed;
    static const QString kPickAWindow;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnShare();
    void PlaceOverMainWindow();

    bool m_bSharing = false;
    QPointer<ScreenShareTable> m_pTable;
    QPointer<QCheckBox> m_pSoundCheck;
    QPointer<QCheckBox> m_pSmoothCheck;
    QPointer<QPushButton> m_pShareButton;
    QPointer<QLabel> m_pEmptyNotice;
    QPointer<QLabel> m_pShareHint;
};
