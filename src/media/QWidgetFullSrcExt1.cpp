#include "media/QWidgetFullSrcExt1.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QResizeEvent>

QWidgetFullSrcExt1::QWidgetFullSrcExt1(QWidget* parent)
    : QWidget(parent)
{ }

void QWidgetFullSrcExt1::keyPressEvent(QKeyEvent* event)
{
    const bool fullScreen = windowState() & Qt::WindowFullScreen;
    qDebug() << "time:" << QDateTime::currentDateTime()
             << "into QWidgetFullSrc::keypressEvent key ==" << event->key()
             << (fullScreen ? "true" : "false");
    if (event->key() == Qt::Key_Escape && fullScreen)
        emit pressEsc();
    QWidget::keyPressEvent(event);
}

void QWidgetFullSrcExt1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window's own size, not the event's: when the window manager sends
    // two sizes in quick succession, the first event may arrive after the
    // window already has the second, and the second then sends none.
    if (size() != m_toldSize)
        emit sizeChanged();
}

void QWidgetFullSrcExt1::closeEvent(QCloseEvent* event)
{
    emit closePressed();
    QWidget::closeEvent(event);
}
