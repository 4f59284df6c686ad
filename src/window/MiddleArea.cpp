/*
 * Builds and lays out the pane that holds the courseware list column, the board with its page
 * picture, and the drawing surface on that picture. SetupLayout is the common path: a role change
 * or the list button sets the layout mode and then runs it. It sizes the pane first, then the
 * column, list, board and palette, because later steps read sizes set by earlier ones. Page images
 * are fitted in PresentationSizeAdapte, which keeps picture and surface the same size. OnCleanUp
 * hides the pane and drops what belongs to the lesson, and a later UserRoleGet sets the mode anew.
 */
#include "window/MiddleArea.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "data/DataManager.h"
#include "whiteboard/CurveGenerate.h"
#include "whiteboard/Shape.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/FormPlacement.h"
#include "window/ClassroomGeometry.h"
#include "window/MainWindow.h"
#include "window/notices/MsgNotifyWindow.h"

#include <QDebug>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Used both to size the button and to centre it on the board, so a change here keeps the two in
// step.
constexpr QSize kListButton(18, 48);
// The fixed positions in LayoutTeachingButtons count on this height: the first button covers 10 to
// 45, and the second starts at 56.
constexpr int kButtonHeight = 36;
const char kEmptyListPage[] = ":/resource/courselist/coursebg.png";
const char kBlankPage[] = ":/resource/courselist/blank.png";

const char kAddBoardStyle[]
    = "QPushButton{background-color: #f2f2f2;border: 1px solid #f74945;border-radius: 2px;"
      "color: #ff554d;font:16px Microsoft YaHei;}"
      "QPushButton::hover{background-color: #f74945;border: 1px solid #f74945;"
      "border-radius: 2px;color: rgb(255,255,255);font:16px Microsoft YaHei;}";
const char kUploadStyle[]
    = "QPushButton{background-color: #f74945;border: 1px solid #f74945;border-radius: 3px;"
      "color: #ffffff;font:16px Microsoft YaHei;}"
      "QPushButton::hover{background-color: #ff9999;border: 1px solid #ff9999;"
      "border-radius: 3px;color: rgb(255,255,255);font:16px Microsoft YaHei;}";

} // namespace

