#include "media/VideoView.h"

#include <QPainter>

VideoView::VideoView(QWidget* parent)
    : QWidget(parent)
    , m_pSink(std::make_shared<VideoFrameSink>())
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_pSink->Attach(this);
}

VideoView::~VideoView()
{
    m_pSink->Detach();
}

void VideoView::paintEvent(QPaintEvent*)
{
    const QImage frame = m_pSink->TakeFrame();
    if (frame.isNull() || width() <= 0 || height() <= 0)
        return;
    // The part of the frame with the view's shape, centred.
    const QSize fitted = size().scaled(frame.size(), Qt::KeepAspectRatio);
    const QRect source(
        QPoint((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2),
        fitted);
    QPainter painter(this);
    painter.drawImage(rect(), frame, source);
    ++m_dwPainted;
}
