/*
 * Hides a popup on Escape or on a press elsewhere in its window, using one event filter in two
 * places. The filter stays on the popup, whose Show and Hide events add it to the application and
 * take it off again; the application-wide filter is the one that judges presses and keys.
 */
#include "widgets/PopupDismissal.h"

#include <QCoreApplication>
#include <QKeyEvent>

PopupDismissal::PopupDismissal(QWidget* popup, const QList<QWidget*>& keptApart)
    : QObject(popup)
    , m_pPopup(popup)
{
    for (QWidget* widget : keptApart)
        m_keptApart << widget;
    popup->installEventFilter(this);
    // A popup already on screen sends no Show event to start the watch.
    if (popup->isVisible())
        QCoreApplication::instance()->installEventFilter(this);
}

bool PopupDismissal::IsInside(const QWidget* widget) const
{
    return widget == m_pPopup || m_pPopup->isAncestorOf(widget);
}

bool PopupDismissal::IsKeptApart(const QWidget* widget) const
{
    for (const QPointer<QWidget>& kept : m_keptApart) {
        // The pointer turns null when its widget is deleted, and such an entry is skipped.
        if (kept && (widget == kept || kept->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool PopupDismissal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pPopup) {
        if (event->type() == QEvent::Show)
            QCoreApplication::instance()->installEventFilter(this);
        else if (event->type() == QEvent::Hide)
            QCoreApplication::instance()->removeEventFilter(this);
        return false;
    }
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // Only widgets of the popup's own window count, so a press in a separate dialog leaves it
    // open.
    if (!widget || m_pPopup->isHidden() || widget->window() != m_pPopup->window())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Hiding on a press of the toggle button could let the click that follows open the popup
        // again.
        if (!IsInside(widget) && !IsKeptApart(widget))
            m_pPopup->hide();
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
            return false;
        m_pPopup->hide();
        // Escape is consumed here, so it does not also close a surrounding dialog.
        return true;
    default:
        return false;
    }
}