// The initialisers run in the order the class declares the members. The column must come before
// its two buttons and the board before the picture, because each is passed on as a parent; the
// surface in turn needs the picture.
MiddleArea::MiddleArea(QWidget* parent)
    : QWidget(parent)
    , m_dwLayoutMode(ClassroomGeometry::LayoutList)
    , m_pListColumn(new QWidget(this))
    , m_pAddBoardButton(new QPushButton(m_pListColumn))
    , m_pUploadButton(new QPushButton(m_pListColumn))
    , m_pBoard(new QLabel(this))
    , m_pPagePicture(new DPIWidget4RectPixmap(m_pBoard))
    , m_pListButton(new QPushButton(m_pBoard))
    , m_whiteBoard(m_pPagePicture)
{
    // The style sheet selects by this object name, so the rule stays off the child widgets.
    // Renaming one without the other drops the style.
    setObjectName(QStringLiteral("midderArea"));
    setStyleSheet(QStringLiteral("#midderArea{border:0px solid blue;}"));
    m_pListColumn->setObjectName(QStringLiteral("m_vPresentationListArea"));
    m_pListColumn->setWindowFlag(Qt::FramelessWindowHint);
    m_pListColumn->setAttribute(Qt::WA_StyledBackground);
    m_pListColumn->setStyleSheet(
        QStringLiteral("#m_vPresentationListArea{background:#f5f6f7;border-right-width: 1px;"
                       "border-right-color: #dadbdc;border-right-style: solid;}"));
    m_pBoard->setObjectName(QStringLiteral("COURSE_BG_SHOW_AREA"));
    m_pBoard->setStyleSheet(
        QStringLiteral("#COURSE_BG_SHOW_AREA{background:#e8e9eb;border-right-width: 1px;"
                       "border-right-color: #dadbdc;border-right-style: solid;}"));
    m_pPagePicture->setObjectName(QStringLiteral("COURSE_SHOW_AREA"));
    m_pPagePicture->setStyleSheet(
        QStringLiteral("#COURSE_SHOW_AREA{background:rgba(255,255,255,0%);"
                       "color::rgba(102,102,102,80%);border:1px;}"));
    m_pListButton->setObjectName(QStringLiteral("listButton"));
    m_pListButton->setFixedSize(kListButton);
    m_pListButton->setCursor(Qt::PointingHandCursor);
    // Hidden until the pointer enters the board; eventFilter shows it, and for the student side
    // only.
    m_pListButton->hide();
    BuildTeachingButtons();
    SetUpWhiteBoard();
    SetUpPalette();
    SetUpPickers();
    SetUpPresentationList();

    connect(m_pListButton, &QPushButton::clicked, this, &MiddleArea::OnZoomInOutPresentList);
    // These signals are the area's entry points: emitting one runs the matching slot here. With
    // this object as receiver, an emit from another thread is queued to the area's own thread.
    connect(this, &MiddleArea::CleanUp, this, &MiddleArea::OnCleanUp);
    connect(this, &MiddleArea::UserRoleGet, this, &MiddleArea::OnUserRoleGet);
    connect(this, &MiddleArea::DestroyAvPlayer, this, &MiddleArea::OnDestroyAvPlayer);
    connect(this, &MiddleArea::SeekPos, this, &MiddleArea::OnSeekPos);
    // In this object's context, so a notice raised on another thread is
    // shown on the GUI thread.
    connect(this, &MiddleArea::ShowMsgNotifyWidget, this, &MiddleArea::ShowNotice);
    // Both filters end in eventFilter below, which tells the two apart by the watched object.
    m_pBoard->installEventFilter(this);
    m_PresentationList.installEventFilter(this);
}

// The page list, a member, goes before this object does: its last events
// must not reach the filter of a board area half taken apart.
MiddleArea::~MiddleArea()
{
    m_PresentationList.removeEventFilter(this);
}

// The upload belongs to the courseware list, which comes with its own
// pane; adding a whiteboard page is a request to the room.
void MiddleArea::BuildTeachingButtons()
{
    m_pAddBoardButton->setObjectName(QStringLiteral("addBoardButton"));
    m_pAddBoardButton->setText(QStringLiteral("添加白板"));
    m_pAddBoardButton->setStyleSheet(QString::fromUtf8(kAddBoardStyle));
    m_pUploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_pUploadButton->setText(QStringLiteral("上传课件"));
    m_pUploadButton->setStyleSheet(QString::fromUtf8(kUploadStyle));
    for (QPushButton* button : { m_pAddBoardButton, m_pUploadButton }) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
    }
    // The data manager is looked up at each click, not captured, so a click while there is none
    // does nothing.
    connect(m_pAddBoardButton, &QPushButton::clicked, this, [] {
        if (DataManager* dataManager = Nexus::GetDataManager())
            emit dataManager->AddWhiteBoard();
    });
}

// The surface lies over the page picture and is exactly its size: the
// picture's size is the board's size in pixels, for the surface and for
// every shape received.
void MiddleArea::SetUpWhiteBoard()
{
    m_whiteBoard.SetOwnerWidget(m_pPagePicture);
    // The model is used unchecked here and on the next line, so Nexus must already have it when a
    // MiddleArea is built.
    Nexus::GetWhiteboardModel()->SetPageView(m_pPagePicture);
    Nexus::GetWhiteboardModel()->GetCurveGenerate().set_widget(m_pPagePicture);
    m_whiteBoard.setWindowFlag(Qt::FramelessWindowHint);
    m_whiteBoard.setAttribute(Qt::WA_TranslucentBackground);
    m_whiteBoard.setObjectName(QStringLiteral("COURSE_PAINT_WIDGET"));
    m_whiteBoard.setStyleSheet(
        QStringLiteral("#COURSE_PAINT_WIDGET{background:rgb(255,255,255);}"));
}

