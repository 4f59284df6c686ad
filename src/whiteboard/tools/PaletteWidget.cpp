/*
 * Runs the strip of tool buttons: it places them on the dock widget, restyles them as the tool or
 * colour changes, and turns hovering over two of them into requests to show or hide a popup. Its
 * own ShowPalette, ShapeBarChanged and ColorChanged signals are connected to its slots, so
 * emitting one is what updates the strip. m_dwShapeType remembers the highlighted tool, so the old
 * button can be reset when a new one is chosen. Hover events pass from eventFilter to
 * HoverChanged, which works with one timer per popup.
 */
#include "whiteboard/tools/PaletteWidget.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "data/DataManager.h"
#include "whiteboard/Shape.h"

#include <QDebug>
#include <QEvent>

namespace {

struct ButtonFace
{
    int toolCode;
    const char* plain;
    const char* hover;
};

// The tool buttons and their icons; the eraser's plain icon after a
// deselection is "eraser" (its first icon is "eraser_normal").
constexpr ButtonFace kFaces[] = {
    { ShapeRectangle, "rect", "rect_hover" },
    { ShapeLine, "line", "line_hover" },
    { ShapePen, "pencil", "pencil_hover" },
    { ShapeText, "text", "text_hover" },
    { ShapeEraser, "eraser", "eraser_hover" },
    { ToolLaserPointer, "magic_wand", "magic_wand_hover" },
    { ToolZoomIn, "zoom_in", "zoom_in_hover" },
    { ToolZoomOut, "zoom_out", "zoom_out_hover" },
};

const ButtonFace* FaceOf(int toolCode)
{
    for (const ButtonFace& face : kFaces) {
        if (face.toolCode == toolCode)
            return &face;
    }
    return nullptr;
}

QString ButtonStyle(const QString& image, const char* background, const QString& hover)
{
    QString style = QStringLiteral("QPushButton{image: url(:resource/whiteboard/%1/") + image
        + QStringLiteral(".png);background:") + QLatin1String(background)
        + QStringLiteral(";border:0px;}");
    // An empty hover name leaves the hover rule out, so the button keeps one icon; the colour
    // button is styled that way.
    if (!hover.isEmpty())
        style += QStringLiteral("QPushButton::hover{image: url(:resource/whiteboard/%1/") + hover
            + QStringLiteral(".png);background:rgba(137,137,137,0%);border:0px;}");
    return WithScaleLabel(style, Nexus::GetSettings());
}

const char kPlainBackground[] = "rgba(212,212,212,0%)";
const char kLitBackground[] = "rgba(137,137,137,0%)";

// The match is exact, alpha included: QColor(236, 38, 41) gives "color3", while the same red at
// half opacity or a shade off gives null.
const char* ColorImage(const QColor& color)
{
    static const std::pair<QColor, const char*> images[] = {
        { QColor(0, 0, 0), "color1" },
        { QColor(197, 197, 197), "color2" },
        { QColor(236, 38, 41), "color3" },
        { QColor(7, 166, 237), "color4" },
        { QColor(35, 178, 77), "color5" },
        { QColor(255, 228, 5), "color6" },
    };
    for (const auto& image : images) {
        if (image.first == color)
            return image.second;
    }
    return nullptr;
}

} // namespace

