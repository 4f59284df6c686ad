#pragma once

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// One school of the user, as the lobby's school selector lists it.
class SchoolListInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString schoolId MEMBER schoolId)
    Q_PROPERTY(QString schoolName MEMBER schoolName)
    Q_PROPERTY(QString schoolProfile MEMBER schoolProfile)

public:
    SchoolListInfo() = default;

    QString schoolId; // also the key of the school map
    QString schoolName;
    QString schoolProfile;
};

using SchoolListInfoPtr = QSharedPointer<SchoolListInfo>;
// Ordered by school id as text, so the selector always lists the schools in
// that order, whatever order the service answered in.
using SchoolListInfoMap = QMap<QString, SchoolListInfoPtr>;
Q_DECLARE_METATYPE(SchoolListInfoPtr)