void MiddleArea::SetUpPalette()
{
    PaletteWidget& palette = m_Palette;
    WhiteBoardWidget* surface = &m_whiteBoard;
    // The table takes slots without arguments only; a tool whose slot needs a value has to be
    // connected on its own, as the zoom buttons and pickers are.
    const std::pair<QPushButton*, void (WhiteBoardWidget::*)()> tools[] = {
        { &palette.buttonMagicWand, &WhiteBoardWidget::SetShape4LaserPointer },
        { &palette.buttonLine, &WhiteBoardWidget::SetShape4Line },
        { &palette.buttonRect, &WhiteBoardWidget::SetShape4Rect },
        { &palette.buttonPencil, &WhiteBoardWidget::SetShape4Pen },
        { &palette.buttonCharacter, &WhiteBoardWidget::SetShape4Text },
        { &palette.buttonClear, &WhiteBoardWidget::Reset },
        { &palette.buttonUndo, &WhiteBoardWidget::Undo },
        { &palette.buttonRedo, &WhiteBoardWidget::Redo },
        { &palette.buttonEraser, &WhiteBoardWidget::SetShape4Eraser },
    };
    for (const auto& tool : tools)
        connect(tool.first, &QPushButton::clicked, surface, tool.second);
    connect(&palette.buttonZoomIn, &QPushButton::clicked, this, &MiddleArea::OnPresentZoomIn);
    connect(&palette.buttonZoomOut, &QPushButton::clicked, this, &MiddleArea::OnPresentZoomOut);
    // The way back: the palette learns the current tool from the surface, so its marked button
    // follows what the surface reports and not merely what was clicked.
    connect(
        surface, &WhiteBoardWidget::ShapeTypeChanged, &palette, &PaletteWidget::OnShapeBarChanged);
    connect(&palette, &PaletteWidget::ShowColorBox, this, &MiddleArea::OnShowColorBox);
    connect(&palette, &PaletteWidget::HideColorBox, this, &MiddleArea::OnHideColorBox);
    connect(&palette, &PaletteWidget::ShowTextSelectBox, this, &MiddleArea::OnShowTextSelectBox);
    connect(&palette, &PaletteWidget::HideTextSelectBox, this, &MiddleArea::OnHideTextSelectBox);
    palette.hide();
}

// A pick reaches the surface's pen, the text box and the palette's icons.
void MiddleArea::SetUpPickers()
{
    // The palette also receives the events of both popups, since its own signals decide when they
    // are shown and hidden.
    m_ColorBoxWindow.installEventFilter(&m_Palette);
    m_TextSelectWindow.installEventFilter(&m_Palette);
    m_Palette.SetPopups(&m_ColorBoxWindow, &m_TextSelectWindow);
    connect(&m_ColorBoxWindow, &ColorBoxWindow::ColorPicked, this,
        [this](const QColor& color, const QString& name) {
            m_whiteBoard.SetPenColor(color, name);
            m_whiteBoard.GetTextEdit().setFontColor(name);
            m_Palette.OnColorChanged(color);
        });
    connect(&m_TextSelectWindow, &TextSelectWindow::SizePicked, this, [this](int size) {
        // Picking a size also selects the text tool, so the user can type at once without clicking
        // the text button.
        m_whiteBoard.SetShape4Text();
        m_whiteBoard.GetTextEdit().SetFontSize(size);
        m_Palette.OnShapeBarChanged(ShapeText);
    });
}

