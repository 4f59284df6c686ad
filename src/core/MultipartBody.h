#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A multipart/form-data body built in memory, so that a request can be sent
// again byte for byte when an attempt fails. The Content-Disposition texts
// are written exactly as given: the service's forms carry blanks around some
// of them.
class MultipartBody
{
public:
    MultipartBody();

    void AddText(const QString& disposition, const QByteArray& value);
    // The upload form's file part: " form-data; name="file"; filename="<name>" "
    // with the file's contents. A file that cannot be read is sent empty
    // (the caller checked it) and logged.
    void AddFile(const QString& path);

    QByteArray ContentType() const;
    QByteArray Bytes() const;

    // The content type of an uploaded file by its suffix (any letter case):
    // image/png, image/jpeg, audio/m4a (aac, mp3, m4a), video/mp4 (mp4, avi,
    // wav, rm), else application/<suffix>; a suffix that is no
    // plain word gives application/octet-stream.
    static QString FileContentType(const QString& suffix);
    // A file name as it stands between the quotes of a part header.
    static QByteArray QuotedFileName(const QString& fileName);

private:
    struct Part
    {
        QByteArray headers;
        QByteArray body;
    };

    QByteArray m_boundary;
    QList<Part> m_parts;
};
