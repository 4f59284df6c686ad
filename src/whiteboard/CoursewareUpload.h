#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ClassServerProperty;
class MultipartBody;

// What the courseware upload sends and how it reads the answer; the page
// list's uploader asks for the files, posts and shows the outcome.
namespace CoursewareUpload {

enum Kind
{
    KindPages = 1,
    KindAudio = 2,
    KindVideo = 4
};

// The kind of an upload by the first file's suffix (any letter case):
// video, audio, else page pictures.
Kind KindOf(const QString& path);
// The kind's upload address from the server configuration.
QString Address(Kind kind, const ClassServerProperty& server);
// The key the answer names each new item by.
QString IdKey(Kind kind);

// The first of `paths` that cannot be opened for reading; empty when all
// can. Such a file would go out as an empty part, and the service would
// take an empty page as uploaded.
QString FirstUnreadable(const QStringList& paths);

// The form: one file part per file in order, then the room and the user.
void FillBody(MultipartBody& body, const QStringList& paths, const QString& roomId, int userId);

struct Reply
{
    enum Outcome
    {
        Refused, // not "SUCCESS": the user is told it failed
        Unreadable, // not JSON, or not an object: it failed too
        Accepted
    };
    Outcome outcome = Unreadable;
    QStringList ids; // the new items' ids, in the answer's order
};
Reply ParseReply(const QByteArray& body, Kind kind);

} // namespace CoursewareUpload