void MiddleArea::SetUpPresentationList()
{
    // The list is a value member and also a child of the column. Members are destroyed before the
    // base class deletes child widgets, so the list has left the column by the time the column is
    // deleted.
    m_PresentationList.setParent(m_pListColumn);
    // There are two PresentationSizeAdapte overloads, so the one taking a path has to be named
    // explicitly.
    connect(&m_PresentationList, &PresentationList::FitPage, this,
        qOverload<const QString&>(&MiddleArea::PresentationSizeAdapte));
    connect(m_pUploadButton, &QPushButton::clicked, &m_PresentationList,
        &PresentationList::UploadCourse);
}

MsgNotifyWindow* MiddleArea::NoticeWindow() const
{
    return m_pNoticeWindow.data();
}

void MiddleArea::ShowNotice(int code)
{
    // At most one notice exists. The guarded pointer is null if the last one has already been
    // deleted, and deleting null does nothing.
    delete m_pNoticeWindow.data();
    m_pNoticeWindow = new MsgNotifyWindow(this);
    m_pNoticeWindow->ShowDialog(code);
}

// The order matters. The pane's own size comes first, the buttons in the column are placed before
// the list that starts below them, and the strokes are refitted only after the board has given the
// picture its new size. The pane is shown last, with its parts in place.
void MiddleArea::SetupLayout(QWidget* mainWindow)
{
    qDebug() << "into MiddleArea::SetupLayout";
    if (!mainWindow) {
        qDebug() << "[Error], in MiddleArea::SetupLayout, _widget is NULL";
        return;
    }
    const ClassroomGeometry geometry = ClassroomGeometry::Of(mainWindow);
    AdoptChild(this, mainWindow);
    // With the move below, the bottom edge comes to strip + kStrip + (height - 2 * kStrip -
    // strip), which is the window's height less one kStrip.
    resize(geometry.board + geometry.list,
        mainWindow->height() - 2 * ClassroomGeometry::kStrip - geometry.strip);
    move(geometry.left, geometry.strip + ClassroomGeometry::kStrip);
    LayoutListColumn(geometry.list);
    LayoutPresentationList();
    LayoutBoard(geometry.list);
    RefitStrokes();
    LayoutPalette();
    qDebug() << "exit MiddleArea::SetupLayout";
    show();
}

void MiddleArea::LayoutPalette()
{
    // The dock widget has to be set before the palette is asked to show. The tool mark is then set
    // by hand, since a layout pass changes no tool and the surface has nothing to report.
    m_Palette.m_DockWidget = m_pBoard;
    m_Palette.OnShowPalette();
    m_Palette.OnShapeBarChanged(m_whiteBoard.ShapeType());
}

// Below the two teaching buttons when they show.
void MiddleArea::LayoutPresentationList()
{
    if (m_dwLayoutMode == ClassroomGeometry::LayoutBoardOnly)
        return;
    // isVisibleTo asks whether the button would show along with its column. Plain isVisible would
    // be false during the first layout, when the pane itself is not shown yet. With buttons, the
    // second covers 56 to 91, so the list starts at 91 + 11 = 102, ten clear pixels below.
    const int top = m_pUploadButton->isVisibleTo(m_pListColumn)
        ? m_pUploadButton->geometry().bottom() + 11
        : 10;
    m_PresentationList.UpdateUI(top, m_pListColumn);
    // Hidden again after each layout; eventFilter brings it back when the pointer enters the list.
    m_PresentationList.verticalScrollBar()->hide();
}

// While a shared medium is open the board is left as it is; otherwise it
// shows the row marked as the teacher's page, or else the room's page. A
// page the list no longer holds changes nothing.
CourseWareInfoPtr MiddleArea::PageToShow() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || !dataManager->m_strMediaId.get().isEmpty())
        return nullptr;
    // The marked row wins over the data manager's current page id, which is used only when no row
    // is marked.
    if (const PresentationItem* teacherPage = m_PresentationList.m_pTeacherPage)
        return dataManager->GetCourseWareById(teacherPage->m_strPresentationId);
    return dataManager->GetCourseWareById(dataManager->m_strCurPresentationId);
}

