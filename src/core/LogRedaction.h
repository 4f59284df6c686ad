#pragma once

#include <QString>
#include <QUrl>

// The URL as it may appear in the log: the values of query items that carry
// secrets (password, token, keys, tickets) are replaced by "***".
QString RedactedUrl(const QUrl& url);
QString RedactedUrl(const QString& url);
