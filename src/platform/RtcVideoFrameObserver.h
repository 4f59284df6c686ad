#pragma once

#include <QImage>

// Sees every remote video frame the engine renders. Called on the engine's
// video threads, concurrently with everything else: an observer keeps its
// own state safe.
class RtcVideoFrameObserver
{
public:
    virtual void OnRenderVideoFrame(qint64 uid, const QImage& frame) = 0;

protected:
    ~RtcVideoFrameObserver() = default;
};
