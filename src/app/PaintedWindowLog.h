#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Writes "<name> painted" to the debug log once a window has been painted
// after it was shown: the moment the user first sees it, which the start-up
// benchmark and a slow start's log are read up to. A showing that is hidden
// again before its first paint (the start-up prepares the login window that
// way) writes nothing.
class PaintedWindowLog : public QObject
{
    Q_OBJECT

public:
    PaintedWindowLog(QWidget* window, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Queued behind the paint, so that it runs once the painted pixels have
    // been handed to the window system.
    void LogPainted();

    QWidget* m_pWindow;
    QString m_strName;
    bool m_bAwaitingPaint = false;
};
