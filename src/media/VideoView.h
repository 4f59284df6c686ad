#pragma once

#include "platform/VideoFrameSink.h"

#include <QWidget>

#include <memory>

// Shows one participant's video: the engine presents frames to the view's
// sink on its own threads, and the view paints the latest one. A camera
// fills the view and loses what does not fit; a shared window is shown
// whole, with bars where its shape differs from the view's, since its
// edges hold what the sharer wants seen. Without a frame it paints
// nothing, so what lies beneath shows.
class VideoView : public QWidget
{
    Q_OBJECT

public:
    explicit VideoView(QWidget* parent = nullptr);
    ~VideoView() override;

    std::shared_ptr<VideoFrameSink> Sink() const { return m_pSink; }
    // Frames painted so far.
    quint64 PaintedFrames() const { return m_dwPainted; }
    void SetShowWhole(bool whole);
    bool ShowsWhole() const { return m_bWhole; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<VideoFrameSink> m_pSink;
    quint64 m_dwPainted = 0;
    bool m_bWhole = false;
};
