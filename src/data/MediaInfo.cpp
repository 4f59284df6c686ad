/*
 * Copies field by field into a new object, because a QObject cannot be copied; a field added to
 * MediaInfo must be added here too.
 */
#include "data/MediaInfo.h"

QSharedPointer<MediaInfo> MediaInfo::Copy(const MediaInfo& other)
{
    auto copy = QSharedPointer<MediaInfo>::create();
    copy->duration = other.duration;
    copy->mediaType = other.mediaType;
    copy->playState = other.playState;
    copy->seek = other.seek;
    copy->slidePath = other.slidePath;
    copy->urlPath = other.urlPath;
    copy->mediaId = other.mediaId;
    return copy;
}