// Board-only is the one mode without the column; any other value, LayoutCleanedUp included, shows
// it.
void MiddleArea::LayoutListColumn(int listWidth)
{
    if (m_dwLayoutMode == ClassroomGeometry::LayoutBoardOnly) {
        m_pListColumn->resize(0, 0);
        m_pListColumn->hide();
        return;
    }
    m_pListColumn->setGeometry(0, 0, listWidth, height());
    const DataManager* dataManager = Nexus::GetDataManager();
    // Both the whiteboard permission bit and the teacher role are needed. Anyone else in list mode
    // gets the column without buttons, and the list moves up to 10.
    LayoutTeachingButtons(dataManager && (dataManager->Permission() & PermissionWhiteboard)
        && dataManager->m_dwUserRole == RoleTeacher);
    m_pListColumn->show();
}

void MiddleArea::LayoutTeachingButtons(bool shown)
{
    if (!shown) {
        m_pAddBoardButton->hide();
        m_pUploadButton->hide();
        return;
    }
    // Leaves about 15 pixels on each side. For a column 231 wide the buttons are 200 wide and x is
    // 31 / 2 = 15, with 16 left on the right, where the border is drawn.
    const int width = m_pListColumn->width() - 31;
    const int x = (m_pListColumn->width() - width) / 2;
    m_pAddBoardButton->setFixedSize(width, kButtonHeight);
    m_pAddBoardButton->move(x, 10);
    m_pUploadButton->setFixedSize(width, kButtonHeight);
    m_pUploadButton->move(x, 56);
    m_pAddBoardButton->show();
    m_pUploadButton->show();
}

// Takes the width the column leaves over. In board-only mode listWidth should match the hidden
// column, because the board starts at that x.
void MiddleArea::LayoutBoard(int listWidth)
{
    m_pBoard->setGeometry(listWidth, 0, width() - listWidth, height());
    m_pBoard->show();
    // A first size only: ShowRoomsPage normally replaces it with one fitted to the page image.
    m_pPagePicture->resize(m_pBoard->width() - 34, m_pBoard->height());
    m_pPagePicture->show();
    ShowRoomsPage();
    // Comes after the page so that the bar is raised above the picture.
    LayoutAudioBar();
    // The middle of the button lies half a kStrip below the middle of the board.
    m_pListButton->move(0, (height() + ClassroomGeometry::kStrip - kListButton.height()) / 2);
    StyleListButton();
    m_pListButton->hide();
}

// The page the room shows, whether the list is on screen or not. The board is
// first fitted for its new size with the empty-list page, which stays while
// the lesson has no page or its picture has not arrived yet. A shared medium
// keeps the board as it is.
void MiddleArea::ShowRoomsPage()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (dataManager && !dataManager->m_strMediaId.get().isEmpty())
        return;
    PresentationSizeAdapte(QString::fromLatin1(kEmptyListPage));
    if (m_PresentationList.Items().isEmpty())
        return;
    // A null page leaves the empty-list picture that was just fitted.
    if (const CourseWareInfoPtr page = PageToShow())
        m_PresentationList.OnRemoteTrunPage(page);
}

void MiddleArea::LayoutAudioBar()
{
    if (!m_pAudioMixPlayer)
        return;
    // Placed on each layout because the board's size may have changed. A widget added to a parent
    // already on screen stays hidden until shown, hence the explicit show for a new bar.
    m_pAudioMixPlayer->PlaceInArea();
    m_pAudioMixPlayer->show();
    m_pAudioMixPlayer->raise();
}

// The strokes' paths are fitted for a new board size once the board has
// it; for the same size they would come out the same.
void MiddleArea::RefitStrokes()
{
    // Compared with the picture's size, not the board's, as the strokes are drawn in the picture's
    // pixels.
    CurveGenerate* curves = CurveGenerate::get_instance(m_pPagePicture);
    if (curves && curves->canvas_size() != m_pPagePicture->size())
        curves->generate_all_bezier();
}

