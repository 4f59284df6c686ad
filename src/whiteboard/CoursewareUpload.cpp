/*
 * Picks the address for a batch of courseware files, fills the multipart form and turns the
 * service's JSON answer into an outcome with ids. The functions share no state; what ties them
 * together is the Kind, which selects both the address and the key ParseReply looks for, so one
 * upload must use the same value for both. FillBody doesn't report a file that fails to open, so
 * FirstUnreadable has to run before it.
 */
#include "whiteboard/CoursewareUpload.h"

#include "core/ClassServerProperty.h"
#include "core/MultipartBody.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace CoursewareUpload {

Kind KindOf(const QString& path)
{
    // Only the text after the last dot counts: "unit.1.MP4" gives "mp4", and a name without a dot
    // gives an empty suffix and ends as KindPages.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("avi")
        || suffix == QLatin1String("wmv") || suffix == QLatin1String("rm"))
        return KindVideo;
    if (suffix == QLatin1String("aac") || suffix == QLatin1String("mp3")
        || suffix == QLatin1String("m4a"))
        return KindAudio;
    return KindPages;
}

QString Address(Kind kind, const ClassServerProperty& server)
{
    switch (kind) {
    case KindVideo:
        return server.m_strVideoMultiURL;
    case KindAudio:
        return server.m_strAudioMultiURL;
    default:
        return server.m_strPresentationMultiURL;
    }
}

QString IdKey(Kind kind)
{
    // Audio and video answers share one key, though their upload addresses differ.
    return kind == KindPages ? QStringLiteral("presentationId") : QStringLiteral("mediaId");
}

QString FirstUnreadable(const QStringList& paths)
{
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "in uploadCourse, cannot read" << path << file.errorString();
            return path;
        }
    }
    return QString();
}

void FillBody(MultipartBody& body, const QStringList& paths, const QString& roomId, int userId)
{
    for (const QString& path : paths)
        body.AddFile(path);
    body.AddText(QStringLiteral("form-data; name=\"roomId\" "), roomId.toUtf8());
    body.AddText(QStringLiteral("form-data; name=\"userId\""), QByteArray::number(userId));
}

Reply ParseReply(const QByteArray& body, Kind kind)
{
    // Starts as Unreadable, so the two early returns below leave the outcome untouched.
    Reply reply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qDebug() << "UploadCourse error:" << parseError.errorString();
        return reply;
    }
    qDebug() << "UploadCourse response" << body;
    if (!document.isObject()) {
        qDebug() << "UploadCourse error, shoud json object";
        return reply;
    }
    const QJsonObject object = document.object();
    // A missing or non-string code reads as empty and so counts as Refused.
    const QString code = object.value(QStringLiteral("returncode")).toString();
    if (code != QLatin1String("SUCCESS")) {
        qDebug() << "UploadCourse error,code:" << code
                 << ",json:" << QJsonDocument(object).toJson(QJsonDocument::Compact);
        reply.outcome = Reply::Refused;
        return reply;
    }
    reply.outcome = Reply::Accepted;
    const QString key = IdKey(kind);
    // A missing "data", or one that is not an array, yields no rounds: the reply is then Accepted
    // with no ids.
    for (const QJsonValue& entry : object.value(QStringLiteral("data")).toArray()) {
        const QJsonValue id = entry.toObject().value(key);
        // Entries without a string id are skipped, so for KindVideo the ids "a", 7, "b" give just
        // "a" and "b", and positions in ids may not match those in "data".
        if (!id.isString())
            continue;
        qDebug() << "UploadCourse, presentationId:" << id.toString();
        reply.ids.append(id.toString());
    }
    return reply;
}

} // namespace CoursewareUpload
