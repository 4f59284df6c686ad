#pragma once

#include <QString>
#include <QUrl>

// File and folder names made from data a peer sent (URLs, user ids, page
// ids) must not climb out of the folder they are stored in.

// One path component: separators and control characters become "_"; "."
// and ".." (and an empty text) give an empty result, which callers refuse.
QString SafePathComponent(const QString& name);

// The last segment of the URL's path, fully decoded, as a safe component.
QString FileNameFromUrl(const QUrl& url);

// Whether `path`, once cleaned, lies strictly inside `folder`.
bool IsInsideFolder(const QString& folder, const QString& path);
