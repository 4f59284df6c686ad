/*
 * Carries five plain strings about a page, open both as public members and as Qt properties that
 * have no change signal.
 */
#pragma once

#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// One courseware page of a lesson and the whiteboard drawn over it.
class CourseWareInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString downloadPath MEMBER m_strDownloadPath)
    Q_PROPERTY(QString headPath MEMBER m_strHeadPath)
    Q_PROPERTY(QString urlPath MEMBER m_strUrlPath)
    Q_PROPERTY(QString presentationId MEMBER m_strPresentationId)
    Q_PROPERTY(QString whiteboardId MEMBER m_strWhiteboardId)

public:
    CourseWareInfo() = default;

    QString m_strDownloadPath;
    QString m_strHeadPath;
    QString m_strUrlPath;
    QString m_strPresentationId;
    QString m_strWhiteboardId;
};

using CourseWareInfoPtr = QSharedPointer<CourseWareInfo>;
// A QObject cannot be copied, so it is the shared pointer that a QVariant can hold.
Q_DECLARE_METATYPE(CourseWareInfoPtr)
