#pragma once

#include <QMetaType>
#include <QPoint>
#include <QString>

// Where a peer's laser pointer is (board units), on the page of
// presentationId; an empty id shows on any page.
struct LaserPoint
{
    QPoint pos;
    QString presentationId;
};

Q_DECLARE_METATYPE(LaserPoint)
