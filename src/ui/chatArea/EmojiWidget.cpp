/*
 * Builds the popup around one emoji grid. The constructor only styles the empty popup; the grid is
 * made by the first FillEmojiTable call, and until then Table() returns null. Each catalog code is
 * turned into a picture path there and becomes one cell.
 */
#include "ui/chatArea/EmojiWidget.h"

#include "ui/chatArea/EmojiCatalog.h"
#include "ui/chatArea/EmojiTable.h"

#include <QHBoxLayout>
#include <QScrollBar>

EmojiWidget::EmojiWidget(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    InitStyle();
}

EmojiWidget::~EmojiWidget()
{
    // Null if the grid was never filled, which delete accepts. Deleting a child widget also takes
    // it off its parent, so the base destructor does not delete it again.
    delete m_pEmojiTable;
}

void EmojiWidget::InitStyle()
{
    setWindowFlags(Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("EmojiWidget"));
    // Without this attribute a QWidget subclass does not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#EmojiWidget{background:#f7f7f7;border:0px;}"));
}

void EmojiWidget::FillEmojiTable()
{
    if (m_pEmojiTable)
        return;
    m_pEmojiTable = new EmojiTable;
    // Holds 30 cells for the catalog's 29 codes. All 6 rows are visible, so the table does not
    // reserve scroll bar width and measures 162 by 194 pixels. A longer catalog needs more rows
    // here.
    m_pEmojiTable->SetRowColumn(6, 5);
    m_pEmojiTable->SetCellSize(QSize(32, 32));
    m_pEmojiTable->SetIconSize(QSize(24, 24));
    m_pEmojiTable->SetMaxVisibleRows(6);
    m_pEmojiTable->ApplyLayout();
    m_pEmojiTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pEmojiTable->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:8px;background:rgba(0,0,0,0%);margin:0px,0px,0px,0px;"
        "padding-top:9px;padding-bottom:9px;}"
        "QScrollBar::handle:vertical{width:8px;background:rgba(0,0,0,25%); border-radius:4px;"
        "min-height:10;}"
        "QScrollBar::handle:vertical:hover{width:8px;background:rgba(0,0,0,50%); "
        "border-radius:4px;min-height:10;}"
        "QScrollBar::add-line:vertical{height:9px;width:8px;border-image:url(:/resource/"
        "selfstyle/scrollbar/3.png);subcontrol-position:bottom;}"
        "QScrollBar::sub-line:vertical{height:9px;width:8px;border-image:url(:/resource/"
        "selfstyle/scrollbar/1.png);subcontrol-position:top;}"
        "QScrollBar::add-line:vertical:hover{height:9px;width:8px;border-image:url(:/resource/"
        "selfstyle/scrollbar/4.png);subcontrol-position:bottom;}"
        "QScrollBar::sub-line:vertical:hover{height:9px;width:8px;border-image:url(:/resource/"
        "selfstyle/scrollbar/2.png);subcontrol-position:top;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgba(0,0,0,10%);"
        "border-radius:4px;}"));
    for (const QString& code : EmojiCatalog::Codes())
        m_pEmojiTable->AddEmoji(EmojiCatalog::PathOfCode(code), QString());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(1);
    // The table was made without a parent; adding it to this widget's layout makes it a child of
    // the popup.
    layout->addWidget(m_pEmojiTable);
}
