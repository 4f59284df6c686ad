#pragma once

#include "media/AudioMixPlayer.h"
#include "whiteboard/courseware/PresentationList.h"
#include "whiteboard/surface/WhiteBoardWidget.h"
#include "whiteboard/tools/ColorBoxWindow.h"
#include "whiteboard/tools/PaletteWidget.h"
#include "whiteboard/tools/TextSelectWindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class DPIWidget4RectPixmap;
class MsgNotifyWindow;
class QLabel;
class QPushButton;

// The board area between the left and the right column: the courseware
// list column of the teaching side (layout mode 2) and the board with the
// page picture. Notices are raised through it too
// (ShowMsgNotifyWidget(code)), since it is the one pane every lesson has
// and any part of the client can reach it through the registry.
class MiddleArea : public QWidget
{
    Q_OBJECT

public:
    explicit MiddleArea(QWidget* parent = nullptr);
    ~MiddleArea() override;

    // A ClassroomGeometry::LayoutMode.
    int LayoutMode() const { return m_dwLayoutMode; }
    // Places the area and its parts for `mainWindow`; logs and does nothing
    // without one.
    void SetupLayout(QWidget* mainWindow);
    // The notice on screen; null once none is.
    MsgNotifyWindow* NoticeWindow() const;
    DPIWidget4RectPixmap* PagePicture() const { return m_pPagePicture; }
    // The drawing surface, laid over the page picture.
    WhiteBoardWidget& WhiteBoard() { return m_whiteBoard; }
    // The accompaniment file's bar along the board's bottom; null when none.
    AudioMixPlayer* AudioBar() const { return m_pAudioMixPlayer; }
    PaletteWidget& Palette() { return m_Palette; }
    PresentationList& Presentations() { return m_PresentationList; }
    ColorBoxWindow& ColorBox() { return m_ColorBoxWindow; }
    TextSelectWindow& TextSelectBox() { return m_TextSelectWindow; }

signals:
    // Shows a notice (NoticeCodes.h), replacing the one on screen. Emitted
    // from any thread; the notice is shown on the GUI thread.
    void ShowMsgNotifyWidget(int code);
    void CleanUp();
    // A shared medium was closed by the room.
    void DestroyAvPlayer();
    // A shared medium's position. Nothing emits it.
    void SeekPos(int position, bool play);
    // The own role is known: the layout mode follows it.
    void UserRoleGet(int role);

public slots:
    // Fits the page image at `path` into the board; an image that cannot be
    // read, or has no size, leaves the board as it was.
    void PresentationSizeAdapte(const QString& path);
    // Without a page there is nothing to fit: it is logged, and the board
    // stays as it was.
    void PresentationSizeAdapte();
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
    // The palette's pickers: built on the first hover, placed above their
    // buttons, shown and hidden as the palette's hover logic asks.
    void OnShowColorBox();
    void OnHideColorBox();
    void OnShowTextSelectBox();
    void OnHideTextSelectBox();
    // The palette's zoom buttons, a shared medium's seek and its closing:
    // the board keeps the page fitted, and the shared audio bar follows its
    // own file, so none of them changes the board area.
    void OnPresentZoomIn();
    void OnPresentZoomOut();
    void OnSeekPos(int position, bool play);
    void OnDestroyAvPlayer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void ShowNotice(int code);

private:
    void BuildTeachingButtons();
    void SetUpWhiteBoard();
    void SetUpPalette();
    void SetUpPickers();
    void SetUpPresentationList();
    void LayoutPalette();
    void LayoutPresentationList();
    void ShowPicker(PickerWindow& picker, int& showType, const QWidget& button, bool centred,
        const std::function<void()>& build);
    static void HidePicker(PickerWindow& picker, int& showType);
    void LayoutListColumn(int listWidth);
    void LayoutTeachingButtons(bool shown);
    void LayoutBoard(int listWidth);
    void ShowRoomsPage();
    void LayoutAudioBar();
    void RefitStrokes();
    void RefitPage();
    void StyleListButton();
    CourseWareInfoPtr PageToShow() const;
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
    ColorBoxWindow m_ColorBoxWindow;
    TextSelectWindow m_TextSelectWindow;
    PaletteWidget m_Palette;
    PresentationList m_PresentationList;
    // 0 before the first showing, 1 shown, 2 hidden again.
    int m_dwColorBoxShowType = 0;
    int m_dwTextSelectShowType = 0;
};
