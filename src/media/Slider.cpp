/*
 * Adds hover signals and click-to-jump to QSlider. A left press beside the handle is dealt with
 * here alone and never reaches the base class; other presses, and those on the handle, go to
 * QSlider, which does the dragging.
 */
#include "media/Slider.h"

#include <QDebug>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

Slider::Slider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    // Without tracking, Qt sends move events only while a button is held, and onHover would stay
    // silent on a plain hover.
    setMouseTracking(true);
}

void Slider::enterEvent(QEvent* event)
{
    emit onEnter();
    QSlider::enterEvent(event);
}

void Slider::leaveEvent(QEvent* event)
{
    emit onLeave();
    QSlider::leaveEvent(event);
}

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    const int length = style()->pixelMetric(QStyle::PM_SliderLength);
    const int x = event->pos().x();
    // Takes off half the handle so that the value belongs to its middle. With a handle of 11, a
    // width of 110 and a range of 0 to 100, x = 55 gives 50 of 100 steps, so 50; positions past
    // either end give the minimum or maximum.
    const int value = QStyle::sliderValueFromPosition(
        minimum(), maximum(), x - (length - 1) / 2, width() - length + 1, false);
    emit onHover(x, value);
    QSlider::mouseMoveEvent(event);
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    qDebug() << QStringLiteral("pressed (%1, %2)").arg(event->pos().x()).arg(event->pos().y());
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle
        = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (event->button() != Qt::LeftButton || handle.contains(event->pos())) {
        QSlider::mousePressEvent(event);
        return;
    }
    qDebug() << "accept";
    event->accept();
    const QRect groove
        = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const QPoint centre = handle.center() - handle.topLeft();
    const int position
        = (horizontal ? event->pos().x() - centre.x() : event->pos().y() - centre.y());
    const int start = horizontal ? groove.x() : groove.y();
    // The last place for the handle's leading edge at which it still fits: a groove from 0 to 109
    // and a handle of 10 give 100.
    const int end
        = horizontal ? groove.right() - handle.width() + 1 : groove.bottom() - handle.height() + 1;
    const int value = QStyle::sliderValueFromPosition(
        minimum(), maximum(), position - start, end - start, option.upsideDown);
    setSliderPosition(value);
    // Carries the position over into value() even when the slider's tracking is off.
    triggerAction(SliderMove);
    setRepeatAction(SliderNoAction);
    emit sliderMoved(value);
    emit sliderPressed();
}