void MiddleArea::StyleListButton()
{
    // The image tells the button's two states apart: switch2 while the list is closed, switch1
    // otherwise. The name is joined on instead of passed to arg(), so that %1 is left for
    // WithScaleLabel.
    const QString image = m_dwLayoutMode == ClassroomGeometry::LayoutBoardOnly
        ? QStringLiteral("switch2.png")
        : QStringLiteral("switch1.png");
    m_pListButton->setStyleSheet(
        WithScaleLabel(QStringLiteral("QPushButton{image: url(:resource/courselist/%1/") + image
                + QStringLiteral(");border:0px;}"),
            Nexus::GetSettings()));
}

// Fits the image with its proportions kept, centres the picture, and gives the surface the same
// size. Each early return comes before the first change, so a bad image leaves picture and surface
// untouched.
void MiddleArea::PresentationSizeAdapte(const QString& path)
{
    qDebug() << "into MiddleArea::PresentationSizeAdapte,path:" << path;
    // A path ending in blank.png, in whatever folder, is replaced by the built-in blank page, so
    // no such file has to exist there.
    const QString file = path.section(QLatin1Char('/'), -1) == QLatin1String("blank.png")
        ? QString::fromLatin1(kBlankPage)
        : path;
    // Asks the reader for the size without loading the whole picture; a missing or unreadable file
    // gives an invalid size.
    const QSize image = QImageReader(file).size();
    if (!image.isValid()) {
        qDebug() << "in PresentationSizeAdapte, current pixmap is null";
        return;
    }
    // Both sides are used as divisors below.
    if (image.width() == 0 || image.height() == 0) {
        qDebug() << "in PresentationSizeAdapte,  pixmap size is size 0.";
        return;
    }
    // An accompaniment bar keeps its strip at the top: the page fits below.
    const int top = m_pAudioMixPlayer ? AudioMixPlayer::kHeight : 0;
    const int boardWidth = m_pBoard->width();
    const int boardHeight = m_pBoard->height() - top;
    // Tries the full width less 35 first. On a 1035 x 700 board a 1600 x 900 image gives h = 1000
    // * 900 / 1600 = 562 and w = 1600 * 562 / 900 = 999. Multiplying before dividing keeps the
    // integer rounding small.
    int h = (boardWidth - 35) * image.height() / image.width();
    int w = 0;
    if (h > boardHeight) {
        // Too tall for the board, so the height less 34 decides instead. On the same board an 800
        // x 1200 image first gives h = 1500, then w = 666 * 800 / 1200 = 444 and h = 1200 * 444 /
        // 800 = 666.
        w = (boardHeight - 34) * image.width() / image.height();
        h = image.height() * w / image.width();
    } else {
        w = image.width() * h / image.height();
    }
    m_pPagePicture->setGeometry((boardWidth - w) / 2, top + (boardHeight - h) / 2, w, h);
    m_pPagePicture->setImagePath(file);
    m_pPagePicture->show();
    m_pPagePicture->update();
    // Relative to the picture, so the origin is 0, 0. Size and position must follow the picture,
    // or strokes would no longer lie where they belong on the page.
    m_whiteBoard.setGeometry(0, 0, w, h);
    m_whiteBoard.show();
    emit m_whiteBoard.ScaleChanged(1.0);
    qDebug() << "exit MiddleArea::PresentationSizeAdapte";
}

void MiddleArea::PresentationSizeAdapte()
{
    PresentationSizeAdapte(QString());
}

void MiddleArea::OnUserRoleGet(int role)
{
    // Relies on the order of the role values: those below RoleStudent get the list.
    // OwnRoleIsStudentSide draws the same line, so the two have to change together.
    m_dwLayoutMode
        = role < RoleStudent ? ClassroomGeometry::LayoutList : ClassroomGeometry::LayoutBoardOnly;
    SetupLayout(Nexus::GetMainWindow());
}

