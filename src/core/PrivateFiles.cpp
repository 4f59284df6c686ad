#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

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

bool OpenForReplacing(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return true;
    file.cancelWriting();
    return false;
}

} // namespace PrivateFiles
