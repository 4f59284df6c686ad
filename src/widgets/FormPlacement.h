#pragma once

#include "widgets/ResizeFollower.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <type_traits>

// Builds one child of a form laid out at fixed pixel positions: named,
// placed, and (for buttons and labels) given its text.
template <typename T>
T* PlaceFormChild(
    QWidget* parent, const char* name, const QRect& geometry, const QString& text = QString())
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_base_of_v<QLabel, T>)
        widget->setText(text);
    return widget;
}

// Moves a child to `y`, centred across its parent's width.
inline void PlaceCentred(QWidget* child, int y)
{
    child->move((child->parentWidget()->width() - child->width()) / 2, y);
}

// Moves `child` to the middle of `host`, whose child it is.
inline void CentreOver(QWidget* child, QWidget* host)
{
    child->move((host->width() - child->width()) / 2, (host->height() - child->height()) / 2);
}

// Makes `child` a child of `parent` unless it already is one: setting the
// same parent again would hide the child and move nothing.
inline void AdoptChild(QWidget* child, QWidget* parent)
{
    if (child->parentWidget() != parent)
        child->setParent(parent);
}

// The first half of a popup that one button both opens and closes: a shown
// popup is hidden and the answer is false; otherwise it becomes a child of
// `host` (when there is one), centred over it (and again whenever the host
// changes size while it is shown), and the answer is true: the caller
// fills it, raises and shows it.
inline bool PrepareToggledPopup(QWidget* popup, QWidget* host)
{
    if (!popup->isHidden()) {
        popup->lower();
        popup->hide();
        return false;
    }
    if (host) {
        AdoptChild(popup, host);
        CentreOver(popup, host);
        ResizeFollower::Attach(popup, [popup] {
            if (QWidget* parent = popup->parentWidget())
                CentreOver(popup, parent);
        });
    }
    return true;
}