// Switches between the two modes; after a clean-up the mode is neither of them and stays as it is.
// This pane is laid out before the main window is asked to refresh.
void MiddleArea::OnZoomInOutPresentList()
{
    if (m_dwLayoutMode == ClassroomGeometry::LayoutBoardOnly)
        m_dwLayoutMode = ClassroomGeometry::LayoutList;
    else if (m_dwLayoutMode == ClassroomGeometry::LayoutList)
        m_dwLayoutMode = ClassroomGeometry::LayoutBoardOnly;
    StyleListButton();
    SetupLayout(Nexus::GetMainWindow());
    if (auto* window = qobject_cast<MainWindow*>(Nexus::GetMainWindow()))
        window->OnLayoutRefresh();
}

void MiddleArea::AudioMixPlayerAdapte(const QString& path)
{
    qDebug() << "into AudioMixPlayerAdapte, path:" << path;
    // The old bar stops and leaves first, so two bars never share the board. RefitPage runs last
    // because the fitting reserves the strip only once the new bar is set.
    OnDestroyAudioMixPlayer();
    m_pAudioMixPlayer = new AudioMixPlayer(path, m_pBoard);
    m_pAudioMixPlayer->SetFilePath(path);
    LayoutAudioBar();
    RefitPage();
}

void MiddleArea::OnDestroyAudioMixPlayer()
{
    if (!m_pAudioMixPlayer)
        return;
    AudioMixPlayer* bar = m_pAudioMixPlayer;
    // Taking the bar off the board makes it vanish at once, while the object lives on until the
    // event loop deletes it. This slot serves the bar's own close button, and deleting the bar
    // directly would destroy it in the middle of its own signal.
    bar->setParent(nullptr);
    bar->stop();
    bar->deleteLater();
    // The guarded pointer would turn null only at the later deletion. It is cleared now because
    // RefitPage reads it to decide whether the strip is still taken.
    m_pAudioMixPlayer = nullptr;
    RefitPage();
}

// The page takes the room the accompaniment bar left or gives back.
void MiddleArea::RefitPage()
{
    // A hidden pane needs no fitting now, as SetupLayout does it before showing the pane again.
    if (isHidden())
        return;
    ShowRoomsPage();
    RefitStrokes();
}

// The accompaniment bar goes with the lesson: its file would go on sounding
// in the lobby (the engine's mixing outlives the channel), and the next
// lesson would show the last one's bar. The next lesson starts without a tool.
void MiddleArea::OnCleanUp()
{
    qDebug() << "into MiddleArea::OnCleanUp";
    // Hidden before the bar goes, so that the RefitPage call inside OnDestroyAudioMixPlayer
    // returns at once and does not load a page for a lesson that is over.
    hide();
    OnDestroyAudioMixPlayer();
    m_dwLayoutMode = ClassroomGeometry::LayoutCleanedUp;
    emit m_PresentationList.CleanUp();
    m_whiteBoard.SetShapeType(ToolNone);
    if (m_pNoticeWindow)
        emit m_pNoticeWindow->CleanUp();
    qDebug() << "exit MiddleArea::OnCleanUp";
}

