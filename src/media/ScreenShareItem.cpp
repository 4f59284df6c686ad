/*
 * Draws one thumbnail cell and turns mouse presses into a choice. A pressed item highlights itself
 * and then reports to its table, which takes the highlight off the item chosen before. A double
 * click goes through the same press path before the table emits ShareRequested.
 */
#include "media/ScreenShareItem.h"

#include "core/Utilities.h"
#include "media/ScreenShareTable.h"

#include <QLabel>

namespace {

const QString kItemStyle = QStringLiteral(
    "#ScreenShareItem QLabel{border:1px solid #ffffff;border-radius: 2px;background:#ffffff;}"
    "#ScreenShareItem QLabel:hover{border:1px solid rgb(81,185,10);border-radius: 2px;"
    "background:#ffffff;}");
const QString kTitleStyle
    = QStringLiteral("border:0px solid red;color:rgb(51,51,51);font:12px Microsoft YaHei;");
const QString kSelectedTitleStyle
    = QStringLiteral("border:0px solid red;color:rgb(255,255,255);font:12px Microsoft YaHei;");

} // namespace

ScreenShareItem::ScreenShareItem(QWidget* parent)
    : QWidget(parent)
    , m_pImage(new QLabel(this))
    , m_pTitle(new QLabel(this))
{
    resize(160, 120);
    // This size is also the one the table asks thumbnails for, so changing it changes the pictures
    // too.
    m_pImage->setGeometry(2, 0, 144, 84);
    m_pTitle->setGeometry(1, 90, 140, 15);
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pTitle->setTextFormat(Qt::PlainText); // another program's name
    // Has to match the "#ScreenShareItem" selector in kItemStyle, or those rules apply to nothing.
    setObjectName(QStringLiteral("ScreenShareItem"));
    setStyleSheet(kItemStyle);
    m_pTitle->setStyleSheet(kTitleStyle);
    m_pImage->setStyleSheet(QStringLiteral("border:0px solid blue;"));
    show();
}

void ScreenShareItem::SetTitle(const QString& title, int width)
{
    m_pTitle->setText(ElideToWidth(m_pTitle->font(), title, width));
}

void ScreenShareItem::SetSelected(bool selected)
{
    if (selected) {
        setStyleSheet(QStringLiteral("border:0px solid red;background:rgb(81,185,10);"));
        // The title has a sheet of its own, so it is switched along with the background: white on
        // green, dark on white.
        m_pTitle->setStyleSheet(kSelectedTitleStyle);
    } else {
        setStyleSheet(
            QStringLiteral("border:1px solid #ffffff;border-radius: 2px;background:#ffffff;"));
        m_pTitle->setStyleSheet(kTitleStyle);
    }
}

void ScreenShareItem::mousePressEvent(QMouseEvent*)
{
    SetSelected(true);
    if (m_pTable)
        m_pTable->SetSelectedItem(this);
}

void ScreenShareItem::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Makes sure this item is the table's selected one before ShareRequested goes out.
    mousePressEvent(event);
    if (m_pTable)
        emit m_pTable->ShareRequested();
}
