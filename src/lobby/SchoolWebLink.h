#pragma once

#include <QString>
#include <QUrl>

// Pages of a school's own web site: "http://xx.<the service's domain>" and a
// path, where the label "xx" is replaced by the school's profile.
namespace SchoolWebLink {

QString Template(const QString& path);
// Fills in the school's label and the lesson id ("{session_id}"). Without a
// profile the service's own host is used, so the link still opens a page.
QUrl Resolve(const QString& linkTemplate, const QString& schoolProfile,
    const QString& sessionId = QString());

} // namespace SchoolWebLink
