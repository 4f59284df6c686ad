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
    if (event->size() != m_toldSize)
        emit sizeChanged();
}

void QWidgetFullSrcExt1::closeEvent(QCloseEvent* event)
{
    emit closePressed();
    QWidget::closeEvent(event);
}