PaletteWidget::PaletteWidget(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("PALETTE_WIDGET"));
    for (QPushButton* button :
        { &buttonMagicWand, &buttonPencil, &buttonCharacter, &buttonLine, &buttonRect,
            &buttonEraser, &buttonClear, &buttonUndo, &buttonRedo, &buttonColorPanel })
        button->setCursor(Qt::PointingHandCursor);
    for (const ButtonFace& face : kFaces)
        StyleButton(face.toolCode, false);
    // Must follow the loop, which has just given the eraser its "eraser" icon.
    buttonEraser.setStyleSheet(ButtonStyle(
        QStringLiteral("eraser_normal"), kPlainBackground, QStringLiteral("eraser_hover")));
    buttonClear.setStyleSheet(
        ButtonStyle(QStringLiteral("clear"), kPlainBackground, QStringLiteral("clear_hover")));
    buttonUndo.setStyleSheet(
        ButtonStyle(QStringLiteral("cancel"), kPlainBackground, QStringLiteral("cancel_hover")));
    buttonRedo.setStyleSheet(
        ButtonStyle(QStringLiteral("renew"), kPlainBackground, QStringLiteral("renew_hover")));
    buttonColorPanel.setStyleSheet(
        ButtonStyle(QStringLiteral("color3"), kPlainBackground, QString()));

    connect(this, &PaletteWidget::ShowPalette, this, &PaletteWidget::OnShowPalette);
    connect(this, &PaletteWidget::ShapeBarChanged, this, &PaletteWidget::OnShapeBarChanged);
    connect(this, &PaletteWidget::ColorChanged, this, &PaletteWidget::OnColorChanged);
    // A started timer keeps asking until an enter stops it; hiding a hidden
    // popup does nothing.
    connect(&m_ColorBoxTimer, &QTimer::timeout, this, &PaletteWidget::HideColorBox);
    connect(&m_TextSelectTimer, &QTimer::timeout, this, &PaletteWidget::HideTextSelectBox);
    buttonColorPanel.installEventFilter(this);
    buttonCharacter.installEventFilter(this);
}

// Only remembers the popups and installs no event filter on them. Unless this widget is also made
// their filter, moving into a popup does not stop the timer that hides it.
void PaletteWidget::SetPopups(QWidget* colorBox, QWidget* textSelect)
{
    m_pColorBox = colorBox;
    m_pTextSelect = textSelect;
}

void PaletteWidget::OnShowPalette()
{
    if (!m_DockWidget)
        return;
    const DataManager* dataManager = Nexus::GetDataManager();
    const bool right = dataManager && (dataManager->Permission() & PermissionWhiteboard);
    // A change of parent hides a widget, hence the show() below. The size is set before the move
    // because the move centres by width(): in a dock 1000 pixels wide the 360 pixel strip starts
    // at x = 320.
    setParent(m_DockWidget);
    resize(right ? 360 : 0, 40);
    move((m_DockWidget->width() - width()) / 2, m_DockWidget->height() - height() - 10);
    setObjectName(QStringLiteral("PALETTE_WIDGET"));
    setStyleSheet(QStringLiteral("#PALETTE_WIDGET{background:#ffffff;border-radius:3px;}"));
    show();
    const std::pair<QPushButton*, const char*> tools[] = {
        { &buttonMagicWand, "魔棒" },
        { &buttonPencil, "画笔" },
        { &buttonCharacter, "文本工具<br>快捷方式:双击可<br>显示文本框" },
        { &buttonLine, "线" },
        { &buttonRect, "矩形" },
        { &buttonEraser, "橡皮擦<br>快捷方式:选中板书,单击可擦除" },
        { &buttonUndo, "后退" },
        { &buttonRedo, "前进" },
        { &buttonColorPanel, "颜色" },
    };
    // Matched to tools by index; adding a button means changing both arrays and the loop's count
    // of 9.
    const int xs[] = { 10, 46, 90, 130, 170, 210, 250, 290, 330 };
    for (int i = 0; i < 9; ++i) {
        if (right)
            PlaceButton(*tools[i].first, 24, xs[i], QString::fromUtf8(tools[i].second));
        else
            tools[i].first->hide();
    }
    // Past the strip's right end with the right, and at 10 in a strip of no
    // width without it: the zoom buttons never show.
    const int zoomX = right ? 370 : 10;
    PlaceButton(buttonZoomIn, 16, zoomX, QStringLiteral("放大"));
    PlaceButton(buttonZoomOut, 16, zoomX + 40, QStringLiteral("缩小"));
    show();
}

// A new parent hides the button, so show() has to come after setParent. The y position centres it
// in the strip: at a height of 40, a 24 pixel button sits at y = 8 and a 16 pixel one at y = 12.
void PaletteWidget::PlaceButton(QPushButton& button, int size, int x, const QString& tooltip)
{
    button.setParent(this);
    button.resize(size, size);
    button.setToolTip(tooltip);
    button.move(x, (height() - size) / 2);
    button.setFocusPolicy(Qt::NoFocus);
    button.show();
}

