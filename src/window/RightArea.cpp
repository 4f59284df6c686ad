#include "window/RightArea.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "widgets/FormPlacement.h"
#include "window/ClassroomGeometry.h"

#include <QDebug>

namespace {

// What the chat keeps of the column below one or two tiles: its tabs, its
// buttons, its input and a log tall enough for a few messages. Two tiles
// stacked three quarters of a wide column high would leave it next to
// nothing (a student's column at 1366 x 768 kept 85 pixels: no log, the
// input cut); 200 pixels still left the log some 80, a line or two.
constexpr int kChatLeastHeight = 300;

} // namespace

RightArea::RightArea(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("RIGHT_AREA"));
    setStyleSheet(QStringLiteral("#RIGHT_AREA{background-color:%1;border-left-width: 0px;"
                                 "border-left-color: red;border-left-style: solid;}")
                      .arg(QStringLiteral("#FAFBFC")));
    connect(this, &RightArea::CleanUp, this, &RightArea::OnCleanUp);
}

RightArea::~RightArea()
{
    qDebug() << "into RightArea::~RightArea";
}

void RightArea::SetupLayout(QWidget* mainWindow)
{
    qDebug() << "into RightArea::SetupLayout";
    const ProfileSettings* settings = Nexus::GetSettings();
    if (settings && settings->m_bReEnterPending)
        return;
    if (!mainWindow) {
        qDebug() << "[Error], in RightArea::SetupLayout, _widget is NULL";
        return;
    }
    const ClassroomGeometry geometry = ClassroomGeometry::Of(mainWindow);
    AdoptChild(this, mainWindow);
    resize(geometry.right, mainWindow->height() - ClassroomGeometry::kStrip);
    move(mainWindow->width() - geometry.right, ClassroomGeometry::kStrip);
    LayoutPlayer(ClassroomGeometry::VideoTiles(), geometry.right);
    LayoutChat(ClassroomGeometry::VideoTiles(), geometry.right);
    qDebug() << "exit RightArea::SetupLayout";
    show();
}

// One or two tiles stack in the pane, each three quarters of the column's
// width high as far as the chat keeps its room below; from three on they
// move to the strip across the top and the pane keeps its size.
int RightArea::StackedTilesHeight(int tiles, int columnWidth) const
{
    const int stacked = int(columnWidth * 0.75) * qMax(1, tiles);
    return qMax(0, qMin(stacked, height() - kChatLeastHeight));
}

void RightArea::LayoutPlayer(int tiles, int columnWidth)
{
    if (tiles <= 2) {
        AdoptChild(&m_player, this);
        m_player.setGeometry(0, 0, columnWidth, StackedTilesHeight(tiles, columnWidth));
        m_player.setObjectName(QStringLiteral("_NV_PLAYER_"));
        m_player.setStyleSheet(
            QStringLiteral("#_NV_PLAYER_{background:%1;color:rgba(102,102,102,80%); "
                           "border-radius:4px;border-bottom-width: 1px;border-bottom-color: "
                           "#e5e5e5;border-bottom-style: solid;}")
                .arg(QStringLiteral("#FAFBFC")));
        m_player.show();
        emit m_player.PlayerSizeAdjust();
    }
    emit m_player.Teacher().UpdateUI();
    m_player.show();
}

// The chat starts under the video pane: under the one or two tiles
// stacked; from three tiles on (they move to the strip across the top) a
// quarter of the column's height down.
void RightArea::LayoutChat(int tiles, int columnWidth)
{
    const int top = tiles <= 2 ? StackedTilesHeight(tiles, columnWidth) : height() / 4;
    m_chatWidget.UpdateUI(top, this);
    m_chatWidget.show();
}

void RightArea::OnCleanUp()
{
    qDebug() << "into RightArea::OnCleanUp";
    m_player.OnCleanUp();
    m_chatWidget.OnCleanUp();
}
