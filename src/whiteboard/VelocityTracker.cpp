/*
 * Reports left-button drags as changedDelta steps and lets them coast afterwards. The mouse
 * handlers take m_state from Idle through Pressed to Dragging; a release then returns to Idle or,
 * when a sampled speed is left, starts m_timer, whose ticks shrink m_ptSpeed until it is null.
 * Each mouse handler ignores the event first and accepts it only in certain states, so the event's
 * flag tells the caller whether the tracker took it.
 */
#include "whiteboard/VelocityTracker.h"

#include <QMouseEvent>
#include <QTimerEvent>

#include <algorithm>

namespace {

QPoint Position(const QMouseEvent* event)
{
    return event->localPos().toPoint();
}

// One step towards 0 after the limit; 0 stays 0.
int Slowed(int speed, int limit)
{
    // A speed beyond the limit is cut first: 100 with limit 64 becomes 64, then 63; -3 becomes -2.
    speed = std::clamp(speed, -limit, limit);
    return speed > 0 ? speed - 1 : speed < 0 ? speed + 1 : 0;
}

} // namespace

VelocityTracker::VelocityTracker(QObject* parent)
    : QObject(parent)
{
    m_clock.start();
}

void VelocityTracker::setThreshold(int pixels)
{
    if (pixels >= 0)
        m_dwThreshold = pixels;
}

void VelocityTracker::stop()
{
    m_state = Idle;
    m_ptSpeed = QPoint();
    m_timer.stop();
}

void VelocityTracker::mousePress(QMouseEvent* event)
{
    event->ignore();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_state == Coasting) {
        // The press that halts a coast stays ignored, unlike one from Idle; its position is kept
        // so that a drag can start from it.
        m_state = Halted;
        m_ptSpeed = QPoint();
        m_ptLast = Position(event);
        m_timer.stop();
    } else if (m_state == Idle) {
        event->accept();
        m_state = Pressed;
        m_ptLast = Position(event);
    }
}

void VelocityTracker::mouseMove(QMouseEvent* event)
{
    event->ignore();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint delta = Position(event) - m_ptLast;
    if (m_state == Pressed || m_state == Halted) {
        // One axis past the threshold is enough: with 10, a move of (11, 0) starts the drag and
        // (10, 10) does not. The first step then carries the whole distance since the press.
        if (std::abs(delta.x()) <= m_dwThreshold && std::abs(delta.y()) <= m_dwThreshold)
            return;
        m_clock.restart();
        m_state = Dragging;
        m_ptLastSampled = QPoint();
        m_ptLast = Position(event);
        event->accept();
        emit changedDelta(delta);
    } else if (m_state == Dragging) {
        event->accept();
        emit changedDelta(delta);
        m_ptLast = Position(event);
        if (m_clock.elapsed() > kSampleMs) {
            m_clock.restart();
            m_ptSpeed = delta - m_ptLastSampled;
            m_ptLastSampled = delta;
        }
    }
}

void VelocityTracker::mouseRelease(QMouseEvent* event)
{
    event->ignore();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_state == Pressed || m_state == Halted) {
        event->accept();
        m_state = Idle;
    } else if (m_state == Dragging) {
        event->accept();
        if (m_clock.elapsed() > kSampleMs)
            m_clock.restart();
        m_ptLast = Position(event);
        // Still null when the drag ended before a sample was taken; then nothing coasts.
        if (m_ptSpeed.isNull()) {
            m_state = Idle;
        } else {
            m_state = Coasting;
            if (!m_timer.isActive())
                m_timer.start(m_dwTicks, this);
        }
    }
}

void VelocityTracker::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    if (m_state != Coasting) {
        m_timer.stop();
        return;
    }
    m_ptSpeed = QPoint(Slowed(m_ptSpeed.x(), kMaxSpeed), Slowed(m_ptSpeed.y(), kMaxSpeed));
    emit changedDelta(m_ptSpeed);
    // A speed of 1 slows to 0, so the last tick emits a null delta before the state returns to
    // Idle.
    if (m_ptSpeed.isNull()) {
        m_state = Idle;
        m_timer.stop();
    }
}
