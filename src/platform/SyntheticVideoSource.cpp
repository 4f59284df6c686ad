/*
 * Draws video frames without a camera: a background colour derived from the uid, and a white bar
 * that a frame counter moves across.
 */
#include "platform/SyntheticVideoSource.h"

#include <QColor>
#include <QPainter>

namespace {

constexpr int kSweepFrames = 48; // two seconds at the lesson's 24 frames

QColor ColourOf(qint64 uid)
{
    return QColor::fromHsv(int((uid * 47) % 360), 110, 200);
}

} // namespace

QImage SyntheticVideoSource::NextFrame(qint64 uid, const QSize& size)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(ColourOf(uid));
    QPainter painter(&frame);
    const int bar = qMax(4, size.width() / 12);
    // At width 480 the bar is 40 wide and runs from 0 at frame 0 to 440 at frame 47, then starts
    // over.
    const int x = int((m_dwFrame % kSweepFrames) * (size.width() - bar) / (kSweepFrames - 1));
    painter.fillRect(x, 0, bar, size.height(), QColor(255, 255, 255, 200));
    ++m_dwFrame;
    return frame;
}
