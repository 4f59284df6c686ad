/*
 * Paints the frame its sink holds, either whole with black bars or cropped to fill the view.
 */
#include "media/VideoView.h"

#include <QPainter>

VideoView::VideoView(QWidget* parent)
    : QWidget(parent)
    , m_pSink(std::make_shared<VideoFrameSink>())
{
    // Qt must go on drawing what lies beneath, because paintEvent may leave the view untouched.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_pSink->Attach(this);
}

VideoView::~VideoView()
{
    // Others may still share the sink after the view is gone, so it must forget the view here.
    m_pSink->Detach();
}

void VideoView::SetShowWhole(bool whole)
{
    if (whole == m_bWhole)
        return;
    m_bWhole = whole;
    update();
}

namespace {

// `inner`'s shape at its largest inside `outer`, centred there.
QRect Centred(const QSize& outer, const QSize& inner, Qt::AspectRatioMode mode)
{
    const QSize shaped = inner.scaled(outer, mode);
    return QRect(QPoint((outer.width() - shaped.width()) / 2, (outer.height() - shaped.height()) / 2),
        shaped);
}

} // namespace

void VideoView::paintEvent(QPaintEvent*)
{
    const QImage frame = m_pSink->TakeFrame();
    if (frame.isNull() || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    if (m_bWhole) {
        painter.fillRect(rect(), Qt::black);
        painter.drawImage(Centred(size(), frame.size(), Qt::KeepAspectRatio), frame);
    } else {
        // Crops the source: a 640 x 480 frame in a 160 x 90 view uses 640 x 360 from row 60 on.
        painter.drawImage(rect(), frame, Centred(frame.size(), size(), Qt::KeepAspectRatio));
    }
    ++m_dwPainted;
}
