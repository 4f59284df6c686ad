#pragma once

#include "platform/WindowList.h"

#include <QColor>
#include <QMap>

// A window list that shows what it is given, for tests: each window's
// picture is a plain colour.
class FixedWindowList : public WindowList
{
public:
    QList<WindowDescription> Windows() override { return windows; }
    QPixmap Thumbnail(qint64 windowNumber, const QSize& size) override
    {
        if (!colours.contains(windowNumber))
            return QPixmap();
        QPixmap picture(size);
        picture.fill(colours.value(windowNumber));
        return picture;
    }

    QList<WindowDescription> windows;
    QMap<qint64, QColor> colours;
};
