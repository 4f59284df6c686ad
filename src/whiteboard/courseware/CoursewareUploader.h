#pragma once

#include "whiteboard/CoursewareUpload.h"

#include <QStringList>

class PresentationList;

// One courseware upload of the page list: the user picks files, they go out
// in one multipart request, and the reply is awaited in a nested loop (the
// classroom stays live meanwhile). Accepted page pictures become placeholder
// rows with a progress ring until the room announces the converted pages.
class CoursewareUploader
{
public:
    explicit CoursewareUploader(PresentationList& list);

    void Run();

private:
    QStringList ChooseFiles() const;
    bool Post(const QStringList& paths, CoursewareUpload::Kind kind, QByteArray* reply);
    void AddPlaceholders(const QStringList& presentationIds);
    static void Notice(int code);

    PresentationList& m_list;
};