// Has to know the same codes as kFaces: StyleButton needs both a face and a button and skips a
// code that lacks either.
QPushButton* PaletteWidget::ButtonOf(int toolCode)
{
    switch (toolCode) {
    case ShapeRectangle:
        return &buttonRect;
    case ShapeLine:
        return &buttonLine;
    case ShapePen:
        return &buttonPencil;
    case ShapeText:
        return &buttonCharacter;
    case ShapeEraser:
        return &buttonEraser;
    case ToolLaserPointer:
        return &buttonMagicWand;
    case ToolZoomIn:
        return &buttonZoomIn;
    case ToolZoomOut:
        return &buttonZoomOut;
    default:
        return nullptr;
    }
}

// A highlighted tool shows its hover icon; a highlighted zoom button keeps
// its plain icon on the darker background.
void PaletteWidget::StyleButton(int toolCode, bool highlighted)
{
    const ButtonFace* face = FaceOf(toolCode);
    QPushButton* button = ButtonOf(toolCode);
    if (!face || !button)
        return;
    const bool zoom = toolCode == ToolZoomIn || toolCode == ToolZoomOut;
    const QString hover = QLatin1String(face->hover);
    const QString image = highlighted && !zoom ? hover : QLatin1String(face->plain);
    button->setStyleSheet(
        ButtonStyle(image, highlighted ? kLitBackground : kPlainBackground, hover));
}

// The zoom tools run with the surface's mouse tracking off. The old tool is undone before the new
// one is applied, so going from zoom in to zoom out turns tracking on, then off, and ends off; the
// other order would leave it on.
void PaletteWidget::OnShapeBarChanged(int toolCode)
{
    if (toolCode == m_dwShapeType)
        return;
    StyleButton(m_dwShapeType, false);
    if (m_dwShapeType == ToolZoomIn || m_dwShapeType == ToolZoomOut)
        SetSurfaceTracking(true);
    StyleButton(toolCode, true);
    if (toolCode == ToolZoomIn || toolCode == ToolZoomOut)
        SetSurfaceTracking(false);
    // Stored last, since the steps above still need the old tool.
    m_dwShapeType = toolCode;
}

// With tracking off, a Qt widget gets mouse moves only while a button is held down. A null pane,
// or one that is not a widget, ends in the log line.
void PaletteWidget::SetSurfaceTracking(bool on) const
{
    if (auto* surface = qobject_cast<QWidget*>(Nexus::GetPane(Nexus::Pane::WhiteBoardWidget)))
        surface->setAttribute(Qt::WA_MouseTracking, on);
    else
        qDebug() << "PaletteWidget: no drawing surface to set the mouse tracking of";
}

void PaletteWidget::OnColorChanged(const QColor& color)
{
    if (const char* image = ColorImage(color))
        buttonColorPanel.setStyleSheet(
            ButtonStyle(QLatin1String(image), kPlainBackground, QString()));
}

// A leave starts a one-second countdown and an enter on the button or its popup stops it. Leaving
// the button at 0 ms and entering the open popup at 300 ms therefore emits neither signal.
void PaletteWidget::HoverChanged(const Hover& hover, bool entered)
{
    qDebug() << "into" << hover.name << (entered ? "enter event" : "leave event");
    if (!entered) {
        hover.timer->start(1000);
        return;
    }
    hover.timer->stop();
    // hover.show points to a signal, so the call emits ShowColorBox or ShowTextSelectBox. Without
    // a popup nothing is asked for.
    if (hover.popup && hover.popup->isHidden())
        emit(this->*hover.show)();
}

bool PaletteWidget::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Enter && type != QEvent::Leave)
        return false;
    const bool entered = type == QEvent::Enter;
    if (watched == &buttonColorPanel || (watched && watched == m_pColorBox))
        HoverChanged({ &m_ColorBoxTimer, "buttonColorPanel::eventFilte:",
                         &PaletteWidget::ShowColorBox, m_pColorBox },
            entered);
    else if (watched == &buttonCharacter || (watched && watched == m_pTextSelect))
        HoverChanged({ &m_TextSelectTimer, "buttonCharacter::eventFilte:",
                         &PaletteWidget::ShowTextSelectBox, m_pTextSelect },
            entered);
    // False lets the event go on to the watched widget, which still needs it for its own hover
    // look.
    return false;
}
