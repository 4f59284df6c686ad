#pragma once

#include <QString>

// Whether a downloaded picture file holds a whole picture. A peer's address
// may declare a shorter length than its picture: the transfer is whole by
// its own account, and the file would sit in the cache as a cut-off
// picture for good. The formats that say where they end (PNG, JPEG, GIF,
// BMP, WebP) are checked for their end; others are taken as they come.
namespace PictureBody {

bool LooksWhole(const QString& path);

} // namespace PictureBody
