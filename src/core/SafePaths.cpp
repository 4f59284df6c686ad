#include "core/SafePaths.h"

#include <QDir>

QString SafePathComponent(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QString();
    return safe;
}

QString FileNameFromUrl(const QUrl& url)
{
    // QUrl::fileName stops at the last "/" of the decoded path, which an
    // encoded "%2F" would move; take the raw last segment and decode it.
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    const QString segment = encodedPath.mid(encodedPath.lastIndexOf(QLatin1Char('/')) + 1);
    return SafePathComponent(QUrl::fromPercentEncoding(segment.toUtf8()));
}

bool IsInsideFolder(const QString& folder, const QString& path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    const QString cleaned = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    return cleaned.startsWith(root + QLatin1Char('/'));
}
