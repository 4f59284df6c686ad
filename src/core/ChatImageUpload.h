#pragma once

#include <QByteArray>
#include <QString>

// The chat picture upload: a multipart POST of the file with the room and
// user ids, answered with the stored image's id and file name.
namespace ChatImageUpload {

struct Result
{
    bool ok = false;
    QString fileName;
    QString imageId;
};

// Judges the service's reply: "returncode" must be the string "SUCCESS" and
// "data" an array whose first object names the image.
Result ParseReply(const QByteArray& reply);

// Uploads and waits (as long as bytes keep moving) on the calling thread.
Result Upload(const QString& url, const QString& path, const QString& roomId, int userId);

} // namespace ChatImageUpload
