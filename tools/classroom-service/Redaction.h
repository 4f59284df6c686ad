#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

namespace nvclass::service {

// What the service writes to its log and hands out through its test
// controls of a request: every secret a client sends (account and room
// passwords, tokens, keys, sign-on tickets) is replaced by a mark, wherever
// it travels: a query, a path, a JSON or form body, a multipart part. The
// request log and the log lines are read by whoever runs the tests, often on
// a shared machine, and a password must not outlive its request there.
namespace Redaction {

// Put where a secret was.
inline constexpr char kMark[] = "***";

// Whether a field, parameter or part of that name holds a secret.
bool isSecretName(const QString& name);
// A query string ("a=1&password=x"), still percent-encoded as received.
QString query(const QString& query);
// A path: the segment after one that names a password
// ("/api/rooms/by-password/pw10001") is the password itself.
QString path(const QString& path);
// A request target: a path with its query.
QString target(const QString& target);
QString url(const QUrl& url);
// A request body: JSON (members at any depth), a form, or anything else
// kept as it is; `contentType` is the request's header.
QByteArray body(const QByteArray& body, const QString& contentType);
// The content of a multipart part of that name.
QByteArray part(const QString& name, const QByteArray& content);

} // namespace Redaction

} // namespace nvclass::service
