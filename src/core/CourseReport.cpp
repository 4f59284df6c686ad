/*
 * Sends a courseware error report, a picture with an optional description, and sorts the answer
 * into three outcomes. Parse() splits a text into the report's two parts, and DefaultUrl() derives
 * an address from the app server's. Post() uploads on the calling thread and lets Judge() decide
 * from the error code and body.
 */
#include "core/CourseReport.h"

#include "core/AutoTimeOutEventLoop.h"
#include "core/LogRedaction.h"
#include "core/MultipartBody.h"
#include "core/TrustedCertificates.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QStringList>

namespace CourseReport {

namespace {

const char kSeparator[] = "|@=";

bool readable(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

Report Parse(const QString& text)
{
    const QStringList pieces = text.split(QLatin1String(kSeparator));
    // "a.png|@=blurred" gives "a.png" and "blurred". Pieces after the second are dropped, and a
    // text without the separator becomes the first part whole.
    if (pieces.size() >= 2)
        return { pieces.at(0), pieces.at(1) };
    return { text, QString() };
}

Outcome Judge(int error, const QByteArray& body)
{
    if (error != 0 || body.isEmpty())
        return Outcome::Failed;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // An answer of "{}" counts as arrived, since the object's content is not examined; plain text
    // such as "ok" is Unjudged.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Outcome::Unjudged;
    return Outcome::Arrived;
}

QString DefaultUrl(const QString& appServerUrl)
{
    // Scheme, host and port are kept, while the path is replaced and query and fragment are
    // dropped.
    QUrl url(appServerUrl);
    url.setPath(QStringLiteral("/courseware/error/report"));
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}

Outcome Post(const QString& url, const Report& report, const QString& roomId, int userId)
{
    // Tested before anything is sent, so an unreadable picture costs no request.
    if (!readable(report.imagePath)) {
        qDebug() << "in OnCourseReport, the picture cannot be read:" << report.imagePath;
        return Outcome::Failed;
    }
    MultipartBody body;
    body.AddFile(report.imagePath);
    body.AddText(QStringLiteral("form-data; name=\"roomId\" "), roomId.toUtf8());
    body.AddText(QStringLiteral("form-data; name=\"userId\""), QByteArray::number(userId));
    if (!report.description.isEmpty())
        body.AddText(
            QStringLiteral("form-data; name=\"description\""), report.description.toUtf8());
    // Must outlive the loop below, which closes the manager's reply when it is destroyed.
    QNetworkAccessManager manager;
    WatchCertificateErrors(manager);
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, body.ContentType());
    AutoTimeOutEventLoop loop(manager.post(request, body.Bytes()));
    loop.exec();
    const Outcome outcome = Judge(loop.error(), loop.m_body);
    qDebug() << "in OnCourseReport, error:" << loop.error()
             << Redacted(loop.errorString(), QUrl(url)) << "body:" << loop.m_body;
    return outcome;
}

} // namespace CourseReport
