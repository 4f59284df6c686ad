/*
 * Gives a widget a grey drop shadow, on request only at a scale factor of exactly 1.0.
 */
#include "widgets/PopupShadow.h"

#include "core/ProfileSettings.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

void AddPopupShadow(QWidget* widget)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::gray);
    shadow->setBlurRadius(5);
    // The widget takes ownership of the effect and deletes any earlier one.
    widget->setGraphicsEffect(shadow);
}

void AddPopupShadowIfUnscaled(QWidget* widget, const ProfileSettings* settings)
{
    if (settings && settings->m_dScaleFactor == 1.0)
        AddPopupShadow(widget);
}
