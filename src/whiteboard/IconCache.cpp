#include "whiteboard/IconCache.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

namespace IconCache {

namespace {

struct Entry
{
    // Only the small copy is kept: the pictures themselves are big.
    QPixmap pixmap;
    // The file as it was read: a file written again under the same path (a
    // page fetched once more, or in the next lesson) is read again.
    QDateTime modified;
    qint64 size = -1;
};

QHash<QString, Entry>& Icons()
{
    static QHash<QString, Entry> icons;
    return icons;
}

} // namespace

QPixmap GetPixmap(const QString& path, QSize size)
{
    const QFileInfo file(path);
    auto it = Icons().find(path);
    if (it == Icons().end() || it->modified != file.lastModified() || it->size != file.size()) {
        Entry entry;
        QImageReader reader(path);
        if (reader.size().isValid())
            reader.setScaledSize(reader.size().scaled(size, Qt::KeepAspectRatio));
        entry.pixmap = QPixmap::fromImage(reader.read());
        entry.modified = file.lastModified();
        entry.size = file.size();
        it = Icons().insert(path, entry);
    }
    return it->pixmap;
}

void Remove(const QString& path)
{
    Icons().remove(path);
}

} // namespace IconCache
