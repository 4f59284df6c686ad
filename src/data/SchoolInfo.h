/*
 * Holds one lesson's values as public members that Qt's property system also reads and writes by
 * name. No property has a change signal, so a view bound to one is not told when a member changes
 * later; fill the object before showing it. A QObject cannot be copied, so holders of a
 * SchoolInfoPtr share one lesson and see each other's changes.
 */
#pragma once

#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// One booked lesson of the current school, as the lobby lists it.
class SchoolInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString courseName MEMBER courseName)
    Q_PROPERTY(QString sessionName MEMBER sessionName)
    Q_PROPERTY(QString roomName MEMBER roomName)
    Q_PROPERTY(QString roomNo MEMBER roomNo)
    Q_PROPERTY(int roomType MEMBER roomType)
    Q_PROPERTY(QString roomPwd MEMBER roomPwd)
    Q_PROPERTY(QString teacherId MEMBER teacherId)
    Q_PROPERTY(QString teacherName MEMBER teacherName)
    Q_PROPERTY(QString courseTypeDesc MEMBER courseTypeDesc)
    Q_PROPERTY(QString className MEMBER className)
    Q_PROPERTY(QString snapShotUrl MEMBER snapShotUrl)
    Q_PROPERTY(QString headPath MEMBER headPath)
    Q_PROPERTY(QString recordUrl MEMBER recordUrl)
    Q_PROPERTY(qint64 startTm MEMBER startTm)
    Q_PROPERTY(qint64 endTm MEMBER endTm)
    Q_PROPERTY(int courseType MEMBER courseType)
    Q_PROPERTY(bool leaveStatus MEMBER leaveStatus)
    Q_PROPERTY(bool recordStatus MEMBER recordStatus)

public:
    SchoolInfo() = default;

    bool leaveStatus = false;
    bool recordStatus = false;
    // Seconds since 1970 UTC; 64 bits, so lessons after January 2038 fit.
    qint64 startTm = 0;
    qint64 endTm = 0;
    int courseType = 0;
    QString courseName;
    QString className;
    // Not declared as a property, so it is reached from C++ only.
    QString sessionId; // the service's id of the lesson
    QString sessionName;
    QString roomName;
    QString roomNo;
    int roomType = 0;
    QString roomPwd;
    QString teacherId;
    QString teacherName;
    QString courseTypeDesc;
    QString snapShotUrl;
    QString headPath;
    QString recordUrl;
};

using SchoolInfoPtr = QSharedPointer<SchoolInfo>;
// Lets a QVariant carry the pointer; the variant then shares ownership and keeps the lesson alive.
Q_DECLARE_METATYPE(SchoolInfoPtr)
