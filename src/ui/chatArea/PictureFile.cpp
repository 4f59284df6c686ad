/*
 * Tests from cheap to costly: an existing file, a supported suffix in any letter case, then
 * contents QImageReader can read with a non-empty size.
 */
#include "ui/chatArea/PictureFile.h"

#include <QFileInfo>
#include <QImageReader>

namespace PictureFile {

bool IsPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (!QImageReader::supportedImageFormats().contains(info.suffix().toLower().toLatin1()))
        return false;
    QImageReader reader(path);
    return reader.canRead() && !reader.size().isEmpty();
}

} // namespace PictureFile
