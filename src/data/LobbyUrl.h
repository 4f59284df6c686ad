#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// The addresses of the lobby's requests, made from the URL templates of the
// server configuration.
namespace LobbyUrl {

using Placeholders = QList<QPair<QString, QString>>;

// Replaces every occurrence of each placeholder ("{schoolId}" and the like,
// exact case) with its value, percent-encoded: an id that holds "/", "?" or
// "#" stays one path segment. A placeholder the template lacks is skipped.
QString Fill(QString urlTemplate, const Placeholders& values);

// The URL with the query items "offset" (page × pageSize) and "limits"
// (pageSize) added after any query it already has.
QUrl WithPaging(const QString& url, int page, int pageSize);

// The teacher's past-lesson count has a fixed path on the service's API
// host; that host is the one of `apiTemplate`, a configured template of the
// same API.
QString TeacherHistoryCount(
    const QString& apiTemplate, const QString& schoolId, const QString& teacherId);

} // namespace LobbyUrl
