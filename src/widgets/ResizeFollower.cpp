/*
 * Uses one event filter on two widgets: on the popup to notice a new parent, and on the current
 * parent to notice its resizes. The follower is a child of the popup and is deleted with it.
 */
#include "widgets/ResizeFollower.h"

#include <QEvent>

void ResizeFollower::Attach(QWidget* popup, std::function<void()> place)
{
    // Only direct children count, so a follower belonging to a popup nested inside this one is not
    // taken for its own.
    if (auto* follower = popup->findChild<ResizeFollower*>(QString(), Qt::FindDirectChildrenOnly)) {
        follower->m_place = std::move(place);
        return;
    }
    new ResizeFollower(popup, std::move(place));
}

ResizeFollower::ResizeFollower(QWidget* popup, std::function<void()> place)
    : QObject(popup)
    , m_pPopup(popup)
    , m_place(std::move(place))
{
    popup->installEventFilter(this);
    Watch(popup->parentWidget());
}

void ResizeFollower::Watch(QWidget* host)
{
    if (m_pHost == host)
        return;
    // The old host must lose the filter first. The QPointer is null if that host has been
    // destroyed meanwhile.
    if (m_pHost)
        m_pHost->removeEventFilter(this);
    m_pHost = host;
    if (host)
        host->installEventFilter(this);
}

bool ResizeFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pPopup && event->type() == QEvent::ParentChange)
        Watch(m_pPopup->parentWidget());
    else if (watched == m_pHost && event->type() == QEvent::Resize && !m_pPopup->isHidden())
        m_place();
    return QObject::eventFilter(watched, event);
}
