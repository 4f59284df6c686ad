#include "core/MultipartBody.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

MultipartBody::MultipartBody()
{
    m_boundary
        = "boundary_.oOo._" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

void MultipartBody::AddText(const QString& disposition, const QByteArray& value)
{
    m_parts.append({ "Content-Disposition: " + disposition.toUtf8() + "\r\n", value });
}

void MultipartBody::AddFile(const QString& path)
{
    const QFileInfo info(path);
    qDebug() << "defaultHeader:" << QStringLiteral("application/") + info.suffix()
             << ",_fileSuffix:" << info.suffix();
    QFile file(path);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    else
        qWarning() << "MultipartBody: cannot read" << path << "- sending an empty file part";
    const QByteArray headers = "Content-Type: " + FileContentType(info.suffix()).toUtf8()
        + "\r\nContent-Disposition:  form-data; name=\"file\"; filename=\""
        + QuotedFileName(info.fileName()) + "\" \r\n";
    m_parts.append({ headers, contents });
}

QByteArray MultipartBody::ContentType() const
{
    return "multipart/form-data; boundary=\"" + m_boundary + "\"";
}

QByteArray MultipartBody::Bytes() const
{
    QByteArray bytes;
    for (const Part& part : m_parts)
        bytes += "--" + m_boundary + "\r\n" + part.headers + "\r\n" + part.body + "\r\n";
    bytes += "--" + m_boundary + "--\r\n";
    return bytes;
}

QByteArray MultipartBody::QuotedFileName(const QString& fileName)
{
    // As browsers write it: a quote or a line break would end the quoted
    // name, or the header, early.
    QByteArray name = fileName.toUtf8();
    name.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return name;
}

QString MultipartBody::FileContentType(const QString& suffix)
{
    // A suffix is part of a header line: one with anything but letters,
    // digits and "+-." has no type of its own.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9+.-]*$"));
    if (!token.match(suffix).hasMatch())
        return QStringLiteral("application/octet-stream");
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    // The service's converters take every sound as m4a and every film
    // (and a wav) as mp4.
    for (const char* audio : { "aac", "mp3", "m4a" }) {
        if (lower == QLatin1String(audio))
            return QStringLiteral("audio/m4a");
    }
    for (const char* video : { "mp4", "avi", "wav", "rm" }) {
        if (lower == QLatin1String(video))
            return QStringLiteral("video/mp4");
    }
    qDebug() << "use default file part";
    return QStringLiteral("application/%1").arg(suffix);
}
