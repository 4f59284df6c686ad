#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

class QMouseEvent;

// Turns a left-button drag into scroll steps, and the drag's last speed
// into a coast that slows by one pixel per axis at each tick until it
// stops. A press while coasting halts it.
class VelocityTracker : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        Idle,
        Pressed,
        Dragging,
        Coasting,
        Halted
    };

    explicit VelocityTracker(QObject* parent = nullptr);

    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void setInterval(int ms) { m_dwTicks = ms; }
    // Ignored when negative.
    void setThreshold(int pixels);
    int threshold() const { return m_dwThreshold; }
    bool isScrolling() const { return m_state == Dragging || m_state == Coasting; }
    void stop();
    int state() const { return m_state; }

signals:
    void changedDelta(const QPoint& delta);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The speed is sampled at most this often while dragging.
    static constexpr int kSampleMs = 100;
    static constexpr int kMaxSpeed = 64;

    int m_state = Idle;
    int m_dwThreshold = 10;
    QPoint m_ptLast;
    QPoint m_ptLastSampled;
    QPoint m_ptSpeed;
    QElapsedTimer m_clock;
    int m_dwTicks = 20;
    QBasicTimer m_timer;
};
