#include "whiteboard/IconCache.h"

#include <QHash>
#include <QIcon>

namespace IconCache {

namespace {

QHash<QString, QIcon>& Icons()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

} // namespace

QPixmap GetPixmap(const QString& path, QSize size)
{
    auto it = Icons().find(path);
    if (it == Icons().end()) {
        QIcon icon;
        icon.addFile(path, size, QIcon::Normal, QIcon::Off);
        it = Icons().insert(path, icon);
    }
    return it->pixmap(size, QIcon::Normal, QIcon::Off);
}

void Remove(const QString& path)
{
    Icons().remove(path);
}

} // namespace IconCache
