/*
 * Posts a chat picture as a multipart form and turns the JSON answer into a Result. Upload()
 * builds the body, waits on the calling thread and hands a non-empty answer to ParseReply().
 * Failures on either path give a Result whose ok is false, so callers test that before using the
 * names.
 */
#include "core/ChatImageUpload.h"

#include "core/AutoTimeOutEventLoop.h"
#include "core/LogRedaction.h"
#include "core/MultipartBody.h"
#include "core/TrustedCertificates.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

namespace ChatImageUpload {

Result ParseReply(const QByteArray& reply)
{
    Result result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qDebug() << "ChatImageUpload error:" << parseError.errorString();
        return result;
    }
    qDebug() << "ChatImageUpload response" << reply;
    if (!document.isObject()) {
        qDebug() << "ChatImageUpload error, shoud json object";
        return result;
    }
    const QJsonObject object = document.object();
    // A missing code, or one sent as a number, reads as an empty string and so counts as failure.
    const QString code = object.value(QStringLiteral("returncode")).toString();
    if (code != QLatin1String("SUCCESS")) {
        qDebug() << "ChatImageUpload error,code:" << code << ",json:" << reply;
        return result;
    }
    // Only the first entry is used. A missing or non-array "data" reads as an empty array and ends
    // here with ok still false.
    const QJsonArray data = object.value(QStringLiteral("data")).toArray();
    if (data.isEmpty() || !data.first().isObject())
        return result;
    const QJsonObject first = data.first().toObject();
    result.imageId = first.value(QStringLiteral("imageId")).toString();
    result.fileName = first.value(QStringLiteral("fileName")).toString();
    // ok tells that an entry was found; a name absent from it is left as an empty string.
    result.ok = true;
    qDebug() << "ChatImageUpload, imageId:" << result.imageId << "fileNmae:" << result.fileName;
    return result;
}

Result Upload(const QString& url, const QString& path, const QString& roomId, int userId)
{
    MultipartBody body;
    body.AddFile(path);
    body.AddText(QStringLiteral("form-data; name=\"roomId\" "), roomId.toUtf8());
    body.AddText(QStringLiteral("form-data; name=\"userId\""), QByteArray::number(userId));
    // Declared before the loop and so destroyed after it: the loop still has to close its reply,
    // which belongs to this manager.
    QNetworkAccessManager manager;
    WatchCertificateErrors(manager);
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, body.ContentType());
    AutoTimeOutEventLoop loop(manager.post(request, body.Bytes()));
    loop.exec();
    // The outcome comes from error(), as the return value of exec() does not tell success from
    // failure.
    if (loop.error() != 0 || loop.m_body.isEmpty()) {
        qDebug() << "ChatImageUpload failed! err:" << loop.error()
                 << Redacted(loop.errorString(), QUrl(url)) << loop.m_body
                 << "url:" << RedactedUrl(url);
        return Result();
    }
    return ParseReply(loop.m_body);
}

} // namespace ChatImageUpload
