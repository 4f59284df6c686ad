#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>

// One participant's video as the engine hands it over: the latest frame,
// and the view that shows it. The engine presents frames on its own threads
// while the view paints on the GUI thread, so everything here is under one
// lock. A view attaches itself and must detach before it goes: from then on
// frames are kept but nobody is asked to repaint.
class VideoFrameSink
{
public:
    // Any thread. The attached view is asked once to repaint, however many
    // frames arrive before it paints.
    void Present(const QImage& frame);
    // GUI thread: the latest frame, for painting; a repaint may be asked for
    // again from here on.
    QImage TakeFrame();
    // The number of frames presented so far.
    quint64 FrameCount() const;

    // GUI thread. `view` gets update() called, queued, on a new frame.
    void Attach(QObject* view);
    void Detach();
    QObject* View() const;

private:
    mutable QMutex m_mutex;
    QImage m_frame;
    QObject* m_pView = nullptr;
    bool m_bRepaintAsked = false;
    quint64 m_dwFrames = 0;
};
