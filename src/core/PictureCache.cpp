/*
 * Walks the folder's files once from newest to oldest, keeps them while they are young enough and
 * fit the size limit, and deletes the rest.
 */
#include "core/PictureCache.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

PictureCache::PictureCache(qint64 maxBytes, qint64 maxAgeSecs)
    : m_dwMaxBytes(maxBytes)
    , m_dwMaxAgeSecs(maxAgeSecs)
{
}

int PictureCache::Trim(const QString& folder) const
{
    // Newest first: what is kept is counted from the front.
    const QFileInfoList files = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Time);
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-m_dwMaxAgeSecs);
    qint64 kept = 0;
    bool full = false; // from here on, everything older goes too
    int removed = 0;
    qint64 freed = 0;
    for (const QFileInfo& file : files) {
        // Stays set once a file does not fit, so a small older file is not kept in place of a
        // newer one: with a limit of 100, sizes 60, 50 and 10 keep only the 60.
        full = full || kept + file.size() > m_dwMaxBytes;
        if (!full && file.lastModified().toUTC() >= oldest) {
            kept += file.size();
            continue;
        }
        // A file that cannot be deleted counts neither as removed nor as kept.
        if (QFile::remove(file.filePath())) {
            ++removed;
            freed += file.size();
        }
    }
    if (removed > 0)
        qDebug() << "PictureCache: removed" << removed << "files," << freed << "bytes, from"
                 << folder << "; kept" << kept << "bytes";
    return removed;
}
