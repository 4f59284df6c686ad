#pragma once

#include "media/QWidgetFullSrcExt1.h"
#include "media/VideoView.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The video tile of one participant: a framed grey video area with the
// participant's video over it, the name below, a button that hides or shows
// the participant's video again, one that enlarges the tile to a window of
// its own, and (on the teaching side's tile) the lesson's likes. The own
// tile has neither button. The Player creates, places and deletes tiles.
class PlayerItem : public QWidget
{
    Q_OBJECT

public:
    PlayerItem(QWidget* parent, int uid);
    ~PlayerItem() override;

    // Lays the tile out for its current size and shows it.
    void ShowItem();
    void UpdateLikeCnt();
    void UpdateLikeUI();
    // The hide/show button and the video area, as the user left the
    // participant's video; a hidden video hides the tile until ShowItem().
    void UpdateVideoBtn();

    int Uid() const { return m_dwUid; }
    bool IsTeacherTile() const { return m_bTeacherTile; }
    void SetName(const QString& name) { m_strName = name; }
    // Enter full screen at the next ShowItem() (a shared screen).
    void SetPendingFullScreen(bool pending) { m_bPendingFullScreen = pending; }
    bool IsFullScreen() const { return m_bFullScreen; }
    QWidgetFullSrcExt1* Host() const { return m_pHost; }
    // Leaves full screen without the host's help (the tile is closing).
    void LeaveHost();

    QLabel* VideoArea() const { return m_pVideoArea; }
    // The view carrying the video, set once the video is bound; null before.
    VideoView* NativeView() const { return m_pNativeView; }
    void SetNativeView(VideoView* view) { m_pNativeView = view; }

public slots:
    void OnDisableVideoClicked();
    void playFullScreen();
    // Puts the video over the video area again.
    void updateMacPlayerView();
    void OnClosePressed();
    // The host's size changed (a window manager maximizes after showing).
    void OnSizeChanged();

private:
    void BuildLayout();
    void EnterFullScreen();
    void LeaveFullScreen();
    void StyleFullScreenButton(bool fullScreen);

    QLineEdit* m_pNameField;
    QLabel* m_pVideoArea;
    QLabel* m_pLikeCount;
    QPushButton* m_pLikeButton;
    QPushButton* m_pVideoButton;
    QPushButton* m_pFullScreenButton;
    QPointer<QWidgetFullSrcExt1> m_pHost; // made at the first full screen
    QString m_strName;
    QPointer<VideoView> m_pNativeView;
    QPointer<QWidget> m_pHomeParent;
    QSize m_normalSize;
    QPoint m_normalPos;
    bool m_bFullScreen = false;
    bool m_bPendingFullScreen = false;
    int m_dwUid;
    bool m_bTeacherTile = false;
};
