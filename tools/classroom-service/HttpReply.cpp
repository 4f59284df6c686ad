/*
 * Turns JSON values into complete HTTP answers and reads JSON request bodies. Both envelopes pass
 * through `json` to `send`, which sets status 200 even for a refusal, so a client tells failure
 * from success by "returncode", not by the HTTP status.
 */
#include "HttpReply.h"

#include <QJsonDocument>

#include <httplib.h>

namespace nvclass::service::HttpReply {

namespace {

void send(httplib::Response& response, const QJsonDocument& document)
{
    response.status = 200;
    response.set_content(
        document.toJson(QJsonDocument::Compact).toStdString(), "application/json;charset=UTF-8");
}

} // namespace

void json(httplib::Response& response, const QJsonObject& body)
{
    send(response, QJsonDocument(body));
}

void json(httplib::Response& response, const QJsonArray& body)
{
    send(response, QJsonDocument(body));
}

void success(httplib::Response& response, const QJsonValue& data)
{
    json(response,
        QJsonObject { { QStringLiteral("returncode"), QStringLiteral("SUCCESS") },
            { QStringLiteral("message"), QString() }, { QStringLiteral("data"), data } });
}

void refusal(httplib::Response& response, const QString& code, const QString& message)
{
    json(response,
        QJsonObject {
            { QStringLiteral("returncode"), code }, { QStringLiteral("message"), message } });
}

QJsonObject jsonBody(const std::string& body, bool* valid)
{
    // Text that does not parse gives a null document, so `object()` is empty. A body of `[1]`
    // parses but is no object: `*valid` becomes false and the result is empty too.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    if (valid)
        *valid = document.isObject();
    return document.object();
}

} // namespace nvclass::service::HttpReply
