#include "widgets/QtMaterialOverlayWidget.h"

#include <QEvent>

QtMaterialOverlayWidget::QtMaterialOverlayWidget(QWidget* parent)
    : QPushButton(parent)
{
    // Covers the parent now, as one made when first needed goes over a
    // parent laid out long before, and follows its every move or resize.
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(coverGeometry());
    }
}

QRect QtMaterialOverlayWidget::coverGeometry() const
{
    const QWidget* widget = parentWidget();
    return widget ? QRect(0, 0, widget->width(), widget->height()) : QRect();
}

bool QtMaterialOverlayWidget::event(QEvent* event)
{
    QWidget* widget = parentWidget();
    if (widget) {
        if (event->type() == QEvent::ParentAboutToChange) {
            widget->removeEventFilter(this);
        } else if (event->type() == QEvent::ParentChange) {
            widget->installEventFilter(this);
            setGeometry(coverGeometry());
        }
    }
    return QPushButton::event(event);
}

bool QtMaterialOverlayWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        setGeometry(coverGeometry());
        break;
    case QEvent::MouseButtonPress:
        click();
        break;
    default:
        break;
    }
    return QPushButton::eventFilter(watched, event);
}
