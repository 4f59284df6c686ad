#pragma once

#include "data/SchoolInfo.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

// Turns the lesson objects of the service's lesson lists into SchoolInfo
// records. A key is read only when it has the expected JSON type, so a
// number sent as text (or the other way round) leaves its field at its
// initial value; an element that is not an object still gives a record.
class LessonReader
{
public:
    enum Kind
    {
        Upcoming, // reads "isLeave"
        Past, // reads "recordingUrl" and "recordingStatus" instead
    };

    // `pictureFolder`: where lesson pictures are kept (a lesson's picture
    // goes into "avatar/<lesson id>/" inside it). `defaultPictureUrl`: the
    // picture of a lesson whose answer names none.
    LessonReader(const QString& pictureFolder, const QString& defaultPictureUrl);

    SchoolInfoPtr Read(const QJsonValue& element, Kind kind) const;
    QList<SchoolInfoPtr> ReadAll(const QJsonArray& lessons, Kind kind) const;

    // The local file of a lesson's picture. Both names come from the
    // service, so each is made a single safe path component; the file name
    // is the one the download client stores the picture under.
    QString HeadPath(const QString& sessionId, const QString& snapShotUrl) const;

    // The path of the picture shown for a lesson without one of its own, on
    // the service's picture host.
    static QString DefaultPicturePath();

private:
    QString m_strPictureFolder;
    QString m_strDefaultPictureUrl;
};
