#pragma once

#include <QString>
#include <QtGlobal>

// The folder of received chat pictures is bounded: by size and by age,
// emptied oldest first. Peers choose what lands there (any number of
// pictures up to their caps), and nothing else ever empties it.
class PictureCache
{
public:
    static constexpr qint64 kMaxBytes = 200 * 1024 * 1024;
    static constexpr qint64 kMaxAgeSecs = 14 * 24 * 3600;

    explicit PictureCache(qint64 maxBytes = kMaxBytes, qint64 maxAgeSecs = kMaxAgeSecs);

    // Removes from `folder` every file older than the age limit, then the
    // oldest files (by when they were written) until the rest fit in the
    // size limit. Files still being written are the newest, and every file
    // is far smaller than the limit: they stay. Returns the files removed.
    int Trim(const QString& folder) const;

private:
    qint64 m_dwMaxBytes;
    qint64 m_dwMaxAgeSecs;
};
