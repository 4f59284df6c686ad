/*
 * Filters one window's events: a show arms a flag, and the next paint clears it and queues the log
 * line, so later repaints stay silent until another show.
 */
#include "app/PaintedWindowLog.h"

#include <QDebug>
#include <QEvent>
#include <QWidget>

PaintedWindowLog::PaintedWindowLog(QWidget* window, const QString& name)
    : QObject(window)
    , m_pWindow(window)
    , m_strName(name)
{
    // The window is also the parent, so this object dies with it.
    window->installEventFilter(this);
}

bool PaintedWindowLog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pWindow)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        m_bAwaitingPaint = true;
        break;
    case QEvent::Hide:
        m_bAwaitingPaint = false;
        break;
    case QEvent::Paint:
        if (m_bAwaitingPaint) {
            m_bAwaitingPaint = false;
            QMetaObject::invokeMethod(this, &PaintedWindowLog::LogPainted, Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    // False lets the window handle the event as usual.
    return false;
}

void PaintedWindowLog::LogPainted()
{
    qDebug().noquote() << m_strName << "painted";
}
