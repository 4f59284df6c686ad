/*
 * Shows one emoji picture and, when pressed, hands its path to the chat pane found through Nexus;
 * without that pane a press does nothing.
 */
#include "ui/chatArea/EmojiItem.h"

#include "app/Nexus.h"
#include "ui/chatArea/ChatWidget.h"

EmojiItem::EmojiItem(const QString& path, const QSize& size)
    : m_strEmojiPath(path)
{
    setContentsMargins(3, 3, 3, 3);
    resize(size);
    setImagePath(path);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QLabel:hover{border: 0px solid rgb(111, 156, 207);color: "
                                 "rgb(2, 65, 132);background: rgba(255, 255, 255, 0);}"));
}

void EmojiItem::mousePressEvent(QMouseEvent*)
{
    if (auto* chat = qobject_cast<ChatWidget*>(Nexus::GetPane(Nexus::Pane::ChatWidget)))
        chat->SendEmoji(m_strEmojiPath);
}

void EmojiItem::enterEvent(QEvent* event)
{
    // Moves the picture one pixel right and up; the margins still add up to 6 each way, so its
    // area keeps its size.
    setContentsMargins(4, 2, 2, 4);
    DPIWidget4RectPixmap::enterEvent(event);
}

void EmojiItem::leaveEvent(QEvent* event)
{
    setContentsMargins(3, 3, 3, 3);
    DPIWidget4RectPixmap::leaveEvent(event);
}
