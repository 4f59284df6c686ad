/*
 * Asks Nexus for the pane on each call, so a later layout sees the current width and font; a
 * missing pane gives the fallback.
 */
#include "ui/chatArea/ChatPaneMetrics.h"

#include "app/Nexus.h"

#include <QApplication>
#include <QWidget>

namespace ChatPaneMetrics {

int Width(int fallback)
{
    const auto* pane = qobject_cast<QWidget*>(Nexus::GetPane(Nexus::Pane::ChatWidget));
    return pane ? pane->width() : fallback;
}

QFont MessageFont()
{
    const auto* board = qobject_cast<QWidget*>(Nexus::GetPane(Nexus::Pane::WhiteBoardWidget));
    return board ? board->font() : QApplication::font();
}

} // namespace ChatPaneMetrics