// The popup's top edge 43 pixels above the button's; its left edge half
// its width left of the button's (with `centred`, centred over the button).
void MiddleArea::ShowPicker(PickerWindow& picker, int& showType, const QWidget& button,
    bool centred, const std::function<void()>& build)
{
    QWidget* window = Nexus::GetMainWindow();
    if (!window) {
        qDebug() << "MiddleArea: no main window to show a picker in";
        return;
    }
    // Built at the first showing, when there is a main window to be the parent. setParent resets
    // the window flags, so setFrameless has to follow it.
    if (showType == 0) {
        picker.setParent(window);
        picker.setFrameless();
        build();
    }
    // The build step may already have shown the popup, so isHidden alone would miss the first
    // placement. A popup that is already on screen is not moved.
    if (showType == 0 || picker.isHidden()) {
        // Both points are global, and their difference is the button's place in the window,
        // however deeply the button is nested.
        const QPoint origin = window->mapToGlobal(QPoint());
        const QPoint at = button.mapToGlobal(QPoint());
        // For a popup 100 wide over a button 40 wide, x is -50, or -(100 - 40) / 2 = -30 when
        // centred: it then spans -30 to 70, around the button's middle at 20.
        const int x = -(picker.width() - (centred ? button.width() : 0)) / 2;
        picker.move(at.x() - origin.x() + x, at.y() - origin.y() - 43);
    }
    picker.show();
    picker.raise();
    showType = 1;
}

void MiddleArea::OnPresentZoomIn() { }

void MiddleArea::OnPresentZoomOut() { }

void MiddleArea::OnSeekPos(int, bool) { }

void MiddleArea::OnDestroyAvPlayer() { }

void MiddleArea::HidePicker(PickerWindow& picker, int& showType)
{
    // A popup not on screen keeps its state. A hide request before the first showing thus leaves
    // 0, and the popup still gets built later.
    if (picker.isHidden())
        return;
    picker.hide();
    picker.lower();
    showType = 2;
}

void MiddleArea::OnShowColorBox()
{
    qDebug() << "into ShowBoxColor, m_dwColorBoxShowType:" << m_dwColorBoxShowType;
    // The size is set in the build step, which ShowPicker runs before it reads the popup's width
    // to place it.
    ShowPicker(m_ColorBoxWindow, m_dwColorBoxShowType, m_Palette.buttonColorPanel, false, [this] {
        m_ColorBoxWindow.initColorBox();
        m_ColorBoxWindow.showColorBox(QSize(100, 200));
    });
}

void MiddleArea::OnShowTextSelectBox()
{
    qDebug() << "into OnShowTextSelectBox, m_dwColorBoxShowType:" << m_dwTextSelectShowType;
    ShowPicker(m_TextSelectWindow, m_dwTextSelectShowType, m_Palette.buttonCharacter, true, [this] {
        m_TextSelectWindow.initTextSelectBox();
        m_TextSelectWindow.showTextSelectBox(QSize(100, 200));
    });
}

void MiddleArea::OnHideColorBox()
{
    HidePicker(m_ColorBoxWindow, m_dwColorBoxShowType);
}

void MiddleArea::OnHideTextSelectBox()
{
    HidePicker(m_TextSelectWindow, m_dwTextSelectShowType);
}

bool MiddleArea::OwnRoleIsStudentSide() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    // Without a data manager the role is unknown and counts as not student, so the list button
    // stays hidden.
    return dataManager && dataManager->m_dwUserRole >= RoleStudent;
}

// Only watches: the base class returns false, so presses and pointer events still reach the board
// and the list.
bool MiddleArea::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_pBoard || watched == &m_PresentationList)
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        // The slot is called by name, so this file needs no header of the left area; with no left
        // pane registered the press has no extra effect.
        if (QObject* left = Nexus::GetPane(Nexus::Pane::LeftArea))
            QMetaObject::invokeMethod(left, "HideUsrPermWidget");
    }
    // The list's scroll bar shows only while the pointer is over the list.
    if (watched == &m_PresentationList && (type == QEvent::Enter || type == QEvent::Leave))
        m_PresentationList.verticalScrollBar()->setVisible(type == QEvent::Enter);
    // The list button is a child of the board, so moving the pointer onto it is no Leave for the
    // board and the button stays clickable.
    if (watched == m_pBoard && OwnRoleIsStudentSide()) {
        if (event->type() == QEvent::Enter)
            m_pListButton->show();
        else if (event->type() == QEvent::Leave)
            m_pListButton->hide();
    }
    return QWidget::eventFilter(watched, event);
}
