/*
 * Tests a path as text against the data folder, then removes a folder recursively, a file or link
 * singly.
 */
#include "core/FileRemoval.h"

#include "core/AppNativeProperty.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

bool insideDataFolder(const QString& path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return false;
    const QString root
        = QDir::cleanPath(AppNativeProperty::GetDocumentsPath() + QStringLiteral("/NvClass"));
    // Folds ".." first, so NvClass/../x cannot pass the prefix test.
    const QString cleaned = QDir::cleanPath(path);
    // The added slash shuts out the root itself and siblings such as NvClassOld.
    return cleaned.startsWith(root + QLatin1Char('/'));
}

} // namespace

bool removeDirPath(const QString& path)
{
    if (!insideDataFolder(path)) {
        qWarning() << "removeDirPath 清理目录[Error] refused a path outside the data folder ("
                   << path << ")";
        return false;
    }
    const QFileInfo info(path);
    bool removed = false;
    // A link to a folder is itself removed, never followed into its target.
    if (info.isDir() && !info.isSymLink())
        removed = QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        removed = QFile::remove(path);
    if (!removed) {
        qWarning() << "removeDirPath 清理目录[Error] no such item or not removable (" << path
                   << ")";
        return false;
    }
    qDebug() << "removeDirPath 清理目录[success] (" << path << ")";
    return true;
}
