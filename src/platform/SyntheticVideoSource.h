#pragma once

#include <QImage>
#include <QSize>

// Frames for a camera that does not exist: a plain picture in a colour of
// the participant's own, with a bar that sweeps across it, so that a
// moving picture shows the video flows.
class SyntheticVideoSource
{
public:
    // The next frame of participant `uid` at `size`.
    QImage NextFrame(qint64 uid, const QSize& size);

private:
    quint64 m_dwFrame = 0;
};
