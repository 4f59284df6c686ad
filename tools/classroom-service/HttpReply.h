#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace httplib {
struct Response;
}

namespace nvclass::service::HttpReply {

// A JSON body as it is (the lesson lists and counts carry no envelope).
void json(httplib::Response& response, const QJsonObject& body);
void json(httplib::Response& response, const QJsonArray& body);
// The service's envelope: "returncode" "SUCCESS" and "data".
void success(httplib::Response& response, const QJsonValue& data = QJsonObject());
// A refusal the client shows: "returncode" and a "message" for the user.
void refusal(httplib::Response& response, const QString& code, const QString& message);

// The body of a JSON request, or an empty object when it is none.
QJsonObject jsonBody(const std::string& body, bool* valid = nullptr);

} // namespace nvclass::service::HttpReply
