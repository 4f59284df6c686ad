/*
 * Paints a button's icon centred, bypassing the style's button drawing.
 */
#include "window/participants/RightsIcon.h"

#include <QPainter>

RightsIcon::RightsIcon(QWidget* parent)
    : QPushButton(parent)
{
    // Neither Tab nor a click gives it the focus.
    setFocusPolicy(Qt::NoFocus);
}

void RightsIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    icon().paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}
