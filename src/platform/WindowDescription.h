#pragma once

#include <QRectF>
#include <QString>

// One window on the screen as the window list describes it.
struct WindowDescription
{
    bool shareable = true; // the window system lets others capture it
    QString ownerName; // the owning application's name; empty when unknown
    qint64 ownerPid = 0; // 0 when unknown
    QRectF bounds; // on the screen, in pixels
    qint64 windowNumber = 0; // the window system's id: the capture target
    int layer = 0; // front to back from 0
};
