/*
 * Fills a table with one ScreenShareItem per listed window and remembers the chosen one.
 * SetWindows and SetGrid have to come before RenderBySpecInfo, which places the items and takes
 * the first pictures. If any window could be given a picture of its own, a one-shot timer then
 * runs RetakePictures, which takes all pictures again and lets those redirects go.
 */
#include "media/ScreenShareTable.h"

#include "core/PeerText.h"
#include "core/Timings.h"
#include "media/ScreenShareItem.h"
#include "platform/WindowList.h"
#include "platform/WindowRedirect.h"

#include <QDebug>
#include <QHeaderView>
#include <QLabel>

namespace {

constexpr int kCellWidth = 160;
constexpr int kCellHeight = 120;
constexpr int kTitleWidth = 135;

const QString kTableStyle = QStringLiteral(
    "QTableWidget::item{background:#ffffff;margin:5px;padding:2px;border:1px solid #ffffff;"
    "border-radius:2px;}QTableWidget::item:hover{border:1px solid rgb(81,185,10);}"
    "QScrollBar:vertical{width:8px;background:transparent;margin:9px 0px 9px 0px;}"
    "QScrollBar::handle:vertical{background:rgba(0,0,0,25%);border-radius:4px;min-height:10px;}"
    "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,50%);}"
    "QScrollBar::sub-line:vertical{height:9px;subcontrol-position:top;"
    "border-image:url(:/resource/selfstyle/scrollbar/1.png);}"
    "QScrollBar::sub-line:vertical:hover{border-image:url(:/resource/selfstyle/scrollbar/2.png);}"
    "QScrollBar::add-line:vertical{height:9px;subcontrol-position:bottom;"
    "border-image:url(:/resource/selfstyle/scrollbar/3.png);}"
    "QScrollBar::add-line:vertical:hover{border-image:url(:/resource/selfstyle/scrollbar/4.png);}"
    "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgba(0,0,0,10%);}");

} // namespace

ScreenShareTable::ScreenShareTable(QWidget* parent)
    : QTableWidget(parent)
{
    setStyleSheet(kTableStyle);
    // Four columns of 160 fill the fixed width of 640 exactly, so a vertical scroll bar taking its
    // share would otherwise call up a horizontal one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_retake.setSingleShot(true);
    connect(&m_retake, &QTimer::timeout, this, &ScreenShareTable::RetakePictures);
}

// Defined here because the header only declares WindowRedirect, and destroying the unique_ptrs
// needs the full type.
ScreenShareTable::~ScreenShareTable() = default;

void ScreenShareTable::SetGrid(int rows, int columns)
{
    // Every step from a window's index to its cell divides by this, so it must not be zero.
    m_dwColumns = columns;
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRowCount(rows);
    setColumnCount(columns);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(kCellWidth);
    verticalHeader()->setDefaultSectionSize(kCellHeight);
    // A height of 450 shows three rows of 120 and part of a fourth, a hint that the list scrolls.
    setFixedSize(640, 450);
}

void ScreenShareTable::RenderBySpecInfo(WindowList& pictures)
{
    for (int i = 0; i < m_vWindows.size(); ++i) {
        const WindowDescription& window = m_vWindows[i];
        const QString owner = PeerText::Name(window.ownerName);
        const QString title = owner.isEmpty() ? QStringLiteral("未知程序") : owner;
        auto* cell = new QTableWidgetItem;
        cell->setToolTip(PeerText::ToolTip(title));
        // Row by row: with four columns, window 5 goes to row 1, column 1. The table owns the cell
        // and the item, and the row count from SetGrid must cover the whole list.
        setItem(i / m_dwColumns, i % m_dwColumns, cell);
        auto* item = new ScreenShareItem(this);
        item->SetTable(this);
        item->SetWindowNumber(window.windowNumber);
        item->SetTitle(title, kTitleWidth);
        setCellWidget(i / m_dwColumns, i % m_dwColumns, item);
        qDebug() << "into RenderBySpecInfo,and title:" << title;
        TakePicture(pictures, item);
    }
    KeepOwnPictures(pictures);
    show();
}

void ScreenShareTable::TakePicture(WindowList& pictures, ScreenShareItem* item)
{
    QLabel* image = item->ImageLabel();
    image->setPixmap(pictures.Thumbnail(item->WindowNumber(), image->size()));
}

// The screen holds only the front window's pixels where windows overlap.
// A redirected window gets a picture of its own, which its program fills
// when it repaints: the second pictures show the windows themselves.
void ScreenShareTable::KeepOwnPictures(WindowList& pictures)
{
    m_vOwnPictures.clear();
    for (const WindowDescription& window : qAsConst(m_vWindows)) {
        // A null result means this window has no picture of its own. If that holds for all of
        // them, the timer stays off and the first pictures remain.
        if (auto kept = pictures.KeepOwnPicture(window.windowNumber))
            m_vOwnPictures.push_back(std::move(kept));
    }
    if (!m_vOwnPictures.empty())
        m_retake.start(Timings::Instance().sharePictureRetakeMs.load());
}

void ScreenShareTable::RetakePictures()
{
    WindowList& pictures = WindowList::Instance();
    for (int i = 0; i < m_vWindows.size(); ++i) {
        // Uses the same index order as RenderBySpecInfo; a cell without a thumbnail is passed
        // over.
        if (ScreenShareItem* item = ItemAt(i))
            TakePicture(pictures, item);
    }
    // Let go only after the loop, since the second pictures depend on the redirects still being
    // held.
    m_vOwnPictures.clear();
}

void ScreenShareTable::SetSelectedItem(ScreenShareItem* item)
{
    // The item has highlighted itself before calling here, so pressing the chosen one again must
    // not clear it. The QPointer reads null once an earlier item was destroyed.
    if (m_pSelected && m_pSelected != item)
        m_pSelected->SetSelected(false);
    m_pSelected = item;
}

ScreenShareItem* ScreenShareTable::ItemAt(int index) const
{
    return qobject_cast<ScreenShareItem*>(cellWidget(index / m_dwColumns, index % m_dwColumns));
}
