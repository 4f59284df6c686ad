#pragma once

#include <QSharedPointer>
#include <QString>

// One mark a student set in the lesson, for the replay.
struct MarkInfo
{
    int state = 0;
    int offsetSeconds = 0; // since the lesson start
    QString text;
    QString id;
    QString presentationUrl; // the courseware page shown when it was set
};

using MarkInfoPtr = QSharedPointer<MarkInfo>;
