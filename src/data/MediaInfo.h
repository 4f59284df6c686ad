#pragma once

#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// One audio or video medium the teacher shares with the room.
class MediaInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString urlPath MEMBER urlPath)
    Q_PROPERTY(QString mediaId MEMBER mediaId)

public:
    enum Type
    {
        TypeUnknown = 0,
        TypeAudio = 1,
        TypeVideo = 2,
    };
    enum PlayState
    {
        NotShared = 0,
        Playing = 1,
        Paused = 2,
    };

    MediaInfo() = default;
    // A new record with every value of `other` (records in the list are
    // never changed in place).
    static QSharedPointer<MediaInfo> Copy(const MediaInfo& other);

    int duration = 0;
    int mediaType = TypeUnknown;
    int playState = NotShared;
    int seek = 0; // position of the shared medium
    QString slidePath;
    QString urlPath;
    QString mediaId;
};

using MediaInfoPtr = QSharedPointer<MediaInfo>;
Q_DECLARE_METATYPE(MediaInfoPtr)
