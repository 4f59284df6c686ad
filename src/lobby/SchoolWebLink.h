#pragma once

#include <QString>
#include <QUrl>

// Pages of a school's own web site: the service's web site (NVCLASS_WEB_URL)
// with the school's label in front of its domain ("http://xx.<domain>" and
// a path, "xx" standing for the school's profile until the page is opened).
// A site named by an IP address or a single label (localhost) has no domain
// to put a label in front of: its pages are the site's own. The site's
// scheme, port and path are kept as given.
namespace SchoolWebLink {

QString Template(const QString& path);
// Fills in the school's label and the lesson id ("{session_id}"). Without a
// profile the service's own host is used, so the link still opens a page.
// A profile that cannot be a host name gives an invalid address, which the
// browser is never handed.
QUrl Resolve(const QString& linkTemplate, const QString& schoolProfile,
    const QString& sessionId = QString());

} // namespace SchoolWebLink
