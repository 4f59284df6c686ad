#pragma once

#include "whiteboard/surface/WhiteBoardWidget.h"
#include "media/AudioMixPlayer.h"

#include <QPointer>
#include <QWidget>

class DPIWidget4RectPixmap;
class MsgNotifyWindow;
class QLabel;
class QPushButton;

// The board area between the left and the right column: the courseware
// list column of the teaching side (layout mode 2) and the board with the
// page picture. It is also the classroom's notice channel: every part of
// the client shows a notice by emitting ShowMsgNotifyWidget(code) on the
// registered board area.
class MiddleArea : public QWidget
{
    Q_OBJECT

public:
    explicit MiddleArea(QWidget* parent = nullptr);

    // A ClassroomGeometry::LayoutMode.
    int LayoutMode() const { return m_dwLayoutMode; }
    // Places the area and its parts for `mainWindow`; logs and does nothing
    // without one.
    void SetupLayout(QWidget* mainWindow);
    // Fits the page image at `path` into the board; an image that cannot be
    // read, or has no size, leaves the board as it was.
    void PresentationSizeAdapte(const QString& path);
    // The notice on screen; null once none is.
    MsgNotifyWindow* NoticeWindow() const;
    DPIWidget4RectPixmap* PagePicture() const { return m_pPagePicture; }
    // The drawing surface, laid over the page picture.
    WhiteBoardWidget& WhiteBoard() { return m_whiteBoard; }
    // The accompaniment file's bar along the board's bottom; null when none.
    AudioMixPlayer* AudioBar() const { return m_pAudioMixPlayer; }

signals:
    // Shows a notice (NoticeCodes.h), replacing the one on screen. Emitted
    // from any thread; the notice is shown on the GUI thread.
    void ShowMsgNotifyWidget(int code);
    void CleanUp();
    // A shared medium was closed by the room (the media player comes later).
    void DestroyAvPlayer();
    // The own role is known: the layout mode follows it.
    void UserRoleGet(int role);

public slots:
    void OnUserRoleGet(int role);
    // The list button: the list column is shown or hidden, and every area is
    // laid out again for the new width.
    void OnZoomInOutPresentList();
    void OnCleanUp();
    // A bar for the accompaniment file at `path`, in place of the one there
    // was (which stops).
    void AudioMixPlayerAdapte(const QString& path);
    // The bar's close button: the bar stops and goes.
    void OnDestroyAudioMixPlayer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ShowNotice(int code);

private:
    void BuildTeachingButtons();
    void SetUpWhiteBoard();
    void LayoutListColumn(int listWidth);
    void LayoutTeachingButtons(bool shown);
    void LayoutBoard(int listWidth);
    void StyleListButton();
    bool OwnRoleIsStudentSide() const;

    int m_dwLayoutMode;
    QPointer<MsgNotifyWindow> m_pNoticeWindow;
    QPointer<AudioMixPlayer> m_pAudioMixPlayer;
    QWidget* m_pListColumn;
    QPushButton* m_pAddBoardButton;
    QPushButton* m_pUploadButton;
    QLabel* m_pBoard;
    DPIWidget4RectPixmap* m_pPagePicture;
    QPushButton* m_pListButton;
    WhiteBoardWidget m_whiteBoard;
};
