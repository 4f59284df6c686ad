#include "core/PrivateFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

bool SyncContent(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fdatasync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool MakeFolder(const QString& path)
{
    QStringList missing;
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(folder) && !missing.contains(folder)) {
        missing.prepend(folder);
        folder = QFileInfo(folder).path();
    }
    for (const QString& each : qAsConst(missing)) {
        // Another thread making the same folder meanwhile is no failure.
        if (::mkdir(QFile::encodeName(each).constData(), kFolderMode) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(path).isDir();
}

bool MakeFile(const QString& path)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return false;
    const bool narrowed = ::fchmod(fd, kFileMode) == 0;
    ::close(fd);
    return narrowed;
}

bool OpenForWriting(QFile& file, QIODevice::OpenMode mode)
{
    MakeFile(file.fileName());
    return file.open(mode);
}

bool OpenBeside(QTemporaryFile& file, const QString& target)
{
    if (QFileInfo(target).isDir())
        return false;
    file.setFileTemplate(target + QStringLiteral(".XXXXXX"));
    // Made 0600 by its own creation, so no content is ever wider.
    return file.open();
}

bool MoveIntoPlace(const QString& temporary, const QString& target)
{
    const QByteArray from = QFile::encodeName(temporary);
    // Renamed before its blocks reach the disk, the name could come back
    // from a crash holding an empty or cut-off file.
    if (SyncContent(from) && ::rename(from.constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    qWarning() << "cannot put" << target << "in place:" << qt_error_string(errno);
    ::unlink(from.constData());
    return false;
}

} // namespace PrivateFiles
